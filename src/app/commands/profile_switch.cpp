#include "app/commands/profile_switch.h"

#include "app/commands/device_writes.h"
#include "devices/norvalis_usb_device.h"
#include "profiles/panel/device_profile_ui.h"

namespace commands {

void ProfileSwitch::Bind(routing::Router& router) {
    router.Bind(routing::RouteTarget::ProfileCombo, [this](const routing::Routed&) {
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
    panel->SelectProfile(panel->GetSelectedIndex(), false);
    ApplyProfile(m_window, *device, panel->GetSelectedProfileId());
}

void ApplyProfile(routing::IWindowContext& window, devices::CNorvalisUSBDevice& device,
                  const std::string& profileId) {
    device.SetCurrentProfileName(profileId);
    device.LoadCurrentProfile();
    device.ApplyKeyLayer();
    device.UpdatePage();
    device.WriteProfileSettings(devices::SettingsWrite{});
    if (MacrosOverflowed(WriteMacrosTellingUser(window, device)))
        return;
    device.WriteKeyLayer(0);
}

}  // namespace commands
