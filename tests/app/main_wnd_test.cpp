// The main window built from the real skin on the headless UI: routing,
// window messages, timers on the virtual clock, the tray, other programs on
// the message bus, and shutdown.

#include "app/main_wnd.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "app/daruvivo_report.h"
#include "app/hook/key_capture.h"
#include "app/sleep_watcher.h"
#include "lighting/audio_feed.h"
#include "platform/bus_packet.h"
#include "platform/registered_messages.h"
#include "platform/trace.h"
#include "platform/unique_fd.h"
#include "routing/window_messages.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "transport/hid_enumerator.h"
#include "ui/controls.h"
#include "ui/resource_manager.h"

namespace {

using app::CMainWnd;
using platform::WindowHandle;
using routing::Messages;
using routing::RouteTarget;
using routing::TimerId;
using routing::WindowTimer;
using ui::UiRect;

// Another program on the bus: serves a window of its own on its own thread
// and records what reaches it.
class BusPeer : public platform::IMessageTarget {
public:
    struct Received {
        uint32_t msg;
        uintptr_t wParam;
        intptr_t lParam;
        uint64_t dwData;
        std::vector<uint8_t> data;
    };

    BusPeer(const platform::MessageBus& bus, std::string name) {
        // Set up here, run on the peer's own thread (Run makes it the loop's).
        const WindowHandle handle = m_loop.Register(this);
        auto endpoint = platform::BusEndpoint::Open(bus, std::move(name), m_loop, handle);
        // EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a constructor.
        // On failure the peer still runs its loop, but it has no endpoint and receives nothing.
        EXPECT_TRUE(endpoint);
        if (endpoint)
            m_endpoint = std::move(*endpoint);
        m_thread = std::thread([this] { m_loop.Run(); });
    }
    // Stops the loop and joins its thread first, so HandleMessage can no longer be running. The
    // endpoint is closed only after that.
    ~BusPeer() {
        m_loop.Quit(0);
        m_thread.join();
        m_endpoint.reset();
    }

    // Runs on the peer's own thread. It records every message and answers 1 to each. A copy-data
    // block is read while the call lasts, and its tag and bytes are copied into the record, so
    // later checks read only the peer's own copy.
    intptr_t HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
        Received r{msg, wParam, lParam, 0, {}};
        if (msg == platform::kMsgCopyData) {
            const auto* block = reinterpret_cast<const platform::CopyDataBlock*>(lParam);
            const auto* bytes = static_cast<const uint8_t*>(block->lpData);
            r.dwData = block->dwData;
            r.data.assign(bytes, bytes + block->cbData);
        }
        // WaitFor and Clear touch m_received from the test's thread, so every access goes through
        // m_mutex.
        std::lock_guard guard(m_mutex);
        m_received.push_back(std::move(r));
        return 1;
    }

    // Waits (really: the bus is real) until a message with that number came.
    std::optional<Received> WaitFor(uint32_t msg) {
        // Polls up to 400 times, 5 ms apart, which gives up after about 2 s. It returns the first
        // matching record, including one that arrived before the call, so callers use Clear when
        // they need a fresh one.
        for (int i = 0; i < 400; ++i) {
            {
                std::lock_guard guard(m_mutex);
                for (const Received& r : m_received) {
                    if (r.msg == msg)
                        return r;
                }
            }
            // The lock is released before sleeping so the peer's thread can append in the
            // meantime.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }
    // Drops everything recorded so far, so the next WaitFor only sees messages sent after this
    // point.
    void Clear() {
        std::lock_guard guard(m_mutex);
        m_received.clear();
    }

private:
    // Guards m_received, which is shared between the peer's loop thread and the test thread.
    std::mutex m_mutex;
    std::vector<Received> m_received;
    platform::MessageLoop m_loop;
    // Held only when BusEndpoint::Open succeeded; it stays empty otherwise.
    std::unique_ptr<platform::BusEndpoint> m_endpoint;
    std::thread m_thread;
};

// Builds the shared world every test needs: a 1920 x 1080 screen, the skin resources, the
// registered message numbers, the user's message bus and an empty device folder. It also owns the
// window under test.
class MainWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fitting and DPI tests compute their expected rectangles from this screen size.
        ui::HeadlessWindowHost::SetScreenRect({0, 0, 1920, 1080});
        ui::CPaintManagerUI::SetResourcePath(QUILLON_SKIN_DIR "/");
        ASSERT_TRUE(ui::CResourceManager::GetInstance()->LoadResource("res.xml"));
        // The registered message numbers must exist before the window is created, because
        // Messages() is read both by the window and by the tests.
        ASSERT_TRUE(routing::RegisterActivationMessage());
        ASSERT_TRUE(routing::RegisterGuidMessages());
        ui::CMenuWnd::RegisterControls();
        auto found = platform::MessageBus::ForCurrentUser();
        ASSERT_TRUE(found) << found.error().message;
        // The bus is kept in an optional so SetUp can first check that it was found.
        bus.emplace(std::move(*found));
        // env only holds pointers to fixture members; they are declared before wnd, so they
        // outlive it.
        env.desktop = &desktop;
        env.bus = &*bus;
        env.language = &language;
        // Discovery runs on the test's thread, over an empty device folder.
        env.discoveryThread = false;
        transport::HidRoots roots;
        // Real hidraw nodes are excluded and the virtual folder is empty, so discovery finds no
        // device. Tests therefore see the no-device notice unless they install their own scanner.
        roots.hidraw = false;
        roots.virtualFolder = tempEnv.Root() / "vhid";
        std::filesystem::create_directories(roots.virtualFolder);
        transport::SetHidRoots(roots);
    }
    void TearDown() override {
        // The window goes first, while the resources and HID roots it may still use are in place.
        wnd.reset();
        transport::SetHidRoots({});
        ui::CResourceManager::GetInstance()->Release();
        // The DPI is process-wide and the tests move it to 144, 120 and 96, so it is put back for
        // the next test.
        ui::CPaintManagerUI::SetAllDPI(96);
    }

    // Creates the window as the program does and lets the first activation show it.
    void Start() {
        // Create, then Advance(0) delivers the posted first activation. The window stays hidden
        // until RunDiscoveryPass has looked once, and the second Advance(0) then shows it.
        wnd = std::make_unique<CMainWnd>(env);
        ASSERT_TRUE(wnd->Create(nullptr, "Quillon", 0x96CA0000u, 0, 0, 0, 800, 572))
            << wnd->GetBuildError();
        ui.Advance(0);
        // Discovery is run by hand because SetUp turned off the discovery thread.
        ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
        ui.Advance(0);
    }
    ui::CControlUI* Find(std::string_view name) { return wnd->FindControl(name); }
    ui::HeadlessWindowHost& Host() { return static_cast<ui::HeadlessWindowHost&>(wnd->Host()); }
    intptr_t Send(uint32_t msg, uintptr_t w = 0, intptr_t l = 0) {
        return wnd->SendMessage(msg, w, l);
    }
    // Every byte is 0x11, so any 32-bit value read back from the buffer is 0x11111111. The block
    // only lives during the synchronous Send.
    intptr_t SendCopyData(uint64_t dwData, size_t bytes) {
        std::vector<uint8_t> data(bytes, 0x11);
        platform::CopyDataBlock block{dwData, static_cast<uint32_t>(bytes), data.data()};
        return Send(platform::kMsgCopyData, 0, reinterpret_cast<intptr_t>(&block));
    }
    // A minimised window is still IsVisible, so both checks are needed for "on screen".
    bool Visible() { return wnd->IsVisible() && !wnd->IsMinimized(); }
    const lighting::AudioFeed& Feed() { return *wnd->FindPart<lighting::AudioFeed>(); }
    bool KeyCaptureOn() { return wnd->FindPart<hook::KeyCapture>()->Installed(); }

