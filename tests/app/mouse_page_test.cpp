// The mouse's page in the program's own window, on the skin as shipped, with
// a simulated mouse plugged in: the shooting editor, the macro editor and the
// DPI stage colours reach the mouse.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands/profile_switch.h"
#include "app/control_registry.h"
#include "app/main_wnd.h"
#include "catalog/device_catalog.h"
#include "controls/device_picture.h"
#include "devices/mouse/norvalis_mouse_device.h"
#include "lighting/colour_picker.h"
#include "platform/registered_messages.h"
#include "profiles/json_file.h"
#include "routing/window_messages.h"
#include "sim/simulated_device.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "transport/hid_enumerator.h"
#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui/list.h"
#include "ui/menu.h"
#include "ui/resource_manager.h"

namespace {

namespace fs = std::filesystem;
using devices::mouse::CNorvalisMouseDevice;

// What the mouse keeps, as it knows it, written out.
constexpr size_t kShootImageLength = 40 + 4 * 4 * 180;  // four guns of 30 bullets
constexpr uint8_t kWriteSettings = 0x06;
constexpr size_t kBlockLength = 71;
constexpr size_t kStageBytes = 14, kStageSize = 9, kStageRed = 6;

class MousePageTest : public ::testing::Test {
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
        ui::SetFileDialogs(&dialogs);
    }
    void TearDown() override {
        if (device != nullptr)
            device->Model().StopLightThread();
        wnd.reset();
        ui::SetFileDialogs(nullptr);
        ui::HeadlessWindowHost::SetModalHandler(nullptr);
        transport::SetHidRoots({});
        ui::CResourceManager::GetInstance()->Release();
        ::unsetenv("QUILLON_PROGRAM_DIR");
    }

    // The window started with a simulated mouse plugged in (or its receiver,
    // the mouse in reach), read by its page.
    void StartWithMouse(bool throughReceiver = false) {
        auto served = sim::SimulatedDevice::Serve(
            throughReceiver ? sim::MouseReceiverModel() : sim::MouseModel(), folder / "ms.sock");
        ASSERT_TRUE(served) << served.error().message;
        mouse = std::move(*served);
        wnd = std::make_unique<app::CMainWnd>(env);
        ASSERT_TRUE(wnd->Create(nullptr, "Quillon", 0x96CA0000u, 0, 0, 0, 800, 572))
            << wnd->GetBuildError();
        ui.Advance(0);
        ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
        ui.Advance(0);
        device = dynamic_cast<CNorvalisMouseDevice*>(
            wnd->DeviceManager().DeviceOf(catalog::DeviceKind::Mouse));
        ASSERT_NE(device, nullptr) << "the skin's mouse page is the mouse's class";
        // Through its receiver the mouse is shown once it answered.
        ui.Advance(2000);
        ASSERT_EQ(wnd->DeviceManager().CurrentDevice(), device);
    }
    // A control of the mouse's page (the other pages have theirs of the same names).
    ui::CControlUI* OnPage(std::string_view name) {
        return ui::FindInTree(device, [name](ui::CControlUI* c) { return c->GetName() == name; });
    }
    bool Click(std::string_view name) {
        testsupport::UiDriver driver(*wnd);
        const bool clicked = driver.Click(name);
        EXPECT_TRUE(clicked) << name << ": " << driver.LastError();
        return clicked;
    }
    fs::path MouseFolder() const { return tempEnv.DataHome() / "Quillon" / "mouse"; }

    testsupport::TempEnv tempEnv;
    fs::path folder = tempEnv.Root() / "vhid";
    testsupport::UiHarness ui;
    app::HeadlessDesktop desktop;
    app::MainWndEnvironment env;
    ui::ScriptedFileDialogs dialogs;
    std::unique_ptr<app::CMainWnd> wnd;
    std::unique_ptr<sim::SimulatedDevice> mouse;
    CNorvalisMouseDevice* device = nullptr;
};

