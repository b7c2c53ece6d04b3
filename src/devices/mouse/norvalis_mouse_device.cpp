/*
 * Turns user actions on the mouse page into MouseModel calls, and pushes model state back into the
 * controls. Handlers find a control by its name prefix plus a stage, page or option number, strip
 * that number off with PrefixOf, and act on the prefix. Each DPI stage has its own slider, edit,
 * enable check, select check and layout. Which controls are enabled is worked out from the enable
 * checks themselves, so those checks must be set before stage values are shown. The chosen
 * settings page and the base class's function page together decide whether the picture column is
 * shown. InitDevicePage scans the picture, sets up the panels, applies the stage ranges and opens
 * settings page 0.
 */
#include "devices/mouse/norvalis_mouse_device.h"

#include <algorithm>
#include <optional>

#include "controls/device_picture.h"
#include "devices/page_classes.h"
#include "keys/key_codes.h"
#include "keys/key_set_control.h"
#include "shooting/shoot_control.h"
#include "ui/controls.h"

namespace devices::mouse {

namespace {

// The settings tab layout. Its option buttons are named kPageOption followed by the page number,
// which lets SelectSettingsPage keep the options and the tabs in step.
constexpr std::string_view kSettingsLayout = "mouse_device_seting_layout";
constexpr std::string_view kOptionLayout = "mouse_option_layout";
constexpr std::string_view kPageOption = "mouse_device_seting_option_";
constexpr std::string_view kHint = "device_tishi_info";
// The settings page of the shooting editor.
constexpr int kShootingSettingsPage = 2;
// The macro and shooting editors take the picture's room.
constexpr std::string_view kPictureColumn = "mouse_picture_column";

// The slider of the active stage stands out.
constexpr std::string_view kSliderFore = "Control/SliderBar_BK1.png";
// The chosen thumb image goes into all three thumb attributes in ShowStageValue, so a stage's
// thumb keeps its look when hovered or pressed.
constexpr std::string_view kActiveThumb = "Control/SliderBar1_Thumb.png";
constexpr std::string_view kOtherThumb = "Control/SliderBar2_Thumb.png";

// For these code types, param1 is an index into the model's macro name list, as CaptionOf reads
// it.
bool IsMacroType(uint8_t type) {
    return type == kMacroKeyType || type == kMacroKeyTypeRepeat;
}

// Wraps a path in the form the slider's image attributes take, e.g. "a.png" becomes
// "file='a.png'".
std::string ImageOf(std::string_view file) {
    return "file='" + std::string(file) + "'";
}

// Stage numbers come from control names, so each is checked against kStageControls before any
// stage control or model stage is used.
bool IsStage(int n) {
    return n >= 0 && n < kStageControls;
}

// A numbered control's name without its number: what the page acts on.
std::string_view PrefixOf(std::string_view name, int number) {
    // A negative number means the sender carries no number, so its whole name is the key the
    // handlers compare.
    if (number < 0)
        return name;
    size_t end = name.size();
    // Every trailing digit is removed whatever number says, e.g. "DPI_slider_3" gives
    // "DPI_slider_".
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
        --end;
    return name.substr(0, end);
}

}  // namespace

// Mouse() downcasts Model() to MouseModel, which holds only because this constructor hands the
// base that type.
CNorvalisMouseDevice::CNorvalisMouseDevice() : CKeyDevicePage(std::make_unique<MouseModel>()) {}

// ---- Page ----

ui::CControlUI* CNorvalisMouseDevice::Numbered(std::string_view prefix, int n) const {
    // Builds the name from prefix and decimal index, e.g. ("DPI_edit_", 2) looks up "DPI_edit_2";
    // the result is null when the layout has no such control.
    return Find(std::string(prefix) + std::to_string(n));
}

void CNorvalisMouseDevice::InitDevicePage() {
    // The picture is scanned first, so the key and light buttons are known before the panels are
    // set up.
    ScanPicture();
    MouseModel& mouse = Mouse();
    InitPanels(mouse.Lights(), kMaxBrightness, kMaxSpeed);
    InitKeyPanel(mouse.MacroNames());
    // The guns live beside the profiles; the panel restores any that is
    // missing from the shipped ones.
    if (auto* shoot = dynamic_cast<shooting::CShootControlUI*>(Find(shooting::kShootControlName));
        shoot != nullptr && !mouse.UserFolder().empty()) {
        // The shooting panel gets the user folder and the default data folder before
        // InitShootPanel runs. It is skipped entirely when the model has no user folder.
        shoot->SetShootFolder(mouse.UserFolder());
        shoot->SetDefaultFolder(DeviceModel::DefaultDataFolder());
        shoot->InitShootPanel();
    }
    // Ranges follow the model's limits, so they are set before any stage value is shown.
    ApplyStageRanges();
    SelectSettingsPage(0);
}

void CNorvalisMouseDevice::SelectSettingsPage(int page) {
    auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(Find(kSettingsLayout));
    if (tabs != nullptr) {
        // A page outside the tab count falls back to 0, e.g. 5 on a three-tab layout.
        // m_settingsPage is stored even when the tab layout is absent.
        if (page < 0 || page >= tabs->GetCount())
            page = 0;
        tabs->SelectItem(page);
    }
    m_settingsPage = page;
    // ShowPictureColumn reads m_settingsPage, so the page is stored before the call.
    ShowPictureColumn();
    ui::CControlUI* options = Find(kOptionLayout);
    if (options == nullptr)
        return;
    // Only the option named after the page ends up selected; every other option in the layout is
    // deselected.
    const std::string chosen = std::string(kPageOption) + std::to_string(page);
    for (int i = 0; i < options->GetChildCount(); ++i) {
        if (auto* option = dynamic_cast<ui::COptionUI*>(options->GetChildAt(i)))
            option->Selected(option->GetName() == chosen, false);
    }
}

void CNorvalisMouseDevice::SetFunctionPage(FunctionPage page) {
    CKeyDevicePage::SetFunctionPage(page);
    // The hint is hidden on each switch of function page.
    if (ui::CControlUI* hint = Find(kHint))
        hint->SetVisible(false);
    // The base call has already stored the page that ShowPictureColumn reads back through
    // GetFunctionPage.
    ShowPictureColumn();
}

void CNorvalisMouseDevice::ShowPictureColumn() {
    const FunctionPage page = GetFunctionPage();
    // For example, the System page with settings page 2 hides the column, while the System page
    // with settings page 0 shows it.
    const bool editor = page == FunctionPage::Macros ||
                        (page == FunctionPage::System && m_settingsPage == kShootingSettingsPage);
    if (ui::CControlUI* column = Find(kPictureColumn))
        column->SetVisible(!editor);
}

// ---- Buttons ----

void CNorvalisMouseDevice::MarkReassignedKeys() {
    // The base marking runs first; the tips are then set on top of it.
    CKeyDevicePage::MarkReassignedKeys();
    const std::vector<profiles::KeyAssignEntry>& keys = Keys();
    // Only positions that have both a button and a key entry get a tip; the shorter of the two
    // counts wins.
    const int count = std::min(GetKeyCount(), static_cast<int>(keys.size()));
    for (int p = 0; p < count; ++p) {
        ui::CDeviceKeyButtonUI* button = GetKeyButton(p);
        if (button == nullptr)
            continue;
        // The tip says what the button does now, in the user's language.
        const std::string what = CaptionOf(keys[static_cast<size_t>(p)].normal);
        button->SetResourceText(false);
        // A button whose code has no caption gets an empty tip, not a bare "Key_Set" text.
        button->SetToolTip(what.empty() ? std::string() : Text("Key_Set") + what);
    }
}

std::string CNorvalisMouseDevice::CaptionOf(const profiles::KeyCode& code) const {
    if (IsMacroType(code.type)) {
        const std::vector<std::string>& macros = Mouse().MacroNames();
        // An index past the macro list, e.g. param1 4 with three macros, gives an empty caption.
        return code.param1 < macros.size() ? macros[code.param1] : std::string();
    }
    // Non-macro codes are named through a resource text id; a code with no id has no caption.
    if (const std::optional<std::string_view> id = keys::DisplayNameId(code))
        return Text(*id);
    return {};
}

void CNorvalisMouseDevice::SelectKey(int position) {
    // The selection is recorded even for an out-of-range position; the panel only opens for a
    // valid one.
    SetSelectedKey(position);
    const std::vector<profiles::KeyAssignEntry>& keys = Mouse().GetKeyList();
    if (position < 0 || static_cast<size_t>(position) >= keys.size())
        return;
    // All buttons are marked first, so the selected look and edited mark set on the chosen button
    // are applied last.
    MarkReassignedKeys();
    if (ui::CDeviceKeyButtonUI* button = GetKeyButton(position)) {
        button->SetSelectedLook(true);
        button->SetEditedMark(true);
    }
    ShowKeyPanel(true);
    if (keys::CKeySetControlUI* panel = KeyPanel())
        panel->ShowEntry(keys[static_cast<size_t>(position)], false);
}

void CNorvalisMouseDevice::ApplyKeyPanel() {
    keys::CKeySetControlUI* panel = KeyPanel();
    const int key = GetSelectedKey();
    // A copy of the list is edited and written back whole through SetKeyList.
    std::vector<profiles::KeyAssignEntry> keys = Mouse().GetKeyList();
    if (panel == nullptr || key < 0 || static_cast<size_t>(key) >= keys.size())
        return;
    // Only the normal layer read from the panel replaces the selected entry.
    keys[static_cast<size_t>(key)] = panel->ReadEntryNormal();
    Mouse().SetKeyList(keys);
}

// ---- DPI stages ----

void CNorvalisMouseDevice::ApplyStageRanges() {
    const DeviceLimits& limits = Mouse().Limits();
    // Sliders hold slider positions and edits hold DPI values, so the edit's upper bound is the
    // DPI that the same limits map to.
    const int dpiMax = MaxDpi(limits);
    for (int i = 0; i < kStageControls; ++i) {
        if (auto* slider = dynamic_cast<ui::CProgressUI*>(Numbered("DPI_slider_", i))) {
            slider->SetMinValue(0);
            slider->SetMaxValue(limits.sliderMax);
        }
        // The edit takes any DPI the slider reaches, the coarse range included.
        if (auto* edit = dynamic_cast<ui::CEditUI*>(Numbered("DPI_edit_", i))) {
            edit->SetNumberOnly(true);
            edit->SetNumberRange(0, dpiMax);
        }
    }
}

bool CNorvalisMouseDevice::GetStageEnabled(int stage) const {
    auto* check = dynamic_cast<ui::COptionUI*>(Numbered("DPI_enable_check_", stage));
    // A stage whose check is absent counts as off.
    return check != nullptr && check->IsSelected();
}

void CNorvalisMouseDevice::ShowStageEnabled(int stage, bool on) {
    if (auto* check = dynamic_cast<ui::COptionUI*>(Numbered("DPI_enable_check_", stage)))
        check->Selected(on, false);
    // The stage's own controls follow its layout, so a stage that is off
    // looks off as well.
    if (ui::CControlUI* layout = Numbered("DPI_layout_", stage)) {
        // The layout and each of its direct children are switched together.
        layout->SetEnabled(on);
        for (int c = 0; c < layout->GetChildCount(); ++c)
            layout->GetChildAt(c)->SetEnabled(on);
    }
}

int CNorvalisMouseDevice::GetStageSlider(int stage) const {
    auto* slider = dynamic_cast<ui::CProgressUI*>(Numbered("DPI_slider_", stage));
    // An absent slider reads as position 0.
    return slider != nullptr ? slider->GetValue() : 0;
}

void CNorvalisMouseDevice::ShowActiveStage(int stage) {
    for (int i = 0; i < kStageControls; ++i) {
        // At most one select check ends up selected; a stage of -1 clears them all.
        if (auto* check = dynamic_cast<ui::COptionUI*>(Numbered("DPI_select_check_", i)))
            check->Selected(i == stage, false);
    }
}

void CNorvalisMouseDevice::ShowStageValue(int stage, int value) {
    // The active stage is read from the model, so SetActiveStage must run before this for the new
    // look to appear.
    const int activeStage = Mouse().GetActiveStage();
    const bool active = stage == activeStage;
    if (auto* slider = dynamic_cast<ui::CSliderUI*>(Numbered("DPI_slider_", stage))) {
        slider->SetValue(value);
        slider->SetAttribute("foreimage", ImageOf(kSliderFore));
        const std::string thumb = ImageOf(active ? kActiveThumb : kOtherThumb);
        for (std::string_view attribute : {"thumbimage", "thumbhotimage", "thumbpushedimage"})
            slider->SetAttribute(attribute, thumb);
    }
    if (ui::CControlUI* edit = Numbered("DPI_edit_", stage))
        edit->SetText(std::to_string(SliderToDpi(Mouse().Limits(), value)));
    if (auto* select = dynamic_cast<ui::COptionUI*>(Numbered("DPI_select_check_", stage)))
        select->Selected(active, false);
    // The active stage cannot be switched off, nor the last one that is on.
    int enabled = 0;
    // Counts the enable checks, not the model. Example: stages 0 and 2 on with 0 active pins check
    // 0 only; if only stage 2 is on while the active stage 0 is off, check 2 is pinned because the
    // count is 1.
    for (int i = 0; i < kStageControls; ++i)
        enabled += GetStageEnabled(i) ? 1 : 0;
    for (int i = 0; i < kStageControls; ++i) {
        if (ui::CControlUI* check = Numbered("DPI_enable_check_", i)) {
            const bool pinned = GetStageEnabled(i) && (i == activeStage || enabled == 1);
            check->SetEnabled(!pinned);
        }
    }
}

int CNorvalisMouseDevice::ReadDpiEdit(int stage) const {
    ui::CControlUI* edit = Numbered("DPI_edit_", stage);
    const std::string text = edit != nullptr ? edit->GetText() : std::string();
    // Only leading digits are read: "1600dpi" gives 1600, "" and "x" give 0. The running value is
    // capped at 1000000 so that long input cannot overflow int.
    int dpi = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        dpi = std::min(dpi * 10 + (c - '0'), 1000000);
    }
    // The DPI is returned as a slider position, the unit the model's stage values use.
    return DpiToSlider(Mouse().Limits(), dpi);
}