    // Declared first because store's path is built from it. Members are initialised in declaration
    // order, so store also precedes language, which takes it.
    testsupport::TempEnv tempEnv;
    testsupport::UiHarness ui;
    std::optional<platform::MessageBus> bus;
    app::HeadlessDesktop desktop;
    // Settings live in a JSON file under the temporary config home, so each test starts without a
    // saved language.
    platform::SettingsStore store{tempEnv.ConfigHome() / "Quillon" / "registry.json"};
    app::LanguageSettings language{QUILLON_DEFAULTDATA_DIR "/Language.config", store};
    app::MainWndEnvironment env;
    // Declared last, so it is destroyed before everything it points to.
    std::unique_ptr<CMainWnd> wnd;
};

TEST_F(MainWndTest, FirstActivationShowsTheWindowWithTheNoDeviceNotice) {
    platform::TraceCapture trace;
    wnd = std::make_unique<CMainWnd>(env);
    ASSERT_TRUE(wnd->Create(nullptr, "Quillon", 0x96CA0000u, 0, 0, 0, 800, 572))
        << wnd->GetBuildError();
    // Title, icon and tray icon exist as soon as Create returns, before any activation runs.
    EXPECT_EQ(Host().Title(), "Quillon");
    EXPECT_EQ(Host().Icon(), app::kIconId);
    EXPECT_TRUE(wnd->Tray().IsVisible());
    EXPECT_EQ(wnd->Tray().GetTooltipText(), "Quillon");
    ui.Advance(0);
    EXPECT_FALSE(Visible());  // hidden until discovery has looked once
    // Only after this pass does the pending activation have a result to show.
    ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
    ui.Advance(0);
    EXPECT_TRUE(Visible());
    EXPECT_TRUE(trace.Contains("MAIN_WND activation"));
    ASSERT_NE(Find("No_device_Link"), nullptr);
    EXPECT_TRUE(Find("No_device_Link")->IsVisible());
    // The raise is undone by a timer, so 10 ms on the virtual clock later it is off.
    EXPECT_TRUE(Host().IsTopmost());  // raised for a moment only
    ui.Advance(10);
    EXPECT_FALSE(Host().IsTopmost());
    // Each name must be found in the loaded layout; a missing one is reported by name.
    for (const char* name :
         {"closebtn", "maxbtn", "restorebtn", "minbtn", "skinbtn", "gamemodebtn", "cloudbtn",
          "smarteyesbtn", "setbtn", "device_select_layout", "device_select_prev",
          "device_select_next", "device_switch", "device_power_switch", "nodevice_ok_btn",
          "control_light_status", "setting_progress", "root"}) {
        EXPECT_NE(Find(name), nullptr) << name;
    }
}

