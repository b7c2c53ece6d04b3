/*
 * Tests MessageLoop through TestMessageLoop driven by a VirtualClock, so timers fire at exact
 * virtual milliseconds as Advance moves time; two RealLoop cases use a real clock. A Recorder
 * registered as the window logs each message with the clock's time and returns twice its lParam,
 * so each test reads both order and delivered results. The cases cover timer ordering and
 * restarts, Post versus cross-thread Send, release of blocked senders by Quit, a cancel Event or
 * ReleaseSenders, tasks running nested loops, and held work that Advance waits for.
 */
#include "platform/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Records what reaches it as "msg:wParam@ms".
class Recorder : public IMessageTarget {
public:
    // Keeps a reference to the clock, so the clock must outlive the recorder; in LoopTest the
    // clock is declared first.
    explicit Recorder(IClock& clock) : m_clock(clock) {}
    // The time is the clock's microseconds divided by 1000. Returning l * 2 lets tests check that
    // a Send's result came from this handler.
    intptr_t HandleMessage(uint32_t msg, uintptr_t w, intptr_t l) override {
        log.push_back(std::to_string(msg) + ":" + std::to_string(w) + "@" +
                      std::to_string(m_clock.NowUs() / 1000));
        if (onMessage) {
            onMessage(msg, w);
        }
        return l * 2;
    }
    std::vector<std::string> log;
    std::function<void(uint32_t, uintptr_t)> onMessage;

private:
    IClock& m_clock;
};

class LoopTest : public ::testing::Test {
protected:
    VirtualClock clock;
    // loop and target both take clock, and handle needs loop and target, so this member order is
    // required.
    TestMessageLoop loop{clock};
    Recorder target{clock};
    WindowHandle handle = loop.Register(&target);
};

TEST_F(LoopTest, TimersFireInTimeOrder) {
    loop.SetTimer(handle, 1, 30, TimerMode::Repeating);
    loop.SetTimer(handle, 2, 50, TimerMode::OneShot);
    loop.SetTimer(handle, 3, 20, TimerMode::OneShot);
    loop.Advance(100);
    // Timer 1 repeats every 30, so within 100 it fires at 30, 60 and 90; timers 3 and 2 fire once,
    // at 20 and 50. Merged by time this gives 20, 30, 50, 60, 90. The log shows timer messages as
    // 275, with the timer id as wParam.
    const std::vector<std::string> expected = {"275:3@20", "275:1@30", "275:2@50", "275:1@60",
                                               "275:1@90"};
    EXPECT_EQ(target.log, expected);
    // The one-shot timer is gone once it fires, while the repeating one stays.
    EXPECT_FALSE(loop.HasTimer(handle, 2));
    EXPECT_TRUE(loop.HasTimer(handle, 1));
}

TEST_F(LoopTest, OneShotFiresOnceAndRestartingATimerResetsIt) {
    loop.SetTimer(handle, 7, 100, TimerMode::OneShot);
    loop.Advance(60);
    // Setting the same id again replaces the pending deadline at 100 with 60 + 100 = 160, so only
    // one tick, at 160, is logged.
    loop.SetTimer(handle, 7, 100, TimerMode::OneShot);  // restart at 60
    loop.Advance(500);
    EXPECT_EQ(target.log, std::vector<std::string>{"275:7@160"});
}

TEST_F(LoopTest, KilledTimerAndUnregisteredTargetGetNothing) {
    // No mode is given, so the default applies. The timer fires at 10 and is then killed.
    loop.SetTimer(handle, 1, 10);
    loop.Advance(10);
    loop.KillTimer(handle, 1);
    loop.Advance(50);
    EXPECT_EQ(target.log.size(), 1u);

    loop.SetTimer(handle, 2, 10);
    loop.Post(handle, kMsgUser, 5);
    // Unregister discards timer 2 and the posted message, so the log stays at one entry and a
    // later Post to the handle fails.
    loop.Unregister(handle);
    loop.Advance(50);
    EXPECT_EQ(target.log.size(), 1u);
    EXPECT_FALSE(loop.Post(handle, kMsgUser));
}

TEST_F(LoopTest, TimerHandlerMayKillItself) {
    loop.SetTimer(handle, 1, 10);
    // For a timer message, wParam is the timer id, so the handler kills the very timer that fired
    // and only one tick is logged within 100.
    target.onMessage = [&](uint32_t, uintptr_t id) { loop.KillTimer(handle, id); };
    loop.Advance(100);
    EXPECT_EQ(target.log.size(), 1u);
}

TEST_F(LoopTest, PostedMessagesRunInOrderBeforeLaterTimers) {
    loop.Post(handle, kMsgUser + 1, 1);
    loop.Post(handle, kMsgUser + 2, 2);
    loop.SetTimer(handle, 9, 5, TimerMode::OneShot);
    loop.Advance(5);
    // 1025 and 1026 are kMsgUser + 1 and + 2. Both are logged at time 0 in posting order, before
    // the timer due at 5.
    const std::vector<std::string> expected = {"1025:1@0", "1026:2@0", "275:9@5"};
    EXPECT_EQ(target.log, expected);
}

TEST_F(LoopTest, SendOnTheLoopThreadIsDirect) {
    // On the loop's own thread Send calls the handler directly, which returns 21 * 2.
    EXPECT_EQ(loop.Send(handle, kMsgUser, 0, 21), 42);
    EXPECT_EQ(target.log.size(), 1u);
}

