/*
 * Maps a device kind and a light mode number to the ModeControls that
 * CLightControlUI::ApplyModeControls applies: which groups are enabled, disabled or left as reset,
 * which are shown, which colour tab is selected and which text pair labels the direction options.
 * Keyboards, mice and headsets each have their own table, and mouse pads share the headset table.
 * Every mode a table does not list gets its colour, brightness, speed and direction groups
 * switched off. ReadColourInput turns the text of a colour edit into a channel value and the text
 * to put back.
 */
#include "lighting/light_modes.h"

#include <cstdint>

namespace lighting {

namespace {

// Direction text pairs: the first labels the option a nonzero direction flag selects, the second
// the other. kDownUp and kUpDown hold the same two texts in opposite order, so modes 12 and 32
// label the options the opposite way round.
constexpr std::pair<std::string_view, std::string_view> kClockwise = {
    "light_set_clockwise_text", "light_set_anticlockwise_text"};
constexpr std::pair<std::string_view, std::string_view> kDownUp = {"light_set_down_to_up_text",
                                                                   "light_set_up_to_down_text"};
constexpr std::pair<std::string_view, std::string_view> kUpDown = {"light_set_up_to_down_text",
                                                                   "light_set_down_to_up_text"};
constexpr std::pair<std::string_view, std::string_view> kOutIn = {
    "light_set_outside_to_inside_text", "light_set_inside_to_outside_text"};

// Colour, palette and multi-colour together, then brightness and speed.
ModeControls Row(Use colours, Use brightness, Use speed, Use direction) {
    // Fields not set here, such as colourLayout and the shown flags, keep the defaults of
    // ModeControls.
    ModeControls c;
    c.multiColour = colours;
    c.colour = colours;
    c.palette = colours;
    c.brightness = brightness;
    c.speed = speed;
    c.direction = direction;
    return c;
}

// A static colour: the colour and the brightness, no cycling, no speed.
ModeControls StaticRow() {
    ModeControls c = Row(Use::On, Use::On, Use::Off, Use::Off);
    // Unlike a plain Row, the multi-colour check is switched off while the colour and palette
    // groups stay on.
    c.multiColour = Use::Off;
    return c;
}

}  // namespace

ModeControls KeyboardModeControls(int mode) {
    constexpr Use On = Use::On;
    constexpr Use Off = Use::Off;
    constexpr Use Keep = Use::Keep;
    switch (mode) {
        case 1:
        case 2:
            return Row(On, On, On, Keep);
        case 3:
        case 21: {
            ModeControls c = Row(On, On, On, Keep);
            c.directionTexts = kClockwise;
            return c;
        }
        case 4: {
            ModeControls c = Row(Off, On, On, Off);
            // Turning off the whole colour area disables everything inside it before the inner
            // groups are applied.
            c.colourLayout = Off;
            // Even here, the same-mode group shows only when the panel's stored flag is nonzero.
            c.sameModeShown = true;
            return c;
        }
        case 5:
        case 34: {
            ModeControls c = Row(On, On, On, Off);
            c.sameModeShown = true;
            return c;
        }
        case 6:
        case 23:
        case 31: {
            ModeControls c = Row(On, On, Off, Off);
            c.sameModeShown = true;
            return c;
        }
        case 7:
        case 8:
        case 9:
        case 10:
        case 13:
        case 14:
        case 15:
        case 25:
        case 33:
            return Row(On, On, On, Off);
        case 11:
        case 26: {
            ModeControls c = Row(Off, On, On, Off);
            c.colourLayout = Off;
            return c;
        }
        case 12: {
            ModeControls c = Row(Off, On, On, Keep);
            c.directionTexts = kDownUp;
            return c;
        }
        case 16:
            return Row(On, On, Off, Off);
        case 17: {
            ModeControls c = Row(Off, On, On, Off);
            // The speed group is hidden and the ZZCC mode combo is shown; speed stays enabled but
            // out of sight.
            c.speedLayoutShown = false;
            c.zzccShown = true;
            c.colourLayout = Off;
            return c;
        }
        case 18:
        case 22: {
            ModeControls c = Row(Off, On, Off, On);
            c.colourLayout = Off;
            c.directionTexts = kOutIn;
            return c;
        }
        // One colour without multi-colour, no speed group, and the custom combo shown.
        case kCustomMode: {
            ModeControls c = Row(On, On, Off, Off);
            c.multiColour = Off;
            c.speedLayoutShown = false;
            c.customShown = true;
            return c;
        }
        case 20: {
            ModeControls c = Row(Off, Off, Off, Off);
            c.sameModeShown = true;
            return c;
        }
        case 27:
            return Row(Off, On, On, Off);
        case 29: {
            // Audio mode: colourTab 1 selects the second colour tab, the speed group is hidden and
            // the audio mode combo is shown, while direction stays as reset.
            ModeControls c = Row(On, On, Off, Keep);
            c.speedLayoutShown = false;
            c.audioModeShown = true;
            c.colourTab = 1;
            return c;
        }
        case 30: {
            ModeControls c = Row(Off, On, Off, Off);
            c.colourLayout = Off;
            return c;
        }
        case 32: {
            ModeControls c = Row(On, On, On, Keep);
            c.directionTexts = kUpDown;
            return c;
        }
        // Unlisted modes, including -1 when nothing is selected, switch every group off;
        // directionTexts keeps its default.
        default:
            return Row(Off, Off, Off, Off);
    }
}

ModeControls MouseModeControls(int mode) {
    constexpr Use On = Use::On;
    constexpr Use Off = Use::Off;
    ModeControls c;
    switch (mode) {
        case 0:
        case 5:
            c = Row(On, On, On, Use::Keep);
            break;
        case 1:
        case 7:
        case 8:
            c = Row(Off, On, On, Off);
            break;
        case 2:
        case 4:
        case 6:
            c = Row(On, On, On, Off);
            break;
        case 3:
            c = StaticRow();
            break;
        case 11:
            c = Row(On, On, Off, Use::Keep);
            c.speedLayoutShown = false;
            c.audioModeShown = true;
            c.colourTab = 1;
            break;
        default:
            c = Row(Off, Off, Off, Off);
            break;
    }
    // Every mouse mode, the unknown ones included, labels the direction options down-to-up first.
    c.directionTexts = kDownUp;
    return c;
}

ModeControls HeadsetModeControls(int mode) {
    constexpr Use On = Use::On;
    constexpr Use Off = Use::Off;
    ModeControls c;
    switch (mode) {
        case 0:
            // Mode 0 and the unlisted modes return before sameModeShown is set, so only modes 1,
            // 2, 3, 4 and 8 can show the same-mode group.
            return Row(On, On, On, Use::Keep);
        case 1:
            c = Row(Off, On, On, Off);
            break;
        case 2:
        case 4:
            c = Row(On, On, On, Off);
            break;
        case 3:
            c = StaticRow();
            break;
        case 8:
            c = Row(Off, Off, Off, Off);
            break;
        default:
            return Row(Off, Off, Off, Off);
    }
    c.sameModeShown = true;
    return c;
}

ModeControls ModeControlsOf(catalog::DeviceKind kind, int mode) {
    switch (kind) {
        case catalog::DeviceKind::Keyboard:
            return KeyboardModeControls(mode);
        case catalog::DeviceKind::Mouse:
            return MouseModeControls(mode);
        case catalog::DeviceKind::MousePad:
        case catalog::DeviceKind::Headset:
            return HeadsetModeControls(mode);
    }
    // Reached only for a kind outside the listed enumerators, which falls back to the headset
    // table.
    return HeadsetModeControls(mode);
}

ColourInput ReadColourInput(std::string_view text) {
    // An empty edit reads as 0 and is rewritten as "0".
    if (text.empty())
        return {0, "0"};
    // Leading digits only; a number of any length is capped, never wrapped.
    uint32_t n = 0;
    // Parsing stops at the first non-digit: "12a" gives 12, "abc" and "-5" give 0, and "0042"
    // gives 42 with the text "42", so leading zeros are dropped.
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + static_cast<uint32_t>(c - '0');
        // Checking after each digit keeps n at most 2559 before the next multiply, so it cannot
        // wrap. For example, "300" goes 3, 30, 300, is set to 256 and returns 255 with the text
        // "255".
        if (n > 255) {
            n = 256;
            break;
        }
    }
    if (n > 255)
        return {255, "255"};
    return {static_cast<uint8_t>(n), std::to_string(n)};
}

}  // namespace lighting