TEST_F(MainWndTest, EveryRoutingRowReachesItsTarget) {
    Start();
    // Every target records what reaches it.
    struct Reached {
        // The fields compared for each delivery; number is -1 when the sender's name carries none.
        RouteTarget target;
        std::string sender;
        int number;
        bool operator==(const Reached&) const = default;
    };
    // Reset before every notification, so each check sees only what that one notification caused.
    std::vector<Reached> reached;
    for (size_t t = 0; t < routing::kRouteTargetCount; ++t) {
        // Every target, including the ones the program leaves unbound, gets a recorder, so a row
        // can name any target.
        wnd->Router().Bind(static_cast<RouteTarget>(t), [&](const routing::Routed& r) {
            reached.push_back({r.target, std::string(r.sender), r.number});
        });
    }
    struct Sender {
        const char* name;
        // For example, "DPI_select_check_4" should reach MouseSettings with 4, and
        // "pointer_precision_check" with -1.
        int number = -1;  // what a numbered name carries
    };
    struct Row {
        const char* type;
        // An empty target means the notification must reach no target at all, which the second
        // branch below checks.
        std::optional<RouteTarget> target;  // none: reaches nothing
        std::vector<Sender> senders;
    };
    using T = RouteTarget;
    // Names as the controls carry them.
    const Row rows[] = {
        {"selectchanged",
         T::MouseSettings,
         {{"DPI_enable_check_0", 0},
          {"DPI_select_check_4", 4},
          {"polling_rate_option_3", 3},
          {"pointer_precision_check"},
          {"scrolls_page_check"},
          {"mouse_device_seting_option_12", 12}}},
        {"selectchanged",
         T::KeyboardSettings,
         {{"repeat_delay_check_2", 2},
          {"winlockflag_option"},
          {"wflag_option"},
          {"6flag_option"},
          {"keyset_fn"}}},
        {"selectchanged",
         T::ShootingEditor,
         {{"shoot_gun_op_3", 3}, {"bullet_op_10", 10}, {"bullet_x_check"}, {"bullet_y_check"}}},
        {"selectchanged",
         T::HeadsetPanels,
         {{"magic_option_1", 1},
          {"magic_enable_option"},
          {"6533_eq_option_0", 0},
          {"6533_MicIn_option"},
          {"6533_MicMoniter_option"}}},
        {"selectchanged", T::KeyAssignment, {{"key_ComBox_check_7", 7}, {"keyboard_key_104", 104}}},
        {"selectchanged", T::DeviceSynchronise, {{"synchro_device_select"}}},
        {"selectchanged", T::DeviceSelect, {{"device_select"}}},
        {"selectchanged",
         T::PageTab,
         {{"deng_Op_tab"},
          {"key_Op_tab"},
          {"macro_Op_tab"},
          {"system_Op_tab"},
          {"6533_voice_Op_tab"},
          {"magic_Op_tab"},
          {"Virtual7.1_Op_tab"}}},
        {"selectchanged",
         T::LightingChange,
         {{"deng_FXL_check"}, {"deng_FXR_check"}, {"deng_7color_check"}}},
        {"selectchanged",
         T::AudioLighting,
         {{"deng_7audiocolor_check"}, {"audio_BkColor_check"}, {"audio_FgColor_check"}}},
        {"valuechanged",
         T::MouseSettings,
         {{"DPI_slider_2", 2},
          {"pointer_speed_slider"},
          {"scroll_speed_slider"},
          {"double_click_slider"}}},
        {"valuechanged", T::KeyboardSettings, {{"repeat_rate_slider"}, {"voice_sensitivity"}}},
        {"valuechanged",
         T::HeadsetPanels,
         {{"6533_eq_hz_slider_9", 9}, {"6533_MicIn_slider"}, {"6533_MicMoniter_slider"}}},
        {"valuechanged", T::LightingChange, {{"deng_light_slider"}, {"deng_speed_slider"}}},
        {"movevaluechanged", T::MouseDpiDrag, {{"DPI_slider_4", 4}}},
        {"movevaluechanged",
         T::HeadsetPanels,
         {{"6533_eq_hz_slider_3", 3}, {"6533_MicIn_slider"}, {"6533_MicMoniter_slider"}}},
        {"itemselect", T::ProfileCombo, {{"device_profile_combo"}}},
        {"itemselect",
         T::LightingChange,
         {{"light_combo_modeSelect"}, {"light_combo_ZZCCmodeSelect"}}},
        {"itemselect", T::CustomLighting, {{"light_combo_custommodeSelect"}}},
        {"itemselect", T::AudioLighting, {{"light_combo_audiomodeSelect"}}},
        {"itemselect", T::MacroEditor, {{"macro_name_list"}}},
        {"itemselect", T::EqualiserPresets, {{"custom_eq_name_combo"}}},
        {"itemselect",
         T::KeyAssignment,
         {{"keyset_function_combo"},
          {"keyset_macro_over_combo"},
          {"keyset_mousekey_combo"},
          {"keyset_mouseswing_combo"},
          {"keyset_mousewheel_combo"},
          {"keyset_mousedpi_combo"},
          {"keyset_media_combo"},
          {"keyset_system_combo"},
          {"keyset_macro_combo"},
          {"keyset_gunkey_combo"},
          {"keyset_combokey_combo"}}},
        {"killfocus", T::MouseSettings, {{"DPI_edit_0", 0}}},
        {"killfocus", T::LightingChange, {{"deng_edit_R"}, {"deng_edit_G"}, {"deng_edit_B"}}},
        {"killfocus",
         T::AudioLighting,
         {{"deng_audioedit_R"}, {"deng_audioedit_G"}, {"deng_audioedit_B"}}},
        {"killfocus", T::KeyCaptureEditLeft, {{"keyset_keyboard_text_edit"}}},
        {"killfocus",
         T::KeyAssignment,
         {{"keyset_mouseswing_num_edit"},
          {"keyset_mouseswing_delay_edit"},
          {"keyset_mouseswing_speed_edit"},
          {"keyset_mousewheel_num_edit"},
          {"keyset_mousewheel_delay_edit"},
          {"keyset_mousewheel_speed_edit"},
          {"keyset_mousefire_interval_edit"},
          {"keyset_mousefire_num_edit"},
          {"keyset_macro_cycle_edit"}}},
        {"killfocus",
         T::ShootingEditor,
         {{"bullet_x_eidt"}, {"bullet_y_eidt"}, {"bullet_delay_eidt"}}},
        {"killfocus", T::MacroEditor, {{"macro_delay"}}},
        {"colorchanged", T::LightingChange, {{"deng_Color_Pallet"}}},
        {"colorchanged", T::AudioLighting, {{"deng_audioColor_Pallet"}}},
        {"itemactivate", T::MacroStepMenu, {{"macro_action"}}},
        {"setfocus", T::KeyCaptureEditEntered, {{"keyset_keyboard_text_edit"}}},
        {"click_select_end", T::MouseSelectionEnd, {{"mouse_device_key_light"}}},
        {"click", T::KeyClick, {{"key_0", 0}, {"key_169", 169}}},
        {"click", T::ColourOption, {{"color_option_5", 5}}},
        {"click", T::ColourButton, {{"deng_colordp_btn"}}},
        {"click", T::AudioColourOption, {{"audiocolor_option_2", 2}}},
        {"click", T::SystemDeviceSettings, {{"windowdeviceset_9", 9}}},
        {"click", T::DpiColourOption, {{"DPI_color_option_1", 1}}},
        {"click", T::DefaultButton, {{"default_btn"}}},
        {"click", T::ResetRepeat, {{"reset_repeat_btn"}}},
        {"click",
         T::ProfileCommand,
         {{"device_add_btn"},
          {"device_sub_btn"},
          {"device_copy_btn"},
          {"device_import_btn"},
          {"device_export_btn"},
          {"device_reset_btn"},
          {"device_profile_edit_save_btn"}}},
        {"click",
         T::KeyCommand,
         {{"key_butt_keysave"},
          {"key_butt_keydefalut"},
          {"key_butt_keycancel"},
          {"key_butt_prosave"}}},
        {"click",
         T::MacroCommand,
         {{"macro_btn_starredio"},
          {"macro_btn_stopredio"},
          {"macro_btn_name_add"},
          {"macro_btn_name_sub"},
          {"macro_btn_name_edit"},
          {"macro_btn_save"},
          {"macro_btn_cancel"},
          {"macro_btn_export"},
          {"macro_btn_import"},
          {"macro_btn_up"},
          {"macro_btn_down"},
          {"macro_btn_uptop"},
          {"macro_btn_downbottom"},
          {"macro_btn_delete"},
          {"macro_btn_deleteall"}}},
        {"click",
         T::ShootingCommand,
         {{"shootdate_save_btn"},
          {"shootdate_reset_btn"},
          {"shootdate_import_btn"},
          {"shootdate_export_btn"},
          {"bullet_selected_prev"},
          {"bullet_selected_next"}}},
        {"click",
         T::LightingCommand,
         {{"custom_bright_color_btn"}, {"custom_off_color_btn"}, {"deng_same_mode"}}},
        {"click", T::EqualiserCommand, {{"hs_EQ_btn_save"}, {"hs_EQ_btn_delete"}}},
        {"click", T::ProfileSpread, {{"profile_fun_spread_btn"}}},
        {"click",
         T::MacroMoveInsert,
         {{"macro_inset_moveleftkey_btn"},
          {"macro_inset_moverightkey_btn"},
          {"macro_inset_moveupkey_btn"},
          {"macro_inset_movedownkey_btn"}}},
        {"click", T::DeviceStep, {{"device_select_prev"}, {"device_select_next"}}},
        {"click", T::AudioBackgroundOff, {{"Close_bkColor_btn"}}},
        {"click", T::MusicSetting, {{"music_setting_btn"}}},
        {"click", T::NoDeviceOk, {{"nodevice_ok_btn"}}},
        {"click", T::ControlLightStatus, {{"control_light_status"}}},
        {"click", T::CloseButton, {{"closebtn"}}},
        {"click", T::MinimizeButton, {{"minbtn"}}},
        {"click", T::MaximizeButton, {{"maxbtn"}}},
        {"click", T::RestoreButton, {{"restorebtn"}}},
        {"click", T::SkinButton, {{"skinbtn"}}},
        {"click", T::SetButton, {{"setbtn"}}},
        // Names that must reach nothing: no number, a bad number, another
        // type, a prefix of a longer name.
        {"click",
         std::nullopt,
         {{"key_"},
          {"key_x"},
          {"color_option_"},
          {"color_option_1a"},
          {"closebtn2"},
          {"Closebtn"},
          {"key_1234567890"}}},
        {"selectchanged",
         std::nullopt,
         {{"DPI_slider_1"}, {"device_select_0"}, {"deng_Op_tab_1"}, {"polling_rate_option"}}},
        {"valuechanged", std::nullopt, {{"korva_DPI_slider_1"}, {"deng_edit_R"}}},
        {"killfocus", std::nullopt, {{"keyset_fn"}, {"macro_delay_1"}}},
        {"textchanged", std::nullopt, {{"deng_edit_R"}}},
        {"itemclick", std::nullopt, {{"macro_name_list"}}},
        {"click_select_end", std::nullopt, {{"device_key_light"}}},
        {"itemactivate", std::nullopt, {{"macro_name_list"}}},
    };
    // Collects each target reached, so the end of the test can show the table covers every one.
    std::set<RouteTarget> seen;
    for (const Row& row : rows) {
        for (const Sender& sender : row.senders) {
            // The layout's own control where there is one (title-bar buttons
            // count only as those), else a stand-in with the name.
            ui::CControlUI standIn;
            standIn.SetName(sender.name);
            // Title-bar buttons are matched as the layout's own controls and not by name alone
            // (see the impostor below). Names not in the layout get a fresh control carrying just
            // the name.
            ui::CControlUI* control = Find(sender.name) != nullptr ? Find(sender.name) : &standIn;
            ui::TNotifyUI msg;
            msg.sType = row.type;
            msg.pSender = control;
            reached.clear();
            // Notify is called directly, so routing runs synchronously and reached is complete on
            // return.
            wnd->Notify(msg);
            if (row.target) {
                // Exactly one delivery, with the row's target, the sender's name and its number; a
                // second or missing delivery fails.
                EXPECT_EQ(reached,
                          (std::vector<Reached>{{*row.target, sender.name, sender.number}}))
                    << row.type << " " << sender.name;
                seen.insert(*row.target);
            } else {
                // Rejected names include an empty or non-numeric suffix ("key_", "key_x"), a
                // longer or differently cased name ("closebtn2", "Closebtn"), a number that does
                // not fit ("key_1234567890") and a name under the wrong notification type.
                EXPECT_TRUE(reached.empty()) << row.type << " " << sender.name;
            }
        }
    }

    // The menu items, as the open menu reports them.
    const std::pair<const char*, RouteTarget> items[] = {
        {"exit", T::ExitMenu},
        {"about_menu", T::AboutWindow},
        {"setwnd_menu", T::SettingsWindow},
        {"redio_previous_record_time", T::MacroMenuItem},
        {"redio_later_ignore_time", T::MacroMenuItem},
        {"macro_action_edit", T::MacroMenuItem},
        {"left_down", T::MacroMenuItem},
        {"back_click", T::MacroMenuItem},
    };
    for (const auto& [item, target] : items) {
        // The menu reports its choice as a window message pointing at this command. It is read
        // during the synchronous Send, so a local is enough.
        ui::MenuCommand command{item, {}, {}};
        reached.clear();
        Send(ui::kMsgMenuClick, 0, reinterpret_cast<intptr_t>(&command));
        // Menu items carry no number, so each must arrive with -1.
        EXPECT_EQ(reached, (std::vector<Reached>{{target, item, -1}})) << item;
        seen.insert(target);
    }
    // An item name that is in no row must reach nothing.
    ui::MenuCommand stranger{"format_disk", {}, {}};
    reached.clear();
    Send(ui::kMsgMenuClick, 0, reinterpret_cast<intptr_t>(&stranger));
    EXPECT_TRUE(reached.empty());

    // Every target of the table was reached above.
    EXPECT_EQ(seen.size(), routing::kRouteTargetCount);

    // A title-bar name on another control is not the title-bar button.
    ui::CControlUI impostor;
    // Same name and type as the title-bar row, but not the layout's control, so nothing may be
    // reached.
    impostor.SetName("minbtn");
    ui::TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = &impostor;
    reached.clear();
    wnd->Notify(msg);
    EXPECT_TRUE(reached.empty());
}

