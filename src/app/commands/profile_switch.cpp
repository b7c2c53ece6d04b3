#include "app/commands/profile_switch.h"

#include "platform/trace.h"

namespace commands {

void ProfileSwitch::Bind(routing::Router& router) {
    router.Bind(routing::RouteTarget::ProfileCombo, [this](const routing::Routed&) {
        m_window.SetTimer(routing::WindowTimer::ProfileSwitch, kProfileSwitchDelayMs,
                          platform::TimerMode::OneShot);
    });
    router.Bind(routing::WindowTimer::ProfileSwitch, [this] { SwitchToChosenProfile(); });
}

void ProfileSwitch::SwitchToChosenProfile() {
    // The profile panel says which profile was chosen; until the device pages
    // carry one there is nothing to switch.
    if (m_window.CurrentDevice() == nullptr)
        return;
    platform::Trace("COMMANDS no profile panel to switch from");
}

}  // namespace commands
