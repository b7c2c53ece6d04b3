// Real (offscreen) windows: input reaches the controls, the native editor
// follows the focus and hands its text over, combos drop down and report the
// choice, modal windows return their result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/messages.h"
#include "shot.h"
#include "support/ui_harness.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"
#include "ui/qt/qt_window_host.h"
#include "ui_qt/qt_test_app.h"

namespace {

using testsupport::NotificationRecorder;
using testsupport::TestWindow;

class WindowHostTest : public ::testing::Test {
protected:
    // Wraps body in a Window element of the given size and creates it visible at 100,100; for
    // example {200, 100} gives size="200,100". Creation failures are printed but only marked with
    // EXPECT, so the test goes on. The event flush at the end lets the widget show and lay out
    // before any input is sent to it.
    std::unique_ptr<TestWindow> Open(const std::string& body, ui::UiSize size = {300, 200}) {
        auto w = std::make_unique<TestWindow>("<Window size=\"" + std::to_string(size.cx) + "," +
                                              std::to_string(size.cy) + "\">" + body + "</Window>");
        // The lambda captures the fixture, so every notification from this window lands in the
        // shared recorder; the window must not outlive the fixture.
        w->onNotify = [this](ui::TNotifyUI& msg) { recorder.Notify(msg); };
        EXPECT_TRUE(w->Create(nullptr, "test", ui::kStylePopup | ui::kStyleVisible, 0, 100, 100))
            << w->GetBuildError();
        // host is overwritten on each call, so after a second Open it refers to the newer window's
        // host.
        host = ui::qt::QtHostOf(w.get());
        EXPECT_NE(host, nullptr);
        QApplication::processEvents();
        return w;
    }
    // Takes the middle of the named control's rectangle in window coordinates; for example left
    // 100, right 300, top 0, bottom 200 gives (200, 100). The named control must exist, because
    // the result of FindControl is used directly.
    QPoint Centre(TestWindow& w, const char* name) {
        const ui::UiRect rc = w.FindControl(name)->GetPos();
        return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    NotificationRecorder recorder;
    // Null until Open has run once.
    ui::qt::QtWindowHost* host = nullptr;
};

TEST_F(WindowHostTest, ClicksReachTheControlUnderTheMouse) {
    auto w = Open(
        "<HorizontalLayout><Button name=\"a\" width=\"100\"/><Button name=\"b\"/>"
        "</HorizontalLayout>");
    // Button a takes 100 pixels and b the remaining 200, so b's centre is at x 200, clear of a.
    QTest::mouseClick(host->Widget(), Qt::LeftButton, {}, Centre(*w, "b"));
    EXPECT_EQ(recorder.Count("click", "b"), 1);
    EXPECT_EQ(recorder.Count("click", "a"), 0);
}

TEST_F(WindowHostTest, PointerMonitorsAndDpiReachTheWindow) {
    auto w = Open("<Control name=\"all\"/>", {300, 200});
    // One record per message of interest; suggested is filled only for DPI changes, from the
    // rectangle that lParam points at.
    struct Seen {
        uint32_t msg;
        uintptr_t wParam;
        ui::UiRect suggested;
    };
    std::vector<Seen> seen;
    // Records only hover, leave, display-change and DPI-change messages, and returns 0 for all of
    // them.
    w->onMessage = [&](uint32_t msg, uintptr_t wParam, intptr_t lParam, bool&) -> intptr_t {
        if (msg == ui::kMsgMouseHover || msg == ui::kMsgMouseLeave ||
            msg == ui::kMsgDisplayChange || msg == ui::kMsgDpiChanged) {
            ui::UiRect rc;
            // Only a DPI change carries a rectangle, and only when lParam is non-zero; every other
            // message keeps rc default-built.
            if (msg == ui::kMsgDpiChanged && lParam != 0)
                rc = *reinterpret_cast<const ui::UiRect*>(lParam);
            seen.push_back({msg, wParam, rc});
        }
        return 0;
    };
    // The pointer comes in and goes out.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(110, 110));
    // sendEvent delivers the event synchronously, so seen already holds both records when it is
    // checked below.
    QApplication::sendEvent(host->Widget(), &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(host->Widget(), &leave);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].msg, ui::kMsgMouseHover);
    EXPECT_EQ(seen[1].msg, ui::kMsgMouseLeave);

