/*
 * Runs windows' messages, tasks and timers on one thread: other threads queue items under m_mutex
 * and wake the loop, and the loop thread takes each queue whole in rounds of sends, then posts,
 * then due timers. Send from another thread blocks on an event until the loop writes the result,
 * or until Quit or a cancel event frees it. m_workVersion moves on with every queued change so a
 * waiting loop can tell new work from a spurious wake-up. TestMessageLoop drives the same rounds
 * under a virtual clock, stepping it from timer to timer.
 */
#include "platform/message_loop.h"

#include <algorithm>

#include "platform/trace.h"

namespace platform {

// The constructing thread counts as the loop thread until Run records the thread that runs it.
MessageLoop::MessageLoop(IClock& clock) : m_clock(clock), m_thread(std::this_thread::get_id()) {}

MessageLoop::~MessageLoop() {
    ReleaseSenders();
}

WindowHandle MessageLoop::Register(IMessageTarget* target) {
    ScopedLock lock(m_mutex);
    // Handles come from a counter and are not reused, so a stale handle finds no target rather
    // than another window.
    const WindowHandle handle = m_nextHandle++;
    m_targets.emplace(handle, target);
    return handle;
}

void MessageLoop::Unregister(WindowHandle handle) {
    ScopedLock lock(m_mutex);
    m_targets.erase(handle);
    // Items already queued for the handle stay queued; Dispatch finds no target for them and
    // returns 0.
    std::erase_if(m_timers, [handle](const auto& entry) { return entry.first.first == handle; });
}

bool MessageLoop::IsRegistered(WindowHandle handle) const {
    ScopedLock lock(m_mutex);
    return m_targets.contains(handle);
}

bool MessageLoop::Post(WindowHandle target, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    {
        ScopedLock lock(m_mutex);
        if (m_quit || !m_targets.contains(target)) {
            return false;
        }
        m_posted.push_back(Item{target, msg, wParam, lParam, {}});
        ++m_workVersion;
    }
    // Wake takes m_mutex itself, so it runs after the scope has released it.
    Wake();
    return true;
}

bool MessageLoop::PostTask(std::function<void()> task) {
    {
        ScopedLock lock(m_mutex);
        if (m_quit) {
            return false;
        }
        m_posted.push_back(Item{kNoWindow, 0, 0, 0, std::move(task)});
        ++m_workVersion;
    }
    Wake();
    return true;
}

intptr_t MessageLoop::Send(WindowHandle target, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                           Event* cancel) {
    // On the loop thread the handler runs at once; queuing would wait for a round only this thread
    // could run.
    if (IsLoopThread()) {
        return Dispatch(Item{target, msg, wParam, lParam, {}});
    }
    auto record = std::make_shared<SendRecord>();
    record->item = Item{target, msg, wParam, lParam, {}};
    {
        ScopedLock lock(m_mutex);
        if (m_quit || m_sendersReleased || !m_targets.contains(target)) {
            return 0;
        }
        m_sends.push_back(record);
        ++m_workVersion;
    }
    Wake();
    bool cancelled = false;
    if (cancel != nullptr) {
        // A nonzero index from WaitForAny is taken as the cancel event having fired.
        cancelled = WaitForAny({&record->done, cancel}, kInfinite) != 0;
    } else {
        record->done.Wait();
    }
    // The loop writes the result before setting `done`; a cancelled send reads 0
    // unless the handler already finished.
    ScopedLock lock(m_mutex);
    if (cancelled) {
        // Withdrawn unless the loop has taken it: what its parameters point at
        // (a copy-data block) belongs to the sender, who is about to go on.
        std::erase(m_sends, record);
    }
    return record->result;
}

void MessageLoop::SetTimer(WindowHandle target, uintptr_t id, uint32_t intervalMs, TimerMode mode) {
    {
        ScopedLock lock(m_mutex);
        // A zero interval becomes 1 ms; e.g. 250 ms set at 10,000,000 us is due at 10,250,000.
        // Setting an existing (target, id) replaces it, restarting its period with a new seq.
        const uint32_t interval = std::max<uint32_t>(intervalMs, 1);
        m_timers[{target, id}] = Timer{m_clock.NowUs() + static_cast<int64_t>(interval) * 1000,
                                       interval, mode, m_timerSeq++};
        ++m_workVersion;
    }
    Wake();
}

void MessageLoop::KillTimer(WindowHandle target, uintptr_t id) {
    ScopedLock lock(m_mutex);
    m_timers.erase({target, id});
}

bool MessageLoop::HasTimer(WindowHandle target, uintptr_t id) const {
    ScopedLock lock(m_mutex);
    return m_timers.contains({target, id});
}

void MessageLoop::Quit(int code) {
    {
        ScopedLock lock(m_mutex);
        // Only the first Quit picks the exit code; later ones still wake everything.
        if (!m_quit) {
            m_quitCode = code;
        }
        m_quit = true;
        ++m_workVersion;
    }
    // Blocked senders are freed at once, and m_sendersReleased keeps later Sends from queuing for
    // rounds that will not run.
    ReleaseSenders();
    m_cv.NotifyAll();
    Wake();
}

bool MessageLoop::QuitRequested() const {
    ScopedLock lock(m_mutex);
    return m_quit;
}

int MessageLoop::QuitCode() const {
    ScopedLock lock(m_mutex);
    return m_quitCode;
}

void MessageLoop::ReleaseSenders() {
    std::deque<std::shared_ptr<SendRecord>> pending;
    {
        ScopedLock lock(m_mutex);
        m_sendersReleased = true;
        pending.swap(m_sends);
    }
    for (auto& record : pending) {
        record->done.Set();
    }
}

void MessageLoop::SetWakeHook(std::function<void()> hook) {
    ScopedLock lock(m_mutex);
    m_wakeHook = std::move(hook);
}

void MessageLoop::Wake() {
    // The hook is copied under the lock and called outside it, so it may call back into the loop.
    std::function<void()> hook;
    {
        ScopedLock lock(m_mutex);
        hook = m_wakeHook;
    }
    m_cv.NotifyAll();
    if (hook) {
        hook();
    }
}

intptr_t MessageLoop::Dispatch(const Item& item) {
    if (item.task) {
        item.task();
        return 0;
    }
    IMessageTarget* target = nullptr;
    {
        // The handler runs outside the lock so it can Post, set timers or unregister.
        ScopedLock lock(m_mutex);
        auto it = m_targets.find(item.target);
        if (it == m_targets.end()) {
            return 0;
        }
        target = it->second;
    }
    return target->HandleMessage(item.msg, item.wParam, item.lParam);
}

bool MessageLoop::FireOneDueTimer() {
    TimerKey key{};
    {
        ScopedLock lock(m_mutex);
        if (m_quit) {
            return false;
        }
        const int64_t now = m_clock.NowUs();
        auto due = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            // Earliest due wins; among equal due times the lower seq, i.e. the timer set or
            // rescheduled first.
            if (it->second.dueUs <= now &&
                (due == m_timers.end() || it->second.dueUs < due->second.dueUs ||
                 (it->second.dueUs == due->second.dueUs && it->second.seq < due->second.seq))) {
                due = it;
            }
        }
        if (due == m_timers.end()) {
            return false;
        }
        key = due->first;
        Timer& timer = due->second;
        if (timer.mode == TimerMode::OneShot) {
            m_timers.erase(due);
        } else {
            // E.g. a 100 ms timer due at 1,000,000 us, fired at now 1,350,000: 1,100,000 is
            // already past, so it moves to 1,450,000. The new due is always after now, so a
            // periodic timer fires at most once per round.
            timer.dueUs += static_cast<int64_t>(timer.intervalMs) * 1000;
            if (timer.dueUs <= now) {
                // Running late: skip the missed periods instead of firing in a burst.
                timer.dueUs = now + static_cast<int64_t>(timer.intervalMs) * 1000;
            }
            timer.seq = m_timerSeq++;
        }
    }
    // One timer per call: its handler may kill or reset others before the next is chosen.
    Dispatch(Item{key.first, kMsgTimer, key.second, 0, {}});
    return true;
}

