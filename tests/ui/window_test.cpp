/*
 * Drives windows, modal dialogs, menus and a tray icon through UiHarness with a headless host.
 * Title, style, topmost state and the screen rect are read back from HeadlessWindowHost instead of
 * a desktop. Tests attach onNotify, onMessage or OnNotify callbacks to TestWindow to record what
 * reaches it, then act through Create, SendMessage, PostMessage, timers or UiDriver clicks. Posted
 * messages and timers are delivered when ui.Advance moves the harness clock, and a posted message
 * is not handled before that. The host's screen rect and modal handler are static, so their
 * settings outlive a single test.
 */
#include <gtest/gtest.h>

#include "support/ui_harness.h"
#include "ui/menu.h"
#include "ui_fixtures.h"

namespace {

using namespace ui;
using testsupport::TestWindow;
using testsupport::UiHarness;

// Shared layout: a 300 x 200 window with two 40-pixel buttons. Created windows take its size, and
// the centring figures below use it.
constexpr const char* kDialog = R"(<Window size="300,200">
  <VerticalLayout name="root">
    <Button name="ok_btn" height="40"/>
    <Button name="cancel_btn" height="40"/>
  </VerticalLayout>
</Window>)";

// The static_cast is unchecked, so it is valid only while the window's host really is a
// HeadlessWindowHost.
HeadlessWindowHost& HostOf(CWindowWnd& w) {
    return static_cast<HeadlessWindowHost&>(w.Host());
}

TEST(WindowTest, CreatesShowsCentresAndCloses) {
    UiHarness ui;
    // The screen rect is static host state, and the centring result below depends on it.
    HeadlessWindowHost::SetScreenRect({0, 0, 1920, 1080});
    TestWindow wnd(kDialog);
    std::vector<std::string> seen;
    wnd.onNotify = [&](TNotifyUI& m) { seen.push_back(m.sType); };
    // The 800 x 572 size passed here is not what the window ends up with; the layout's 300 x 200
    // is.
    ASSERT_TRUE(wnd.Create(nullptr, "Quillon", 0x96CA0000u, 0, 0, 0, 800, 572));
    EXPECT_TRUE(wnd.IsVisible());  // WS_VISIBLE
    EXPECT_EQ(HostOf(wnd).Title(), "Quillon");
    EXPECT_EQ(HostOf(wnd).Style(), 0x96CA0000u);
    EXPECT_EQ(wnd.GetWindowRect(), (UiRect{0, 0, 300, 200}));  // the layout's size
    // windowinit is the first notification the window sends.
    EXPECT_EQ(seen.front(), "windowinit");
    EXPECT_EQ(wnd.GetPaintManager().GetClientSize(), (UiSize{300, 200}));

    wnd.CenterWindow();
    // Centred on 1920 x 1080: left is (1920 − 300) / 2 = 810 and top is (1080 − 200) / 2 = 440,
    // giving 810,440,1110,640.
    EXPECT_EQ(wnd.GetWindowRect(), (UiRect{810, 440, 1110, 640}));
    wnd.ResizeClient(400, 300);
    EXPECT_EQ(wnd.GetPaintManager().GetClientSize(), (UiSize{400, 300}));
    // Resizing the client sends windowsize at least once; the exact count is not fixed.
    EXPECT_TRUE(std::count(seen.begin(), seen.end(), "windowsize") >= 1);
    wnd.SetTopmost(true);
    EXPECT_TRUE(HostOf(wnd).IsTopmost());
    wnd.SetTopmost(false);
    EXPECT_FALSE(HostOf(wnd).IsTopmost());
    // Minimise and restore go through HandleMessage as system-command messages, not through a
    // direct call.
    wnd.HandleMessage(kMsgSysCommand, kScMinimize, 0);
    EXPECT_TRUE(wnd.IsMinimized());
    wnd.HandleMessage(kMsgSysCommand, kScRestore, 0);
    EXPECT_FALSE(wnd.IsMinimized());
    wnd.ShowWindow(false);
    EXPECT_FALSE(wnd.IsVisible());

    bool destroyed = false;
    // Setting handled to false leaves the destroy message to the window's own handling; this
    // callback only records that it passed.
    wnd.onMessage = [&](uint32_t msg, uintptr_t, intptr_t, bool& handled) -> intptr_t {
        destroyed = destroyed || msg == platform::kMsgDestroy;
        handled = false;
        return 0;
    };
    // Close(3) destroys the window, so IsWindow turns false.
    wnd.Close(3);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(wnd.IsWindow());
}

