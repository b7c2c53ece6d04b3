/*
 * Maps the fixed grid of keyboard lights to per-light positions and effect coordinates. kLightGrid
 * lists, for each column, the light in each row. Derive walks the grid once and records each
 * light's column and row, its place in a column-major order, and its diagonal, ring and sweep
 * steps. KeyboardLayout builds this on first use and keeps it; LightAt reads the raw grid with
 * bounds checks.
 */
#include "lighting/keyboard_light_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lighting {

// clang-format off
const LightGrid kLightGrid = {{
    {170, 120, 121, 122, 123, 124}, {170, 21, 42, 63, 84, 105}, {0, 22, 43, 64, 102, 106},
    {1, 23, 44, 65, 85, 135},       {2, 24, 45, 66, 86, 107},   {3, 25, 46, 67, 87, 126},
    {4, 26, 47, 68, 88, 127},       {134, 27, 48, 69, 89, 108}, {5, 28, 49, 70, 90, 128},
    {6, 29, 50, 71, 91, 110},       {7, 30, 51, 72, 92, 112},   {8, 31, 52, 73, 93, 125},
    {9, 32, 53, 74, 94, 129},       {10, 33, 54, 62, 100, 111}, {11, 34, 55, 75, 132, 130},
    {12, 101, 103, 79, 95, 113},    {56, 14, 35, 83, 96, 114},  {36, 57, 37, 58, 80, 115},
    {15, 13, 82, 133, 81, 109},     {17, 38, 59, 76, 97, 116},  {18, 39, 60, 77, 98, 104},
    {19, 40, 61, 78, 99, 117},      {20, 41, 16, 119, 118, 131},
}};
// clang-format on

namespace {

// Each per-light entry starts as kNoPlace, so a light that never appears can be recognised.
KeyboardLightLayout Derive() {
    KeyboardLightLayout layout;
    layout.order.fill(kNoLight);
    layout.column.fill(kNoPlace);
    layout.row.fill(kNoPlace);
    layout.diagonal.fill(kNoPlace);
    layout.ring.fill(kNoPlace);
    layout.sweep.fill(kNoPlace);
    // The middle of the grid; a key is about as high as it is wide.
    constexpr double kMidColumn = (kGridColumns - 1) / 2.0;
    constexpr double kMidRow = (kGridRows - 1) / 2.0;
    const double farthest = std::hypot(kMidColumn, kMidRow);
    constexpr double kDiagonalSpan = kGridColumns + kGridRows - 1;
    for (size_t c = 0; c < kGridColumns; ++c) {
        for (size_t r = 0; r < kGridRows; ++r) {
            const uint8_t light = kLightGrid[c][r];
            // Values of kLights or more are skipped. A light that appears again keeps the place of
            // its first cell in column-major order.
            if (light >= kLights || layout.column[light] != kNoPlace)
                continue;
            layout.column[light] = static_cast<uint8_t>(c);
            layout.row[light] = static_cast<uint8_t>(r);
            // Only lights below kFirstExtraLight join the order list, in order of first
            // appearance.
            if (light < kFirstExtraLight)
                layout.order[layout.orderCount++] = light;
            const double dx = static_cast<double>(c) - kMidColumn;
            const double dy = static_cast<double>(r) - kMidRow;
            // c + r is at most columns + rows - 2, so dividing by columns + rows - 1 keeps the
            // band below kBands. The top-left cell is band 0.
            layout.diagonal[light] =
                static_cast<uint8_t>(static_cast<double>(c + r) * kBands / kDiagonalSpan);
            // Scaled so a corner, at distance farthest, would reach kBands; the result is clamped
            // to kBands - 1.
            layout.ring[light] = static_cast<uint8_t>(
                std::min<double>(kBands - 1, std::hypot(dx, dy) * kBands / farthest));
            double angle = std::atan2(dx, -dy);  // 0 straight up, clockwise
            if (angle < 0)
                angle += 2 * std::numbers::pi;
            // The clamp keeps an angle rounding to exactly 2π within the last step.
            layout.sweep[light] = static_cast<uint8_t>(
                std::min<double>(kSweepSteps - 1, angle * kSweepSteps / (2 * std::numbers::pi)));
        }
    }
    return layout;
}

}  // namespace

const KeyboardLightLayout& KeyboardLayout() {
    static const KeyboardLightLayout layout = Derive();
    return layout;
}

uint8_t LightAt(size_t column, size_t row) {
    return column < kGridColumns && row < kGridRows ? kLightGrid[column][row] : kNoLight;
}

}  // namespace lighting
