/*
 * Converts a key's stored code into the values the key panel shows and back, and finds the caption
 * text id for a code. Each page's choices are rows of constant tables holding a type, two
 * parameters and a text id. ShowCode finds a code's row by its two parameters and sets the page
 * and the selection. EncodeCode turns the page and its selection or typed numbers back into a
 * code, starting from the stored code so any field it does not set is kept. Swing, wheel, fire and
 * macro-repeat codes pack numbers typed as text into the two parameter bytes.
 */
#include "keys/key_codes.h"

#include <algorithm>
#include <array>
#include <bit>

namespace keys {

namespace {

using namespace code_type;

// A row's index in its table is the selection number PanelValues keeps for that page. Rows are
// matched back by param1 and param2 only, with the type not compared, so where two rows share a
// pair the first one wins.
constexpr std::array<CodeRow, 5> kMouseButtonRows = {{
    {kMouseButton, 0x01, 0x00, "mouse_key_left"},
    {kMouseButton, 0x04, 0x00, "mouse_key_middle"},
    {kMouseButton, 0x02, 0x00, "mouse_key_right"},
    {kMouseButton, 0x10, 0x00, "mouse_key_forward"},
    {kMouseButton, 0x08, 0x00, "mouse_key_back"},
}};

constexpr std::array<CodeRow, 3> kDpiRows = {{
    {kDpi, 0x01, 0x00, "mouse_key_DPI_add"},
    {kDpi, 0x02, 0x00, "mouse_key_DPI_sub"},
    {kDpi, 0x03, 0x00, "mouse_key_DPI_loop"},
}};

constexpr std::array<CodeRow, 18> kMediaRows = {{
    {kMedia, 0x83, 0x01, "media_text"},
    {kMedia, 0xCD, 0x00, "media_play"},
    {kMedia, 0xB7, 0x00, "media_stop"},
    {kMedia, 0xB6, 0x00, "media_prev"},
    {kMedia, 0xB5, 0x00, "media_next"},
    {kMedia, 0xEA, 0x00, "media_vol_sub"},
    {kMedia, 0xE9, 0x00, "media_vol_add"},
    {kMedia, 0xE2, 0x00, "media_mute"},
    {kMedia, 0x23, 0x02, "web_text"},
    {kMedia, 0x27, 0x02, "web_refresh"},
    {kMedia, 0x26, 0x02, "wed_stop"},
    {kMedia, 0x24, 0x02, "wed_back"},
    {kMedia, 0x25, 0x02, "wed_forward"},
    {kMedia, 0x2A, 0x02, "wed_favorite"},
    {kMedia, 0x21, 0x02, "web_search"},
    {kMedia, 0x94, 0x01, "media_mypc"},
    {kMedia, 0x92, 0x01, "media_calc"},
    {kMedia, 0x8A, 0x01, "media_mail"},
}};

constexpr std::array<CodeRow, 3> kSystemRows = {{
    {kSystem, 0x01, 0x00, "system_power"},
    {kSystem, 0x02, 0x00, "system_sleep"},
    {kSystem, 0x04, 0x00, "system_wake_up"},
}};

// Every shortcut row has the keyboard type. ShowCode checks these rows after the picker, so a
// keyboard code whose parameters equal a row here opens the Shortcut page instead of the Keyboard
// page.
constexpr std::array<CodeRow, 11> kShortcutRows = {{
    {kKeyboard, 0x10, 0x12, "custem_open"},
    {kKeyboard, 0x10, 0x11, "custem_new"},
    {kKeyboard, 0x10, 0x1D, "custem_undo"},
    {kKeyboard, 0x10, 0x16, "custem_save"},
    {kKeyboard, 0x10, 0x06, "custem_copy"},
    {kKeyboard, 0x10, 0x1B, "custem_cut"},
    {kKeyboard, 0x10, 0x19, "custem_paste"},
    {kKeyboard, 0x10, 0x09, "custem_find"},
    {kKeyboard, 0x10, 0x04, "custem_select_all"},
    {kKeyboard, 0x10, 0x2D, "custem_narrow"},
    {kKeyboard, 0x10, 0x2E, "custem_magnify"},
}};

// Rows 104 and 115..125 produce nothing.
constexpr std::array<CodeRow, kPickerKeys> kPickerRows = {{
    {0x20, 0x00, 0x29, "keyboard_key_Esc"},          // 0
    {0x20, 0x00, 0x3A, "keyboard_key_F1"},           // 1
    {0x20, 0x00, 0x3B, "keyboard_key_F2"},           // 2
    {0x20, 0x00, 0x3C, "keyboard_key_F3"},           // 3
    {0x20, 0x00, 0x3D, "keyboard_key_F4"},           // 4
    {0x20, 0x00, 0x3E, "keyboard_key_F5"},           // 5
    {0x20, 0x00, 0x3F, "keyboard_key_F6"},           // 6
    {0x20, 0x00, 0x40, "keyboard_key_F7"},           // 7
    {0x20, 0x00, 0x41, "keyboard_key_F8"},           // 8
    {0x20, 0x00, 0x42, "keyboard_key_F9"},           // 9
    {0x20, 0x00, 0x43, "keyboard_key_F10"},          // 10
    {0x20, 0x00, 0x44, "keyboard_key_F11"},          // 11
    {0x20, 0x00, 0x45, "keyboard_key_F12"},          // 12
    {0x20, 0x00, 0x46, "keyboard_key_Print Scr"},    // 13
    {0x20, 0x00, 0x47, "keyboard_key_Scroll Lock"},  // 14
    {0x20, 0x00, 0x48, "keyboard_key_Pause"},        // 15
    {0x20, 0x00, 0x35, "keyboard_key_`"},            // 16
    {0x20, 0x00, 0x1E, "keyboard_key_1"},            // 17
    {0x20, 0x00, 0x1F, "keyboard_key_2"},            // 18
    {0x20, 0x00, 0x20, "keyboard_key_3"},            // 19
    {0x20, 0x00, 0x21, "keyboard_key_4"},            // 20
    {0x20, 0x00, 0x22, "keyboard_key_5"},            // 21
    {0x20, 0x00, 0x23, "keyboard_key_6"},            // 22
    {0x20, 0x00, 0x24, "keyboard_key_7"},            // 23
    {0x20, 0x00, 0x25, "keyboard_key_8"},            // 24
    {0x20, 0x00, 0x26, "keyboard_key_9"},            // 25
    {0x20, 0x00, 0x27, "keyboard_key_0"},            // 26
    {0x20, 0x00, 0x2D, "keyboard_key_-"},            // 27
    {0x20, 0x00, 0x2E, "keyboard_key_="},            // 28
    {0x20, 0x00, 0x2A, "keyboard_key_BackSpace"},    // 29
    {0x20, 0x00, 0x49, "keyboard_key_Insert"},       // 30
    {0x20, 0x00, 0x4A, "keyboard_key_Home"},         // 31
    {0x20, 0x00, 0x4B, "keyboard_key_Page Up"},      // 32
    {0x20, 0x00, 0x53, "keyboard_key_Num Lock"},     // 33
    {0x20, 0x00, 0x54, "keyboard_key_Num /"},        // 34
    {0x20, 0x00, 0x55, "keyboard_key_Num *"},        // 35
    {0x20, 0x00, 0x56, "keyboard_key_Num -"},        // 36
    {0x20, 0x00, 0x2B, "keyboard_key_Tab"},          // 37
    {0x20, 0x00, 0x14, "keyboard_key_Q"},            // 38
    {0x20, 0x00, 0x1A, "keyboard_key_W"},            // 39
    {0x20, 0x00, 0x08, "keyboard_key_E"},            // 40
    {0x20, 0x00, 0x15, "keyboard_key_R"},            // 41
    {0x20, 0x00, 0x17, "keyboard_key_T"},            // 42
    {0x20, 0x00, 0x1C, "keyboard_key_Y"},            // 43
    {0x20, 0x00, 0x18, "keyboard_key_U"},            // 44
    {0x20, 0x00, 0x0C, "keyboard_key_I"},            // 45
    {0x20, 0x00, 0x12, "keyboard_key_O"},            // 46
    {0x20, 0x00, 0x13, "keyboard_key_P"},            // 47
    {0x20, 0x00, 0x2F, "keyboard_key_["},            // 48
    {0x20, 0x00, 0x30, "keyboard_key_]"},            // 49
    {0x20, 0x00, 0x31, "keyboard_key_xiegang"},      // 50
    {0x20, 0x00, 0x4C, "keyboard_key_Delete"},       // 51
    {0x20, 0x00, 0x4D, "keyboard_key_End"},          // 52
    {0x20, 0x00, 0x4E, "keyboard_key_Page Down"},    // 53
    {0x20, 0x00, 0x5F, "keyboard_key_Num 7"},        // 54
    {0x20, 0x00, 0x60, "keyboard_key_Num 8"},        // 55
    {0x20, 0x00, 0x61, "keyboard_key_Num 9"},        // 56
    {0x20, 0x00, 0x39, "keyboard_key_Caplk"},        // 57
    {0x20, 0x00, 0x04, "keyboard_key_A"},            // 58
    {0x20, 0x00, 0x16, "keyboard_key_S"},            // 59
    {0x20, 0x00, 0x07, "keyboard_key_D"},            // 60
    {0x20, 0x00, 0x09, "keyboard_key_F"},            // 61
    {0x20, 0x00, 0x0A, "keyboard_key_G"},            // 62
    {0x20, 0x00, 0x0B, "keyboard_key_H"},            // 63
    {0x20, 0x00, 0x0D, "keyboard_key_J"},            // 64
    {0x20, 0x00, 0x0E, "keyboard_key_K"},            // 65
    {0x20, 0x00, 0x0F, "keyboard_key_L"},            // 66
    {0x20, 0x00, 0x33, "keyboard_key_;"},            // 67
    {0x20, 0x00, 0x34, "keyboard_key_'"},            // 68
    {0x20, 0x00, 0x28, "keyboard_key_Enter"},        // 69
    {0x20, 0x00, 0x5C, "keyboard_key_Num 4"},        // 70
    {0x20, 0x00, 0x5D, "keyboard_key_Num 5"},        // 71
    {0x20, 0x00, 0x5E, "keyboard_key_Num 6"},        // 72
    {0x20, 0x00, 0x57, "keyboard_key_Num +"},        // 73
    {0x20, 0x02, 0x00, "keyboard_key_LShift"},       // 74
    {0x20, 0x00, 0x1D, "keyboard_key_Z"},            // 75
    {0x20, 0x00, 0x1B, "keyboard_key_X"},            // 76
    {0x20, 0x00, 0x06, "keyboard_key_C"},            // 77
    {0x20, 0x00, 0x19, "keyboard_key_V"},            // 78
    {0x20, 0x00, 0x05, "keyboard_key_B"},            // 79
    {0x20, 0x00, 0x11, "keyboard_key_N"},            // 80
    {0x20, 0x00, 0x10, "keyboard_key_M"},            // 81
    {0x20, 0x00, 0x36, "keyboard_key_<"},            // 82
    {0x20, 0x00, 0x37, "keyboard_key_."},            // 83
    {0x20, 0x00, 0x38, "keyboard_key_/"},            // 84
    {0x20, 0x20, 0x00, "keyboard_key_RShift"},       // 85
    {0x20, 0x00, 0x52, "keyboard_key_Up"},           // 86
    {0x20, 0x00, 0x59, "keyboard_key_Num 1"},        // 87
    {0x20, 0x00, 0x5A, "keyboard_key_Num 2"},        // 88
    {0x20, 0x00, 0x5B, "keyboard_key_Num 3"},        // 89
    {0x20, 0x00, 0x58, "keyboard_key_Num Enter"},    // 90
    {0x20, 0x01, 0x00, "keyboard_key_LCtrl"},        // 91
    {0x20, 0x08, 0x00, "keyboard_key_LWin"},         // 92
    {0x20, 0x04, 0x00, "keyboard_key_LAlt"},         // 93
    {0x20, 0x00, 0x2C, "keyboard_key_Space"},        // 94
    {0x20, 0x40, 0x00, "keyboard_key_RAlt"},         // 95
    {0xA0, 0x01, 0x00, "keyboard_key_FN"},           // 96
    {0x20, 0x00, 0x65, "keyboard_key_App"},          // 97
    {0x20, 0x10, 0x00, "keyboard_key_RCtrl"},        // 98
    {0x20, 0x00, 0x50, "keyboard_key_Left"},         // 99
    {0x20, 0x00, 0x51, "keyboard_key_Down"},         // 100
    {0x20, 0x00, 0x4F, "keyboard_key_Right"},        // 101
    {0x20, 0x00, 0x62, "keyboard_key_Num 0"},        // 102
    {0x20, 0x00, 0x63, "keyboard_key_Decimal"},      // 103
    {0x20, 0x00, 0x00, ""},                          // 104
    {0x20, 0x80, 0x00, "keyboard_key_RWin"},         // 105
    {0xD0, 0xA2, 0x01, "keyboard_key_M1"},           // 106
    {0xD0, 0xA2, 0x02, "keyboard_key_M2"},           // 107
    {0xD0, 0xA2, 0x03, "keyboard_key_M3"},           // 108
    {0xD0, 0xA2, 0x04, "keyboard_key_M4"},           // 109
    {0xD0, 0xA2, 0x05, "keyboard_key_M5"},           // 110
    {0x20, 0x00, 0x87, "keyboard_key_K56"},          // 111
    {0x20, 0x00, 0x89, "keyboard_key_K14"},          // 112
    {0x20, 0x00, 0x64, "keyboard_key_K45"},          // 113
    {0x20, 0x00, 0x85, "keyboard_key_K107"},         // 114
    {0x20, 0x00, 0x00, ""},                          // 115
    {0x20, 0x00, 0x00, ""},                          // 116
    {0x20, 0x00, 0x00, ""},                          // 117
    {0x20, 0x00, 0x00, ""},                          // 118
    {0x20, 0x00, 0x00, ""},                          // 119
    {0x20, 0x00, 0x00, ""},                          // 120
    {0x20, 0x00, 0x00, ""},                          // 121
    {0x20, 0x00, 0x00, ""},                          // 122
    {0x20, 0x00, 0x00, ""},                          // 123
    {0x20, 0x00, 0x00, ""},                          // 124
    {0x20, 0x00, 0x00, ""},                          // 125
}};

// Swing and wheel codes keep a direction flag in param2's top bit and a speed in its low seven
// bits. Repeats and delay share param1 as two four-bit halves.
constexpr uint8_t kHigh = 0x80;
constexpr uint8_t kSevenBits = 0x7F;
constexpr uint8_t kNibble = 0x0F;
// A downward wheel speed is stored as 128 minus the speed, kept to seven bits. Speed 5 downwards:
// (128 - 5) & 0x7F = 123, and with the top bit set that gives 0xFB.
constexpr int kWheelSpan = 128;

// Fire and macro-repeat numbers are kept modulo 256, for example "300" becomes 44.
uint8_t Low8(uint32_t n) {
    return static_cast<uint8_t>(n & 0xFF);
}

// Selects the row of equal parameters, or leaves the selection.
void SelectRow(int& selection, std::span<const CodeRow> rows, const profiles::KeyCode& code) {
    if (const int row = RowWithParams(rows, code.param1, code.param2); row >= 0)
        selection = row;
}

// The code of a row selection, or `stored` when nothing valid is selected.
profiles::KeyCode CodeOfRow(std::span<const CodeRow> rows, int selection,
                            const profiles::KeyCode& stored) {
    // A negative or too-large selection returns the stored code unchanged, so a page with nothing
    // chosen leaves the key as it was.
    if (selection < 0 || static_cast<size_t>(selection) >= rows.size())
        return stored;
    // Only type, param1 and param2 come from the row; the stored code's other fields, such as
    // spare, are kept.
    profiles::KeyCode code = stored;
    const CodeRow& row = rows[static_cast<size_t>(selection)];
    code.type = row.type;
    code.param1 = row.param1;
    code.param2 = row.param2;
    return code;
}

// Each number keeps its low four bits. Repeats "3" and delay "12" give (3 << 4) | 12 = 0x3C;
// repeats "17" is stored as 1.
uint8_t RepeatsAndDelay(std::string_view repeats, std::string_view delay) {
    return static_cast<uint8_t>((ParseNumber(repeats) & kNibble) << 4 |
                                (ParseNumber(delay) & kNibble));
}

// This is the inverse of RepeatsAndDelay: 0x3C shows repeats "3" and delay "12".
void ShowRepeatsAndDelay(std::string& repeats, std::string& delay, uint8_t param1) {
    repeats = std::to_string(param1 >> 4);
    delay = std::to_string(param1 & kNibble);
}

}  // namespace

std::span<const CodeRow> MouseButtonRows() {
    return kMouseButtonRows;
}
std::span<const CodeRow> DpiRows() {
    return kDpiRows;
}
std::span<const CodeRow> MediaRows() {
    return kMediaRows;
}
std::span<const CodeRow> SystemRows() {
    return kSystemRows;
}
std::span<const CodeRow> ShortcutRows() {
    return kShortcutRows;
}
std::span<const CodeRow> PickerRows() {
    return kPickerRows;
}

int RowWithParams(std::span<const CodeRow> rows, uint8_t param1, uint8_t param2) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].param1 == param1 && rows[i].param2 == param2)
            return static_cast<int>(i);
    }
    return -1;
}

