#pragma once

// The program's entry function: start-up, the message loop and the tear-down
// in reverse order. It returns 0, also when another copy already runs, and
// kExitCannotStart (1) when the runtime folder or the single-instance lock
// cannot be used, the program's own files are missing or its window cannot be
// built (what is wrong and how to fix it goes to stderr).

#include <functional>

#include "app/ui_backend.h"

namespace app {

class CMainWnd;

inline constexpr int kExitCannotStart = 1;

struct StartupOptions {
    // The backend to use; null chooses one (ChooseUiBackend).
    IUiBackend* backend = nullptr;
    // Called once the main window exists, right before the loop runs (tests).
    std::function<void(CMainWnd&)> onWindowCreated;
    // Leaves the window in the tray at start (quillon --tray).
    bool startInTray = false;
};

int QuillonMain(const StartupOptions& options = {});

}  // namespace app
