// The headset's page in the program's own window, on the skin as shipped,
// with a simulated headset plugged in and a simulated chip behind the audio
// library: what the user does on the equaliser, microphone and voice changer
// panels reaches the chip and the profile file.

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "audio/panels/voice6533_control.h"
#include "audio/simulated_conf_lib.h"
#include "catalog/device_catalog.h"
#include "devices/headset/norvalis_do6533_device.h"
#include "profiles/json_file.h"
#include "routing/window_messages.h"
#include "sim/simulated_device.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "transport/hid_enumerator.h"
#include "ui/controls.h"
#include "ui/menu.h"
#include "ui/resource_manager.h"

namespace {

namespace fs = std::filesystem;
using audio::PropertyOp;
using audio::PropertyResult;
using audio::SimulatedConfLib;
using devices::headset::CNorvalisDO6533Device;

constexpr int32_t kRender = SimulatedConfLib::kRenderHandle;
constexpr int32_t kCapture = SimulatedConfLib::kCaptureHandle;

class HeadsetPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("QUILLON_PROGRAM_DIR", fs::path(QUILLON_DEFAULTDATA_DIR).parent_path().c_str(), 1);
        // The page starts with no library; each test puts in the chip it needs.
        ::setenv("QUILLON_AUDIO", "none", 1);
        ui::HeadlessWindowHost::SetScreenRect({0, 0, 1920, 1080});
        ui::CPaintManagerUI::SetResourcePath(std::string(QUILLON_SKIN_DIR) + "/");
        ASSERT_TRUE(ui::CResourceManager::GetInstance()->LoadResource("res.xml"));
        ASSERT_TRUE(routing::RegisterActivationMessage());
        ASSERT_TRUE(routing::RegisterGuidMessages());
        ui::CMenuWnd::RegisterControls();
        transport::HidRoots roots;
        roots.hidraw = false;
        roots.virtualFolder = folder;
        fs::create_directories(folder);
        transport::SetHidRoots(roots);
        env.desktop = &desktop;
        env.discoveryThread = false;
    }
    void TearDown() override {
        ui::HeadlessWindowHost::SetModalHandler(nullptr);
        if (device != nullptr)
            device->Model().StopLightThread();
        wnd.reset();
        transport::SetHidRoots({});
        ui::CResourceManager::GetInstance()->Release();
        ::unsetenv("QUILLON_PROGRAM_DIR");
        ::unsetenv("QUILLON_AUDIO");
    }

    void Plug() {
        auto served = sim::SimulatedDevice::Serve(sim::HeadsetModel(), folder / "hs.sock");
        ASSERT_TRUE(served) << served.error().message;
        headset = std::move(*served);
    }
    // The window with the headset plugged in and read, the simulated chip
    // behind its panels, and the equaliser page shown.
    void StartWithHeadset() {
        Plug();
        wnd = std::make_unique<app::CMainWnd>(env);
        ASSERT_TRUE(wnd->Create(nullptr, "Quillon", 0x96CA0000u, 0, 0, 0, 800, 572))
            << wnd->GetBuildError();
        ui.Advance(0);
        ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
        ui.Advance(0);
        device = dynamic_cast<CNorvalisDO6533Device*>(
            wnd->DeviceManager().DeviceOf(catalog::DeviceKind::Headset));
        ASSERT_NE(device, nullptr) << "the skin's headset page is the headset's class";
        ASSERT_EQ(wnd->DeviceManager().CurrentDevice(), device);
        ui.Advance(2000);
        ASSERT_TRUE(device->Model().CommandProtocol().IsOpen());

        auto library = SimulatedConfLib::Headset();
        chip = library.get();
        device->UseAudioLibrary(std::move(library));
        device->ReadAudioState();
        device->UpdatePage();
        chip->ClearCalls();
        ASSERT_TRUE(Click("6533_voice_Op_tab"));
    }

    bool Click(std::string_view name) {
        testsupport::UiDriver driver(*wnd);
        const bool clicked = driver.Click(name);
        EXPECT_TRUE(clicked) << name << ": " << driver.LastError();
        return clicked;
    }
    template <class T = ui::CControlUI>
    T* OnPage(std::string_view name) {
        return dynamic_cast<T*>(
            ui::FindInTree(device, [name](ui::CControlUI* c) { return c->GetName() == name; }));
    }
    bool Selected(std::string_view name) { return OnPage<ui::COptionUI>(name)->IsSelected(); }
    std::string OnChip(int32_t endpoint, std::string_view property) {
        return chip->Value(endpoint, property).value_or("(none)");
    }
    Json::Value Saved() {
        return profiles::CJsonFile().Read(device->Model().GetProfileName())["Device"][0];
    }
    std::vector<int> SavedRow(const char* table, int row) {
        const Json::Value saved = Saved();
        std::vector<int> bands;
        for (const Json::Value& band : saved[table][row])
            bands.push_back(band["value"].asInt());
        return bands;
    }
    // Answers the next message box and returns its text.
    void CatchMessages() {
        ui::HeadlessWindowHost::SetModalHandler([this](ui::CWindowWnd& w) {
            auto& box = static_cast<ui::WindowImplBase&>(w);
            told.push_back(box.FindControl("MessageText")->GetText());
            testsupport::UiDriver(box).Click("confirm_btn");
        });
    }

    testsupport::TempEnv tempEnv;
    fs::path folder = tempEnv.Root() / "vhid";
    testsupport::UiHarness ui;
    app::HeadlessDesktop desktop;
    app::MainWndEnvironment env;
    std::unique_ptr<app::CMainWnd> wnd;
    std::unique_ptr<sim::SimulatedDevice> headset;
    CNorvalisDO6533Device* device = nullptr;
    SimulatedConfLib* chip = nullptr;
    std::vector<std::string> told;
};