TEST_F(MainWndTest, EveryTargetTheProgramServesIsBound) {
    Start();
    // Those of Parts not in the program yet trace once and do nothing.
    using T = RouteTarget;
    // The targets the program leaves unbound; every other target must have a handler.
    const std::set<RouteTarget> later = {
        T::SkinButton, T::SetButton, T::MouseSelectionEnd, T::MusicSetting, T::SettingsWindow,
    };
    for (size_t t = 0; t < routing::kRouteTargetCount; ++t) {
        const auto target = static_cast<RouteTarget>(t);
        EXPECT_EQ(wnd->Router().IsBound(target), later.count(target) == 0)
            << routing::TargetName(target);
    }
    platform::TraceCapture trace;
    // Two clicks check that the trace for an unbound target is written on the first use only.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(testsupport::UiDriver(*wnd).Click("skinbtn"));
    const std::vector<std::string> lines = trace.Lines();
    // Exactly one trace line, although the button was clicked twice.
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "ROUTER nothing serves the target SkinButton yet"),
        1);
}

TEST_F(MainWndTest, LayoutTagsOfTheProgramCreateTheirControls) {
    Start();
    // A temporary skin holding only the DeviceProfile layout file. Pointing the resource path at
    // it means only that file can be found.
    testsupport::TempDir skin;
    std::filesystem::create_directories(skin.Path() / "XML" / "CustomControlXML");
    std::ofstream(skin.Path() / "XML" / "CustomControlXML" / "DeviceProfile.xml")
        << R"(<VerticalLayout name="profile_panel"><Button name="device_add_btn"/></VerticalLayout>)";
    // Set after Start, so the window itself was built from the real skin.
    ui::CPaintManagerUI::SetResourcePath(skin.Path().string() + "/");
    // Tags ignore case; built from their layout file.
    std::unique_ptr<ui::CControlUI> panel = wnd->CreateControl("deviceprofileUI");
    // The layout file's root control is returned, so its name comes from the XML.
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetName(), "profile_panel");
    // A layout file that is missing, a class not in the program yet, the
    // library's own tags: nothing.
    EXPECT_EQ(wnd->CreateControl("LightSetControlUI"), nullptr);
    // Each of these yields no control, not an error; an empty tag is treated the same way.
    EXPECT_EQ(wnd->CreateControl("CircleProgress"), nullptr);
    EXPECT_EQ(wnd->CreateControl("Button"), nullptr);
    EXPECT_EQ(wnd->CreateControl(""), nullptr);
    // The device picture controls are built by the window itself.
    for (const char* tag : {"SelectPanel", "deviceKeyButton", "HandImgButton",
                            "HandImgSelectButton", "RedioMacroButton"}) {
        // These five tags build controls without any layout file; the returned class must match
        // the tag, case ignored.
        std::unique_ptr<ui::CControlUI> control = wnd->CreateControl(tag);
        ASSERT_NE(control, nullptr) << tag;
        EXPECT_TRUE(ui::EqualsNoCase(control->GetClass(), tag)) << tag;
    }
}

TEST_F(MainWndTest, FittingScalesTheWindowToItsMonitor) {
    Start();
    // Fitted while it is set up, so it first appears at its final size and no
    // timer resizes it afterwards.
    EXPECT_EQ(wnd->GetWindowRect(), (UiRect{210, 60, 1710, 1020}));  // 1000 x 640 at 144 dpi
    // The window is 1500 x 960, i.e. 1000 x 640 scaled by 144/96, centred on 1920 x 1080: left
    // (1920-1500)/2 = 210, top (1080-960)/2 = 60.
    EXPECT_EQ(wnd->GetPaintManager().GetDPI(), 144);
    // 200 ms on the virtual clock show that no later timer changes the rectangle.
    ui.Advance(200);
    EXPECT_EQ(wnd->GetWindowRect(), (UiRect{210, 60, 1710, 1020}));
    EXPECT_TRUE(Visible());

    // A smaller monitor: 96 dpi, 1000 x 640, centred; a hidden window stays hidden.
    ui::HeadlessWindowHost::SetScreenRect({0, 0, 1366, 768});
    // Hidden first, to check that refitting does not show the window.
    ASSERT_TRUE(testsupport::UiDriver(*wnd).Click("closebtn"));
    // The new screen is 1366 x 768. At 96 dpi the window is 1000 x 640, so left = (1366-1000)/2 =
    // 183 and top = (768-640)/2 = 64.
    Send(ui::kMsgDisplayChange);
    EXPECT_TRUE(wnd->DisplayChanged());
    EXPECT_EQ(wnd->GetWindowRect(), (UiRect{183, 64, 1183, 704}));
    EXPECT_EQ(wnd->GetPaintManager().GetDPI(), 96);
    EXPECT_FALSE(wnd->IsVisible());
}

TEST_F(MainWndTest, DpiChangeMovesToTheSuggestedRectangleAndCentres) {
    Start();
    // A 1200 x 768 rectangle; only its width is then checked, together with the recentring.
    const UiRect suggested{100, 100, 1300, 868};
    // The new DPI is packed into both 16-bit halves of wParam, 120 in each, and the suggested
    // rectangle goes by pointer in lParam.
    Send(ui::kMsgDpiChanged, 120 | (120 << 16), reinterpret_cast<intptr_t>(&suggested));
    // The suggested width is kept and the window is recentred horizontally: (1920-1200)/2 = 360.
    EXPECT_EQ(wnd->GetPaintManager().GetDPI(), 120);
    EXPECT_EQ(wnd->GetWindowRect().Width(), 1200);
    EXPECT_EQ(wnd->GetWindowRect().left, (1920 - 1200) / 2);
    // A value of 130 with no rectangle leaves the window at 96 dpi, as the next check shows.
    Send(ui::kMsgDpiChanged, 130, 0);  // not an accepted value
    EXPECT_EQ(wnd->GetPaintManager().GetDPI(), 96);
}

// A desktop without a tray: the icon has nowhere to be.
class NoTray final : public ui::ITrayHost {
public:
    // Calls to show or hide the icon are accepted and do nothing.
    void Show(int, const std::string&) override {}
    void Hide() override {}
    // Reports the tray as unreachable, so the icon's InTray stays false.
    bool TrayReachable() const override { return false; }
};

