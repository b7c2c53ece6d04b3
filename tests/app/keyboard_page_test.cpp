// The keyboard's page in the program's own window, on the skin as shipped,
// with a simulated keyboard plugged in: the user's clicks reach the keyboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "app/control_registry.h"
#include "app/devicemanager/device_option_ui.h"
#include "app/main_wnd.h"
#include "catalog/device_catalog.h"
#include "controls/device_picture.h"
#include "devices/keyboard/norvalis_keyboard_device.h"
#include "keys/key_codes.h"
#include "platform/registered_messages.h"
#include "profiles/json_file.h"
#include "routing/window_messages.h"
#include "sim/simulated_device.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "transport/hid_enumerator.h"
#include "ui/controls.h"
#include "ui/event.h"
#include "ui/file_dialog.h"
#include "ui/list.h"
#include "ui/menu.h"
#include "ui/resource_manager.h"

namespace {

namespace fs = std::filesystem;
using devices::keyboard::CNorvalisKeyboardDevice;

// Command codes as the keyboard knows them, written out.
constexpr uint8_t kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kWriteSettings = 0x06,
                  kWriteKeys = 0x09, kWritePage = 0x0B, kWriteMacros = 0x15, kStatus = 0x1A,
                  kWriteFnKeys = 0x27;
constexpr size_t kPollingRateByte = 22;

class KeyboardPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("QUILLON_PROGRAM_DIR", fs::path(QUILLON_DEFAULTDATA_DIR).parent_path().c_str(), 1);
        ui::HeadlessWindowHost::SetScreenRect({0, 0, 1920, 1080});
        ui::CPaintManagerUI::SetResourcePath(std::string(QUILLON_SKIN_DIR) + "/");
        ASSERT_TRUE(ui::CResourceManager::GetInstance()->LoadResource("res.xml"));
        ASSERT_TRUE(routing::RegisterActivationMessage());
        ASSERT_TRUE(routing::RegisterGuidMessages());
        ui::CMenuWnd::RegisterControls();
        transport::HidRoots roots;
        roots.hidraw = false;  // the machine's own devices stay out of the test
        roots.virtualFolder = folder;
        fs::create_directories(folder);
        transport::SetHidRoots(roots);
        env.desktop = &desktop;
        env.discoveryThread = false;
    }
    void TearDown() override {
        wnd.reset();
        transport::SetHidRoots({});
        ui::CResourceManager::GetInstance()->Release();
        ::unsetenv("QUILLON_PROGRAM_DIR");
    }

    void Start() {
        wnd = std::make_unique<app::CMainWnd>(env);
        ASSERT_TRUE(wnd->Create(nullptr, "Quillon", 0x96CA0000u, 0, 0, 0, 800, 572))
            << wnd->GetBuildError();
        ui.Advance(0);
        ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
        ui.Advance(0);
    }
    // The window started with a simulated keyboard plugged in, read by its
    // page (the selector item reads it shortly after it came).
    CNorvalisKeyboardDevice* StartWithKeyboard() {
        auto served = sim::SimulatedDevice::Serve(sim::KeyboardModel(), folder / "kb.sock");
        EXPECT_TRUE(served) << served.error().message;
        if (!served)
            return nullptr;
        keyboard = std::move(*served);
        Start();
        auto* device = dynamic_cast<CNorvalisKeyboardDevice*>(
            wnd->DeviceManager().DeviceOf(catalog::DeviceKind::Keyboard));
        EXPECT_NE(device, nullptr) << "the skin's keyboard page is the keyboard's class";
        EXPECT_EQ(wnd->DeviceManager().CurrentDevice(), device);
        ui.Advance(2000);
        return device;
    }
    // A control of the keyboard's page (the other pages have theirs of the same names).
    ui::CControlUI* OnPage(std::string_view name) {
        return ui::FindInTree(wnd->DeviceManager().DeviceOf(catalog::DeviceKind::Keyboard),
                              [name](ui::CControlUI* c) { return c->GetName() == name; });
    }
    bool Click(std::string_view name) {
        testsupport::UiDriver driver(*wnd);
        const bool clicked = driver.Click(name);
        EXPECT_TRUE(clicked) << name << ": " << driver.LastError();
        return clicked;
    }
    // The commands the keyboard got, without the status polls that go on beside.
    std::vector<uint8_t> Sequence() {
        std::vector<uint8_t> codes;
        for (const sim::LoggedFrame& f : keyboard->Core().ReceivedFrames()) {
            if (f.Command() != kStatus)
                codes.push_back(f.Command());
        }
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        return codes;
    }

    testsupport::TempEnv tempEnv;
    fs::path folder = tempEnv.Root() / "vhid";
    testsupport::UiHarness ui;
    app::HeadlessDesktop desktop;
    app::MainWndEnvironment env;
    std::unique_ptr<app::CMainWnd> wnd;
    std::unique_ptr<sim::SimulatedDevice> keyboard;
};