TEST_F(HeadsetPageTest, ThePanelsAreOnThePageAndShowTheProfile) {
    StartWithHeadset();
    auto* voice = OnPage<audio::panels::CVoice6533ControlUI>("Voice6533ControlItem");
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->IsVisible());
    ASSERT_NE(OnPage("MagicControlItem"), nullptr);
    const Json::Value system = Saved()["SystemSetStages"];
    EXPECT_EQ(voice->GetSelectedEqOption(), system["EqType"].asInt());
    EXPECT_EQ(Selected("6533_MicIn_option"), device->AudioValues().system.micInSelect == 1);
    // The chip's own effects are reached: no note about them.
    EXPECT_FALSE(OnPage("headset_effects_notice")->IsVisible());
    device->UseAudioLibrary(std::make_unique<audio::AbsentConfLib>());
    EXPECT_TRUE(OnPage("headset_effects_notice")->IsVisible());
    // Without the headset's sound card the microphone does not "still apply":
    // the note says what is kept and what keeps the microphone away.
    ui::CResourceManager* texts = ui::CResourceManager::GetInstance();
    std::string said = texts->GetText("audio_effects_kept");
    said.replace(said.find("%s"), 2, texts->GetText("audio_mic_no_card"));
    EXPECT_EQ(OnPage("headset_effects_notice_text")->GetText(), said);
    EXPECT_EQ(said.find(texts->GetText("audio_effects_not_applied")), std::string::npos);
}