// Without a tray a hidden window could not be brought back: closing it ends
// the program instead of leaving it running unseen.
TEST_F(MainWndTest, WithoutATrayClosingTheWindowEndsTheProgram) {
    // Installed before Start, so the tray icon that Create builds uses this host. It is cleared at
    // the end so later tests get the normal host again.
    ui::CTrayIcon::SetTrayHostFactory([](ui::CTrayIcon&) -> std::unique_ptr<ui::ITrayHost> {
        return std::make_unique<NoTray>();
    });
    Start();
    EXPECT_FALSE(wnd->Tray().InTray());
    ASSERT_TRUE(testsupport::UiDriver(*wnd).Click("closebtn"));
    // Advance(0) delivers what the close click posted, after which the window is gone and the loop
    // asked to quit.
    ui.Advance(0);
    EXPECT_FALSE(wnd->IsWindow());
    EXPECT_TRUE(ui.Loop().QuitRequested());
    ui::CTrayIcon::SetTrayHostFactory(nullptr);
}

TEST_F(MainWndTest, CloseButtonHidesAndTheTrayIconTogglesTheWindow) {
    Start();
    testsupport::UiDriver driver(*wnd);
    ASSERT_TRUE(driver.Click("closebtn")) << driver.LastError();
    EXPECT_FALSE(wnd->IsVisible());
    EXPECT_TRUE(wnd->IsWindow());  // the program goes on in the tray
    Send(routing::kMsgTrayIcon, app::kIconId, ui::kMsgLButtonUp);
    EXPECT_TRUE(Visible());
    EXPECT_TRUE(Host().IsTopmost());
    ui.Advance(10);
    EXPECT_FALSE(Host().IsTopmost());
    Send(routing::kMsgTrayIcon, app::kIconId, ui::kMsgLButtonUp);
    EXPECT_FALSE(wnd->IsVisible());
    // A minimised window comes back too.
    Send(routing::kMsgTrayIcon, app::kIconId, ui::kMsgLButtonUp);
    // Minimised while shown. The next tray click restores it rather than hiding it, because
    // Visible counts a minimised window as off screen.
    Send(ui::kMsgSysCommand, ui::kScMinimize);
    Send(routing::kMsgTrayIcon, app::kIconId, ui::kMsgLButtonUp);
    EXPECT_TRUE(Visible());
    // The notice's button hides the window too.
    ASSERT_TRUE(driver.Click("nodevice_ok_btn")) << driver.LastError();
    EXPECT_FALSE(wnd->IsVisible());
    // A second start brings it back.
    wnd->PostMessage(Messages().activation.load(), 0, 1);
    // The posted activation with lParam 1 is only handled once the loop runs.
    ui.Advance(0);
    EXPECT_TRUE(Visible());
}

TEST_F(MainWndTest, TrayMenuOpensBesideThePanelAndItsExitEndsTheProgram) {
    Start();
    // A 48-pixel panel along the left edge, with the cursor at (20, 700) inside it.
    desktop.panel = UiRect{0, 0, 48, 1080};
    desktop.cursor = {20, 700};
    // The right click only schedules the menu, so none is open until the clock moves 10 ms.
    Send(routing::kMsgTrayIcon, app::kIconId, ui::kMsgRButtonUp);
    EXPECT_EQ(wnd->OpenMenu(), nullptr);
    ui.Advance(10);
    ui::CMenuWnd* menu = wnd->OpenMenu();
    ASSERT_NE(menu, nullptr);
    // The menu opens just past the panel's right edge (48) at the cursor's height (700), so it
    // does not sit under the panel.
    EXPECT_EQ(menu->GetWindowRect().left, 48);
    EXPECT_EQ(menu->GetWindowRect().top, 700);
    for (const char* item : {"exit", "about_menu", "setwnd_menu"})
        EXPECT_NE(menu->GetPaintManager().FindControl(item), nullptr) << item;
    // A second right click replaces the menu.
    Send(routing::kMsgTrayIcon, app::kIconId, ui::kMsgRButtonUp);
    // The second right click leaves one open menu after 10 ms, and choosing the settings item
    // keeps the program running.
    ui.Advance(10);
    ASSERT_NE(wnd->OpenMenu(), nullptr);
    EXPECT_TRUE(wnd->OpenMenu()->ChooseItem("setwnd_menu"));
    EXPECT_TRUE(wnd->IsWindow());

    // "about_menu" shows the version over the window until it is closed.
    std::string shown;
    std::string title;
    // The about box is modal. This handler runs while ChooseItem is inside it: it reads the
    // version label and window title, then closes the box so ChooseItem can return.
    ui::HeadlessWindowHost::SetModalHandler([&](ui::CWindowWnd& w) {
        auto& about = static_cast<ui::WindowImplBase&>(w);
        shown = about.FindControl("software_ver_label")->GetText();
        title = dynamic_cast<ui::HeadlessWindowHost&>(about.Host()).Title();
        testsupport::UiDriver(about).Click("closebtn");
    });
    Send(routing::kMsgTrayIcon, app::kIconId, ui::kMsgRButtonUp);
    ui.Advance(10);
    ASSERT_NE(wnd->OpenMenu(), nullptr);
    EXPECT_TRUE(wnd->OpenMenu()->ChooseItem("about_menu"));
    // Cleared right away so later modal windows are not answered by this handler.
    ui::HeadlessWindowHost::SetModalHandler(nullptr);
    // The label is the resource text followed by "V1000".
    EXPECT_EQ(shown, ui::CResourceManager::GetInstance()->GetText("software_rev_text") + "V1000");
    EXPECT_EQ(title, ui::CResourceManager::GetInstance()->GetText("about_window_title"));
    EXPECT_EQ(title.rfind("Quillon", 0), 0u) << "a window switcher names the program";

    // The menu is rebuilt on every right click, so each choice needs a fresh click and 10 ms.
    Send(routing::kMsgTrayIcon, app::kIconId, ui::kMsgRButtonUp);
    ui.Advance(10);
    ASSERT_NE(wnd->OpenMenu(), nullptr);
    EXPECT_TRUE(wnd->OpenMenu()->ChooseItem("exit"));
    // Exit only posts its work; Advance(0) runs it, removing the window and tray icon and asking
    // the loop to quit with code 0.
    ui.Advance(0);
    EXPECT_FALSE(wnd->IsWindow());
    EXPECT_FALSE(wnd->Tray().IsVisible());
    EXPECT_TRUE(ui.Loop().QuitRequested());
    EXPECT_EQ(ui.Loop().QuitCode(), 0);
}

TEST_F(MainWndTest, WindowTimersRunOnTheirClock) {
    Start();
    // 1067 drops the audio queues once data stopped for more than 500 ms; it
    // runs only while data flows.
    EXPECT_FALSE(ui.Loop().HasTimer(wnd->GetHWND(), TimerId(WindowTimer::AudioQueues)));
    // 2000 bytes of spectrum data are accepted (answer 1), which starts the audio-queue timer.
    EXPECT_EQ(SendCopyData(routing::kCopyDataSpectrum, 2000), 1);
    EXPECT_TRUE(Feed().DataPending());
    // The second block arrives at 300 ms. By 800 ms data has been quiet for exactly 500 ms, so it
    // is still pending. At 900 ms the quiet gap is 600 ms, over 500, so the queues are dropped and
    // the timer stops.
    ui.Advance(300);
    EXPECT_EQ(SendCopyData(routing::kCopyDataSpectrum, 2000), 1);
    ui.Advance(500);
    EXPECT_TRUE(Feed().DataPending());
    ui.Advance(100);
    EXPECT_FALSE(Feed().DataPending());
    EXPECT_FALSE(ui.Loop().HasTimer(wnd->GetHWND(), TimerId(WindowTimer::AudioQueues)));

    // 1055 follows a choice in the profile combo 400 ms later, once.
    ui::CControlUI combo;
    // A control of that name is enough to route to the profile combo's target.
    combo.SetName("device_profile_combo");
    ui::TNotifyUI msg;
    msg.sType = "itemselect";
    msg.pSender = &combo;
    wnd->Notify(msg);
    // The choice starts the one-shot profile-switch timer; 400 ms later it has run and is gone.
    EXPECT_TRUE(ui.Loop().HasTimer(wnd->GetHWND(), TimerId(WindowTimer::ProfileSwitch)));
    ui.Advance(400);
    EXPECT_FALSE(ui.Loop().HasTimer(wnd->GetHWND(), TimerId(WindowTimer::ProfileSwitch)));
    // No fitting timer is pending either; fitting happens during setup.
    EXPECT_FALSE(ui.Loop().HasTimer(wnd->GetHWND(), TimerId(WindowTimer::FitWindow)));
}

