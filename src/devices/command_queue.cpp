/*
 * Runs a device's requests on one worker thread, which the first Submit or OfferFrame starts, and
 * carries their outcomes back to the UI loop through Post. Submit puts a newer request in the
 * place of a waiting one with an equal key. It also counts the requests shown as work and holds
 * the loop's work until ReleaseIfIdleLocked finds nothing waiting, running or posted. Body sends a
 * waiting live lighting frame before the next request. The protocol also calls Live, Due and
 * RunDue during an exchange, so frames go out in the middle of a request. m_self is a shared box
 * that the destructor clears, so posted tasks can tell the queue is gone.
 */
#include "devices/command_queue.h"

#include <algorithm>

#include "platform/trace.h"

namespace devices {

// m_self boxes this pointer so Post's tasks can hold it weakly; registering as interleave lets the
// protocol call Live, Due and RunDue during its exchanges.
CommandQueue::CommandQueue(transport::CDeviceProtocol& protocol, std::string name)
    : m_protocol(protocol), m_name(std::move(name)), m_self(std::make_shared<CommandQueue*>(this)) {
    m_protocol.SetInterleave(this);
}

CommandQueue::~CommandQueue() {
    // Outcomes still posted find no queue from here on.
    *m_self = nullptr;
    // The box is already null here, so outcomes already on the loop return without touching the
    // queue, and Stop joins the thread.
    Stop();
    // The protocol's I/O lock comes before the queue's: an exchange asks the
    // queue (Live, Due) while it holds it.
    m_protocol.SetInterleave(nullptr);
    platform::ScopedLock lock(m_mutex);
    // Released here even if outcomes are still posted: those tasks now find a null box and never
    // decrement m_posted, so ReleaseIfIdleLocked would never let the loop's work go.
    if (m_holding) {
        m_holding = false;
        m_loop->ReleaseWork();
    }
}

void CommandQueue::SetLoop(platform::MessageLoop* loop) {
    platform::ScopedLock lock(m_mutex);
    m_loop = loop;
}

void CommandQueue::SetListener(IQueueListener* listener) {
    platform::ScopedLock lock(m_mutex);
    m_listener = listener;
}

void CommandQueue::SetFrameSender(FrameSender sender) {
    platform::ScopedLock lock(m_mutex);
    m_sender = std::move(sender);
}

void CommandQueue::EnsureThread() {
    if (!m_thread.Running())
        m_thread.Start(m_name + " queue", [this](platform::Event& stop) { Body(stop); });
}

void CommandQueue::Submit(RequestKey key, Shown shown, Work work, Done done) {
    {
        platform::ScopedLock lock(m_mutex);
        if (m_stopping)
            return;
        // Matching uses kind and detail. Example: two Settings writes with detail 0 while the
        // first still waits; the second takes the first's slot with its work and done, and the
        // first's done never runs. For AsWork replacing AsWork, the -1 and +1 cancel, so m_shown
        // stays the same.
        const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(),
                                          [&](const Request& r) { return r.key == key; });
        if (waiting != m_waiting.end()) {
            // Newer values of the same thing: the one still waiting is old.
            if (waiting->shown == Shown::AsWork)
                NoteShownLocked(-1);
            *waiting = Request{key, shown, std::move(work), std::move(done)};
        } else {
            m_waiting.push_back(Request{key, shown, std::move(work), std::move(done)});
        }
        if (shown == Shown::AsWork)
            NoteShownLocked(+1);
        // The loop's work is held once per busy period; m_holding keeps a second Submit from
        // holding it again.
        if (!m_holding && m_loop != nullptr) {
            m_holding = true;
            m_loop->HoldWork();
        }
    }
    EnsureThread();
    m_wake.NotifyOne();
}

// Posts only when the count crosses zero. Example: 0 to 1 posts busy true, 1 to 2 posts nothing, 1
// to 0 posts busy false. The listener is read when the task runs, through Listener, which takes
// the lock itself.
void CommandQueue::NoteShownLocked(int delta) {
    const bool before = m_shown > 0;
    m_shown += delta;
    const bool after = m_shown > 0;
    if (before == after)
        return;
    Post([this, after] {
        if (IQueueListener* listener = Listener())
            listener->OnQueueBusy(after);
    });
}

