// The message box and the about window on the skin's own layouts, answered
// by a handler as the user would answer them.

#include "windows/message_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/trace.h"
#include "support/ui_harness.h"
#include "ui/resource_manager.h"
#include "windows/about_wnd.h"

namespace windows {
namespace {

// Loads the skin's resources and English strings, then an 800 by 572 owner window in the harness.
// Every box a test opens is answered through the headless modal handler.
class SmallWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resource path is given with a trailing slash.
        ui::CPaintManagerUI::SetResourcePath(std::string(QUILLON_SKIN_DIR) + "/");
        ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
        ASSERT_TRUE(resources->LoadResource("res.xml"));
        ASSERT_TRUE(resources->LoadLanguage("lan_en.xml"));
        std::string error;
        owner = harness.CreateWindow(R"(<Window size="800,572"><VerticalLayout/></Window>)", &error,
                                     {800, 572});
        ASSERT_NE(owner, nullptr) << error;
    }
    void TearDown() override {
        // The handler is cleared first, so that no later test is answered by a lambda that
        // captures this fixture. Resources are released only after the owner window is gone.
        ui::HeadlessWindowHost::SetModalHandler(nullptr);
        owner.reset();
        ui::CResourceManager::GetInstance()->Release();
    }
    // The user looks at the box and does `answer`; what the box showed is kept.
    void AnswerWith(std::function<void(testsupport::UiDriver&)> answer) {
        // Runs when the box goes modal. It copies what the box shows before calling answer,
        // because the answer may close and destroy the box.
        ui::HeadlessWindowHost::SetModalHandler([this, answer](ui::CWindowWnd& w) {
            auto& box = static_cast<ui::WindowImplBase&>(w);
            shownTitle = box.FindControl("MessageTitle")->GetText();
            shownText = box.FindControl("MessageText")->GetText();
            cancelShown = box.FindControl("cancel_btn")->IsVisible();
            boxDpi = box.GetPaintManager().GetDPI();
            // The host must be the headless one; on any other host, dynamic_cast to a reference
            // throws std::bad_cast.
            boxTitle = dynamic_cast<ui::HeadlessWindowHost&>(box.Host()).Title();
            testsupport::UiDriver driver(box);
            answer(driver);
        });
    }

    testsupport::UiHarness harness;
    std::unique_ptr<testsupport::TestWindow> owner;
    std::string shownTitle, shownText;
    bool cancelShown = false;
    int boxDpi = 0;
    std::string boxTitle;
};

TEST_F(SmallWindowsTest, AQuestionIsAnsweredByItsButtons) {
    struct Case {
        const char* button;
        int result;
    };
    // Confirm answers 1; the cancel and close buttons both answer 0.
    for (const Case& c : {Case{"confirm_btn", 1}, Case{"cancel_btn", 0}, Case{"closebtn", 0}}) {
        AnswerWith([&](testsupport::UiDriver& d) { EXPECT_TRUE(d.Click(c.button)) << c.button; });
        EXPECT_EQ(
            ShowMessageBox(owner.get(), "", "message_text_29", 96, true, MessageButtons::Confirm),
            c.result)
            << c.button;
        // The Confirm kind shows the cancel button, and an empty title falls back to the layout's
        // own text.
        EXPECT_TRUE(cancelShown);
        EXPECT_EQ(shownText, "Delete the selected profile? This cannot be undone.");
        EXPECT_EQ(shownTitle, "Quillon") << "an empty title keeps the layout's";
        EXPECT_EQ(boxTitle, "Quillon") << "what a window switcher shows";
    }
    // Nobody answers (the window went away): no.
    ui::HeadlessWindowHost::SetModalHandler(nullptr);
    // With no handler, the modal call returns without any click, and the box reports 0.
    EXPECT_EQ(ShowMessageBox(owner.get(), "", "message_text_29", 96, true, MessageButtons::Confirm),
              0);
}

TEST_F(SmallWindowsTest, ANoticeHasOneButtonAndItsOwnWords) {
    AnswerWith([](testsupport::UiDriver& d) { EXPECT_TRUE(d.Click("confirm_btn")); });
    EXPECT_EQ(
        ShowMessageBox(owner.get(), "Title", "Plain words", 144, false, MessageButtons::Notice), 1);
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(shownTitle, "Title");
    EXPECT_EQ(shownText, "Plain words");
    EXPECT_EQ(boxDpi, 144);
}

