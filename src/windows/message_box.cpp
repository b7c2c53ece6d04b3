/*
 * Runs a modal message box. ShowMessageBox creates a CMsgWnd, sets its title and text, fixes its
 * DPI to one of the accepted values, picks the buttons, centres it and waits in ShowModal. Button
 * clicks and Enter or Escape close it with 1 for confirm and 0 otherwise, and DPI-change messages
 * rescale and move only this window.
 */
#include "windows/message_box.h"

#include <array>

#include "platform/trace.h"
#include "ui/controls.h"
#include "ui/event.h"

namespace windows {

namespace {

constexpr uint32_t kExToolWindow = 0x00000080u;
constexpr uint32_t kStyleClipChildren = 0x02000000u;

}  // namespace

// Accepts only the listed DPIs; any other value, e.g. 110, is traced and replaced by 96.
int MessageBoxDpi(int dpi) {
    constexpr std::array<int, 7> kTaken = {48, 72, 96, 120, 144, 168, 192};
    for (int taken : kTaken) {
        if (taken == dpi)
            return dpi;
    }
    platform::Trace("MSG_WND DPI SET ERROR");
    return 96;
}

void CMsgWnd::Notify(ui::TNotifyUI& msg) {
    if (msg.sType == ui::notify::kClick && msg.pSender != nullptr) {
        const std::string& name = msg.pSender->GetName();
        // The close result is what ShowModal returns: 1 from confirm, 0 from cancel or the close
        // button.
        if (name == "confirm_btn") {
            Close(1);
            return;
        }
        if (name == "cancel_btn" || name == "closebtn") {
            Close(0);
            return;
        }
        if (name == "minbtn") {
            SendMessage(ui::kMsgSysCommand, ui::kScMinimize);
            return;
        }
        if (name == "maxbtn") {
            SendMessage(ui::kMsgSysCommand, ui::kScMaximize);
            return;
        }
        if (name == "restorebtn") {
            SendMessage(ui::kMsgSysCommand, ui::kScRestore);
            return;
        }
    }
    ui::WindowImplBase::Notify(msg);
}

void CMsgWnd::SetTitleText(std::string_view title) {
    if (title.empty())
        return;
    if (ui::CControlUI* label = FindControl("MessageTitle")) {
        label->SetResourceText(false);
        label->SetText(title);
    }
}

void CMsgWnd::SetMessageText(std::string_view text, bool resourceText) {
    if (text.empty())
        return;
    if (ui::CControlUI* label = FindControl("MessageText")) {
        label->SetResourceText(resourceText);
        label->SetText(text);
    }
}

void CMsgWnd::SetButtons(MessageButtons mode) {
    ui::CControlUI* confirm = FindControl("confirm_btn");
    ui::CControlUI* cancel = FindControl("cancel_btn");
    // The confirm button is always shown and cancel only in Confirm mode, so every other mode
    // offers a single button.
    if (confirm != nullptr)
        confirm->SetVisible(true);
    if (cancel != nullptr)
        cancel->SetVisible(mode == MessageButtons::Confirm);
}

void CMsgWnd::SetDpiValue(int dpi) {
    // Only this window: a message box never rescales the windows behind it.
    const int taken = MessageBoxDpi(dpi);
    // SetDPI is called only when the accepted value differs from the current one.
    if (taken != m_pm.GetDPI())
        m_pm.SetDPI(taken);
}

intptr_t CMsgWnd::HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                      bool& handled) {
    // Enter answers with the default button, Escape as the window's close.
    if (msg == ui::kMsgKeyDown && (wParam == ui::kKeyReturn || wParam == ui::kKeyEscape)) {
        handled = true;
        Close(wParam == ui::kKeyReturn ? 1 : 0);
        return 0;
    }
    if (msg == ui::kMsgDpiChanged) {
        handled = true;
        // The new DPI comes from the low 16 bits of wParam; a non-zero lParam points to the
        // rectangle the window moves to.
        SetDpiValue(static_cast<int>(wParam & 0xFFFF));
        if (lParam != 0)
            MoveWindow(*reinterpret_cast<const ui::UiRect*>(lParam));
        // The tree is marked for a new layout at the new DPI.
        if (ui::CControlUI* root = m_pm.GetRoot())
            root->NeedUpdate();
        return 0;
    }
    return ui::WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

int ShowMessageBox(ui::CWindowWnd* owner, std::string_view title, std::string_view text, int dpi,
                   bool resourceText, MessageButtons mode) {
    // The box is destroyed when this function returns, after ShowModal.
    CMsgWnd box;
    // Window switchers show the program's name.
    if (!box.Create(owner, "Quillon", ui::kStylePopup | kStyleClipChildren, kExToolWindow)) {
        platform::Trace("msgwnd: the message box could not be created");
        return 0;
    }
    box.SetTitleText(title);
    box.SetMessageText(text, resourceText);
    // Set before CenterWindow, which centres the box at the size it has by then.
    box.SetDpiValue(dpi);
    box.SetButtons(mode);
    box.CenterWindow();
    const int result = box.ShowModal();
    // Anything but confirm, including the -1 of a modal run that ended without a close, reads as
    // 0.
    return result == 1 ? 1 : 0;
}

}  // namespace windows
