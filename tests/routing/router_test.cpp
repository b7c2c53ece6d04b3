// The router on its own: what reaches a bound handler, what an unbound target
// does, and the message table's sleep and pass-on rules.

#include "routing/router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/messages.h"
#include "platform/trace.h"
#include "routing/window_messages.h"
#include "ui/control.h"
#include "ui/event.h"

namespace routing {
namespace {

TEST(RouterTest, NumberedNamesCarryTheirNumber) {
    struct Case {
        const char* name;
        const char* prefix;
        int number;
    };
    const Case cases[] = {
        {"key_0", "key_", 0},
        {"key_169", "key_", 169},
        {"key_", "key_", -1},
        {"key_x", "key_", -1},
        {"key_1a", "key_", -1},
        {"keys_1", "key_", -1},
        {"key_999999999", "key_", 999999999},
        {"key_1234567890", "key_", -1},  // too long for a number
        {"key_-1", "key_", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberAfter(c.name, c.prefix), c.number) << c.name;
}

TEST(RouterTest, UnboundTargetsTraceOnceAndDoNothing) {
    Router router;
    ui::CControlUI sender;
    sender.SetName("default_btn");
    ui::TNotifyUI msg;
    msg.sType = ui::notify::kClick;
    msg.pSender = &sender;
    platform::TraceCapture trace;
    EXPECT_EQ(router.Route(ClickRoutes(), msg, {}), RouteTarget::DefaultButton);
    EXPECT_EQ(router.Route(ClickRoutes(), msg, {}), RouteTarget::DefaultButton);
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "ROUTER nothing serves the target DefaultButton yet"),
              1);

    // Bound, the handler sees the notification; bound again, only the new one.
    int first = 0;
    int second = 0;
    router.Bind(RouteTarget::DefaultButton, [&](const Routed& r) {
        EXPECT_EQ(r.notify, &msg);
        EXPECT_EQ(r.sender, "default_btn");
        ++first;
    });
    router.Route(ClickRoutes(), msg, {});
    router.Bind(RouteTarget::DefaultButton, [&](const Routed&) { ++second; });
    router.Route(ClickRoutes(), msg, {});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // Without a sender nothing is routed.
    msg.pSender = nullptr;
    EXPECT_EQ(router.Route(ClickRoutes(), msg, {}), std::nullopt);
}

TEST(RouterTest, TitleBarRowsNeedTheWindowsOwnControl) {
    Router router;
    int minimised = 0;
    router.Bind(RouteTarget::MinimizeButton, [&](const Routed&) { ++minimised; });
    ui::CControlUI own;
    own.SetName("minbtn");
    ui::CControlUI impostor;
    impostor.SetName("minbtn");
    const Router::TitleBarCheck isOwn = [&](std::string_view name, const ui::CControlUI* c) {
        return name == "minbtn" && c == &own;
    };
    ui::TNotifyUI msg;
    msg.sType = ui::notify::kClick;
    msg.pSender = &impostor;
    EXPECT_EQ(router.Route(ClickRoutes(), msg, isOwn), std::nullopt);
    msg.pSender = &own;
    EXPECT_EQ(router.Route(ClickRoutes(), msg, isOwn), RouteTarget::MinimizeButton);
    EXPECT_EQ(minimised, 1);
}

TEST(RouterTest, MessagesFollowTheirRows) {
    Router router;
    std::vector<uint32_t> seen;
    router.Bind(WindowMessage::DeviceAttach, [&](uintptr_t w, intptr_t, bool&) {
        seen.push_back(static_cast<uint32_t>(w));
        return intptr_t{7};
    });
    router.Bind(WindowMessage::Activate, [&](uintptr_t, intptr_t, bool&) { return intptr_t{0}; });
    router.Bind(WindowMessage::PowerBroadcast,
                [&](uintptr_t, intptr_t, bool&) { return intptr_t{1}; });
    struct Case {
        uint32_t msg;
        bool awake;
        std::optional<intptr_t> result;
        bool handled;
        size_t calls;  // how often the attach handler ran so far
    };
    const Case cases[] = {
        {kMsgDeviceAttach, true, 7, true, 1},
        // Going to sleep: swallowed, the handler does not run.
        {kMsgDeviceAttach, false, 0, true, 1},
        // Acts asleep or awake.
        {kMsgPowerBroadcast, false, 1, true, 1},
        // The base sees it after the handler.
        {platform::kMsgActivate, true, 0, false, 1},
        // Not one of the window's messages.
        {0x7777, true, std::nullopt, false, 1},
        // Unbound: done, and nothing more.
        {kMsgDeviceDetach, true, 0, true, 1},
    };
    for (const Case& c : cases) {
        bool handled = false;
        EXPECT_EQ(router.Dispatch(c.msg, 3, 0, c.awake, handled), c.result) << std::hex << c.msg;
        EXPECT_EQ(handled, c.handled) << std::hex << c.msg;
        EXPECT_EQ(seen.size(), c.calls) << std::hex << c.msg;
    }
}

TEST(RouterTest, MessageTableNamesEachNumberOnce) {
    std::set<uint32_t> numbers;
    for (const MessageRow& row : MessageRows()) {
        const std::optional<uint32_t> number = NumberOf(row.message);
        if (!number)
            continue;  // a registered message not registered here
        EXPECT_TRUE(numbers.insert(*number).second) << row.name;
        EXPECT_EQ(MessageOfNumber(*number), row.message) << row.name;
    }
    EXPECT_EQ(MessageOfNumber(0), std::nullopt);
    EXPECT_EQ(NumberOf(WindowMessage::ShowSelectorItem), 0x0D03u);
    EXPECT_EQ(NumberOf(WindowMessage::KeyCaptureHook), 0x041Eu);
}

TEST(RouterTest, TimersReachTheirHandlerOnly) {
    Router router;
    int fits = 0;
    router.Bind(WindowTimer::FitWindow, [&] { ++fits; });
    EXPECT_TRUE(router.Fire(1011));
    EXPECT_FALSE(router.Fire(1032));  // nobody bound the tray menu
    EXPECT_FALSE(router.Fire(4242));
    EXPECT_EQ(fits, 1);
}

}  // namespace
}  // namespace routing