TEST_F(KeyboardPageTest, ASystemSettingClickedReachesTheKeyboard) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Model().CommandProtocol().IsOpen());
    ASSERT_EQ(device->Keyboard().Tables().KeyCount(), keyboard->Model().KeyCount());

    ASSERT_TRUE(Click("system_Op_tab"));
    EXPECT_EQ(device->GetFunctionPage(), devices::FunctionPage::System);
    keyboard->Core().ClearLog();
    ASSERT_TRUE(Click("polling_rate_option_1"));
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kWriteSettings, kEnd}));
    EXPECT_EQ(keyboard->Core().ReadRegion(sim::Region::Settings, kPollingRateByte, 1)[0], 1);
    EXPECT_EQ(device->Keyboard().GetSystemStages().pollingRate, 1);

    // The key page shows the Fn switch; the lighting page hides it again.
    ASSERT_TRUE(Click("key_Op_tab"));
    EXPECT_TRUE(OnPage("Keyset_Fn_Layout")->IsVisible());
    ASSERT_TRUE(Click("deng_Op_tab"));
    EXPECT_FALSE(OnPage("Keyset_Fn_Layout")->IsVisible());
    device->Model().StopLightThread();
}

TEST_F(KeyboardPageTest, PulledMidWriteAndPluggedBackTheKeyboardWorksAgain) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(Click("system_Op_tab"));

    // The keyboard goes away while the setting is written.
    keyboard->Core().InjectFault({.fault = sim::Fault::Unplug, .command = kWriteSettings});
    ASSERT_TRUE(Click("6flag_option"));
    EXPECT_EQ(device->Keyboard().GetSystemStages().sixKeyFlag, 1) << "the user's change is kept";
    const fs::path profile = device->Keyboard().Profile().GetProfilePath();
    ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
    ui.Advance(0);
    EXPECT_FALSE(device->Model().CommandProtocol().IsOpen());
    EXPECT_FALSE(device->Model().IsEventCollectionOpen(devices::DeviceModel::EventSlot::Cable));
    EXPECT_FALSE(device->Model().IsLightThreadRunning());

    // Back: read again, and the next change is written.
    ASSERT_TRUE(keyboard->Replug().ok());
    ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
    ui.Advance(2000);
    ASSERT_TRUE(device->Model().CommandProtocol().IsOpen());
    EXPECT_TRUE(device->Model().IsEventCollectionOpen(devices::DeviceModel::EventSlot::Cable));
    // The keyboard never took the change; once read again, page and profile
    // show what it holds, and the profile file is whole.
    EXPECT_EQ(device->Keyboard().GetSystemStages().sixKeyFlag, 0);
    EXPECT_FALSE(dynamic_cast<ui::COptionUI*>(OnPage("6flag_option"))->IsSelected());
    EXPECT_TRUE(profiles::CJsonFile().Read(profile).isObject());
    keyboard->Core().ClearLog();
    ASSERT_TRUE(Click("system_Op_tab"));
    ASSERT_TRUE(Click("polling_rate_option_0"));
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kWriteSettings, kEnd}));
    EXPECT_EQ(keyboard->Core().ReadRegion(sim::Region::Settings, kPollingRateByte, 1)[0], 0);
    device->Model().StopLightThread();
}

TEST_F(KeyboardPageTest, AKeyGivenAnotherKeyAndAMediaFunctionReachesTheKeyboard) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    testsupport::UiDriver driver(*wnd);
    constexpr int kA = 64, kF1 = 1;                   // positions on the picture
    constexpr int kKeyboardItem = 6, kMediaItem = 8;  // items of the function list
    constexpr int kPickerZ = 75, kVolumeUp = 6;

    ASSERT_TRUE(Click("key_Op_tab"));
    EXPECT_TRUE(OnPage("keyset_hint")->IsVisible());
    // The Fn key keeps its function: the user is told so, and nothing is chosen.
    std::string told;
    ui::HeadlessWindowHost::SetModalHandler([&](ui::CWindowWnd& w) {
        auto& box = static_cast<ui::WindowImplBase&>(w);
        told = box.FindControl("MessageText")->GetText();
        testsupport::UiDriver(box).Click("confirm_btn");
    });
    // Its button is disabled on this page; a click that gets through anyway
    // (another program's message) is answered the same.
    constexpr int kFn = 110;
    EXPECT_FALSE(device->GetKeyButton(kFn)->IsEnabled());
    ui::TNotifyUI click;
    click.sType = ui::notify::kClick;
    click.pSender = device->GetKeyButton(kFn);
    wnd->Notify(click);
    ui::HeadlessWindowHost::SetModalHandler(nullptr);
    EXPECT_EQ(told, ui::CResourceManager::GetInstance()->GetText("message_text_6"));
    EXPECT_NE(told, "message_text_6") << "the window's language has the text";
    EXPECT_TRUE(OnPage("keyset_hint")->IsVisible());
    // The mouse's page has buttons of these names too: click the keyboard's.
    ASSERT_TRUE(driver.Click(device->GetKeyButton(kA))) << driver.LastError();
    EXPECT_FALSE(OnPage("keyset_hint")->IsVisible());
    ASSERT_TRUE(driver.Select("keyset_function_combo", kKeyboardItem)) << driver.LastError();
    EXPECT_EQ(device->Keyboard().GetKeyList()[kA].normal.param2, 0x04)
        << "choosing the page alone keeps A";
    ASSERT_TRUE(Click("keyboard_key_" + std::to_string(kPickerZ)));
    EXPECT_EQ(device->Keyboard().GetKeyList()[kA].normal.param2, 0x1D) << "A sends Z now";
    EXPECT_EQ(device->Keyboard().GetKeyList()[kA].normal.type, 0x20);

    ASSERT_TRUE(driver.Click(device->GetKeyButton(kF1))) << driver.LastError();
    ASSERT_TRUE(driver.Select("keyset_function_combo", kMediaItem)) << driver.LastError();
    ASSERT_TRUE(driver.Select("keyset_media_combo", kVolumeUp)) << driver.LastError();
    const profiles::KeyCode f1 = device->Keyboard().GetKeyList()[kF1].normal;
    EXPECT_EQ(std::make_tuple(f1.type, f1.param1, f1.param2), std::make_tuple(0x30, 0xE9, 0x00));

    // Applied, the key is set; saved, the keyboard has it, and is up to date:
    // the status line says each.
    ui::CControlUI* status = wnd->FindControl("main_status_text");
    ui::CResourceManager* texts = ui::CResourceManager::GetInstance();
    ASSERT_TRUE(Click("key_butt_keysave"));
    EXPECT_EQ(status->GetText(), texts->GetText("main_status_key_set"));
    keyboard->Core().ClearLog();
    ASSERT_TRUE(Click("key_butt_prosave"));
    ui.Advance(100);
    std::string saved = texts->GetText("main_status_done");
    saved.replace(saved.find("%s"), 2, texts->GetText("kb_device_name_text"));
    EXPECT_EQ(status->GetText(), saved);
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kInfo, kBegin, kWriteKeys, kWriteFnKeys, kEnd}));
    const std::vector<uint8_t> table = keyboard->Core().ReadRegion(sim::Region::KeyTable, 0, 512);
    const size_t a = device->Keyboard().Maps().deviceKey[kA];
    const size_t f1Key = device->Keyboard().Maps().deviceKey[kF1];
    EXPECT_EQ((std::vector<uint8_t>(table.begin() + a * 3, table.begin() + a * 3 + 3)),
              (std::vector<uint8_t>{0x20, 0x00, 0x1D}));
    EXPECT_EQ((std::vector<uint8_t>(table.begin() + f1Key * 3, table.begin() + f1Key * 3 + 3)),
              (std::vector<uint8_t>{0x30, 0xE9, 0x00}));
    device->Model().StopLightThread();
}