TEST_F(SmallWindowsTest, AnOddDpiIsTracedAndTakenAs96ForTheBoxAlone) {
    platform::TraceCapture trace;
    // The owner runs at 144 while the box is asked for 100, a DPI the box will not take.
    owner->GetPaintManager().SetDPI(144);
    AnswerWith([](testsupport::UiDriver& d) { d.Click("confirm_btn"); });
    // The box falls back to 96 and writes a trace line, leaving the owner's own DPI untouched.
    ShowMessageBox(owner.get(), "", "message_text_7", 100, true, MessageButtons::Notice);
    EXPECT_EQ(boxDpi, 96);
    EXPECT_TRUE(trace.Contains("MSG_WND DPI SET ERROR"));
    EXPECT_EQ(owner->GetPaintManager().GetDPI(), 144) << "the window behind keeps its scale";
}

// The desktop moves the box to a denser screen: it takes that screen's DPI
// and the place the desktop suggests, as the colour picker does.
TEST_F(SmallWindowsTest, TheBoxFollowsTheScreensDpi) {
    int dpiAfter = 0;
    ui::UiRect placed;
    const ui::UiRect suggested{100, 50, 700, 450};
    ui::HeadlessWindowHost::SetModalHandler([&](ui::CWindowWnd& w) {
        auto& box = static_cast<ui::WindowImplBase&>(w);
        // DPI 144 goes in both halves of wParam, and lParam points at the suggested rectangle,
        // matching what the Qt host sends.
        box.SendMessage(ui::kMsgDpiChanged, 144 | (144 << 16),
                        reinterpret_cast<intptr_t>(&suggested));
        dpiAfter = box.GetPaintManager().GetDPI();
        placed = box.GetWindowRect();
        testsupport::UiDriver(box).Click("confirm_btn");
    });
    ShowMessageBox(owner.get(), "", "message_text_7", 96, true, MessageButtons::Notice);
    EXPECT_EQ(dpiAfter, 144);
    EXPECT_EQ(placed, suggested);
    EXPECT_EQ(owner->GetPaintManager().GetDPI(), 96) << "the window behind keeps its scale";
}

// Enter answers with the default button, Escape as the close button; the
// About window closes on either.
TEST_F(SmallWindowsTest, EnterAndEscapeAnswer) {
    // Return answers 1, Escape answers 0.
    for (const auto& [key, result] : {std::pair{ui::kKeyReturn, 1}, std::pair{ui::kKeyEscape, 0}}) {
        ui::HeadlessWindowHost::SetModalHandler(
            [key = key](ui::CWindowWnd& w) { w.SendMessage(ui::kMsgKeyDown, key, 0); });
        EXPECT_EQ(
            ShowMessageBox(owner.get(), "", "message_text_29", 96, true, MessageButtons::Confirm),
            result)
            << key;
    }
    for (const uintptr_t key : {ui::kKeyReturn, ui::kKeyEscape}) {
        CAboutWnd about;
        ASSERT_TRUE(about.Create(owner.get(), "Quillon", ui::kStylePopup, 0));
        bool closed = false;
        ui::HeadlessWindowHost::SetModalHandler([&](ui::CWindowWnd& w) {
            w.SendMessage(ui::kMsgKeyDown, key, 0);
            // closed is true when the key has already destroyed the window by the time SendMessage
            // returns.
            closed = !w.IsWindow();
        });
        about.ShowModal();
        EXPECT_TRUE(closed) << key;
    }
}

TEST_F(SmallWindowsTest, TheAboutWindowShowsTheVersionAfterItsCaption) {
    CAboutWnd about;
    // A caption of two spaces; the version label is checked on its own.
    ASSERT_TRUE(about.Create(owner.get(), "  ", ui::kStylePopup, 0));
    about.SetVersion("V1000");
    EXPECT_EQ(about.FindControl("software_ver_label")->GetText(), "Version V1000");
    // The language changes: the line follows.
    ASSERT_TRUE(ui::CResourceManager::GetInstance()->LoadLanguage("lan_cn.xml"));
    // After the other language is loaded, the switch message rebuilds the label from the new
    // prefix and the same version.
    about.SendMessage(kMsgLanguageSwitched);
    EXPECT_EQ(about.FindControl("software_ver_label")->GetText(), "版本 V1000");
    ui::HeadlessWindowHost::SetModalHandler([](ui::CWindowWnd& w) {
        testsupport::UiDriver(static_cast<ui::WindowImplBase&>(w)).Click("closebtn");
    });
    // The close button answers 0.
    EXPECT_EQ(about.ShowModal(), 0);
}

}  // namespace
}  // namespace windows
