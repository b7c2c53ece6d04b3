/*
 * Handles the key page's routes for the current device: a click on a key of the picture, the key
 * panel's controls and its buttons. A click paints the custom colour on the lighting page and
 * otherwise selects the key for a new function. Panel changes are applied to the device's key page
 * as they happen, and storing on the device writes the macros first, then key layer 0, then the
 * profile file; when the macros do not fit, nothing is sent and the key goes back to its default.
 */
#include "app/commands/key_commands.h"

#include "app/commands/device_writes.h"
#include "devices/capabilities.h"
#include "devices/norvalis_usb_device.h"
#include "keys/key_set_control.h"
#include "platform/trace.h"
#include "ui/controls.h"
#include "ui/resource_manager.h"

namespace commands {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clips at the text's end, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void KeyCommands::Bind(routing::Router& router) {
    router.Bind(routing::RouteTarget::KeyClick,
                [this](const routing::Routed& r) { OnKeyClick(r); });
    router.Bind(routing::RouteTarget::KeyAssignment,
                [this](const routing::Routed& r) { OnPanelControl(r); });
    router.Bind(routing::RouteTarget::KeyCommand,
                [this](const routing::Routed& r) { OnButton(r); });
}

void KeyCommands::OnKeyClick(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* device = m_window.CurrentDevice();
    if (device == nullptr || routed.number < 0)
        return;
    // On the lighting page a key takes the custom colour (in that mode).
    if (device->GetFunctionPage() == devices::FunctionPage::Lighting) {
        // A model without custom colours ignores clicks on the lighting page, and the key is not
        // selected there either.
        if (auto* colours = device->Model().As<devices::ICustomColours>())
            colours->PaintCustomKey(routed.number);
        return;
    }
    auto* keys = dynamic_cast<devices::IKeyPage*>(device);
    if (keys == nullptr)
        return;
    if (!keys->IsKeyAssignable(routed.number)) {
        m_window.ShowMessage("message_text_6", true, routing::MessageKind::Notice);
        return;
    }
    keys->SelectKey(routed.number);
}

devices::IKeyPage* KeyCommands::KeyPage() const {
    auto* keys = dynamic_cast<devices::IKeyPage*>(m_window.CurrentDevice());
    // A key page without a panel counts as none, so the handlers below use KeyPanel() without
    // testing it.
    return keys != nullptr && keys->KeyPanel() != nullptr ? keys : nullptr;
}

void KeyCommands::OnPanelControl(const routing::Routed& routed) {
    devices::IKeyPage* device = KeyPage();
    if (device == nullptr)
        return;
    keys::CKeySetControlUI* panel = device->KeyPanel();
    const std::string_view sender = routed.sender;
    if (routed.type == "selectchanged") {
        // Options report being cleared too; only the one chosen counts.
        auto* option = routed.notify != nullptr
                           ? dynamic_cast<ui::COptionUI*>(routed.notify->pSender)
                           : nullptr;
        if (option != nullptr && !option->IsSelected())
            return;
        // The option's name prefix says which part of the panel sent it, and routed.number carries
        // the modifier or the picker's key.
        if (StartsWith(sender, keys::kModifierPrefix))
            panel->SelectModifier(routed.number);
        else if (StartsWith(sender, keys::kPickerKeyPrefix))
            panel->OnPickerKeyChosen(routed.number);
    } else if (sender == "keyset_function_combo") {
        panel->OnFunctionChosen();
    } else if (sender == "keyset_macro_over_combo") {
        panel->OnRunModeChosen();
    }
    // Every route here except a cleared option ends by applying the panel, including senders none
    // of the branches knew.
    device->ApplyKeyPanel();
}

void KeyCommands::OnButton(const routing::Routed& routed) {
    devices::IKeyPage* device = KeyPage();
    if (device == nullptr)
        return;
    keys::CKeySetControlUI* panel = device->KeyPanel();
    const std::string_view sender = routed.sender;
    if (sender == "key_butt_keysave") {
        device->ApplyKeyPanel();
        // The key is set in the profile; the device has it once it is saved.
        if (ui::CControlUI* status = m_window.FindControl("main_status_text")) {
            status->SetResourceText(true);
            status->SetText("main_status_key_set");
        }
    } else if (sender == "key_butt_keycancel") {
        // The key takes back what it did when it was chosen.
        panel->ShowStored();
        device->ApplyKeyPanel();
    } else if (sender == "key_butt_keydefalut") {
        panel->ShowDefault();
        // On a keyboard the default is applied and stored on the device at once; for other kinds
        // it is only shown on the panel.
        if (panel->GetDeviceKind() == catalog::DeviceKind::Keyboard) {
            device->ApplyKeyPanel();
            StoreOnDevice();
        }
    } else if (sender == "key_butt_prosave") {
        StoreOnDevice();
    }
}

void KeyCommands::StoreOnDevice() {
    devices::CNorvalisUSBDevice* page = m_window.CurrentDevice();
    devices::IKeyPage* device = KeyPage();
    if (page == nullptr || device == nullptr)
        return;
    devices::DeviceModel& model = page->Model();
    auto* macros = model.As<devices::IMacroImage>();
    // Macros go first: when they are too long, neither the key layer nor the profile file is
    // written.
    if (macros != nullptr && MacrosOverflowed(WriteMacrosTellingUser(m_window, *macros))) {
        // Nothing was sent: the key goes back to its default rather than
        // pointing at a macro the device does not hold.
        device->KeyPanel()->ShowDefault();
        device->ApplyKeyPanel();
        return;
    }
    if (auto* tables = model.As<devices::IKeyTables>())
        tables->WriteKeyLayer(0);
    // The profile file is saved and keys are marked as reassigned only after key layer 0 has been
    // written.
    model.SaveProfileData();
    device->MarkReassignedKeys();
}

}  // namespace commands
