/*
 * Handles the about window's buttons and keys, and composes its version line from the localised
 * caption and the stored version, again whenever the language changes.
 */
#include "windows/about_wnd.h"

#include "ui/controls.h"
#include "ui/event.h"
#include "ui/resource_manager.h"

namespace windows {

void CAboutWnd::Notify(ui::TNotifyUI& msg) {
    if (msg.sType == ui::notify::kClick && msg.pSender != nullptr) {
        const std::string& name = msg.pSender->GetName();
        if (name == "closebtn") {
            Close(0);
            return;
        }
        if (name == "minbtn") {
            SendMessage(ui::kMsgSysCommand, ui::kScMinimize);
            return;
        }
        // "homepage_btn" and "menubtn" lead nowhere.
    }
    ui::WindowImplBase::Notify(msg);
}

intptr_t CAboutWnd::HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                        bool& handled) {
    // Recomposed here because the label holds literal text, which a text reload would not look up
    // again.
    if (msg == kMsgLanguageSwitched) {
        ShowVersion();
        m_pm.Invalidate();
        handled = true;
        return 0;
    }
    // Escape and Enter close it, as they close any such window.
    if (msg == ui::kMsgKeyDown && (wParam == ui::kKeyEscape || wParam == ui::kKeyReturn)) {
        handled = true;
        Close(0);
        return 0;
    }
    return ui::WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

void CAboutWnd::SetVersion(std::string_view version) {
    m_version = version;
    ShowVersion();
}

void CAboutWnd::ShowVersion() {
    ui::CControlUI* label = FindControl("software_ver_label");
    if (label == nullptr)
        return;
    // The caption is resolved through the hidden "text_test" label, as every
    // text the window composes.
    std::string caption;
    if (ui::CControlUI* resolver = FindControl("text_test")) {
        // With the resource-text flag set, GetText gives the current language's text for the id,
        // or the id itself when the language lacks it.
        resolver->SetResourceText(true);
        resolver->SetText("software_rev_text");
        caption = resolver->GetText();
    } else if (ui::CResourceManager* resources = ui::CResourceManager::GetInstance()) {
        caption = resources->GetText("software_rev_text");
    }
    // Cleared so the composed line is shown as it stands rather than looked up as an id; e.g.
    // caption "Rev " with version "2.1" shows "Rev 2.1".
    label->SetResourceText(false);
    label->SetText(caption + m_version);
}

}  // namespace windows
