#pragma once

// The colour of a DPI stage of the mouse: a click on the stage's colour
// opens the colour picker over the window, and the colour picked becomes the
// stage's (stored, shown and written to the mouse). Cancelled, nothing
// changes. Only a mouse has stage colours.

#include "routing/window_part.h"

namespace commands {

class StageColour final : public routing::IWindowPart {
public:
    explicit StageColour(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;

private:
    void OnStageColour(const routing::Routed& routed);

    routing::IWindowContext& m_window;
    // One picker at a time.
    bool m_picking = false;
};

}  // namespace commands
