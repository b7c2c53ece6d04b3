/*
 * Exercises the UI controls of a page-layout window through a headless harness. Each test builds a
 * fresh window from uitest::kPageLayout and drives it with a UiDriver or with raw window messages.
 * It then checks both the control state and the notifications a NotificationRecorder collected.
 * The recorder is registered in SetUp, before any test adds handlers, so it sees every
 * notification the paint manager sends. Throughout, input from the user notifies, while setters
 * called from code stay silent unless asked to notify. A last test checks the HSB colour
 * conversion on its own.
 */
#include "ui/controls.h"

#include <gtest/gtest.h>

#include "support/ui_harness.h"
#include "ui/builder.h"
#include "ui/container.h"
#include "ui/list.h"
#include "ui/resource_manager.h"
#include "ui_fixtures.h"

namespace {

using namespace ui;
using testsupport::NotificationRecorder;
using testsupport::UiDriver;
using testsupport::UiHarness;
using Seq = std::vector<std::string>;

class ControlsTest : public ::testing::Test {
protected:
    // If the layout fails to load, the ASSERT reports the loader's error text, and googletest
    // skips the test body after a fatal failure in SetUp. The recorder and the driver are only
    // created once the window exists.
    void SetUp() override {
        wnd = ui.CreateWindow(uitest::kPageLayout, &error);
        ASSERT_TRUE(wnd) << error;
        pm().AddNotifier(&rec);
        driver = std::make_unique<UiDriver>(*wnd);
    }
    CPaintManagerUI& pm() { return wnd->GetPaintManager(); }
    template <class T>
    T* Get(std::string_view name) {
        // Typed lookup by name through the window's paint manager; the tests use the result
        // directly.
        return pm().FindControlAs<T>(name);
    }

