/*
 * Runs the keyboard's device page: it fills the controls from the model, turns captured keys and
 * key panel edits into key assignments, and sends system page choices back to the model. A key
 * assignment goes from OnCapturedKey or the key panel through ApplyKeyPanel to SetKeyAssignment,
 * which stores it on the selected position and redoes every caption. CaptionOf names a code
 * through the key assignment panel, the name table or the macro list. UpdateKeyCaption compares
 * that name with the position's default name to set the reassigned mark and the tip. Which buttons
 * take clicks depends on the function page and on Fn editing, so SetFunctionPage, UpdatePage and
 * the keyset_fn option each end with ApplyFnEditState.
 */
#include "devices/keyboard/norvalis_keyboard_device.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "controls/device_picture.h"
#include "devices/page_classes.h"
#include "keys/key_codes.h"
#include "keys/key_set_control.h"
#include "profiles/panel/device_profile_ui.h"
#include "ui/controls.h"

namespace devices::keyboard {

namespace {

// The container of the Fn layer switch; SetFunctionPage shows it on the key page only.
constexpr std::string_view kFnLayout = "Keyset_Fn_Layout";
// The macro page needs the room of the picture, which it does not use.
constexpr std::string_view kPictureRow = "keyboard_picture_row";
// The step of the repeat delay options in milliseconds; option n stands for n + 1 steps.
constexpr int kRepeatDelayStepMs = 250;

// Both macro key types name a macro by parameter 1, so captions treat them alike.
bool IsMacroType(uint8_t type) {
    return type == kMacroKeyType || type == kMacroKeyTypeRepeat;
}

// Compares equal-length strings without case. Each char goes through unsigned char because
// std::tolower is undefined for negative values other than EOF.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// The base page owns the model made here, and Keyboard() reaches it as a KeyboardModel.
CNorvalisKeyboardDevice::CNorvalisKeyboardDevice()
    : CKeyDevicePage(std::make_unique<KeyboardModel>()) {}

// ---- Page ----

bool CNorvalisKeyboardDevice::IsOptionSelected(std::string_view name) const {
    // A missing option reads as not selected, so a flag read from an absent control becomes 0.
    ui::COptionUI* o = Option(name);
    return o != nullptr && o->IsSelected();
}

// Names the layout lacks are skipped, so setting them does nothing.
void CNorvalisKeyboardDevice::SetOption(std::string_view name, bool on) {
    if (ui::COptionUI* o = Option(name))
        o->Selected(on, false);
}

void CNorvalisKeyboardDevice::InitDevicePage() {
    // The page is built from its layout whether or not a profile is chosen
    // yet: the device manager configures the page before any profile is.
    ScanPicture();
    const KeyboardModel& keyboard = Keyboard();
    InitPanels(keyboard.Lights(), kMaxBrightness, kMaxSpeed);
    // The key panel lists the model's macros by name; CaptionOf uses the same list for macro keys.
    InitKeyPanel(keyboard.MacroNames());
}

// Stores the entry on whichever position is selected. All captions are then redone, for the layer
// being edited.
void CNorvalisKeyboardDevice::SetKeyAssignment(const profiles::KeyAssignEntry& entry) {
    Keyboard().SetKeyAssignment(GetSelectedKey(), entry);
    UpdateAllKeyCaptions();
}

void CNorvalisKeyboardDevice::OnCapturedKey(uint16_t virtualKey, bool extended) {
    keys::CKeySetControlUI* panel = KeyPanel();
    if (panel == nullptr)
        return;
    // The name rows of keyboard keys. The table names the keypad's Enter by
    // a code of its own; the other extended keys (arrows, navigation keys,
    // right Ctrl and Alt) by their plain codes.
    constexpr uint16_t kReturn = 0x0D;
    // A Return with the extended flag is looked up as 0x0101, the name table's keypad Enter.
    constexpr uint16_t kKeypadEnter = 0x0101;
    // The first eight name rows are the modifiers, handled apart from plain keys below.
    constexpr size_t kModifierRows = 8;
    const std::array<KeyName, 142>& names = KeyNameTable();
    // Only rows of keyboard type match, and the first match wins.
    auto find = [&](uint16_t vk) -> std::optional<size_t> {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].code.type == keys::code_type::kKeyboard && names[i].virtualKey == vk)
                return i;
        }
        return std::nullopt;
    };
    const std::optional<size_t> row =
        find(extended && virtualKey == kReturn ? kKeypadEnter : virtualKey);
    // A key with no name row leaves both the panel and the assignment as they were.
    if (!row)
        return;
    const bool fnEdit = Keyboard().IsFnEditing();
    const KeyName& name = names[*row];
    // Starts from the code of the layer being edited, so the byte the branch below does not set is
    // kept. For a plain key, that is the modifier in parameter 1.
    profiles::KeyCode code = fnEdit ? panel->Entry().fn : panel->Entry().normal;
    code.type = keys::code_type::kKeyboard;
    if (*row < kModifierRows) {
        // Ctrl 1, Shift 2, Alt 3, Win 4, for either side.
        const int n = static_cast<int>(*row) + 1;
        // The selection is n % kModifierOptions + n / kModifierOptions, where n is the row plus
        // one. Rows past the first kModifierOptions fold back onto lower options.
        panel->SelectModifier(n % keys::kModifierOptions + n / keys::kModifierOptions);
        // A modifier alone has no key text; its byte goes in parameter 1 and parameter 2 is
        // cleared.
        panel->SetKeyboardText({});
        code.param1 = name.code.param1;
        code.param2 = 0;
    } else {
        // A plain key with no modifier chosen gets option 0, so the panel always shows a modifier
        // selection.
        if (panel->GetModifier() < 0)
            panel->SelectModifier(0);
        panel->SetKeyboardText(name.textId);
        code.param2 = name.code.param2;
    }
    panel->SetCode(code, fnEdit);
    // The keyboard's key page reads its key from the picker: pick the key
    // pressed, so that applying keeps it.
    panel->SelectPickerKey(
        keys::RowWithParams(keys::PickerRows(), name.code.param1, name.code.param2));
    // The code set above reaches the model only here, when ApplyKeyPanel reads the panel back.
    ApplyKeyPanel();
}