    // The monitor changes size, or the window moves to another one.
    seen.clear();
    QWindow* window = host->Widget()->windowHandle();
    ASSERT_NE(window, nullptr);
    QScreen* screen = window->screen();
    ASSERT_NE(screen, nullptr);
    // Emitting the screen's and the window's signals directly drives the host's handlers; each of
    // the two must yield its own display-change message.
    Q_EMIT screen->geometryChanged(QRect(0, 0, 2560, 1440));
    Q_EMIT window->screenChanged(screen);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].msg, ui::kMsgDisplayChange);
    EXPECT_EQ(seen[1].msg, ui::kMsgDisplayChange);

    // The monitor's DPI goes up by half: the window is offered a rectangle
    // half as large again, in the same place.
    seen.clear();
    // Worked example: at 96 DPI, after is 144, wParam is 144 | 144 << 16, and a window 300 wide is
    // offered 300 * 144 / 96 = 450 at the same left and top.
    const int before = qRound(screen->logicalDotsPerInch());
    const ui::UiRect rc = w->GetWindowRect();
    Q_EMIT screen->logicalDotsPerInchChanged(before * 3 / 2.0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].msg, ui::kMsgDpiChanged);
    const int after = qRound(before * 3 / 2.0);
    // The new DPI is packed into both 16-bit halves of wParam.
    EXPECT_EQ(seen[0].wParam, static_cast<uintptr_t>(after | after << 16));
    EXPECT_EQ(seen[0].suggested.left, rc.left);
    EXPECT_EQ(seen[0].suggested.top, rc.top);
    EXPECT_EQ(seen[0].suggested.Width(), rc.Width() * after / before);
    EXPECT_EQ(seen[0].suggested.Height(), rc.Height() * after / before);
    // The same DPI again is no change.
    Q_EMIT screen->logicalDotsPerInchChanged(after);
    EXPECT_EQ(seen.size(), 1u);
    // The screen object is shared by every test in the process, so its DPI is set back before this
    // test ends.
    Q_EMIT screen->logicalDotsPerInchChanged(before);  // back, for the other tests
}

TEST_F(WindowHostTest, EditOverlayAppearsOnFocusAndItsTextReachesTheControl) {
    auto w = Open(
        "<VerticalLayout><Edit name=\"name\" height=\"30\" maxchar=\"8\"/>"
        "<Edit name=\"number\" height=\"30\" numberonly=\"true\" minnumber=\"1\" "
        "maxnumber=\"100\"/><Control name=\"empty\"/></VerticalLayout>");
    auto* name = static_cast<ui::CEditUI*>(w->FindControl("name"));
    auto* number = static_cast<ui::CEditUI*>(w->FindControl("number"));
    // Before any edit has focus, the overlay either does not exist yet or is hidden.
    EXPECT_TRUE(host->EditOverlay() == nullptr || !host->EditOverlay()->isVisible());

    QTest::mouseClick(host->Widget(), Qt::LeftButton, {}, Centre(*w, "name"));
    QLineEdit* overlay = host->EditOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    // The overlay lies over the first edit, which takes the top 30-pixel row of the vertical
    // layout.
    EXPECT_TRUE(overlay->geometry().intersects(QRect(0, 0, 300, 30)));
    // Text an input method composes arrives as one commit.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("héllo wörld"));
    QApplication::sendEvent(overlay, &commit);
    // maxchar 8 counts characters, not bytes: "héllo wö" is eight characters, although é and ö
    // each take two bytes in UTF-8.
    EXPECT_EQ(name->GetText(), "héllo wö");  // cut at maxchar
    EXPECT_GE(recorder.Count("textchanged", "name"), 1);

    // Tab moves to the next field; the overlay follows and digits only go in.
    QTest::keyClick(overlay, Qt::Key_Tab);
    // Tab typed into the overlay moves the paint manager's focus to the next edit. The same
    // overlay object is reused for that edit, moved down to the second row.
    EXPECT_EQ(w->GetPaintManager().GetFocus(), number);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->geometry().intersects(QRect(0, 30, 300, 30)));
    QTest::keyClicks(overlay, QStringLiteral("7a50"));
    // numberonly drops the 'a' while typing, but 750 is kept even though maxnumber is 100; the
    // range is not checked keystroke by keystroke.
    EXPECT_EQ(number->GetText(), "750");
    QTest::keyClick(overlay, Qt::Key_Return);
    // Return clamps the value into 1..100, so 750 becomes 100, and sends one return notification.
    EXPECT_EQ(number->GetText(), "100");  // the range applies on Return
    EXPECT_EQ(recorder.Count("return", "number"), 1);

    // A click elsewhere ends the editing; the text stays.
    QTest::mouseClick(host->Widget(), Qt::LeftButton, {}, Centre(*w, "empty"));
    // Clicking a plain control hides the overlay, and text already handed to the edits stays in
    // them.
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(name->GetText(), "héllo wö");
}

