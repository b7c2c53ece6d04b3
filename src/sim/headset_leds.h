#pragma once

// The headset's LED controllers as its firmware sees them: each 0xFF output
// report sets one colour of seven or six lights on one of the two
// controllers. What the controllers hold is what the headset shows, so a test
// reads the colours a light has instead of the bytes that carried them.
// Written from the report's table with its own constants; thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/sync.h"

namespace sim {

inline constexpr std::size_t kHeadsetLights = 13;

struct LightRgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const LightRgb&) const = default;
};

// Which of the two controllers (target byte 0x22 and 0x44).
enum class LedController : uint8_t { First = 0, Second = 1 };

class HeadsetLeds {
public:
    static constexpr uint8_t kReportId = 0xFF;
    // The highest value a controller takes; anything above is refused.
    static constexpr uint8_t kHighestValue = 247;

    // One output report (report id first, padded with zeros to any length).
    // False, and nothing changes, when it is not a well-formed LED report.
    bool Take(std::span<const uint8_t> report);

    std::array<LightRgb, kHeadsetLights> Shown(LedController controller) const;
    // Whether both controllers show the same colours.
    bool ControllersAgree() const;
    std::size_t ReportsTaken() const;
    std::size_t ReportsRefused() const;
    void Reset();

private:
    mutable platform::Mutex m_mutex;
    std::array<std::array<LightRgb, kHeadsetLights>, 2> m_lights GUARDED_BY(m_mutex) = {};
    std::size_t m_taken GUARDED_BY(m_mutex) = 0;
    std::size_t m_refused GUARDED_BY(m_mutex) = 0;
};

}  // namespace sim