// ---- System page ----

void CNorvalisMouseDevice::SelectReportRate(int option) {
    // An out-of-range option, e.g. -1, falls back to the first one.
    if (option < 0 || option >= kReportRateOptions)
        option = 0;
    for (int i = 0; i < kReportRateOptions; ++i) {
        if (auto* o = dynamic_cast<ui::COptionUI*>(Numbered("polling_rate_option_", i)))
            o->Selected(i == option, false);
    }
}

void CNorvalisMouseDevice::UpdatePage() {
    MouseModel& mouse = Mouse();
    // Profile lists are rebuilt first, so the captions and macro names shown below come from the
    // current profile.
    mouse.BuildProfileLists();
    ApplyStageRanges();
    MarkReassignedKeys();
    if (keys::CKeySetControlUI* panel = KeyPanel())
        panel->SetMacroNames(mouse.MacroNames());
    if (ILightingPanel* lighting = GetLightingPanel())
        lighting->ShowLightSettings(mouse.GetLightParams());
    const std::vector<profiles::DpiStageRecord>& stages = mouse.GetDpiStages();
    for (int i = 0; i < kStageControls; ++i) {
        // Stages past the model's records show as a default record, so they appear with the value
        // 0.
        const bool known = static_cast<size_t>(i) < stages.size();
        const profiles::DpiStageRecord s =
            known ? stages[static_cast<size_t>(i)] : profiles::DpiStageRecord{};
        // Every enable check is set in this first pass, because ShowStageValue counts all of them
        // to decide which checks to pin.
        ShowStageEnabled(i, s.enabled != 0);
        if (ui::CControlUI* option = Numbered("DPI_color_option_", i))
            option->SetBkColor(0xFF000000u | mouse.GetStageColour(i));
    }
    ShowActiveStage(mouse.GetActiveStage());
    // Values are shown in a second pass, after all enable checks and the active stage are in
    // place.
    for (int i = 0; i < kStageControls; ++i) {
        const bool known = static_cast<size_t>(i) < stages.size();
        ShowStageValue(i, known ? stages[static_cast<size_t>(i)].dpiX : 0);
    }
    const profiles::MouseSystemRecord& system = mouse.GetMouseSystem();
    SelectReportRate(system.reportStage);
    auto setValue = [this](std::string_view name, int value) {
        if (auto* slider = dynamic_cast<ui::CProgressUI*>(Find(name)))
            slider->SetValue(value);
    };
    setValue("pointer_speed_slider", system.pointerSpeed);
    setValue("scroll_speed_slider", system.wheelLines);
    setValue("double_click_slider", system.doubleClickTime);
    if (ui::COptionUI* o = Option("pointer_precision_check"))
        o->Selected(system.pointerPrecision != 0, false);
    if (ui::COptionUI* o = Option("scrolls_page_check"))
        o->Selected(system.scrollPage != 0, false);
}

