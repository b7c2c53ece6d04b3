#include "app/hook/key_capture.h"

#include "routing/window_messages.h"

namespace hook {

void KeyCapture::Bind(routing::Router& router) {
    // The edit asks through the window, as the hook's other callers do.
    router.Bind(routing::RouteTarget::KeyCaptureEditEntered, [this](const routing::Routed&) {
        m_window.SendMessage(routing::kMsgKeyCaptureHook, 1, 0);
    });
    router.Bind(routing::RouteTarget::KeyCaptureEditLeft, [this](const routing::Routed&) {
        m_window.SendMessage(routing::kMsgKeyCaptureHook, 0, 0);
    });
    router.Bind(routing::WindowMessage::KeyCaptureHook, [this](uintptr_t install, intptr_t, bool&) {
        if (install == 0 || install == 1)
            m_installed = install == 1;
        return intptr_t{0};
    });
}

}  // namespace hook