    // Declared before wnd so the harness outlives the window it created; members are destroyed in
    // reverse declaration order.
    UiHarness ui;
    std::string error;
    std::unique_ptr<testsupport::TestWindow> wnd;
    NotificationRecorder rec;
    std::unique_ptr<UiDriver> driver;
};

TEST_F(ControlsTest, NotificationsReachTheWindowThenItsMapThenTheNotifiers) {
    Seq order;
    // The window's own hook sees every notification type, so it filters down to clicks; in the
    // expected order it runs before any map handler.
    wnd->onNotify = [&](TNotifyUI& m) {
        if (m.sType == "click")
            order.push_back("window");
    };
    // A handler with no control name catches clicks from any sender and runs before the
    // name-specific one. The minbtn handler must not run, because the sender is closebtn.
    wnd->OnNotify("click", [&](TNotifyUI&) { order.push_back("map:any"); });
    wnd->OnNotify("click", "closebtn", [&](TNotifyUI&) { order.push_back("map:closebtn"); });
    wnd->OnNotify("click", "minbtn", [&](TNotifyUI&) { order.push_back("map:minbtn"); });
    struct Extra : INotifyUI {
        Seq* order;
        void Notify(TNotifyUI& m) override {
            if (m.sType == "click")
                order->push_back("notifier");
        }
    } extra;
    extra.order = &order;
    // Added after the recorder registered in SetUp, so it is reached last.
    pm().AddNotifier(&extra);

    ASSERT_TRUE(driver->Click("closebtn"));
    EXPECT_EQ(order, (Seq{"window", "map:any", "map:closebtn", "notifier"}));
    const auto* click = rec.Last("click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->sender, "closebtn");
    // extra is a local, so it is unregistered before the test returns.
    pm().RemoveNotifier(&extra);
}

TEST_F(ControlsTest, AVirtualWindowGetsItsPagesNotifications) {
    CNotifyPump page;
    Seq seen;
    page.OnNotify("valuechanged",
                  [&](TNotifyUI& m) { seen.push_back("page:" + m.pSender->GetName()); });
    // With the page registered as "lightpage", the slider's valuechanged goes to the page's
    // handler and the window's own map handler is not called, so seen holds only the page entry.
    wnd->AddVirtualWnd("lightpage", &page);
    wnd->OnNotify("valuechanged", [&](TNotifyUI&) { seen.push_back("window map"); });
    ASSERT_TRUE(driver->Drag("deng_light_slider", 4));
    EXPECT_EQ(seen, (Seq{"page:deng_light_slider"}));
    // Unregistered while page, a local, still exists.
    wnd->RemoveVirtualWnd("lightpage");
}

TEST_F(ControlsTest, SettersFromCodeNeverNotify) {
    rec.Clear();
    Get<COptionUI>("key_Op_tab")->Selected(true);
    Get<CCheckBoxUI>("deng_FXL_check")->SetCheck(true);
    Get<CComboUI>("light_combo_modeSelect")->SelectItem(1);
    Get<CSliderUI>("deng_light_slider")->SetValue(3);
    Get<CEditUI>("deng_edit_R")->SetText("12");
    Get<CColorPaletteUI>("deng_Color_Pallet")->SetSelectColor(0xFF00FF00);
    Get<CTabLayoutUI>("pages")->SelectItem(0);
    Get<CListUI>("macro_list")->SelectItem(1);
    Get<CLabelUI>("value_label")->SetText("changed");
    // Nine setters across nine kinds of control, none of them producing a notification.
    EXPECT_EQ(rec.Sequence(), Seq{});

    // Asked to, they do.
    Get<COptionUI>("deng_Op_tab")->Selected(true, true);
    // For the combo, the notify request is the third argument and the second is left false; both
    // requested notifications arrive in call order.
    Get<CComboUI>("light_combo_modeSelect")->SelectItem(0, false, true);
    EXPECT_EQ(rec.Sequence(),
              (Seq{"selectchanged:deng_Op_tab", "itemselect:light_combo_modeSelect"}));
}

TEST_F(ControlsTest, OptionGroupsExcludeEachOtherAndShowTheirTabPage) {
    auto* light = Get<COptionUI>("deng_Op_tab");
    auto* keys = Get<COptionUI>("key_Op_tab");
    auto* pages = Get<CTabLayoutUI>("pages");
    EXPECT_TRUE(light->IsSelected());
    EXPECT_EQ(pages->GetCurSel(), 0);

    // Clicking the other option of the group clears deng_Op_tab and switches the tab layout from
    // page 0 to page 1, which hides light_page.
    ASSERT_TRUE(driver->Click("key_Op_tab"));
    EXPECT_TRUE(keys->IsSelected());
    EXPECT_FALSE(light->IsSelected());
    EXPECT_EQ(pages->GetCurSel(), 1);
    EXPECT_TRUE(pm().FindControl("key_page")->IsVisible());
    EXPECT_FALSE(pm().FindControl("light_page")->IsVisible());
    // Only the option the user chose reports the change.
    EXPECT_EQ(rec.Sequence({"msenter", "msleave", "setfocus", "killfocus"}),
              (Seq{"click:key_Op_tab", "selectchanged:key_Op_tab"}));

    // Clicking the selected option of a group changes nothing.
    rec.Clear();
    // Clicking key_Op_tab again while it is selected keeps it selected and reports no
    // selectchanged.
    ASSERT_TRUE(driver->Click("key_Op_tab"));
    EXPECT_EQ(rec.Count("selectchanged"), 0);

    // A silent selection from code still shows the bound page.
    light->Selected(true);
    // Selected(true) without the notify flag still switched the layout back to page 0 and
    // deselected the other member of the group.
    EXPECT_EQ(pages->GetCurSel(), 0);
    EXPECT_FALSE(keys->IsSelected());

    // A check box without a group toggles.
    auto* check = Get<CCheckBoxUI>("deng_FXL_check");
    // Two clicks toggle the box on and then off, each reporting selectchanged, so the count is 2
    // and the box ends unchecked.
    ASSERT_TRUE(driver->Click("deng_FXL_check"));
    ASSERT_TRUE(driver->Click("deng_FXL_check"));
    EXPECT_FALSE(check->IsChecked());
    EXPECT_EQ(rec.Count("selectchanged", "deng_FXL_check"), 2);
}

TEST_F(ControlsTest, GroupScopesKeepRepeatedPagesApart) {
    // The same page twice (one per device): each copy keeps its own selection.
    const char* page =
        "<HorizontalLayout groupscope=\"true\">"
        "<Option name=\"polling_rate_option_0\" group=\"rate\" selected=\"true\"/>"
        "<Option name=\"polling_rate_option_1\" group=\"rate\"/></HorizontalLayout>";
    auto* slot = Get<CContainerUI>("key_page");
    CDialogBuilder builder;
    // Both copies are built from the same markup, so they hold options with identical names in the
    // same group.
    CControlUI* mouse = slot->Add(std::move(*builder.Create(page, nullptr, &pm())));
    CControlUI* keyboard = slot->Add(std::move(*builder.Create(page, nullptr, &pm())));
    // Lookups start from a copy's own subtree, because the same names exist in both copies.
    auto opt = [&](CControlUI* p, const char* n) { return pm().FindSubControlAs<COptionUI>(p, n); };
    EXPECT_TRUE(opt(mouse, "polling_rate_option_0")->IsSelected());
    EXPECT_TRUE(opt(keyboard, "polling_rate_option_0")->IsSelected());
    // Selecting option 1 in the keyboard copy clears only that copy's option 0; the mouse copy
    // keeps its selection because groupscope bounds the group to its own layout.
    opt(keyboard, "polling_rate_option_1")->Selected(true);
    EXPECT_FALSE(opt(keyboard, "polling_rate_option_0")->IsSelected());
    EXPECT_TRUE(opt(mouse, "polling_rate_option_0")->IsSelected());
}

TEST_F(ControlsTest, TabPagesAddedAtRunTime) {
    auto* pages = Get<CTabLayoutUI>("pages");
    auto page = std::make_unique<CVerticalLayoutUI>();
    page->SetName("headset_page");
    // Add places the page after the two layout pages, at index 2, hidden until it is selected; the
    // current page stays 0.
    CControlUI* added = pages->Add(std::move(page));
    EXPECT_FALSE(added->IsVisible());
    EXPECT_EQ(pages->GetCurSel(), 0);
    EXPECT_TRUE(pages->SelectItem(added));
    EXPECT_EQ(pages->GetCurSel(), 2);
    EXPECT_EQ(pm().FindControl("headset_page"), added);
    // Only indexes 0 to 2 exist, so 7 is refused.
    EXPECT_FALSE(pages->SelectItem(7));
}

TEST_F(ControlsTest, CombosHideItemsFromTheUser) {
    auto* combo = Get<CComboUI>("light_combo_modeSelect");
    // -1 means that nothing is selected yet.
    EXPECT_EQ(combo->GetCurSel(), -1);
    ASSERT_TRUE(driver->Select("light_combo_modeSelect", 1)) << driver->LastError();
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetText(), "Breath");
    EXPECT_FALSE(combo->IsDropped());
    const auto* sel = rec.Last("itemselect", "light_combo_modeSelect");
    ASSERT_NE(sel, nullptr);
    // For itemselect, wParam carries the new index (1) and lParam the previous one (-1).
    EXPECT_EQ(sel->wParam, 1u);
    EXPECT_EQ(sel->lParam, -1);

    // Item 2 is hidden: the user cannot choose it; code can show it again.
    EXPECT_FALSE(combo->IsItemVisible(2));
    // A driver selection of a hidden item fails, keeps index 1 and leaves the drop list closed.
    EXPECT_FALSE(driver->Select("light_combo_modeSelect", 2));
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_FALSE(combo->IsDropped());
    combo->SetItemVisible(2, true);
    ASSERT_TRUE(driver->Select("light_combo_modeSelect", 2));
    EXPECT_EQ(combo->GetText(), "Wave");
    EXPECT_EQ(combo->GetItemAt(2)->GetUserData(), "2");

    // Keys skip hidden items.
    combo->SetItemVisible(3, false);
    combo->SelectItem(1);
    combo->SetItemVisible(2, false);
    combo->SetFocus();
    // Items 2 and 3 are both hidden and item 1 is selected, so Down finds no visible item after it
    // and the selection stays at 1.
    driver->Key(kKeyDown);
    EXPECT_EQ(combo->GetCurSel(), 1);

    // Items added from code, with text ids.
    CListLabelElementUI* item = combo->AddItem("mode_neon", "9", true);
    // The layout supplied items 0 to 3, so the new item gets index 4. Its "9" is not an index:
    // selecting index 9 fails with only five items.
    EXPECT_EQ(item->GetIndex(), 4);
    EXPECT_FALSE(driver->Select("light_combo_modeSelect", 9));

    // They take the window's defaults for their class, as the layout's items do.
    combo->GetManager()->AddDefaultAttributeList("ListLabelElement", "height=\"31\"");
    // The default list registered just before applies to items created afterwards, giving a height
    // of 31.
    EXPECT_EQ(combo->AddItem("mode_dusk")->GetFixedHeight(), 31);
}

TEST_F(ControlsTest, SlidersReportMovesWhileDraggingAndTheValueOnRelease) {
    auto* slider = Get<CSliderUI>("deng_light_slider");
    ASSERT_EQ(slider->GetValue(), 2);
    rec.Clear();
    // Dragging from 2 down to 0 passes through 1, producing two movevaluechanged notifications.
    // The single valuechanged comes last, on release, with the final value 0 in wParam.
    ASSERT_TRUE(driver->Drag("deng_light_slider", 0, 4)) << driver->LastError();
    EXPECT_EQ(slider->GetValue(), 0);
    auto seq = rec.Sequence({"msenter", "msleave", "setfocus", "killfocus"});
    ASSERT_FALSE(seq.empty());
    EXPECT_EQ(seq.back(), "valuechanged:deng_light_slider");
    EXPECT_EQ(rec.Count("valuechanged"), 1);
    EXPECT_EQ(rec.Count("movevaluechanged"), 2);  // 2 -> 1 -> 0 while moving
    EXPECT_EQ(rec.Last("movevaluechanged")->wParam, 0u);
    EXPECT_EQ(rec.Last("valuechanged")->wParam, 0u);

    // Values outside the range stop at its ends; a click on the track jumps.
    EXPECT_TRUE(driver->Drag("deng_light_slider", 99));
    // The range runs from 0 to 4: a drag target of 99 stops at 4 and SetValue(-5) stops at 0.
    EXPECT_EQ(slider->GetValue(), 4);
    slider->SetValue(-5);
    EXPECT_EQ(slider->GetValue(), 0);
    rec.Clear();
    const UiPoint p = slider->PointOfValue(3);
    // A press and release at the same point jump straight to 3, with no movevaluechanged and
    // exactly one valuechanged.
    wnd->HandleMessage(kMsgLButtonDown, 0, MakePointParam(p));
    wnd->HandleMessage(kMsgLButtonUp, 0, MakePointParam(p));
    EXPECT_EQ(slider->GetValue(), 3);
    EXPECT_EQ(rec.Count("movevaluechanged"), 0);
    EXPECT_EQ(rec.Count("valuechanged"), 1);
}

TEST_F(ControlsTest, EditsKeepTheirLimits) {
    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;       // after typing
        const char* afterLeave;  // after the focus leaves
    };
    // deng_edit_R drops non-digits and the minus sign and accepts at most three digits. When the
    // focus leaves, it clamps the value to 255 and strips leading zeros, so 007 becomes 7.
    // profile_name_edit keeps eight characters, counted as characters and not bytes: two CJK
    // characters plus six letters make eight. A backspace removes the previous character.
    const Case cases[] = {
        {"deng_edit_R", "12a3", "123", "123"},
        {"deng_edit_R", "9999", "999", "255"},  // three digits, then the range
        {"deng_edit_R", "-7", "7", "7"},
        {"deng_edit_R", "007", "007", "7"},
        {"deng_edit_R", "25\b\b", "", ""},
        {"profile_name_edit", "灯光profiles", "灯光profil", "灯光profil"},
        {"profile_name_edit", "ab\bc", "ac", "ac"},
    };
    for (const Case& c : cases) {
        auto* edit = Get<CEditUI>(c.edit);
        // Reset for each case, because several cases share an edit.
        edit->SetText("");
        ASSERT_TRUE(driver->Type(c.edit, c.typed)) << driver->LastError();
        EXPECT_EQ(edit->GetText(), c.shown) << c.edit << " " << c.typed;
        // Moving the focus away is what applies the range and leading-zero rules.
        driver->KillFocus();
        EXPECT_EQ(edit->GetText(), c.afterLeave) << c.edit << " " << c.typed;
    }
    // Code is held to the length too, silently.
    rec.Clear();
    Get<CEditUI>("profile_name_edit")->SetText("0123456789");
    // Ten characters set from code are cut to eight, matching the typed limit, and no textchanged
    // is sent.
    EXPECT_EQ(Get<CEditUI>("profile_name_edit")->GetText(), "01234567");
    EXPECT_EQ(rec.Count("textchanged"), 0);
}