TEST_F(WindowHostTest, ComboDropDownReportsTheChosenItem) {
    auto w = Open(
        "<VerticalLayout><Combo name=\"combo\" height=\"30\" selectedid=\"0\">"
        "<ListLabelElement text=\"one\"/><ListLabelElement text=\"two\"/>"
        "<ListLabelElement text=\"three\" visible=\"false\"/><ListLabelElement text=\"four\"/>"
        "</Combo><Control/></VerticalLayout>");
    auto* combo = static_cast<ui::CComboUI*>(w->FindControl("combo"));
    QTest::mouseClick(host->Widget(), Qt::LeftButton, {}, Centre(*w, "combo"));
    // The activePopupWidget check below needs the drop-down to be open already, with no further
    // event flush after the click.
    ASSERT_TRUE(combo->IsDropped());
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(recorder.Count("dropdown", "combo"), 1);
    // Rows are 28 pixels high; the hidden item takes no row, so the third
    // row is "four".
    const QPoint third(popup->width() / 2, 1 + 28 * 2 + 14);
    // The pointer is moved over the row before the click, in the same way a real pointer would
    // reach it.
    QTest::mouseMove(popup, third);
    QTest::mouseClick(popup, Qt::LeftButton, {}, third);
    QApplication::processEvents();
    EXPECT_FALSE(combo->IsDropped());
    const auto* select = recorder.Last("itemselect", "combo");
    ASSERT_NE(select, nullptr);
    // wParam is the item's index among all items, hidden ones included, so "four" reports 3 even
    // though it shows in the third row.
    EXPECT_EQ(select->wParam, 3u);
    EXPECT_EQ(combo->GetText(), "four");
}

