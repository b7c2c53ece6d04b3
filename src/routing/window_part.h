#pragma once

// What a Part of the program sees of the main window (IWindowContext), and
// how it joins it (IWindowPart): each Part binds the handlers of its own
// route targets, messages and timers, and hears the window's life events.
// A Part never sees the window class itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/message_loop.h"
#include "platform/thread.h"
#include "routing/router.h"
#include "ui/file_dialog.h"

namespace platform {
class MessageBus;
}
namespace ui {
class CWindowWnd;
class CControlUI;
class CPaintManagerUI;
}  // namespace ui
namespace devices {
class CNorvalisUSBDevice;
}

namespace routing {

// A notice has one button; a question asks to confirm or cancel.
enum class MessageKind { Notice, Question };

class IWindowContext {
public:
    virtual ~IWindowContext() = default;

    // The device the pages act on; null when no device is shown.
    virtual devices::CNorvalisUSBDevice* CurrentDevice() const = 0;
    // A control of the main layout by name; null when the layout has none.
    virtual ui::CControlUI* FindControl(std::string_view name) const = 0;
    virtual ui::CPaintManagerUI& PaintManager() = 0;

    // The window's handle and the UI thread's loop (workers post through it).
    virtual platform::WindowHandle Handle() const = 0;
    virtual platform::MessageLoop* Loop() const = 0;
    virtual intptr_t SendMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    virtual bool PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;

    virtual void SetTimer(WindowTimer timer, uint32_t elapseMs, platform::TimerMode mode) = 0;
    virtual void KillTimer(WindowTimer timer) = 0;

    // Starts a worker in one of the window's slots; its stop event is the
    // cancel event of the worker's cross-thread sends.
    virtual bool StartWorker(size_t slot, std::string name, platform::WorkerThread::Body body) = 0;
    virtual platform::Event* WorkerStopEvent(size_t slot) = 0;

    // Asks the user for a file to open or save, over the main window; the
    // chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> AskFile(ui::FileDialogRequest request) = 0;

    // The main window, as the owner of the small windows it opens.
    virtual ui::CWindowWnd* OwnerWindow() = 0;
    // Shows a message over the main window and waits: true when the user
    // confirmed. `text` is a language key or, when `languageKey` is false,
    // the text itself.
    virtual bool ShowMessage(std::string_view text, bool languageKey, MessageKind kind) = 0;

    // Closes the window's child windows and its open pop-up menu.
    virtual void CloseChildWindows() = 0;
    virtual void CloseMenu() = 0;

    // Reaches other programs; null when the bus cannot be used.
    virtual const platform::MessageBus* Bus() const = 0;
};

class IWindowPart {
public:
    virtual ~IWindowPart() = default;

    // Binds the Part's handlers; called once, before the window is created.
    virtual void Bind(Router& router) = 0;
    // The main layout is built and the window initialises ("windowinit").
    virtual void OnWindowInit() {}
    // The interface language changed.
    virtual void OnLanguageChanged() {}
    // The window goes away: the workers are stopped; let go of what the
    // Part holds in the window. Called once.
    virtual void OnWindowDestroy() {}
};

}  // namespace routing
