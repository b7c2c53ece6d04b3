#pragma once

// Router: the handlers the Parts bind to the route targets, window messages
// and window timers of the main window, and the dispatch through the tables.
// A target nobody has bound is traced once and does nothing.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "routing/route_table.h"
#include "routing/window_table.h"
#include "ui/event.h"

namespace ui {
class CControlUI;
struct MenuCommand;
}  // namespace ui

namespace routing {

// What reached a route target.
struct Routed {
    RouteTarget target;
    std::string_view type;                  // the notification's type, or "menu" for a menu item
    std::string_view sender;                // the control's or the menu item's name
    int number = -1;                        // the number after a numbered name
    ui::TNotifyUI* notify = nullptr;        // null for menu items
    const ui::MenuCommand* menu = nullptr;  // null for notifications
};

using RouteHandler = std::function<void(const Routed&)>;
// `handled` starts as the message row says (false where the window's base
// handling follows); a handler may change it.
using MessageHandler = std::function<intptr_t(uintptr_t wParam, intptr_t lParam, bool& handled)>;
using TimerHandler = std::function<void()>;

inline constexpr std::string_view kMenuType = "menu";

class Router {
public:
    // Binding a target again replaces its handler.
    void Bind(RouteTarget target, RouteHandler handler);
    void Bind(WindowMessage message, MessageHandler handler);
    void Bind(WindowTimer timer, TimerHandler handler);
    bool IsBound(RouteTarget target) const;
    bool IsBound(WindowMessage message) const;

    // Finds the row the notification matches and calls its target's handler.
    // `isTitleBar(name, sender)` tells whether the sender is the window's own
    // title-bar control of that name. The target reached, if any.
    using TitleBarCheck = std::function<bool(std::string_view, const ui::CControlUI*)>;
    std::optional<RouteTarget> Route(std::span<const NotifyRoute> routes, ui::TNotifyUI& msg,
                                     const TitleBarCheck& isTitleBar);
    std::optional<RouteTarget> RouteMenu(const ui::MenuCommand& command);

    // A window message: nothing when the number is none of the window's;
    // otherwise the result, with `handled` set. While `awake` is false the
    // rows that sleep are swallowed.
    std::optional<intptr_t> Dispatch(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool awake,
                                     bool& handled);
    // A window timer: false when the id is none of the window's timers or
    // nobody bound it.
    bool Fire(uintptr_t timerId);

private:
    void Call(const Routed& routed);
    void TraceUnbound(size_t bit, std::string_view what, std::string_view name);

    std::array<RouteHandler, kRouteTargetCount> m_routes;
    std::array<MessageHandler, kWindowMessageCount> m_messages;
    struct TimerBinding {
        WindowTimer timer;
        TimerHandler handler;
    };
    std::vector<TimerBinding> m_timers;
    // Which unbound targets and messages were already traced.
    std::bitset<kRouteTargetCount + kWindowMessageCount> m_traced;
};

}  // namespace routing
