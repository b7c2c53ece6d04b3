/*
 * Builds the main window. The constructor creates the device manager and the window parts around a
 * Context that hands them the window's controls, timers, workers, dialogs and message bus, then
 * binds clicks, notifications, window messages and timers to a Router. Notify, HandleCustomMessage
 * and OnTimer feed events into that router, and after every message HandleMessage tells the
 * devices whether the window can be seen. The handle is published in an atomic global from
 * InitWindow until OnFinalMessage. TearDown runs once, from OnDestroy or the destructor.
 */
#include "app/main_wnd.h"

#include <algorithm>
#include <utility>

#include "app/control_registry.h"
#include "app/daruvivo_report.h"
#include "app/window_geometry.h"
#include "app/window_parts.h"
#include "devices/norvalis_usb_device.h"
#include "platform/trace.h"
#include "routing/window_messages.h"
#include "ui/builder.h"
#include "ui/controls.h"
#include "windows/message_box.h"

namespace app {

using routing::RouteTarget;
using routing::WindowMessage;
using routing::WindowTimer;

namespace {

// Holds kNoWindow until InitWindow stores the handle, and again after OnFinalMessage or
// destruction.
std::atomic<platform::WindowHandle> g_mainWindow{platform::kNoWindow};

// Panels the layouts name by a tag of their own and that are built from a
// layout file of their own.
struct PanelLayout {
    std::string_view tag;
    std::string_view layout;
};

// CreateControl falls back to this table for tags the program's control classes do not build; the
// tag match ignores case.
constexpr PanelLayout kPanelLayouts[] = {
    {"DeviceProfileUI", "XML\\CustomControlXML\\DeviceProfile.xml"},
    {"LightSetControlUI", "XML\\CustomControlXML\\LightControl.xml"},
    {"Voice6533SetControlUI", "XML\\CustomControlXML\\Voice6533Control.xml"},
    {"MagicSetControlUI", "XML\\CustomControlXML\\MagicControl.xml"},
    {"KeySetControlUI", "XML\\CustomControlXML\\KeySetControl.xml"},
    {"MacroSetControlUI", "XML\\CustomControlXML\\MacroControl.xml"},
    {"ShootKeySetControlUI", "XML\\CustomControlXML\\ShootControl.xml"},
    {"VirtualSetControlUI", "XML\\CustomControlXML\\VirtualSet.xml"},
};

// Both delays run as one-shot timers: the tray menu opens 10 ms after the right-button release,
// and the topmost flag drops 10 ms after RaiseBriefly sets it.
constexpr uint32_t kTrayMenuDelayMs = 10;
constexpr uint32_t kTopmostMs = 10;

// A handler of a window message that needs neither parameter nor result.
template <class F>
routing::MessageHandler Plain(F f) {
    // The wrapper always returns 0 and leaves `handled` as the router set it.
    return [f](uintptr_t, intptr_t, bool&) {
        f();
        return intptr_t{0};
    };
}

// The numbered messages other programs may send the window over the bus:
// minimising and restoring it. Everything else a peer has to say travels by
// registered name or as a copy-data block; closing, sleeping, the tray, menus
// and DPI changes come from this process only.
bool IsMinimiseOrRestore(uintptr_t command, intptr_t) {
    // Only minimise and restore pass; a maximise, close or any other system command sent over the
    // bus fails this check.
    return command == ui::kScMinimize || command == ui::kScRestore;
}

// Handed to BusEndpoint::Open in InitWindow.
constexpr platform::BusNumberedMessage kBusNumberedMessages[] = {
    {ui::kMsgSysCommand, &IsMinimiseOrRestore},
};

}  // namespace

platform::WindowHandle MainWindowHandle() {
    return g_mainWindow.load();
}

// What the Parts see of the window.
class CMainWnd::Context final : public devicemanager::IDeviceManagerHost {
public:
    explicit Context(CMainWnd& wnd) : m_wnd(wnd) {}

