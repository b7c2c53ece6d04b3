#pragma once

// The headset's built-in equaliser presets: the ten band values of each type
// 1..12 as the headset expects them, band 0 (lowest frequency) first.

#include <array>
#include <optional>
#include <span>

namespace audio::panels {

inline constexpr int kBandCount = 10;
inline constexpr int kPresetCount = 12;
inline constexpr int kCustomEqOption = 13;  // the option of the custom equalisers
inline constexpr int kVoiceTypeCount = 4;

using BandValues = std::array<int, kBandCount>;

inline constexpr std::array<BandValues, kPresetCount> kEqPresets = {{
    {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},
    {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
    {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},
    {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
    {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},
    {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
    {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},
    {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
    {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},
    {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
}};

// The bands of preset `type` (1..12); nothing for any other type.
inline std::optional<BandValues> PresetBands(int type) {
    if (type < 1 || type > kPresetCount)
        return std::nullopt;
    return kEqPresets[static_cast<size_t>(type - 1)];
}

}  // namespace audio::panels