TEST_F(MainWndTest, CopyDataIsTakenOnlyWhenItFitsItsBuffer) {
    Start();
    // 500 values of 4 bytes each, 2000 bytes in all, which fills the spectrum buffer exactly.
    // Value i is i*3 - 700, so index 0 is -700 and index 499 is 797.
    std::vector<int32_t> values(500);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int32_t>(i * 3 - 700);
    platform::CopyDataBlock spectrum{routing::kCopyDataSpectrum, 2000, values.data()};
    EXPECT_EQ(Send(platform::kMsgCopyData, 0, reinterpret_cast<intptr_t>(&spectrum)), 1);
    EXPECT_EQ(Feed().Spectrum()[499], 499 * 3 - 700);
    // Too large: refused whole, the buffer untouched.
    EXPECT_EQ(SendCopyData(routing::kCopyDataSpectrum, 2004), 0);
    // 2004 bytes is one value too many, and 65536 far too many. Both are refused whole (answer 0),
    // and index 0 still holds -700.
    EXPECT_EQ(SendCopyData(routing::kCopyDataSpectrum, 1u << 16), 0);
    EXPECT_EQ(Feed().Spectrum()[0], -700);
    // A short block clears the rest.
    EXPECT_EQ(SendCopyData(routing::kCopyDataSpectrum, 4), 1);
    // 4 bytes fill one value with 0x11 bytes, and the rest of the spectrum is zeroed rather than
    // left over from the earlier block.
    EXPECT_EQ(Feed().Spectrum()[0], 0x11111111);
    EXPECT_EQ(Feed().Spectrum()[1], 0);

    // 24 bytes are six 32-bit bands, so index 5 is the last one filled. 25 bytes exceed the buffer
    // and are refused.
    EXPECT_EQ(SendCopyData(routing::kCopyDataBands, 24), 1);
    EXPECT_EQ(Feed().Bands()[5], 0x11111111);
    EXPECT_EQ(SendCopyData(routing::kCopyDataBands, 25), 0);
    // A tag other than spectrum or bands is refused.
    EXPECT_EQ(SendCopyData(7, 4), 0);
    platform::CopyDataBlock broken{routing::kCopyDataBands, 8, nullptr};
    EXPECT_EQ(Send(platform::kMsgCopyData, 0, reinterpret_cast<intptr_t>(&broken)), 0);
    EXPECT_EQ(Send(platform::kMsgCopyData, 0, 0), 0);
}

TEST_F(MainWndTest, HostLightingFollowsTheButtonAndOtherPrograms) {
    // The peer opens before Start, so it is on the bus when initialisation broadcasts.
    BusPeer peer(*bus, "LightingPeer");
    ASSERT_TRUE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 2052));  // Chinese
    Start();
    // Each registered message is read from Messages() after SetUp registered it. guid[1] carries
    // the lighting flag outwards.
    const uint32_t second = Messages().guid[1].load();
    // Initialisation told everyone the program drives the lighting.
    std::optional<BusPeer::Received> got = peer.WaitFor(second);
    // The initial broadcast says the program drives the lighting: wParam 1, lParam 1.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->wParam, 1u);
    EXPECT_EQ(got->lParam, 1);
    peer.Clear();

    testsupport::UiDriver driver(*wnd);
    // Each click flips the flag, updates the button text in the current language and broadcasts
    // the new value on guid[1]; here lParam is 0.
    ASSERT_TRUE(driver.Click("control_light_status")) << driver.LastError();
    EXPECT_EQ(wnd->HostLighting(), 0u);
    EXPECT_EQ(Find("control_light_status")->GetText(), "不控制灯光");
    got = peer.WaitFor(second);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->lParam, 0);
    ASSERT_TRUE(driver.Click("control_light_status"));
    EXPECT_EQ(wnd->HostLighting(), 1u);
    EXPECT_EQ(Find("control_light_status")->GetText(), "控制灯光");

    // The third GUID message sets the flag from outside; only wParam 1 with 0 or 1.
    const uint32_t third = Messages().guid[2].load();
    // guid[2] with wParam 1 sets the flag from lParam. Only 0 and 1 are taken: (1, 7) and (0, 1)
    // change nothing, so the flag stays 0 until (1, 1).
    Send(third, 1, 0);
    EXPECT_EQ(wnd->HostLighting(), 0u);
    EXPECT_EQ(Find("control_light_status")->GetText(), "不控制灯光");
    Send(third, 1, 7);
    Send(third, 0, 1);
    EXPECT_EQ(wnd->HostLighting(), 0u);
    Send(third, 1, 1);
    EXPECT_EQ(wnd->HostLighting(), 1u);

    // The button speaks the user's language.
    Send(routing::kMsgSwitchLanguage, 0);
    // Index 0 switches the button to English while the flag keeps its value; the next change uses
    // the new language too.
    EXPECT_EQ(Find("control_light_status")->GetText(), "Light control on");
    Send(third, 1, 0);
    EXPECT_EQ(Find("control_light_status")->GetText(), "Light control off");
}

TEST_F(MainWndTest, FourthGuidMessageReportsToDaruVivo) {
    Start();
    const uint32_t fourth = Messages().guid[3].load();
    // No peer under that name is on the bus yet; the send has no visible effect and the window
    // carries on.
    Send(fourth);  // nobody listens: nothing happens
    // The peer's bus name is the one the window looks up for this report.
    BusPeer daruVivo(*bus, "DaruVivo");
    Send(fourth);
    // The report travels over the real bus, so the test waits for it.
    std::optional<BusPeer::Received> got = daruVivo.WaitFor(platform::kMsgCopyData);
    ASSERT_TRUE(got);
    // Tag 5, with the sender's window handle in wParam and exactly 1024 bytes of data.
    EXPECT_EQ(got->dwData, 5u);
    EXPECT_EQ(got->wParam, wnd->GetHWND());
    ASSERT_EQ(got->data.size(), 1024u);
    // The bytes must match, one for one, the block that BuildDaruVivoBlock produces.
    const app::DaruVivoBlock expected = app::BuildDaruVivoBlock();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got->data.begin()));
}

TEST_F(MainWndTest, SleepingSystemIgnoresTheProgramsMessages) {
    Start();
    // After suspend the window stops reacting to its program messages until it resumes.
    Send(routing::kMsgPowerBroadcast, routing::kPowerSuspend);
    EXPECT_FALSE(wnd->IsAwake());
    // Ignored while asleep: the progress panel stays hidden, copy-data is refused (answer 0) and
    // the tray click does not show the hidden window.
    Send(routing::kMsgShowSettingProgress);
    EXPECT_FALSE(Find("setting_progress")->IsVisible());
    EXPECT_EQ(SendCopyData(routing::kCopyDataBands, 24), 0);
    ASSERT_TRUE(testsupport::UiDriver(*wnd).Click("closebtn"));
    Send(routing::kMsgTrayIcon, app::kIconId, ui::kMsgLButtonUp);
    EXPECT_FALSE(wnd->IsVisible());
    // The activation message and the third GUID message still count.
    Send(Messages().guid[2].load(), 1, 0);
    // guid[2] still sets the lighting flag, and the activation still shows the window.
    EXPECT_EQ(wnd->HostLighting(), 0u);
    Send(Messages().activation.load());
    EXPECT_TRUE(Visible());

    // After resume the same progress message shows the panel.
    Send(routing::kMsgPowerBroadcast, routing::kPowerResumeAutomatic);
    EXPECT_TRUE(wnd->IsAwake());
    Send(routing::kMsgShowSettingProgress);
    EXPECT_TRUE(Find("setting_progress")->IsVisible());
}