    // Null while the device manager is absent; otherwise whatever the manager reports as current.
    devices::CNorvalisUSBDevice* CurrentDevice() const override {
        return m_wnd.m_devices ? m_wnd.m_devices->CurrentDevice() : nullptr;
    }
    ui::CControlUI* FindControl(std::string_view name) const override {
        return m_wnd.FindControl(name);
    }
    ui::CPaintManagerUI& PaintManager() override { return m_wnd.m_pm; }
    platform::WindowHandle Handle() const override { return m_wnd.m_handle; }
    platform::MessageLoop* Loop() const override { return m_wnd.m_loop; }
    intptr_t SendMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
        return m_wnd.SendMessage(msg, wParam, lParam);
    }
    bool PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
        return m_wnd.PostMessage(msg, wParam, lParam);
    }
    void SetTimer(WindowTimer timer, uint32_t elapseMs, platform::TimerMode mode) override {
        m_wnd.SetTimer(routing::TimerId(timer), elapseMs, mode);
    }
    void KillTimer(WindowTimer timer) override { m_wnd.KillTimer(routing::TimerId(timer)); }
    bool StartWorker(size_t slot, std::string name, platform::WorkerThread::Body body) override {
        return m_wnd.StartWorker(slot, std::move(name), std::move(body));
    }
    platform::Event* WorkerStopEvent(size_t slot) override {
        return m_wnd.m_workers.StopEvent(slot);
    }
    std::optional<std::string> AskFile(ui::FileDialogRequest request) override {
        // The window is made the dialog's owner whatever owner the request named.
        request.owner = &m_wnd;
        return ui::GetFileDialogs().Ask(request);
    }
    ui::CWindowWnd* OwnerWindow() override { return &m_wnd; }
    // Question kinds get Confirm buttons and every other kind gets Notice buttons; the result is
    // true only when the box returns 1.
    bool ShowMessage(std::string_view text, bool languageKey, routing::MessageKind kind) override {
        const auto buttons = kind == routing::MessageKind::Question
                                 ? windows::MessageButtons::Confirm
                                 : windows::MessageButtons::Notice;
        return windows::ShowMessageBox(&m_wnd, {}, text, m_wnd.m_pm.GetDPI(), languageKey,
                                       buttons) == 1;
    }
    void CloseChildWindows() override { m_wnd.CloseChildWindows(); }
    void CloseMenu() override { m_wnd.CloseMenu(); }
    const platform::MessageBus* Bus() const override { return m_wnd.m_env.bus; }

    // A failed build is traced and gives null, which CreateControl passes on as no control for
    // that tag.
    std::unique_ptr<ui::CControlUI> BuildLayout(std::string_view file) override {
        ui::CDialogBuilder builder;
        auto built = builder.Create(file, &m_wnd, &m_wnd.m_pm);
        if (!built) {
            platform::Trace("MAIN_WND cannot build " + std::string(file) + ": " +
                            built.error().message);
            return nullptr;
        }
        return std::move(*built);
    }
    bool IsWindowActive() const override { return m_wnd.m_windowActive; }
    // A device's arrival takes the same path as an outside activation, so whichever comes first
    // consumes the start-in-tray flag.
    void OnDeviceArrived() override { m_wnd.OnActivation(); }

private:
    CMainWnd& m_wnd;
};

// The shell's bindings are made first, then the device manager's, then each part's in list order;
// all of them need the Context, which is created first.
CMainWnd::CMainWnd(MainWndEnvironment env)
    : m_env(env), m_context(std::make_unique<Context>(*this)) {
    AddVirtualWnd("mainpage", &m_mainPage);
    m_devices = std::make_unique<devicemanager::DeviceManager>(
        *m_context, devicemanager::DeviceManagerOptions{env.scanner, env.discoveryThread});
    m_parts = CreateWindowParts(*m_context);
    BindShell();
    m_devices->Bind(m_router);
    for (const auto& part : m_parts)
        part->Bind(m_router);
}

