#pragma once

// The lighting page's commands on the current device: each change of the
// lighting panel goes into the device's light settings, the profile is saved
// and the configuration is written to the device; the keyboard's custom
// colour groups and fills; the audio light settings.

#include "routing/window_part.h"

namespace devices {
class CNorvalisUSBDevice;
}

namespace lighting {

class CLightControlUI;

class LightingCommands final : public routing::IWindowPart {
public:
    explicit LightingCommands(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;

private:
    void OnLightingChange(const routing::Routed& routed);
    void OnColourOption(const routing::Routed& routed);
    // The current colour's button: the colour picker, and what it gives.
    void OnColourButton();
    void OnCustomLighting(const routing::Routed& routed);
    void OnLightingCommand(const routing::Routed& routed);
    void OnAudioLighting(const routing::Routed& routed);
    void OnAudioColourOption(const routing::Routed& routed);
    // The audio light's background colour off.
    void OnAudioBackgroundOff();
    CLightControlUI* Panel(devices::CNorvalisUSBDevice*& device);

    routing::IWindowContext& m_window;
    bool m_picking = false;
};

}  // namespace lighting
