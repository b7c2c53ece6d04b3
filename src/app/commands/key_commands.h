#pragma once

// The key page's commands on the current device: a key of the picture chosen
// for a new function, the key panel's controls applied to it as they change,
// and the panel's buttons (apply, default, cancel, store on the device).

#include "routing/window_part.h"

namespace devices {
class IKeyPage;
}

namespace commands {

class KeyCommands final : public routing::IWindowPart {
public:
    explicit KeyCommands(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;

private:
    // The current page's key vocabulary, when it has a key panel.
    devices::IKeyPage* KeyPage() const;
    void OnKeyClick(const routing::Routed& routed);
    void OnPanelControl(const routing::Routed& routed);
    void OnButton(const routing::Routed& routed);
    // Stores the keys' functions on the device.
    void StoreOnDevice();

    routing::IWindowContext& m_window;
};

}  // namespace commands
