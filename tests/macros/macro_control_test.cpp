// The macro editor panel on a layout holding its named controls: the name
// list, the step rows and their labels, delays edited in place, moves,
// inserted mouse steps, the fixed delay, names, and long macros.

#include "macros/panel/macro_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "macros/macro_steps.h"
#include "macros/macro_store.h"
#include "platform/file_io.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "ui/builder.h"
#include "ui/list.h"

namespace macros {
namespace {

namespace fs = std::filesystem;

// The layout gives every control the panel looks up by name. The tools start disabled and the stop
// button hidden, so the tests can see the panel switch them. The distance edits hold 5, 6, 10 and
// 300, and the fixed delay edit holds 50; inserted mouse steps take these values, and 300 shows a
// distance above 255 cut to its low 8 bits (300 − 256 = 44).
constexpr const char* kLayout = R"(<Window size="900,600">
  <Style name="macro_label_down_style" value="width=&quot;40&quot; textcolor=&quot;#FF2BC4F0&quot;"/>
  <Style name="macro_label_up_style" value="width=&quot;40&quot; textcolor=&quot;#FF9AA3B2&quot;"/>
  <Style name="macro_label_keyboard_style" value="width=&quot;120&quot; textcolor=&quot;#FFE9ECF2&quot;"/>
  <Style name="macro_label_mouse_style" value="width=&quot;120&quot; textcolor=&quot;#FFFFC38A&quot;"/>
  <Style name="macro_label_text_style" value="width=&quot;60&quot; textcolor=&quot;#FFE9ECF2&quot;"/>
  <MacroControl name="MacroControlItem">
    <VerticalLayout name="macro_name_tab" width="240">
      <List name="macro_name_list" height="300" vscrollbar="true"/>
      <Edit name="macro_edit_macroname" height="30"/>
      <Button name="macro_btn_name_sub" height="30" enabled="false"/>
      <Button name="macro_btn_name_edit" height="30" enabled="false"/>
      <Button name="macro_btn_export" height="30" enabled="false"/>
    </VerticalLayout>
    <VerticalLayout>
      <List name="macro_action_list" height="300" vscrollbar="true"/>
      <HorizontalLayout name="macro_action_layout" height="30" enabled="false">
        <Button name="macro_btn_up"/>
        <Button name="macro_btn_downbottom"/>
        <Button name="macro_btn_delete"/>
        <Button name="macro_btn_deleteall"/>
      </HorizontalLayout>
      <HorizontalLayout name="mouse_move_layout" height="30" enabled="false">
        <Button name="macro_inset_moveleftkey_btn"/>
        <Edit name="mouse_x_left_edit" text="5"/>
        <Edit name="mouse_x_right_edit" text="6"/>
        <Edit name="mouse_y_up_edit" text="10"/>
        <Edit name="mouse_y_down_edit" text="300"/>
      </HorizontalLayout>
      <HorizontalLayout height="30">
        <Option name="macro_check_time" width="30"/>
        <Edit name="macro_fixed_time_edit" text="50"/>
        <Button name="macro_btn_starredio"/>
        <Button name="macro_btn_stopredio" visible="false"/>
        <Control name="macro_tab_macroaction_edit"/>
        <Control name="macro_tab_macrodelay_edit"/>
      </HorizontalLayout>
    </VerticalLayout>
  </MacroControl>
</Window>)";

// Builds a step field by field, so any MacroEvent field not set keeps its default; tests compare
// whole events, so expected and shown steps must be built the same way.
MacroEvent Step(const char* action, uint8_t type, uint8_t button, uint16_t delay) {
    MacroEvent e;
    e.action = action;
    e.type = type;
    e.button = button;
    e.delayMs = delay;
    return e;
}

// A key press and release per number: step i presses or releases key A + i / 2.
std::vector<MacroEvent> Keys(int count) {
    std::vector<MacroEvent> events;
    // Even steps press and odd steps release. The key wraps after 26 pairs because of (i / 2) %
    // 26, and the delay is the index, so every step differs: i = 5 is an "up" of button 6 with
    // delay 5, and i = 52 presses button 4 again with delay 52.
    for (int i = 0; i < count; ++i)
        events.push_back(Step(i % 2 == 0 ? "down" : "up", 10, static_cast<uint8_t>(4 + i / 2 % 26),
                              static_cast<uint16_t>(i)));
    return events;
}

// Each test gets a fresh window built from kLayout, the panel found in it, and a MacroStore on the
// temporary data folder that the panel is later pointed at, so what the panel saves can be read
// back through the store.
class MacroControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window = std::make_unique<testsupport::TestWindow>(kLayout);
        // The tag hook has to be in place before Create builds the layout. It maps the
        // MacroControl tag to the panel class through MacroControlClasses; without that, the
        // dynamic_cast below would give null.
        window->createControl = [](std::string_view tag) {
            return ui::CreateByTag(MacroControlClasses(), tag);
        };
        ASSERT_TRUE(
            window->Create(nullptr, "test", ui::kStylePopup | ui::kStyleVisible, 0, 0, 0, 900, 600))
            << window->GetBuildError();
        // Laying out once here gives every control a position before any test measures rows.
        window->GetPaintManager().LayoutIfNeeded();
        panel = dynamic_cast<CMacroControlUI*>(window->FindControl("MacroControlItem"));
        ASSERT_NE(panel, nullptr);
        // The store is emplaced only now because its folder comes from the temporary environment.
        folder = env.DataHome() / "Quillon" / "keyboard";
        store.emplace(folder);
    }
    // Macros on disk with these steps, loaded into the panel.
    void Given(const std::vector<std::vector<MacroEvent>>& macros) {
        // There is one Add per vector, in order, so macro i on disk holds macros[i]. An empty
        // vector skips SaveEvents and leaves that macro without an events file, which the first
        // test relies on.
        for (size_t i = 0; i < macros.size(); ++i) {
            ASSERT_TRUE(store->Add().has_value());
            if (!macros[i].empty()) {
                ASSERT_TRUE(store->SaveEvents(i, macros[i]));
            }
        }
        // The folder is set before LoadMacroList so the list is read from the store's folder.
        panel->SetMacroFolder(folder);
        panel->LoadMacroList();
    }
    void Choose(int macro) {
        // ShowSelectedMacro is called after the selection to rebuild the rows; Choose(-1) drops
        // the choice.
        NameList()->SelectItem(macro);
        panel->ShowSelectedMacro();
    }
    // Only the row selection changes; moves, deletes and inserts read it through SelectedStep.
    void ChooseStep(int step) { StepList()->SelectItem(step); }
    ui::CListUI* NameList() const {
        return dynamic_cast<ui::CListUI*>(window->FindControl("macro_name_list"));
    }
    ui::CListUI* StepList() const {
        return dynamic_cast<ui::CListUI*>(window->FindControl("macro_action_list"));
    }
    ui::CControlUI* Find(std::string_view name) const { return window->FindControl(name); }
    std::vector<MacroEvent> Shown() const {
        // Reads the panel's step model through StepAt, not the row texts, so the comparisons cover
        // action, type, button and delay.
        std::vector<MacroEvent> out;
        for (int i = 0; i < panel->StepCount(); ++i)
            out.push_back(*panel->StepAt(i));
        return out;
    }
    ui::CControlUI* RowPart(int row, int part) const {
        // Each step row is a container: part 0 is the name label, part 1 the action label and part
        // 2 the delay edit, as the row test checks.
        return dynamic_cast<ui::CContainerUI*>(StepList()->GetItemAt(row))->GetItemAt(part);
    }
    // Whether a row lies inside the list's visible area.
    bool RowVisible(int row) {
        // Layout is redone first because a move may have scrolled the list. A row counts only when
        // it lies wholly inside the list's rectangle.
        window->GetPaintManager().LayoutIfNeeded();
        const ui::UiRect list = StepList()->GetPos();
        const ui::UiRect rc = StepList()->GetItemAt(row)->GetPos();
        return rc.top >= list.top && rc.bottom <= list.bottom;
    }

    // Members are destroyed in reverse order, so the store and the window go before the harness
    // and the temporary environment.
    testsupport::TempEnv env;
    testsupport::UiHarness harness;
    std::unique_ptr<testsupport::TestWindow> window;
    CMacroControlUI* panel = nullptr;
    fs::path folder;
    // Optional because it can only be built in SetUp, once the folder is known.
    std::optional<MacroStore> store;
};

