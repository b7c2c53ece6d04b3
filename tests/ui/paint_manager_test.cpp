/*
 * Tests the paint manager behind a headless window: timers in virtual time, focus and tab order,
 * cursors and tooltips from the hot control, message filters, hit testing, DPI scaling, the font
 * table, painting, invalidation and mouse capture. The fixture loads uitest::kPageLayout and
 * registers a NotificationRecorder before each test body runs. Time moves only when a test calls
 * ui.Advance, so timer and tooltip expectations are exact counts of milliseconds and ticks.
 * CTickerUI intercepts its own timer events so tests can see when, and with which id, they fired.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/trace.h"
#include "support/ui_harness.h"
#include "ui/container.h"
#include "ui/controls.h"
#include "ui_fixtures.h"

namespace {

using namespace ui;
using testsupport::NotificationRecorder;
using testsupport::UiDriver;
using testsupport::UiHarness;

// Counts its timer ticks.
class CTickerUI : public CLabelUI {
public:
    // Timer events are recorded as (id, timestamp) and are not passed to CLabelUI, so they produce
    // no "timer" notification. With killOnTick set, each tick kills the timer that fired. Other
    // events go to the base class.
    void DoEvent(TEventUI& event) override {
        if (event.Type == UiEvent::Timer) {
            ticks.push_back({event.wParam, event.dwTimestamp});
            if (killOnTick)
                KillTimer(event.wParam);
            return;
        }
        CLabelUI::DoEvent(event);
    }
    std::vector<std::pair<uintptr_t, int64_t>> ticks;
    bool killOnTick = false;
};

class PaintManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        wnd = ui.CreateWindow(uitest::kPageLayout);
        ASSERT_TRUE(wnd);
        pm().AddNotifier(&rec);
    }
    CPaintManagerUI& pm() { return wnd->GetPaintManager(); }
    UiHarness ui;
    std::unique_ptr<testsupport::TestWindow> wnd;
    NotificationRecorder rec;
};

TEST_F(PaintManagerTest, ControlTimersRunInVirtualTimeAndDieWithTheControl) {
    auto* page = pm().FindControlAs<CContainerUI>("light_page");
    auto* ticker = static_cast<CTickerUI*>(page->Add(std::make_unique<CTickerUI>()));
    auto* other = static_cast<CTickerUI*>(page->Add(std::make_unique<CTickerUI>()));
    ASSERT_TRUE(ticker->SetTimer(7, 50));
    // Timers are keyed by control and id: the same id 7 on another control runs on its own, every
    // 120 ms.
    ASSERT_TRUE(other->SetTimer(7, 120));  // same id, another control: its own timer
    ui.Advance(49);
    EXPECT_TRUE(ticker->ticks.empty());
    // The first tick arrives at 50 ms, stamped with the virtual time 50. The next 100 ms add ticks
    // at 100 and 150, giving 3, while other has ticked once, at 120.
    ui.Advance(1);
    ASSERT_EQ(ticker->ticks.size(), 1u);
    EXPECT_EQ(ticker->ticks[0], (std::pair<uintptr_t, int64_t>{7, 50}));
    ui.Advance(100);
    EXPECT_EQ(ticker->ticks.size(), 3u);
    EXPECT_EQ(other->ticks.size(), 1u);

    // Setting it again restarts it; killing stops it.
    ticker->SetTimer(7, 1000);
    // After re-arming at 1000 ms, 999 ms pass without a tick, so the 50 ms period was replaced
    // rather than kept.
    ui.Advance(999);
    EXPECT_EQ(ticker->ticks.size(), 3u);
    ticker->KillTimer(7);
    ui.Advance(5000);
    EXPECT_EQ(ticker->ticks.size(), 3u);

    // The control goes: its timers go with it, the others keep running.
    const size_t otherTicks = other->ticks.size();
    other->SetTimer(8, 10);
    EXPECT_TRUE(pm().HasTimer(other, 8));
    page->Remove(other);
    EXPECT_FALSE(pm().HasTimer(other, 8));
    // A 10 ms timer over 100 ms adds ten ticks: 3 + 10 = 13.
    ticker->SetTimer(1, 10);
    ui.Advance(100);  // would touch freed memory if the timers had survived
    EXPECT_EQ(ticker->ticks.size(), 13u);
    (void)otherTicks;

    // Controls that leave their timers alone pass them on as "timer".
    auto* plain = page->AddNew<CLabelUI>();
    plain->SetName("plain");
    // plain keeps the default handling, so its timer surfaces as a "timer" notification with 1032
    // in wParam. The Advance(10) below also gives ticker one more tick, making 14.
    plain->SetTimer(1032, 10);
    ui.Advance(10);
    ASSERT_NE(rec.Last("timer", "plain"), nullptr);
    EXPECT_EQ(rec.Last("timer", "plain")->wParam, 1032u);
    plain->KillTimer(1032);

    // A timer may kill itself from its tick.
    ticker->killOnTick = true;
    // The 10 ms timer fires once more and kills itself inside its own tick, ending at 15.
    ui.Advance(100);
    EXPECT_EQ(ticker->ticks.size(), 15u);
}

TEST_F(PaintManagerTest, FocusMovesWithNotificationsAndLeavesHiddenControls) {
    CControlUI* a = pm().FindControl("deng_edit_R");
    CControlUI* b = pm().FindControl("profile_name_edit");
    // b's setfocus follows a's killfocus.
    a->SetFocus();
    b->SetFocus();
    EXPECT_EQ(pm().GetFocus(), b);
    EXPECT_EQ(rec.Sequence(),
              (std::vector<std::string>{"setfocus:deng_edit_R", "killfocus:deng_edit_R",
                                        "setfocus:profile_name_edit"}));
    // Hiding the page takes the focus away.
    rec.Clear();
    // Selecting the keys tab hides light_page, which holds profile_name_edit. The focus is dropped
    // with only a killfocus, and no control takes its place.
    pm().FindControlAs<COptionUI>("key_Op_tab")->Selected(true);
    EXPECT_EQ(pm().GetFocus(), nullptr);
    EXPECT_EQ(rec.Sequence(), (std::vector<std::string>{"killfocus:profile_name_edit"}));
    // Hidden and disabled controls do not take it.
    b->SetFocus();
    EXPECT_EQ(pm().GetFocus(), nullptr);
    // The keys page has its own deng_edit_R, found through its subtree; the page is visible now,
    // but the disabled edit still refuses the focus.
    CControlUI* key = pm().FindSubControlByName(pm().FindControl("key_page"), "deng_edit_R");
    key->SetEnabled(false);
    key->SetFocus();
    EXPECT_EQ(pm().GetFocus(), nullptr);
}

TEST_F(PaintManagerTest, TabWalksTheVisibleTabStops) {
    pm().FindControl("deng_edit_R")->SetFocus();
    // Tab from deng_edit_R reaches profile_name_edit. Two Shift+Tabs walk back past deng_edit_R to
    // light_combo_modeSelect, so the combo comes before the edit in tab order.
    wnd->HandleMessage(kMsgKeyDown, kKeyTab, 0);
    EXPECT_EQ(pm().GetFocus(), pm().FindControl("profile_name_edit"));
    wnd->HandleMessage(kMsgKeyDown, kKeyTab, kModShift);
    wnd->HandleMessage(kMsgKeyDown, kKeyTab, kModShift);
    EXPECT_EQ(pm().GetFocus(), pm().FindControl("light_combo_modeSelect"));
    // The last stop wraps to the first; labels and hidden pages are skipped.
    pm().FindControl("deng_Color_Pallet")->SetFocus();
    pm().FindControl("closebtn")->SetFocus();
    // Going backwards from closebtn comes minbtn, and going backwards from minbtn wraps round to
    // profile_name_edit.
    wnd->HandleMessage(kMsgKeyDown, kKeyTab, kModShift);
    EXPECT_EQ(pm().GetFocus(), pm().FindControl("minbtn"));
    wnd->HandleMessage(kMsgKeyDown, kKeyTab, kModShift);
    EXPECT_EQ(pm().GetFocus(), pm().FindControl("profile_name_edit"));
}

TEST_F(PaintManagerTest, TheHotControlChoosesTheCursor) {
    // The headless host records the cursor and the tooltip that the paint manager asks for.
    auto& host = static_cast<HeadlessWindowHost&>(wnd->Host());
    CControlUI* edit = pm().FindControl("profile_name_edit");
    UiDriver driver(*wnd);
    driver.MoveMouse({edit->GetPos().left + 2, edit->GetPos().top + 2});
    EXPECT_EQ(host.Cursor(), CursorKind::IBeam);
    CControlUI* close = pm().FindControl("closebtn");
    ASSERT_EQ(close->SetAttribute("cursor", "hand"), AttrResult::Ok);
    // An unknown cursor name is refused, and "hand" stays in force, as the hover below shows.
    EXPECT_EQ(close->SetAttribute("cursor", "pointer"), AttrResult::BadValue);
    driver.MoveMouse({close->GetPos().left + 2, close->GetPos().top + 2});
    EXPECT_EQ(host.Cursor(), CursorKind::Hand);
}

TEST_F(PaintManagerTest, ToolTipsShowAfterTheMouseRests) {
    auto& host = static_cast<HeadlessWindowHost&>(wnd->Host());
    CControlUI* close = pm().FindControl("closebtn");
    close->SetToolTip("Close");
    UiDriver driver(*wnd);
    driver.MoveMouse({close->GetPos().left + 2, close->GetPos().top + 2});
    // The tooltip appears only after 400 ms of rest: nothing at 399, shown at 400, and cleared
    // once the mouse moves away.
    ui.Advance(399);
    EXPECT_EQ(host.ToolTip(), "");
    ui.Advance(1);
    EXPECT_EQ(host.ToolTip(), "Close");
    driver.MoveMouse({1, 100});  // elsewhere
    EXPECT_EQ(host.ToolTip(), "");
    // Leaving before the delay shows nothing.
    driver.MoveMouse({close->GetPos().left + 2, close->GetPos().top + 2});
    ui.Advance(200);
    // Leaving after 200 ms cancels the pending tooltip, so none shows even 1000 ms later.
    driver.MoveMouse({1, 100});
    ui.Advance(1000);
    EXPECT_EQ(host.ToolTip(), "");
}

TEST_F(PaintManagerTest, MessageFiltersSeeMessagesFirst) {
    struct Filter : IMessageFilterUI {
        int seen = 0;
        bool swallow = false;
        // Counts button-downs; setting handled stops the message before it reaches the controls.
        intptr_t MessageHandler(uint32_t msg, uintptr_t, intptr_t, bool& handled) override {
            if (msg == kMsgLButtonDown)
                ++seen;
            handled = swallow && msg == kMsgLButtonDown;
            return 0;
        }
    } filter;
    pm().AddMessageFilter(&filter);
    UiDriver driver(*wnd);
    driver.Click("closebtn");
    EXPECT_EQ(filter.seen, 1);
    EXPECT_EQ(rec.Count("click"), 1);
    filter.swallow = true;
    // With swallow on, the filter still sees the press but the button never gets it, so the click
    // count stays at 1.
    driver.Click("closebtn");
    EXPECT_EQ(filter.seen, 2);
    EXPECT_EQ(rec.Count("click"), 1);
    pm().RemoveMessageFilter(&filter);
}

TEST_F(PaintManagerTest, HitTestingFollowsVisibilityAndMouseFlags) {
    CControlUI* close = pm().FindControl("closebtn");
    const UiPoint p{close->GetPos().left + 1, close->GetPos().top + 1};
    EXPECT_EQ(pm().FindControl(p), close);
    // A mouse-disabled control is skipped, and the hit falls to its container, title_bar. Turning
    // off the container's child hits keeps close out even after it is re-enabled, and a point
    // outside the window hits nothing.
    close->SetMouseEnabled(false);
    EXPECT_EQ(pm().FindControl(p), pm().FindControl("title_bar"));
    pm().FindControlAs<CContainerUI>("title_bar")->SetMouseChildEnabled(false);
    close->SetMouseEnabled(true);
    EXPECT_EQ(pm().FindControl(p), pm().FindControl("title_bar"));
    EXPECT_EQ(pm().FindControl(UiPoint{5000, 5000}), nullptr);
}

TEST_F(PaintManagerTest, DpiScalesTheLayoutAndOnlyAcceptedValues) {
    // 100 is refused and 96 stays. 144 is accepted as a factor of 1.5: the 800-wide window becomes
    // 1200, 30-pixel sizes become 45, and the scale is reported as 150.
    EXPECT_FALSE(pm().SetDPI(100));
    EXPECT_EQ(pm().GetDPI(), 96);
    ASSERT_TRUE(pm().SetDPI(144));
    EXPECT_EQ(wnd->GetWindowRect().Width(), 1200);  // the window grows with it
    pm().LayoutIfNeeded();
    EXPECT_EQ(pm().FindControl("title_bar")->GetPos().Height(), 45);
    EXPECT_EQ(pm().FindControl("closebtn")->GetPos().Width(), 45);
    EXPECT_EQ(pm().GetScale(), 150);
    // Setting 96 again through the static call restores the 800-pixel width.
    CPaintManagerUI::SetAllDPI(96);
    EXPECT_EQ(wnd->GetWindowRect().Width(), 800);
}

TEST_F(PaintManagerTest, TheFontTableIsNumbered) {
    // Fonts are keyed by the id given, not by insertion order. After clearing, ids 50 and 1 are
    // added, an unknown id 7 yields the default font whose id is -1, and the count is 2.
    pm().RemoveAllFonts();
    EXPECT_EQ(pm().GetFontInfo(50), nullptr);
    pm().AddFont(50, "Verdana Unicode MS", 18, true, false, false, true);
    pm().AddFont(1, "Verdana Unicode MS", 14, false, true, false, true);
    ASSERT_NE(pm().GetFontInfo(1), nullptr);
    EXPECT_TRUE(pm().GetFontInfo(1)->underline);
    EXPECT_EQ(pm().GetFontOrDefault(7).id, -1);  // falls back to the default font
    EXPECT_EQ(pm().GetFontCount(), 2u);
}

TEST_F(PaintManagerTest, PaintingGoesThroughTheRenderEngine) {
    testsupport::RecordingRenderEngine render;
    pm().FindControl("value_label")->SetFont(50);
    // Clip pushes and pops must balance, returning to depth 0, and must nest at least two deep.
    pm().Paint(render, {0, 0, 800, 600});
    EXPECT_EQ(render.clipDepth, 0);
    EXPECT_GE(render.maxClipDepth, 2);
    auto has = [&](const std::string& s) {
        return std::find(render.calls.begin(), render.calls.end(), s) != render.calls.end();
    };
    // Each call is recorded as a string of kind, rectangle and details: the window fill, the close
    // image in the top-right 30-by-30 corner, and value_label's text in font 50.
    EXPECT_TRUE(has("fill 0,0,800,600 FF202020"));
    EXPECT_TRUE(has("image 770,0,800,30 close.png"));
    const UiRect label = pm().FindControl("value_label")->GetPos();
    EXPECT_TRUE(has("text " + std::to_string(label.left) + "," + std::to_string(label.top) + "," +
                    std::to_string(label.right) + "," + std::to_string(label.bottom) +
                    " font50 light"));
    // Hidden pages are not painted.
    for (const auto& c : render.calls)
        EXPECT_EQ(c.find(" keys"), std::string::npos) << c;

    // Only what intersects the clip is painted.
    render.calls.clear();
    // A clip over the left 100 pixels of the title bar leaves out the close button at 770 to 800.
    pm().Paint(render, {0, 0, 100, 30});
    for (const auto& c : render.calls)
        EXPECT_EQ(c.find("close.png"), std::string::npos) << c;
}

TEST(PaintOcclusionTest, WhatAnOpaqueControlCoversIsNotPaintedUnderIt) {
    UiHarness ui;
    // In this layout, strip takes y 0 to 50 and the row below it y 50 to 250. panel takes the
    // row's left 200 pixels and button the next 100. light floats at 10,10 to 40,40 inside panel,
    // which is 10,60 to 40,90 in the window.
    auto wnd = ui.CreateWindow(R"(<Window size="400,300">
  <VerticalLayout name="root" bkcolor="#FF101010">
    <Control name="strip" height="50" bkcolor="#FF202020"/>
    <HorizontalLayout height="200">
      <VerticalLayout name="panel" width="200" bkcolor="#FF303030" bkimage="pic.png">
        <Button name="light" float="true" pos="10,10,40,40" bkcolor="#FF404040"/>
      </VerticalLayout>
      <Button name="button" width="100" bkcolor="#FF505050"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)");
    ASSERT_TRUE(wnd);
    CPaintManagerUI& pm = wnd->GetPaintManager();
    testsupport::RecordingRenderEngine render;
    auto painted = [&](const std::string& what) {
        return std::any_of(render.calls.begin(), render.calls.end(),
                           [&](const std::string& c) { return c.find(what) != std::string::npos; });
    };
    // Within the panel: neither the window's colour nor anything under the
    // panel is painted; the panel's colour with its picture, and its light, are.
    pm.Paint(render, {15, 65, 35, 85});
    // The clip 15,65 to 35,85 lies wholly inside panel's opaque background and overlaps light, so
    // painting starts at panel and the root fill is skipped.
    EXPECT_FALSE(painted("FF101010"));
    EXPECT_TRUE(painted("fill 0,50,200,250 FF303030"));
    EXPECT_TRUE(painted("image 0,50,200,250 pic.png"));
    EXPECT_TRUE(painted("FF404040"));
    // Across the panel's edge, or over a button (which paints its own states),
    // what lies under is painted as before.
    for (const UiRect clip : {UiRect{190, 60, 210, 70}, UiRect{250, 60, 260, 70}}) {
        // 190 to 210 straddles panel's right edge at 200, and 250 to 260 lies over button, which
        // starts at x 200; in both cases the root fill is painted.
        render.calls.clear();
        pm.Paint(render, clip);
        EXPECT_TRUE(painted("fill 0,0,400,300 FF101010")) << clip.left;
    }
}

TEST_F(PaintManagerTest, ChangesInvalidateTheirArea) {
    // A full paint clears the invalid area.
    pm().Paint(*std::make_unique<NullRenderEngine>());
    EXPECT_TRUE(pm().GetInvalidRect().IsEmpty());
    CControlUI* label = pm().FindControl("value_label");
    label->SetText("other");
    // Changing the text invalidates exactly the label's rectangle.
    EXPECT_EQ(pm().GetInvalidRect(), label->GetPos());
}

TEST_F(PaintManagerTest, ADragKeepsGoingToTheControlThatStartedIt) {
    auto* slider = pm().FindControlAs<CSliderUI>("deng_light_slider");
    const UiPoint start = slider->PointOfValue(slider->GetValue());
    // Pressing on the thumb captures the mouse, both in the paint manager and in the host.
    wnd->HandleMessage(kMsgLButtonDown, 0, MakePointParam(start));
    EXPECT_TRUE(pm().IsCaptured());
    EXPECT_TRUE(static_cast<ui::HeadlessWindowHost&>(wnd->Host()).HasCapture());
    // Far below the slider, over other controls: still the slider's drag.
    wnd->HandleMessage(kMsgMouseMove, 0, MakePointParam({slider->GetPos().right + 50, 500}));
    // The value follows the pointer to the far right, reaching the top of the range, 4, even
    // though the pointer is over other controls.
    EXPECT_EQ(slider->GetValue(), 4);
    // The window losing the keyboard ends the drag like a release.
    wnd->HandleMessage(kMsgKillFocus, 0, 0);
    // Losing the window focus releases the capture and sends the single valuechanged, as a button
    // release would.
    EXPECT_FALSE(pm().IsCaptured());
    EXPECT_EQ(rec.Count("valuechanged"), 1);
}

}  // namespace