// While the keyboard works on a change the status line names it and the
// progress sweeps, the window handling the user meanwhile; a change it does
// not take is told there until its next change goes through.
TEST_F(KeyboardPageTest, TheStatusLineShowsAKeyboardAtWorkAndAChangeItDidNotTake) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(Click("system_Op_tab"));
    auto* progress = wnd->FindControl("setting_progress");
    ui::CControlUI* status = wnd->FindControl("main_status_text");
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(progress->IsVisible());
    // The status line's texts, in the window's language, naming the keyboard.
    auto said = [](std::string_view id) {
        ui::CResourceManager* texts = ui::CResourceManager::GetInstance();
        std::string text = texts->GetText(id);
        if (const size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, texts->GetText("kb_device_name_text"));
        return text;
    };
    // The keyboard was read as it came.
    EXPECT_EQ(status->GetText(), said("main_status_done"));

    // The keyboard takes its time over one answer (600 ms), and then gives
    // none: the window is looked at meanwhile.
    keyboard->Core().InjectFault({.fault = sim::Fault::SlowAnswer,
                                  .command = kWriteSettings,
                                  .delay = std::chrono::milliseconds(600)});
    ui.Loop().SetFinishesHeldWork(false);
    ASSERT_TRUE(Click("polling_rate_option_1"));
    ui.Advance(300);
    EXPECT_TRUE(progress->IsVisible());
    EXPECT_EQ(status->GetText(), said("main_status_busy"));
    ASSERT_TRUE(Click("polling_rate_option_2"));  // the window goes on meanwhile
    ASSERT_TRUE(ui.Loop().FinishHeldWork());
    ui.Advance(100);
    EXPECT_FALSE(progress->IsVisible());
    EXPECT_EQ(status->GetText(), said("main_status_done"));
    EXPECT_EQ(keyboard->Core().ReadRegion(sim::Region::Settings, kPollingRateByte, 1)[0], 2);

    keyboard->Core().InjectFault({.fault = sim::Fault::NoAnswer, .command = kWriteSettings});
    ASSERT_TRUE(Click("polling_rate_option_3"));
    ASSERT_TRUE(ui.Loop().FinishHeldWork());
    EXPECT_EQ(status->GetText(), said("main_status_failed"));
    EXPECT_EQ(status->GetTextColor(), 0xFFE5343Fu);
    ui.Loop().SetFinishesHeldWork(true);
    ASSERT_TRUE(Click("polling_rate_option_0"));
    EXPECT_EQ(status->GetText(), said("main_status_done"));
    device->Model().StopLightThread();
}