// Reads the panel for the layer being edited; nothing happens without a panel.
void CNorvalisKeyboardDevice::ApplyKeyPanel() {
    if (keys::CKeySetControlUI* panel = KeyPanel())
        SetKeyAssignment(panel->ReadEntry(Keyboard().IsFnEditing()));
}

// ---- Captions and marks ----

std::string CNorvalisKeyboardDevice::CaptionOf(const profiles::KeyCode& code, bool fnLayer) const {
    const std::array<KeyName, 142>& names = KeyNameTable();
    // Mouse functions, media and system keys, and shortcuts, by the key
    // assignment panel's own names.
    if (const std::optional<std::string_view> id = keys::DisplayNameId(code))
        return Text(*id);
    // Types 0x00 and 0x20 are matched first on their two parameters alone, against rows of any
    // type.
    if (code.type == 0x00 || code.type == 0x20) {
        for (const KeyName& row : names) {
            if (row.code.param1 == code.param1 && row.code.param2 == code.param2)
                return Text(row.textId);
        }
        // An all-zero code reads as close_text on the Fn layer and com_key_nothing on the normal
        // layer.
        if (code.param1 == 0 && code.param2 == 0)
            return Text(fnLayer ? "close_text" : "com_key_nothing");
        // A modifier with a key: both names. Codes of type 0 are named like
        // keyboard keys, which is what they are.
        std::string text;
        // Every 0x20 row whose modifier byte or key byte matches adds its name, in table order,
        // joined by '+'. If no row matches, the text stays empty.
        for (const KeyName& row : names) {
            if (row.code.type != 0x20)
                continue;
            // A zero byte matches nothing, so a code with no modifier does not pull in rows whose
            // parameter 1 is zero.
            const bool modifier = code.param1 != 0 && row.code.param1 == code.param1;
            const bool key = code.param2 != 0 && row.code.param2 == code.param2;
            if (!modifier && !key)
                continue;
            if (!text.empty())
                text += "+";
            text += Text(row.textId);
        }
        return text;
    }
    if (IsMacroType(code.type)) {
        const std::vector<std::string>& macros = Keyboard().MacroNames();
        // A macro number past the macro list gives an empty caption.
        return code.param1 < macros.size() ? macros[code.param1] : std::string();
    }
    // Any other type needs all three bytes to match.
    for (const KeyName& row : names) {
        if (row.code.type == code.type && row.code.param1 == code.param1 &&
            row.code.param2 == code.param2)
            return Text(row.textId);
    }
    return {};
}