// TearDown does nothing if OnDestroy already ran it.
CMainWnd::~CMainWnd() {
    TearDown();
    // Menus go before the window they talk to.
    m_menu.reset();
    RemoveVirtualWnd("mainpage");
    if (ui::CResourceManager::GetInstance() != nullptr)
        ui::CResourceManager::GetInstance()->SetTextQueryInterface(nullptr);
    // The compare-exchange clears the global only if it still holds this window's handle.
    platform::WindowHandle expected = m_handle;
    g_mainWindow.compare_exchange_strong(expected, platform::kNoWindow);
}

// The flag makes any second call do nothing. The bus endpoint goes and the workers are asked to
// stop before the parts are told, in reverse creation order, and then the device manager.
void CMainWnd::TearDown() {
    if (m_tornDown)
        return;
    m_tornDown = true;
    CloseMenu();
    m_endpoint.reset();
    m_workers.StopAll(m_loop);
    for (auto it = m_parts.rbegin(); it != m_parts.rend(); ++it)
        (*it)->OnWindowDestroy();
    m_devices->OnWindowDestroy();
    m_tray.DeleteTrayIcon();
}

// Every text query is answered with an empty string.
std::string CMainWnd::QueryControlText(std::string_view, std::string_view) {
    return {};
}

bool CMainWnd::StartWorker(size_t slot, std::string name, platform::WorkerThread::Body body) {
    return m_workers.Start(slot, std::move(name), std::move(body));
}

std::unique_ptr<ui::CControlUI> CMainWnd::CreateControl(std::string_view tag) {
    // The class list is built once, on the first call, and kept for the process.
    static const std::vector<ui::ControlClass> kProgramClasses = ProgramControlClasses();
    if (std::unique_ptr<ui::CControlUI> control = ui::CreateByTag(kProgramClasses, tag))
        return control;
    for (const PanelLayout& row : kPanelLayouts) {
        if (ui::EqualsNoCase(row.tag, tag))
            return m_context->BuildLayout(row.layout);
    }
    return nullptr;
}

// ---- What the window serves itself ----