TEST(WindowTest, ModalWindowsReturnTheirResult) {
    UiHarness ui;
    TestWindow owner(kDialog);
    ASSERT_TRUE(owner.Create(nullptr, "owner", kStylePopup | kStyleVisible, 0));
    TestWindow dialog(kDialog);
    // Clicking ok_btn closes the dialog with result 1, which ShowModal then returns.
    dialog.OnNotify("click", "ok_btn", [&](TNotifyUI&) { dialog.Close(1); });
    ASSERT_TRUE(dialog.Create(&owner, "dialog", kStylePopup, 0));
    // The handler is called with the modal window while ShowModal runs; here it clicks ok_btn
    // through UiDriver.
    HeadlessWindowHost::SetModalHandler([](CWindowWnd& w) {
        testsupport::UiDriver(static_cast<WindowImplBase&>(w)).Click("ok_btn");
    });
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_FALSE(dialog.IsWindow());

    // Nobody answers: the modal window ends as cancelled.
    HeadlessWindowHost::SetModalHandler(nullptr);
    // A new window is used, because the first dialog was destroyed when it closed.
    TestWindow second(kDialog);
    ASSERT_TRUE(second.Create(&owner, "dialog", kStylePopup, 0));
    EXPECT_EQ(second.ShowModal(), -1);
}

TEST(WindowTest, CustomMessagesAndWindowTimers) {
    UiHarness ui;
    TestWindow wnd(kDialog);
    std::vector<std::pair<uint32_t, uintptr_t>> got;
    wnd.onMessage = [&](uint32_t msg, uintptr_t w, intptr_t, bool& handled) -> intptr_t {
        // Only 0x0C11 and timer messages are marked handled and recorded; all others return 0
        // unhandled.
        handled = msg == 0x0C11 || msg == platform::kMsgTimer;
        if (handled)
            got.push_back({msg, w});
        return handled ? 42 : 0;
    };
    ASSERT_TRUE(wnd.Create(nullptr, "w", kStylePopup, 0));
    // SendMessage runs the handler at once and returns its 42.
    EXPECT_EQ(wnd.SendMessage(0x0C11, 5), 42);
    EXPECT_TRUE(wnd.PostMessage(0x0C11, 6));
    // The posted message is still queued, so only the sent one has been recorded.
    EXPECT_EQ(got.size(), 1u);
    // Advance(0) moves the clock by nothing yet still delivers the posted message.
    ui.Advance(0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], (std::pair<uint32_t, uintptr_t>{0x0C11, 6}));

    got.clear();
    // Timer 1055 fires once, at 400 ms. Timer 1067 repeats every 100 ms, so 450 ms gives it ticks
    // at 100, 200, 300 and 400: the 1 and 4 counted below.
    wnd.SetTimer(1055, 400, platform::TimerMode::OneShot);
    wnd.SetTimer(1067, 100);
    ui.Advance(450);
    int t1055 = 0, t1067 = 0;
    for (auto& [msg, id] : got) {
        t1055 += msg == platform::kMsgTimer && id == 1055;
        t1067 += msg == platform::kMsgTimer && id == 1067;
    }
    EXPECT_EQ(t1055, 1);
    EXPECT_EQ(t1067, 4);
    // After KillTimer, a further second brings no timer message, since 1055 was one-shot and is
    // already spent.
    wnd.KillTimer(1067);
    got.clear();
    ui.Advance(1000);
    EXPECT_TRUE(got.empty());
}

TEST(WindowTest, ALayoutThatDoesNotBuildFailsTheWindow) {
    UiHarness ui;
    std::string error;
    // CreateWindow returns an empty result and writes the reason into error when a layout names an
    // unknown control class.
    auto wnd = ui.CreateWindow("<Window><Knob/></Window>", &error);
    EXPECT_FALSE(wnd);
    EXPECT_NE(error.find("unknown control class 'Knob'"), std::string::npos) << error;
}