TEST_F(KeyboardPageTest, LightingChangesOnThePanelReachTheKeyboardOnce) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    testsupport::UiDriver driver(*wnd);
    constexpr size_t kModeByte = 1, kBrightnessByte = 2, kRedByte = 6;
    auto record = [&](size_t byte) {
        return keyboard->Core().ReadRegion(sim::Region::Settings, byte, 1)[0];
    };
    auto writes = [&] {
        int n = 0;
        for (const sim::LoggedFrame& f : keyboard->Core().ReceivedFrames())
            n += f.Command() == kWriteSettings ? 1 : 0;
        return n;
    };

    // A mode chosen: the record carries the mode's value (the list's values are the indices).
    keyboard->Core().ClearLog();
    ASSERT_TRUE(driver.Select("light_combo_modeSelect", 6)) << driver.LastError();
    EXPECT_EQ(record(kModeByte), 6);
    EXPECT_EQ(device->Model().GetLightParams().selectItem, 6);
    EXPECT_EQ(writes(), 1);

    // A slider dragged over several steps is written once, when let go.
    keyboard->Core().ClearLog();
    ASSERT_TRUE(driver.Drag("deng_light_slider", 1, 4)) << driver.LastError();
    EXPECT_EQ(record(kBrightnessByte), 1);
    EXPECT_EQ(writes(), 1);

    // A red typed too large becomes 255 on screen, and 254 in the keyboard.
    ASSERT_TRUE(driver.Type("deng_edit_R", "\b\b\b300")) << driver.LastError();
    driver.KillFocus();
    EXPECT_EQ(OnPage("deng_edit_R")->GetText(), "255");
    EXPECT_EQ(record(kRedByte), 0xFE);
    EXPECT_EQ(device->Keyboard().Profile().GetLightInfo().red, 0xFE);

    // In the per-key mode a key clicked takes the current colour.
    ASSERT_TRUE(driver.Select("light_combo_modeSelect", 19)) << driver.LastError();
    EXPECT_TRUE(OnPage("lightcustom_layout")->IsVisible());
    keyboard->Core().ClearLog();
    ASSERT_TRUE(driver.Click(device->GetKeyButton(0))) << driver.LastError();
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kWritePage}));
    device->Model().StopLightThread();
}

TEST_F(KeyboardPageTest, AKeyPressedWhileCaptureIsOnNamesTheKey) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    testsupport::UiDriver driver(*wnd);
    constexpr int kA = 64, kKeyboardItem = 6;
    constexpr uintptr_t kKernelKeyX = 45;  // the kernel's number for X
    ASSERT_TRUE(Click("key_Op_tab"));
    ASSERT_TRUE(driver.Click(device->GetKeyButton(kA))) << driver.LastError();
    ASSERT_TRUE(driver.Select("keyset_function_combo", kKeyboardItem)) << driver.LastError();

    // Pressed without capture: nothing.
    wnd->SendMessage(ui::kMsgRawKey, kKernelKeyX, 1);
    EXPECT_EQ(device->Keyboard().GetKeyList()[kA].normal.param2, 0x04);
    // The key edit takes the focus: capture is on.
    ASSERT_TRUE(driver.Click("keyset_keyboard_text_edit")) << driver.LastError();
    wnd->SendMessage(ui::kMsgRawKey, kKernelKeyX, 1);
    EXPECT_EQ(device->Keyboard().GetKeyList()[kA].normal.param2, 0x1B) << "A sends X now";
    EXPECT_EQ(OnPage("keyset_keyboard_text_edit")->GetText(), "X");
    device->Model().StopLightThread();
}

// The user's answers to the message boxes, in order; each box's text is kept.
class Answers {
public:
    explicit Answers(std::vector<bool> yes) : m_yes(std::move(yes)) {
        ui::HeadlessWindowHost::SetModalHandler([this](ui::CWindowWnd& w) {
            auto& box = static_cast<ui::WindowImplBase&>(w);
            told.push_back(box.FindControl("MessageText")->GetText());
            const bool yes = m_next < m_yes.size() && m_yes[m_next++];
            testsupport::UiDriver(box).Click(yes ? "confirm_btn" : "cancel_btn");
        });
    }
    ~Answers() { ui::HeadlessWindowHost::SetModalHandler(nullptr); }
    std::vector<std::string> told;

private:
    std::vector<bool> m_yes;
    size_t m_next = 0;
};