void CNorvalisKeyboardDevice::UpdateKeyCaption(int position, const std::string& text) {
    ui::CDeviceKeyButtonUI* button = GetKeyButton(position);
    // Skips positions outside the 170-entry table and positions without a button.
    if (button == nullptr || position < 0 || static_cast<size_t>(position) >= kKeyPositions)
        return;
    // The title is the name of the position's default code, or empty when that code has no name
    // row.
    const KeyName* own = NameOfCode(KeyPositionTable()[static_cast<size_t>(position)].code);
    const std::string title = own != nullptr ? Text(own->textId) : std::string();
    // The mark compares names, not bytes, and ignores case. A key set back to its own code shows
    // no mark, and neither does one whose new caption reads the same.
    button->SetReassignedMark(!EqualsNoCase(title, text));
    // The tip names the key and what it does now, in the user's language.
    button->SetResourceText(false);
    // With no title, the tip is only Key_Set followed by the new caption. Otherwise the title
    // takes the first line.
    button->SetToolTip(title.empty() ? Text("Key_Set") + text
                                     : title + "\n" + Text("Key_Set") + text);
}

void CNorvalisKeyboardDevice::UpdateAllKeyCaptions() {
    const std::vector<profiles::KeyAssignEntry>& keys = Keyboard().GetKeyList();
    const bool fnEdit = Keyboard().IsFnEditing();
    // Only positions that have both an entry and a button are done.
    const int count = std::min<int>(static_cast<int>(keys.size()), GetKeyCount());
    for (int p = 0; p < count; ++p) {
        const profiles::KeyAssignEntry& key = keys[static_cast<size_t>(p)];
        const std::string text = CaptionOf(fnEdit ? key.fn : key.normal, fnEdit);
        // An empty caption is skipped, so the button keeps its last caption, mark and tip.
        if (!text.empty())
            UpdateKeyCaption(p, text);
    }
}

// Clears the reassigned, selected and edited marks of every button. UpdatePage calls it after the
// model reports a profile reload.
void CNorvalisKeyboardDevice::MarkAllKeysDefault() {
    for (int p = 0; p < GetKeyCount(); ++p) {
        if (ui::CDeviceKeyButtonUI* button = GetKeyButton(p)) {
            button->SetReassignedMark(false);
            button->SetSelectedLook(false);
            button->SetEditedMark(false);
        }
    }
}