void CMainWnd::BindShell() {
    routing::Router& r = m_router;
    // Wraps a lambda with no arguments as a route handler that ignores the Routed details.
    auto route = [&r](RouteTarget target, auto f) {
        r.Bind(target, [f](const routing::Routed&) { f(); });
    };
    route(RouteTarget::CloseButton, [this] {
        CloseChildWindows();
        // Without a tray the hidden window could not be brought back: closing
        // it ends the program.
        if (!m_tray.InTray()) {
            PostMessage(platform::kMsgClose);
            return;
        }
        HideMainWindow();
    });
    route(RouteTarget::MinimizeButton,
          [this] { SendMessage(ui::kMsgSysCommand, ui::kScMinimize, 0); });
    route(RouteTarget::MaximizeButton,
          [this] { SendMessage(ui::kMsgSysCommand, ui::kScMaximize, 0); });
    route(RouteTarget::RestoreButton,
          [this] { SendMessage(ui::kMsgSysCommand, ui::kScRestore, 0); });
    route(RouteTarget::NoDeviceOk, [this] { HideMainWindow(); });
    route(RouteTarget::ControlLightStatus, [this] {
        // A toggle: a current value of 1 becomes 0 and anything else becomes 1. Peers are told
        // before the window and the devices change.
        const uint32_t flag = m_hostLighting == 1 ? 0 : 1;
        BroadcastHostLighting(flag);
        SetHostLighting(flag);
    });
    // The exit item ends the program whether or not a tray icon exists.
    route(RouteTarget::ExitMenu, [this] {
        CloseChildWindows();
        PostMessage(platform::kMsgClose);
    });

    // While m_closing is true, the message is passed on unhandled; otherwise child windows are
    // closed and the window closes with code 0.
    r.Bind(WindowMessage::Close, [this](uintptr_t, intptr_t, bool& handled) {
        if (m_closing) {
            handled = false;
            return intptr_t{0};
        }
        // Asked to close from outside (the session ends): the program ends.
        CloseChildWindows();
        Close(0);
        return intptr_t{0};
    });
    r.Bind(WindowMessage::HideUntilActivated,
           Plain([this] { Host().Show(ui::ShowState::Hidden, false); }));
    // A wParam of 0 means inactive and anything else means active.
    r.Bind(WindowMessage::Activate, [this](uintptr_t active, intptr_t, bool&) {
        m_windowActive = active != 0;
        m_devices->SetWindowActive(m_windowActive);
        return intptr_t{0};
    });
    r.Bind(WindowMessage::MouseHover, Plain([this] {
               platform::Trace("MAIN_WND mouse hover");
               m_devices->SetWindowActive(true);
           }));
    r.Bind(WindowMessage::MouseLeave, Plain([this] {
               platform::Trace("MAIN_WND mouse leave");
               m_devices->SetWindowActive(false);
           }));
    r.Bind(WindowMessage::Activation, Plain([this] { OnActivation(); }));
    // Only wParam 1 with lParam 0 or 1 is acted on; any other pair is ignored.
    r.Bind(WindowMessage::HostLightingControl, [this](uintptr_t w, intptr_t l, bool&) {
        if (w == 1 && (l == 0 || l == 1))
            SetHostLighting(static_cast<uint32_t>(l));
        return intptr_t{0};
    });
    r.Bind(WindowMessage::DaruVivoReport, Plain([this] { ReportToDaruVivo(); }));
    // The handler always answers 1.
    r.Bind(WindowMessage::PowerBroadcast, [this](uintptr_t event, intptr_t, bool&) {
        OnPowerBroadcast(event);
        return intptr_t{1};
    });
    r.Bind(WindowMessage::ClearSetButtonImage, Plain([this] {
               if (m_setBtn != nullptr)
                   m_setBtn->SetForeImage("");
           }));
    // The language is applied before the devices and parts are told, so they see the new texts.
    r.Bind(WindowMessage::SwitchLanguage, [this](uintptr_t index, intptr_t, bool&) {
        ApplyLanguage(static_cast<int>(index));
        m_devices->OnLanguageChanged();
        for (const auto& part : m_parts)
            part->OnLanguageChanged();
        return intptr_t{0};
    });
    r.Bind(WindowMessage::ShowSettingProgress, Plain([this] {
               if (ui::CControlUI* progress = FindControl("setting_progress"))
                   progress->SetVisible(true);
           }));
    r.Bind(WindowMessage::DpiChanged, [this](uintptr_t w, intptr_t l, bool&) {
        // Only the low 16 bits of wParam carry the DPI; lParam points to the suggested rectangle
        // or is 0.
        OnDpiChanged(static_cast<int>(w & 0xFFFF), reinterpret_cast<const ui::UiRect*>(l));
        return intptr_t{0};
    });
    r.Bind(WindowMessage::TrayIcon, [this](uintptr_t, intptr_t mouseMsg, bool&) {
        OnTrayIcon(mouseMsg);
        return intptr_t{0};
    });
    r.Bind(WindowMessage::MenuClick, [this](uintptr_t, intptr_t l, bool&) {
        OnMenuClick(l);
        return intptr_t{0};
    });
    // Awake, OnTimer and the controls' timers take it.
    r.Bind(WindowMessage::Timer, Plain([] {}));
    // The flag is set and the window is refitted at once to the monitor it now lies on.
    r.Bind(WindowMessage::DisplayChange, Plain([this] {
               m_displayChanged = true;
               FitToMonitor();
           }));

    r.Bind(WindowTimer::FitWindow, [this] {
        FitToMonitor();
        m_pm.Invalidate();
    });
    r.Bind(WindowTimer::TrayMenu, [this] { OpenTrayMenu(); });
    r.Bind(WindowTimer::DropTopmost, [this] { SetTopmost(false); });
}