TEST_F(KeyboardPageTest, ProfilesAreMadeKeptAndSwitchedFromTheMenu) {
    ui::ScriptedFileDialogs dialogs;
    ui::SetFileDialogs(&dialogs);
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    testsupport::UiDriver driver(*wnd);
    const fs::path profiles = tempEnv.DataHome() / "Quillon" / "keyboard";
    auto list = [&] { return profiles::CJsonFile().Read(profiles / "ProfileList.ini"); };
    auto names = [&] {
        std::vector<std::string> n;
        const Json::Value doc = list();
        for (const Json::Value& e : doc["profilelist"])
            n.push_back(e["profilename"].asString());
        return n;
    };
    ASSERT_EQ(names(), (std::vector<std::string>{"Profile1"}));
    EXPECT_EQ(device->Model().GetCurrentProfileName(),
              list()["profilelist"][0]["profileUUID"].asString());
    auto menu = [&](const char* button) {
        if (!OnPage("profile_menu_layout")->IsVisible()) {
            ASSERT_TRUE(Click("profile_fun_spread_btn"));
        }
        ASSERT_TRUE(Click(button));
    };

    {
        Answers no({false});
        menu("device_add_btn");
        EXPECT_EQ(names().size(), 1u) << "answered no: nothing changes";
        EXPECT_EQ(no.told.size(), 1u);
    }
    {
        Answers yes({true, true});
        menu("device_add_btn");
        menu("device_copy_btn");
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"Profile1", "profile2", "Profile1 copy"}));

    // Renamed through the name edit.
    ASSERT_TRUE(Click("profile_fun_spread_btn"));
    ASSERT_TRUE(driver.Type("device_profile_name_edit",
                            "\b\b\b\b\b\b\b\b"
                            "Gaming"));
    ASSERT_TRUE(Click("device_profile_edit_save_btn"));
    EXPECT_EQ(names().front(), "Gaming");
    {
        Answers told({true});
        ASSERT_TRUE(Click("profile_fun_spread_btn"));
        ASSERT_TRUE(driver.Type("device_profile_name_edit",
                                "\b\b\b\b\b\b"
                                "PROFILE2"));
        ASSERT_TRUE(Click("device_profile_edit_save_btn"));
        ASSERT_EQ(told.told.size(), 1u) << "a name in use is refused";
    }

    // Exported and imported through the file dialogs.
    const fs::path exported = tempEnv.Root() / "gaming.json";
    dialogs.QueueAnswer(exported.string());
    menu("device_export_btn");
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_EQ(dialogs.Requests().back().filters.front(), "Profile Files(*.json)");
    dialogs.QueueAnswer(exported.string());
    menu("device_import_btn");
    EXPECT_EQ(names().back(), "gaming(1)") << "\"Gaming\" is taken, whatever the case";

    // Switched: the keyboard gets the profile's record and key tables.
    keyboard->Core().ClearLog();
    ASSERT_TRUE(driver.Select("device_profile_combo", 1)) << driver.LastError();
    ui.Advance(400);
    EXPECT_EQ(list()["profileselect"].asInt(), 1);
    EXPECT_EQ(device->Model().GetCurrentProfileName(),
              list()["profilelist"][1]["profileUUID"].asString());
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kWriteSettings, kEnd, kInfo, kBegin,
                                                kWriteKeys, kWriteFnKeys, kEnd}));

    // Deleted: the device moves to the profile before it.
    {
        Answers yes({true});
        menu("device_sub_btn");
    }
    EXPECT_EQ(names().size(), 3u);
    EXPECT_EQ(list()["profileselect"].asInt(), 0);
    EXPECT_EQ(device->Model().GetCurrentProfileName(),
              list()["profilelist"][0]["profileUUID"].asString());
    ui::SetFileDialogs(nullptr);
    device->Model().StopLightThread();
}

// One step of a macro as its file holds it.
struct FileStep {
    std::string action;
    int type;
    int button;
    std::string delay;
    bool operator==(const FileStep&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FileStep& s) {
    return out << "{" << s.action << " " << s.type << " " << s.button << " " << s.delay << "}";
}

TEST_F(KeyboardPageTest, AMacroMadeOnTheMacroPageIsSavedAndPlayedByTheKeyboard) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    testsupport::UiDriver driver(*wnd);
    const fs::path folder = tempEnv.DataHome() / "Quillon" / "keyboard";
    auto index = [&] { return profiles::CJsonFile().Read(folder / "macro.config"); };
    auto steps = [&] {
        std::vector<FileStep> out;
        const Json::Value doc = profiles::CJsonFile().Read(
            folder / (index()["MacroInfo"][0]["Guid"].asString() + ".mac"));
        for (const Json::Value& e : doc["Events"])
            out.push_back({e["Action"].asString(), e["Type"].asInt(), e["Button"].asInt(),
                           e["Delay"].asString()});
        return out;
    };
    auto stepList = [&] { return dynamic_cast<ui::CListUI*>(OnPage("macro_action_list")); };

    ASSERT_TRUE(Click("macro_Op_tab"));
    EXPECT_FALSE(OnPage("keyboard_picture_row")->IsVisible())
        << "the editor takes the picture's room";
    for (const char* tool : {"macro_action_layout", "macro_btn_up", "macro_btn_deleteall",
                             "macro_inset_moveleftkey_btn"})
        EXPECT_FALSE(OnPage(tool)->IsEnabled()) << tool << " before a macro is chosen";
    {
        Answers no({false});
        ASSERT_TRUE(Click("macro_btn_name_add"));
        EXPECT_EQ(no.told.size(), 1u);
    }
    EXPECT_TRUE(index().isNull()) << "answered no: no macro";
    {
        Answers yes({true});
        ASSERT_TRUE(Click("macro_btn_name_add"));
    }
    ASSERT_EQ(index()["MacroInfo"].size(), 1u);
    EXPECT_EQ(index()["MacroInfo"][0]["MacroName"].asString(), "macro_1");
    EXPECT_TRUE(OnPage("macro_action_layout")->IsEnabled());
    EXPECT_EQ(OnPage("macro_edit_macroname")->GetText(), "macro_1");

