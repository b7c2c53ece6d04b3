/*
 * Converts between the device's lighting bytes and the program's record, and lays out LED colour
 * frames as reports. Decoding and encoding undo each other for mode and speed. The device's mode
 * value maps to its index in modeValues and back, and the speed is flipped as 4 − level both ways.
 * BuildLedReports first scales each light's three channels by its intensity into one plane per
 * colour. It then slices each plane into two reports for each of the two targets.
 */
#include "devices/headset/headset_payloads.h"

#include <algorithm>

namespace devices::headset {

namespace so = state_offset;

LightStateRecord DecodeLightState(uint8_t slot, const SettingsBlock& block,
                                  std::span<const int32_t> modeValues) {
    LightStateRecord record;
    // Bytes 0..20 of the 39-byte block are kept, so the device's own bytes 9..20 travel back
    // unchanged.
    std::copy_n(block.begin(), kLightStateSize, record.bytes.begin());
    // Byte 0 becomes the slot that was read from, whatever the block held there.
    record.bytes[so::kSlot] = slot;
    const uint8_t value = block[so::kMode];
    // For example, with modeValues {0, 3, 5} a device value of 5 gives index 2, and a value of 7
    // that no mode has stays 7; with duplicates, the first index wins.
    const auto found = std::find(modeValues.begin(), modeValues.end(), int32_t{value});
    if (found != modeValues.end())
        record.bytes[so::kMode] = static_cast<uint8_t>(found - modeValues.begin());
    record.bytes[so::kBrightness] = std::min(block[so::kBrightness], kMaxLevel);
    // A speed byte of 0 (fastest on the device) becomes level 4; a byte of 9 is first capped to 4
    // and gives level 0.
    record.bytes[so::kSpeed] =
        static_cast<uint8_t>(kMaxLevel - std::min(block[so::kSpeed], kMaxLevel));
    return record;
}

LightStateBytes EncodeLightState(const LightStateRecord& record,
                                 std::span<const int32_t> modeValues) {
    LightStateBytes bytes = record.bytes;
    const size_t index = record.Mode();
    // For example, with modeValues {0, 3, 5} index 2 sends 5 and index 3 sends 0; values outside
    // 0..255 are clamped.
    bytes[so::kMode] =
        index < modeValues.size() ? static_cast<uint8_t>(std::clamp(modeValues[index], 0, 255)) : 0;
    bytes[so::kSpeed] = static_cast<uint8_t>(kMaxLevel - std::min(record.Speed(), kMaxLevel));
    return bytes;
}

void ApplyLighting(LightStateRecord& record, const profiles::LightModeRecord& light) {
    record.bytes[so::kMode] = light.selectItem;
    record.bytes[so::kBrightness] = std::min(light.brightness, kMaxLevel);
    // The speed is kept here as a level, like a decoded record; EncodeLightState flips it for the
    // device.
    record.bytes[so::kSpeed] = std::min(light.speed, kMaxLevel);
    record.bytes[so::kMultiColour] = light.multiColour;
    record.bytes[so::kRed] = light.red;
    record.bytes[so::kGreen] = light.green;
    record.bytes[so::kBlue] = light.blue;
}

void BuildLedReports(std::span<const LedColour> leds, LedReports& out) {
    // The three colour planes, each value scaled by its light's intensity.
    std::array<std::array<uint8_t, kLedLights>, 3> planes{};
    for (size_t i = 0; i < kLedLights && i < leds.size(); ++i) {
        const LedColour c = leds[i];
        const unsigned intensity = LedIntensity(c);
        const std::array<uint8_t, 3> channel = {LedFirst(c), LedSecond(c), LedThird(c)};
        for (size_t p = 0; p < planes.size(); ++p)
            planes[p][i] = static_cast<uint8_t>(
                std::min<unsigned>(channel[p] * intensity / 256, kMaxLedValue));
    }
    size_t n = 0;
    for (size_t p = 0; p < planes.size(); ++p) {
        for (const uint8_t target : kLedTargets) {
            for (size_t group = 0; group < 2; ++group) {
                // n runs from 0 to 11, for 3 planes × 2 targets × 2 groups, which matches
                // kLedReportsPerFrame.
                LedReport& report = out[n++];
                report.fill(0);
                report[led_offset::kReportId] = kLedReportId;
                report[led_offset::kTarget] = target;
                report[led_offset::kRegister] = static_cast<uint8_t>(
                    kFirstGroupRegister + p + (group == 0 ? 0 : kSecondGroupOffset));
                const size_t first = group == 0 ? 0 : kFirstGroupLights;
                const size_t count = group == 0 ? kFirstGroupLights : kSecondGroupLights;
                // The second group copies lights 7..12 (six values); the zero byte and the bytes
                // past the values stay zero from fill.
                std::copy_n(planes[p].begin() + static_cast<ptrdiff_t>(first), count,
                            report.begin() + led_offset::kValues);
            }
        }
    }
}

}  // namespace devices::headset