TEST_F(LoopTest, CrossThreadSendBlocksUntilHandled) {
    std::atomic<intptr_t> result{-1};
    std::thread sender([&] { result = loop.Send(handle, kMsgUser, 0, 5); });
    // The worker's send completes only once this thread pumps and the handler returns 5 * 2 = 10.
    ASSERT_TRUE(loop.PumpUntil([&] { return !target.log.empty(); }, Millis(5000)));
    sender.join();
    EXPECT_EQ(result.load(), 10);
}

TEST_F(LoopTest, BlockedSendIsReleasedAtShutdown) {
    std::atomic<intptr_t> result{-1};
    std::thread sender([&] { result = loop.Send(handle, kMsgUser, 0, 5); });
    // Nobody pumps the loop; quitting must still let the sender go.
    while (result.load() == -1) {
        // Quit is repeated until the sender returns, so the test does not depend on whether the
        // send was queued before the first Quit.
        loop.Quit(0);
        std::this_thread::sleep_for(Millis(1));
    }
    sender.join();
    // The released sender gets 0 and its message is never handled, yet a Send from the loop thread
    // still runs directly: 1 * 2 = 2.
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(target.log.empty());
    EXPECT_EQ(loop.Send(handle, kMsgUser, 0, 1), 2) << "the loop thread itself still dispatches";
}

TEST_F(LoopTest, BlockedSendIsReleasedByItsCancelEventAndNeverHandled) {
    Event cancel;
    std::atomic<intptr_t> result{-1};
    std::thread sender([&] { result = loop.Send(handle, kMsgUser, 0, 5, &cancel); });
    // Setting the Event releases the waiting sender with 0.
    cancel.Set();
    sender.join();
    EXPECT_EQ(result.load(), 0);
    // What the parameters pointed at may be gone with the sender's frame.
    loop.RunPending();
    EXPECT_TRUE(target.log.empty());
}

TEST_F(LoopTest, SendsAfterReleaseReturnAtOnce) {
    // After ReleaseSenders, a cross-thread Send returns 0 at once without anyone pumping the loop.
    loop.ReleaseSenders();
    std::atomic<intptr_t> result{-1};
    std::thread sender([&] { result = loop.Send(handle, kMsgUser, 0, 5); });
    sender.join();
    EXPECT_EQ(result.load(), 0);
}

TEST_F(LoopTest, TimersSetFromAnotherThreadFire) {
    std::thread starter([&] { loop.SetTimer(handle, 4, 10, TimerMode::OneShot); });
    // The join orders SetTimer before Advance, so the timer exists when virtual time reaches 10.
    starter.join();
    loop.Advance(10);
    EXPECT_EQ(target.log, std::vector<std::string>{"275:4@10"});
}

TEST(RealLoop, RunsUntilQuitFromAnotherThreadAndFiresRealTimers) {
    MessageLoop loop;
    std::atomic<int> ticks{0};
    struct Target : IMessageTarget {
        std::atomic<int>* ticks;
        MessageLoop* loop;
        intptr_t HandleMessage(uint32_t msg, uintptr_t, intptr_t) override {
            // On the third real tick the handler posts a task that quits with 7, which Run then
            // returns; the quit runs from the loop after the handler has returned.
            if (msg == kMsgTimer && ++*ticks == 3) {
                loop->PostTask([this] { loop->Quit(7); });
            }
            return 0;
        }
    } target;
    target.ticks = &ticks;
    target.loop = &loop;
    const WindowHandle h = loop.Register(&target);
    loop.SetTimer(h, 1, 1);
    EXPECT_EQ(loop.Run(), 7);
    EXPECT_EQ(ticks.load(), 3);
}

TEST(RealLoop, QuitFromAWorkerEndsRun) {
    MessageLoop loop;
    std::thread quitter([&] {
        // Quit, with its exit code, comes from the worker and must end Run on the test thread.
        std::this_thread::sleep_for(Millis(5));
        loop.Quit(3);
    });
    EXPECT_EQ(loop.Run(), 3);
    quitter.join();
}

// A task may run a loop of its own (a modal window shown from a posted
// task): that inner loop handles what is queued after the task, and the
// outer round goes on with what it holds; every task runs once, in order.
TEST_F(LoopTest, ATaskRunningALoopOfItsOwnLeavesEveryTaskToRunOnce) {
    std::vector<std::string> ran;
    loop.PostTask([&] {
        ran.push_back("modal");
        loop.PostTask([&] { ran.push_back("during"); });
        // The nested RunPending runs "during", which was queued after the outer task started. The
        // outer round then runs "after" without repeating either task.
        loop.RunPending();
        ran.push_back("closed");
    });
    loop.PostTask([&] { ran.push_back("after"); });
    loop.RunPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"modal", "during", "closed", "after"}));
}

// Work held on another thread (a device's queue) finishes, in real time,
// before a test loop moves its virtual time on; a test that looks at the
// window meanwhile turns that off.
TEST_F(LoopTest, AdvancingLetsHeldWorkFinishFirst) {
    // HoldWork records one piece of outstanding work. The worker's task, posted after 20 ms of
    // real time, answers and calls ReleaseWork.
    loop.HoldWork();
    std::atomic<bool> answered{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.PostTask([&] {
            answered = true;
            loop.ReleaseWork();
        });
    });
    // With work held, Advance first waits in real time for it to finish, so the 20 ms task runs
    // inside a 10 ms virtual step.
    loop.Advance(10);
    EXPECT_TRUE(answered);
    EXPECT_EQ(loop.HeldWork(), 0);
    worker.join();

    // With this turned off, Advance returns at once with the count still at 1. ReleaseWork
    // balances the hold afterwards.
    loop.SetFinishesHeldWork(false);
    loop.HoldWork();
    loop.Advance(10);
    EXPECT_EQ(loop.HeldWork(), 1);
    loop.ReleaseWork();
}

}  // namespace
}  // namespace platform