TEST_F(WindowHostTest, ComboDropDownFollowsTheKeyboard) {
    auto w = Open(
        "<VerticalLayout><Combo name=\"combo\" height=\"30\" selectedid=\"0\">"
        "<ListLabelElement text=\"one\"/><ListLabelElement text=\"two\" enabled=\"false\"/>"
        "<ListLabelElement text=\"three\"/></Combo><Control/></VerticalLayout>");
    auto* combo = static_cast<ui::CComboUI*>(w->FindControl("combo"));
    QTest::mouseClick(host->Widget(), Qt::LeftButton, {}, Centre(*w, "combo"));
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    // Starting from selection 0, Down passes over the disabled item at index 1 and stops at 2.
    QTest::keyClick(popup, Qt::Key_Down);  // skips the disabled item
    QTest::keyClick(popup, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(recorder.Count("itemselect", "combo"), 1);
}

TEST_F(WindowHostTest, ComboDropDownClosedOutsideChoosesNothing) {
    auto w = Open(
        "<VerticalLayout><Combo name=\"combo\" height=\"30\" selectedid=\"1\">"
        "<ListLabelElement text=\"one\"/><ListLabelElement text=\"two\"/></Combo>"
        "<Control/></VerticalLayout>");
    auto* combo = static_cast<ui::CComboUI*>(w->FindControl("combo"));
    QTest::mouseClick(host->Widget(), Qt::LeftButton, {}, Centre(*w, "combo"));
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    // Closing the popup without choosing must close the combo, keep selection 1 and send no
    // itemselect.
    popup->close();
    QApplication::processEvents();
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(recorder.Count("itemselect"), 0);
    EXPECT_EQ(combo->GetCurSel(), 1);
}

TEST_F(WindowHostTest, ModalWindowReturnsItsResult) {
    auto owner = Open("<VerticalLayout/>");
    TestWindow dialog(
        "<Window size=\"200,100\"><HorizontalLayout><Button name=\"ok\" width=\"100\"/>"
        "<Button name=\"cancel\"/></HorizontalLayout></Window>");
    dialog.onNotify = [&](ui::TNotifyUI& msg) {
        if (msg.sType == "click")
            dialog.Close(msg.pSender->GetName() == "ok" ? 1 : 0);
    };
    // The dialog is created without kStyleVisible and owned by the first window; ShowModal is what
    // shows it.
    ASSERT_TRUE(dialog.Create(owner.get(), "dialog", ui::kStylePopup, 0, 0, 0));
    dialog.CenterWindow();
    bool clicked = false;
    // The zero-delay timer fires inside ShowModal's event loop, so these checks run while the
    // dialog is up and modal. (50, 50) lies inside the 100-pixel ok button, whose click calls
    // Close(1) and ends the loop.
    QTimer::singleShot(0, [&] {
        ui::qt::QtWindowHost* h = ui::qt::QtHostOf(&dialog);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->Widget()->isVisible());
        EXPECT_TRUE(dialog.IsVisible());
        EXPECT_TRUE(h->Widget()->isModal());
        QTest::mouseClick(h->Widget(), Qt::LeftButton, {}, QPoint(50, 50));
        clicked = true;
    });
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_TRUE(clicked);
    // Once the modal loop returns, the dialog's window has been destroyed.
    EXPECT_FALSE(dialog.IsWindow());
}

TEST_F(WindowHostTest, RaisingOnTopKeepsAShownWindowShown) {
    // Qt hides a window while its flags change; the window must not take that
    // for the user hiding it (a main window raised on activation stayed hidden).
    auto w = Open("<Control/>");
    // Turning topmost on and then off changes the window flags twice, and each change hides and
    // re-shows the widget.
    w->SetTopmost(true);
    QApplication::processEvents();
    w->SetTopmost(false);
    QApplication::processEvents();
    EXPECT_TRUE(w->IsVisible());
    EXPECT_TRUE(host->Widget()->isVisible());
}

TEST_F(WindowHostTest, ActivationReachesTheWindow) {
    auto w = Open("<Control/>");
    std::vector<uintptr_t> activations;
    // handled is set to false, so every message still goes on to its default handling.
    w->onMessage = [&](uint32_t msg, uintptr_t wParam, intptr_t, bool& handled) -> intptr_t {
        if (msg == platform::kMsgActivate)
            activations.push_back(wParam);
        handled = false;
        return 0;
    };
    QWidget* first = host->Widget();
    // Opening a second window moves host to the new one; first keeps the earlier widget.
    auto other = Open("<Control/>");
    other->Host().Activate();
    QApplication::processEvents();
    ASSERT_FALSE(first->isActiveWindow());
    ASSERT_FALSE(activations.empty());
    // wParam 0 reports that the window lost activation; 1, below, that it gained it.
    EXPECT_EQ(activations.back(), 0u);
    w->Host().Activate();
    QApplication::processEvents();
    EXPECT_EQ(activations.back(), 1u);
}

TEST_F(WindowHostTest, SizeAndDpiReachTheLayout) {
    auto w = Open("<VerticalLayout name=\"root\"/>", {200, 100});
    EXPECT_EQ(host->Widget()->size(), QSize(200, 100));
    // 144 DPI is 1.5 times the starting scale, so 200 by 100 becomes 300 by 150 and the root
    // layout stretches to the new width.
    w->GetPaintManager().SetDPI(144);
    QApplication::processEvents();
    EXPECT_EQ(host->Widget()->size(), QSize(300, 150));
    EXPECT_EQ(w->FindControl("root")->GetPos().Width(), 300);
}

