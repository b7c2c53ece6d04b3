/*
 * Turns the devices' queue callbacks into the status line and the progress sweep. Each catalog
 * kind has one KindState, whose KindListener tags queue callbacks with that kind and forwards them
 * to OnBusy and OnFailed. A repeating window timer drives OnTick while any kind is busy. Show then
 * picks the status line by priority: a failure first, then the busy sign once it has waited long
 * enough, then a finished stretch on the page on screen, else the ready text.
 */
#include "app/devicemanager/device_activity.h"

#include <algorithm>

#include "devices/norvalis_usb_device.h"
#include "platform/trace.h"
#include "ui/controls.h"
#include "ui/resource_manager.h"

namespace devicemanager {

namespace {

constexpr std::string_view kProgress = "setting_progress";
constexpr std::string_view kStatusText = "main_status_text";
constexpr std::string_view kReadyText = "main_status_ready";
constexpr std::string_view kBusyText = "main_status_busy";
constexpr std::string_view kFailedText = "main_status_failed";
constexpr std::string_view kDoneText = "main_status_done";
// The status line's own colour, and the one of a device that did not answer.
constexpr uint32_t kStatusColour = 0xFF6B717C;
constexpr uint32_t kFailedColour = 0xFFE5343F;

}  // namespace

// Listeners keep a pointer back to this object, which is why copying is deleted; state i is paired
// with catalog row i.
DeviceActivity::DeviceActivity(routing::IWindowContext& window) : m_window(window) {
    for (size_t i = 0; i < m_kinds.size(); ++i) {
        m_kinds[i].listener.owner = this;
        m_kinds[i].listener.kind = catalog::kKinds[i].kind;
    }
}

// An index past the array is clamped to the last state, so it never reads outside m_kinds.
DeviceActivity::KindState& DeviceActivity::StateOf(catalog::DeviceKind kind) {
    return m_kinds[std::min(catalog::KindIndex(kind), m_kinds.size() - 1)];
}

devices::IQueueListener& DeviceActivity::ListenerOf(catalog::DeviceKind kind) {
    return StateOf(kind).listener;
}

void DeviceActivity::SetName(catalog::DeviceKind kind, std::string nameText) {
    StateOf(kind).nameText = std::move(nameText);
}

bool DeviceActivity::Busy() const {
    return std::any_of(m_kinds.begin(), m_kinds.end(), [](const KindState& k) { return k.busy; });
}

void DeviceActivity::OnBusy(catalog::DeviceKind kind, bool busy) {
    KindState& state = StateOf(kind);
    state.busy = busy;
    if (busy) {
        state.failedThisStretch = false;
        m_done = false;
        if (m_ticks == 0)
            m_window.SetTimer(routing::WindowTimer::DeviceActivity, kActivityTickMs,
                              platform::TimerMode::Repeating);
        // A non-zero count marks the timer as running, so a second kind going busy does not start
        // it again; Show is not called here, so quick work never shows the busy sign.
        m_ticks = std::max(m_ticks, 1);
        return;
    }
    // A stretch of work that went through clears what was said of this device,
    // and says it went through.
    if (!state.failedThisStretch) {
        // A failure reported for some other kind stays on the status line.
        if (m_failed && m_failedKind == kind)
            m_failed = false;
        m_done = true;
        m_doneKind = kind;
    }
    // When the last busy kind finishes, the timer stops and the sweep is hidden before the line is
    // said again.
    if (!Busy()) {
        m_window.KillTimer(routing::WindowTimer::DeviceActivity);
        m_ticks = 0;
        m_shown = false;
    }
    Show();
}

void DeviceActivity::OnFailed(catalog::DeviceKind kind, devices::RequestKind request, int code) {
    platform::TraceF("DEVICES %s did not take request %d (%d)", catalog::Kind(kind).folderName,
                     static_cast<int>(request), code);
    // Marking the stretch means its end neither claims success nor clears this failure; a later
    // failure of another kind replaces the kind the line names.
    StateOf(kind).failedThisStretch = true;
    m_failed = true;
    m_failedKind = kind;
    Show();
}

void DeviceActivity::OnTick() {
    // A tick that arrives after everything went idle stops the timer.
    if (!Busy()) {
        m_window.KillTimer(routing::WindowTimer::DeviceActivity);
        m_ticks = 0;
        return;
    }
    ++m_ticks;
    // OnBusy leaves the count at 1, so with a threshold of 2 the second tick (count 3, about 160
    // ms in) shows the busy sign.
    if (m_ticks > kActivityShowAfterTicks && !m_shown) {
        m_shown = true;
        Show();
    }
    if (auto* progress = dynamic_cast<ui::CProgressUI*>(m_window.FindControl(kProgress)))
        progress->SetValue((m_ticks * kActivitySweepStep) % (progress->GetMaxValue() + 1));
}

std::string DeviceActivity::Text(std::string_view id, const std::string& nameText) const {
    ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
    // Without a resource manager the id itself is shown, and the name text as given; only the
    // first "%s" is replaced.
    std::string text = resources != nullptr ? resources->GetText(id) : std::string(id);
    const std::string name =
        resources != nullptr && !nameText.empty() ? resources->GetText(nameText) : nameText;
    // The language file is data: its text is never used as a format.
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

std::optional<catalog::DeviceKind> DeviceActivity::ShownKind() const {
    const devices::CNorvalisUSBDevice* device = m_window.CurrentDevice();
    if (device == nullptr)
        return std::nullopt;
    return device->Model().GetKind();
}

void DeviceActivity::Show() {
    if (ui::CControlUI* progress = m_window.FindControl(kProgress))
        progress->SetVisible(m_shown);
    ui::CControlUI* status = m_window.FindControl(kStatusText);
    if (status == nullptr)
        return;
    // When several kinds are busy, the line names the first in catalog order.
    const KindState* busy = nullptr;
    for (const KindState& k : m_kinds) {
        if (k.busy) {
            busy = &k;
            break;
        }
    }
    status->SetResourceText(false);
    if (m_failed) {
        status->SetText(Text(kFailedText, StateOf(m_failedKind).nameText));
        status->SetTextColor(kFailedColour);
    } else if (m_shown && busy != nullptr) {
        status->SetText(Text(kBusyText, busy->nameText));
        status->SetTextColor(kStatusColour);
    } else if (m_done && busy == nullptr && ShownKind() == m_doneKind) {
        status->SetText(Text(kDoneText, StateOf(m_doneKind).nameText));
        status->SetTextColor(kStatusColour);
    } else {
        status->SetText(Text(kReadyText, {}));
        status->SetTextColor(kStatusColour);
    }
}

}  // namespace devicemanager