TEST_F(ControlsTest, TypingMovesTheFocusAndReportsIt) {
    rec.Clear();
    // The newline in the typed text yields a return notification after textchanged.
    ASSERT_TRUE(driver->Type("deng_edit_R", "1\n"));
    ASSERT_TRUE(driver->Type("profile_name_edit", "x"));
    driver->KillFocus();
    // Typing into profile_name_edit takes the focus from deng_edit_R, so the first edit's
    // killfocus comes before the second edit's setfocus.
    EXPECT_EQ(rec.Sequence(),
              (Seq{"setfocus:deng_edit_R", "textchanged:deng_edit_R", "return:deng_edit_R",
                   "killfocus:deng_edit_R", "setfocus:profile_name_edit",
                   "textchanged:profile_name_edit", "killfocus:profile_name_edit"}));
    // The handler of "killfocus" sees the final, range-checked text.
    Get<CEditUI>("deng_edit_R")->SetText("");
    std::string seen;
    wnd->OnNotify("killfocus", "deng_edit_R", [&](TNotifyUI& m) { seen = m.pSender->GetText(); });
    driver->Type("deng_edit_R", "300");
    // Clicking minbtn takes the focus off the edit after 300 was typed; by the time its killfocus
    // handler runs, the text has already been clamped to 255.
    driver->Click("minbtn");
    EXPECT_EQ(seen, "255");
}

