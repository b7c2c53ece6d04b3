#pragma once

// The key-capture hook of the key assignment panel: asked for while the
// panel's key edit has focus, so the next key pressed names the key. Until
// the hook bridge captures keys, this remembers whether capture is on.

#include "routing/window_part.h"

namespace hook {

class KeyCapture final : public routing::IWindowPart {
public:
    explicit KeyCapture(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;
    bool Installed() const { return m_installed; }

private:
    routing::IWindowContext& m_window;
    bool m_installed = false;
};

}  // namespace hook