// lan_cn.xml is loaded as a base and the saved language is applied at the end; a load failure is
// only traced. The handle is published before the tray icon and the bus endpoint are created, and
// a missing bus or a failed endpoint leaves the window working without peers.
void CMainWnd::InitWindow() {
    platform::Trace("InitWindow");
    ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
    resources->SetTextQueryInterface(this);
    if (platform::Status loaded = resources->LoadLanguage("lan_cn.xml"); !loaded)
        platform::Trace("MAIN_WND language: " + loaded.error().message);
    m_closeBtn = FindControl("closebtn");
    m_maxBtn = FindControl("maxbtn");
    m_restoreBtn = FindControl("restorebtn");
    m_minBtn = FindControl("minbtn");
    m_skinBtn = FindControl("skinbtn");
    m_gameModeBtn = FindControl("gamemodebtn");
    m_cloudBtn = FindControl("cloudbtn");
    m_smartEyesBtn = FindControl("smarteyesbtn");
    m_setBtn = FindControl("setbtn");
    g_mainWindow.store(m_handle);
    SetIcon(kIconId);
    m_tray.CreateTrayIcon(m_handle, kIconId, std::string(routing::kProductWord),
                          routing::kMsgTrayIcon);
    if (m_env.bus != nullptr) {
        auto endpoint = platform::BusEndpoint::Open(*m_env.bus, std::string(routing::kProductWord),
                                                    *m_loop, m_handle, kBusNumberedMessages);
        if (endpoint)
            m_endpoint = std::move(*endpoint);
        else
            platform::Trace("MAIN_WND no bus endpoint: " + endpoint.error().message);
    }
    if (m_env.language != nullptr)
        ApplyLanguage(m_env.language->GetSavedLanguageIndex());
}

void CMainWnd::OnWindowInit() {
    // Peers are told that host lighting is on as soon as the window is ready.
    BroadcastHostLighting(1);
    const ui::UiRect monitor = m_env.desktop->MonitorRect(GetWindowRect());
    // The screen size is taken from the monitor the window currently lies on.
    m_screenSize = {monitor.Width(), monitor.Height()};
    m_devices->SetScreenSize(m_screenSize);
    // The window is created visible and shown once it is set up; the hiding
    // waits until creation has shown it. Discovery's first pass shows it
    // again, so the hiding is asked for before the Parts start discovery.
    PostMessage(routing::kMsgHideUntilActivated);
    // Fitted while still hidden, so it first appears at its final size.
    FitToMonitor();
    m_devices->OnWindowInit();
    for (const auto& part : m_parts)
        part->OnWindowInit();
}

// ---- Routing ----

bool CMainWnd::IsTitleBarControl(std::string_view name, const ui::CControlUI* sender) const {
    // A pointer comparison: the sender counts as that title-bar control only when it is the
    // control found by that name.
    return sender != nullptr && sender == FindControl(name);
}

void CMainWnd::Notify(ui::TNotifyUI& msg) {
    // Every notification except timers is traced, together with its sender's name.
    if (msg.sType != ui::notify::kTimer) {
        platform::Trace(msg.sType);
        platform::Trace(msg.pSender != nullptr ? msg.pSender->GetName() : std::string());
    }
    const auto titleBar = [this](std::string_view name, const ui::CControlUI* sender) {
        return IsTitleBarControl(name, sender);
    };
    if (msg.sType == ui::notify::kWindowInit) {
        OnWindowInit();
    } else if (msg.sType == ui::notify::kWindowSize) {
        if (ui::CControlUI* root = FindControl("root"))
            root->NeedUpdate();
    } else if (msg.sType == ui::notify::kClick) {
        m_router.Route(routing::ClickRoutes(), msg, titleBar);
    } else if (msg.sType == routing::kNotifyWallpaperRemove ||
               msg.sType == routing::kNotifyWallpaperEdit) {
        // Wallpaper notifications return here, so neither the router nor WindowImplBase::Notify
        // sees them.
        return;
    } else {
        m_router.Route(routing::NotifyRoutes(), msg, titleBar);
    }
    WindowImplBase::Notify(msg);
}

intptr_t CMainWnd::HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // The base class handles the message first, so the visibility check sees its effect.
    const intptr_t result = ui::WindowImplBase::HandleMessage(msg, wParam, lParam);
    // Whichever message showed, hid or minimised the window, the devices learn
    // whether their pictures can be seen.
    TellDevicesWindowShown(IsVisible() && !IsMinimized());
    return result;
}

