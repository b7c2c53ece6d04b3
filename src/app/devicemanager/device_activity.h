#pragma once

// DeviceActivity: what the window shows of the devices' command queues. While
// a device works on something the user asked (a setting, a key, a profile),
// the status line names it and "setting_progress" sweeps; once the device
// has taken it the status line says so; when a device does not take what was
// sent, the status line says so until its next work goes through. The window itself never waits for
// a device: this is all it shows.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "catalog/device_catalog.h"
#include "devices/command_queue.h"
#include "routing/window_part.h"

namespace devicemanager {

// How soon the busy sign shows (quick work never flickers it) and how fast
// the progress sweeps, in ticks of one timer.
inline constexpr uint32_t kActivityTickMs = 80;
inline constexpr int kActivityShowAfterTicks = 2;
inline constexpr int kActivitySweepStep = 8;

class DeviceActivity {
public:
    explicit DeviceActivity(routing::IWindowContext& window);
    DeviceActivity(const DeviceActivity&) = delete;
    DeviceActivity& operator=(const DeviceActivity&) = delete;

    // The listener of a kind's queue; `nameText` is the language text that
    // names the kind to the user.
    devices::IQueueListener& ListenerOf(catalog::DeviceKind kind);
    void SetName(catalog::DeviceKind kind, std::string nameText);

    // The window's activity timer ticked.
    void OnTick();
    // The interface language changed: the status line is said again.
    void Show();

    bool Busy() const;
    // The kind whose failure the status line tells, if any.
    const catalog::DeviceKind* Failed() const { return m_failed ? &m_failedKind : nullptr; }

private:
    struct KindListener final : devices::IQueueListener {
        DeviceActivity* owner = nullptr;
        catalog::DeviceKind kind = catalog::DeviceKind::Keyboard;
        void OnQueueBusy(bool busy) override { owner->OnBusy(kind, busy); }
        void OnRequestFailed(devices::RequestKind request, int code) override {
            owner->OnFailed(kind, request, code);
        }
    };
    struct KindState {
        KindListener listener;
        std::string nameText;
        bool busy = false;
        bool failedThisStretch = false;
    };

    void OnBusy(catalog::DeviceKind kind, bool busy);
    void OnFailed(catalog::DeviceKind kind, devices::RequestKind request, int code);
    KindState& StateOf(catalog::DeviceKind kind);
    std::string Text(std::string_view id, const std::string& nameText) const;
    // The kind whose page the window shows (whose work having gone through
    // is worth saying).
    std::optional<catalog::DeviceKind> ShownKind() const;

    routing::IWindowContext& m_window;
    std::array<KindState, catalog::kKindCount> m_kinds{};
    int m_ticks = 0;
    bool m_shown = false;
    bool m_failed = false;
    catalog::DeviceKind m_failedKind = catalog::DeviceKind::Keyboard;
    // The last stretch of work went through, on this kind.
    bool m_done = false;
    catalog::DeviceKind m_doneKind = catalog::DeviceKind::Keyboard;
};

}  // namespace devicemanager