    // Moves up and left, then a left click from a step's menu.
    ASSERT_TRUE(Click("macro_inset_moveupkey_btn"));
    ASSERT_TRUE(driver.Type("mouse_x_left_edit", "\b\b25")) << driver.LastError();
    ASSERT_TRUE(Click("macro_inset_moveleftkey_btn"));
    ASSERT_EQ(stepList()->GetCount(), 2);
    ASSERT_TRUE(driver.DoubleClick(stepList()->GetItemAt(1))) << driver.LastError();
    ui::MenuCommand leftClick{"left_click", "", ""};
    wnd->SendMessage(ui::kMsgMenuClick, 0, reinterpret_cast<intptr_t>(&leftClick));
    EXPECT_EQ(steps(), (std::vector<FileStep>{{"down", 5, 10, "50"},
                                              {"down", 4, 25, "50"},
                                              {"down", 1, 1, "50"},
                                              {"up", 1, 1, "50"}}));
    // The first step's delay edited: saved when the edit is left.
    ASSERT_TRUE(driver.Type("macro_delay", "\b\b\b250")) << driver.LastError();
    driver.KillFocus();
    EXPECT_EQ(steps().front().delay, "250");
    // The release to the top, then one down.
    ASSERT_TRUE(driver.Select("macro_action_list", 3)) << driver.LastError();
    ASSERT_TRUE(Click("macro_btn_uptop"));
    ASSERT_TRUE(Click("macro_btn_down"));
    const std::vector<FileStep> made = {
        {"down", 5, 10, "250"}, {"up", 1, 1, "50"}, {"down", 4, 25, "50"}, {"down", 1, 1, "50"}};
    EXPECT_EQ(steps(), made);

    // Key A plays the macro, stored on the keyboard.
    constexpr int kA = 64, kMacroItem = 10;
    ASSERT_TRUE(Click("key_Op_tab"));
    ASSERT_TRUE(driver.Click(device->GetKeyButton(kA))) << driver.LastError();
    ASSERT_TRUE(driver.Select("keyset_function_combo", kMacroItem)) << driver.LastError();
    ASSERT_TRUE(driver.Select("keyset_macro_combo", 0)) << driver.LastError();
    ASSERT_EQ(device->Keyboard().GetKeyList()[kA].normal.type, 0x70);
    keyboard->Core().ClearLog();
    ASSERT_TRUE(Click("key_butt_prosave"));
    auto image = [&] { return keyboard->Core().ReadRegion(sim::Region::Macro, 0, 38); };
    // Header, one offset, the record of 4 events; each event: delay, type with
    // the press bit, button.
    EXPECT_EQ(image(),
              (std::vector<uint8_t>{0xAA, 0x55, 38,   0,  1,  0, 0,    0,  0,  0,   0,    0,    0,
                                    0,    0,    0,    18, 0,  4, 0,    0,  0,  250, 0,    0x85, 10,
                                    50,   0,    0x01, 1,  50, 0, 0x84, 25, 50, 0,   0x81, 1}));

    // The macro edited again and saved: the keyboard plays the new version.
    ASSERT_TRUE(Click("macro_Op_tab"));
    ASSERT_TRUE(driver.Type("macro_delay", "\b\b\b\b\b40")) << driver.LastError();
    keyboard->Core().ClearLog();
    ASSERT_TRUE(Click("macro_btn_save"));
    EXPECT_EQ(steps().front().delay, "40");
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kInfo, kBegin, kWriteMacros, kEnd}));
    EXPECT_EQ(image()[22], 40);

    // Deleting it, answered no to either question, changes nothing.
    const Json::Value before = index();
    for (const std::vector<bool>& answers : {std::vector<bool>{false}, {true, false}}) {
        Answers asked(answers);
        ASSERT_TRUE(Click("macro_btn_name_sub"));
        EXPECT_EQ(asked.told.size(), answers.size()) << "the second asks about key A";
    }
    EXPECT_EQ(index(), before);
    EXPECT_EQ(device->Keyboard().GetKeyList()[kA].normal.type, 0x70);
    EXPECT_EQ(steps().front().delay, "40");
    // Answered yes twice: gone, and key A types A again, on the keyboard too.
    keyboard->Core().ClearLog();
    {
        Answers yes({true, true});
        ASSERT_TRUE(Click("macro_btn_name_sub"));
    }
    EXPECT_EQ(index()["MacroInfo"].size(), 0u);
    EXPECT_EQ(device->Keyboard().GetKeyList()[kA].normal.type,
              device->Keyboard().GetKeyList()[kA].defaultCode.type);
    const std::vector<uint8_t> table = keyboard->Core().ReadRegion(sim::Region::KeyTable, 0, 512);
    const size_t a = device->Keyboard().Maps().deviceKey[kA];
    EXPECT_NE(table[a * 3], 0x70);
    EXPECT_FALSE(OnPage("macro_action_layout")->IsEnabled());
    device->Model().StopLightThread();
}

// A profile in the per-key mode brings its colours to the keyboard when it is
// switched to; a profile in another mode sends none.
TEST_F(KeyboardPageTest, APerKeyProfileSwitchedToSendsItsColours) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    testsupport::UiDriver driver(*wnd);
    {
        Answers yes({true});
        if (!OnPage("profile_menu_layout")->IsVisible()) {
            ASSERT_TRUE(Click("profile_fun_spread_btn"));
        }
        ASSERT_TRUE(Click("device_add_btn"));
    }
    auto switchTo = [&](int index) {
        keyboard->Core().ClearLog();
        ASSERT_TRUE(driver.Select("device_profile_combo", index)) << driver.LastError();
        ui.Advance(400);
    };
    switchTo(1);
    profiles::LightModeRecord light = device->Model().GetLightParams();
    light.selectItem = 19;  // the per-key mode
    device->Keyboard().SetLightParams(light);
    device->Model().SaveProfileData();

    auto sentColours = [&] {
        const std::vector<uint8_t> sent = Sequence();
        return std::find(sent.begin(), sent.end(), kWritePage) != sent.end();
    };
    switchTo(0);
    EXPECT_FALSE(sentColours());
    switchTo(1);
    EXPECT_TRUE(sentColours());
    device->Model().StopLightThread();
}

