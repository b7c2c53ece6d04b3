#pragma once

// Switching the current device to the profile chosen in the profile combo:
// the switch waits 400 ms, so running through the list with the keyboard
// switches once, to the profile the user stops at.

#include <string>

#include "routing/window_part.h"

namespace devices {
class CNorvalisUSBDevice;
}

namespace commands {

inline constexpr uint32_t kProfileSwitchDelayMs = 400;

class ProfileSwitch final : public routing::IWindowPart {
public:
    explicit ProfileSwitch(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;

private:
    void SwitchToChosenProfile();

    routing::IWindowContext& m_window;
};

// Puts the device on a profile: loaded, shown, and written to the device
// (settings, macros, then the key tables; the key tables not when the macros
// did not fit).
void ApplyProfile(routing::IWindowContext& window, devices::CNorvalisUSBDevice& device,
                  const std::string& profileId);

}  // namespace commands