TEST(WindowTest, MenusReportTheChosenItemToTheirOwner) {
    UiHarness ui;
    TestWindow owner(kDialog);
    std::string chosen;
    owner.onMessage = [&](uint32_t msg, uintptr_t, intptr_t l, bool& handled) -> intptr_t {
        // The chosen item arrives as kMsgMenuClick with a MenuCommand pointer in the last
        // parameter.
        handled = msg == kMsgMenuClick;
        if (handled)
            chosen = reinterpret_cast<const MenuCommand*>(l)->name;
        return 0;
    };
    ASSERT_TRUE(owner.Create(nullptr, "owner", kStylePopup | kStyleVisible, 0));
    CMenuWnd menu;
    // Anchored at 500,400 with left and top alignment, the 160 x 52 menu opens up and to the left
    // of the point: 500 − 160 = 340 and 400 − 52 = 348.
    ASSERT_TRUE(menu.Init(&owner,
                          "<Menu name=\"tray\"><MenuElement name=\"about_menu\" text=\"About\"/>"
                          "<MenuElement name=\"exit\" text=\"Exit\"/></Menu>",
                          {500, 400}, kMenuAlignLeft | kMenuAlignTop));
    EXPECT_TRUE(menu.IsOpen());
    EXPECT_EQ(menu.GetWindowRect(), (UiRect{340, 348, 500, 400}));  // opens up and left
    // Clicking exit reports it to the owner and closes the menu.
    ASSERT_TRUE(testsupport::UiDriver(menu).Click("exit"));
    EXPECT_EQ(chosen, "exit");
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_FALSE(menu.ChooseItem("exit"));  // closed menus choose nothing more
}

// A window larger than the screen is centred no further than the screen's
// top-left corner: its title bar stays where it can be grabbed.
TEST(WindowTest, AWindowLargerThanTheScreenKeepsItsTitleBarOnIt) {
    UiHarness ui;
    // The 800 x 500 screen is smaller than the 1500 x 960 window moved in below.
    HeadlessWindowHost::SetScreenRect({0, 0, 800, 500});
    TestWindow wnd(kDialog);
    ASSERT_TRUE(wnd.Create(nullptr, "big", kStylePopup | kStyleVisible, 0));
    wnd.MoveWindow({0, 0, 1500, 960});
    wnd.CenterWindow();
    // Centring would give negative offsets, (800 − 1500) / 2 = −350 and (500 − 960) / 2 = −230,
    // and these are clamped to 0,0.
    EXPECT_EQ(wnd.GetWindowRect(), (UiRect{0, 0, 1500, 960}));
    wnd.MoveWindow({0, 0, 400, 300});
    wnd.CenterWindow();
    // This window fits: (800 − 400) / 2 = 200 and (500 − 300) / 2 = 100.
    EXPECT_EQ(wnd.GetWindowRect(), (UiRect{200, 100, 600, 400})) << "a window that fits is centred";
    // Puts the static screen rect back for the tests that follow.
    HeadlessWindowHost::SetScreenRect({0, 0, 1920, 1080});
}

// A menu over a window at 144 DPI is drawn at 144 DPI too, and sized so.
TEST(WindowTest, MenusTakeTheirWindowsScale) {
    UiHarness ui;
    TestWindow owner(kDialog);
    ASSERT_TRUE(owner.Create(nullptr, "owner", kStylePopup | kStyleVisible, 0));
    // Set before the menu is made; the menu's DPI is then taken from this owner.
    owner.GetPaintManager().SetDPI(144);
    CMenuWnd menu;
    ASSERT_TRUE(menu.Init(&owner,
                          "<Menu name=\"tray\"><MenuElement name=\"about_menu\" text=\"About\"/>"
                          "<MenuElement name=\"exit\" text=\"Exit\"/></Menu>",
                          {500, 400}, 0));
    EXPECT_EQ(menu.GetPaintManager().GetDPI(), 144);
    // With no alignment flags the menu opens right and down from 500,400. At 144 / 96 = 1.5, the
    // 160 x 52 menu becomes 240 x 78.
    EXPECT_EQ(menu.GetWindowRect(), (UiRect{500, 400, 740, 478}));  // 160 × 52 at 1.5
}