TEST_F(ControlsTest, ButtonsClickOnlyWhenReleasedInside) {
    auto* btn = Get<CButtonUI>("closebtn");
    const UiRect rc = btn->GetPos();
    const UiPoint inside{rc.left + 5, rc.top + 5};
    // A press inside pushes the button. Moving 50 pixels left of it while the button is held drops
    // the pushed state, and releasing out there sends no click.
    wnd->HandleMessage(kMsgLButtonDown, 0, MakePointParam(inside));
    EXPECT_TRUE(btn->IsPushed());
    wnd->HandleMessage(kMsgMouseMove, 0, MakePointParam({rc.left - 50, rc.top + 5}));
    EXPECT_FALSE(btn->IsPushed());
    wnd->HandleMessage(kMsgLButtonUp, 0, MakePointParam({rc.left - 50, rc.top + 5}));
    EXPECT_EQ(rec.Count("click"), 0);

    btn->SetEnabled(false);
    // Disabled, and later hidden, the button refuses the driver's click, and the click count stays
    // at 0.
    EXPECT_FALSE(driver->Click("closebtn"));
    EXPECT_EQ(rec.Count("click"), 0);
    btn->SetEnabled(true);
    btn->SetVisible(false);
    EXPECT_FALSE(driver->Click("closebtn"));
}

