#pragma once

// The main window's routing table: which route target a control's
// notification, or a tray-menu item, reaches. The table says where things go;
// the Parts bind the handlers of the targets they serve (Router).

#include <cstdint>
#include <span>
#include <string_view>

namespace routing {

// Everything a notification or a menu item can be routed to.
enum class RouteTarget : uint8_t {
    // The window itself: title bar, notices, host lighting.
    CloseButton,
    MinimizeButton,
    MaximizeButton,
    RestoreButton,
    SkinButton,
    SetButton,
    NoDeviceOk,
    ControlLightStatus,
    SystemDeviceSettings,
    // The device manager.
    DeviceSelect,
    DeviceStep,
    DeviceSynchronise,
    // The hook bridge.
    KeyCaptureEditEntered,
    KeyCaptureEditLeft,
    // The device pages and their panels.
    MouseSettings,
    MouseDpiDrag,
    KeyboardSettings,
    ShootingEditor,
    HeadsetPanels,
    KeyAssignment,
    PageTab,
    LightingChange,
    AudioLighting,
    CustomLighting,
    MacroEditor,
    MacroStepMenu,
    MouseSelectionEnd,
    EqualiserPresets,
    // The commands.
    ProfileCombo,
    KeyClick,
    ColourOption,
    ColourButton,
    AudioColourOption,
    DpiColourOption,
    DefaultButton,
    ResetRepeat,
    ProfileCommand,
    KeyCommand,
    MacroCommand,
    ShootingCommand,
    LightingCommand,
    EqualiserCommand,
    ProfileSpread,
    MacroMoveInsert,
    AudioBackgroundOff,
    MusicSetting,
    // Tray-menu items.
    ExitMenu,
    AboutWindow,
    SettingsWindow,
    MacroMenuItem,
    Count,
};

inline constexpr size_t kRouteTargetCount = static_cast<size_t>(RouteTarget::Count);

// The target's name, for traces and test failures.
std::string_view TargetName(RouteTarget target);

// How a row matches the sender's name.
enum class SenderMatch : uint8_t {
    Exact,     // the whole name
    Numbered,  // the name followed by a decimal number
    TitleBar,  // the window's own title-bar control of that name
};

struct NotifyRoute {
    std::string_view type;
    std::string_view sender;
    SenderMatch match;
    RouteTarget target;
};

// Notifications other than clicks, in matching order.
std::span<const NotifyRoute> NotifyRoutes();
// Clicks: the close button and the title bar first, then numbered names,
// then the other names.
std::span<const NotifyRoute> ClickRoutes();

struct MenuRoute {
    std::string_view item;
    RouteTarget target;
};
// The tray menu's and the macro editor's menu items.
std::span<const MenuRoute> MenuRoutes();

// Notifications the main window drops before anybody sees them.
inline constexpr std::string_view kNotifyWallpaperRemove = "click_wpremove";
inline constexpr std::string_view kNotifyWallpaperEdit = "click_wpedit";

// The number after `prefix` in `name`, or -1 when the rest is not a decimal
// number of at most nine digits.
int NumberAfter(std::string_view name, std::string_view prefix);

}  // namespace routing