TEST_F(MainWndTest, LogindSleepSignalsReachTheWindow) {
    Start();
    // The watcher posts to the window through the loop, so each delivery needs Advance(0) before
    // the state changes.
    app::SleepWatcher watcher(ui.Loop(), wnd->GetHWND());
    watcher.Deliver(true);  // PrepareForSleep(true): going to sleep
    ui.Advance(0);
    EXPECT_FALSE(wnd->IsAwake());
    watcher.Deliver(false);  // PrepareForSleep(false): woken up
    ui.Advance(0);
    EXPECT_TRUE(wnd->IsAwake());
}

TEST_F(MainWndTest, SmallProgramMessages) {
    Start();
    // Sets a foreground image, so clearing it can be observed.
    ASSERT_TRUE(Find("setbtn")->SetForeImage("main/settings_hot.svg"));
    // The message empties the button's foreground image file.
    Send(routing::kMsgClearSetButtonImage);
    EXPECT_TRUE(Find("setbtn")->GetForeImage().file.empty());

    // Key capture follows the key field's focus.
    ui::CControlUI edit;
    // A control with the key field's name, notified directly for focus gained and lost.
    edit.SetName("keyset_keyboard_text_edit");
    ui::TNotifyUI msg;
    msg.sType = "setfocus";
    msg.pSender = &edit;
    // Gaining focus installs key capture; losing it removes it.
    wnd->Notify(msg);
    EXPECT_TRUE(KeyCaptureOn());
    msg.sType = "killfocus";
    wnd->Notify(msg);
    EXPECT_FALSE(KeyCaptureOn());
    // The hook message with 1 installs capture again. The one with 2 leaves it installed.
    Send(routing::kMsgKeyCaptureHook, 1);
    EXPECT_TRUE(KeyCaptureOn());
    Send(routing::kMsgKeyCaptureHook, 2);
    EXPECT_TRUE(KeyCaptureOn());

    // wParam 1 marks the window active and 0 inactive.
    Send(platform::kMsgActivate, 1);
    EXPECT_TRUE(wnd->IsWindowActive());
    Send(platform::kMsgActivate, 0);
    EXPECT_FALSE(wnd->IsWindowActive());
}