intptr_t CMainWnd::HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                       bool& handled) {
    // `handled` starts false, so a message that no route takes goes on to default handling; the
    // result is 0 when no route answered.
    handled = false;
    const std::optional<intptr_t> result = m_router.Dispatch(msg, wParam, lParam, m_awake, handled);
    return result.value_or(0);
}

intptr_t CMainWnd::OnClose(bool& handled) {
    // Closing is left to default handling.
    handled = false;
    return 0;
}

// A window that still exists is hidden first; then TearDown runs once and the message loop quits
// with code 0.
intptr_t CMainWnd::OnDestroy(bool& handled) {
    platform::Trace("MAIN_WND destroy");
    if (IsWindow())
        Host().Show(ui::ShowState::Hidden, false);
    TearDown();
    if (m_loop != nullptr)
        m_loop->Quit(0);
    handled = true;
    return 0;
}

void CMainWnd::OnFinalMessage() {
    g_mainWindow.store(platform::kNoWindow);
}

intptr_t CMainWnd::OnTimer(uintptr_t id, bool& handled) {
    // A timer that no binding claims is left unhandled.
    handled = m_router.Fire(id);
    return 0;
}

// ---- The window's own handling ----

void CMainWnd::TellDevicesWindowShown(bool shown) {
    if (m_devices)
        m_devices->SetWindowShown(shown);
}

void CMainWnd::OnPowerBroadcast(uintptr_t event) {
    // On resume the devices are rechecked and host lighting returns to the stored flag. On suspend
    // it is turned off without changing m_hostLighting, so resume restores the user's choice.
    if (event == routing::kPowerResumeAutomatic) {
        platform::Trace("MAIN_WND resume");
        m_awake = true;
        m_devices->RecheckDevices();
        m_devices->SetHostLighting(m_hostLighting != 0);
    } else if (event == routing::kPowerSuspend) {
        platform::Trace("MAIN_WND suspend");
        m_awake = false;
        m_devices->SetHostLighting(false);
    }
}

// The DPI that AcceptDpi returns is applied, not the raw value; a non-empty suggested rectangle
// moves the window before it is centred.
void CMainWnd::OnDpiChanged(int dpi, const ui::UiRect* suggested) {
    ui::CPaintManagerUI::SetAllDPI(AcceptDpi(dpi).dpi);
    if (suggested != nullptr && !suggested->IsEmpty())
        MoveWindow(*suggested);
    CenterWindow();
    if (ui::CControlUI* root = FindControl("root"))
        root->NeedUpdate();
}

void CMainWnd::OnTrayIcon(intptr_t mouseMsg) {
    // A left click toggles the window: a visible, non-minimised window is hidden, otherwise it is
    // fitted, restored and raised. A right click defers the menu to a one-shot timer.
    if (mouseMsg == ui::kMsgLButtonUp) {
        ShowNoDeviceNotice();
        CloseChildWindows();
        if (IsVisible() && !IsMinimized()) {
            Host().Show(ui::ShowState::Hidden, false);
        } else {
            FitToMonitor();
            SendMessage(ui::kMsgSysCommand, ui::kScRestore, 0);
            RaiseBriefly();
            m_pm.Invalidate();
        }
    } else if (mouseMsg == ui::kMsgRButtonUp) {
        SetTimer(routing::TimerId(WindowTimer::TrayMenu), kTrayMenuDelayMs,
                 platform::TimerMode::OneShot);
    }
}

// Any open menu is closed first. A 1×1 rectangle at the cursor picks the monitor, whose panel
// rectangle guides the placement; a failed Init is traced and the menu dropped.
void CMainWnd::OpenTrayMenu() {
    CloseMenu();
    m_menu = std::make_unique<ui::CMenuWnd>();
    const IDesktopInfo& desktop = *m_env.desktop;
    const ui::UiPoint cursor = desktop.CursorPos();
    const ui::UiRect monitor =
        desktop.MonitorRect({cursor.x, cursor.y, cursor.x + 1, cursor.y + 1});
    const MenuPlacement place = PlaceTrayMenu(monitor, desktop.PanelRect(monitor), cursor);
    if (!m_menu->Init(this, kTrayMenuSkin, place.point, place.align)) {
        platform::Trace("MAIN_WND cannot open the tray menu: " + m_menu->GetBuildError());
        m_menu.reset();
    }
}

