/*
 * Routes a notification to handlers registered by notification type and, optionally, by sender
 * name. NotifyPump first looks up the message's virtual-window name and hands the message to the
 * pump registered under that name. Otherwise LoopDispatch runs each matching entry in registration
 * order.
 */
#include "ui/notify_pump.h"

#include "ui/control.h"

namespace ui {

void CNotifyPump::OnNotify(std::string_view type, Handler handler) {
    m_entries.push_back({std::string(type), {}, std::move(handler)});
}

void CNotifyPump::OnNotify(std::string_view type, std::string_view senderName, Handler handler) {
    m_entries.push_back({std::string(type), std::string(senderName), std::move(handler)});
}

bool CNotifyPump::AddVirtualWnd(std::string_view name, CNotifyPump* pump) {
    if (pump == nullptr || name.empty())
        return false;
    // emplace leaves an existing mapping untouched, so registering a name twice returns false and
    // keeps the first pump.
    return m_virtualWnds.emplace(std::string(name), pump).second;
}

bool CNotifyPump::RemoveVirtualWnd(std::string_view name) {
    return m_virtualWnds.erase(std::string(name)) != 0;
}

bool CNotifyPump::NotifyPump(TNotifyUI& msg) {
    if (!msg.sVirtualWnd.empty()) {
        auto it = m_virtualWnds.find(msg.sVirtualWnd);
        // A name mapped to this same pump falls through to the local loop instead of recursing
        // into itself.
        if (it != m_virtualWnds.end() && it->second != this) {
            return it->second->LoopDispatch(msg);
        }
    }
    return LoopDispatch(msg);
}

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
    bool handled = false;
    // A handler may add entries; index-based so growth is safe.
    for (size_t i = 0; i < m_entries.size(); ++i) {  // NOLINT(modernize-loop-convert)
        const Entry& e = m_entries[i];
        if (e.type != msg.sType)
            continue;
        // An entry with a sender name matches only a sender carrying exactly that name; a null
        // sender never matches it.
        if (!e.sender.empty() && (msg.pSender == nullptr || msg.pSender->GetName() != e.sender)) {
            continue;
        }
        // The handler is copied before the call because a handler that adds entries can reallocate
        // m_entries and leave e dangling.
        Handler h = e.handler;
        h(msg);
        handled = true;
    }
    return handled;
}

}  // namespace ui
