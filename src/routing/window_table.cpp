/*
 * Keeps one row per window message, in enum order, with its name, what it does while the system is
 * going to sleep and whether base handling follows; it also maps each message to its number and
 * back. Fixed numbers come from platform, UI library and program constants. Registered numbers are
 * read from the shared atomics on each call, so they stay absent until registration stores a
 * nonzero number.
 */
#include "routing/window_table.h"

#include <array>

#include "platform/messages.h"
#include "routing/window_messages.h"
#include "ui/event.h"

namespace routing {

namespace {

using W = WindowMessage;
using S = WhileAsleep;
using B = ThenBase;

// Indexed by the enum value: RowOf reads kRows[message] directly, which the static_assert below
// keeps correct, so a new message needs a row at its enum position.
constexpr std::array<MessageRow, kWindowMessageCount> kRows = {{
    {W::Close, "close", S::Acts, B::No},
    {W::HideUntilActivated, "hide until activated", S::Acts, B::No},
    {W::Activate, "activate", S::Acts, B::Yes},
    {W::MouseHover, "mouse hover", S::Acts, B::Yes},
    {W::MouseLeave, "mouse leave", S::Acts, B::Yes},
    {W::Activation, "activation", S::Acts, B::No},
    {W::SettingsForward, "settings forward", S::Acts, B::No},
    {W::HostLightingControl, "host lighting control", S::Acts, B::No},
    {W::DaruVivoReport, "DaruVivo report", S::Acts, B::No},
    {W::PowerBroadcast, "power broadcast", S::Acts, B::No},
    {W::DeviceAttach, "device attach", S::Ignored, B::No},
    {W::DeviceDetach, "device detach", S::Ignored, B::No},
    {W::OpenSettingsCentred, "open settings centred", S::Ignored, B::No},
    {W::ClearSetButtonImage, "clear set button image", S::Ignored, B::No},
    {W::ShowSelectorItem, "show selector item", S::Ignored, B::No},
    {W::SwitchLanguage, "switch language", S::Ignored, B::No},
    {W::ShowSettingProgress, "show setting progress", S::Ignored, B::No},
    {W::KeyCaptureHook, "key capture hook", S::Ignored, B::No},
    {W::RawKey, "raw key", S::Ignored, B::No},
    {W::DpiChanged, "DPI changed", S::Ignored, B::No},
    {W::TrayIcon, "tray icon", S::Ignored, B::No},
    {W::MenuClick, "menu click", S::Ignored, B::No},
    // Awake, the window's timer handler and the controls' timers take it.
    {W::Timer, "timer", S::Ignored, B::Yes},
    {W::CopyData, "copy data", S::Ignored, B::No},
    {W::DisplayChange, "display change", S::Ignored, B::No},
}};

// Runs at compile time: a missing or misplaced row makes some row's message differ from its index
// and stops the build.
constexpr bool RowsInEnumOrder() {
    for (size_t i = 0; i < kRows.size(); ++i) {
        if (static_cast<size_t>(kRows[i].message) != i)
            return false;
    }
    return true;
}
static_assert(RowsInEnumOrder(), "one row per message, in the enum's order");

}  // namespace

std::span<const MessageRow> MessageRows() {
    return kRows;
}

const MessageRow& RowOf(WindowMessage message) {
    return kRows[static_cast<size_t>(message)];
}

// The registered cases load the atomic at call time, so a call before registration, or after it
// failed, gives nothing instead of 0. SettingsForward reads the first GUID slot,
// HostLightingControl the third and DaruVivoReport the fourth.
std::optional<uint32_t> NumberOf(WindowMessage message) {
    auto registered = [](uint32_t number) -> std::optional<uint32_t> {
        if (number == 0)
            return std::nullopt;
        return number;
    };
    switch (message) {
        case W::Close:
            return platform::kMsgClose;
        case W::HideUntilActivated:
            return kMsgHideUntilActivated;
        case W::Activate:
            return platform::kMsgActivate;
        case W::MouseHover:
            return ui::kMsgMouseHover;
        case W::MouseLeave:
            return ui::kMsgMouseLeave;
        case W::Activation:
            return registered(Messages().activation.load());
        case W::SettingsForward:
            return registered(Messages().guid[0].load());
        case W::HostLightingControl:
            return registered(Messages().guid[2].load());
        case W::DaruVivoReport:
            return registered(Messages().guid[3].load());
        case W::PowerBroadcast:
            return kMsgPowerBroadcast;
        case W::DeviceAttach:
            return kMsgDeviceAttach;
        case W::DeviceDetach:
            return kMsgDeviceDetach;
        case W::OpenSettingsCentred:
            return kMsgOpenSettingsCentred;
        case W::ClearSetButtonImage:
            return kMsgClearSetButtonImage;
        case W::ShowSelectorItem:
            return kMsgShowSelectorItem;
        case W::SwitchLanguage:
            return kMsgSwitchLanguage;
        case W::ShowSettingProgress:
            return kMsgShowSettingProgress;
        case W::KeyCaptureHook:
            return kMsgKeyCaptureHook;
        case W::RawKey:
            return ui::kMsgRawKey;
        case W::DpiChanged:
            return ui::kMsgDpiChanged;
        case W::TrayIcon:
            return kMsgTrayIcon;
        case W::MenuClick:
            return ui::kMsgMenuClick;
        case W::Timer:
            return platform::kMsgTimer;
        case W::CopyData:
            return platform::kMsgCopyData;
        case W::DisplayChange:
            return ui::kMsgDisplayChange;
        // Count is no message; it and any value outside the enum end in nothing below.
        case W::Count:
            break;
    }
    return std::nullopt;
}

// A linear search over every row, calling NumberOf for each, so registered numbers are compared as
// they stand now; the first matching row wins. Example: 0x0C12 matches the DeviceAttach row.
std::optional<WindowMessage> MessageOfNumber(uint32_t number) {
    // Number 0 is never looked up; it returns nothing at once.
    if (number == 0)
        return std::nullopt;
    for (const MessageRow& row : kRows) {
        if (NumberOf(row.message) == number)
            return row.message;
    }
    return std::nullopt;
}

}  // namespace routing
