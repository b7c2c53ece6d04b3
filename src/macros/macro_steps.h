#pragma once

// What the macro editor knows about a step: the keys that can be recorded
// (the macro key list), the mouse table, the names and looks of a step's two
// labels, and the mouse steps the editor inserts. Data and pure functions; the
// editor panel applies them to its rows.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "macros/macro_event.h"

namespace macros {

// One recordable key: what the keyboard hook reports for it (set-1 scan code
// and the extended flag) and what a step stores. The first eight are the
// modifiers (Type 9, Button = the modifier bit); the others are Type 10 with
// the HID usage. An entry without a scan code only names steps from files.
struct MacroKey {
    std::string_view textId;
    std::optional<uint8_t> scan;
    bool extended = false;
    uint8_t type = 0;
    uint8_t button = 0;
};

inline constexpr size_t kModifierKeyCount = 8;

// In list order; the first match wins.
std::span<const MacroKey> MacroKeyList();

// Windows mouse messages the editor and recording speak of.
inline constexpr uint32_t kMsgMouseMoveStep = 0x0200;
inline constexpr uint32_t kMsgLeftDown = 0x0201;
inline constexpr uint32_t kMsgLeftUp = 0x0202;
inline constexpr uint32_t kMsgRightDown = 0x0204;
inline constexpr uint32_t kMsgRightUp = 0x0205;
inline constexpr uint32_t kMsgMiddleDown = 0x0207;
inline constexpr uint32_t kMsgMiddleUp = 0x0208;
inline constexpr uint32_t kMsgWheel = 0x020A;
inline constexpr uint32_t kMsgXDown = 0x020B;
inline constexpr uint32_t kMsgXUp = 0x020C;

// Step codes: Type in the low bits, bit 7 for "down".
inline constexpr uint8_t kDownBit = 0x80;

// A row of the mouse table (rows 0-9 buttons, 10-13 moves, 14 the wheel).
struct MouseRow {
    uint32_t message = 0;  // 0: none (moves)
    uint8_t mask = 0;
    uint8_t code = 0;
    std::string_view textId;
};
std::span<const MouseRow> MouseTable();

// The variants of kMsgXDown/kMsgXUp and of kMsgMouseMoveStep.
enum class XButton : int { Forward = 0, Back = 1 };
enum class MoveDirection : int { Left = 0, Right = 1, Up = 2, Down = 3 };

// Named styles of the skin for a step row's labels.
inline constexpr std::string_view kLabelDownStyle = "macro_label_down_style";
inline constexpr std::string_view kLabelUpStyle = "macro_label_up_style";
inline constexpr std::string_view kLabelKeyboardStyle = "macro_label_keyboard_style";
inline constexpr std::string_view kLabelMouseStyle = "macro_label_mouse_style";
inline constexpr std::string_view kLabelTextStyle = "macro_label_text_style";

// How a step's row names it. Empty styles and texts are left unset; the
// name's text is a text id of the language files, the action's text (a move's
// distance) is plain.
struct StepLabels {
    std::string_view nameStyle;
    std::string_view nameTextId;
    std::string_view actionStyle;
    std::string actionText;
};
StepLabels LabelsFor(const MacroEvent& event);

// The step a mouse button message or a move button inserts, with `delayMs`:
// buttons by their message (X buttons by `variant`, an XButton), moves
// (kMsgMouseMoveStep) by `variant`, a MoveDirection, over `distance`, of
// which the low 8 bits count (300 moves 44). Nothing for any other message
// or variant.
std::optional<MacroEvent> MouseStep(uint32_t message, int variant, int distance, uint16_t delayMs);

}  // namespace macros
