#pragma once

// The main window's own messages and timers, each named once. A message row
// says what the message's number is and what happens to it while the system
// is going to sleep; the Parts bind the handlers (Router).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace routing {

enum class WindowMessage : uint8_t {
    // Handled whether or not the system is going to sleep.
    Close,
    HideUntilActivated,
    Activate,
    MouseHover,
    MouseLeave,
    Activation,           // registered: a second start asks the running window to show
    SettingsForward,      // first GUID message: for the settings window while it is open
    HostLightingControl,  // third GUID message: another program switches host lighting
    DaruVivoReport,       // fourth GUID message
    PowerBroadcast,
    // Ignored while the system is going to sleep.
    DeviceAttach,
    DeviceDetach,
    OpenSettingsCentred,
    ClearSetButtonImage,
    ShowSelectorItem,
    SwitchLanguage,
    ShowSettingProgress,
    KeyCaptureHook,
    RawKey,  // a key as the kernel numbers it, from the window's host
    DpiChanged,
    TrayIcon,
    MenuClick,
    Timer,
    CopyData,
    DisplayChange,
    Count,
};

inline constexpr size_t kWindowMessageCount = static_cast<size_t>(WindowMessage::Count);

// What a message does while the system is going to sleep.
enum class WhileAsleep : uint8_t { Acts, Ignored };
// Whether the window's base handling sees the message after its handler.
enum class ThenBase : uint8_t { No, Yes };

struct MessageRow {
    WindowMessage message;
    std::string_view name;
    WhileAsleep asleep;
    ThenBase thenBase;
};

std::span<const MessageRow> MessageRows();
const MessageRow& RowOf(WindowMessage message);

// The message's number now; registered messages have none until registered.
std::optional<uint32_t> NumberOf(WindowMessage message);
// The message a number stands for, or nothing.
std::optional<WindowMessage> MessageOfNumber(uint32_t number);

// The window's timers.
enum class WindowTimer : uintptr_t {
    FitWindow = 1011,
    TrayMenu = 1032,
    ProfileSwitch = 1055,
    GameLighting = 1066,
    AudioQueues = 1067,
    // Ends the short stay on top after the window was raised.
    DropTopmost = 1099,
    // Sweeps the progress while a device works on what the user asked.
    DeviceActivity = 1101,
};

constexpr uintptr_t TimerId(WindowTimer timer) {
    return static_cast<uintptr_t>(timer);
}

}  // namespace routing
