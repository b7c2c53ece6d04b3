/*
 * Binds the desktop-device-settings route to a handler that starts the first keyboard or mouse
 * settings program found on the system, detached from this process.
 */
#include "app/shell_controls.h"

#include <string>
#include <vector>

#include "platform/launch.h"
#include "platform/trace.h"
#include "ui/controls.h"

namespace app {

void ShellControls::Bind(routing::Router& router) {
    router.Bind(routing::RouteTarget::SystemDeviceSettings,
                [this](const routing::Routed& r) { OpenDesktopSettings(r.number); });
}

void ShellControls::OpenDesktopSettings(int which) {
    // The desktop's own keyboard (0) or mouse (1) settings, where one is installed.
    static const std::vector<std::vector<std::string>> kKeyboard = {
        {"gnome-control-center", "keyboard"},
        {"systemsettings", "kcm_keyboard"},
        {"xfce4-keyboard-settings"},
    };
    static const std::vector<std::vector<std::string>> kMouse = {
        {"gnome-control-center", "mouse"},
        {"systemsettings", "kcm_mouse"},
        {"xfce4-mouse-settings"},
    };
    if (which != 0 && which != 1)
        return;
    // Argument 0 picks the keyboard list and 1 the mouse list. Each list is tried in order.
    for (const auto& argv : which == 0 ? kKeyboard : kMouse) {
        if (!platform::FindProgram(argv[0]))
            continue;
        if (platform::Status started = platform::LaunchDetached(argv); !started)
            platform::Trace("MAIN_WND cannot start " + argv[0] + ": " + started.error().message);
        // The first program found is the only one tried. A failed launch is traced and does not
        // move on to the next entry.
        return;
    }
    platform::Trace("MAIN_WND no desktop settings program found");
}

}  // namespace app
