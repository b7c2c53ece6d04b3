// A device's command queue against the simulated keyboard: requests run off
// the UI thread in order, a newer request replaces a waiting one of the same
// key, outcomes and the busy state come back on the UI loop, and live
// lighting frames go first, also while a request waits for an answer.

#include "devices/command_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_loop.h"
#include "sim/simulated_device.h"
#include "support/eventually.h"
#include "support/temp_env.h"

namespace devices {
namespace {

using sim::Fault;
using testsupport::Eventually;
using transport::CDeviceProtocol;

constexpr uint8_t kStatus = 0x1A, kStream = 0x12, kBegin = 0x01;

class Listener : public IQueueListener {
public:
    void OnQueueBusy(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
    void OnRequestFailed(RequestKind kind, int code) override {
        events.push_back("failed " + std::to_string(static_cast<int>(kind)) + " " +
                         std::to_string(code));
    }
    std::vector<std::string> events;
};

class CommandQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path folder = env.RuntimeDir() / "vhid";
        std::filesystem::create_directories(folder);
        auto served = sim::SimulatedDevice::Serve(sim::KeyboardModel(), folder / "kb.sock");
        ASSERT_TRUE(served) << served.error().message;
        keyboard = std::move(*served);
        ASSERT_TRUE(protocol.Connect(transport::ConnectionMode::Cable, keyboard->CommandPath()));
        queue.SetLoop(&loop);
        queue.SetListener(&listener);
        queue.SetFrameSender([](CDeviceProtocol& p, std::span<const uint8_t> frame) {
            return p.StreamLightFrame(frame) == transport::rc::kSuccess;
        });
    }
    void TearDown() override {
        protocol.Disconnect();
        queue.Stop();
    }

    // Lets the queue finish and hands its outcomes to the UI loop.
    void Settle() {
        while (!queue.Idle()) {
            ASSERT_TRUE(queue.WaitIdle(std::chrono::seconds(10)));
            loop.RunPending();
        }
    }
    // A request that holds the queue until `gate` is set.
    void Hold(platform::Event& gate) {
        queue.Submit(RequestKind::Refresh, Shown::Quietly, [&gate](CDeviceProtocol&) {
            gate.Wait();
            return 1;
        });
    }
    std::vector<uint8_t> Commands() {
        std::vector<uint8_t> codes;
        for (const sim::LoggedFrame& f : keyboard->Core().ReceivedFrames()) {
            if (codes.empty() || codes.back() != f.Command() || f.Command() != kStream)
                codes.push_back(f.Command());
        }
        return codes;
    }

    testsupport::TempEnv env;
    std::unique_ptr<sim::SimulatedDevice> keyboard;
    platform::VirtualClock clock;
    platform::TestMessageLoop loop{clock};
    CDeviceProtocol protocol;
    Listener listener;
    CommandQueue queue{protocol, "keyboard"};
};

TEST_F(CommandQueueTest, RequestsRunOffTheUiThreadInOrderAndTheirOutcomesComeBackOnIt) {
    const std::thread::id ui = std::this_thread::get_id();
    std::vector<std::string> order;
    platform::Event gate;
    Hold(gate);
    for (const RequestKind kind : {RequestKind::Settings, RequestKind::KeyTables}) {
        queue.Submit(
            kind, Shown::AsWork,
            [ui, kind](CDeviceProtocol& p) {
                EXPECT_NE(std::this_thread::get_id(), ui);
                return kind == RequestKind::Settings ? p.BeginTransfer() : p.EndTransfer();
            },
            [&order, ui, kind](int code) {
                EXPECT_EQ(std::this_thread::get_id(), ui);
                order.push_back(std::to_string(static_cast<int>(kind)) + ":" +
                                std::to_string(code));
            });
    }
    gate.Set();
    // Nothing comes back until the UI loop runs.
    ASSERT_TRUE(queue.WaitIdle(std::chrono::seconds(10)));
    EXPECT_TRUE(order.empty());
    Settle();
    EXPECT_EQ(order, (std::vector<std::string>{"2:1", "3:1"}));
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x01, 0x02}));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"busy", "idle"}));
}

