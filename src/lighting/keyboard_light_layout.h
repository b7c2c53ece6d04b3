#pragma once

// Where the keyboard's lights sit, as the preview's effects walk them: the
// light grid of 23 columns by 6 rows, and the orders, bands and sweep steps
// derived from it once (at compile time) for the effects that move along a
// line, a diagonal, a ring or a rotating beam.

#include <array>
#include <cstddef>
#include <cstdint>

namespace lighting {

inline constexpr size_t kGridColumns = 23;
inline constexpr size_t kGridRows = 6;
inline constexpr size_t kLights = 170;  // light indices below this
inline constexpr uint8_t kNoLight = 170;
// Grid entries from here on are the picture's extra positions, which most
// effects leave alone.
inline constexpr uint8_t kFirstExtraLight = 126;
inline constexpr size_t kBands = 12;       // diagonal and ring bands
inline constexpr size_t kSweepSteps = 52;  // positions of the rotating beam
inline constexpr uint8_t kNoPlace = 255;

// grid[column][row]: the light there, or kNoLight.
using LightGrid = std::array<std::array<uint8_t, kGridRows>, kGridColumns>;
extern const LightGrid kLightGrid;

struct KeyboardLightLayout {
    // The keys' lights (below kFirstExtraLight) column by column, left to
    // right and top to bottom within a column; kNoLight after the last.
    std::array<uint8_t, kLights> order{};
    size_t orderCount = 0;
    // Per light: the first grid cell holding it, or kNoPlace.
    std::array<uint8_t, kLights> column{};
    std::array<uint8_t, kLights> row{};
    // Per light: its band across the keyboard's diagonal (0 top left .. 11
    // bottom right), its ring around the middle (0 inside .. 11 outside), and
    // the beam step that passes it (0..51, clockwise from straight up).
    std::array<uint8_t, kLights> diagonal{};
    std::array<uint8_t, kLights> ring{};
    std::array<uint8_t, kLights> sweep{};
};

const KeyboardLightLayout& KeyboardLayout();

// The light at a grid cell, kNoLight outside the grid.
uint8_t LightAt(size_t column, size_t row);

}  // namespace lighting