void CMainWnd::CloseMenu() {
    if (m_menu && m_menu->IsOpen())
        m_menu->Close(0);
}

void CMainWnd::OnMenuClick(intptr_t lParam) {
    if (lParam == 0)
        return;
    // lParam carries a pointer to a MenuCommand, and 0 means there is none.
    const auto& command = *reinterpret_cast<const ui::MenuCommand*>(lParam);
    if (!m_router.RouteMenu(command))
        platform::Trace("MAIN_WND menu item " + command.name + " is nobody's");
}

void CMainWnd::OnActivation() {
    platform::Trace("MAIN_WND activation");
    // The first activation after a start in the tray clears the flag and leaves the window hidden;
    // every later one shows it.
    if (std::exchange(m_env.startInTray, false)) {
        platform::Trace("MAIN_WND stays in the tray");
        return;
    }
    ShowNoDeviceNotice();
    m_devices->ClearPowerStatusPause();
    SendMessage(ui::kMsgSysCommand, ui::kScRestore, 0);
    RaiseBriefly();
}

void CMainWnd::RaiseBriefly() {
    // On top for a moment, so the window comes to the front without staying there.
    SetTopmost(true);
    Host().Activate();
    SetTimer(routing::TimerId(WindowTimer::DropTopmost), kTopmostMs, platform::TimerMode::OneShot);
}

void CMainWnd::ShowNoDeviceNotice() {
    // The notice shows exactly when the device manager has no visible item.
    if (ui::CControlUI* notice = FindControl("No_device_Link"))
        notice->SetVisible(!m_devices->AnyItemVisible());
}

void CMainWnd::CloseChildWindows() {
    // Each slot is set to null whether or not it held an open window.
    for (ui::CWindowWnd*& child : m_childWindows) {
        if (child != nullptr && child->IsWindow())
            child->Close(0);
        child = nullptr;
    }
}

void CMainWnd::HideMainWindow() {
    Host().Show(ui::ShowState::Hidden, false);
}

void CMainWnd::FitToMonitor() {
    // Visibility is sampled before any restore, so a minimised or hidden window ends hidden after
    // the resize and a shown one stays shown.
    const bool shown = IsVisible() && !IsMinimized();
    // Only a minimised window must be restored to take its size; a hidden one
    // takes it as it is, without being shown for a moment.
    if (IsMinimized())
        SendMessage(ui::kMsgSysCommand, ui::kScRestore, 0);
    const ui::UiRect monitor = m_env.desktop->MonitorRect(GetWindowRect());
    const DpiChoice choice = AcceptDpi(DpiForMonitor(monitor));
    if (choice.refused)
        platform::Trace("MAIN_WND DPI SET ERROR");
    // The window is resized to kFittedSize with the paint managers at 96 DPI, then switched to the
    // chosen DPI and centred; a refused DPI is only traced and choice.dpi is still used.
    ui::CPaintManagerUI::SetAllDPI(96);
    const ui::UiRect rc = GetWindowRect();
    MoveWindow({rc.left, rc.top, rc.left + kFittedSize.cx, rc.top + kFittedSize.cy});
    ui::CPaintManagerUI::SetAllDPI(choice.dpi);
    CenterWindow();
    Host().Show(shown ? ui::ShowState::Normal : ui::ShowState::Hidden, false);
}

void CMainWnd::SetHostLighting(uint32_t flag) {
    // The stored flag drives the next toggle. The status text shows "on" only for 1, while the
    // devices treat any non-zero value as on.
    m_hostLighting = flag;
    if (ui::CControlUI* status = FindControl("control_light_status")) {
        status->SetResourceText(true);
        status->SetText(flag == 1 ? kTextHostLightingOn : kTextHostLightingOff);
    }
    m_devices->SetHostLighting(flag != 0);
}