void CNorvalisMouseDevice::OnSettingsControl(std::string_view sender, int number,
                                             SettingsChange change) {
    // name is the sender stripped of its digits; number is the stage, page or option index that
    // the sender carries.
    const std::string_view name = PrefixOf(sender, number);
    MouseModel& mouse = Mouse();
    // While dragging, only the edit's text changes; the model takes the value on the next
    // non-dragging change.
    if (change == SettingsChange::Dragging) {
        // While the slider moves, only the DPI shown follows it.
        if (name == "DPI_slider_" && IsStage(number)) {
            if (ui::CControlUI* edit = Numbered("DPI_edit_", number))
                edit->SetText(std::to_string(SliderToDpi(mouse.Limits(), GetStageSlider(number))));
        }
        return;
    }
    auto sliderValue = [this](std::string_view control) {
        auto* slider = dynamic_cast<ui::CProgressUI*>(Find(control));
        // A negative or absent slider gives 0 before narrowing to uint16_t.
        return static_cast<uint16_t>(std::max(0, slider != nullptr ? slider->GetValue() : 0));
    };
    auto checked = [this](std::string_view control) -> uint16_t {
        ui::COptionUI* o = Option(control);
        return o != nullptr && o->IsSelected() ? 1 : 0;
    };
    // Picking a settings page only switches tabs and writes nothing to the model.
    if (name == kPageOption) {
        SelectSettingsPage(number);
        return;
    }
    // A copy of the system record is edited and written back through SetMouseSystem.
    profiles::MouseSystemRecord system = mouse.GetMouseSystem();
    if (name == "DPI_enable_check_" && IsStage(number)) {
        // The check has already been toggled by the control, so reading it gives the new state.
        const bool on = GetStageEnabled(number);
        ShowStageEnabled(number, on);
        mouse.SetStageEnabled(number, on);
        // Showing the value again refreshes which enable checks are pinned for the changed count.
        ShowStageValue(number, GetStageSlider(number));
    } else if (name == "DPI_select_check_" && IsStage(number)) {
        mouse.SetActiveStage(number);
        ShowActiveStage(number);
        // The model is made to hold a record for each stage before every stage's slider value is
        // written back to it.
        mouse.ExtendStages(kStageControls);
        for (int j = 0; j < kStageControls; ++j) {
            const int value = GetStageSlider(j);
            ShowStageValue(j, value);
            mouse.SetStageValue(j, value);
        }
    } else if ((name == "DPI_slider_" || name == "DPI_edit_") && IsStage(number)) {
        // A slider gives its position directly; an edit's DPI text is turned into a slider
        // position first, so both feed SetStageValue the same unit.
        const int value = name == "DPI_slider_" ? GetStageSlider(number) : ReadDpiEdit(number);
        ShowStageValue(number, value);
        mouse.SetStageValue(number, value);
    } else if (name == "polling_rate_option_") {
        // A number outside the option count falls back to option 0 in both the view and the
        // record.
        const int option = number >= 0 && number < kReportRateOptions ? number : 0;
        SelectReportRate(option);
        system.reportStage = static_cast<uint16_t>(option);
        mouse.SetMouseSystem(system);
    } else {
        // Pointer and wheel settings live in the profile only: the mouse
        // has no use for them and the desktop keeps its own.
        if (name == "pointer_speed_slider")
            system.pointerSpeed = sliderValue(name);
        else if (name == "pointer_precision_check")
            system.pointerPrecision = checked(name);
        else if (name == "scrolls_page_check")
            system.scrollPage = checked(name);
        else if (name == "scroll_speed_slider")
            system.wheelLines = sliderValue(name);
        else if (name == "double_click_slider")
            system.doubleClickTime = sliderValue(name);
        else
            return;
        // These settings are saved to the profile data and return before Commit; an unknown
        // control name returns without writing anything.
        mouse.SetMouseSystem(system);
        mouse.SaveProfileData();
        return;
    }
    // Only the stage and report rate branches reach Commit.
    mouse.Commit();
}

// ---- Registration ----

namespace {

// The factory name is left empty; only the kMouseClass tag creates this page.
constexpr std::array<ui::ControlClass, 1> kMouseClasses = {{
    // Layouts name it by its tag; the factory list of the program has no name for it.
    {{}, kMouseClass, &ui::CreateControlOf<CNorvalisMouseDevice>},
}};

}  // namespace

std::span<const ui::ControlClass> MouseControlClasses() {
    return kMouseClasses;
}

}  // namespace devices::mouse