// The selection and the key panel change even for an out-of-range position; only the marks and the
// panel's contents need a valid entry.
void CNorvalisKeyboardDevice::SelectKey(int position) {
    SetSelectedKey(position);
    ShowKeyPanel(true);
    const std::vector<profiles::KeyAssignEntry>& keys = Keyboard().GetKeyList();
    if (position < 0 || static_cast<size_t>(position) >= keys.size())
        return;
    // Edited marks stay on keys whose normal code differs from its default. A marked key that no
    // longer differs loses its marks.
    for (int i = 0; i < GetKeyCount(); ++i) {
        ui::CDeviceKeyButtonUI* button = GetKeyButton(i);
        if (button == nullptr)
            continue;
        // An unmarked button is touched only when it is the chosen one, which gets the look and
        // the mark even if unchanged.
        if (!button->HasEditedMark()) {
            if (i == position) {
                button->SetSelectedLook(true);
                button->SetEditedMark(true);
            }
            continue;
        }
        // A key counts as changed when the normal layer's bytes or its spare field differ from the
        // default; the Fn layer is not compared. The size check covers buttons past the key list.
        const bool changed = static_cast<size_t>(i) < keys.size() &&
                             (!profiles::SameBytes(keys[static_cast<size_t>(i)].normal,
                                                   keys[static_cast<size_t>(i)].defaultCode) ||
                              keys[static_cast<size_t>(i)].normal.spare !=
                                  keys[static_cast<size_t>(i)].defaultCode.spare);
        if (!changed) {
            button->SetSelectedLook(false);
            button->SetEditedMark(false);
        }
        // A chosen button that was already marked keeps its marks only while changed, so clicking
        // an unchanged marked key again clears them.
        if (i == position) {
            button->SetSelectedLook(changed);
            button->SetEditedMark(changed);
        }
    }
    // The panel shows the chosen entry for the layer being edited.
    if (keys::CKeySetControlUI* panel = KeyPanel())
        panel->ShowEntry(keys[static_cast<size_t>(position)], Keyboard().IsFnEditing());
}

bool CNorvalisKeyboardDevice::IsKeyAssignable(int position) const {
    // The Fn key is never assignable, on either layer.
    if (position == static_cast<int>(kFnKeyPosition))
        return false;
    if (!Keyboard().IsFnEditing())
        return true;
    // While Fn is being edited, a position is refused when it is the first position whose default
    // code is a reserved key, since PositionOfCode returns the first match.
    for (const KeyCodeBytes& code : FnReservedKeys()) {
        if (PositionOfCode(code) == static_cast<size_t>(position))
            return false;
    }
    return true;
}

// ---- Function pages ----

void CNorvalisKeyboardDevice::SetFunctionPage(FunctionPage page) {
    CKeyDevicePage::SetFunctionPage(page);
    // The picture shows on every page but Macros; the power item shows on every page but Macros
    // and System.
    if (ui::CControlUI* picture = Find(kPictureRow))
        picture->SetVisible(page != FunctionPage::Macros);
    ui::CControlUI* power = GetPowerItem();
    if (power != nullptr)
        power->SetVisible(page != FunctionPage::Macros && page != FunctionPage::System);
    if (ui::CControlUI* fn = Find(kFnLayout))
        fn->SetVisible(page == FunctionPage::Keys);
    // Redone here because which buttons are enabled depends on the page just set.
    ApplyFnEditState();
}

void CNorvalisKeyboardDevice::ApplyFnEditState() {
    // Off the key page every button is enabled; on it, only the assignable ones are.
    const bool keyPage = GetFunctionPage() == FunctionPage::Keys;
    for (int p = 0; p < GetKeyCount(); ++p) {
        if (ui::CDeviceKeyButtonUI* button = GetKeyButton(p))
            button->SetEnabled(!keyPage || IsKeyAssignable(p));
    }
}

// ---- The system page ----

void CNorvalisKeyboardDevice::SelectOneOf(std::string_view prefix, int count, int chosen) {
    // Selects prefix + chosen and clears the other options prefix0 through prefix(count - 1). A
    // chosen value outside that range clears them all.
    for (int i = 0; i < count; ++i)
        SetOption(std::string(prefix) + std::to_string(i), i == chosen);
}

void CNorvalisKeyboardDevice::SetPollingRateOption(int value) {
    // A stored value out of range shows as option 0.
    if (value < 0 || value >= kPollingRateOptions)
        value = 0;
    SelectOneOf("polling_rate_option_", kPollingRateOptions, value);
}

void CNorvalisKeyboardDevice::SetRepeatDelayOption(int value) {
    if (value < 0 || value >= kRepeatDelayOptions)
        value = 0;
    SelectOneOf("repeat_delay_check_", kRepeatDelayOptions, value);
    // Keeps the time label in step with the chosen option.
    ShowRepeatDelayTime(value);
}