// Reading stops at the first non-digit, so "12ab" gives 12, while "", "-3" and " 7" give 0.
uint32_t ParseNumber(std::string_view text) {
    uint32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + static_cast<uint32_t>(c - '0');  // wraps, as the low bits are all we keep
    }
    return n;
}

// macroItems is the number of entries in the macro list. Only the members that belong to the
// chosen page are written; the others keep their previous values.
void ShowCode(PanelValues& v, const profiles::KeyCode& given, const profiles::KeyCode& defaultCode,
              size_t macroItems) {
    // The check works on a copy so that `given` is not changed. A code equal to the default byte
    // for byte is shown as kNothing rather than as the function it encodes.
    profiles::KeyCode code = given;
    if (profiles::SameBytes(code, defaultCode))
        code.type = kNothing;
    switch (code.type) {
        case kMouseButton:
            v.page = KeyPage::MouseButton;
            SelectRow(v.mouseButton, kMouseButtonRows, code);
            return;
        case kSwing:
            v.page = KeyPage::Swing;
            ShowRepeatsAndDelay(v.swingRepeats, v.swingDelay, code.param1);
            // For example, param2 0x85 shows direction 1 and speed "5".
            v.swingDirection = (code.param2 & kHigh) != 0 ? 1 : 0;
            v.swingSpeed = std::to_string(code.param2 & kSevenBits);
            return;
        case kWheel: {
            v.page = KeyPage::Wheel;
            ShowRepeatsAndDelay(v.wheelRepeats, v.wheelDelay, code.param1);
            const int bits = code.param2 & kSevenBits;
            // This reverses the downward encoding: 0xFB gives bits 123, and 128 - 123 = 5.
            if ((code.param2 & kHigh) != 0) {
                v.wheelDirection = 1;
                // Speed 0 downwards is stored as 0 too: it must read back as 0, not 128.
                v.wheelSpeed = std::to_string(bits == 0 ? 0 : kWheelSpan - bits);
            } else {
                v.wheelDirection = 0;
                v.wheelSpeed = std::to_string(bits);
            }
            return;
        }
        case kDpi:
            v.page = KeyPage::Dpi;
            SelectRow(v.dpi, kDpiRows, code);
            return;
        case kFire:
            v.page = KeyPage::Fire;
            v.fireInterval = std::to_string(code.param1);
            v.fireShots = std::to_string(code.param2);
            return;
        case kKeyboard: {
            v.page = KeyPage::Keyboard;
            // A key with one modifier: the picker shows the key, the modifier
            // options the modifier (the keyboard keeps both in the code).
            profiles::KeyCode key = code;
            v.modifier = 0;  // "None" unless the code says otherwise
            // The modifier is split out only when a key is present (param2 non-zero) and param1 is
            // a single bit below the options' limit, which gives option numbers
            // 1..kModifierOptions-1, the range EncodeCode accepts. For example, param1 0x04 with
            // param2 0x1D gives modifier 3, and the picker then looks for (0, 0x1D), which is row
            // 75.
            if (code.param2 != 0 && std::has_single_bit(code.param1) &&
                code.param1 < (1u << (kModifierOptions - 1))) {
                v.modifier = std::countr_zero(code.param1) + 1;
                key.param1 = 0;
            }
            SelectRow(v.pickerKey, kPickerRows, key);
            // The original parameters are matched here, modifier bits included. The picker and
            // modifier selections made above are left in place when the page switches to Shortcut.
            if (const int shortcut = RowWithParams(kShortcutRows, code.param1, code.param2);
                shortcut >= 0) {
                v.shortcut = shortcut;
                v.page = KeyPage::Shortcut;
            }
            return;
        }
        case kMedia:
            v.page = KeyPage::Media;
            SelectRow(v.media, kMediaRows, code);
            return;
        case kSystem:
            v.page = KeyPage::System;
            SelectRow(v.system, kSystemRows, code);
            return;
        case kMacro:
        case kMacroRepeat: {
            v.page = KeyPage::Macro;
            // A number at the item count is already past the list.
            const bool known = code.param1 < macroItems;
            // An unknown macro number clears the macro selection. A plain macro code then also
            // clears its run mode, so nothing stale is shown.
            v.macro = known ? code.param1 : -1;
            if (code.type == kMacro) {
                v.runMode = known ? code.param2 : -1;
                v.macroRepeatShown = false;
            } else {
                // A repeat code always shows the repeat run mode. Its count field is visible only
                // when the macro number is in the list, but the count text is still filled in.
                v.runMode = kRepeatRunMode;
                v.macroRepeatShown = known;
                v.macroRepeat = std::to_string(code.param2);
            }
            return;
        }
        case kGunKey:
            v.page = KeyPage::GunKey;
            v.gunKey = code.param1;
            return;
        case kShortcutNone:
            v.page = KeyPage::Shortcut;
            // Setting -1 selects no row, so encoding this page returns the stored code.
            v.shortcut = -1;
            return;
        default:
            // This covers every type not listed above, including kNothing unless that value equals
            // one of them.
            v.page = KeyPage::None;
            return;
    }
}

