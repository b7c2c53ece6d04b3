#pragma once

// The mouse's shooting page: the gun and bullet choices, the bullet's edits
// and directions, and the buttons (previous and next bullet, reset, import,
// export, and sending the four guns to the mouse). Only a page with the
// shooting editor (the mouse's) has them; on any other device they do nothing.

#include <string_view>

#include "routing/window_part.h"

namespace devices {
class DeviceModel;
}
namespace shooting {
class CShootControlUI;
struct ShootSendResult;
}  // namespace shooting

namespace commands {

inline constexpr std::string_view kShootFilter = "Shoot Files(*.shoot)";

class ShootingCommands final : public routing::IWindowPart {
public:
    explicit ShootingCommands(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;

private:
    void OnEditor(const routing::Routed& routed);
    void OnButton(const routing::Routed& routed);
    // Sends the four guns to the mouse (on its command queue) and tells the
    // user when they did not arrive.
    void Send(devices::DeviceModel& mouse, shooting::CShootControlUI& panel);
    void TellSent(const shooting::ShootSendResult& sent);
    void Tell(std::string_view key);

    routing::IWindowContext& m_window;
};

}  // namespace commands