// The user's answers to the message boxes, in order (a notice takes the
// first answer too); each box's text is kept.
class Answers {
public:
    explicit Answers(std::vector<bool> yes = {true}) : m_yes(std::move(yes)) {
        ui::HeadlessWindowHost::SetModalHandler([this](ui::CWindowWnd& w) {
            auto& box = static_cast<ui::WindowImplBase&>(w);
            if (ui::CControlUI* text = box.FindControl("MessageText"))
                told.push_back(text->GetText());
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

std::string Text(std::string_view id) {
    return ui::CResourceManager::GetInstance()->GetText(id);
}

uint16_t Le16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// A receiver whose mouse stops answering keeps each exchange waiting for
// seconds. A DPI change, a key assignment and a profile switch each go to the
// mouse's queue and leave the window handling the user's input and painting
// while the mouse is still being waited for.
TEST_F(MousePageTest, ASilentReceiverLeavesTheWindowWorkingThroughEveryChange) {
    StartWithMouse(true);
    ASSERT_TRUE(device->Model().CommandProtocol().IsReceiver());
    mouse->Core().InjectFault({.fault = sim::Fault::NoAnswer, .count = 100000});
    ui.Loop().SetFinishesHeldWork(false);
    testsupport::UiDriver driver(*wnd);
    testsupport::RecordingRenderEngine render;
    // What was asked waits for the mouse on its queue, and the window goes
    // on: a page tab takes the click, and the window paints.
    auto windowWorks = [&](devices::RequestKind asked, devices::FunctionPage page,
                           std::string_view tab) {
        EXPECT_TRUE(device->Model().Queue().Holds(asked)) << "the mouse is still being waited for";
        EXPECT_TRUE(driver.Click(tab)) << driver.LastError();
        EXPECT_EQ(device->GetFunctionPage(), page);
        render.calls.clear();
        wnd->GetPaintManager().Paint(render);
        EXPECT_FALSE(render.calls.empty());
    };

    // A DPI stage slid and let go.
    ASSERT_TRUE(Click("system_Op_tab"));
    ASSERT_TRUE(driver.Drag("DPI_slider_2", 40)) << driver.LastError();
    windowWorks(devices::RequestKind::Settings, devices::FunctionPage::Lighting, "deng_Op_tab");

    // A button given another function and stored.
    ASSERT_TRUE(Click("key_Op_tab"));
    ASSERT_TRUE(driver.Click(device->GetKeyButton(1))) << driver.LastError();
    ASSERT_TRUE(Click("key_butt_prosave"));
    windowWorks(devices::RequestKind::KeyTables, devices::FunctionPage::System, "system_Op_tab");

    // The profile chosen again in the list, which writes it all.
    ASSERT_TRUE(driver.Select("device_profile_combo", 0)) << driver.LastError();
    ui.Advance(commands::kProfileSwitchDelayMs);
    windowWorks(devices::RequestKind::KeyTables, devices::FunctionPage::Keys, "key_Op_tab");
    EXPECT_TRUE(device->Model().Queue().Holds(devices::RequestKind::Settings));

    // Everything asked reached the receiver, one exchange after another.
    mouse->Unplug();
    ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
    ASSERT_TRUE(ui.Loop().FinishHeldWork());
}

TEST_F(MousePageTest, ABulletEditedAndSavedReachesTheMouseAndABadImportChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWithMouse());
    testsupport::UiDriver driver(*wnd);
    // The page made the four guns from the shipped ones.
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(
            fs::is_regular_file(MouseFolder() / ("ShootData_" + std::to_string(g) + ".Shoot")))
            << g;
    const fs::path gun1 = MouseFolder() / "ShootData_1.Shoot";
    auto event = [&](int index) { return profiles::CJsonFile().Read(gun1)["Events"][index]; };

    ASSERT_TRUE(Click("system_Op_tab"));
    ASSERT_TRUE(Click("mouse_device_seting_option_2"));
    ASSERT_TRUE(Click("shoot_gun_op_1"));
    ASSERT_TRUE(Click("bullet_op_2"));
    EXPECT_EQ(OnPage("bullet_select_index")->GetText(), "3");
    // Bullet 3 of gun 2: 12 to the left, 34 upwards, then 70 ms.
    ASSERT_TRUE(Click("bullet_x_check"));
    EXPECT_EQ(OnPage("bullet_x_check")->GetText(), Text("mouse_move_to_left_text"));
    ASSERT_TRUE(Click("bullet_y_check"));
    EXPECT_EQ(OnPage("bullet_y_check")->GetText(), Text("mouse_move_to_up_text"));
    ASSERT_TRUE(driver.Type("bullet_x_eidt", "\b\b\b12")) << driver.LastError();
    ASSERT_TRUE(driver.Type("bullet_y_eidt", "\b\b\b34")) << driver.LastError();
    ASSERT_TRUE(driver.Type("bullet_delay_eidt", "\b\b\b\b\b70")) << driver.LastError();
    driver.KillFocus();
    EXPECT_EQ(event(14)["Action"].asString(), "down");
    EXPECT_EQ(event(14)["Button"].asInt(), 12);
    EXPECT_EQ(event(15)["Action"].asString(), "down");
    EXPECT_EQ(event(15)["Button"].asInt(), 34);
    EXPECT_EQ(event(15)["Delay"].asInt(), 70);

    mouse->Core().ClearLog();
    ASSERT_TRUE(Click("shootdate_save_btn"));
    const std::vector<uint8_t> image =
        mouse->Core().ReadRegion(sim::Region::Shoot, 0, kShootImageLength);
    // The header: marker, length, four records and where they start.
    EXPECT_EQ(image[0], 0xAA);
    EXPECT_EQ(image[1], 0x55);
    EXPECT_EQ(Le16(image, 2), kShootImageLength);
    EXPECT_EQ(Le16(image, 4), 4);
    const std::vector<uint16_t> offsets = {Le16(image, 16), Le16(image, 18), Le16(image, 20),
                                           Le16(image, 22)};
    EXPECT_EQ(offsets, (std::vector<uint16_t>{24, 748, 1472, 2196}));
    // Gun 2's record: 180 events; bullet 3's moves are its events 14 and 15,
    // each as pause, kind (with the press bit for left and up) and distance.
    EXPECT_EQ(Le16(image, 748), 180);
    const size_t x = 748 + 4 + 4 * 14;
    EXPECT_EQ((std::vector<uint8_t>(image.begin() + x, image.begin() + x + 8)),
              (std::vector<uint8_t>{5, 0, 0x84, 12, 70, 0, 0x85, 34}));
    EXPECT_TRUE(mouse->Core().Violations().empty());

    // A file that is no gun is refused: the user hears it, the gun stays.
    const std::string before = profiles::CJsonFile().Read(gun1).toStyledString();
    const fs::path bad = tempEnv.Root() / "broken.shoot";
    std::ofstream(bad) << "{ \"Events\": [ not a gun";
    dialogs.QueueAnswer(bad.string());
    {
        Answers notices;
        ASSERT_TRUE(Click("shootdate_import_btn"));
        EXPECT_EQ(notices.told, (std::vector<std::string>{Text("shoot_import_refused")}));
    }
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].filters, (std::vector<std::string>{"Shoot Files(*.shoot)"}));
    EXPECT_FALSE(dialogs.Requests()[0].save);
    EXPECT_EQ(profiles::CJsonFile().Read(gun1).toStyledString(), before);
    EXPECT_EQ(OnPage("bullet_x_eidt")->GetText(), "12");
}

TEST_F(MousePageTest, AMacroGivenToAButtonIsPlayedByTheMouseUntilItIsDeleted) {
    ASSERT_NO_FATAL_FAILURE(StartWithMouse());
    testsupport::UiDriver driver(*wnd);
    auto index = [&] { return profiles::CJsonFile().Read(MouseFolder() / "macro.config"); };
    ASSERT_TRUE(Click("macro_Op_tab"));
    {
        Answers yes;
        ASSERT_TRUE(Click("macro_btn_name_add"));
    }
    ASSERT_EQ(index()["MacroInfo"].size(), 1u);
    EXPECT_EQ(OnPage("macro_edit_macroname")->GetText(), "macro_1");
    // One step: upwards by the edit's 10.
    ASSERT_TRUE(Click("macro_inset_moveupkey_btn"));
    ASSERT_EQ(dynamic_cast<ui::CListUI*>(OnPage("macro_action_list"))->GetCount(), 1);

    // The forward button (position 3) plays it.
    constexpr int kForward = 3, kMacroItem = 10;
    ASSERT_TRUE(Click("key_Op_tab"));
    ASSERT_TRUE(driver.Click(device->GetKeyButton(kForward))) << driver.LastError();
    ASSERT_TRUE(driver.Select("keyset_function_combo", kMacroItem)) << driver.LastError();
    ASSERT_TRUE(driver.Select("keyset_macro_combo", 0)) << driver.LastError();
    ASSERT_EQ(device->Mouse().GetKeyList()[kForward].normal.type, 0x70);
    mouse->Core().ClearLog();
    ASSERT_TRUE(Click("key_butt_prosave"));
    // Header, one offset, one record of one event: pause 50, upwards, 10.
    EXPECT_EQ(mouse->Core().ReadRegion(sim::Region::Macro, 0, 26),
              (std::vector<uint8_t>{0xAA, 0x55, 26, 0,  1, 0, 0, 0, 0, 0,  0, 0,    0,
                                    0,    0,    0,  18, 0, 1, 0, 0, 0, 50, 0, 0x85, 10}));
    // Forward lies at device index 4 in the mouse's wiring.
    auto forward = [&] { return mouse->Core().ReadRegion(sim::Region::KeyTable, 12, 3); };
    EXPECT_EQ(forward(), (std::vector<uint8_t>{0x70, 0, 0}));

    // Deleted: asked twice (the macro, then the button on it); the button
    // goes back to forward, on the mouse too.
    ASSERT_TRUE(Click("macro_Op_tab"));
    {
        Answers yes({true, true});
        ASSERT_TRUE(Click("macro_btn_name_sub"));
        EXPECT_EQ(yes.told.size(), 2u);
    }
    EXPECT_EQ(index()["MacroInfo"].size(), 0u);
    EXPECT_EQ(device->Mouse().GetKeyList()[kForward].normal.type, 0x10);
    EXPECT_EQ(forward(), (std::vector<uint8_t>{0x10, 0x10, 0}));
    EXPECT_TRUE(mouse->Core().Violations().empty());
}

// Answers the colour picker: types red, green and blue and accepts, or closes it.
class PickerAnswer {
public:
    explicit PickerAnswer(std::string accept) : m_accept(std::move(accept)) {
        ui::HeadlessWindowHost::SetModalHandler([this](ui::CWindowWnd& w) {
            auto* picker = dynamic_cast<lighting::CColorSelectWnd*>(&w);
            ASSERT_NE(picker, nullptr);
            dpi = picker->GetDpi();
            testsupport::UiDriver d(*picker);
            for (const auto& [field, value] : {std::pair{"color_edit_r", "16"},
                                               {"color_edit_g", "32"},
                                               {"color_edit_b", "48"}}) {
                EXPECT_TRUE(d.Type(field, std::string("\b\b\b") + value)) << d.LastError();
            }
            d.KillFocus();
            EXPECT_TRUE(d.Click(m_accept)) << d.LastError();
            ++opened;
        });
    }
    ~PickerAnswer() { ui::HeadlessWindowHost::SetModalHandler(nullptr); }
    int opened = 0;
    int dpi = 0;

private:
    std::string m_accept;
};

// The current colour's button opens the colour picker; the colour picked is
// the lighting's single colour, on the panel, in the profile and on the mouse.
TEST_F(MousePageTest, TheCurrentColourButtonPicksTheLightingsColour) {
    ASSERT_NO_FATAL_FAILURE(StartWithMouse());
    ASSERT_TRUE(Click("deng_Op_tab"));
    const profiles::LightModeRecord before = device->Model().GetLightParams();
    {
        PickerAnswer closed("closebtn");
        ASSERT_TRUE(Click("deng_colordp_btn"));
        EXPECT_EQ(closed.opened, 1);
    }
    EXPECT_EQ(device->Model().GetLightParams().red, before.red);
    mouse->Core().ClearLog();
    {
        PickerAnswer picked("okbtn");
        ASSERT_TRUE(Click("deng_colordp_btn"));
        EXPECT_EQ(picked.opened, 1);
    }
    const profiles::LightModeRecord after = device->Model().GetLightParams();
    EXPECT_EQ((std::vector<int>{after.red, after.green, after.blue}),
              (std::vector<int>{16, 32, 48}));
    EXPECT_EQ(after.multiColour, 0);
    EXPECT_EQ(OnPage("deng_colordp_btn")->GetBkColor(), 0xFF102030u);
    EXPECT_EQ(OnPage("deng_edit_G")->GetText(), "32");
    bool written = false;
    for (const sim::LoggedFrame& f : mouse->Core().ReceivedFrames())
        written = written || f.Command() == kWriteSettings;
    EXPECT_TRUE(written);
}

TEST_F(MousePageTest, AStageColourPickedReachesTheMouseAndACancelledPickChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWithMouse());
    ASSERT_TRUE(Click("system_Op_tab"));
    constexpr int kStage = 2;
    const size_t red = kStageBytes + kStageSize * kStage + kStageRed;
    const uint32_t before = device->Mouse().GetStageColour(kStage);
    EXPECT_EQ(before, 0x0000FFu) << "the shipped profile's third stage is blue";

