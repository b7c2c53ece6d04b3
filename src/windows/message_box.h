#pragma once

// The program's own message box: a notice with one button or a question
// with two, over the window that asks, in the user's language.

#include <string>
#include <string_view>

#include "ui/window.h"

namespace windows {

inline constexpr std::string_view kMsgWndClass = "MsgWnd";
inline constexpr std::string_view kMsgWndLayout = "XML_MSG";

enum class MessageButtons : int {
    Notice = 0,   // "confirm_btn" alone
    Confirm = 1,  // "confirm_btn" and "cancel_btn"
};

class CMsgWnd final : public ui::WindowImplBase {
public:
    std::string GetWindowClassName() const override { return std::string(kMsgWndClass); }
    std::string GetSkinFile() override { return std::string(kMsgWndLayout); }
    void Notify(ui::TNotifyUI& msg) override;

    void SetTitleText(std::string_view title);
    void SetMessageText(std::string_view text, bool resourceText);
    void SetButtons(MessageButtons mode);
    // 48, 72, 96, 120, 144, 168 or 192; anything else is traced and taken as 96.
    void SetDpiValue(int dpi);

protected:
    // The desktop moving the box to a screen of another DPI: it takes that
    // DPI and the place the desktop suggests. Enter answers yes (or OK),
    // Escape no.
    intptr_t HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override;
};

// The DPI a message box takes for `dpi`.
int MessageBoxDpi(int dpi);

// Shows the message over `owner` and waits for the answer: 1 for
// "confirm_btn", 0 for "cancel_btn" or a window closed any other way. An
// empty title keeps the layout's. With `resourceText` the text is a language key.
int ShowMessageBox(ui::CWindowWnd* owner, std::string_view title, std::string_view text, int dpi,
                   bool resourceText, MessageButtons mode);

}  // namespace windows
