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
    router.Bind(routing::RouteTarget::ColourLabelSlider,
                [this](const routing::Routed& r) { ShowSliderValue(r); });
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
    for (const auto& argv : which == 0 ? kKeyboard : kMouse) {
        if (!platform::FindProgram(argv[0]))
            continue;
        if (platform::Status started = platform::LaunchDetached(argv); !started)
            platform::Trace("MAIN_WND cannot start " + argv[0] + ": " + started.error().message);
        return;
    }
    platform::Trace("MAIN_WND no desktop settings program found");
}

void ShellControls::ShowSliderValue(const routing::Routed& routed) {
    auto* slider =
        routed.notify != nullptr ? dynamic_cast<ui::CProgressUI*>(routed.notify->pSender) : nullptr;
    if (slider == nullptr)
        return;
    const char channel = routed.sender.empty() ? '?' : routed.sender[0];
    const std::string label = std::string(1, channel) + "_light_label";
    if (ui::CControlUI* text = m_window.FindControl(label))
        text->SetText(std::string(1, channel) + " " + std::to_string(slider->GetValue()));
}

}  // namespace app