    auto settingsWrites = [&] {
        size_t n = 0;
        for (const sim::LoggedFrame& f : mouse->Core().ReceivedFrames())
            n += f.Command() == kWriteSettings ? 1 : 0;
        return n;
    };
    mouse->Core().ClearLog();
    {
        PickerAnswer closed("closebtn");
        ASSERT_TRUE(Click("DPI_color_option_2"));
        EXPECT_EQ(closed.opened, 1);
        EXPECT_EQ(closed.dpi, wnd->GetPaintManager().GetDPI()) << "the window's DPI";
    }
    EXPECT_EQ(device->Mouse().GetStageColour(kStage), before);
    EXPECT_EQ(settingsWrites(), 0u);

    {
        PickerAnswer picked("okbtn");
        ASSERT_TRUE(Click("DPI_color_option_2"));
        EXPECT_EQ(picked.opened, 1);
    }
    EXPECT_EQ(device->Mouse().GetStageColour(kStage), 0x102030u);
    EXPECT_EQ(OnPage("DPI_color_option_2")->GetBkColor(), 0xFF102030u);
    EXPECT_GT(settingsWrites(), 0u);
    const std::vector<uint8_t> block =
        mouse->Core().ReadRegion(sim::Region::Settings, 0, kBlockLength);
    EXPECT_EQ((std::vector<uint8_t>(block.begin() + red, block.begin() + red + 3)),
              (std::vector<uint8_t>{16, 32, 48}));
    const Json::Value stages = profiles::CJsonFile().Read(
        device->Model().GetProfileName())["Device"][0]["DPIStages"]["StageDPIs"];
    EXPECT_EQ(stages[kStage]["StageColorG"].asInt(), 32) << "kept in the profile";
    // The screen the window started on goes to the mouse with every block.
    EXPECT_EQ(Le16(block, 60), 1920);
    EXPECT_EQ(Le16(block, 62), 1080);
    EXPECT_TRUE(mouse->Core().Violations().empty());
}

}  // namespace
