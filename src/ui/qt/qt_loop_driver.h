#pragma once

// Runs the program's message loop inside Qt's event loop: posted messages,
// cross-thread sends and timers keep their meaning, and Qt's loop sleeps until
// the next timer is due instead of polling.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "platform/message_loop.h"
#include "platform/unique_fd.h"

namespace ui::qt {

class QtLoopDriver : public QObject {
public:
    explicit QtLoopDriver(platform::MessageLoop& loop);
    ~QtLoopDriver() override;
    QtLoopDriver(const QtLoopDriver&) = delete;
    QtLoopDriver& operator=(const QtLoopDriver&) = delete;

private:
    void Pump();
    void ArmTimer();

    platform::MessageLoop& m_loop;
    // An eventfd other threads write to when work arrives; shared with the wake
    // hook, a copy of which may still run after the driver is gone.
    std::shared_ptr<platform::UniqueFd> m_wake;
    std::unique_ptr<QSocketNotifier> m_woken;
    QTimer m_timer;
};

}  // namespace ui::qt
