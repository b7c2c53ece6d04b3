#include "app/hook/key_capture.h"

#include "devices/norvalis_usb_device.h"
#include "keys/linux_keys.h"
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
    // While capture is on, the next key pressed in the window names the key.
    router.Bind(routing::WindowMessage::RawKey, [this](uintptr_t code, intptr_t down, bool&) {
        if (!m_installed || down != 1 || code > UINT16_MAX)
            return intptr_t{0};
        const std::optional<keys::WindowsKey> key = keys::FromLinuxKey(static_cast<uint16_t>(code));
        auto* page = dynamic_cast<devices::IKeyCapture*>(m_window.CurrentDevice());
        if (key && page != nullptr)
            page->OnCapturedKey(key->virtualKey, key->extended);
        return intptr_t{0};
    });
}

}  // namespace hook