void CNorvalisKeyboardDevice::ShowRepeatDelayTime(int value) {
    if (value < 0 || value >= kRepeatDelayOptions)
        value = 0;
    if (ui::CControlUI* label = Find("repeat_delay_time_label1")) {
        label->SetResourceText(false);
        // Option 0 shows 250 ms, and option 2 shows 3 × 250 = 750 ms.
        label->SetText(Text("Repeat_Delay_Time") +
                       std::to_string(value * kRepeatDelayStepMs + kRepeatDelayStepMs) + "ms");
    }
}

void CNorvalisKeyboardDevice::SetVoiceSensitivity(int value) {
    // Both the slider and its number show the value; either may be missing from the layout.
    if (auto* slider = dynamic_cast<ui::CProgressUI*>(Find("voice_sensitivity")))
        slider->SetValue(value);
    if (ui::CControlUI* label = Find("voice_sensitivity_value")) {
        label->SetResourceText(false);
        label->SetText(std::to_string(value));
    }
}

int CNorvalisKeyboardDevice::GetVoiceSensitivity() {
    auto* slider = dynamic_cast<ui::CProgressUI*>(Find("voice_sensitivity"));
    // Without the slider the default sensitivity is returned, and OnSettingsControl then stores
    // that default.
    return slider != nullptr ? slider->GetValue() : kDefaultVoiceSensitivity;
}

void CNorvalisKeyboardDevice::ClearRepeatTestBox() {
    // Empties the test box and resets its tip; called when the page is filled, when its texts are
    // refreshed, and by the reset button.
    if (ui::CControlUI* box = Find("repeat_input_richedit")) {
        box->SetText("");
        box->SetResourceText(false);
        box->SetToolTip(Text("Repeat_input_text"));
    }
}

void CNorvalisKeyboardDevice::SelectCustomGroup(int group) {
    // A group outside 0 through kMaxCustomColourGroups - 1 changes neither the panel nor the
    // model.
    if (group < 0 || group >= profiles::kMaxCustomColourGroups)
        return;
    if (ILightingPanel* lighting = GetLightingPanel())
        lighting->SetCustomGroup(group);
    Keyboard().SelectCustomGroup(group);
}

void CNorvalisKeyboardDevice::UpdatePage() {
    KeyboardModel& keyboard = Keyboard();
    // The lists are built before the reload check, so a reload shows the new profile list.
    keyboard.BuildProfileLists();
    if (keyboard.TakeProfileReloaded()) {
        // The keyboard said its profile changed: the list may have too.
        if (auto* list = dynamic_cast<profiles::CDeviceProfileUI*>(GetProfilePanel()))
            list->LoadProfileList();
        MarkAllKeysDefault();
    }
    // Each control is then filled from the model. The stored custom group passes through
    // SelectCustomGroup, so a group out of range leaves the one last shown.
    UpdateAllKeyCaptions();
    const profiles::LightModeRecord light = keyboard.GetLightParams();
    if (ILightingPanel* lighting = GetLightingPanel()) {
        lighting->ShowLightSettings(light);
        lighting->SetAudioLightInfo(keyboard.Profile().GetAudioLightInfo());
    }
    SelectCustomGroup(light.customGroup);
    const profiles::KeyboardSystemRecord& system = keyboard.GetSystemStages();
    SetOption("winlockflag_option", system.winLockFlag != 0);
    SetOption("wflag_option", system.winKeyFlag != 0);
    SetOption("6flag_option", system.sixKeyFlag != 0);
    if (auto* slider = dynamic_cast<ui::CProgressUI*>(Find("repeat_rate_slider")))
        slider->SetValue(system.repeatRate);
    SetRepeatDelayOption(system.repeatDelay);
    ClearRepeatTestBox();
    SetPollingRateOption(system.pollingRate);
    SetVoiceSensitivity(light.voiceSensitivity);
    // The Fn switch follows the model, and the enabled buttons follow the switch.
    SetOption("keyset_fn", keyboard.IsFnEditing());
    ApplyFnEditState();
}

