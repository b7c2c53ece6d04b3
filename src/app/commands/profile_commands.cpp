/*
 * Routes the profile panel's buttons, the profile menu toggle and the defaults button to the
 * current device's profile panel. It asks before anything is overwritten and tells the user when a
 * write fails. OnCommand closes the menu first and then dispatches on the sender's name. Delete
 * and reset pass the newly selected profile id to ApplyProfile, so the device follows the panel.
 * Ask and Tell both go through the window's message box, and Ask returns the user's answer.
 */
#include "app/commands/profile_commands.h"

#include "app/commands/profile_switch.h"
#include "devices/capabilities.h"
#include "devices/norvalis_usb_device.h"
#include "platform/trace.h"
#include "profiles/panel/device_profile_ui.h"
#include "ui/file_dialog.h"

namespace commands {

namespace {

// Null when there is no device or when its profile panel is not a CDeviceProfileUI, so callers
// need to check only this result.
profiles::CDeviceProfileUI* PanelOf(devices::CNorvalisUSBDevice* device) {
    return device != nullptr ? dynamic_cast<profiles::CDeviceProfileUI*>(device->GetProfilePanel())
                             : nullptr;
}

// An open or save dialog limited to profile files, with json added when the user types no
// extension.
ui::FileDialogRequest ProfileDialog(bool save) {
    ui::FileDialogRequest request;
    request.save = save;
    request.filters = {std::string(kProfileFilter)};
    request.defaultExtension = "json";
    return request;
}

}  // namespace

void ProfileCommands::Bind(routing::Router& router) {
    router.Bind(routing::RouteTarget::ProfileCommand,
                [this](const routing::Routed& r) { OnCommand(r); });
    router.Bind(routing::RouteTarget::ProfileSpread,
                [this](const routing::Routed&) { OnSpread(); });
    // The device's settings back to the defaults, when the user says so.
    router.Bind(routing::RouteTarget::DefaultButton, [this](const routing::Routed&) {
        devices::CNorvalisUSBDevice* device = m_window.CurrentDevice();
        if (device == nullptr)
            return;
        // Like the menu's other commands, it ends the menu's use.
        if (profiles::CDeviceProfileUI* panel = PanelOf(device))
            panel->ShowProfileMenu(false);
        if (!Ask("message_text_22"))
            return;
        // As in ApplyProfile, the chosen key is dropped before the profile changes under it; a
        // device without a key page skips this step.
        if (auto* keys = dynamic_cast<devices::IKeyPage*>(device))
            keys->ForgetChosenKey();
        device->LoadDefaultProfile();
        devices::DeviceModel& model = device->Model();
        // Layer 0 is written only where the model has key tables, but the profile settings are
        // written in either case.
        if (auto* tables = model.As<devices::IKeyTables>())
            tables->WriteKeyLayer(0);
        model.WriteProfileSettings(devices::SettingsWrite{});
    });
}

bool ProfileCommands::Ask(std::string_view key) {
    return m_window.ShowMessage(key, true, routing::MessageKind::Question);
}

void ProfileCommands::Tell(std::string_view key) {
    m_window.ShowMessage(key, true, routing::MessageKind::Notice);
}

void ProfileCommands::OnSpread() {
    if (profiles::CDeviceProfileUI* panel = PanelOf(m_window.CurrentDevice()))
        panel->ShowProfileMenu(!panel->IsProfileMenuVisible());
}

void ProfileCommands::OnCommand(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* device = m_window.CurrentDevice();
    // PanelOf returns null for a null device, so this one check also covers there being no device;
    // ApplyProfile below dereferences device on that basis.
    profiles::CDeviceProfileUI* panel = PanelOf(device);
    if (panel == nullptr)
        return;
    const std::string_view sender = routed.sender;
    // A command ends the menu's use, as a menu's item does; a refused name
    // keeps it open for another try.
    panel->ShowProfileMenu(false);
    if (sender == "device_add_btn") {
        // The message depends on the count. Once GetProfileCount has reached kMaxNewProfiles, the
        // user is told about the limit; otherwise the write is said to have failed.
        if (Ask("message_text_27") && !panel->NewProfile())
            Tell(panel->GetProfileCount() >= static_cast<int>(profiles::kMaxNewProfiles)
                     ? "profile_limit"
                     : "profile_write_failed");
    } else if (sender == "device_copy_btn") {
        if (Ask("message_text_26") && !panel->CopyProfile())
            Tell("profile_write_failed");
    } else if (sender == "device_sub_btn") {
        // The device moves on with the selection: its profile file is gone.
        if (Ask("message_text_29") && panel->DeleteProfile())
            ApplyProfile(m_window, *device, panel->GetSelectedProfileId());
    } else if (sender == "device_import_btn") {
        // An empty path is treated like a cancelled dialog, and nothing is imported.
        const std::optional<std::string> path = m_window.AskFile(ProfileDialog(false));
        if (path && !path->empty()) {
            // The error's own message goes only to the trace; the user sees the general refusal
            // text.
            if (platform::Status imported = panel->ImportProfile(*path); !imported) {
                platform::Trace("profiles: " + imported.error().message);
                Tell("profile_import_refused");
            }
        }
    } else if (sender == "device_export_btn") {
        const std::optional<std::string> path = m_window.AskFile(ProfileDialog(true));
        if (path && !path->empty()) {
            if (platform::Status exported = panel->ExportProfile(*path); !exported) {
                platform::Trace("profiles: " + exported.error().message);
                Tell("profile_export_failed");
            }
        }
    } else if (sender == "device_reset_btn") {
        // Like delete, reset reapplies the selected profile only when the panel reports success.
        if (Ask("message_text_22") && panel->ResetProfile())
            ApplyProfile(m_window, *device, panel->GetSelectedProfileId());
    } else if (sender == "device_profile_edit_save_btn") {
        // A failed write leaves the menu closed, unlike a blank or taken name; Done needs no
        // message.
        switch (panel->RenameProfile(panel->GetNameEditText())) {
            case profiles::RenameResult::Blank:
                Tell("message_text_5");
                panel->ShowProfileMenu(true);
                break;
            case profiles::RenameResult::NameTaken:
                Tell("message_text_25");
                panel->ShowProfileMenu(true);
                break;
            case profiles::RenameResult::NotWritten:
                Tell("profile_write_failed");
                break;
            case profiles::RenameResult::Done:
                break;
        }
    }
}

}  // namespace commands