profiles::KeyCode EncodeCode(const PanelValues& v, const profiles::KeyCode& stored,
                             const profiles::KeyCode& defaultCode, catalog::DeviceKind kind,
                             size_t macroItems) {
    // Work starts from the stored code, so fields a page does not set, such as spare, come through
    // unchanged.
    profiles::KeyCode code = stored;
    switch (v.page) {
        case KeyPage::MouseButton:
            return CodeOfRow(kMouseButtonRows, v.mouseButton, stored);
        case KeyPage::Swing: {
            // The speed keeps seven bits, so "200" becomes 72. Direction 1 adds the top bit, so
            // speed 5 becomes 0x85.
            const auto speed = static_cast<uint8_t>(ParseNumber(v.swingSpeed) & kSevenBits);
            code.type = kSwing;
            code.param1 = RepeatsAndDelay(v.swingRepeats, v.swingDelay);
            code.param2 = v.swingDirection == 1 ? static_cast<uint8_t>(speed | kHigh) : speed;
            return code;
        }
        case KeyPage::Wheel: {
            const auto speed = static_cast<int>(ParseNumber(v.wheelSpeed) & kSevenBits);
            code.type = kWheel;
            code.param1 = RepeatsAndDelay(v.wheelRepeats, v.wheelDelay);
            // Speed 0 downwards gives (128 & 0x7F) | 0x80 = 0x80, which ShowCode reads back as
            // speed 0.
            code.param2 = v.wheelDirection == 1
                              ? static_cast<uint8_t>(((kWheelSpan - speed) & kSevenBits) | kHigh)
                              : static_cast<uint8_t>(speed);
            return code;
        }
        case KeyPage::Dpi:
            return CodeOfRow(kDpiRows, v.dpi, stored);
        case KeyPage::Fire:
            code.type = kFire;
            code.param1 = Low8(ParseNumber(v.fireInterval));
            code.param2 = Low8(ParseNumber(v.fireShots));
            return code;
        case KeyPage::Keyboard:
            // Mouse keys keep the stored key byte and take only the modifier bit from the options.
            // Option 0, or any option out of range, stores no modifier.
            if (kind == catalog::DeviceKind::Mouse) {
                code.type = kKeyboard;
                code.param1 = v.modifier >= 1 && v.modifier < kModifierOptions
                                  ? static_cast<uint8_t>(1u << (v.modifier - 1))
                                  : uint8_t{0};
                // An empty key text clears the key byte, leaving a bare modifier (or nothing).
                if (v.keyboardText.empty())
                    code.param2 = 0;
                return code;
            }
            {
                // No key picked yet: the key keeps what it sends. A picked key
                // goes with the modifier chosen beside it.
                profiles::KeyCode picked = CodeOfRow(kPickerRows, v.pickerKey, stored);
                // The modifier is added only to a picked keyboard row that has a key byte. Rows
                // whose param2 is zero keep their own param1, and with modifier option 0 a picked
                // key keeps its row's param1.
                const bool key = v.pickerKey >= 0 && picked.type == kKeyboard && picked.param2 != 0;
                if (key && v.modifier >= 1 && v.modifier < kModifierOptions)
                    picked.param1 = static_cast<uint8_t>(1u << (v.modifier - 1));
                return picked;
            }
        case KeyPage::Media:
            return CodeOfRow(kMediaRows, v.media, stored);
        case KeyPage::System:
            return CodeOfRow(kSystemRows, v.system, stored);
        case KeyPage::Macro: {
            // Without a macro from the list the stored code is returned whole, run mode and count
            // included.
            const bool known = v.macro >= 0 && static_cast<size_t>(v.macro) < macroItems;
            if (!known)
                return stored;
            code.param1 = static_cast<uint8_t>(v.macro);
            if (v.runMode == kRepeatRunMode) {
                code.type = kMacroRepeat;
                code.param2 = Low8(ParseNumber(v.macroRepeat));
            } else {
                code.type = kMacro;
                // Any run mode other than the repeat mode is clamped into 0..kRepeatRunMode-1, so
                // -1 is stored as 0.
                code.param2 = static_cast<uint8_t>(std::clamp(v.runMode, 0, kRepeatRunMode - 1));
            }
            return code;
        }
        case KeyPage::GunKey:
            code.type = kGunKey;
            // A negative selection stores 0; param2 is always cleared.
            code.param1 = static_cast<uint8_t>(std::max(v.gunKey, 0));
            code.param2 = 0;
            return code;
        case KeyPage::Shortcut:
            return CodeOfRow(kShortcutRows, v.shortcut, stored);
        case KeyPage::None:
            break;
    }
    // The None page, and any page value not handled above, restores the default's type, parameters
    // and spare onto the stored code.
    code.type = defaultCode.type;
    code.param1 = defaultCode.param1;
    code.param2 = defaultCode.param2;
    code.spare = defaultCode.spare;
    return code;
}