// Redoes only the texts the page builds itself: captions, the delay label and the test box tip.
void CNorvalisKeyboardDevice::RefreshTexts() {
    UpdateAllKeyCaptions();
    ShowRepeatDelayTime(Keyboard().GetSystemStages().repeatDelay);
    ClearRepeatTestBox();
}

// In order: the model takes the record, the profile is saved, then the settings go out through
// WriteProfileSettings.
void CNorvalisKeyboardDevice::StoreSystem(const profiles::KeyboardSystemRecord& system) {
    KeyboardModel& keyboard = Keyboard();
    keyboard.SetSystemStages(system);
    keyboard.SaveProfileData();
    keyboard.WriteProfileSettings(SettingsWrite{});
}

void CNorvalisKeyboardDevice::OnSettingsControl(std::string_view name, int number,
                                                SettingsChange change) {
    // Only a choice acts; other kinds of change are ignored.
    if (change != SettingsChange::Chosen)
        return;
    if (name == "reset_repeat_btn") {
        ClearRepeatTestBox();
        return;
    }
    KeyboardModel& keyboard = Keyboard();
    // Works on a copy of the record; only the system branches reach StoreSystem at the end.
    profiles::KeyboardSystemRecord system = keyboard.GetSystemStages();
    // Names with these prefixes carry their option index in number, and an index out of range
    // drops the change.
    if (name.rfind("polling_rate_option_", 0) == 0) {
        if (number < 0 || number >= kPollingRateOptions)
            return;
        system.pollingRate = static_cast<uint16_t>(number);
    } else if (name.rfind("repeat_delay_check_", 0) == 0) {
        if (number < 0 || number >= kRepeatDelayOptions)
            return;
        system.repeatDelay = static_cast<uint16_t>(number);
        ShowRepeatDelayTime(number);
    } else if (name == "winlockflag_option") {
        // Each flag takes the option's state after the click: 1 when selected, 0 when not.
        system.winLockFlag = IsOptionSelected(name) ? 1 : 0;
    } else if (name == "wflag_option") {
        system.winKeyFlag = IsOptionSelected(name) ? 1 : 0;
    } else if (name == "6flag_option") {
        system.sixKeyFlag = IsOptionSelected(name) ? 1 : 0;
    } else if (name == "repeat_rate_slider") {
        auto* slider = dynamic_cast<ui::CProgressUI*>(Find(name));
        // A missing slider stores 0, and a negative reading becomes 0.
        system.repeatRate = static_cast<uint16_t>(std::max(0, slider ? slider->GetValue() : 0));
    } else if (name == "voice_sensitivity") {
        // Sensitivity is set on the model apart from the system record, so it is saved and written
        // here and skips StoreSystem. A reading of 300 is stored as 255.
        const auto value = static_cast<uint8_t>(std::clamp(GetVoiceSensitivity(), 0, 255));
        keyboard.SetVoiceSensitivity(value);
        SetVoiceSensitivity(value);
        keyboard.SaveProfileData();
        keyboard.WriteProfileSettings(SettingsWrite{});
        return;
    } else if (name == "keyset_fn") {
        // Fn editing is only saved to the profile, not written out. Captions and enabled buttons
        // then switch to the chosen layer.
        keyboard.SetFnEditing(IsOptionSelected(name));
        keyboard.SaveProfileData();
        UpdateAllKeyCaptions();
        ApplyFnEditState();
        return;
    } else {
        // A control not named above changes nothing.
        return;
    }
    StoreSystem(system);
}

// ---- Registration ----

namespace {

// The entry ties the layout tag kKeyboardClass to a factory that builds this page.
constexpr std::array<ui::ControlClass, 1> kKeyboardClasses = {{
    // Layouts name it by its tag; the factory list of the program has no name for it.
    {{}, kKeyboardClass, &ui::CreateControlOf<CNorvalisKeyboardDevice>},
}};

}  // namespace

// The span views a static array, so it stays valid for as long as the program runs.
std::span<const ui::ControlClass> KeyboardControlClasses() {
    return kKeyboardClasses;
}

}  // namespace devices::keyboard