// The key panel follows the chosen key: its key field names what that key
// sends, Undo brings back what the key sent when it was chosen, and a profile
// change closes the panel, so that nothing of the last profile's key is
// applied to the next.
TEST_F(KeyboardPageTest, TheKeyPanelFollowsTheChosenKeyAndTheProfile) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    testsupport::UiDriver driver(*wnd);
    constexpr int kA = 64, kF1 = 1;  // positions on the picture
    constexpr int kKeyboardItem = 6, kPickerZ = 75;
    const std::string z =
        ui::CResourceManager::GetInstance()->GetText(keys::PickerRows()[kPickerZ].textId);
    ASSERT_FALSE(z.empty());
    auto keyField = [&] { return OnPage("keyset_keyboard_text_edit")->GetText(); };

    ASSERT_TRUE(Click("key_Op_tab"));
    ASSERT_TRUE(driver.Click(device->GetKeyButton(kA))) << driver.LastError();
    ASSERT_TRUE(driver.Select("keyset_function_combo", kKeyboardItem)) << driver.LastError();
    ASSERT_TRUE(Click("keyboard_key_" + std::to_string(kPickerZ)));
    EXPECT_EQ(keyField(), z);
    ASSERT_TRUE(driver.Click(device->GetKeyButton(kF1))) << driver.LastError();
    EXPECT_EQ(keyField(), "") << "F1 sends what it always sent";
    ASSERT_TRUE(driver.Click(device->GetKeyButton(kA))) << driver.LastError();
    EXPECT_EQ(keyField(), z);

    // F1 given Z, then Undo: F1 sends F1 again.
    const profiles::KeyCode f1 = device->Keyboard().GetKeyList()[kF1].normal;
    ASSERT_TRUE(driver.Click(device->GetKeyButton(kF1))) << driver.LastError();
    ASSERT_TRUE(driver.Select("keyset_function_combo", kKeyboardItem)) << driver.LastError();
    ASSERT_TRUE(Click("keyboard_key_" + std::to_string(kPickerZ)));
    ASSERT_EQ(device->Keyboard().GetKeyList()[kF1].normal.param2, 0x1D);
    ASSERT_TRUE(Click("key_butt_keycancel"));
    EXPECT_TRUE(profiles::SameBytes(device->Keyboard().GetKeyList()[kF1].normal, f1));

    // On the Fn layer the "Keyboard key" page starts from the Fn code, not
    // from what the key sends without Fn (A sends Z).
    device->Keyboard().SetFnEditing(true);
    ASSERT_TRUE(driver.Click(device->GetKeyButton(kA))) << driver.LastError();
    ASSERT_TRUE(driver.Select("keyset_function_combo", kKeyboardItem)) << driver.LastError();
    EXPECT_EQ(keyField(), "");
    EXPECT_NE(device->Keyboard().GetKeyList()[kA].fn.param2, 0x1D);
    device->Keyboard().SetFnEditing(false);

    // Another profile: no key is chosen and the panel is gone.
    {
        Answers yes({true});
        if (!OnPage("profile_menu_layout")->IsVisible()) {
            ASSERT_TRUE(Click("profile_fun_spread_btn"));
        }
        ASSERT_TRUE(Click("device_add_btn"));
    }
    ASSERT_TRUE(driver.Select("device_profile_combo", 1)) << driver.LastError();
    ui.Advance(400);
    EXPECT_EQ(device->GetSelectedKey(), -1);
    EXPECT_FALSE(OnPage("KeySetControlItem")->IsVisible());
    EXPECT_TRUE(OnPage("keyset_hint")->IsVisible());
    device->Model().StopLightThread();
}

// The buttons the skin gives the routed commands: "Restore defaults" in the
// profile menu, the key repeat test box's "Clear", and "No background" of the
// audio colours.
TEST_F(KeyboardPageTest, TheRestoreClearAndNoBackgroundButtonsDoWhatTheySay) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    testsupport::UiDriver driver(*wnd);

    ASSERT_TRUE(Click("system_Op_tab"));
    ASSERT_TRUE(Click("polling_rate_option_0"));
    ASSERT_EQ(device->Keyboard().GetSystemStages().pollingRate, 0);
    {
        Answers yes({true});
        ASSERT_TRUE(Click("profile_fun_spread_btn"));
        ASSERT_TRUE(Click("default_btn"));
        EXPECT_EQ(yes.told.size(), 1u);
    }
    EXPECT_EQ(device->Keyboard().GetSystemStages().pollingRate, 3) << "the shipped rate";

    OnPage("repeat_input_richedit")->SetText("aaaa");
    ASSERT_TRUE(Click("reset_repeat_btn"));
    EXPECT_EQ(OnPage("repeat_input_richedit")->GetText(), "");

    ASSERT_TRUE(Click("deng_Op_tab"));
    ASSERT_TRUE(driver.Select("light_combo_modeSelect", 29)) << driver.LastError();
    profiles::AudioLightRecord audio = device->Model().GetAudioLight();
    audio.backgroundRed = 9;
    audio.backgroundGreen = 8;
    audio.backgroundBlue = 7;
    device->Model().SetAudioLight(audio);
    ASSERT_TRUE(Click("Close_bkColor_btn"));
    const profiles::AudioLightRecord off = device->Model().GetAudioLight();
    EXPECT_EQ((std::vector<int>{off.backgroundRed, off.backgroundGreen, off.backgroundBlue}),
              (std::vector<int>{0, 0, 0}));
    device->Model().StopLightThread();
}

