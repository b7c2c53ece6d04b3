#pragma once

// The key code vocabulary of the key assignment panel: the fixed value
// tables of its combo boxes and key picker, the panel's controls as plain
// values, and the rules that turn a key code into those values (to show it)
// and back (to apply it). Pure functions: no control, no device.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalog/device_catalog.h"
#include "profiles/profile_records.h"

namespace keys {

// Key code types.
namespace code_type {
inline constexpr uint8_t kNothing = 0x00;
inline constexpr uint8_t kMouseButton = 0x10;
inline constexpr uint8_t kSwing = 0x11;
inline constexpr uint8_t kWheel = 0x12;
inline constexpr uint8_t kDpi = 0x13;
inline constexpr uint8_t kFire = 0x14;
inline constexpr uint8_t kKeyboard = 0x20;
inline constexpr uint8_t kMedia = 0x30;
inline constexpr uint8_t kSystem = 0x40;
inline constexpr uint8_t kMacro = 0x70;
inline constexpr uint8_t kMacroRepeat = 0x71;
inline constexpr uint8_t kGunKey = 0x72;
inline constexpr uint8_t kShortcutNone = 0xB0;
}  // namespace code_type

// One row of a value table: the code an item or picker key gives, and the
// text that names it.
struct CodeRow {
    uint8_t type = 0;
    uint8_t param1 = 0;
    uint8_t param2 = 0;
    std::string_view textId;
};

inline constexpr size_t kPickerKeys = 126;

std::span<const CodeRow> MouseButtonRows();
std::span<const CodeRow> DpiRows();
std::span<const CodeRow> MediaRows();
std::span<const CodeRow> SystemRows();
// Shortcuts: keyboard keys with the right Ctrl.
std::span<const CodeRow> ShortcutRows();
// The key picker's 126 keys, option n giving row n.
std::span<const CodeRow> PickerRows();

// The first row whose parameters equal the code's, or -1.
int RowWithParams(std::span<const CodeRow> rows, uint8_t param1, uint8_t param2);

// The panel's pages, in the function list's numbering.
enum class KeyPage : int {
    None = 0,
    MouseButton = 1,
    Swing = 2,
    Wheel = 3,
    Dpi = 4,
    Fire = 5,
    Keyboard = 6,
    Media = 7,
    System = 8,
    Macro = 9,
    GunKey = 10,
    Shortcut = 11,
};
inline constexpr int kPageCount = 12;

// The run-mode item that repeats a macro a number of times (type 0x71); the
// items before it are the run modes of type 0x70.
inline constexpr int kRepeatRunMode = 4;
// Modifier options: 0 none, then Ctrl, Shift, Alt, Win.
inline constexpr int kModifierOptions = 5;

// What the panel's controls hold. Combo selections are item indices, -1 for
// none; edits hold their text.
struct PanelValues {
    KeyPage page = KeyPage::None;
    int mouseButton = 0;
    int swingDirection = 0;  // 1: right
    std::string swingRepeats = "0";
    std::string swingDelay = "0";
    std::string swingSpeed = "0";
    int wheelDirection = 0;  // 1: down
    std::string wheelRepeats = "0";
    std::string wheelDelay = "0";
    std::string wheelSpeed = "0";
    int dpi = 0;
    std::string fireInterval = "50";
    std::string fireShots = "2";
    int pickerKey = -1;  // -1: no key picked
    int modifier = -1;
    std::string keyboardText;
    int media = 0;
    int system = 0;
    int macro = 0;
    int runMode = 0;
    std::string macroRepeat = "1";
    bool macroRepeatShown = false;
    int gunKey = 0;
    int shortcut = 0;
};

// A number typed into an edit: its leading decimal digits (the low 32 bits
// of them), 0 when it has none.
uint32_t ParseNumber(std::string_view text);

// Shows `given` on the panel's values `v`. A code equal to the default shows as
// nothing assigned; a row that is not found leaves its combo as it was.
// `macroItems` is the number of macros the macro combo lists.
void ShowCode(PanelValues& v, const profiles::KeyCode& given, const profiles::KeyCode& defaultCode,
              size_t macroItems);

// The code the panel's values give, for a key whose code is `stored` now.
// Numbers are cut to their bits (4 for repetitions and delay, 7 for speeds, 8
// for the rest) without complaint. The key position stays `stored`'s.
profiles::KeyCode EncodeCode(const PanelValues& values, const profiles::KeyCode& stored,
                             const profiles::KeyCode& defaultCode, catalog::DeviceKind kind,
                             size_t macroItems);

// The text id that names a code of the types the panel's tables name (mouse
// buttons, swing, wheel, DPI, fire, shortcuts, media and system keys);
// nothing for the other types, which are named by their own rules.
std::optional<std::string_view> DisplayNameId(const profiles::KeyCode& code);

}  // namespace keys