TEST_F(ControlsTest, HotTrackingReportsEnterAndLeave) {
    rec.Clear();
    const UiRect a = Get<CButtonUI>("minbtn")->GetPos();
    const UiRect b = Get<CButtonUI>("closebtn")->GetPos();
    // The second move stays inside minbtn and adds nothing. Moving on to closebtn leaves minbtn
    // first, and the window-level mouse leave then ends the hot state on closebtn, so no control
    // is hot.
    driver->MoveMouse({a.left + 2, a.top + 2});
    driver->MoveMouse({a.left + 3, a.top + 2});
    driver->MoveMouse({b.left + 2, b.top + 2});
    wnd->HandleMessage(kMsgMouseLeave, 0, 0);
    // An empty filter list keeps every notification type.
    EXPECT_EQ(rec.Sequence({}),
              (Seq{"msenter:minbtn", "msleave:minbtn", "msenter:closebtn", "msleave:closebtn"}));
    EXPECT_EQ(pm().GetHot(), nullptr);
}

TEST_F(ControlsTest, AButtonMayRemoveItselfFromItsClickHandler) {
    auto* bar = Get<CContainerUI>("title_bar");
    // The sender is removed while its own click is being delivered. Afterwards the button is gone,
    // title_bar goes from three children to two, and later clicks still work.
    wnd->OnNotify("click", "minbtn", [&](TNotifyUI& m) { bar->Remove(m.pSender); });
    ASSERT_TRUE(driver->Click("minbtn"));
    EXPECT_EQ(pm().FindControl("minbtn"), nullptr);
    EXPECT_EQ(bar->GetCount(), 2);
    EXPECT_TRUE(driver->Click("closebtn"));
}

