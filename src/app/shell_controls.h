#pragma once

// Controls of the main page that need nothing but the window: the buttons
// that open the desktop's own keyboard and mouse settings, and the labels
// that follow the colour sliders.

#include "routing/window_part.h"

namespace app {

class ShellControls final : public routing::IWindowPart {
public:
    explicit ShellControls(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;

private:
    void OpenDesktopSettings(int which);

    routing::IWindowContext& m_window;
};

}  // namespace app
