/*
 * Waits to switch profiles until a one-shot timer fires after the combo changes, then commits the
 * combo's entry as the selected profile and applies it. ApplyProfile is also used by the profile
 * commands after a delete or reset.
 */
#include "app/commands/profile_switch.h"

#include "app/commands/device_writes.h"
#include "devices/capabilities.h"
#include "devices/norvalis_usb_device.h"
#include "profiles/panel/device_profile_ui.h"

namespace commands {

void ProfileSwitch::Bind(routing::Router& router) {
    router.Bind(routing::RouteTarget::ProfileCombo, [this](const routing::Routed&) {
        // A combo notification only arms the timer; the switch itself runs in the timer's handler.
        m_window.SetTimer(routing::WindowTimer::ProfileSwitch, kProfileSwitchDelayMs,
                          platform::TimerMode::OneShot);
    });
    router.Bind(routing::WindowTimer::ProfileSwitch, [this] { SwitchToChosenProfile(); });
}

void ProfileSwitch::SwitchToChosenProfile() {
    devices::CNorvalisUSBDevice* device = m_window.CurrentDevice();
    auto* panel = device != nullptr
                      ? dynamic_cast<profiles::CDeviceProfileUI*>(device->GetProfilePanel())
                      : nullptr;
    if (panel == nullptr)
        return;
    // The entry must be selected before GetSelectedProfileId is read, or the previous profile's id
    // would be applied.
    panel->SelectProfile(panel->GetSelectedIndex(), false);
    ApplyProfile(m_window, *device, panel->GetSelectedProfileId());
}

void ApplyProfile(routing::IWindowContext& window, devices::CNorvalisUSBDevice& device,
                  const std::string& profileId) {
    devices::DeviceModel& model = device.Model();
    if (auto* keys = dynamic_cast<devices::IKeyPage*>(&device))
        keys->ForgetChosenKey();
    // The current name is set first, and LoadCurrentProfile is called after it.
    model.SetCurrentProfileName(profileId);
    device.LoadCurrentProfile();
    auto* tables = model.As<devices::IKeyTables>();
    // A key left on a macro the list no longer has plays its own key again.
    if (tables != nullptr)
        tables->ForgetMissingMacros();
    device.UpdatePage();
    model.WriteProfileSettings(devices::SettingsWrite{});
    // In the per-key mode the keyboard takes the profile's colours.
    if (auto* colours = model.As<devices::ICustomColours>())
        colours->ReloadCustomGroup();
    auto* macros = model.As<devices::IMacroImage>();
    // A model without a macro image goes straight on to the key tables.
    if (macros != nullptr && MacrosOverflowed(WriteMacrosTellingUser(window, *macros)))
        return;
    if (tables != nullptr)
        tables->WriteKeyLayer(0);
}

}  // namespace commands