TEST_F(ControlsTest, ListsSelectRowsAndScrollToThem) {
    // macro_list lives on the keys page, so that page is shown first.
    Get<COptionUI>("key_Op_tab")->Selected(true);
    auto* list = Get<CListUI>("macro_list");
    list->RemoveAll();
    for (int i = 0; i < 50; ++i) {
        auto row = std::make_unique<CListContainerElementUI>();
        row->SetFixedHeight(20);
        auto* label = static_cast<CLabelUI*>(row->Add(std::make_unique<CLabelUI>()));
        label->SetName("step_text");
        label->SetText("step " + std::to_string(i));
        list->Add(std::move(row));
    }
    pm().LayoutIfNeeded();
    // 50 rows of 20 pixels make 1000 pixels of content; a 100-pixel-high list leaves 900 to
    // scroll.
    EXPECT_EQ(list->GetScrollRange().cy, 50 * 20 - 100);
    // The row's own control, though every row reuses the name.
    EXPECT_EQ(pm().FindSubControlByName(list->GetItemAt(30), "step_text")->GetText(), "step 30");
    // Searching from the list, or from the whole window, returns the first match, row 0, so
    // per-row lookups must start from the row itself.
    EXPECT_EQ(pm().FindSubControlByName(list, "step_text")->GetText(), "step 0");
    EXPECT_EQ(pm().FindControl("step_text")->GetText(), "step 0");
    rec.Clear();
    // After row 30 is selected, the list has scrolled so that the row's top edge lies within the
    // list's own rectangle.
    ASSERT_TRUE(driver->Select("macro_list", 30)) << driver->LastError();
    EXPECT_EQ(list->GetCurSel(), 30);
    EXPECT_GT(list->GetScrollPos().cy, 0);
    EXPECT_TRUE(
        list->GetPos().Contains({list->GetPos().left + 1, list->GetItemAt(30)->GetPos().top}));
    // The row has no name, hence the empty sender on itemclick; itemselect comes from the list,
    // with the row index 30 in wParam.
    EXPECT_EQ(rec.Sequence({"msenter", "msleave", "setfocus", "killfocus"}),
              (Seq{"itemclick:", "itemselect:macro_list"}));
    EXPECT_EQ(rec.Last("itemselect")->wParam, 30u);

    // The wheel scrolls and says so; code scrolls silently.
    rec.Clear();
    const int before = list->GetScrollPos().cy;
    // A negative wheel delta scrolls downwards, raising the vertical position, and sends one
    // scroll notification from the list.
    ASSERT_TRUE(driver->Wheel("macro_list", -120));
    EXPECT_GT(list->GetScrollPos().cy, before);
    EXPECT_EQ(rec.Count("scroll", "macro_list"), 1);

    // Rows laid out only once they scroll into view still get their full layout.
    list->EndDown();
    // EndDown scrolls to the bottom. The layout pass then puts row 49 flush with the list's bottom
    // and sizes its label to fill the row, so a hit test inside the row finds the label.
    pm().LayoutIfNeeded();
    CControlUI* last = list->GetItemAt(49);
    CControlUI* lastText = pm().FindSubControlByName(last, "step_text");
    EXPECT_EQ(last->GetPos().bottom, list->GetPos().bottom);
    EXPECT_EQ(lastText->GetPos(), last->GetPos());
    UiPoint inLast{last->GetPos().left + 2, last->GetPos().top + 2};
    EXPECT_EQ(pm().FindControl(inLast), lastText);

    // Removing rows above keeps the selection on the same row.
    list->RemoveAt(0);
    // With row 0 removed, the selected row moves from index 30 to 29, and its own index is
    // renumbered to match.
    EXPECT_EQ(list->GetCurSel(), 29);
    EXPECT_EQ(dynamic_cast<IListItemUI*>(list->GetItemAt(29))->GetIndex(), 29);
    // Silent selection with the focus.
    rec.Clear();
    // The second argument moves the focus onto row 3; the third, false, keeps the selection
    // silent.
    list->SelectItem(3, true, false);
    EXPECT_EQ(pm().GetFocus(), list->GetItemAt(3));
    EXPECT_EQ(rec.Count("itemselect"), 0);
}

