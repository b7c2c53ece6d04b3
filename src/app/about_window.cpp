/*
 * Opens the about window as a modal popup over the main window when its route fires, titled in the
 * user's language and showing the program's version; m_open keeps a second request from opening
 * another while one is shown.
 */
#include "app/about_window.h"

#include "app/command_line.h"
#include "platform/trace.h"
#include "ui/resource_manager.h"
#include "ui/window_host.h"
#include "windows/about_wnd.h"

namespace app {

namespace {

constexpr uint32_t kExToolWindow = 0x00000080u;

}  // namespace

void AboutWindow::Bind(routing::Router& router) {
    router.Bind(routing::RouteTarget::AboutWindow, [this](const routing::Routed&) { Open(); });
}

void AboutWindow::Open() {
    if (m_open)
        return;
    windows::CAboutWnd about;
    // Window switchers name it "Quillon — About", in the user's language.
    ui::CResourceManager* texts = ui::CResourceManager::GetInstance();
    const std::string title =
        texts != nullptr ? texts->GetText("about_window_title") : std::string("Quillon");
    if (!about.Create(m_window.OwnerWindow(), title, ui::kStylePopup | ui::kStyleVisible,
                      kExToolWindow)) {
        platform::Trace("about: the window could not be created");
        return;
    }
    about.SetVersion(kProgramVersionText);
    about.CenterWindow();
    // m_open is set only once creation succeeded and cleared when ShowModal returns, so a failed
    // create leaves the window free to open again.
    m_open = true;
    about.ShowModal();
    m_open = false;
}

}  // namespace app
