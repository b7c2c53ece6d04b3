#pragma once

// The settings pages of the devices: a control of the mouse's or the
// keyboard's settings changed, and the current device, whatever its kind,
// takes it (a kind ignores the controls it does not have).

#include "routing/window_part.h"

namespace commands {

class DeviceSettings final : public routing::IWindowPart {
public:
    explicit DeviceSettings(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;

private:
    void OnControl(const routing::Routed& routed);

    routing::IWindowContext& m_window;
};

}  // namespace commands
