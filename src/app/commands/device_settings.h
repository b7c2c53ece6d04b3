#pragma once

// The settings pages of the devices: a control of the mouse's or the
// keyboard's settings changed, and the current device, whatever its kind,
// takes it (a kind ignores the controls it does not have); a page tab was
// chosen, and the current device shows that page.

#include <optional>
#include <string_view>

#include "devices/norvalis_usb_device.h"
#include "routing/window_part.h"

namespace commands {

class DeviceSettings final : public routing::IWindowPart {
public:
    explicit DeviceSettings(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;

private:
    void OnControl(const routing::Routed& routed);
    void OnPageTab(const routing::Routed& routed);

    routing::IWindowContext& m_window;
};

// The function page a page tab stands for.
std::optional<devices::FunctionPage> PageOfTab(std::string_view tab);

}  // namespace commands