TEST_F(WindowHostTest, TheWindowShowsWhatItsControlsPaint) {
    auto w = Open(
        "<HorizontalLayout><Control width=\"150\" bkcolor=\"#FF336699\"/>"
        "<Button name=\"b\" text=\"Press\" textcolor=\"#FFFFFFFF\"/></HorizontalLayout>");
    const QImage grabbed = host->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // (75, 100) is inside the 150-pixel-wide coloured control. The RGB32 format sets alpha to FF,
    // so the pixel compares equal to the full ARGB value.
    EXPECT_EQ(grabbed.pixel(75, 100), 0xFF336699u);
    // The same through the picture path of quillon-shot.
    const QImage painted = shot::RenderWindow(*w).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(painted.pixel(75, 100), 0xFF336699u);
    // Counts the pixels with red above 0x80 in a band across the button's middle, rows 80 to 119;
    // the white text supplies them, and more than 10 shows that text was drawn.
    int text = 0;
    for (int y = 80; y < 120; ++y)
        for (int x = 150; x < 300; ++x)
            text += qRed(grabbed.pixel(x, y)) > 0x80;
    EXPECT_GT(text, 10);
}

TEST_F(WindowHostTest, ClosingTheWindowFromQtAsksTheWindow) {
    auto w = Open("<VerticalLayout/>");
    // Closing the widget from the Qt side goes through the window's own close handling, which
    // destroys the window.
    host->Widget()->close();
    QApplication::processEvents();
    EXPECT_FALSE(w->IsWindow());
}

TEST_F(WindowHostTest, MenuOpensAsAPopUpAndReportsTheChosenItem) {
    auto owner = Open("<VerticalLayout/>");
    std::vector<std::string> chosen;
    // Marks only menu clicks as handled. Their lParam points at a MenuCommand whose name is the
    // chosen element.
    owner->onMessage = [&](uint32_t msg, uintptr_t, intptr_t lParam, bool& handled) -> intptr_t {
        handled = msg == ui::kMsgMenuClick;
        if (handled)
            chosen.push_back(reinterpret_cast<const ui::MenuCommand*>(lParam)->name);
        return 0;
    };
    const std::string menuXml =
        "<Window><Menu><MenuElement name=\"about\" text=\"About\"/>"
        "<MenuElement name=\"exit\" text=\"Exit\"/></Menu></Window>";
    // The first pass clicks an item and the second dismisses the menu, so only "exit" is recorded.
    for (const bool choose : {true, false}) {
        ui::CMenuWnd menu;
        // Init shows the menu as a pop-up whose top-left is at 150,150, as the geometry check
        // below confirms.
        ASSERT_TRUE(menu.Init(owner.get(), menuXml, {150, 150}));
        QApplication::processEvents();
        ui::qt::QtWindowHost* h = ui::qt::QtHostOf(&menu);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->Widget()->isVisible());
        EXPECT_TRUE(h->Widget()->windowFlags().testFlag(Qt::Popup));
        EXPECT_EQ(h->Widget()->geometry().topLeft(), QPoint(150, 150));
        if (choose) {
            // The second row (26 pixels each).
            QTest::mouseClick(h->Widget(), Qt::LeftButton, {}, QPoint(40, 26 + 13));
        } else {
            h->Widget()->close();  // what a click outside a pop-up does
        }
        QApplication::processEvents();
        EXPECT_FALSE(menu.IsOpen());
    }
    EXPECT_EQ(chosen, std::vector<std::string>{"exit"});
}