// A menu answers the keys: Down and Up move the choice past items that
// cannot be chosen, Enter takes it, Escape closes the menu.
TEST(WindowTest, MenusAnswerTheKeys) {
    UiHarness ui;
    TestWindow owner(kDialog);
    std::string chosen;
    owner.onMessage = [&](uint32_t msg, uintptr_t, intptr_t l, bool& handled) -> intptr_t {
        handled = msg == kMsgMenuClick;
        if (handled)
            chosen = reinterpret_cast<const MenuCommand*>(l)->name;
        return 0;
    };
    ASSERT_TRUE(owner.Create(nullptr, "owner", kStylePopup | kStyleVisible, 0));
    const char* layout =
        "<Menu name=\"m\"><MenuElement name=\"one\" text=\"One\"/>"
        "<MenuElement name=\"off\" text=\"Off\" enabled=\"false\"/>"
        "<MenuElement name=\"three\" text=\"Three\"/></Menu>";
    CMenuWnd menu;
    ASSERT_TRUE(menu.Init(&owner, layout, {10, 10}));
    // The first Down selects item 0.
    menu.SendMessage(kMsgKeyDown, kKeyDown, 0);
    EXPECT_EQ(menu.GetMenu()->GetCurSel(), 0);
    // The next Down skips the disabled item 1 and lands on 2.
    menu.SendMessage(kMsgKeyDown, kKeyDown, 0);
    EXPECT_EQ(menu.GetMenu()->GetCurSel(), 2) << "the disabled item is passed";
    menu.SendMessage(kMsgKeyDown, kKeyUp, 0);
    // Up from 2 skips item 1 to reach 0, and Up again wraps round to the last item, 2.
    menu.SendMessage(kMsgKeyDown, kKeyUp, 0);
    EXPECT_EQ(menu.GetMenu()->GetCurSel(), 2) << "round the top";
    // Return chooses the current item, reports three to the owner and closes the menu.
    menu.SendMessage(kMsgKeyDown, kKeyReturn, 0);
    EXPECT_EQ(chosen, "three");
    EXPECT_FALSE(menu.IsOpen());

    CMenuWnd other;
    ASSERT_TRUE(other.Init(&owner, layout, {10, 10}));
    // Escape closes the second menu without reporting a choice, so chosen keeps its earlier value.
    other.SendMessage(kMsgKeyDown, kKeyEscape, 0);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(chosen, "three") << "nothing more was chosen";
}

TEST(WindowTest, TrayIconClicksReachTheOwner) {
    UiHarness ui;
    TestWindow owner(kDialog);
    std::vector<intptr_t> clicks;
    owner.onMessage = [&](uint32_t msg, uintptr_t, intptr_t l, bool& handled) -> intptr_t {
        // Tray clicks reach the owner as message 0x0401 with the mouse message in the last
        // parameter; the value is only matched here.
        handled = msg == 0x0401;
        if (handled)
            clicks.push_back(l);
        return 0;
    };
    ASSERT_TRUE(owner.Create(nullptr, "owner", kStylePopup, 0));
    CTrayIcon tray;
    tray.CreateTrayIcon(owner.GetHWND(), 107, "Quillon");
    EXPECT_TRUE(tray.IsVisible());
    EXPECT_EQ(tray.GetTooltipText(), "Quillon");
    // Each mouse message passed to OnIconMessage is forwarded in order.
    tray.OnIconMessage(kMsgLButtonUp);
    tray.OnIconMessage(kMsgRButtonUp);
    EXPECT_EQ(clicks, (std::vector<intptr_t>{kMsgLButtonUp, kMsgRButtonUp}));
    tray.DeleteTrayIcon();
    // After DeleteTrayIcon clicks are no longer forwarded, so the count stays at two.
    tray.OnIconMessage(kMsgLButtonUp);
    EXPECT_EQ(clicks.size(), 2u);
}

}  // namespace
