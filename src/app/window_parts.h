#pragma once

// The Parts of the program that join the main window, created in one place.
// A new Part adds its line here and binds its own handlers; the window class
// does not change.

#include <memory>
#include <vector>

#include "routing/window_part.h"

namespace app {

std::vector<std::unique_ptr<routing::IWindowPart>> CreateWindowParts(
    routing::IWindowContext& window);

}  // namespace app