// A key given a key with a modifier sends both: the keyboard's code keeps
// the modifier beside the key.
TEST_F(KeyboardPageTest, AKeyWithAModifierReachesTheKeyboardWithIt) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    testsupport::UiDriver driver(*wnd);
    constexpr int kA = 64, kKeyboardItem = 6, kPickerF5 = 5, kShift = 2;
    ASSERT_TRUE(Click("key_Op_tab"));
    ASSERT_TRUE(driver.Click(device->GetKeyButton(kA))) << driver.LastError();
    ASSERT_TRUE(driver.Select("keyset_function_combo", kKeyboardItem)) << driver.LastError();
    ASSERT_TRUE(Click("key_ComBox_check_" + std::to_string(kShift)));
    ASSERT_TRUE(Click("keyboard_key_" + std::to_string(kPickerF5)));
    const profiles::KeyCode a = device->Keyboard().GetKeyList()[kA].normal;
    EXPECT_EQ(std::make_tuple(a.type, a.param1, a.param2), std::make_tuple(0x20, 0x02, 0x3E));
    ASSERT_TRUE(Click("key_butt_prosave"));
    ui.Advance(100);
    const std::vector<uint8_t> table = keyboard->Core().ReadRegion(sim::Region::KeyTable, 0, 512);
    const size_t at = device->Keyboard().Maps().deviceKey[kA];
    EXPECT_EQ((std::vector<uint8_t>(table.begin() + at * 3, table.begin() + at * 3 + 3)),
              (std::vector<uint8_t>{0x20, 0x02, 0x3E}));
    // Shown again, the key and its modifier are both chosen.
    ASSERT_TRUE(driver.Click(device->GetKeyButton(kA))) << driver.LastError();
    EXPECT_TRUE(dynamic_cast<ui::COptionUI*>(OnPage("key_ComBox_check_2"))->IsSelected());
    device->Model().StopLightThread();
}

// Every page has its own direction radios: choosing one on the mouse's page
// leaves the keyboard's choice alone.
TEST_F(KeyboardPageTest, EachPageKeepsItsOwnOptionGroups) {
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    ui::CControlUI* mousePage = wnd->DeviceManager().DeviceOf(catalog::DeviceKind::Mouse);
    ASSERT_NE(mousePage, nullptr) << "the mouse's page is built ahead";
    auto onMouse = [&](std::string_view name) {
        return dynamic_cast<ui::COptionUI*>(
            ui::FindInTree(mousePage, [name](ui::CControlUI* c) { return c->GetName() == name; }));
    };
    auto* keyboardLeft = dynamic_cast<ui::COptionUI*>(OnPage("deng_FXL_check"));
    ASSERT_NE(keyboardLeft, nullptr);
    ASSERT_NE(onMouse("deng_FXR_check"), nullptr);
    keyboardLeft->Selected(true, false);
    onMouse("deng_FXR_check")->Selected(true, false);
    EXPECT_TRUE(keyboardLeft->IsSelected()) << "the mouse's choice is the mouse's";
    EXPECT_TRUE(onMouse("deng_FXR_check")->IsSelected());
    dynamic_cast<ui::COptionUI*>(OnPage("deng_FXR_check"))->Selected(true, false);
    EXPECT_FALSE(keyboardLeft->IsSelected()) << "on its own page the group still holds";
    device->Model().StopLightThread();
}

// A device's name in the selector chooses its page, as its icon does.
TEST_F(KeyboardPageTest, ADevicesNameInTheSelectorChoosesItsPage) {
    auto mouse = sim::SimulatedDevice::Serve(sim::MouseModel(), folder / "ms.sock");
    ASSERT_TRUE(mouse) << mouse.error().message;
    CNorvalisKeyboardDevice* device = StartWithKeyboard();
    ASSERT_NE(device, nullptr);
    ui::CControlUI* mouseName = nullptr;
    ui::FindInTree(wnd->GetPaintManager().GetRoot(), [&](ui::CControlUI* c) {
        auto* item = dynamic_cast<devicemanager::CDeviceOptionUI*>(c);
        if (item != nullptr && item->GetSelectorIndex() ==
                                   static_cast<int>(catalog::KindIndex(catalog::DeviceKind::Mouse)))
            mouseName = ui::FindInTree(
                item, [](ui::CControlUI* n) { return n->GetName() == "device_select_name"; });
        return mouseName != nullptr;
    });
    ASSERT_NE(mouseName, nullptr);
    testsupport::UiDriver driver(*wnd);
    ASSERT_TRUE(driver.Click(mouseName)) << driver.LastError();
    ui.Advance(10);
    EXPECT_EQ(wnd->DeviceManager().CurrentDevice(),
              wnd->DeviceManager().DeviceOf(catalog::DeviceKind::Mouse));
    device->Model().StopLightThread();
}

}  // namespace
