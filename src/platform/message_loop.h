#pragma once

// The UI thread's loop: posted and sent messages to registered targets, posted
// tasks, and timers by (target, id). Timers deliver kMsgTimer with the timer id
// as wParam.
//
// The loop runs on its own (Run), or is driven by an outer event loop through
// the wake hook, RunPending and NextTimerUs (the Qt backend does this), or by a
// test on a virtual clock (TestMessageLoop).

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/sync.h"

namespace platform {

enum class TimerMode { Repeating, OneShot };

class MessageLoop {
public:
    // The loop belongs to the thread that creates it (or later calls Run).
    explicit MessageLoop(IClock& clock = CurrentClock());
    virtual ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // Targets are registered and unregistered on the loop's thread. Unregistering
    // kills the target's timers; messages still queued for it are dropped.
    WindowHandle Register(IMessageTarget* target);
    void Unregister(WindowHandle handle);
    bool IsRegistered(WindowHandle handle) const;

    // From any thread. false when the target is unknown or the loop has quit.
    bool Post(WindowHandle target, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    bool PostTask(std::function<void()> task);

    // On the loop's thread the target is called at once. From another thread the
    // caller blocks until the loop has handled the message, until `cancel` is set,
    // or until the loop shuts down; those last two return 0. A send cancelled
    // before the loop took it is never handled.
    intptr_t Send(WindowHandle target, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0,
                  Event* cancel = nullptr);

    // From any thread. Setting an existing (target, id) restarts it.
    void SetTimer(WindowHandle target, uintptr_t id, uint32_t intervalMs,
                  TimerMode mode = TimerMode::Repeating);
    void KillTimer(WindowHandle target, uintptr_t id);
    bool HasTimer(WindowHandle target, uintptr_t id) const;

    // Ends Run with the code; releases blocked senders and refuses new work.
    void Quit(int code = 0);
    bool QuitRequested() const EXCLUDES(m_mutex);
    int QuitCode() const;
    // Releases every blocked sender and makes further cross-thread sends return 0
    // at once; used before joining worker threads that may be sending.
    void ReleaseSenders() EXCLUDES(m_mutex);

    // Runs the loop on the calling thread until Quit; returns the quit code.
    int Run();
    // Handles what is queued now and fires the timers that are due; returns the
    // number of items handled.
    size_t RunPending() EXCLUDES(m_mutex);
    // Handles work as it arrives (from other threads too) until `done` holds or
    // the real-time limit passes; true when `done` held.
    bool PumpUntil(const std::function<bool()>& done, Millis limit);
    // Due time of the earliest timer.
    std::optional<int64_t> NextTimerUs() const EXCLUDES(m_mutex);

    // Called from any thread whenever new work arrives or timers change.
    void SetWakeHook(std::function<void()> hook);

    // Work in flight on another thread whose outcome will be posted here (a
    // device's command queue holds it while it has requests). The program's
    // loop only counts it; a test loop lets it finish before its virtual
    // time moves on. From any thread.
    void HoldWork() { m_heldWork.fetch_add(1); }
    void ReleaseWork();
    int HeldWork() const { return m_heldWork.load(); }
    bool IsLoopThread() const { return std::this_thread::get_id() == m_thread.load(); }
    IClock& Clock() const { return m_clock; }

private:
    struct Item {
        WindowHandle target = kNoWindow;
        uint32_t msg = 0;
        uintptr_t wParam = 0;
        intptr_t lParam = 0;
        std::function<void()> task;
    };
    struct SendRecord {
        Item item;
        Event done{Event::ResetMode::Manual};
        // Written and read with the loop's m_mutex held: a cancelled sender may
        // read it while the handler is still running.
        intptr_t result = 0;
    };
    struct Timer {
        int64_t dueUs = 0;
        uint32_t intervalMs = 0;
        TimerMode mode = TimerMode::Repeating;
        uint64_t seq = 0;
    };
    using TimerKey = std::pair<WindowHandle, uintptr_t>;

    // Handlers and the wake hook call back into the loop: never with m_mutex held.
    intptr_t Dispatch(const Item& item) EXCLUDES(m_mutex);
    bool FireOneDueTimer() EXCLUDES(m_mutex);
    // One round over what is queued, with the lists it swaps them into.
    size_t RunRound(std::deque<std::shared_ptr<SendRecord>>& sends, std::deque<Item>& posted)
        EXCLUDES(m_mutex);
    void Wake() EXCLUDES(m_mutex);
    std::optional<int64_t> EarliestTimerUs() const REQUIRES(m_mutex);
    // Until new work arrives (or Quit), at most until the deadline if there is one.
    void WaitForWork(UniqueLock& lock,
                     std::optional<std::chrono::steady_clock::time_point> deadline)
        REQUIRES(m_mutex);

    IClock& m_clock;
    std::atomic<std::thread::id> m_thread;

    mutable Mutex m_mutex;
    ConditionVariable m_cv;
    std::unordered_map<WindowHandle, IMessageTarget*> m_targets GUARDED_BY(m_mutex);
    WindowHandle m_nextHandle GUARDED_BY(m_mutex) = 1;
    std::deque<Item> m_posted GUARDED_BY(m_mutex);
    std::deque<std::shared_ptr<SendRecord>> m_sends GUARDED_BY(m_mutex);
    std::map<TimerKey, Timer> m_timers GUARDED_BY(m_mutex);
    uint64_t m_timerSeq GUARDED_BY(m_mutex) = 0;
    bool m_quit GUARDED_BY(m_mutex) = false;
    bool m_sendersReleased GUARDED_BY(m_mutex) = false;
    int m_quitCode GUARDED_BY(m_mutex) = 0;
    uint64_t m_workVersion GUARDED_BY(m_mutex) = 0;
    std::function<void()> m_wakeHook GUARDED_BY(m_mutex);
    std::atomic<int> m_heldWork{0};

    // The loop thread's own: reused between rounds so a steady loop does not
    // allocate (a nested round takes its own).
    std::deque<Item> m_scratchPosted;
    std::deque<std::shared_ptr<SendRecord>> m_scratchSends;
    int m_roundDepth = 0;
};

// A loop on a virtual clock for tests: time moves only through Advance.
class TestMessageLoop : public MessageLoop {
public:
    explicit TestMessageLoop(VirtualClock& clock);
    // Moves the clock forward, firing due timers in time order and handling
    // posted messages on the way. Work held elsewhere (HoldWork) finishes, in
    // real time, before each step: in virtual time a device answers at once.
    void Advance(int64_t ms);
    // Handles what is posted until no work is held (bounded in real time);
    // false when some is still held.
    bool FinishHeldWork();
    // Whether Advance (and a test's input) waits for held work; off, a test
    // sees the window while devices are still at work.
    void SetFinishesHeldWork(bool on) { m_finishesHeldWork = on; }
    bool FinishesHeldWork() const { return m_finishesHeldWork; }

private:
    VirtualClock& m_virtualClock;
    bool m_finishesHeldWork = true;
};

}  // namespace platform
