#include "app/commands/device_settings.h"

#include "devices/norvalis_usb_device.h"

namespace commands {

void DeviceSettings::Bind(routing::Router& router) {
    for (routing::RouteTarget target :
         {routing::RouteTarget::MouseSettings, routing::RouteTarget::KeyboardSettings}) {
        router.Bind(target, [this](const routing::Routed& r) { OnControl(r); });
    }
}

void DeviceSettings::OnControl(const routing::Routed& routed) {
    if (devices::CNorvalisUSBDevice* device = m_window.CurrentDevice())
        device->OnSettingsControl(routed.sender, routed.number);
}

}  // namespace commands