size_t MessageLoop::RunPending() {
    // Something this round dispatches may run a loop of its own (a modal
    // window shown from a posted task), which handles what comes meanwhile:
    // that nested round takes lists of its own, so this one's are not
    // touched while it walks them.
    if (m_roundDepth > 0) {
        std::deque<std::shared_ptr<SendRecord>> sends;
        std::deque<Item> posted;
        return RunRound(sends, posted);
    }
    ++m_roundDepth;
    const size_t handled = RunRound(m_scratchSends, m_scratchPosted);
    --m_roundDepth;
    return handled;
}

size_t MessageLoop::RunRound(std::deque<std::shared_ptr<SendRecord>>& sends,
                             std::deque<Item>& posted) {
    size_t handled = 0;
    {
        ScopedLock lock(m_mutex);
        // Swapping takes every queued item at once; what arrives during the round waits for the
        // next.
        sends.swap(m_sends);
        posted.swap(m_posted);
    }
    for (auto& record : sends) {
        const intptr_t result = Dispatch(record->item);
        {
            ScopedLock lock(m_mutex);
            // Written under the lock before done is set, matching the locked read in Send.
            record->result = result;
        }
        record->done.Set();
        ++handled;
    }
    sends.clear();
    for (const Item& item : posted) {
        // After Quit the rest of this round's posted items are dropped; its sends were all
        // answered first.
        if (QuitRequested()) {
            break;
        }
        Dispatch(item);
        ++handled;
    }
    posted.clear();
    while (FireOneDueTimer()) {
        ++handled;
    }
    return handled;
}

