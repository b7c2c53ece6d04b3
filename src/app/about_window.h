#pragma once

// The settings menu's "about" item: the about window over the main window,
// one at a time, showing the program's version.

#include "routing/window_part.h"

namespace app {

class AboutWindow final : public routing::IWindowPart {
public:
    explicit AboutWindow(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;
    bool IsOpen() const { return m_open; }

private:
    void Open();

    routing::IWindowContext& m_window;
    bool m_open = false;
};

}  // namespace app