TEST_F(HeadsetPageTest, PresetBandSwitchAndSavedEqualiserReachTheChipAndTheProfile) {
    StartWithHeadset();
    testsupport::UiDriver driver(*wnd);

    // A preset: all its bands go to the chip, its type and row to the file.
    ASSERT_TRUE(Click("6533_eq_option_2"));
    const std::vector<int> preset2 = {7, 11, 6, -3, -11, -1, 6, 13, 6, 13};
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(OnChip(kRender, "EQ_Slider" + std::to_string(j + 1)),
                  std::to_string(preset2[static_cast<size_t>(j)]))
            << j;
    EXPECT_EQ(OnChip(kRender, "Enable_EQ_GFX"), "1");
    EXPECT_EQ(Saved()["SystemSetStages"]["EqType"].asInt(), 2);
    EXPECT_EQ(SavedRow("EQHzValueInfo", 2), preset2);

    // A band moved: the chip plays it at once; the sound is now the user's own.
    ASSERT_TRUE(driver.Drag("6533_eq_hz_slider_3", 5)) << driver.LastError();
    EXPECT_EQ(OnChip(kRender, "EQ_Slider4"), "5");
    EXPECT_TRUE(Selected("6533_eq_option_13"));

    // Saved under a name: the file holds the name and the bands.
    ASSERT_TRUE(driver.Type("custom_eq_name_edit", "Raid")) << driver.LastError();
    ASSERT_TRUE(Click("hs_EQ_btn_save"));
    std::vector<int> custom = preset2;
    custom[3] = 5;
    EXPECT_EQ(Saved()["CustomEQNameInfo"][0]["Name"].asString(), "Raid");
    EXPECT_EQ(SavedRow("CustomEQHzValueInfo", 0), custom);
    EXPECT_EQ(Saved()["SystemSetStages"]["CustomEqSeletIndex"].asInt(), 0);

    // The same name again, in other letters: the user is told, nothing is added.
    CatchMessages();
    ASSERT_TRUE(driver.Type("custom_eq_name_edit", "RAID"));
    ASSERT_TRUE(Click("hs_EQ_btn_save"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], ui::CResourceManager::GetInstance()->GetText("message_text_5"));
    EXPECT_EQ(Saved()["CustomEQNameInfo"].size(), 1u);

    // The microphone switched off: muted on the chip and in the file.
    const bool wasOn = Selected("6533_MicIn_option");
    ASSERT_TRUE(Click("6533_MicIn_option"));
    EXPECT_EQ(Selected("6533_MicIn_option"), !wasOn);
    EXPECT_EQ(OnChip(kCapture, "MuteControl"), wasOn ? "1" : "0");
    EXPECT_EQ(Saved()["SystemSetStages"]["MicInSelect"].asInt(), wasOn ? 0 : 1);

    // The voice changer: its own page, its own properties.
    ASSERT_TRUE(Click("magic_Op_tab"));
    if (!Selected("magic_enable_option")) {
        ASSERT_TRUE(Click("magic_enable_option"));
    }
    ASSERT_TRUE(Click("magic_option_4"));
    EXPECT_EQ(OnChip(kCapture, "MagicVoice_Selection"), "3");
    EXPECT_EQ(Saved()["SystemSetStages"]["MagicType"].asInt(), 4);
    EXPECT_TRUE(told.size() == 1u) << "no other message";
}

TEST_F(HeadsetPageTest, ASwitchTheChipRefusesGoesBack) {
    StartWithHeadset();
    const Json::Value before = Saved()["SystemSetStages"];
    const bool micOn = Selected("6533_MicIn_option");
    const bool monitorOn = Selected("6533_MicMoniter_option");
    chip->FailNext("MuteControl", PropertyOp::Set, PropertyResult::Failed);
    chip->FailNext("AAMuteControl", PropertyOp::Set, PropertyResult::Failed);
    ASSERT_TRUE(Click("6533_MicIn_option"));
    ASSERT_TRUE(Click("6533_MicMoniter_option"));
    EXPECT_EQ(Selected("6533_MicIn_option"), micOn);
    EXPECT_EQ(Selected("6533_MicMoniter_option"), monitorOn);
    EXPECT_EQ(Saved()["SystemSetStages"], before);
    // Taken the next time.
    ASSERT_TRUE(Click("6533_MicIn_option"));
    EXPECT_EQ(Selected("6533_MicIn_option"), !micOn);
    EXPECT_EQ(Saved()["SystemSetStages"]["MicInSelect"].asInt(), micOn ? 0 : 1);
}

TEST_F(HeadsetPageTest, TheAudioLibrarysNoticeIsShownOnceWhenTheHeadsetComes) {
    StartWithHeadset();
    auto failing = SimulatedConfLib::Headset();
    failing->SetInitResult(-1);
    device->UseAudioLibrary(std::move(failing));
    ASSERT_EQ(device->Headset().LastAudioNotice(), audio::AudioNotice::InitFailed);
    CatchMessages();
    // Unplugged and plugged back: the window tells the user, once.
    headset.reset();
    ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
    ui.Advance(0);
    Plug();
    ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
    ui.Advance(100);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], ui::CResourceManager::GetInstance()->GetText("audio_init_failed"));
    headset.reset();
    ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
    Plug();
    ASSERT_TRUE(wnd->DeviceManager().RunDiscoveryPass());
    ui.Advance(100);
    EXPECT_EQ(told.size(), 1u);
}

}  // namespace
