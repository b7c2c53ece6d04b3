#pragma once

// The headset's audio panels on the current page: their notifications go to
// their handlers, which apply and store them; the two equaliser buttons save
// and delete a custom equaliser, and a name already taken is told to the user.
// Other devices have no such panels and take none of this.

#include "routing/window_part.h"

namespace audio::panels {
class HeadsetAudioPanels;
}

namespace commands {

// Told when a custom equaliser is saved under a name already taken.
inline constexpr const char* kTextNameTaken = "message_text_5";

class HeadsetCommands final : public routing::IWindowPart {
public:
    explicit HeadsetCommands(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;

private:
    // The audio panels' handlers of the current page, when it has them.
    audio::panels::HeadsetAudioPanels* AudioPanels() const;
    void OnPanel(const routing::Routed& routed);
    void OnButton(const routing::Routed& routed);

    routing::IWindowContext& m_window;
};

}  // namespace commands
