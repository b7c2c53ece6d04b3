#include "ui/qt/qt_loop_driver.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/trace.h"

namespace ui::qt {

namespace {

// Without an eventfd nothing tells the UI thread of work from other threads:
// it looks this often instead.
constexpr int64_t kLookWithoutWakeMs = 16;

}  // namespace

// Other threads wake the UI thread by writing to an eventfd it watches, not by
// posting to Qt: nothing of Qt's crosses threads, so the hand-over is plain to
// ThreadSanitizer (Qt's own locks are not) and a wake-up allocates nothing.
QtLoopDriver::QtLoopDriver(platform::MessageLoop& loop)
    : m_loop(loop),
      m_wake(std::make_shared<platform::UniqueFd>(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { Pump(); });
    if (*m_wake) {
        m_woken = std::make_unique<QSocketNotifier>(m_wake->Get(), QSocketNotifier::Read);
        connect(m_woken.get(), &QSocketNotifier::activated, this, [this] { Pump(); });
        m_loop.SetWakeHook([wake = m_wake] {
            const uint64_t one = 1;
            (void)!::write(wake->Get(), &one, sizeof one);
        });
    } else {
        platform::Trace("qt loop: no eventfd; work from other threads is looked for every 16 ms");
    }
    // Work queued before the driver existed.
    QMetaObject::invokeMethod(
        this, [this] { Pump(); }, Qt::QueuedConnection);
}

QtLoopDriver::~QtLoopDriver() {
    m_loop.SetWakeHook({});
}

void QtLoopDriver::Pump() {
    // Emptied before the round: a wake-up that comes during it is another round.
    if (*m_wake) {
        uint64_t wakeUps = 0;
        (void)!::read(m_wake->Get(), &wakeUps, sizeof wakeUps);
    }
    m_loop.RunPending();
    if (m_loop.QuitRequested()) {
        m_timer.stop();
        QCoreApplication::exit(m_loop.QuitCode());
        return;
    }
    ArmTimer();
}

void QtLoopDriver::ArmTimer() {
    std::optional<int64_t> waitMs;
    if (const std::optional<int64_t> next = m_loop.NextTimerUs()) {
        const int64_t waitUs = *next - m_loop.Clock().NowUs();
        waitMs = waitUs <= 0 ? 0 : (waitUs + 999) / 1000;
    }
    if (!*m_wake) {
        waitMs = std::min(waitMs.value_or(kLookWithoutWakeMs), kLookWithoutWakeMs);
    }
    if (!waitMs) {
        m_timer.stop();
        return;
    }
    m_timer.start(static_cast<int>(std::min<int64_t>(*waitMs, int64_t{24} * 3600 * 1000)));
}

}  // namespace ui::qt
