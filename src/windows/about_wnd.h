#pragma once

// The about window: the program's version after its localised caption.

#include <string>
#include <string_view>

#include "ui/window.h"

namespace windows {

inline constexpr std::string_view kAboutWndClass = "AboutWnd";
inline constexpr std::string_view kAboutWndLayout = "XML_ABOUT";
// Sent to the program's windows when the language changed.
inline constexpr uint32_t kMsgLanguageSwitched = 0x0C11;

class CAboutWnd final : public ui::WindowImplBase {
public:
    std::string GetWindowClassName() const override { return std::string(kAboutWndClass); }
    std::string GetSkinFile() override { return std::string(kAboutWndLayout); }
    void Notify(ui::TNotifyUI& msg) override;
    intptr_t HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override;

    // "software_ver_label" shows the localised "software_rev_text" followed
    // by `version`, with nothing between them.
    void SetVersion(std::string_view version);
    const std::string& Version() const { return m_version; }

private:
    void ShowVersion();

    std::string m_version;
};

}  // namespace windows