std::optional<int64_t> MessageLoop::NextTimerUs() const {
    ScopedLock lock(m_mutex);
    return EarliestTimerUs();
}

// The caller must hold m_mutex.
std::optional<int64_t> MessageLoop::EarliestTimerUs() const {
    std::optional<int64_t> next;
    for (const auto& [key, timer] : m_timers) {
        if (!next || timer.dueUs < *next) {
            next = timer.dueUs;
        }
    }
    return next;
}

void MessageLoop::WaitForWork(UniqueLock& lock,
                              std::optional<std::chrono::steady_clock::time_point> deadline) {
    // Every change of work (Quit included) moves the version on.
    const uint64_t version = m_workVersion;
    // Returns when the version moves or the deadline passes; spurious wake-ups wait again.
    while (m_workVersion == version) {
        if (!deadline) {
            m_cv.Wait(lock);
        } else if (!m_cv.WaitUntil(lock, *deadline)) {
            return;
        }
    }
}

int MessageLoop::Run() {
    m_thread = std::this_thread::get_id();
    while (true) {
        RunPending();
        UniqueLock lock(m_mutex);
        if (m_quit) {
            return m_quitCode;
        }
        // Work queued while RunPending ran starts another round without waiting.
        if (!m_posted.empty() || !m_sends.empty()) {
            continue;
        }
        const std::optional<int64_t> next = EarliestTimerUs();
        if (!next) {
            WaitForWork(lock, std::nullopt);
            continue;
        }
        // Timers use m_clock's microseconds, which may be virtual, so only the distance carries
        // over to a steady_clock deadline; a due or late timer skips the wait.
        const int64_t waitUs = *next - m_clock.NowUs();
        if (waitUs > 0) {
            WaitForWork(lock, std::chrono::steady_clock::now() + std::chrono::microseconds(waitUs));
        }
    }
}

bool MessageLoop::PumpUntil(const std::function<bool()>& done, Millis limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        RunPending();
        if (done()) {
            return true;
        }
        UniqueLock lock(m_mutex);
        if (!m_posted.empty() || !m_sends.empty()) {
            continue;
        }
        // Wake at least every few milliseconds so real-time timers are noticed.
        WaitForWork(lock, std::min(deadline, std::chrono::steady_clock::now() + Millis(5)));
        // At the deadline one last round runs, and the answer is whatever done reports then.
        if (std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            RunPending();
            return done();
        }
    }
}

void MessageLoop::ReleaseWork() {
    // Wake lets a PumpUntil waiting on HeldWork see the drop without waiting for its 5 ms tick.
    m_heldWork.fetch_sub(1);
    Wake();
}

TestMessageLoop::TestMessageLoop(VirtualClock& clock) : MessageLoop(clock), m_virtualClock(clock) {}

bool TestMessageLoop::FinishHeldWork() {
    // Long enough for a silent receiver's time-outs; a test that wants to see
    // the window while a device is silent turns the waiting off.
    constexpr Millis kLimit{60'000};
    return PumpUntil([this] { return HeldWork() <= 0; }, kLimit);
}

void TestMessageLoop::Advance(int64_t ms) {
    const int64_t target = m_virtualClock.NowUs() + ms * 1000;
    auto step = [this] {
        RunPending();
        if (m_finishesHeldWork)
            FinishHeldWork();
    };
    step();
    while (true) {
        // The clock jumps to each timer's due time in turn, so handlers see the time they were
        // due; e.g. Advance(250) from 0 with a 100 ms periodic timer fires at 100 and 200 ms, then
        // leaves the clock at 250. Quit stops the walk, and an overdue timer never moves the clock
        // back.
        std::optional<int64_t> next = NextTimerUs();
        if (!next || *next > target || QuitRequested()) {
            break;
        }
        if (*next > m_virtualClock.NowUs()) {
            m_virtualClock.SetUs(*next);
        }
        step();
    }
    m_virtualClock.SetUs(target);
    step();
}

}  // namespace platform