TEST_F(MacroControlTest, TheListShowsTheMacrosAndTheChosenOnesSteps) {
    Given({Keys(4), {}, {Step("down", 5, 10, 70)}});
    EXPECT_EQ(panel->GetMacroNames(), (std::vector<std::string>{"macro_1", "macro_2", "macro_3"}));
    EXPECT_EQ(NameList()->GetCount(), 3);
    EXPECT_EQ(panel->GetSelectedMacroIndex(), -1) << "nothing is chosen at first";
    EXPECT_EQ(panel->StepCount(), 0);
    // With nothing chosen, ShowSelectedMacro leaves a single space in the name edit, not an empty
    // text, and every step tool stays disabled.
    panel->ShowSelectedMacro();
    EXPECT_EQ(Find("macro_edit_macroname")->GetText(), " ");
    // The step tools and the move buttons look off too, not only their layouts.
    const char* tools[] = {"macro_action_layout",         "macro_btn_up",
                           "macro_btn_downbottom",        "macro_btn_delete",
                           "macro_btn_deleteall",         "mouse_move_layout",
                           "macro_inset_moveleftkey_btn", "mouse_y_down_edit"};
    for (const char* name : tools)
        EXPECT_FALSE(Find(name)->IsEnabled()) << name;

    Choose(0);
    for (const char* name : tools)
        EXPECT_TRUE(Find(name)->IsEnabled()) << name;
    EXPECT_EQ(Shown(), Keys(4));
    EXPECT_EQ(Find("macro_edit_macroname")->GetText(), "macro_1");
    // Choosing a macro also enables the export and name buttons, which start disabled in the
    // layout.
    for (const char* name : {"macro_action_layout", "mouse_move_layout", "macro_btn_export",
                             "macro_btn_name_sub", "macro_btn_name_edit"})
        EXPECT_TRUE(Find(name)->IsEnabled()) << name;
    // A macro never saved has no file: no steps, but its name.
    Choose(1);
    EXPECT_EQ(panel->StepCount(), 0);
    EXPECT_EQ(Find("macro_edit_macroname")->GetText(), "macro_2");
    Choose(2);
    EXPECT_EQ(Shown(), (std::vector<MacroEvent>{Step("down", 5, 10, 70)}));
}

