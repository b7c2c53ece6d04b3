/*
 * Exercises Event, WaitForAny, WorkerThread and WaitForEventOrReadable through their observable
 * results. Zero-length waits check the current state without blocking, and short timed waits check
 * the timeout path. The threaded cases set an event from a second thread while another thread is
 * blocked waiting. WaitForAny and WaitForEventOrReadable report which source ended the wait by its
 * index, or kWaitTimeout when none did.
 */
#include "platform/sync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/thread.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

TEST(Event, ManualResetStaysSetForEveryWaiter) {
    Event e(Event::ResetMode::Manual);
    e.Set();
    // With manual reset a successful wait leaves the event set, so both zero-timeout waits succeed
    // until Reset clears it.
    EXPECT_TRUE(e.Wait(Millis(0)));
    EXPECT_TRUE(e.Wait(Millis(0)));
    e.Reset();
    EXPECT_FALSE(e.Wait(Millis(0)));
}

TEST(Event, AutoResetIsTakenByOneWait) {
    // The second argument starts the event already set; the first wait consumes it, so the second
    // finds it clear.
    Event e(Event::ResetMode::Auto, true);
    EXPECT_TRUE(e.Wait(Millis(0)));
    EXPECT_FALSE(e.Wait(Millis(0)));
}

TEST(Event, TimesOutWhenNotSet) {
    Event e;
    EXPECT_FALSE(e.Wait(Millis(10)));
}

TEST(WaitForAny, ReturnsTheIndexOfTheSetEvent) {
    Event a, b, c;
    b.Set();
    // b sits at index 1 in the list; with only a and c, neither of them set, the 5 ms wait ends in
    // kWaitTimeout.
    EXPECT_EQ(WaitForAny({&a, &b, &c}, Millis(0)), 1);
    EXPECT_EQ(WaitForAny({&a, &c}, Millis(5)), kWaitTimeout);
}

TEST(WaitForAny, PrefersTheFirstOfSeveralSetEvents) {
    Event a, b;
    a.Set();
    b.Set();
    EXPECT_EQ(WaitForAny({&a, &b}, Millis(0)), 0);
}

TEST(WaitForAny, WakesPromptlyFromAnotherThread) {
    Event a, stop;
    // Starts at -2 so that a waiter that never stored a result fails the check for 1.
    std::atomic<int> index{-2};
    std::thread waiter([&] { index = WaitForAny({&a, &stop}, kInfinite); });
    stop.Set();
    waiter.join();
    EXPECT_EQ(index.load(), 1);
}

TEST(WaitForAny, AutoResetEventWakesExactlyOneOfTwoWaiters) {
    Event e(Event::ResetMode::Auto);
    std::atomic<int> woken{0};
    auto wait = [&] {
        if (e.Wait(Millis(200))) {
            ++woken;
        }
    };
    // Set may run before either thread waits; in both orders only one wait may succeed, and the
    // 200 ms timeout ends the other.
    std::thread t1(wait), t2(wait);
    e.Set();
    t1.join();
    t2.join();
    EXPECT_EQ(woken.load(), 1);
}

TEST(WorkerThread, DestructorStopsAndJoins) {
    std::atomic<bool> left{false};
    {
        WorkerThread worker;
        worker.Start("test", [&](Event& stop) {
            // Each pass sleeps up to a second, and the body only leaves once the stop event is
            // set, which must come from WorkerThread's destructor at the end of the scope.
            while (SleepUnlessStopped(stop, Millis(1000))) {
            }
            left = true;
        });
    }
    EXPECT_TRUE(left.load());
}

TEST(WorkerThread, RestartRunsTheNewBodyWithAClearedStopEvent) {
    WorkerThread worker;
    std::atomic<int> runs{0};
    auto body = [&](Event& stop) {
        ++runs;
        stop.Wait();
    };
    worker.Start("one", body);
    // The first body blocks on stop.Wait, so this Start has to stop and join it; Running staying
    // true shows the second body also blocks, so its stop event starts cleared.
    worker.Start("two", body);
    EXPECT_TRUE(worker.Running());
    worker.Stop();
    EXPECT_EQ(runs.load(), 2);
}

TEST(WaitForEventOrReadable, TellsWhatEndedTheWait) {
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    const int fds[] = {readEnd.Get()};
    Event stop;
    // The pipe is empty, so the 1 ms wait times out; 0 stands for the event and 1 for the single
    // descriptor.
    EXPECT_EQ(WaitForEventOrReadable(stop, fds, Millis(1)), kWaitTimeout);
    ASSERT_EQ(::write(writeEnd.Get(), "x", 1), 1);
    EXPECT_EQ(WaitForEventOrReadable(stop, fds, kInfinite), 1);
    char c;
    // Draining the byte leaves only the event able to end the next wait.
    ASSERT_EQ(::read(readEnd.Get(), &c, 1), 1);
    // Set from another thread while the wait sits in poll.
    std::thread setter([&] { stop.Set(); });
    EXPECT_EQ(WaitForEventOrReadable(stop, fds, kInfinite), 0);
    setter.join();
    // A stop that comes with readable data wins.
    ASSERT_EQ(::write(writeEnd.Get(), "x", 1), 1);
    // stop was never reset, so it is still set alongside the new byte, and the expected result is
    // 0.
    EXPECT_EQ(WaitForEventOrReadable(stop, fds, kInfinite), 0);
}

}  // namespace
}  // namespace platform
