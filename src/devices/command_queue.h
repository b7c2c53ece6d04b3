#pragma once

// CommandQueue: the one thread that talks to a device over its command
// protocol. The window never waits on a device: pages and Parts hand the
// queue requests (the exchanges to make, and what to do with the outcome),
// and the outcome comes back on the UI thread's loop. A device that stops
// answering holds up its own queue, never the window.
//
// - A request waiting with the key of a newer one is replaced by it, in its
//   place: a dragged slider writes its last value once, not every value.
// - Live lighting comes first: the newest frame a device takes goes out
//   before any waiting request, and also while a request waits for a slow
//   answer (the queue is its protocol's interleave), so a device driven by
//   the host never goes long without a frame.
// - The window hears when requests it shows as work are pending or done
//   (IQueueListener), and of each one that failed.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "platform/message_loop.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "transport/device_protocol.h"

namespace devices {

// What a request does; with its detail, the key under which a newer request
// replaces a waiting one.
enum class RequestKind : uint8_t {
    ReadDevice,     // everything read when the device comes
    Refresh,        // the device's state read again
    Settings,       // the settings record
    KeyTables,      // key or button tables
    Macros,         // the macro image
    CustomColours,  // a page of per-key colours (detail: the group)
    Shooting,       // the shooting patterns
    HostLighting,   // the host takes over the lights
    Status,         // battery, charging, link state
    LinkCheck,      // whether a wireless device answers its receiver
};

struct RequestKey {
    RequestKind kind = RequestKind::Settings;
    uint16_t detail = 0;
    bool operator==(const RequestKey&) const = default;
};

// Whether the window shows a request as work in progress (and tells the user
// when it fails), or runs it unseen (the reads made now and then).
enum class Shown : uint8_t { AsWork, Quietly };

// What the window hears of a queue, on the UI thread.
class IQueueListener {
public:
    virtual ~IQueueListener() = default;
    // Work shown to the user is pending (true) or all done (false).
    virtual void OnQueueBusy(bool busy) = 0;
    // A request shown as work ended with this return code (not 1).
    virtual void OnRequestFailed(RequestKind kind, int code) = 0;
};

class CommandQueue final : public transport::IExchangeInterleave {
public:
    // Runs on the queue's thread: the exchanges, and a return code of the
    // protocol (1 done). What it needs of the page it takes by value.
    using Work = std::function<int(transport::CDeviceProtocol&)>;
    // Runs on the UI thread with the work's return code.
    using Done = std::function<void(int code)>;
    // Sends one live lighting frame (the bytes the device's model made of it).
    using FrameSender =
        std::function<bool(transport::CDeviceProtocol&, std::span<const uint8_t> frame)>;
    // The largest frame a device takes.
    static constexpr size_t kMaxFrameBytes = 1024;

    CommandQueue(transport::CDeviceProtocol& protocol, std::string name);
    ~CommandQueue() override;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // The device's name in the thread's name and the trace; before the first
    // request.
    void SetName(std::string name) { m_name = std::move(name); }
    // Where outcomes go; set on the UI thread before the first request. With
    // none, outcomes are dropped (a page without a window).
    void SetLoop(platform::MessageLoop* loop);
    void SetListener(IQueueListener* listener);

    // From the UI thread. The thread starts with the first request.
    void Submit(RequestKey key, Shown shown, Work work, Done done = {});
    void Submit(RequestKind kind, Shown shown, Work work, Done done = {}) {
        Submit(RequestKey{kind, 0}, shown, std::move(work), std::move(done));
    }
    // Forgets the requests still waiting (their outcomes never come): the
    // device went away. One running ends when its link is closed.
    void DropWaiting();
    // Ends the thread; waiting requests are dropped. Close the protocol's
    // links first so that an exchange in progress returns at once.
    void Stop();

    // Live lighting. The sender is set once, before frames are offered.
    void SetFrameSender(FrameSender sender);
    // From the light thread: the newest frame, copied; one not yet sent is
    // replaced. Frames longer than kMaxFrameBytes are cut.
    void OfferFrame(std::span<const uint8_t> frame);
    // Whether the device takes frames now: while it does, a request waiting
    // for an answer looks out for frames. Off drops a frame not yet sent.
    void SetStreaming(bool on);
    uint64_t FramesSent() const { return m_framesSent.load(); }

    // Whether anything waits, runs or has an outcome not yet delivered.
    bool Idle() const;
    // Whether a request of this kind waits or runs.
    bool Holds(RequestKind kind) const;
    // Tests and benchmarks: waits (in real time) until the queue is idle
    // apart from outcomes still to be handled on the UI loop.
    bool WaitIdle(platform::Millis limit) const;

    // transport::IExchangeInterleave, on the queue's thread.
    bool Live() override;
    bool Due() override;
    void RunDue() override;

private:
    struct Request {
        RequestKey key;
        Shown shown = Shown::AsWork;
        Work work;
        Done done;
    };

    void EnsureThread();
    void Body(platform::Event& stop);
    // Sends the frame waiting, if any (queue thread).
    void SendFrame();
    // Posts to the UI loop; the task runs only while this queue lives.
    void Post(std::function<void()> task) REQUIRES(m_mutex);
    void NoteShownLocked(int delta) REQUIRES(m_mutex);
    // Lets the loop's held work go once nothing waits, runs or is to be
    // reported.
    void ReleaseIfIdleLocked() REQUIRES(m_mutex);
    IQueueListener* Listener() const EXCLUDES(m_mutex);

    transport::CDeviceProtocol& m_protocol;
    std::string m_name;
    platform::WorkerThread m_thread;
    // Set while the queue lives; posted outcomes hold it weakly.
    std::shared_ptr<CommandQueue*> m_self;

    mutable platform::Mutex m_mutex;
    platform::ConditionVariable m_wake;
    mutable platform::ConditionVariable m_idle;
    std::deque<Request> m_waiting GUARDED_BY(m_mutex);
    bool m_running GUARDED_BY(m_mutex) = false;
    RequestKind m_runningKind GUARDED_BY(m_mutex) = RequestKind::Settings;
    bool m_stopping GUARDED_BY(m_mutex) = false;
    // Requests shown as work, waiting or running.
    int m_shown GUARDED_BY(m_mutex) = 0;
    platform::MessageLoop* m_loop GUARDED_BY(m_mutex) = nullptr;
    IQueueListener* m_listener GUARDED_BY(m_mutex) = nullptr;

    // The frame waiting to go out, and the queue thread's copy as it sends.
    // The sender is set once, before the first frame, and not replaced while
    // the thread runs, so the thread calls it without the lock.
    FrameSender m_sender;
    std::array<uint8_t, kMaxFrameBytes> m_frame GUARDED_BY(m_mutex){};
    size_t m_frameSize GUARDED_BY(m_mutex) = 0;
    bool m_frameWaiting GUARDED_BY(m_mutex) = false;
    // While a frame goes out.
    bool m_sendingFrame GUARDED_BY(m_mutex) = false;
    std::atomic<bool> m_streaming{false};
    std::array<uint8_t, kMaxFrameBytes> m_sending{};  // the queue thread's
    std::atomic<uint64_t> m_framesSent{0};
    // Posted outcomes not handled yet.
    std::atomic<int> m_posted{0};
    // Whether the queue holds work on its loop (see MessageLoop::HoldWork).
    bool m_holding GUARDED_BY(m_mutex) = false;
};

}  // namespace devices
