/*
 * Holds the key and mouse tables behind the macro editor, turns steps into labels, and turns mouse
 * messages into steps. LabelsFor chooses a label's styles and text id by the step's type, looking
 * names up through KeyName, ButtonName or MoveName. MouseStep goes the other way, from a window
 * message and a variant to a MacroEvent built by StepOf. Both depend on the fixed row positions in
 * kMouseRows and on the modifiers coming first in kMacroKeys.
 */
#include "macros/macro_steps.h"

#include <array>

namespace macros {

namespace {

// The eight modifier entries come first, each of type 9 with a one-bit button, and every later
// entry is type 10. KeyName splits the list at kModifierKeyCount, so a new modifier must go before
// the first type-10 entry, and the count must change with it. Within each part, the first entry
// with a matching button wins.
constexpr MacroKey kMacroKeys[] = {
    {"keyboard_key_LCtrl", 0x1D, false, 9, 0x01},
    {"keyboard_key_LShift", 0x2A, false, 9, 0x02},
    {"keyboard_key_LAlt", 0x38, false, 9, 0x04},
    {"keyboard_key_LWin", 0x5B, true, 9, 0x08},
    {"keyboard_key_RCtrl", 0x1D, true, 9, 0x10},
    {"keyboard_key_RShift", 0x36, true, 9, 0x20},
    {"keyboard_key_RAlt", 0x38, true, 9, 0x40},
    {"keyboard_key_RWin", 0x5C, true, 9, 0x80},
    {"keyboard_key_A", 0x1E, false, 10, 0x04},
    {"keyboard_key_B", 0x30, false, 10, 0x05},
    {"keyboard_key_C", 0x2E, false, 10, 0x06},
    {"keyboard_key_D", 0x20, false, 10, 0x07},
    {"keyboard_key_E", 0x12, false, 10, 0x08},
    {"keyboard_key_F", 0x21, false, 10, 0x09},
    {"keyboard_key_G", 0x22, false, 10, 0x0A},
    {"keyboard_key_H", 0x23, false, 10, 0x0B},
    {"keyboard_key_I", 0x17, false, 10, 0x0C},
    {"keyboard_key_J", 0x24, false, 10, 0x0D},
    {"keyboard_key_K", 0x25, false, 10, 0x0E},
    {"keyboard_key_L", 0x26, false, 10, 0x0F},
    {"keyboard_key_M", 0x32, false, 10, 0x10},
    {"keyboard_key_N", 0x31, false, 10, 0x11},
    {"keyboard_key_O", 0x18, false, 10, 0x12},
    {"keyboard_key_P", 0x19, false, 10, 0x13},
    {"keyboard_key_Q", 0x10, false, 10, 0x14},
    {"keyboard_key_R", 0x13, false, 10, 0x15},
    {"keyboard_key_S", 0x1F, false, 10, 0x16},
    {"keyboard_key_T", 0x14, false, 10, 0x17},
    {"keyboard_key_U", 0x16, false, 10, 0x18},
    {"keyboard_key_V", 0x2F, false, 10, 0x19},
    {"keyboard_key_W", 0x11, false, 10, 0x1A},
    {"keyboard_key_X", 0x2D, false, 10, 0x1B},
    {"keyboard_key_Y", 0x15, false, 10, 0x1C},
    {"keyboard_key_Z", 0x2C, false, 10, 0x1D},
    {"keyboard_key_1", 0x02, false, 10, 0x1E},
    {"keyboard_key_2", 0x03, false, 10, 0x1F},
    {"keyboard_key_3", 0x04, false, 10, 0x20},
    {"keyboard_key_4", 0x05, false, 10, 0x21},
    {"keyboard_key_5", 0x06, false, 10, 0x22},
    {"keyboard_key_6", 0x07, false, 10, 0x23},
    {"keyboard_key_7", 0x08, false, 10, 0x24},
    {"keyboard_key_8", 0x09, false, 10, 0x25},
    {"keyboard_key_9", 0x0A, false, 10, 0x26},
    {"keyboard_key_0", 0x0B, false, 10, 0x27},
    {"keyboard_key_Enter", 0x1C, false, 10, 0x28},
    {"keyboard_key_Esc", 0x01, false, 10, 0x29},
    {"keyboard_key_BackSpace", 0x0E, false, 10, 0x2A},
    {"keyboard_key_Tab", 0x0F, false, 10, 0x2B},
    {"keyboard_key_Space", 0x39, false, 10, 0x2C},
    {"keyboard_key_-", 0x0C, false, 10, 0x2D},
    {"keyboard_key_=", 0x0D, false, 10, 0x2E},
    {"keyboard_key_[", 0x1A, false, 10, 0x2F},
    {"keyboard_key_]", 0x1B, false, 10, 0x30},
    {"keyboard_key_xiegang", 0x2B, false, 10, 0x31},
    {"keyboard_key_;", 0x27, false, 10, 0x33},
    {"keyboard_key_'", 0x28, false, 10, 0x34},
    {"keyboard_key_`", 0x29, false, 10, 0x35},
    {"keyboard_key_<", 0x33, false, 10, 0x36},
    {"keyboard_key_.", 0x34, false, 10, 0x37},
    {"keyboard_key_/", 0x35, false, 10, 0x38},
    {"keyboard_key_Caplk", 0x3A, false, 10, 0x39},
    {"keyboard_key_F1", 0x3B, false, 10, 0x3A},
    {"keyboard_key_F2", 0x3C, false, 10, 0x3B},
    {"keyboard_key_F3", 0x3D, false, 10, 0x3C},
    {"keyboard_key_F4", 0x3E, false, 10, 0x3D},
    {"keyboard_key_F5", 0x3F, false, 10, 0x3E},
    {"keyboard_key_F6", 0x40, false, 10, 0x3F},
    {"keyboard_key_F7", 0x41, false, 10, 0x40},
    {"keyboard_key_F8", 0x42, false, 10, 0x41},
    {"keyboard_key_F9", 0x43, false, 10, 0x42},
    {"keyboard_key_F10", 0x44, false, 10, 0x43},
    {"keyboard_key_F11", 0x57, false, 10, 0x44},
    {"keyboard_key_F12", 0x58, false, 10, 0x45},
    {"keyboard_key_Print Scr", 0x37, true, 10, 0x46},
    {"keyboard_key_Scroll Lock", 0x46, false, 10, 0x47},
    {"keyboard_key_Pause", 0x45, false, 10, 0x48},
    {"keyboard_key_Insert", 0x52, true, 10, 0x49},
    {"keyboard_key_Home", 0x47, true, 10, 0x4A},
    {"keyboard_key_Page Up", 0x49, true, 10, 0x4B},
    {"keyboard_key_Delete", 0x53, true, 10, 0x4C},
    {"keyboard_key_End", 0x4F, true, 10, 0x4D},
    {"keyboard_key_Page Down", 0x51, true, 10, 0x4E},
    {"keyboard_key_Right", 0x4D, true, 10, 0x4F},
    {"keyboard_key_Left", 0x4B, true, 10, 0x50},
    {"keyboard_key_Down", 0x50, true, 10, 0x51},
    {"keyboard_key_Up", 0x48, true, 10, 0x52},
    {"keyboard_key_Num Lock", 0x45, true, 10, 0x53},
    {"keyboard_key_Num /", 0x35, true, 10, 0x54},
    {"keyboard_key_Num *", 0x37, false, 10, 0x55},
    {"keyboard_key_Num -", 0x4A, false, 10, 0x56},
    {"keyboard_key_Num +", 0x4E, false, 10, 0x57},
    {"keyboard_key_Num Enter", 0x1C, true, 10, 0x58},
    {"keyboard_key_Num 1", 0x4F, false, 10, 0x59},
    {"keyboard_key_Num 2", 0x50, false, 10, 0x5A},
    {"keyboard_key_Num 3", 0x51, false, 10, 0x5B},
    {"keyboard_key_Num 4", 0x4B, false, 10, 0x5C},
    {"keyboard_key_Num 5", 0x4C, false, 10, 0x5D},
    {"keyboard_key_Num 6", 0x4D, false, 10, 0x5E},
    {"keyboard_key_Num 7", 0x47, false, 10, 0x5F},
    {"keyboard_key_Num 8", 0x48, false, 10, 0x60},
    {"keyboard_key_Num 9", 0x49, false, 10, 0x61},
    {"keyboard_key_Num 0", 0x52, false, 10, 0x62},
    {"keyboard_key_Decimal", 0x53, false, 10, 0x63},
    {"keyboard_key_App", 0x5D, true, 10, 0x65},
    {"keyboard_key_K45", 0x56, false, 10, 0x64},
    {"keyboard_key_K56", 0x73, false, 10, 0x87},
    {"keyboard_key_K14", 0x7D, false, 10, 0x89},
    {"keyboard_key_K107", 0x7E, false, 10, 0x85},
    {"keyboard_key_K131", 0x7B, false, 10, 0x8B},
    {"keyboard_key_K132", 0x79, false, 10, 0x8A},
    {"keyboard_key_K133", 0x70, false, 10, 0x88},
    {"keyboard_key_K150", 0x71, false, 10, 0x91},
    {"keyboard_key_K151", 0x72, false, 10, 0x90},
    {"keyboard_key_K42", std::nullopt, false, 10, 0x32},
};

// Rows 0 to 9 are button down and up pairs, rows 10 to 13 are the four moves, and row 14 is the
// wheel. Each down row's code adds 0x80 to its up row's code, as with 0x81 and 0x01 for a button.
// Forward and back share the X messages and differ only by mask, so MouseStep tells them apart by
// variant rather than by message.
constexpr MouseRow kMouseRows[] = {
    {kMsgLeftDown, 0x01, 0x81, "mouse_key_left"},
    {kMsgLeftUp, 0x01, 0x01, "mouse_key_left"},
    {kMsgRightDown, 0x02, 0x81, "mouse_key_right"},
    {kMsgRightUp, 0x02, 0x01, "mouse_key_right"},
    {kMsgMiddleDown, 0x04, 0x81, "mouse_key_middle"},
    {kMsgMiddleUp, 0x04, 0x01, "mouse_key_middle"},
    {kMsgXDown, 0x10, 0x81, "mouse_key_forward"},
    {kMsgXUp, 0x10, 0x01, "mouse_key_forward"},
    {kMsgXDown, 0x08, 0x81, "mouse_key_back"},
    {kMsgXUp, 0x08, 0x01, "mouse_key_back"},
    {0, 0, 0x84, "mouse_move_to_left_text"},
    {0, 0, 0x04, "mouse_move_to_right_text"},
    {0, 0, 0x85, "mouse_move_to_up_text"},
    {0, 0, 0x05, "mouse_move_to_down_text"},
    {kMsgWheel, 0, 0x00, "mouse_cursor_text"},
};

// Rows of the table by what they hold.
constexpr size_t kButtonRows = 10;
// MouseStep adds the variant to kFirstMoveRow, so variants 0 to 3 pick left, right, up and down,
// in the table's order.
constexpr size_t kFirstMoveRow = 10;
constexpr size_t kMoveRows = 4;
// The plain button messages: left, right and middle (rows 0 to 5).
constexpr size_t kPlainButtonRows = 6;

// A type that is not Modifier searches the non-modifier part. A button that matches nothing gives
// an empty text id.
std::string_view KeyName(uint8_t type, uint8_t button) {
    // Modifiers are the first entries, other keys the rest.
    const std::span<const MacroKey> keys = MacroKeyList();
    const std::span<const MacroKey> part = type == static_cast<uint8_t>(StepType::Modifier)
                                               ? keys.first(kModifierKeyCount)
                                               : keys.subspan(kModifierKeyCount);
    for (const MacroKey& key : part) {
        if (key.button == button)
            return key.textId;
    }
    return {};
}

// Scans the ten button rows by mask and returns the first match, which is the down row; mask 0x08
// gives "mouse_key_back".
std::string_view ButtonName(uint8_t mask) {
    for (size_t i = 0; i < kButtonRows; ++i) {
        if (kMouseRows[i].mask == mask)
            return kMouseRows[i].textId;
    }
    return {};
}

// The code must include the down bit as the table rows do; LabelsFor builds it from the type and
// the action.
std::string_view MoveName(uint8_t code) {
    for (size_t i = kFirstMoveRow; i < kFirstMoveRow + kMoveRows; ++i) {
        if (kMouseRows[i].code == code)
            return kMouseRows[i].textId;
    }
    return {};
}

MacroEvent StepOf(uint8_t code, uint8_t button, uint16_t delayMs) {
    MacroEvent event;
    // Splits a table code into the down or up action and the step type, the reverse of how the
    // rows are built.
    event.action = (code & kDownBit) != 0 ? "down" : "up";
    event.type = static_cast<uint8_t>(code & ~kDownBit);
    event.button = button;
    event.delayMs = delayMs;
    return event;
}

}  // namespace

std::span<const MacroKey> MacroKeyList() {
    return kMacroKeys;
}

std::span<const MouseRow> MouseTable() {
    return kMouseRows;
}

StepLabels LabelsFor(const MacroEvent& event) {
    StepLabels labels;
    // Every label starts with the up or down style. Moves and types 2 and 3 replace it with the
    // text style.
    const std::string_view upDown = event.IsDown() ? kLabelDownStyle : kLabelUpStyle;
    labels.actionStyle = upDown;
    switch (event.type) {
        case static_cast<uint8_t>(StepType::Key):
        case static_cast<uint8_t>(StepType::Modifier):
            labels.nameStyle = kLabelKeyboardStyle;
            labels.nameTextId = KeyName(event.type, event.button);
            break;
        case static_cast<uint8_t>(StepType::MouseButton):
            labels.nameStyle = kLabelMouseStyle;
            labels.nameTextId = ButtonName(event.button);
            break;
        case static_cast<uint8_t>(StepType::MouseMoveX):
        case static_cast<uint8_t>(StepType::MouseMoveY):
            labels.nameStyle = kLabelMouseStyle;
            labels.nameTextId =
                MoveName(static_cast<uint8_t>(event.type | (event.IsDown() ? kDownBit : 0)));
            // For a move, the button byte holds the distance, which is shown as a number in place
            // of up or down.
            labels.actionStyle = kLabelTextStyle;
            labels.actionText = std::to_string(event.button);
            break;
        case 2:
        case 3:
            // Kept from files; nothing in the editor makes them.
            labels.nameStyle = kLabelMouseStyle;
            labels.actionStyle = kLabelTextStyle;
            break;
        // Any other type keeps the up or down style and an empty name.
        default:
            break;
    }
    return labels;
}

std::optional<MacroEvent> MouseStep(uint32_t message, int variant, int distance, uint16_t delayMs) {
    // Move steps come from their own message, not from a table lookup. The distance keeps only its
    // low byte, so 300 is stored as 44.
    if (message == kMsgMouseMoveStep) {
        if (variant < 0 || variant >= static_cast<int>(kMoveRows))
            return std::nullopt;
        const MouseRow& row = kMouseRows[kFirstMoveRow + static_cast<size_t>(variant)];
        return StepOf(row.code, static_cast<uint8_t>(distance & 0xFF), delayMs);
    }
    if (message == kMsgXDown || message == kMsgXUp) {
        // Only Forward and Back are accepted; the mask and code match rows 6 to 9 of the table.
        if (variant != static_cast<int>(XButton::Forward) &&
            variant != static_cast<int>(XButton::Back))
            return std::nullopt;
        const uint8_t mask = variant == static_cast<int>(XButton::Forward) ? 0x10 : 0x08;
        return StepOf(message == kMsgXDown ? 0x81 : 0x01, mask, delayMs);
    }
    // Only the first six rows are scanned, so the wheel message never matches here; any message
    // not handled above or found in these rows gives no step.
    for (size_t i = 0; i < kPlainButtonRows; ++i) {
        if (kMouseRows[i].message == message)
            return StepOf(kMouseRows[i].code, kMouseRows[i].mask, delayMs);
    }
    return std::nullopt;
}

}  // namespace macros
