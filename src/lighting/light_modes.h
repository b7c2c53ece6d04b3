#pragma once

// Which of the lighting panel's controls a light mode uses, for the keyboard
// (one row per mode, as the panel applies them), and how a typed colour
// number is read. Pure data and functions: no control.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "catalog/device_catalog.h"

namespace lighting {

// A control group of a row: as the reset left it, or switched on or off.
enum class Use : uint8_t { Keep, On, Off };

struct ModeControls {
    Use multiColour = Use::Off;    // deng_7color_check
    Use colour = Use::Off;         // deng_color_layout: the colour edits
    Use palette = Use::Off;        // colorpallet_layout
    Use brightness = Use::Off;     // deng_light_layout
    Use speed = Use::Off;          // deng_speed_layout
    Use direction = Use::Keep;     // deng_fx_layout
    Use colourLayout = Use::Keep;  // light_color_layout: the whole colour area
    bool speedLayoutShown = true;
    bool zzccShown = false;
    bool customShown = false;
    bool audioModeShown = false;
    bool sameModeShown = false;  // when the window's same-mode flag is set
    int colourTab = 0;           // 1: the audio colour controls
    // The direction options' texts, first for the "1" option.
    std::pair<std::string_view, std::string_view> directionTexts = {"light_set_right_to_left_text",
                                                                    "light_set_left_to_right_text"};
};

// The keyboard's row for a light mode; an unlisted mode uses nothing but the
// effect list.
ModeControls KeyboardModeControls(int mode);
// The mouse's rows, and the headset's (which the mousepad shares).
ModeControls MouseModeControls(int mode);
ModeControls HeadsetModeControls(int mode);
// The row of the kind's own table.
ModeControls ModeControlsOf(catalog::DeviceKind kind, int mode);

// The custom per-key mode, whose colours are painted key by key.
inline constexpr int kCustomMode = 19;

// A colour byte typed into an edit: its leading digits' number, 255 when
// above (however long), 0 when empty or not a number (a sign included), and
// the text the edit shows then: the number taken.
struct ColourInput {
    uint8_t value = 0;
    std::string shown;
};
ColourInput ReadColourInput(std::string_view text);

inline constexpr uint8_t RedOf(uint32_t argb) {
    return static_cast<uint8_t>(argb >> 16);
}
inline constexpr uint8_t GreenOf(uint32_t argb) {
    return static_cast<uint8_t>(argb >> 8);
}
inline constexpr uint8_t BlueOf(uint32_t argb) {
    return static_cast<uint8_t>(argb);
}

// 0xFFRRGGBB
inline constexpr uint32_t Argb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
           blue;
}

}  // namespace lighting
