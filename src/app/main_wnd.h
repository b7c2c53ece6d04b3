#pragma once

// CMainWnd: the program's one top-level window, and only a shell. It builds
// the main layout, starts and tears down, keeps the tray icon and its menu,
// fits itself to its monitor and routes: every notification, window message
// and window timer goes through the routing tables to the handler a Part
// bound (routing::Router). The Parts live in their own folders and see the
// window through a narrow context; the device manager is one of them.
// Closing the window hides it; the tray menu's "exit" ends the program.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/devicemanager/device_manager.h"
#include "app/language_settings.h"
#include "app/ui_backend.h"
#include "platform/message_bus.h"
#include "routing/router.h"
#include "routing/window_part.h"
#include "routing/worker_slots.h"
#include "ui/menu.h"
#include "ui/notify_pump.h"
#include "ui/resource_manager.h"
#include "ui/window.h"

namespace app {

inline constexpr int kIconId = 107;
inline constexpr const char* kTrayMenuSkin = "menu.xml";
inline constexpr const char* kFontFaceForLanguages = "Verdana Unicode MS";
// Text ids of "control_light_status", by the host-lighting flag.
inline constexpr const char* kTextHostLightingOn = "control_light_on";
inline constexpr const char* kTextHostLightingOff = "control_light_off";

// What the window needs from around it.
struct MainWndEnvironment {
    const IDesktopInfo* desktop = nullptr;  // required
    // Reaches other programs; null when the bus cannot be used.
    const platform::MessageBus* bus = nullptr;
    // The language list and the saved choice; null leaves the language alone.
    LanguageSettings* language = nullptr;
    // Where discovery looks for devices; null: the HID channel (hidraw nodes and
    // simulated devices).
    devicemanager::IHidScanner* scanner = nullptr;
    // False: no discovery thread runs; the owner drives the passes on the UI
    // thread with DeviceManager().RunDiscoveryPass (tests on the virtual clock).
    bool discoveryThread = true;
    // The first activation (the one after the first discovery pass) leaves
    // the window in the tray: started with the session, it stays out of the way.
    bool startInTray = false;
};

// The "mainpage" virtual window's notification map.
class CMainPage : public ui::CNotifyPump {};

class CMainWnd : public ui::WindowImplBase, public ui::IQueryControlText {
public:
    explicit CMainWnd(MainWndEnvironment env);
    ~CMainWnd() override;

    std::string GetWindowClassName() const override { return "MainWnd"; }
    std::string GetSkinFile() override { return "XML_MAIN"; }
    void InitWindow() override;
    void Notify(ui::TNotifyUI& msg) override;
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view tag) override;
    intptr_t HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override;
    intptr_t HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    std::string QueryControlText(std::string_view id, std::string_view type) override;

    // Where the Parts bind their handlers (tests bind recorders here).
    routing::Router& Router() { return m_router; }
    devicemanager::DeviceManager& DeviceManager() { return *m_devices; }
    // The Part of that class, or null.
    template <class T>
    T* FindPart() const {
        for (const auto& part : m_parts) {
            if (auto* found = dynamic_cast<T*>(part.get()))
                return found;
        }
        return nullptr;
    }

    // Starts a worker in one of the twenty slots.
    bool StartWorker(size_t slot, std::string name, platform::WorkerThread::Body body);
    bool WorkerRunning(size_t slot) const { return m_workers.Running(slot); }

    // Language (the saved one is applied while the window initialises).
    void ApplyLanguage(int index);
    int CurrentLanguageIndex() const { return m_languageIndex; }
    // Rebuilds the numbered font table with one face.
    void RebuildFonts(std::string_view face);

    // Moves and scales the window to suit its monitor.
    void FitToMonitor();
    // What the activation message does: the notice, then to the front.
    void OnActivation();

    uint32_t HostLighting() const { return m_hostLighting; }
    bool IsAwake() const { return m_awake; }
    bool IsWindowActive() const { return m_windowActive; }
    bool DisplayChanged() const { return m_displayChanged; }
    const ui::CTrayIcon& Tray() const { return m_tray; }
    ui::CMenuWnd* OpenMenu() const { return m_menu && m_menu->IsOpen() ? m_menu.get() : nullptr; }

protected:
    intptr_t OnClose(bool& handled) override;
    intptr_t OnDestroy(bool& handled) override;
    intptr_t OnTimer(uintptr_t id, bool& handled) override;
    void OnFinalMessage() override;

private:
    class Context;

    void BindShell();
    void OnWindowInit();
    void TearDown();
    void OnTrayIcon(intptr_t mouseMsg);
    void OnMenuClick(intptr_t lParam);
    void OnPowerBroadcast(uintptr_t event);
    void OnDpiChanged(int dpi, const ui::UiRect* suggested);
    void ReportToDaruVivo();
    void SetHostLighting(uint32_t flag);
    void OpenTrayMenu();
    void CloseMenu();
    void ShowNoDeviceNotice();
    void CloseChildWindows();
    void HideMainWindow();
    void RaiseBriefly();
    void BroadcastHostLighting(uint32_t flag) const;
    void TellDevicesWindowShown(bool shown);
    bool IsTitleBarControl(std::string_view name, const ui::CControlUI* sender) const;

    MainWndEnvironment m_env;
    routing::Router m_router;
    std::unique_ptr<Context> m_context;
    std::unique_ptr<devicemanager::DeviceManager> m_devices;
    std::vector<std::unique_ptr<routing::IWindowPart>> m_parts;
    CMainPage m_mainPage;
    std::unique_ptr<platform::BusEndpoint> m_endpoint;
    routing::WorkerSlots m_workers;
    ui::CTrayIcon m_tray;
    std::unique_ptr<ui::CMenuWnd> m_menu;
    std::array<ui::CWindowWnd*, 4> m_childWindows{};
    bool m_tornDown = false;

    ui::CControlUI* m_closeBtn = nullptr;
    ui::CControlUI* m_maxBtn = nullptr;
    ui::CControlUI* m_restoreBtn = nullptr;
    ui::CControlUI* m_minBtn = nullptr;
    ui::CControlUI* m_skinBtn = nullptr;
    ui::CControlUI* m_gameModeBtn = nullptr;
    ui::CControlUI* m_cloudBtn = nullptr;
    ui::CControlUI* m_smartEyesBtn = nullptr;
    ui::CControlUI* m_setBtn = nullptr;

    uint32_t m_hostLighting = 1;
    bool m_windowActive = false;
    bool m_displayChanged = false;
    bool m_awake = true;
    int m_languageIndex = -1;
    ui::UiSize m_screenSize;
};

// The main window's handle, for threads that post to it (0 while there is none).
platform::WindowHandle MainWindowHandle();

}  // namespace app
