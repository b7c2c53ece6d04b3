/*
 * Builds waitable events on a mutex and condition variable. An Event holds a list of Waiters and
 * wakes each of them on Set. A Waiter is a single wake flag that can also write to an eventfd, so
 * poll can be woken. The waits register one Waiter with their events before the first TryTake, so
 * a Set that lands between a failed check and the sleep is not lost: it leaves the waiter's flag
 * set or its eventfd readable. Each pass tries the events again and then sleeps.
 */
#include "platform/sync.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/unique_fd.h"

namespace platform {

void Waiter::Wake() {
    {
        ScopedLock lock(m_mutex);
        // The flag is set under the mutex before notifying, so a thread about to wait cannot miss
        // it. The eventfd write adds 1 to its counter, which makes it readable for poll.
        m_woken = true;
    }
    m_cv.NotifyAll();
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

bool Waiter::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    UniqueLock lock(m_mutex);
    while (!m_woken) {
        // A false return from WaitUntil means the deadline passed; the flag is read once more
        // below in case Wake came just then.
        if (!m_cv.WaitUntil(lock, deadline)) {
            break;  // woken at the last moment still counts, below
        }
    }
    const bool woken = m_woken;
    // The wake is consumed, so the next wait sleeps until a new Wake.
    m_woken = false;
    return woken;
}

void Waiter::Wait() {
    UniqueLock lock(m_mutex);
    while (!m_woken) {
        m_cv.Wait(lock);
    }
    m_woken = false;
}

Event::Event(ResetMode mode, bool initiallySet) : m_mode(mode), m_set(initiallySet) {}

void Event::Set() {
    ScopedLock lock(m_mutex);
    // The Event's mutex is held while each waiter's mutex is taken, so the lock order is always
    // event, then waiter.
    m_set = true;
    // Every registered waiter is woken, even in auto mode; only the first TryTake actually takes
    // the event, and the others go back to waiting.
    for (Waiter* waiter : m_waiters) {
        waiter->Wake();
    }
}

void Event::Reset() {
    ScopedLock lock(m_mutex);
    m_set = false;
}

bool Event::IsSet() const {
    ScopedLock lock(m_mutex);
    return m_set;
}

bool Event::TryTake() {
    ScopedLock lock(m_mutex);
    if (!m_set) {
        return false;
    }
    // Auto mode clears the event on take, so one Set releases at most one waiter. Manual mode
    // stays set until Reset.
    if (m_mode == ResetMode::Auto) {
        m_set = false;
    }
    return true;
}

void Event::AddWaiter(Waiter* waiter) {
    ScopedLock lock(m_mutex);
    m_waiters.push_back(waiter);
}

void Event::RemoveWaiter(Waiter* waiter) {
    ScopedLock lock(m_mutex);
    std::erase(m_waiters, waiter);
}

bool Event::Wait(Millis timeout) {
    Event* self = this;
    // Index 0 is the only event, so true means it was taken before the timeout.
    return WaitForAny(std::span<Event* const>(&self, 1), timeout) == 0;
}

int WaitForAny(std::span<Event* const> events, Millis timeout) {
    // A negative timeout waits forever, and the deadline is then not used.
    const bool infinite = timeout < Millis::zero();
    const auto deadline = std::chrono::steady_clock::now() + (infinite ? Millis::zero() : timeout);
    Waiter waiter;
    for (Event* e : events) {
        e->AddWaiter(&waiter);
    }
    int result = kWaitTimeout;
    while (true) {
        // When several events are set, the lowest index wins, and only that one is taken.
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->TryTake()) {
                result = static_cast<int>(i);
                break;
            }
        }
        if (result != kWaitTimeout) {
            break;
        }
        if (infinite) {
            // A wake does not mean this caller got an event, since another waiter may have taken
            // it first; the loop simply tries again.
            waiter.Wait();
            continue;
        }
        if (!waiter.WaitUntil(deadline)) {
            // Timed out; an event set at the last moment still counts.
            for (size_t i = 0; i < events.size() && result == kWaitTimeout; ++i) {
                if (events[i]->TryTake()) {
                    result = static_cast<int>(i);
                }
            }
            break;
        }
    }
    for (Event* e : events) {
        e->RemoveWaiter(&waiter);
    }
    return result;
}

int WaitForEventOrReadable(Event& event, std::span<const int> fds, Millis timeout) {
    // A new eventfd is created for each call. EFD_NONBLOCK keeps the drain read below from
    // blocking.
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) {
        // No eventfd to wait in poll with: wait for the event alone.
        return event.Wait(timeout) ? 0 : kWaitTimeout;
    }
    Waiter waiter(wake.Get());
    event.AddWaiter(&waiter);
    std::vector<pollfd> polled;
    polled.push_back({wake.Get(), POLLIN, 0});
    for (int fd : fds) {
        polled.push_back({fd, POLLIN, 0});
    }
    const bool infinite = timeout < Millis::zero();
    const auto deadline = std::chrono::steady_clock::now() + (infinite ? Millis::zero() : timeout);
    int result = kWaitTimeout;
    while (result == kWaitTimeout) {
        if (event.TryTake()) {
            result = 0;
            break;
        }
        int wait = -1;
        if (!infinite) {
            const auto left =
                std::chrono::ceil<Millis>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            wait = static_cast<int>(left.count());
        }
        const int n = ::poll(polled.data(), polled.size(), wait);
        // EINTR repeats the loop with the time left. Any other poll error ends the wait as a
        // timeout.
        if (n < 0 && errno != EINTR) {
            break;
        }
        // Indices are those of `polled`, so the k-th entry of `fds` reports k + 1, and 0 stays
        // free to mean the event.
        for (size_t i = 1; i < polled.size() && n > 0; ++i) {
            if (polled[i].revents != 0) {
                result = static_cast<int>(i);
                break;
            }
        }
        if (polled[0].revents != 0) {
            // Draining the counter lets the next poll sleep until another Wake.
            uint64_t drained = 0;
            [[maybe_unused]] const ssize_t r = ::read(wake.Get(), &drained, sizeof drained);
        }
    }
    event.RemoveWaiter(&waiter);
    if (result > 0 && event.TryTake()) {
        result = 0;  // a stop that came with a change wins
    }
    return result;
}

}  // namespace platform