TEST_F(ControlsTest, ThePaletteReportsTheColourTheUserPicks) {
    auto* palette = Get<CColorPaletteUI>("deng_Color_Pallet");
    palette->SetSelectColor(0xFFFF0000);
    EXPECT_EQ(palette->GetSelectColor(), 0xFFFF0000u);
    const UiRect rc = palette->GetPos();
    rec.Clear();
    // Top row of the field: full saturation; a third across: green-ish hue.
    const UiPoint p{rc.left + rc.Width() / 3, rc.top};
    wnd->HandleMessage(kMsgLButtonDown, 0, MakePointParam(p));
    wnd->HandleMessage(kMsgLButtonUp, 0, MakePointParam(p));
    ASSERT_GE(rec.Count("colorchanged"), 1);
    const uint32_t c = palette->GetSelectColor();
    // colorchanged carries the new colour in wParam.
    EXPECT_EQ(rec.Last("colorchanged")->wParam, c);
    // The colour is read as ARGB bytes: bits 8 to 15 hold green and bits 16 to 23 hold red.
    EXPECT_GT((c >> 8) & 0xFF, (c >> 16) & 0xFF);  // more green than red
    EXPECT_EQ(palette->GetSaturation(), 100);
}

TEST(HsbColours, RoundTrip) {
    // Each colour goes from ARGB to HSB and back. The blue, green and red bytes (shifts 0, 8 and
    // 16) may each differ by up to 2 after the integer rounding; alpha is not compared.
    for (uint32_t c :
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF808000u}) {
        int h, s, b;
        ArgbToHsb(c, h, s, b);
        const uint32_t back = HsbToArgb(h, s, b);
        for (int shift : {0, 8, 16}) {
            EXPECT_NEAR(static_cast<int>((back >> shift) & 0xFF),
                        static_cast<int>((c >> shift) & 0xFF), 2)
                << std::hex << c;
        }
    }
}

}  // namespace