IQueueListener* CommandQueue::Listener() const {
    platform::ScopedLock lock(m_mutex);
    return m_listener;
}

// The dropped requests' done callbacks never run; a request already running is untouched and still
// reports. m_idle wakes WaitIdle so it can see the shorter queue.
void CommandQueue::DropWaiting() {
    platform::ScopedLock lock(m_mutex);
    const auto shown = std::count_if(m_waiting.begin(), m_waiting.end(),
                                     [](const Request& r) { return r.shown == Shown::AsWork; });
    m_waiting.clear();
    if (shown > 0)
        NoteShownLocked(-static_cast<int>(shown));
    ReleaseIfIdleLocked();
    m_idle.NotifyAll();
}

void CommandQueue::ReleaseIfIdleLocked() {
    // m_posted must also be zero, so the loop stays held until every outcome, not only every
    // request, has been handled.
    if (m_holding && m_waiting.empty() && !m_running && m_posted.load() == 0) {
        m_holding = false;
        m_loop->ReleaseWork();
    }
}

// m_stopping is set first so a Submit or OfferFrame made during the stop returns at once.
void CommandQueue::Stop() {
    {
        platform::ScopedLock lock(m_mutex);
        m_stopping = true;
    }
    DropWaiting();
    m_thread.RequestStop();
    {
        // Taken so that the thread is either before its check or waiting.
        platform::ScopedLock lock(m_mutex);
    }
    // Wakes the thread from m_wake after the stop request, so its wait loop sees stop.IsSet and
    // leaves even with work waiting.
    m_wake.NotifyAll();
    m_thread.Join();
    // Once the thread is joined, the flags are reset and any unsent frame is dropped; a later
    // Submit starts a new thread through EnsureThread.
    platform::ScopedLock lock(m_mutex);
    m_stopping = false;
    m_frameWaiting = false;
}

void CommandQueue::Post(std::function<void()> task) {
    // Called under m_mutex (the loop's own lock is never held while it calls
    // back into a queue).
    if (m_loop == nullptr)
        return;
    // Counted before posting so ReleaseIfIdleLocked cannot release the loop while the task is in
    // flight; undone below if the loop refuses the task.
    m_posted.fetch_add(1);
    std::weak_ptr<CommandQueue*> self = m_self;
    const bool posted = m_loop->PostTask([self, task = std::move(task)] {
        // The lock fails once the queue's shared box is gone, and the box holds null once the
        // destructor has run; either way the task is skipped.
        const std::shared_ptr<CommandQueue*> box = self.lock();
        if (!box || *box == nullptr)
            return;
        task();
        // The outcome may have let the queue's owner go.
        if (CommandQueue* queue = *box) {
            queue->m_posted.fetch_sub(1);
            platform::ScopedLock lock(queue->m_mutex);
            queue->ReleaseIfIdleLocked();
            queue->m_idle.NotifyAll();
        }
    });
    if (!posted)
        m_posted.fetch_sub(1);
}

void CommandQueue::OfferFrame(std::span<const uint8_t> frame) {
    {
        platform::ScopedLock lock(m_mutex);
        if (m_stopping || !m_sender)
            return;
        // Frames are cut to the buffer: a 1500-byte frame sends its first 1024 bytes. A frame not
        // yet sent is overwritten, so only the newest goes out.
        m_frameSize = std::min(frame.size(), m_frame.size());
        std::copy_n(frame.begin(), m_frameSize, m_frame.begin());
        m_frameWaiting = true;
    }
    EnsureThread();
    m_wake.NotifyOne();
}

// Turning streaming off drops a frame not yet sent and wakes WaitIdle, which counts a waiting
// frame as work.
void CommandQueue::SetStreaming(bool on) {
    m_streaming.store(on);
    if (on)
        return;
    platform::ScopedLock lock(m_mutex);
    m_frameWaiting = false;
    m_idle.NotifyAll();
}

