#pragma once

// CKeySetControlUI: the key assignment panel. It holds the key being edited,
// shows one of its codes on its pages (a function list and one page per kind
// of function) and reads the pages back into a code, by the rules of
// key_codes.h. The window routes the panel's notifications to the commands
// that apply and save what it reads.

#include <string>
#include <string_view>
#include <vector>

#include "catalog/device_catalog.h"
#include "keys/key_codes.h"
#include "platform/messages.h"
#include "profiles/profile_records.h"
#include "ui/builder.h"
#include "ui/container.h"

namespace ui {
class CComboUI;
class CEditUI;
class COptionUI;
class CTabLayoutUI;
}  // namespace ui

namespace keys {

inline constexpr std::string_view kKeySetClass = "KeySetControlUI";
// What layouts name the panel, and its container on a device page.
inline constexpr std::string_view kKeySetTag = "KeySetControl";
inline constexpr std::string_view kKeySetItemName = "KeySetControlItem";
inline constexpr std::string_view kPickerKeyPrefix = "keyboard_key_";
inline constexpr std::string_view kModifierPrefix = "key_ComBox_check_";

class CKeySetControlUI : public ui::CHorizontalLayoutUI {
public:
    std::string_view GetClass() const override { return kKeySetClass; }

    // Controls are looked up by name when used: one missing makes only the
    // step that uses it do nothing.
    void InitControls();
    // A keyboard has no DPI and no gun-key functions.
    void SetDeviceKind(catalog::DeviceKind kind);
    catalog::DeviceKind GetDeviceKind() const { return m_kind; }
    void SetMainWindow(platform::WindowHandle window) { m_mainWindow = window; }
    platform::WindowHandle GetMainWindow() const { return m_mainWindow; }

    // The macro list: one item per name, none selected.
    void SetMacroNames(const std::vector<std::string>& names);
    void RenameMacroItem(int index, std::string_view name);
    void SelectMacroItem(int index);
    size_t MacroItemCount() const;

    // Takes the entry and shows its Fn-layer code (fnLayer) or its normal code.
    void ShowEntry(const profiles::KeyAssignEntry& entry, bool fnLayer);
    const profiles::KeyAssignEntry& Entry() const { return m_entry; }
    void ShowDefault();
    // The entry as it was when shown, taken back and shown again (Undo).
    void ShowStored();
    // The entry with the pages read into its Fn-layer code (fnLayer) or its
    // normal code, as the keyboard encodes page 6 (from the key picker).
    profiles::KeyAssignEntry ReadEntry(bool fnLayer);
    // The entry with the pages read into its normal code, as the mouse
    // encodes page 6 (modifier and typed key).
    profiles::KeyAssignEntry ReadEntryNormal();
    // Replaces a layer's code (key capture).
    void SetCode(const profiles::KeyCode& code, bool fnLayer);

    void SetKeyboardText(std::string_view textId);
    void SelectModifier(int n);
    int GetModifier();
    void SelectPickerKey(int n);
    // The first picker key selected, or 0 when none is.
    int GetPickerKey();
    // The picker key the user chose: selected, and named in the key edit.
    void OnPickerKeyChosen(int n);
    void EnableButtons(bool on);

    // ---- What the user did (the window routes it here) ----
    // The function list's choice: its page, and a fresh keyboard page.
    void OnFunctionChosen();
    // The run-mode choice: the repeat count only for the repeating mode.
    void OnRunModeChosen();

    // The pages as values, and back.
    PanelValues ReadValues();
    void ShowValues(const PanelValues& values);

private:
    ui::CControlUI* Find(std::string_view name);
    ui::CComboUI* Combo(std::string_view name);
    ui::CEditUI* Edit(std::string_view name);
    ui::COptionUI* Option(std::string_view name);
    int SelectionOf(std::string_view combo);
    void Select(std::string_view combo, int index);
    std::string TextOf(std::string_view edit);
    void SetTextOf(std::string_view edit, const std::string& text);
    void ShowCodeInPanel(const profiles::KeyCode& code);
    void ShowPage(KeyPage page);
    KeyPage ChosenPage();
    int PickerKeyOrNone();
    std::string Localised(std::string_view id) const;

    profiles::KeyAssignEntry m_entry;
    // The entry as it was shown (what Undo brings back), and its layer.
    profiles::KeyAssignEntry m_shown;
    bool m_fnLayer = false;
    catalog::DeviceKind m_kind = catalog::DeviceKind::Keyboard;
    platform::WindowHandle m_mainWindow = platform::kNoWindow;
};

std::span<const ui::ControlClass> KeySetControlClasses();

}  // namespace keys