TEST_F(MacroControlTest, EachRowNamesItsStepAndShowsItsDelay) {
    // The rows cover a key, a modifier bit (0x02, shown as LShift), a mouse button, a move left by
    // 12, a type 3 step with no name and a key usage with no name. The delay 65535 is the largest
    // a step holds.
    Given({{Step("down", 10, 0x04, 30), Step("up", 9, 0x02, 0), Step("down", 1, 0x10, 5),
            Step("down", 4, 12, 65535), Step("up", 3, 1, 1), Step("down", 10, 0xEE, 2)}});
    Choose(0);
    struct Row {
        std::string_view nameStyle, nameText, actionStyle, actionText, delay;
    };
    const std::vector<Row> rows = {
        {kLabelKeyboardStyle, "keyboard_key_A", kLabelDownStyle, "", "30"},
        {kLabelKeyboardStyle, "keyboard_key_LShift", kLabelUpStyle, "", "0"},
        {kLabelMouseStyle, "mouse_key_forward", kLabelDownStyle, "", "5"},
        {kLabelMouseStyle, "mouse_move_to_left_text", kLabelTextStyle, "12", "65535"},
        {kLabelMouseStyle, "", kLabelTextStyle, "", "1"},
        {kLabelKeyboardStyle, "", kLabelDownStyle, "", "2"},
    };
    ASSERT_EQ(panel->StepCount(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const int r = static_cast<int>(i);
        EXPECT_EQ(StepList()->GetItemAt(r)->GetName(), "macro_action");
        // Rows are 30 high in a 300-high list, so only about ten fit at once; the move test relies
        // on this.
        EXPECT_EQ(StepList()->GetItemAt(r)->GetFixedHeight(), 30);
        EXPECT_EQ(RowPart(r, 0)->GetStyleName(), rows[i].nameStyle);
        EXPECT_EQ(RowPart(r, 0)->GetRawText(), rows[i].nameText);
        EXPECT_EQ(RowPart(r, 1)->GetStyleName(), rows[i].actionStyle);
        EXPECT_EQ(RowPart(r, 1)->GetText(), rows[i].actionText);
        EXPECT_EQ(RowPart(r, 2)->GetName(), "macro_delay");
        EXPECT_EQ(RowPart(r, 2)->GetText(), rows[i].delay);
    }
    // A delay of 70000 in a file shows as the largest there is.
    platform::Status written = store->SaveEvents(0, {});
    ASSERT_TRUE(written);
    Json::Value doc;
    doc["Events"][0] = Step("down", 10, 4, 0).ToJson();
    doc["Events"][0]["Delay"] = "70000";
    ASSERT_TRUE(
        platform::WriteFileAtomic(*store->EventFile(store->List()[0]), doc.toStyledString()));
    // Dropping the choice and taking macro 0 again makes the panel rebuild its rows from the
    // rewritten file, where the delay reads back clamped to 65535.
    Choose(-1);
    Choose(0);
    EXPECT_EQ(RowPart(0, 2)->GetText(), "65535");
}

TEST_F(MacroControlTest, DelaysEditedInPlaceAreSaved) {
    Given({Keys(3)});
    Choose(0);
    testsupport::UiDriver driver(*window);
    // The delay edits are changed directly, as typing would. SaveSelectedMacro reads them back,
    // writes "0" into the emptied edit, and stores 0 and 250.
    RowPart(0, 2)->SetText("");
    RowPart(1, 2)->SetText("250");
    ASSERT_TRUE(panel->SaveSelectedMacro());
    EXPECT_EQ(RowPart(0, 2)->GetText(), "0") << "an empty delay is 0";
    std::vector<MacroEvent> expected = Keys(3);
    expected[0].delayMs = 0;
    expected[1].delayMs = 250;
    EXPECT_EQ(store->Events(0), expected);
    // The rows keep what was saved: a move shows the new delay.
    ChooseStep(1);
    panel->MoveActionUp();
    EXPECT_EQ(RowPart(0, 2)->GetText(), "250");
}

TEST_F(MacroControlTest, StepsMoveWithTheirDelaysAndStayInView) {
    Given({Keys(20)});
    Choose(0);
    // This is the reference order. Each case rebuilds the rows from it and scrolls to the top, so
    // one case cannot affect the next.
    const std::vector<MacroEvent> before = Keys(20);
    struct Case {
        const char* what;
        int from;
        void (*move)(CMacroControlUI&);
        int to;
        int visible;  // a row that is in view afterwards
    };
    // After HomeUp only about the first ten rows are in view. A move up near the top must leave
    // row 8 visible, a move to the bottom must scroll row 19 into view, and a move that changes
    // nothing leaves row 0 visible.
    const std::vector<Case> cases = {
        {"up", 3, [](CMacroControlUI& p) { p.MoveActionUp(); }, 2, 8},
        {"down", 18, [](CMacroControlUI& p) { p.MoveActionDown(); }, 19, 19},
        {"first up", 0, [](CMacroControlUI& p) { p.MoveActionUp(); }, 0, 0},
        {"last down", 19, [](CMacroControlUI& p) { p.MoveActionDown(); }, 19, 0},
        {"to top", 12, [](CMacroControlUI& p) { p.MoveActionToTop(); }, 0, 0},
        {"to bottom", 4, [](CMacroControlUI& p) { p.MoveActionToBottom(); }, 19, 19},
        {"top to top", 0, [](CMacroControlUI& p) { p.MoveActionToTop(); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel->ShowSteps(before);
        StepList()->HomeUp();
        ChooseStep(c.from);
        c.move(*panel);
        // The expected order takes out the step at from and puts it back at to. For "to top" from
        // 12, step 12 comes first and steps 0–11 each move one place lower; when from equals to,
        // the order is unchanged.
        std::vector<MacroEvent> expected = before;
        const MacroEvent moved = expected[static_cast<size_t>(c.from)];
        expected.erase(expected.begin() + c.from);
        expected.insert(expected.begin() + c.to, moved);
        EXPECT_EQ(Shown(), expected);
        // The moved step stays selected at its new place.
        EXPECT_EQ(panel->SelectedStep(), c.to);
        EXPECT_TRUE(RowVisible(c.visible));
    }
    // Nothing chosen: nothing moves.
    panel->ShowSteps(before);
    // ShowSteps leaves no step chosen, so both moves are no-ops.
    panel->MoveActionDown();
    panel->MoveActionToBottom();
    EXPECT_EQ(Shown(), before);
}

TEST_F(MacroControlTest, StepsAreDeletedOneOrAll) {
    Given({Keys(5)});
    Choose(0);
    // Choose selects no step, so this delete removes nothing.
    panel->DeleteAction();
    EXPECT_EQ(panel->StepCount(), 5) << "no step chosen";
    ChooseStep(2);
    panel->DeleteAction();
    std::vector<MacroEvent> expected = Keys(5);
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(Shown(), expected);
    // Clearing all steps also clears the selection.
    panel->DeleteAllActions();
    EXPECT_EQ(panel->StepCount(), 0);
    EXPECT_EQ(panel->SelectedStep(), -1);
}

TEST_F(MacroControlTest, MouseStepsGoAfterTheChosenStepWithTheFixedDelay) {
    Given({Keys(8)});
    Choose(0);
    // "left_click" from the step menu on step 4: a press, then a release.
    ChooseStep(4);
    panel->InsertMouseStep(kMsgLeftDown, 0);
    panel->InsertMouseStep(kMsgLeftUp, 0);
    EXPECT_EQ(panel->StepCount(), 10);
    EXPECT_EQ(*panel->StepAt(5), Step("down", 1, 0x01, 50));
    EXPECT_EQ(*panel->StepAt(6), Step("up", 1, 0x01, 50));
    EXPECT_EQ(panel->SelectedStep(), 6);
    // The move buttons take their distances from their edits (low 8 bits).
    panel->InsertMouseStep(kMsgMouseMoveStep, static_cast<int>(MoveDirection::Up));
    EXPECT_EQ(*panel->StepAt(7), Step("down", 5, 10, 50));
    EXPECT_EQ(RowPart(7, 0)->GetRawText(), "mouse_move_to_up_text");
    EXPECT_EQ(RowPart(7, 1)->GetText(), "10");
    panel->InsertMouseStep(kMsgMouseMoveStep, static_cast<int>(MoveDirection::Down));
    EXPECT_EQ(*panel->StepAt(8), Step("up", 5, 44, 50));
    panel->InsertMouseStep(kMsgXDown, static_cast<int>(XButton::Back));
    EXPECT_EQ(*panel->StepAt(9), Step("down", 1, 0x08, 50));
    // What is not a mouse step adds nothing.
    panel->InsertMouseStep(kMsgWheel, 0);
    panel->InsertMouseStep(kMsgMouseMoveStep, 4);
    EXPECT_EQ(panel->StepCount(), 13);
    // Saved like any other step.
    ASSERT_TRUE(panel->SaveSelectedMacro());
    EXPECT_EQ(store->Events(0), Shown());

    // Into an empty macro the step is the first and the chosen one.
    panel->DeleteAllActions();
    // With no steps and none chosen, the insert goes to index 0 and becomes chosen; the next
    // insert follows it at 1.
    panel->InsertMouseStep(kMsgRightDown, 0);
    EXPECT_EQ(Shown(), (std::vector<MacroEvent>{Step("down", 1, 0x02, 50)}));
    EXPECT_EQ(panel->SelectedStep(), 0);
    panel->InsertMouseStep(kMsgRightUp, 0);
    EXPECT_EQ(*panel->StepAt(1), Step("up", 1, 0x02, 50));
}

TEST_F(MacroControlTest, TheFixedDelayIsReadFromItsEdit) {
    struct Case {
        const char* typed;
        uint16_t delay;
        const char* shown;
    };
    // ReadFixedDelay parses the edit's leading digits, clamps at 65535, takes an empty edit as 0,
    // and writes the number back, so "35ms" becomes "35". The last case restores the layout's 50.
    for (const Case& c : {Case{"120", 120, "120"}, Case{"70000", 65535, "65535"}, Case{"", 0, "0"},
                          Case{"35ms", 35, "35"}, Case{"50", 50, "50"}}) {
        SCOPED_TRACE(c.typed);
        Find("macro_fixed_time_edit")->SetText(c.typed);
        panel->ReadFixedDelay();
        EXPECT_EQ(panel->FixedDelay(), c.delay);
        EXPECT_EQ(Find("macro_fixed_time_edit")->GetText(), c.shown);
    }
    // The delay read before loading still applies to the next inserted step, here 15.
    Given({{}});
    Choose(0);
    Find("macro_fixed_time_edit")->SetText("15");
    panel->ReadFixedDelay();
    panel->InsertMouseStep(kMsgMiddleDown, 0);
    EXPECT_EQ(panel->StepAt(0)->delayMs, 15);
    // The checkbox state is read from the option, which starts unselected.
    EXPECT_FALSE(panel->IsFixedDelayChecked());
    dynamic_cast<ui::COptionUI*>(Find("macro_check_time"))->Selected(true);
    EXPECT_TRUE(panel->IsFixedDelayChecked());
}

TEST_F(MacroControlTest, RecordingLocksTheListsAndSwapsTheButtons) {
    // Turning editing off swaps the start button for stop, stops mouse input reaching the children
    // of both lists, and disables the delay edit control; turning it on reverses these.
    panel->SetEditingEnabled(false);
    EXPECT_FALSE(Find("macro_btn_starredio")->IsVisible());
    EXPECT_TRUE(Find("macro_btn_stopredio")->IsVisible());
    EXPECT_FALSE(StepList()->IsMouseChildEnabled());
    EXPECT_FALSE(dynamic_cast<ui::CContainerUI*>(Find("macro_name_tab"))->IsMouseChildEnabled());
    EXPECT_FALSE(Find("macro_tab_macrodelay_edit")->IsEnabled());
    panel->SetEditingEnabled(true);
    EXPECT_TRUE(Find("macro_btn_starredio")->IsVisible());
    EXPECT_FALSE(Find("macro_btn_stopredio")->IsVisible());
    EXPECT_TRUE(StepList()->IsMouseEnabled());
    EXPECT_TRUE(Find("macro_tab_macroaction_edit")->IsEnabled());
}

TEST_F(MacroControlTest, MacrosAreAddedRenamedAndDeleted) {
    Given({});
    // AddMacro returns the new name, selects the new macro and shows its name in the edit.
    EXPECT_EQ(panel->AddMacro(), "macro_1");
    EXPECT_EQ(panel->GetSelectedMacroIndex(), 0);
    EXPECT_EQ(Find("macro_edit_macroname")->GetText(), "macro_1");
    EXPECT_EQ(panel->AddMacro(), "macro_2");
    EXPECT_EQ(panel->GetSelectedMacroIndex(), 1);

    struct Case {
        const char* name;
        RenameResult result;
        const char* listed;
    };
    // Names compare without case, and a macro's own name counts as taken. So "fire" is refused for
    // the macro already named "Fire", and "MACRO_1" is refused because macro 0 holds that name; a
    // blank name changes nothing. After each refusal both the list and the store keep "Fire".
    for (const Case& c :
         {Case{"Fire", RenameResult::Renamed, "Fire"}, Case{"   ", RenameResult::Blank, "Fire"},
          Case{"fire", RenameResult::Taken, "Fire"},
          Case{"MACRO_1", RenameResult::Taken, "Fire"}}) {
        SCOPED_TRACE(c.name);
        Find("macro_edit_macroname")->SetText(c.name);
        EXPECT_EQ(panel->RenameMacro(), c.result);
        EXPECT_EQ(NameList()->GetItemAt(1)->GetText(), c.listed);
        EXPECT_EQ(store->List()[1].name, c.listed);
    }
    // Deleting shows the first macro; deleting the last empties the panel.
    ASSERT_TRUE(store->SaveEvents(0, Keys(2)));
    // DeleteMacro gives 1 here, 0 when the last macro goes, and -1 once none is left.
    EXPECT_EQ(panel->DeleteMacro(), 1);
    EXPECT_EQ(panel->GetSelectedMacroIndex(), 0);
    EXPECT_EQ(Shown(), Keys(2));
    EXPECT_EQ(Find("macro_edit_macroname")->GetText(), "macro_1");
    EXPECT_EQ(panel->DeleteMacro(), 0);
    EXPECT_EQ(store->List().size(), 0u);
    EXPECT_EQ(panel->StepCount(), 0);
    // With no macro left, the name edit is empty rather than a single space, and the name buttons
    // are off.
    EXPECT_FALSE(Find("macro_btn_name_sub")->IsEnabled());
    EXPECT_EQ(Find("macro_edit_macroname")->GetText(), "");
    EXPECT_EQ(panel->DeleteMacro(), -1);
    EXPECT_EQ(panel->RenameMacro(), RenameResult::NoMacro);
}

TEST_F(MacroControlTest, AMacroOfFourThousandStepsIsShownEditedAndSaved) {
    // The delays run from 0 to 3999, which all fit in 16 bits.
    const std::vector<MacroEvent> long_ = Keys(4000);
    Given({long_});
    Choose(0);
    ASSERT_EQ(panel->StepCount(), 4000);
    // Moving step 3999 to the top rotates the whole list right by one. Row 1, which then holds the
    // old first step, goes to the bottom, and the left press is inserted after it at the end.
    ChooseStep(3999);
    panel->MoveActionToTop();
    ChooseStep(1);
    panel->MoveActionToBottom();
    panel->InsertMouseStep(kMsgLeftDown, 0);
    ASSERT_TRUE(panel->SaveSelectedMacro());
    std::vector<MacroEvent> expected = long_;
    // The two rotations replay the moves on the expected list; the inserted press comes last with
    // delay 50.
    std::rotate(expected.begin(), expected.end() - 1, expected.end());
    std::rotate(expected.begin() + 1, expected.begin() + 2, expected.end());
    expected.push_back(Step("down", 1, 0x01, 50));
    EXPECT_EQ(store->Events(0), expected);
    // Row 4000 is the inserted press, and it must be in view after the insert.
    EXPECT_TRUE(RowVisible(4000));
}

}  // namespace
}  // namespace macros