// While SendFrame's own exchanges run, m_sendingFrame makes this false, so the protocol never
// nests a frame inside a frame.
bool CommandQueue::Live() {
    if (!m_streaming.load())
        return false;
    // A frame's own exchanges let no other frame in between them.
    platform::ScopedLock lock(m_mutex);
    return !m_sendingFrame;
}

bool CommandQueue::Due() {
    platform::ScopedLock lock(m_mutex);
    return m_frameWaiting;
}

// Called from inside a protocol exchange on the queue thread, so the frame goes out while a
// request waits for its answer.
void CommandQueue::RunDue() {
    SendFrame();
}

void CommandQueue::SendFrame() {
    size_t size = 0;
    {
        platform::ScopedLock lock(m_mutex);
        if (!m_frameWaiting)
            return;
        m_frameWaiting = false;
        m_sendingFrame = true;
        size = m_frameSize;
        // The frame is copied into m_sending under the lock, so OfferFrame can replace m_frame
        // while the sender runs without the lock.
        std::copy_n(m_frame.begin(), size, m_sending.begin());
    }
    m_sender(m_protocol, std::span<const uint8_t>(m_sending.data(), size));
    // Counts each frame handed to the sender, whatever the sender returns.
    m_framesSent.fetch_add(1);
    platform::ScopedLock lock(m_mutex);
    m_sendingFrame = false;
    m_idle.NotifyAll();
}

void CommandQueue::Body(platform::Event& stop) {
    platform::UniqueLock lock(m_mutex);
    for (;;) {
        while (!stop.IsSet() && !m_frameWaiting && m_waiting.empty())
            m_wake.Wait(lock);
        // Stop is checked before any work, so a set stop ends the thread even with requests or a
        // frame waiting.
        if (stop.IsSet())
            break;
        if (m_frameWaiting) {
            lock.unlock();
            SendFrame();
            lock.lock();
            continue;
        }
        // The request is moved out and the lock released while its work runs, so Submit can add or
        // replace others meanwhile.
        Request request = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_running = true;
        m_runningKind = request.key.kind;
        lock.unlock();
        // A request without work counts as done with success.
        const int code = request.work ? request.work(m_protocol) : transport::rc::kSuccess;
        lock.lock();
        m_running = false;
        const RequestKind kind = request.key.kind;
        if (request.done)
            Post([done = std::move(request.done), code] { done(code); });
        // Quiet requests are neither traced nor reported when they fail; only their own done
        // callback hears the code.
        if (request.shown == Shown::AsWork) {
            if (code != transport::rc::kSuccess) {
                platform::TraceF("%s: request %d ended with %d", m_name.c_str(),
                                 static_cast<int>(kind), code);
                Post([this, kind, code] {
                    if (IQueueListener* listener = Listener())
                        listener->OnRequestFailed(kind, code);
                });
            }
            NoteShownLocked(-1);
        }
        ReleaseIfIdleLocked();
        m_idle.NotifyAll();
    }
}

// Unlike WaitIdle, this also waits for posted outcomes still to be handled on the loop.
bool CommandQueue::Idle() const {
    platform::ScopedLock lock(m_mutex);
    return m_waiting.empty() && !m_running && !m_frameWaiting && !m_sendingFrame &&
           m_posted.load() == 0;
}

// Matches on kind alone: a CustomColours request of any group counts.
bool CommandQueue::Holds(RequestKind kind) const {
    platform::ScopedLock lock(m_mutex);
    return (m_running && m_runningKind == kind) ||
           std::any_of(m_waiting.begin(), m_waiting.end(),
                       [kind](const Request& r) { return r.key.kind == kind; });
}

bool CommandQueue::WaitIdle(platform::Millis limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    platform::UniqueLock lock(m_mutex);
    // On a timeout, the result is the state at that moment, so work that finished just at the
    // deadline still returns true.
    while (!m_waiting.empty() || m_running || m_frameWaiting || m_sendingFrame) {
        if (!m_idle.WaitUntil(lock, deadline))
            return m_waiting.empty() && !m_running && !m_frameWaiting && !m_sendingFrame;
    }
    return true;
}

}  // namespace devices
