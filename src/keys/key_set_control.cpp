/*
 * Implements the key assignment panel, which looks up its child controls by name on each use and
 * turns them into a PanelValues and back. The pure rules of key_codes move a key code between the
 * panel and the entry it holds. Showing a code reads the current values first and lets ShowCode
 * change only what the code determines. Those values are written back before the function list and
 * tab page are switched. Reading an entry encodes the values into one layer of m_entry and returns
 * a copy, while m_shown keeps the entry as first shown so ShowStored can bring it back. The
 * window's notifications arrive through OnFunctionChosen, OnRunModeChosen and OnPickerKeyChosen,
 * which adjust the pages without touching the entry.
 */
#include "keys/key_set_control.h"

#include <algorithm>
#include <array>

#include "ui/controls.h"
#include "ui/list.h"
#include "ui/resource_manager.h"

namespace keys {

namespace {

constexpr std::string_view kBody = "keyset_layout";
constexpr std::string_view kFunctionCombo = "keyset_function_combo";
constexpr std::string_view kPages = "function_switch_tablayout";
constexpr std::string_view kMouseButtonCombo = "keyset_mousekey_combo";
constexpr std::string_view kSwingCombo = "keyset_mouseswing_combo";
constexpr std::string_view kSwingRepeats = "keyset_mouseswing_num_edit";
constexpr std::string_view kSwingDelay = "keyset_mouseswing_delay_edit";
constexpr std::string_view kSwingSpeed = "keyset_mouseswing_speed_edit";
constexpr std::string_view kWheelCombo = "keyset_mousewheel_combo";
constexpr std::string_view kWheelRepeats = "keyset_mousewheel_num_edit";
constexpr std::string_view kWheelDelay = "keyset_mousewheel_delay_edit";
constexpr std::string_view kWheelSpeed = "keyset_mousewheel_speed_edit";
constexpr std::string_view kDpiCombo = "keyset_mousedpi_combo";
constexpr std::string_view kFireInterval = "keyset_mousefire_interval_edit";
constexpr std::string_view kFireShots = "keyset_mousefire_num_edit";
constexpr std::string_view kKeyboardText = "keyset_keyboard_text_edit";
constexpr std::string_view kMediaCombo = "keyset_media_combo";
constexpr std::string_view kSystemCombo = "keyset_system_combo";
constexpr std::string_view kMacroCombo = "keyset_macro_combo";
constexpr std::string_view kRunModeCombo = "keyset_macro_over_combo";
constexpr std::string_view kRepeatLayout = "keyset_macro_cycle_layout";
constexpr std::string_view kRepeatEdit = "keyset_macro_cycle_edit";
constexpr std::string_view kGunCombo = "keyset_gunkey_combo";
constexpr std::string_view kShortcutCombo = "keyset_combokey_combo";
// The three buttons EnableButtons switches on or off together.
constexpr std::array<std::string_view, 3> kButtons = {"key_butt_keysave", "key_butt_keycancel",
                                                      "key_butt_prosave"};
// Fixed height given to each item SetMacroNames adds to the macro combo.
constexpr int kMacroItemHeight = 30;

}  // namespace

// ---- Controls ----

ui::CControlUI* CKeySetControlUI::Find(std::string_view name) {
    // A fresh search on every call with nothing cached, so controls the layout adds or replaces
    // later are still found.
    return ui::FindInTree(this, [name](ui::CControlUI* c) { return c->GetName() == name; });
}
ui::CComboUI* CKeySetControlUI::Combo(std::string_view name) {
    // Null both when no control has the name and when the control with it is not a combo; callers
    // treat the two alike.
    return dynamic_cast<ui::CComboUI*>(Find(name));
}
ui::CEditUI* CKeySetControlUI::Edit(std::string_view name) {
    return dynamic_cast<ui::CEditUI*>(Find(name));
}
ui::COptionUI* CKeySetControlUI::Option(std::string_view name) {
    return dynamic_cast<ui::COptionUI*>(Find(name));
}

int CKeySetControlUI::SelectionOf(std::string_view combo) {
    ui::CComboUI* c = Combo(combo);
    // -1, the same as no selection, when the combo is missing.
    return c != nullptr ? c->GetCurSel() : -1;
}

void CKeySetControlUI::Select(std::string_view combo, int index) {
    // An index past the last item clears the selection instead, so an index kept for a longer list
    // shows as nothing chosen; a negative index is passed through unchanged.
    if (ui::CComboUI* c = Combo(combo))
        c->SelectItem(index < c->GetCount() ? index : -1, false, false);
}

std::string CKeySetControlUI::TextOf(std::string_view edit) {
    ui::CEditUI* e = Edit(edit);
    return e != nullptr ? e->GetText() : std::string();
}

void CKeySetControlUI::SetTextOf(std::string_view edit, const std::string& text) {
    if (ui::CEditUI* e = Edit(edit))
        e->SetText(text);
}

std::string CKeySetControlUI::Localised(std::string_view id) const {
    ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
    // Without a resource manager the id itself is shown as the text.
    return resources != nullptr ? resources->GetText(id) : std::string(id);
}

void CKeySetControlUI::InitControls() {
    // The reset state of the pages.
    PanelValues fresh;
    // Keeps the picker key (key 0 when none is selected) and the modifier, so a reset clears every
    // other page but leaves the keyboard page as it stands.
    fresh.pickerKey = GetPickerKey();
    fresh.modifier = GetModifier();
    // ShowValues leaves the function list, the shown page and the key edit untouched.
    ShowValues(fresh);
}

void CKeySetControlUI::SetDeviceKind(catalog::DeviceKind kind) {
    m_kind = kind;
    ui::CComboUI* functions = Combo(kFunctionCombo);
    if (functions == nullptr)
        return;
    // Each item's user data holds its page number, and items without digits parse as page 0 and
    // stay visible. Example: for a keyboard an item with user data "4" (Dpi) is hidden while "6"
    // (Keyboard) is shown.
    for (int i = 0; i < functions->GetCount(); ++i) {
        const ui::CControlUI* item = functions->GetItemAt(i);
        const auto page = static_cast<int>(ParseNumber(item->GetUserData()));
        const bool mouseOnly =
            page == static_cast<int>(KeyPage::Dpi) || page == static_cast<int>(KeyPage::GunKey);
        functions->SetItemVisible(i, kind == catalog::DeviceKind::Mouse || !mouseOnly);
    }
}

void CKeySetControlUI::SetMacroNames(const std::vector<std::string>& names) {
    ui::CComboUI* macros = Combo(kMacroCombo);
    if (macros == nullptr)
        return;
    macros->RemoveAll();
    for (const std::string& name : names) {
        if (ui::CListLabelElementUI* item = macros->AddItem(name))
            item->SetFixedHeight(kMacroItemHeight);
    }
    macros->SelectItem(-1, false, false);
}

void CKeySetControlUI::RenameMacroItem(int index, std::string_view name) {
    ui::CComboUI* macros = Combo(kMacroCombo);
    // Out-of-range indices and empty names are ignored, leaving the item as it was.
    if (macros == nullptr || index < 0 || name.empty() || index >= macros->GetCount())
        return;
    macros->GetItemAt(index)->SetText(name);
}

void CKeySetControlUI::SelectMacroItem(int index) {
    Select(kMacroCombo, index);
}

size_t CKeySetControlUI::MacroItemCount() const {
    // The cast lets this const query reuse the non-const lookup.
    auto* self = const_cast<CKeySetControlUI*>(this);
    ui::CComboUI* macros = self->Combo(kMacroCombo);
    return macros != nullptr ? static_cast<size_t>(macros->GetCount()) : 0;
}

// ---- Values ----

PanelValues CKeySetControlUI::ReadValues() {
    // Combos whose control is missing read as -1 and edits as empty text; macroRepeatShown stays
    // false when its layout is missing.
    PanelValues v;
    v.page = ChosenPage();
    v.mouseButton = SelectionOf(kMouseButtonCombo);
    v.swingDirection = SelectionOf(kSwingCombo);
    v.swingRepeats = TextOf(kSwingRepeats);
    v.swingDelay = TextOf(kSwingDelay);
    v.swingSpeed = TextOf(kSwingSpeed);
    v.wheelDirection = SelectionOf(kWheelCombo);
    v.wheelRepeats = TextOf(kWheelRepeats);
    v.wheelDelay = TextOf(kWheelDelay);
    v.wheelSpeed = TextOf(kWheelSpeed);
    v.dpi = SelectionOf(kDpiCombo);
    v.fireInterval = TextOf(kFireInterval);
    v.fireShots = TextOf(kFireShots);
    // -1 when no picker key is selected, unlike GetPickerKey, so the values keep the difference
    // between no key and key 0.
    v.pickerKey = PickerKeyOrNone();
    v.modifier = GetModifier();
    v.keyboardText = TextOf(kKeyboardText);
    v.media = SelectionOf(kMediaCombo);
    v.system = SelectionOf(kSystemCombo);
    v.macro = SelectionOf(kMacroCombo);
    v.runMode = SelectionOf(kRunModeCombo);
    v.macroRepeat = TextOf(kRepeatEdit);
    if (ui::CControlUI* repeat = Find(kRepeatLayout))
        v.macroRepeatShown = repeat->IsVisible();
    v.gunKey = SelectionOf(kGunCombo);
    v.shortcut = SelectionOf(kShortcutCombo);
    return v;
}

// Writes every page's controls but not the function list, the shown page or the key edit text;
// ShowPage and SetKeyboardText do those.
void CKeySetControlUI::ShowValues(const PanelValues& v) {
    Select(kMouseButtonCombo, v.mouseButton);
    Select(kSwingCombo, v.swingDirection);
    SetTextOf(kSwingRepeats, v.swingRepeats);
    SetTextOf(kSwingDelay, v.swingDelay);
    SetTextOf(kSwingSpeed, v.swingSpeed);
    Select(kWheelCombo, v.wheelDirection);
    SetTextOf(kWheelRepeats, v.wheelRepeats);
    SetTextOf(kWheelDelay, v.wheelDelay);
    SetTextOf(kWheelSpeed, v.wheelSpeed);
    Select(kDpiCombo, v.dpi);
    SetTextOf(kFireInterval, v.fireInterval);
    SetTextOf(kFireShots, v.fireShots);
    SelectPickerKey(v.pickerKey);
    SelectModifier(v.modifier);
    Select(kMediaCombo, v.media);
    Select(kSystemCombo, v.system);
    Select(kMacroCombo, v.macro);
    Select(kRunModeCombo, v.runMode);
    SetTextOf(kRepeatEdit, v.macroRepeat);
    if (ui::CControlUI* repeat = Find(kRepeatLayout))
        repeat->SetVisible(v.macroRepeatShown);
    Select(kGunCombo, v.gunKey);
    Select(kShortcutCombo, v.shortcut);
}

KeyPage CKeySetControlUI::ChosenPage() {
    ui::CComboUI* functions = Combo(kFunctionCombo);
    if (functions == nullptr || functions->GetCurSel() < 0)
        return KeyPage::None;
    // The selected item's user data is the page number; anything of 12 or more reads as no page.
    const uint32_t page = ParseNumber(functions->GetItemAt(functions->GetCurSel())->GetUserData());
    return page < kPageCount ? static_cast<KeyPage>(page) : KeyPage::None;
}

void CKeySetControlUI::ShowPage(KeyPage page) {
    ui::CComboUI* functions = Combo(kFunctionCombo);
    int item = -1;
    for (int i = 0; functions != nullptr && i < functions->GetCount(); ++i) {
        const ui::CControlUI* row = functions->GetItemAt(i);
        // Items without user data are skipped so they cannot match KeyPage::None, whose number 0
        // is also what an empty string parses to.
        if (!row->GetUserData().empty() &&
            ParseNumber(row->GetUserData()) == static_cast<uint32_t>(page)) {
            item = i;
            break;
        }
    }
    ui::CControlUI* body = Find(kBody);
    // With no item for the page, the whole body is hidden and the function list keeps its
    // selection.
    if (item < 0) {
        if (body != nullptr)
            body->SetVisible(false);
        return;
    }
    if (body != nullptr)
        body->SetVisible(true);
    functions->SelectItem(item, false, false);
    // The tab index is the page number itself, so the tab layout's pages must sit in KeyPage
    // order.
    if (auto* pages = dynamic_cast<ui::CTabLayoutUI*>(Find(kPages)))
        pages->SelectItem(static_cast<int>(page));
}

void CKeySetControlUI::ShowCodeInPanel(const profiles::KeyCode& code) {
    // Starts from what the controls hold now, because ShowCode leaves a combo alone when the
    // code's row is not found.
    PanelValues v = ReadValues();
    ShowCode(v, code, m_entry.defaultCode, MacroItemCount());
    ShowValues(v);
    ShowPage(v.page);
    // The key field names the key this code sends, not the one shown last.
    const bool picked = v.page == KeyPage::Keyboard && v.pickerKey >= 0 &&
                        static_cast<size_t>(v.pickerKey) < PickerRows().size();
    // Any other page, or a picker key out of range, clears the key edit.
    SetKeyboardText(picked ? PickerRows()[static_cast<size_t>(v.pickerKey)].textId
                           : std::string_view{});
}

// ---- The entry ----

void CKeySetControlUI::ShowEntry(const profiles::KeyAssignEntry& entry, bool fnLayer) {
    // m_entry is what the pages are read into; m_shown stays untouched until the next ShowEntry.
    m_entry = entry;
    m_shown = entry;
    m_fnLayer = fnLayer;
    ShowCodeInPanel(fnLayer ? entry.fn : entry.normal);
}

void CKeySetControlUI::ShowDefault() {
    // Only the panel shows the default; m_entry keeps its codes until a Read call writes the pages
    // into it.
    ShowCodeInPanel(m_entry.defaultCode);
}

void CKeySetControlUI::ShowStored() {
    // Discards whatever ReadEntry, ReadEntryNormal or SetCode wrote since ShowEntry.
    m_entry = m_shown;
    ShowCodeInPanel(m_fnLayer ? m_shown.fn : m_shown.normal);
}

profiles::KeyAssignEntry CKeySetControlUI::ReadEntry(bool fnLayer) {
    // Encodes with the keyboard's rules whatever m_kind holds, and writes into m_entry itself, so
    // the change stays until ShowStored or ShowEntry replaces it.
    profiles::KeyCode& target = fnLayer ? m_entry.fn : m_entry.normal;
    target = EncodeCode(ReadValues(), target, m_entry.defaultCode, catalog::DeviceKind::Keyboard,
                        MacroItemCount());
    return m_entry;
}

profiles::KeyAssignEntry CKeySetControlUI::ReadEntryNormal() {
    // Always the normal layer and the mouse's rules, whatever m_fnLayer and m_kind hold.
    m_entry.normal = EncodeCode(ReadValues(), m_entry.normal, m_entry.defaultCode,
                                catalog::DeviceKind::Mouse, MacroItemCount());
    return m_entry;
}

void CKeySetControlUI::SetCode(const profiles::KeyCode& code, bool fnLayer) {
    profiles::KeyCode& target = fnLayer ? m_entry.fn : m_entry.normal;
    // Only type and parameters are copied, so any other fields of the target stay as they were;
    // the panel still shows the previous code.
    target.type = code.type;
    target.param1 = code.param1;
    target.param2 = code.param2;
}

// ---- The keyboard page ----

void CKeySetControlUI::SetKeyboardText(std::string_view textId) {
    // An empty id clears the edit rather than looking up a text for it.
    SetTextOf(kKeyboardText, textId.empty() ? std::string() : Localised(textId));
}

void CKeySetControlUI::SelectModifier(int n) {
    // Options are named by the prefix plus 0 to 4; any n outside that range, such as -1, clears
    // all five.
    for (int i = 0; i < kModifierOptions; ++i) {
        if (ui::COptionUI* o = Option(std::string(kModifierPrefix) + std::to_string(i)))
            o->Selected(i == n, false);
    }
}

int CKeySetControlUI::GetModifier() {
    for (int i = 0; i < kModifierOptions; ++i) {
        ui::COptionUI* o = Option(std::string(kModifierPrefix) + std::to_string(i));
        if (o != nullptr && o->IsSelected())
            return i;
    }
    // -1 when no option is selected or none of the five exists.
    return -1;
}

void CKeySetControlUI::SelectPickerKey(int n) {
    // Every one of the 126 options is set, so -1 or any out-of-range n leaves no key selected.
    for (int i = 0; i < static_cast<int>(kPickerKeys); ++i) {
        if (ui::COptionUI* o = Option(std::string(kPickerKeyPrefix) + std::to_string(i)))
            o->Selected(i == n, false);
    }
}

int CKeySetControlUI::PickerKeyOrNone() {
    for (int i = 0; i < static_cast<int>(kPickerKeys); ++i) {
        ui::COptionUI* o = Option(std::string(kPickerKeyPrefix) + std::to_string(i));
        if (o != nullptr && o->IsSelected())
            return i;
    }
    return -1;
}

int CKeySetControlUI::GetPickerKey() {
    // Maps no selection to key 0, the value InitControls keeps on a reset.
    return std::max(PickerKeyOrNone(), 0);
}

void CKeySetControlUI::OnPickerKeyChosen(int n) {
    SelectPickerKey(n);
    // An out-of-range n still clears the picker but leaves the key edit's text as it was.
    if (n >= 0 && static_cast<size_t>(n) < kPickerKeys)
        SetKeyboardText(PickerRows()[static_cast<size_t>(n)].textId);
}

void CKeySetControlUI::EnableButtons(bool on) {
    for (std::string_view name : kButtons) {
        if (ui::CControlUI* b = Find(name))
            b->SetEnabled(on);
    }
}

void CKeySetControlUI::OnFunctionChosen() {
    const KeyPage page = ChosenPage();
    if (auto* pages = dynamic_cast<ui::CTabLayoutUI*>(Find(kPages)))
        pages->SelectItem(static_cast<int>(page));
    if (page == KeyPage::Keyboard) {
        // Each switch to the keyboard page starts with an empty key edit and no modifier.
        SetTextOf(kKeyboardText, "");
        SelectModifier(-1);
        // The picker starts at the key the key sends now, so that choosing
        // the page alone changes nothing.
        const profiles::KeyCode& now = m_fnLayer ? m_entry.fn : m_entry.normal;
        // Only a keyboard-type code can match a picker row; for any other type, or a keyboard code
        // not in the table, no key is selected and the edit stays empty.
        const int row = now.type == code_type::kKeyboard
                            ? RowWithParams(PickerRows(), now.param1, now.param2)
                            : -1;
        SelectPickerKey(row);
        if (row >= 0)
            SetKeyboardText(PickerRows()[static_cast<size_t>(row)].textId);
    }
}

void CKeySetControlUI::OnRunModeChosen() {
    // Only item 4, the repeating run mode, shows the repeat count; hiding it also makes ReadValues
    // report macroRepeatShown as false.
    if (ui::CControlUI* repeat = Find(kRepeatLayout))
        repeat->SetVisible(SelectionOf(kRunModeCombo) == kRepeatRunMode);
}

// ---- Registration ----

namespace {

// The one class that layouts create by the KeySetControl tag, built through CreateControlOf.
constexpr std::array<ui::ControlClass, 1> kClasses = {{
    {{}, kKeySetTag, &ui::CreateControlOf<CKeySetControlUI>},
}};

}  // namespace

std::span<const ui::ControlClass> KeySetControlClasses() {
    return kClasses;
}

}  // namespace keys
