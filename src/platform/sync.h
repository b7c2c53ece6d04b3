#pragma once

// Events, locks and waits. Every blocking wait in the program can be woken by
// an event, so every worker can be stopped without killing a thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

#include "platform/thread_annotations.h"

namespace platform {

// Milliseconds for waits; kInfinite waits until an event is set.
using Millis = std::chrono::milliseconds;
inline constexpr Millis kInfinite{-1};
inline constexpr int kWaitTimeout = -1;

// The locks of the program: std::mutex and std::recursive_mutex, no dearer, but
// known to the thread-safety analysis (platform/thread_annotations.h), so that
// members marked GUARDED_BY(lock) are only touched with the lock held. The
// lower-case lock()/unlock()/try_lock() keep them usable with the standard
// library's lock types and std::condition_variable_any; ScopedLock and
// UniqueLock below are the ones the analysis sees through.
class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { m_mutex.lock(); }
    void unlock() RELEASE() { m_mutex.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m_mutex.try_lock(); }

private:
    friend class UniqueLock;
    std::mutex m_mutex;
};

// A lock the same thread may take again, where a locked section calls code that
// takes it too. The analysis does not count: within one function, take it once.
class CAPABILITY("mutex") RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock() ACQUIRE() { m_mutex.lock(); }
    void unlock() RELEASE() { m_mutex.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

using CriticalSection = RecursiveMutex;

// Holds a Mutex or RecursiveMutex from here to the end of the scope.
template <class Lockable>
class SCOPED_CAPABILITY ScopedLock {
public:
    explicit ScopedLock(Lockable& lock) ACQUIRE(lock) : m_lock(lock) { lock.lock(); }
    ~ScopedLock() RELEASE() { m_lock.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lockable& m_lock;
};

// Holds a Mutex, but may let it go and take it again before the scope ends
// (around a call out, or in a ConditionVariable wait), or start without it
// (std::defer_lock). Whatever it holds at the end of the scope it gives back.
class SCOPED_CAPABILITY UniqueLock {
public:
    explicit UniqueLock(Mutex& lock) ACQUIRE(lock) : m_lock(lock.m_mutex) {}
    UniqueLock(Mutex& lock, std::defer_lock_t) EXCLUDES(lock)
        : m_lock(lock.m_mutex, std::defer_lock) {}
    ~UniqueLock() RELEASE() = default;
    UniqueLock(const UniqueLock&) = delete;
    UniqueLock& operator=(const UniqueLock&) = delete;

    void lock() ACQUIRE() { m_lock.lock(); }
    void unlock() RELEASE() { m_lock.unlock(); }

private:
    friend class ConditionVariable;
    std::unique_lock<std::mutex> m_lock;
};

// std::condition_variable over a UniqueLock. Each wait lets the lock go while it
// sleeps and holds it again when it returns; it may return without a notify, so
// wait in a loop that tests the condition (with the lock held, where the
// analysis checks it).
class ConditionVariable {
public:
    void NotifyOne() noexcept { m_cv.notify_one(); }
    void NotifyAll() noexcept { m_cv.notify_all(); }

    void Wait(UniqueLock& lock) { m_cv.wait(lock.m_lock); }
    // false once the deadline has passed.
    template <class Clock, class Duration>
    bool WaitUntil(UniqueLock& lock, const std::chrono::time_point<Clock, Duration>& deadline) {
        return m_cv.wait_until(lock.m_lock, deadline) == std::cv_status::no_timeout;
    }
    template <class Rep, class Period>
    bool WaitFor(UniqueLock& lock, const std::chrono::duration<Rep, Period>& timeout) {
        return m_cv.wait_for(lock.m_lock, timeout) == std::cv_status::no_timeout;
    }

private:
    std::condition_variable m_cv;
};

// One waiting thread's wake-up flag. Events (and the virtual clock) set it.
class Waiter {
public:
    Waiter() = default;
    // Also writes to an eventfd when woken, for a thread that waits in poll.
    explicit Waiter(int wakeFd) : m_wakeFd(wakeFd) {}
    void Wake();
    // Waits until woken or the deadline; clears the flag. false on time-out.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    void Wait();

private:
    Mutex m_mutex;
    ConditionVariable m_cv;
    bool m_woken GUARDED_BY(m_mutex) = false;
    int m_wakeFd = -1;
};

class Event {
public:
    enum class ResetMode { Manual, Auto };

    explicit Event(ResetMode mode = ResetMode::Manual, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // true when the event was (or became) set within the time-out. An auto-reset
    // event is cleared by the one wait that takes it.
    bool Wait(Millis timeout = kInfinite);

    // Used by the waits: take the event if set (clearing an auto-reset one).
    bool TryTake();
    void AddWaiter(Waiter* waiter);
    void RemoveWaiter(Waiter* waiter);

private:
    mutable Mutex m_mutex;
    // Woken with m_mutex held, so a waiter is never woken after it was removed.
    std::vector<Waiter*> m_waiters GUARDED_BY(m_mutex);
    ResetMode m_mode;
    bool m_set GUARDED_BY(m_mutex);
};

// Waits until `event` is set (0, taking it), one of `fds` is readable (1 + its
// index) or the time-out passes (kWaitTimeout): a thread that waits for the
// kernel stays stoppable by its stop event.
int WaitForEventOrReadable(Event& event, std::span<const int> fds, Millis timeout);

// Index of the first event that is set (taking it), or kWaitTimeout.
int WaitForAny(std::span<Event* const> events, Millis timeout);
inline int WaitForAny(std::initializer_list<Event*> events, Millis timeout) {
    return WaitForAny(std::span<Event* const>(events.begin(), events.size()), timeout);
}

}  // namespace platform