TEST_F(WindowHostTest, TheCaptionAreaDragsTheWindowButItsButtonsStillClick) {
    // Built by hand instead of through Open, because the caption attribute has to sit on the
    // Window element itself; it makes the top 40 pixels a drag area.
    auto w = std::make_unique<TestWindow>(
        "<Window size=\"300,200\" caption=\"0,0,0,40\"><VerticalLayout>"
        "<HorizontalLayout height=\"40\"><Control/><Button name=\"close\" width=\"40\"/>"
        "</HorizontalLayout><Control/></VerticalLayout></Window>");
    w->onNotify = [this](ui::TNotifyUI& msg) { recorder.Notify(msg); };
    ASSERT_TRUE(w->Create(nullptr, "t", ui::kStylePopup | ui::kStyleVisible, 0, 100, 100));
    host = ui::qt::QtHostOf(w.get());
    QApplication::processEvents();
    QWidget* widget = host->Widget();
    EXPECT_TRUE(host->IsCaptionPoint({20, 20}));
    // (280, 20) falls on the 40-pixel close button at the right end of the caption row, so it does
    // not count as caption.
    EXPECT_FALSE(host->IsCaptionPoint({280, 20}));  // the button
    EXPECT_FALSE(host->IsCaptionPoint({20, 100}));  // below the caption

    const QPoint start = widget->pos();
    // Each event carries both the local point and its global position mapped from the widget.
    auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(widget, &e);
    };
    send(QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    // The move is (30, 15) with the button still held; the window follows by the same offset, and
    // its rectangle reports the new left.
    send(QEvent::MouseMove, {50, 35}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {50, 35}, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(widget->pos(), start + QPoint(30, 15));
    EXPECT_EQ(w->GetWindowRect().left, start.x() + 30);

    // A click on the button inside the caption row still reaches it as an ordinary click.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(280, 20));
    EXPECT_EQ(recorder.Count("click", "close"), 1);
}

TEST_F(WindowHostTest, TrayIconClicksReachItsOwner) {
    auto owner = Open("<VerticalLayout/>");
    std::vector<intptr_t> clicks;
    owner->onMessage = [&](uint32_t msg, uintptr_t, intptr_t lParam, bool& handled) -> intptr_t {
        // Handles only this one message, which the tray icon posts to its owner here; the lParam
        // it keeps is the mouse message passed to OnIconMessage.
        handled = msg == 0x0401;
        if (handled)
            clicks.push_back(lParam);
        return 0;
    };
    ui::CTrayIcon tray;
    tray.CreateTrayIcon(owner->GetHWND(), 107, "Quillon");
    EXPECT_TRUE(tray.IsVisible());
    tray.OnIconMessage(ui::kMsgLButtonUp);
    tray.OnIconMessage(ui::kMsgRButtonUp);
    tray.DeleteTrayIcon();
    // After DeleteTrayIcon, OnIconMessage delivers nothing to the owner.
    tray.OnIconMessage(ui::kMsgLButtonUp);  // gone: nothing arrives
    EXPECT_EQ(clicks, (std::vector<intptr_t>{ui::kMsgLButtonUp, ui::kMsgRButtonUp}));
}

TEST(FileDialogs, ScriptedAnswersAddTheDefaultExtensionAndCancel) {
    ui::ScriptedFileDialogs dialogs;
    ui::SetFileDialogs(&dialogs);
    // Queued answers are used one per dialog call, in order.
    dialogs.QueueAnswer("/tmp/picture");
    dialogs.QueueAnswer("/tmp/a.b/picture.jpg");
    dialogs.QueueAnswer(std::nullopt);
    ui::FileDialogRequest req;
    req.defaultExtension = "png";
    // An answer without an extension gets defaultExtension. In "/tmp/a.b/picture.jpg" the dot in
    // "a.b" belongs to a folder, and the file already has ".jpg", so that answer is returned
    // unchanged.
    EXPECT_EQ(ui::OpenFileDialog(req), "/tmp/picture.png");
    EXPECT_EQ(ui::SaveFileDialog(req), "/tmp/a.b/picture.jpg");
    EXPECT_EQ(ui::OpenFileDialog(req), std::nullopt);
    // With the queue empty the call returns nullopt, as a cancel does, yet the request is still
    // recorded, making four in all.
    EXPECT_EQ(ui::OpenFileDialog(req), std::nullopt);  // nothing queued: cancelled
    ASSERT_EQ(dialogs.Requests().size(), 4u);
    EXPECT_FALSE(dialogs.Requests()[0].save);
    EXPECT_TRUE(dialogs.Requests()[1].save);
    // Unregisters the scripted dialogs so that later tests do not reach them.
    ui::SetFileDialogs(nullptr);
}

}  // namespace
