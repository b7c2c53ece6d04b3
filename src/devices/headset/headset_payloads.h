#pragma once

// What the headset (and the mousepad, which keeps the same lighting record)
// and the program exchange, as plain records with their byte layouts: the
// lighting state record in the device's settings memory, the LED colour
// reports that carry the live colours of the headset's lights, and the
// status bytes. Pure functions: no device, no file, no control.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "devices/light_preview.h"
#include "profiles/profile_records.h"

namespace devices::headset {

// ---- Lighting state record ----

inline constexpr size_t kLightStateSize = 21;
// A read takes a whole 39-byte slot; slots lie 40 bytes apart when read and
// are written 64 bytes apart (every write goes to slot 0).
inline constexpr size_t kSettingsReadSize = 39;
inline constexpr uint16_t kReadStride = 40;
inline constexpr uint16_t kWriteStride = 64;
// The highest brightness and speed level.
inline constexpr uint8_t kMaxLevel = 4;

using LightStateBytes = std::array<uint8_t, kLightStateSize>;
using SettingsBlock = std::array<uint8_t, kSettingsReadSize>;

namespace state_offset {
inline constexpr size_t kSlot = 0;
inline constexpr size_t kMode = 1;  // the device's mode value; a mode index in memory
inline constexpr size_t kBrightness = 2;
inline constexpr size_t kSpeed = 3;  // stored as 4 - speed: 0 is fastest on the device
inline constexpr size_t kDirection = 4;
inline constexpr size_t kMultiColour = 5;
inline constexpr size_t kRed = 6;
inline constexpr size_t kGreen = 7;
inline constexpr size_t kBlue = 8;
// Bytes 9..20 are the device's own and go back as they were read.
}  // namespace state_offset

// The record as the program keeps it: byte 1 is an index into the built-in
// light modes and byte 3 a speed level (larger is faster).
struct LightStateRecord {
    LightStateBytes bytes{};

    uint8_t Slot() const { return bytes[state_offset::kSlot]; }
    uint8_t Mode() const { return bytes[state_offset::kMode]; }
    uint8_t Brightness() const { return bytes[state_offset::kBrightness]; }
    uint8_t Speed() const { return bytes[state_offset::kSpeed]; }
    uint8_t Direction() const { return bytes[state_offset::kDirection]; }
    bool operator==(const LightStateRecord&) const = default;
};

// The record of a block read from slot `slot`: the mode value becomes the
// first mode index that has it (a value no mode has stays as it is), the
// speed becomes a level. Brightness and speed beyond the levels read as the
// highest level, so nothing from the device indexes past a table.
LightStateRecord DecodeLightState(uint8_t slot, const SettingsBlock& block,
                                  std::span<const int32_t> modeValues);

// The 21 bytes to write: the mode index becomes its mode value (0 for an
// index the list does not have), the speed level the device's speed byte.
LightStateBytes EncodeLightState(const LightStateRecord& record,
                                 std::span<const int32_t> modeValues);

// Takes a profile's lighting into the record: mode, brightness, speed,
// multi-colour and colour. The direction stays as the device last said.
void ApplyLighting(LightStateRecord& record, const profiles::LightModeRecord& light);

// ---- LED colour reports ----

inline constexpr uint8_t kLedReportId = 0xFF;
inline constexpr size_t kLedReportSize = 17;
inline constexpr size_t kLedLights = 13;
// The lights of the first and the second report of a colour.
inline constexpr size_t kFirstGroupLights = 7;
inline constexpr size_t kSecondGroupLights = kLedLights - kFirstGroupLights;
// The headset takes no channel value above this.
inline constexpr uint8_t kMaxLedValue = 247;
inline constexpr size_t kLedReportsPerFrame = 12;

namespace led_offset {
inline constexpr size_t kReportId = 0;
inline constexpr size_t kTarget = 1;
inline constexpr size_t kRegister = 2;
inline constexpr size_t kZero = 3;
inline constexpr size_t kValues = 4;
}  // namespace led_offset

// The two controllers of the headset; both get every value.
inline constexpr std::array<uint8_t, 2> kLedTargets = {0x22, 0x44};
// The register of a colour plane (0 red, 1 green, 2 blue) for lights 0..6;
// lights 7..12 use the register three above it.
inline constexpr uint8_t kFirstGroupRegister = 0xAA;
inline constexpr uint8_t kSecondGroupOffset = 3;

using LedReport = std::array<uint8_t, kLedReportSize>;
using LedReports = std::array<LedReport, kLedReportsPerFrame>;

// One frame of the LED colour list (red, green, blue and intensity per
// light; lights past the list are dark) as the twelve reports in the order
// the headset takes them: for red, then green, then blue: target 0x22 lights
// 0..6 and 7..12, then target 0x44 the same. Fills `out`; no allocation.
void BuildLedReports(std::span<const LedColour> leds, LedReports& out);

// ---- Status ----

inline constexpr size_t kStatusSize = 6;
namespace status_offset {
inline constexpr size_t kWireless = 3;  // the program's: 1 for a wireless-capable device
inline constexpr size_t kPhone = 5;     // mousepad: what lies on its charging pad
}  // namespace status_offset

}  // namespace devices::headset
