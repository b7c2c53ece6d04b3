/*
 * Holds the page logic shared by devices with reassignable keys. The key panel and the hint always
 * swap visibility, and each page change hides the panel. The key list comes from the model through
 * IKeyTables. MarkReassignedKeys compares each button's entry with its default code to set the
 * reassigned mark.
 */
#include "devices/key_device_page.h"

#include "controls/device_picture.h"
#include "devices/capabilities.h"
#include "keys/key_set_control.h"
#include "ui/controls.h"

namespace devices {

namespace {

// Shown on the key page until a key is chosen.
constexpr std::string_view kKeyPageHint = "keyset_hint";
// The system page's place in the page's function switch.
constexpr int kSystemPageIndex = 3;

}  // namespace

CKeyDevicePage::CKeyDevicePage(std::unique_ptr<DeviceModel> model)
    : CNorvalisUSBDevice(std::move(model)) {}

void CKeyDevicePage::SetFunctionPage(FunctionPage page) {
    // The base switch runs first. The System page then also selects tab kSystemPageIndex in the
    // function switch, and every page change hides the key panel.
    CNorvalisUSBDevice::SetFunctionPage(page);
    if (page == FunctionPage::System) {
        if (auto* function = dynamic_cast<ui::CTabLayoutUI*>(Find("device_function_switch")))
            function->SelectItem(kSystemPageIndex);
    }
    ShowKeyPanel(false);
}

keys::CKeySetControlUI* CKeyDevicePage::KeyPanel() const {
    // Null when the page has no control under that name, or when the control is of another type.
    return dynamic_cast<keys::CKeySetControlUI*>(Find(keys::kKeySetItemName));
}

void CKeyDevicePage::InitKeyPanel(const std::vector<std::string>& macroNames) {
    keys::CKeySetControlUI* panel = KeyPanel();
    if (panel == nullptr)
        return;
    // Nothing is set up when the page has no key panel. When it has one, the panel ends up hidden
    // behind the hint.
    panel->InitControls();
    panel->SetDeviceKind(Model().GetKind());
    panel->SetMainWindow(GetMainWindow());
    panel->SetMacroNames(macroNames);
    ShowKeyPanel(false);
}

void CKeyDevicePage::ShowKeyPanel(bool show) {
    if (keys::CKeySetControlUI* panel = KeyPanel())
        panel->SetVisible(show);
    // The hint takes the opposite visibility of the panel, so only one of the two shows.
    if (ui::CControlUI* hint = Find(kKeyPageHint))
        hint->SetVisible(!show);
}

const std::vector<profiles::KeyAssignEntry>& CKeyDevicePage::Keys() const {
    static const std::vector<profiles::KeyAssignEntry> kNone;
    const auto* tables = Model().As<IKeyTables>();
    // A model without IKeyTables yields an empty list, which leaves every reassigned mark off.
    return tables != nullptr ? tables->GetKeyList() : kNone;
}

void CKeyDevicePage::MarkReassignedKeys() {
    const std::vector<profiles::KeyAssignEntry>& keys = Keys();
    for (int p = 0; p < GetKeyCount(); ++p) {
        ui::CDeviceKeyButtonUI* button = GetKeyButton(p);
        if (button == nullptr)
            continue;
        const auto at = static_cast<size_t>(p);
        // Buttons past the end of the list get no mark. For example, 100 buttons with 90 entries
        // leave positions 90 to 99 unmarked.
        button->SetReassignedMark(at < keys.size() &&
                                  !profiles::SameBytes(keys[at].normal, keys[at].defaultCode));
        button->SetSelectedLook(false);
        button->SetEditedMark(false);
    }
}

void CKeyDevicePage::ForgetChosenKey() {
    // -1 means no key is chosen. The marks are redrawn so that the chosen key's look is cleared as
    // well.
    SetSelectedKey(-1);
    ShowKeyPanel(false);
    MarkReassignedKeys();
}

ui::COptionUI* CKeyDevicePage::Option(std::string_view name) const {
    return dynamic_cast<ui::COptionUI*>(Find(name));
}

}  // namespace devices