void CMainWnd::BroadcastHostLighting(uint32_t flag) const {
    // The broadcast id is read from the guid table's second slot; while it is 0, or no bus exists,
    // nothing is sent.
    const uint32_t msg = routing::Messages().guid[1].load();
    if (m_env.bus != nullptr && msg != 0)
        m_env.bus->Broadcast(msg, 1, static_cast<intptr_t>(flag));
}

void CMainWnd::ReportToDaruVivo() {
    // Sent only when a bus exists and the peer window is present. The copy-data send waits up to
    // 1000 ms, and a failure is traced.
    if (m_env.bus == nullptr || !m_env.bus->Exists(kDaruVivoWindow))
        return;
    const DaruVivoBlock block = BuildDaruVivoBlock();
    if (!m_env.bus->SendCopyData(kDaruVivoWindow, m_handle, kDaruVivoDwData, block,
                                 platform::Millis(1000)))
        platform::Trace("MAIN_WND DaruVivo did not answer");
}

void CMainWnd::ApplyLanguage(int index) {
    // Choosing the index already applied does nothing, and without language settings nothing can
    // be applied.
    if (index == m_languageIndex || m_env.language == nullptr)
        return;
    const std::optional<LanguageEntry> entry = m_env.language->Entry(index);
    if (!entry) {
        // An unknown language would leave empty texts and store a bogus id.
        platform::TraceF("MAIN_WND no language %d; the language stays", index);
        return;
    }
    // Fonts are rebuilt when entering or leaving index 0, 2 or 15, or when the previous index is
    // -1. For example, switching from 3 to 5 keeps the fonts and switching from 3 to 2 rebuilds
    // them.
    const auto rebuilds = [](int i) { return i == 0 || i == 2 || i == 15; };
    if (rebuilds(index) || rebuilds(m_languageIndex) || m_languageIndex == -1)
        RebuildFonts(kFontFaceForLanguages);
    // The index is recorded before the file loads, so a failed load still counts as applied and is
    // only traced.
    m_languageIndex = index;
    ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
    resources->SetLanguage(entry->name);
    if (platform::Status loaded = resources->LoadLanguage(entry->file); !loaded)
        platform::Trace("MAIN_WND language: " + loaded.error().message);
    resources->ReloadText();
    // SaveLanguageId traces a failure itself; the language applies to this session either way.
    static_cast<void>(m_env.language->SaveLanguageId(entry->id));
    m_pm.Invalidate();
    // Only child slots 0, 1 and 3 are told to switch language.
    for (size_t slot : {0, 1, 3}) {
        if (m_childWindows[slot] != nullptr && m_childWindows[slot]->IsWindow())
            m_childWindows[slot]->SendMessage(routing::kMsgSwitchLanguage, 0, 0);
    }
    if (ui::CControlUI* root = FindControl("root"))
        root->NeedUpdate();
}

// Every font is dropped and re-added with the same face and only its size changes. Id 50 is the
// one bold font and id 1 the one underlined; the default font is size 14.
void CMainWnd::RebuildFonts(std::string_view face) {
    struct FontRow {
        int id;
        int size;
        bool bold;
        bool underline;
    };
    static constexpr FontRow kFonts[] = {
        {0, 15, false, false}, {1, 14, false, true},   {2, 12, false, false},
        {3, 30, false, false}, {4, 16, false, false},  {5, 20, false, false},
        {6, 22, false, false}, {7, 14, false, false},  {8, 12, false, false},
        {9, 11, false, false}, {10, 10, false, false}, {11, 28, false, false},
        {50, 18, true, false},
    };
    m_pm.RemoveAllFonts();
    m_pm.SetDefaultFont(face, 14, false, false, false, true);
    for (const FontRow& row : kFonts)
        m_pm.AddFont(row.id, face, row.size, row.bold, row.underline, false, true);
}

}  // namespace app