// A request waiting under the key of a newer one gives way to it, in its
// place; its own outcome never comes. Keys with another detail stay apart.
TEST_F(CommandQueueTest, ANewerRequestReplacesAWaitingOneOfTheSameKey) {
    platform::Event gate;
    Hold(gate);
    std::vector<std::string> ran;
    std::vector<std::string> outcomes;
    auto submit = [&](RequestKey key, std::string name) {
        queue.Submit(
            key, Shown::AsWork,
            [&ran, name](CDeviceProtocol&) {
                ran.push_back(name);
                return 1;
            },
            [&outcomes, name](int) { outcomes.push_back(name); });
    };
    submit({RequestKind::Settings}, "settings 1");
    submit({RequestKind::CustomColours, 1}, "group 1");
    submit({RequestKind::Macros}, "macros");
    submit({RequestKind::Settings}, "settings 2");
    submit({RequestKind::CustomColours, 2}, "group 2");
    submit({RequestKind::Settings}, "settings 3");
    gate.Set();
    Settle();
    const std::vector<std::string> expected = {"settings 3", "group 1", "macros", "group 2"};
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(outcomes, expected);
    // One stretch of work, however many requests it held.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"busy", "idle"}));
}

// Work shown to the user says when it fails; reads made now and then do not
// make the window busy and fail unseen.
TEST_F(CommandQueueTest, OnlyWorkShownToTheUserMakesTheWindowBusyAndReportsFailures) {
    keyboard->Core().InjectFault({.fault = Fault::Rejected, .command = kBegin, .count = 2});
    std::vector<int> codes;
    auto begin = [&](Shown shown) {
        queue.Submit(
            RequestKind::Status, shown, [](CDeviceProtocol& p) { return p.BeginTransfer(); },
            [&codes](int code) { codes.push_back(code); });
        Settle();
    };
    begin(Shown::Quietly);
    EXPECT_TRUE(listener.events.empty());
    begin(Shown::AsWork);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"busy", "failed 8 -102", "idle"}));
    EXPECT_EQ(codes, (std::vector<int>{-102, -102}));
}

// A device that went away: what still waits is forgotten, outcomes too.
TEST_F(CommandQueueTest, DroppedRequestsNeverRunNorAnswer) {
    platform::Event gate;
    Hold(gate);
    bool ran = false;
    bool answered = false;
    queue.Submit(
        RequestKind::Settings, Shown::AsWork,
        [&ran](CDeviceProtocol&) {
            ran = true;
            return 1;
        },
        [&answered](int) { answered = true; });
    queue.DropWaiting();
    gate.Set();
    Settle();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(answered);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"busy", "idle"}));
}

// The newest lighting frame goes before requests that wait, and while a
// request waits for an answer that never comes, frames offered meanwhile
// still go out.
TEST_F(CommandQueueTest, LightingFramesGoFirstAndPastARequestWaitingForItsAnswer) {
    const std::vector<uint8_t> frame(120, 0x11);
    platform::Event gate;
    Hold(gate);
    queue.Submit(RequestKind::Settings, Shown::AsWork,
                 [](CDeviceProtocol& p) { return p.BeginTransfer(); });
    queue.SetStreaming(true);
    queue.OfferFrame(frame);
    gate.Set();
    ASSERT_TRUE(queue.WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{kStream, kBegin}));

    keyboard->Core().ClearLog();
    keyboard->Core().InjectFault({.fault = Fault::NoAnswer, .command = kStatus});
    int code = -999;
    queue.Submit(
        RequestKind::Status, Shown::Quietly,
        [](CDeviceProtocol& p) {
            std::array<uint8_t, 6> status{};
            return p.ReadStatus(status, 0);
        },
        [&code](int c) { code = c; });
    ASSERT_TRUE(Eventually([&] { return keyboard->Core().ReceivedCount() == 1; }));
    queue.OfferFrame(frame);
    ASSERT_TRUE(Eventually([&] { return queue.FramesSent() == 2; }));
    Settle();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{kStatus, kStream}));
    EXPECT_TRUE(keyboard->Core().Violations().empty());
}

}  // namespace
}  // namespace devices
