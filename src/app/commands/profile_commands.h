#pragma once

// The profile panel's commands on the current device: new, copy, delete,
// import, export, reset and rename, each asked for or told about in a
// message, and the profile menu opened and closed.

#include "routing/window_part.h"

namespace commands {

class ProfileCommands final : public routing::IWindowPart {
public:
    explicit ProfileCommands(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;

private:
    void OnCommand(const routing::Routed& routed);
    void OnSpread();
    bool Ask(std::string_view key);
    void Tell(std::string_view key);

    routing::IWindowContext& m_window;
};

// The filter of the profile file dialogs.
inline constexpr std::string_view kProfileFilter = "Profile Files(*.json)";

}  // namespace commands