TEST_F(MainWndTest, SavedLanguageIsAppliedAtStartAndSwitchedByMessage) {
    // Stored before Start, so the first build already applies it: index 1, resource language "cn".
    ASSERT_TRUE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 2052));
    Start();
    EXPECT_EQ(wnd->CurrentLanguageIndex(), 1);
    EXPECT_EQ(ui::CResourceManager::GetInstance()->GetLanguage(), "cn");
    EXPECT_EQ(Find("nodevice_ok_btn")->GetText(), "确定");
    // Font 50 is added for the language in bold, size 18, with the face used for all languages.
    const ui::FontInfo* bold = wnd->GetPaintManager().GetFontInfo(50);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->face, app::kFontFaceForLanguages);
    EXPECT_TRUE(bold->bold);
    EXPECT_EQ(bold->size, 18);

    // Switching to index 0 gives English texts and writes 520 back to the store.
    Send(routing::kMsgSwitchLanguage, 0);
    EXPECT_EQ(wnd->CurrentLanguageIndex(), 0);
    EXPECT_EQ(Find("nodevice_ok_btn")->GetText(), "OK");
    EXPECT_EQ(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"), 520u);
    // The same language again does nothing: no fonts, no saving.
    ASSERT_TRUE(store.DeleteValue("SOFTWARE\\Quillon", "LANGUAGE"));
    // The saved value and the fonts are both removed first. Because neither comes back, the
    // repeated switch to index 0 is shown to do no work.
    wnd->GetPaintManager().RemoveAllFonts();
    Send(routing::kMsgSwitchLanguage, 0);
    EXPECT_FALSE(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"));
    EXPECT_EQ(wnd->GetPaintManager().GetFontInfo(50), nullptr);
    // An index without a language changes nothing.
    Send(routing::kMsgSwitchLanguage, 9);
    // Index 9 has no language; the index, texts and store stay as they were.
    EXPECT_EQ(wnd->CurrentLanguageIndex(), 0);
    EXPECT_FALSE(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"));
    EXPECT_EQ(Find("nodevice_ok_btn")->GetText(), "OK");
}

TEST_F(MainWndTest, DestroyJoinsEveryWorkerEvenOneBlockedInASend) {
    Start();
    // Set by the first worker: sending just before its blocking Send, returned once the Send has
    // come back.
    std::atomic<bool> sending{false};
    std::atomic<bool> returned{false};
    // Copied before Close, because the workers use it while the window is being destroyed.
    const WindowHandle hwnd = wnd->GetHWND();
    // Slot 0 blocks in a Send to the window with no way to cancel it. Close must release it so the
    // join can finish.
    ASSERT_TRUE(wnd->StartWorker(0, "blocked-send", [&](platform::Event&) {
        sending = true;
        // No cancel event: only the loop's release frees it.
        ui.Loop().Send(hwnd, routing::kMsgShowSettingProgress);
        returned = true;
    }));
    // Slot 1 polls its stop event every millisecond and ends when the event is set.
    ASSERT_TRUE(wnd->StartWorker(1, "polling", [](platform::Event& stop) {
        while (!stop.Wait(platform::Millis(1))) {
        }
    }));
    // Slot 8 passes its stop event to Send, so setting the event during Close cancels the Send.
    ASSERT_TRUE(wnd->StartWorker(8, "cancellable-send", [&](platform::Event& stop) {
        ui.Loop().Send(hwnd, routing::kMsgShowSettingProgress, 0, 0, &stop);
    }));
    // Waits until the first worker has at least started, so Close runs while that worker is in or
    // about to enter its Send.
    while (!sending)
        std::this_thread::yield();
    wnd->Close(0);
    // By the time Close returns, the blocked Send has come back, and every slot, not just 0, 1 and
    // 8, has no running worker.
    EXPECT_TRUE(returned);
    for (size_t slot = 0; slot < routing::kWorkerSlotCount; ++slot)
        EXPECT_FALSE(wnd->WorkerRunning(slot)) << slot;
    EXPECT_FALSE(wnd->IsWindow());
    EXPECT_TRUE(ui.Loop().QuitRequested());
}

TEST_F(MainWndTest, CloseFromOutsideEndsTheProgram) {
    Start();
    // As when the session ends: the stop signal's watcher posts the close request.
    ASSERT_TRUE(ui.Loop().Post(wnd->GetHWND(), platform::kMsgClose, 0, 0));
    // The posted close is handled by the real loop within 2 s, and it ends the program rather than
    // hiding to the tray.
    ASSERT_TRUE(ui.Loop().PumpUntil([&] { return !wnd->IsWindow(); }, platform::Millis(2000)));
    EXPECT_TRUE(ui.Loop().QuitRequested());
}

// Every message number with random parameters, by number, by name and as
// copy-data, as any process of the user can send them.
TEST_F(MainWndTest, NoBusPacketCrashesOrStopsTheProgram) {
    Start();
    // The window's bus endpoint is found by the program's name; exactly one socket path is
    // expected.
    const std::vector<std::filesystem::path> endpoints = bus->Endpoints("Quillon");
    ASSERT_EQ(endpoints.size(), 1u);
    std::atomic<bool> done{false};
    // A separate thread sends the packets, because some ask for a reply that only the window's
    // loop, pumped below on this thread, can give.
    std::thread peer([&] {
        // A fixed seed, so every run sends the same packets.
        std::mt19937_64 random(14);
        // Each packet gets its own connection. If the connect fails, that packet is skipped; a
        // reply is awaited only when the packet asks for one.
        auto sendRaw = [&](const platform::BusPacket& p) {
            const std::vector<uint8_t> bytes = platform::EncodeBusPacket(p);
            platform::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // addr was zeroed, so copying at most one byte less than the field keeps the path
            // terminated.
            std::strncpy(addr.sun_path, endpoints[0].c_str(), sizeof addr.sun_path - 1);
            if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
                return;
            ::send(fd.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if ((p.flags & platform::kBusWantsReply) != 0) {
                char reply[64];
                ::recv(fd.Get(), reply, sizeof reply, 0);
            }
        };
        // Every seventh message uses one of these lParam values in turn: index msg/7 % 6. For
        // example, msg 7 takes 1 and msg 14 takes INTPTR_MIN.
        const std::vector<intptr_t> edges = {0, 1, -1, INTPTR_MIN, INTPTR_MAX, 0x1000};
        // Registered numbers are sent by name. A number with no registered name gets the name
        // "Peer." plus the number; lower numbers are sent by number.
        for (uint32_t msg = 1; msg <= platform::kLastRegisteredMessage; ++msg) {
            platform::BusPacket p;
            p.wParam = random();
            p.lParam = static_cast<int64_t>(random());
            if (msg % 7 == 0)
                p.lParam = edges[msg / 7 % edges.size()];
            if (msg >= platform::kFirstRegisteredMessage)
                p.name =
                    platform::RegisteredMessageName(msg).value_or("Peer." + std::to_string(msg));
            else
                p.msg = msg;
            // Replies only for a sample: each one waits for the window's loop.
            p.flags = msg % 64 == 0 ? platform::kBusWantsReply : 0;
            // One packet per message number, from 1 through the last registered one.
            sendRaw(p);
        }
        std::vector<uint8_t> block(4096);
        // 256 copy-data packets of random bytes, each asking for a reply. The first 16 use tags 0
        // to 15 so the known tags are hit; later ones use random tags. Lengths run from 0 to 4095
        // bytes.
        for (int i = 0; i < 256; ++i) {
            for (uint8_t& b : block)
                b = static_cast<uint8_t>(random());
            platform::BusPacket p;
            p.kind = platform::BusPacketKind::CopyData;
            p.flags = platform::kBusWantsReply;
            p.dwData = i < 16 ? static_cast<uint64_t>(i) : random();
            p.lParam = static_cast<int64_t>(random());
            p.data = std::span<const uint8_t>(block.data(), random() % block.size());
            sendRaw(p);
        }
        done = true;
    });
    // The window's loop is pumped here while the peer sends, for up to 120 s.
    ASSERT_TRUE(ui.Loop().PumpUntil([&] { return done.load(); }, platform::Millis(120000)));
    peer.join();
    // Runs anything still posted before checking that the window is alive, awake and not quitting.
    ui.Advance(0);
    EXPECT_TRUE(wnd->IsWindow());
    EXPECT_FALSE(ui.Loop().QuitRequested());
    EXPECT_TRUE(wnd->IsAwake());
    // And it still answers its peers.
    wnd->ShowWindow(false);
    // Hidden first, so becoming Visible proves the activation sent over the bus was handled.
    ASSERT_TRUE(bus->Post("Quillon", Messages().activation.load(), 0, 1));
    ASSERT_TRUE(ui.Loop().PumpUntil([&] { return Visible(); }, platform::Millis(5000)));
}

// A keyboard whose node this user may not open, until the rule is installed.
class LockedKeyboardScanner : public devicemanager::IHidScanner {
public:
    // One hidraw path whose ids PathIds gives as vendor 0x320F, product 0x5055, interface 1,
    // collection 4 for any path.
    static constexpr const char* kPath = "/dev/hidraw7#vid_320f&pid_5055&mi_01&col04";
    bool Enumerate(std::vector<std::string>& paths) override {
        paths.push_back(kPath);
        return true;
    }
    void PathIds(const std::string&, uint16_t& vendorId, uint16_t& productId,
                 uint16_t& interfaceNumber, uint16_t& collection) override {
        vendorId = 0x320F;
        productId = 0x5055;
        interfaceNumber = 1;
        collection = 4;
    }
    // Describe never succeeds. MayOpen alone separates a locked node from one that cannot be
    // opened.
    std::optional<devicemanager::InterfaceDescription> Describe(const std::string&) override {
        return std::nullopt;  // cannot be opened either way; only MayOpen tells why
    }
    bool Present(const std::string&, const std::string&) override { return true; }
    // False while locked is set, which is how discovery sees the node as present but blocked.
    bool MayOpen(const std::string&) override { return !locked; }
    bool locked = true;
};

TEST_F(MainWndTest, ASupportedDeviceThatMayNotBeOpenedShowsTheFixInBothLanguages) {
    // Installed in env before Start, so the window's device manager scans through it instead of
    // the empty folder.
    LockedKeyboardScanner scanner;
    env.scanner = &scanner;
    // The saved value 520 gives the English texts checked below.
    ASSERT_TRUE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 520));
    Start();
    auto shown = [&](std::string_view name) {
        ui::CControlUI* c = Find(name);
        return c != nullptr && c->IsVisible();
    };
    // The supported device is present but not allowed to open. The access notice replaces the
    // no-device notice inside the same link panel.
    EXPECT_TRUE(wnd->DeviceManager().AccessBlocked());
    EXPECT_TRUE(shown("No_device_Link"));
    for (const char* part : {"noaccess_title", "noaccess_text", "noaccess_fix"})
        EXPECT_TRUE(shown(part)) << part;
    for (const char* part : {"nodevice_icon_row", "nodevice_title", "nodevice_text"})
        EXPECT_FALSE(shown(part)) << part;
    EXPECT_EQ(Find("noaccess_title")->GetText(), "Device access needed");
    const std::string fix = Find("noaccess_fix")->GetText();
    // The fix text holds both shell commands: install the rule, then reload and trigger it.
    EXPECT_NE(fix.find("quillon-probe --udev-rule | sudo tee /etc/udev/rules.d/70-quillon.rules"),
              std::string::npos)
        << fix;
    EXPECT_NE(fix.find("sudo udevadm control --reload && sudo udevadm trigger"), std::string::npos)
        << fix;

    // Index 1 translates the title and text, but the fix text stays byte for byte the same.
    Send(routing::kMsgSwitchLanguage, 1);
    EXPECT_EQ(Find("noaccess_title")->GetText(), "需要设备访问权限");
    EXPECT_NE(Find("noaccess_text")->GetText().find("设备规则"), std::string::npos);
    EXPECT_EQ(Find("noaccess_fix")->GetText(), fix);

    // Once the rule lets the user in, the notice is the plain one again.
    scanner.locked = false;
    // With the node now open to the user, a new discovery pass finds no blocked device, and the
    // plain no-device notice returns.
    ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
    ui.Advance(0);
    EXPECT_FALSE(wnd->DeviceManager().AccessBlocked());
    EXPECT_TRUE(shown("nodevice_title"));
    EXPECT_FALSE(shown("noaccess_fix"));
}

TEST_F(MainWndTest, StartedInTheTrayTheWindowWaitsForTheSecondActivation) {
    // Set before Start, so the first activation leaves the window hidden.
    env.startInTray = true;
    Start();
    EXPECT_FALSE(Visible());
    // The activation with lParam 1 is sent synchronously, and it shows the window.
    Send(routing::Messages().activation.load(), 0, 1);
    EXPECT_TRUE(Visible());
}

}  // namespace