// This is the text id for a key caption. Plain keyboard keys, macros, gun keys and codes with no
// matching row give nullopt.
std::optional<std::string_view> DisplayNameId(const profiles::KeyCode& code) {
    auto rowName = [&](std::span<const CodeRow> rows) -> std::optional<std::string_view> {
        const int row = RowWithParams(rows, code.param1, code.param2);
        if (row < 0)
            return std::nullopt;
        return rows[static_cast<size_t>(row)].textId;
    };
    switch (code.type) {
        case kMouseButton:
            return rowName(kMouseButtonRows);
        case kSwing:
            // The direction bit alone picks the name; speed, repeats and delay are ignored.
            return (code.param2 & kHigh) != 0 ? "mouse_key_right_Swing" : "mouse_key_left_Swing";
        case kWheel:
            return (code.param2 & kHigh) != 0 ? "mouse_key_down_Swing" : "mouse_key_up_Swing";
        case kDpi:
            return rowName(kDpiRows);
        case kFire:
            return "mouse_key_fire_key";
        case kKeyboard:
            // Only keyboard codes that equal a shortcut row get a name here.
            return rowName(kShortcutRows);
        case kMedia:
            return rowName(kMediaRows);
        case kSystem:
            return rowName(kSystemRows);
        default:
            return std::nullopt;
    }
}

}  // namespace keys
