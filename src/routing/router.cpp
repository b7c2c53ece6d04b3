/*
 * Keeps the handlers bound to route targets, window messages and timers, and calls them. Route and
 * RouteMenu turn a notification or menu item into a target through the route tables and pass it to
 * Call. Dispatch looks a message number up in its row and calls that message's handler, and Fire
 * calls the handler bound to a timer id. Unbound targets and messages are traced once each through
 * a shared bitset.
 */
#include "routing/router.h"

#include <string>

#include "platform/trace.h"
#include "ui/control.h"
#include "ui/menu.h"

namespace routing {

// Rebinding replaces the earlier handler. An index past the table is dropped without a trace.
void Router::Bind(RouteTarget target, RouteHandler handler) {
    const size_t index = static_cast<size_t>(target);
    if (index < m_routes.size())
        m_routes[index] = std::move(handler);
}

void Router::Bind(WindowMessage message, MessageHandler handler) {
    const size_t index = static_cast<size_t>(message);
    if (index < m_messages.size())
        m_messages[index] = std::move(handler);
}

// Timers live in a list searched linearly, so a timer bound twice keeps one entry holding the
// newer handler.
void Router::Bind(WindowTimer timer, TimerHandler handler) {
    for (TimerBinding& binding : m_timers) {
        if (binding.timer == timer) {
            binding.handler = std::move(handler);
            return;
        }
    }
    m_timers.push_back({timer, std::move(handler)});
}

bool Router::IsBound(RouteTarget target) const {
    const size_t index = static_cast<size_t>(target);
    return index < m_routes.size() && static_cast<bool>(m_routes[index]);
}

bool Router::IsBound(WindowMessage message) const {
    const size_t index = static_cast<size_t>(message);
    return index < m_messages.size() && static_cast<bool>(m_messages[index]);
}

// Targets use bits from 0 and messages use bits from kRouteTargetCount on, so both share one set.
// Each bit is traced at most once, and a bit past the set's size is never traced.
void Router::TraceUnbound(size_t bit, std::string_view what, std::string_view name) {
    if (bit >= m_traced.size() || m_traced.test(bit))
        return;
    m_traced.set(bit);
    platform::Trace("ROUTER nothing serves the " + std::string(what) + " " + std::string(name) +
                    " yet");
}

void Router::Call(const Routed& routed) {
    const size_t index = static_cast<size_t>(routed.target);
    if (index >= m_routes.size())
        return;
    if (!m_routes[index]) {
        TraceUnbound(index, "target", TargetName(routed.target));
        return;
    }
    // A copy: the handler may bind again while it runs.
    const RouteHandler handler = m_routes[index];
    handler(routed);
}

// The first row matching both type and sender wins, and its target is returned even when nothing
// is bound to it; Call only traces that case. The number stays -1 unless a Numbered row matched,
// and a TitleBar row never matches when no check is given.
std::optional<RouteTarget> Router::Route(std::span<const NotifyRoute> routes, ui::TNotifyUI& msg,
                                         const TitleBarCheck& isTitleBar) {
    if (msg.pSender == nullptr)
        return std::nullopt;
    const std::string& name = msg.pSender->GetName();
    for (const NotifyRoute& route : routes) {
        if (route.type != msg.sType)
            continue;
        int number = -1;
        switch (route.match) {
            case SenderMatch::Exact:
                if (name != route.sender)
                    continue;
                break;
            case SenderMatch::Numbered:
                number = NumberAfter(name, route.sender);
                if (number < 0)
                    continue;
                break;
            case SenderMatch::TitleBar:
                if (name != route.sender || !isTitleBar || !isTitleBar(route.sender, msg.pSender))
                    continue;
                break;
        }
        Call({route.target, msg.sType, name, number, &msg, nullptr});
        return route.target;
    }
    return std::nullopt;
}

std::optional<RouteTarget> Router::RouteMenu(const ui::MenuCommand& command) {
    for (const MenuRoute& route : MenuRoutes()) {
        if (route.item != command.name)
            continue;
        Call({route.target, kMenuType, command.name, -1, nullptr, &command});
        return route.target;
    }
    return std::nullopt;
}

std::optional<intptr_t> Router::Dispatch(uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                         bool awake, bool& handled) {
    const std::optional<WindowMessage> message = MessageOfNumber(msg);
    if (!message)
        return std::nullopt;
    const MessageRow& row = RowOf(*message);
    handled = true;
    if (!awake && row.asleep == WhileAsleep::Ignored)
        return 0;  // the system is going to sleep: nothing of this is acted on
    // The row decides whether the base window procedure still runs. The handler receives this
    // value as a default through the reference and may change it, and an unbound message returns 0
    // with that default in place.
    handled = row.thenBase == ThenBase::No;
    const size_t index = static_cast<size_t>(*message);
    if (!m_messages[index]) {
        TraceUnbound(kRouteTargetCount + index, "message", row.name);
        return 0;
    }
    const MessageHandler handler = m_messages[index];
    return handler(wParam, lParam, handled);
}

// Only the first binding with a matching id and a non-empty handler runs. Returns false when no
// bound timer has this id.
bool Router::Fire(uintptr_t timerId) {
    for (const TimerBinding& binding : m_timers) {
        if (TimerId(binding.timer) != timerId || !binding.handler)
            continue;
        const TimerHandler handler = binding.handler;
        handler();
        return true;
    }
    return false;
}

}  // namespace routing
