/*
 * Models two LED controllers of a headset as a 2×13 grid of RGB values that output reports fill
 * in. Take checks the whole report (size, id, target, register, reserved byte, value range, zero
 * tail) before it takes the lock, so a refused report only bumps a counter. The readers copy or
 * compare the grid under the same mutex.
 */
#include "sim/headset_leds.h"

#include <algorithm>

namespace sim {

namespace {

// Where things sit in an LED report.
constexpr std::size_t kAtTarget = 1;
// The register byte picks both the colour and which group of lights the values cover.
constexpr std::size_t kAtRegister = 2;
constexpr std::size_t kAtReserved = 3;
constexpr std::size_t kAtValues = 4;
// The shortest report accepted: four header bytes plus room for seven values and zero padding;
// longer reports pass if their tail is zero.
constexpr std::size_t kReportLength = 17;

// A report names one controller by this target byte; any other target is refused.
constexpr uint8_t kFirstControllerTarget = 0x22;
constexpr uint8_t kSecondControllerTarget = 0x44;

// Registers: red, green and blue of lights 0..6, then of lights 7..12.
constexpr uint8_t kLowRedRegister = 0xAA;
constexpr uint8_t kHighRedRegister = 0xAD;
// Lights 0..6 take the low registers and lights 7..12 the high ones, so a high report carries 13 -
// 7 = 6 values.
constexpr std::size_t kLowLights = 7;

}  // namespace

bool HeadsetLeds::Take(std::span<const uint8_t> report) {
    // Counts under the lock and returns false, so every refusal path leaves the lights untouched.
    auto refuse = [this] {
        platform::ScopedLock lock(m_mutex);
        ++m_refused;
        return false;
    };
    if (report.size() < kReportLength || report[0] != kReportId)
        return refuse();
    std::size_t controller = 0;
    if (report[kAtTarget] == kFirstControllerTarget)
        controller = 0;
    else if (report[kAtTarget] == kSecondControllerTarget)
        controller = 1;
    else
        return refuse();
    const uint8_t reg = report[kAtRegister];
    // The accepted registers run from kLowRedRegister to kHighRedRegister + 2; since
    // kLowRedRegister + 3 equals kHighRedRegister, the range has no gap.
    if (reg < kLowRedRegister || reg > kHighRedRegister + 2 || report[kAtReserved] != 0)
        return refuse();
    // Example: reg = kHighRedRegister + 1 gives green for lights 7..12, with values at bytes 4..9
    // and bytes 10 onward required to be zero.
    const bool high = reg >= kHighRedRegister;
    const std::size_t colour = high ? reg - kHighRedRegister : reg - kLowRedRegister;
    const std::size_t first = high ? kLowLights : 0;
    const std::size_t count = high ? kHeadsetLights - kLowLights : kLowLights;
    const auto values = report.subspan(kAtValues, count);
    // Every byte after the values up to the report's end must be zero, whatever the report's
    // length.
    const auto rest = report.subspan(kAtValues + count);
    if (std::any_of(values.begin(), values.end(), [](uint8_t v) { return v > kHighestValue; }) ||
        std::any_of(rest.begin(), rest.end(), [](uint8_t v) { return v != 0; }))
        return refuse();
    // All values of one report go in under one hold, so a reader never sees half of a report
    // applied.
    platform::ScopedLock lock(m_mutex);
    for (std::size_t i = 0; i < count; ++i) {
        LightRgb& light = m_lights[controller][first + i];
        (colour == 0 ? light.red : colour == 1 ? light.green : light.blue) = values[i];
    }
    ++m_taken;
    return true;
}

// Returns a copy, so the caller's array stays as it was when later reports arrive.
std::array<LightRgb, kHeadsetLights> HeadsetLeds::Shown(LedController controller) const {
    platform::ScopedLock lock(m_mutex);
    return m_lights[static_cast<std::size_t>(controller)];
}

bool HeadsetLeds::ControllersAgree() const {
    platform::ScopedLock lock(m_mutex);
    // Compares all 13 lights of both controllers; two untouched or freshly reset controllers
    // agree.
    return m_lights[0] == m_lights[1];
}

std::size_t HeadsetLeds::ReportsTaken() const {
    platform::ScopedLock lock(m_mutex);
    return m_taken;
}

std::size_t HeadsetLeds::ReportsRefused() const {
    platform::ScopedLock lock(m_mutex);
    return m_refused;
}

void HeadsetLeds::Reset() {
    platform::ScopedLock lock(m_mutex);
    // Clears the lights of both controllers and both counters at once.
    m_lights = {};
    m_taken = 0;
    m_refused = 0;
}

}  // namespace sim
