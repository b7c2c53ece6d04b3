#pragma once

// One step of a macro, as the event files hold it ("Events" of a ".mac"
// file), and the device's form of a list of macros: the macro image.
//
// Image (little-endian): AA 55, total length, macro count n, 10 reserved
// bytes, n record offsets, then the records. A record: event count e, two
// reserved bytes, e events of 4 bytes: delay (16 bits), type with bit 7 set
// for "down", button.

#include <json/value.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace macros {

// Step kinds ("Type").
enum class StepType : uint8_t {
    MouseButton = 1,
    MouseMoveX = 4,  // down: to the left, up: to the right
    MouseMoveY = 5,  // down: upwards, up: downwards
    Modifier = 9,    // one modifier bit
    Key = 10,        // a HID keyboard usage
};

inline constexpr uint16_t kMaxDelayMs = 65535;

struct MacroEvent {
    // "down", "up"; any other text counts as up and is kept as it was.
    std::string action = "up";
    uint8_t button = 0;
    uint8_t type = 0;
    uint16_t delayMs = 0;

    bool IsDown() const { return action == "down"; }
    bool operator==(const MacroEvent&) const = default;

    // From an element of "Events": a delay given as a number or as decimal
    // text (leading digits; above 65534 it reads as 65535); a button or type
    // outside one byte is clamped to it.
    static MacroEvent FromJson(const Json::Value& element);
    // The element as the files hold it: the delay as decimal text.
    Json::Value ToJson() const;
};

// The 4-byte device form of one event.
std::array<uint8_t, 4> EncodeMacroEvent(const MacroEvent& event);

inline constexpr size_t kImageHeaderSize = 16;
inline constexpr size_t kImageRecordHeaderSize = 4;
inline constexpr size_t kImageEventSize = 4;
inline constexpr uint16_t kImageMagic = 0x55AA;

// The image length of macros with these event counts.
size_t MacroImageLength(std::span<const size_t> eventCounts);
// How far an image overshoots the device's macro memory, in 4-byte events
// and one more; 0 when it fits.
int MacroOverflow(size_t imageLength, size_t capacity);
// The image of the macros, in their order. Nothing when it would not fit the
// 16-bit length and offsets of the image.
std::optional<std::vector<uint8_t>> BuildMacroImage(
    std::span<const std::vector<MacroEvent>> macros);

}  // namespace macros
