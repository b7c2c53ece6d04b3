// The mouse's page on the skin's own layout, against the simulated mouse on
// its cable and through its receiver: what the page shows, what a change on
// it sends, and what a failure leaves.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "controls/device_picture.h"
#include "controls/picture_controls.h"
#include "device_page_fixture.h"
#include "devices/mouse/mouse_effects.h"
#include "devices/mouse/norvalis_mouse_device.h"
#include "devices/page_classes.h"
#include "keys/key_set_control.h"
#include "lighting/light_control.h"
#include "macros/panel/macro_control.h"
#include "profiles/json_file.h"
#include "profiles/panel/device_profile_ui.h"
#include "profiles/profile_paths.h"
#include "shooting/shoot_control.h"
#include "sim/simulated_device.h"
#include "support/light_ticks.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "ui/builder.h"
#include "ui/controls.h"
#include "ui/resource_manager.h"

namespace devices::mouse {
namespace {

namespace fs = std::filesystem;
using sim::Fault;
using sim::Link;
using sim::Region;

// Command codes as the mouse knows them, written out.
constexpr uint8_t kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kWriteSettings = 0x06,
                  kWriteKeys = 0x09, kWriteMacros = 0x15, kLinkCheck = 0xAA;

// The builder callback tries each control class table in turn and returns the first control made
// for the tag; any tag the others do not make falls through to the picture controls.
class PageTags : public ui::IDialogBuilderCallback {
public:
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view tag) override {
        if (auto c = ui::CreateByTag(MouseControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(keys::KeySetControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(lighting::LightControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(profiles::DeviceProfileClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(macros::MacroControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(shooting::ShootControlClasses(), tag))
            return c;
        return ui::CreateByTag(controls::PictureControlClasses(), tag);
    }
};

// Each test runs twice, once with the mouse on its cable and once through its receiver.
class MouseDeviceTest : public ::testing::TestWithParam<Link> {
protected:
    // Loads the skin and builds the mouse page with the identity of the link under test. It then
    // serves a simulated mouse on two socket paths in the temporary folder.
    void SetUp() override {
        devicetest::LoadSkin();
        DevicePageSetup setup = DevicePageSetup::ForKind(catalog::Kind(catalog::DeviceKind::Mouse));
        // The cast to the base reference assigns only the DeviceIdentity part of setup.identity,
        // leaving the rest as ForKind set it.
        static_cast<catalog::DeviceIdentity&>(setup.identity) = devicetest::CommandIdentity(
            GetParam() == Link::Receiver ? catalog::DeviceType::MouseReceiver
                                         : catalog::DeviceType::MouseCable);
        devicetest::BuildPage(harness, tags, "XML_DEVICE_MOUSE", setup, "2026_12_13_10_00_00_000",
                              window, device);
        ASSERT_NE(device, nullptr);

        fs::create_directories(folder);
        // Both links are served in every run; ConnectAndSync picks the one the parameter names.
        auto served = sim::SimulatedDevice::ServeBothLinks(sim::MouseModel(), folder / "ms.sock",
                                                           folder / "rx.sock");
        ASSERT_TRUE(served) << served.error().message;
        mouse = std::move(*served);
    }
    // The window goes first, while the skin it was built from is still loaded.
    void TearDown() override {
        window.reset();
        devicetest::ReleaseSkin();
    }

    // Connects in the mode the parameter names and reads the mouse into the page. It then stops
    // the light thread, which the tests that need lighting start again themselves. Clearing the
    // log last means Sequence and ReceivedCount see only what the test itself sends.
    void ConnectAndSync() {
        const bool receiver = GetParam() == Link::Receiver;
        ASSERT_TRUE(device->Model().CommandProtocol().Connect(
            receiver ? transport::ConnectionMode::Receiver : transport::ConnectionMode::Cable,
            mouse->CommandPath(GetParam())));
        device->SyncFromDevice();
        Settle();
        device->Model().StopLightThread();
        mouse->Core().ClearLog();
    }
    // What the page asked of the mouse is done, and its outcome shown.
    void Settle() { testsupport::Settle(harness.Loop(), *device); }
    // Runs a write that takes a Done callback and returns the code that callback reported. In
    // these tests that is 1 for success, -102 for a refused write and 0 when the end command went
    // unanswered.
    template <typename Write>
    int Outcome(Write write) {
        return devicetest::Outcome(harness, *device, write);
    }
    int WriteSettings() {
        return Outcome([&](CommandQueue::Done done) {
            device->Mouse().WriteProfileSettings(SettingsWrite{}, std::move(done));
        });
    }
    // Command codes in arrival order, with link checks dropped and back-to-back repeats merged.
    // For example, begin, settings, settings, end reads as {0x01, 0x06, 0x02}.
    std::vector<uint8_t> Sequence() {
        std::vector<uint8_t> codes;
        for (const sim::LoggedFrame& f : mouse->Core().ReceivedFrames()) {
            if (f.Command() != kLinkCheck && (codes.empty() || codes.back() != f.Command()))
                codes.push_back(f.Command());
        }
        return codes;
    }
    // Slot n's settings block starts n * kSlotStride bytes into the settings region.
    std::vector<uint8_t> Block(size_t slot = 0) {
        return mouse->Core().ReadRegion(Region::Settings, slot * kSlotStride, kBlockSize);
    }
    // The nine bytes of stage `i` in the mouse's slot 0 block.
    std::vector<uint8_t> StageBytes(size_t i) {
        const std::vector<uint8_t> b = Block();
        // Converted to ptrdiff_t for iterator arithmetic; each stage is kStageBytes wide after
        // kStages.
        const auto at = static_cast<std::ptrdiff_t>(block_offset::kStages + i * kStageBytes);
        return {b.begin() + at, b.begin() + at + kStageBytes};
    }
    // dynamic_cast gives null both for a missing name and for a control of another type.
    template <class T>
    T* Control(std::string_view name) {
        return dynamic_cast<T*>(window->FindControl(name));
    }
    template <class T>
    T* Control(std::string_view prefix, int n) {
        // Builds names such as "DPI_slider_3" from a prefix and an index.
        return Control<T>(std::string(prefix) + std::to_string(n));
    }
    // Each breach the simulated mouse logged becomes a non-fatal failure naming the breach and its
    // command.
    void ExpectNoViolations() {
        for (const sim::Violation& v : mouse->Core().Violations())
            ADD_FAILURE() << sim::BreachName(v.breach) << " command " << int(v.command);
    }

    // Members are built in declaration order, so env exists before folder is set from env.Root();
    // mouse, declared last, is destroyed first.
    testsupport::TempEnv env;
    testsupport::UiHarness harness;
    std::unique_ptr<testsupport::TestWindow> window;
    PageTags tags;
    CNorvalisMouseDevice* device = nullptr;
    fs::path folder = env.Root() / "vhid";
    std::unique_ptr<sim::SimulatedDevice> mouse;
};

// The page must show 11 key buttons, 14 lights, every stage control for each of the kStageControls
// rows, and each named control.
TEST_P(MouseDeviceTest, ThePageHasItsButtonsLightsAndEveryNamedControl) {
    int keys = 0;
    // Not every key position has a button, so only the positions that do are counted.
    for (int p = 0; p < device->GetKeyCount(); ++p)
        keys += device->GetKeyButton(p) != nullptr ? 1 : 0;
    EXPECT_EQ(keys, 11);
    for (int l = 0; l < 14; ++l)
        EXPECT_NE(device->GetLightButton(l), nullptr) << l;
    for (int i = 0; i < kStageControls; ++i) {
        for (const char* prefix :
             {"DPI_layout_", "DPI_enable_check_", "DPI_select_check_", "DPI_slider_", "DPI_edit_",
              "DPI_color_option_", "polling_rate_option_"})
            EXPECT_NE(Control<ui::CControlUI>(prefix, i), nullptr) << prefix << i;
    }
    for (const char* name :
         {"mouse_device_seting_layout", "mouse_option_layout", "mouse_device_seting_option_0",
          "mouse_device_seting_option_1", "pointer_speed_slider", "pointer_precision_check",
          "scrolls_page_check", "scroll_speed_slider", "double_click_slider", "device_tishi_info",
          "DeviceProfileItem", "LightControlItem", "MacroControlItem", "KeySetControlItem",
          "deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab"})
        EXPECT_NE(window->FindControl(name), nullptr) << name;
}

// After connecting, the limits and the button map come from the mouse. In the map, entries 3 and 4
// are swapped, and sliderMax 63 becomes the slider's maximum.
TEST_P(MouseDeviceTest, ConnectingReadsTheLimitsAndShowsTheProfilesStages) {
    ConnectAndSync();
    EXPECT_EQ(device->Mouse().Limits(), (DeviceLimits{12, 2048, 0x3325, 50, 63, 100}));
    EXPECT_EQ(device->Mouse().Buttons(), (ButtonMap{0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10}));
    auto* slider = Control<ui::CSliderUI>("DPI_slider_", 3);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMaxValue(), 63);
    // The default profile's stages, as slider values, and their DPI.
    const int sliders[] = {6, 14, 30, 52, 62};
    const char* dpis[] = {"400", "800", "1600", "3300", "5300"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Control<ui::CSliderUI>("DPI_slider_", i)->GetValue(), sliders[i]) << i;
        EXPECT_EQ(Control<ui::CControlUI>("DPI_edit_", i)->GetText(), dpis[i]) << i;
    }
    // The mouse's own active stage (1) and its lighting came from its block.
    EXPECT_EQ(device->Mouse().GetActiveStage(), 1);
    EXPECT_TRUE(Control<ui::COptionUI>("DPI_select_check_", 1)->IsSelected());
    EXPECT_FALSE(Control<ui::COptionUI>("DPI_select_check_", 0)->IsSelected());
    // The light mode value 2 from the block becomes item 2. Stage 2's blue colour shows on its
    // colour option as 0xFF0000FF.
    EXPECT_EQ(device->Model().GetLightParams().selectItem, 2) << "mode value 2 is item 2";
    EXPECT_EQ(device->Model().GetLightParams().speed, 3);
    EXPECT_EQ(device->Model().GetLightParams().red, 0xFF);
    EXPECT_EQ(Control<ui::CControlUI>("DPI_color_option_", 2)->GetBkColor(), 0xFF0000FFu);
    // The report rate option is also selected from the block.
    EXPECT_TRUE(Control<ui::COptionUI>("polling_rate_option_", 3)->IsSelected());
}

// The logo shows its light beside the lighting controls only, like every
// other light of the picture.
TEST_P(MouseDeviceTest, TheLogoIsLitOnlyOnTheLightingPage) {
    // Every LED is set to intensity 200. The logo shows it only while the lighting page is current
    // and shows 0 on the other three pages.
    ConnectAndSync();
    auto* logo = dynamic_cast<ui::CDeviceKeyButtonUI*>(window->FindControl("light_14"));
    ASSERT_NE(logo, nullptr);
    for (int l = 0; l < device->Model().GetLightCount(); ++l)
        device->Model().SetLedColour(l, PackLed(0x10, 0x20, 0x30, 200));
    device->SetFunctionPage(FunctionPage::Lighting);
    device->PresentFrame();
    EXPECT_EQ(logo->GetLightAlpha(), 200);
    for (FunctionPage page : {FunctionPage::Keys, FunctionPage::Macros, FunctionPage::System}) {
        device->SetFunctionPage(page);
        device->PresentFrame();
        EXPECT_EQ(logo->GetLightAlpha(), 0) << static_cast<int>(page);
    }
}

// A stage the mouse says is active is on, whatever the profile said.
TEST_P(MouseDeviceTest, TheStageTheMouseWorksAtIsShownOn) {
    // Stage 1 is switched off locally even though the mouse works at it. A refresh turns it back
    // on in both the mouse's copy and the profile, and its controls show it enabled and selected.
    ConnectAndSync();
    ASSERT_EQ(device->Mouse().GetActiveStage(), 1);
    std::vector<profiles::DpiStageRecord> stages = device->Mouse().GetDpiStages();
    ASSERT_GT(stages.size(), 1u);
    stages[1].enabled = 0;
    device->Mouse().SetDpiStages(stages);

    device->RefreshFromDevice();
    Settle();
    EXPECT_EQ(device->Mouse().GetDpiStages()[1].enabled, 1);
    EXPECT_EQ(device->Mouse().Profile().GetDpiStages()[1].enabled, 1);
    EXPECT_TRUE(Control<ui::COptionUI>("DPI_enable_check_", 1)->IsSelected());
    EXPECT_TRUE(Control<ui::CControlUI>("DPI_layout_", 1)->IsEnabled());
    EXPECT_TRUE(Control<ui::COptionUI>("DPI_select_check_", 1)->IsSelected());
}

// Choosing slider value 40 for stage 2 shows 2100 and writes the stage's nine bytes. Byte 0 is on,
// byte 2 is X = 40, byte 4 keeps Y at 30, and the last three bytes are the stage's colour. It goes
// out as begin, settings, end.
TEST_P(MouseDeviceTest, ASlidOrTypedStageGoesToTheMouseAsSliderValue) {
    ConnectAndSync();
    Control<ui::CSliderUI>("DPI_slider_", 2)->SetValue(40);
    device->OnSettingsControl("DPI_slider_2", 2, SettingsChange::Chosen);
    Settle();
    EXPECT_EQ(Control<ui::CControlUI>("DPI_edit_", 2)->GetText(), "2100");
    EXPECT_EQ(StageBytes(2), (std::vector<uint8_t>{1, 0, 40, 0, 30, 0, 0x00, 0x00, 0xFF}))
        << "Y stays as the profile holds it";
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kWriteSettings, kEnd}));

    // Typed: 5400 is no step of the sensor; the slider takes the step below.
    Control<ui::CControlUI>("DPI_edit_", 4)->SetText("5400");
    device->OnSettingsControl("DPI_edit_4", 4, SettingsChange::Chosen);
    Settle();
    EXPECT_EQ(Control<ui::CSliderUI>("DPI_slider_", 4)->GetValue(), 62);
    EXPECT_EQ(Control<ui::CControlUI>("DPI_edit_", 4)->GetText(), "5300");
    EXPECT_EQ(StageBytes(4)[2], 62);
    // An empty edit becomes step 0, which is shown as 100.
    Control<ui::CControlUI>("DPI_edit_", 0)->SetText("");
    device->OnSettingsControl("DPI_edit_0", 0, SettingsChange::Chosen);
    Settle();
    EXPECT_EQ(StageBytes(0)[2], 0) << "an empty edit is the lowest step";
    EXPECT_EQ(Control<ui::CControlUI>("DPI_edit_", 0)->GetText(), "100");

    // While the slider moves only the number follows; nothing is sent.
    mouse->Core().ClearLog();
    Control<ui::CSliderUI>("DPI_slider_", 1)->SetValue(49);
    device->OnSettingsControl("DPI_slider_1", 1, SettingsChange::Dragging);
    EXPECT_EQ(Control<ui::CControlUI>("DPI_edit_", 1)->GetText(), "2700");
    EXPECT_EQ(mouse->Core().ReceivedCount(), 0u);

    // The profile file stores the slider value, 40, not the DPI.
    const Json::Value saved = profiles::CJsonFile().Read(
        *profiles::ProfileFilePath("mouse", device->Model().GetCurrentProfileName()));
    EXPECT_EQ(saved["Device"][0]["DPIStages"]["StageDPIs"][2]["StageDPIX"].asInt(), 40);
    ExpectNoViolations();
}

// With only three stages given, choosing stage 2 pads the list to five in both the mouse and the
// profile. The block's active stage becomes 2, only option 2 is selected, and its enable check is
// disabled.
TEST_P(MouseDeviceTest, ChoosingAStageMakesItActiveAndKeepsFiveStages) {
    ConnectAndSync();
    device->Mouse().SetDpiStages(
        {{1, 0, 6, 6, 255, 0, 0}, {1, 0, 14, 14, 0, 255, 0}, {1, 0, 30, 30, 0, 0, 255}});
    device->UpdatePage();
    Control<ui::COptionUI>("DPI_select_check_", 2)->Selected(true, false);
    device->OnSettingsControl("DPI_select_check_2", 2, SettingsChange::Chosen);
    Settle();
    EXPECT_EQ(device->Mouse().GetDpiStages().size(), 5u);
    EXPECT_EQ(device->Mouse().Profile().GetDpiStages().size(), 5u);
    EXPECT_EQ(Block()[block_offset::kActiveStage], 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Control<ui::COptionUI>("DPI_select_check_", i)->IsSelected(), i == 2) << i;
    // The active stage cannot be switched off.
    EXPECT_FALSE(Control<ui::CControlUI>("DPI_enable_check_", 2)->IsEnabled());
    EXPECT_TRUE(Control<ui::CControlUI>("DPI_enable_check_", 1)->IsEnabled());
}

// Stages 0 to 2 are on and 3 to 4 are off, with stage 3 active. Switching stages off one by one
// leaves stage 1 as the last one on, and its switch locks. Switching stage 3 on, the active one,
// locks its switch too.
TEST_P(MouseDeviceTest, TheLastStageThatIsOnCannotBeSwitchedOff) {
    ConnectAndSync();
    // The mouse may name a stage that is off as its active one.
    device->Mouse().SetDpiStages({{1, 0, 6, 6, 255, 0, 0},
                                  {1, 0, 14, 14, 0, 255, 0},
                                  {1, 0, 30, 30, 0, 0, 255},
                                  {0, 0, 52, 52, 0, 0, 0},
                                  {0, 0, 62, 62, 0, 0, 0}});
    device->Mouse().SetActiveStage(3);
    device->UpdatePage();
    // Sets the option's state, hands the change to the page as a chosen setting, and waits for it
    // to be sent.
    auto set = [&](int i, bool on) {
        Control<ui::COptionUI>("DPI_enable_check_", i)->Selected(on, false);
        device->OnSettingsControl("DPI_enable_check_" + std::to_string(i), i,
                                  SettingsChange::Chosen);
        Settle();
    };
    set(2, false);
    EXPECT_FALSE(Control<ui::CControlUI>("DPI_layout_", 2)->IsEnabled());
    EXPECT_FALSE(Control<ui::CControlUI>("DPI_slider_", 2)->IsEnabled());
    EXPECT_EQ(StageBytes(2)[0], 0);
    EXPECT_TRUE(Control<ui::CControlUI>("DPI_enable_check_", 1)->IsEnabled());
    // The next-to-last stage off: the remaining one's switch is disabled.
    set(0, false);
    EXPECT_FALSE(Control<ui::CControlUI>("DPI_enable_check_", 1)->IsEnabled());
    // Stage 3 is active but off, so its switch stays usable and it can be turned on.
    EXPECT_TRUE(Control<ui::CControlUI>("DPI_enable_check_", 3)->IsEnabled());
    // Another stage on: both can be switched off again, but the active one.
    set(4, true);
    EXPECT_TRUE(Control<ui::CControlUI>("DPI_enable_check_", 1)->IsEnabled());
    EXPECT_TRUE(Control<ui::CControlUI>("DPI_enable_check_", 4)->IsEnabled());
    EXPECT_TRUE(Control<ui::CControlUI>("DPI_layout_", 4)->IsEnabled());
    EXPECT_EQ(StageBytes(4)[0], 1);
    set(3, true);
    EXPECT_FALSE(Control<ui::CControlUI>("DPI_enable_check_", 3)->IsEnabled());
}

// Option 4 writes a report rate of 4. Option 9 does not exist, so rate 0 is written and option 0
// is selected.
TEST_P(MouseDeviceTest, ReportRateAndPointerSettings) {
    ConnectAndSync();
    device->OnSettingsControl("polling_rate_option_4", 4, SettingsChange::Chosen);
    Settle();
    EXPECT_EQ(Block()[block_offset::kReportRate], 4);
    EXPECT_TRUE(Control<ui::COptionUI>("polling_rate_option_", 4)->IsSelected());
    device->OnSettingsControl("polling_rate_option_9", 9, SettingsChange::Chosen);
    Settle();
    EXPECT_EQ(Block()[block_offset::kReportRate], 0) << "an option it has not: the first";
    EXPECT_TRUE(Control<ui::COptionUI>("polling_rate_option_", 0)->IsSelected());

    // Pointer settings go to the profile only.
    mouse->Core().ClearLog();
    Control<ui::CSliderUI>("pointer_speed_slider")->SetValue(17);
    device->OnSettingsControl("pointer_speed_slider", -1, SettingsChange::Chosen);
    Settle();
    Control<ui::COptionUI>("scrolls_page_check")->Selected(true, false);
    device->OnSettingsControl("scrolls_page_check", -1, SettingsChange::Chosen);
    Settle();
    EXPECT_EQ(mouse->Core().ReceivedCount(), 0u);
    EXPECT_EQ(device->Mouse().Profile().GetMouseSystem().pointerSpeed, 17);
    EXPECT_EQ(device->Mouse().Profile().GetMouseSystem().scrollPage, 1);
    EXPECT_EQ(device->Mouse().Profile().GetMouseSystem().reportStage, 0);
}

// Item 12 is past the mouse's list of mode values, so the value of entry 0 is written; item 7
// writes entry 7.
TEST_P(MouseDeviceTest, LightModesBeyondTheBlockSendTheFirstModesValue) {
    ConnectAndSync();
    profiles::LightModeRecord light = device->Model().GetLightParams();
    light.selectItem = 12;
    device->Mouse().SetLightParams(light);
    ASSERT_EQ(WriteSettings(), 1);
    EXPECT_EQ(Block()[block_offset::kMode], device->Mouse().LightModeValues().at(0));
    light.selectItem = 7;
    device->Mouse().SetLightParams(light);
    ASSERT_EQ(WriteSettings(), 1);
    EXPECT_EQ(Block()[block_offset::kMode], device->Mouse().LightModeValues().at(7));
}

// A refused settings write reports -102 and still ends the transfer. When the end command gets no
// answer, the write reports 0.
TEST_P(MouseDeviceTest, AWriteTheMouseRefusesIsReportedAsFailed) {
    ConnectAndSync();
    mouse->Core().InjectFault({.fault = Fault::Rejected, .command = kWriteSettings});
    EXPECT_EQ(WriteSettings(), -102);
    EXPECT_FALSE(mouse->Core().TransferOpen()) << "the transfer was ended";
    mouse->Core().InjectFault({.fault = Fault::NoAnswer, .command = kEnd});
    EXPECT_EQ(WriteSettings(), 0);
}

// A status error on the info read ends the transfer right after it (begin, info, end). The slider
// keeps the maximum of 63 read at connect.
TEST_P(MouseDeviceTest, AFailedLimitsReadEndsTheTransferAndKeepsTheRanges) {
    ConnectAndSync();
    mouse->Core().InjectFault({.fault = Fault::StatusError, .command = kInfo});
    device->SyncFromDevice();
    Settle();
    device->Model().StopLightThread();
    EXPECT_FALSE(mouse->Core().TransferOpen());
    const std::vector<uint8_t> sequence = Sequence();
    ASSERT_GE(sequence.size(), 3u);
    EXPECT_EQ((std::vector<uint8_t>(sequence.begin(), sequence.begin() + 3)),
              (std::vector<uint8_t>{kBegin, kInfo, kEnd}));
    EXPECT_EQ(device->Mouse().Limits().sliderMax, 63);
    EXPECT_EQ(Control<ui::CSliderUI>("DPI_slider_", 0)->GetMaxValue(), 63);
}

// Macros of the given event counts in "macro.config"; buttons use them by number.
void WriteMacroFiles(const fs::path& folder, const std::vector<size_t>& events) {
    fs::create_directories(folder);
    Json::Value index;
    for (size_t m = 0; m < events.size(); ++m) {
        Json::Value info;
        info["MacroName"] = "macro " + std::to_string(m);
        info["Guid"] = "00000000-0000-0000-0000-00000000000" + std::to_string(m);
        index["MacroInfo"].append(info);
        Json::Value doc;
        for (size_t e = 0; e < events[m]; ++e) {
            Json::Value ev;
            ev["Action"] = e % 2 == 0 ? "down" : "up";
            ev["Button"] = 4;
            ev["Delay"] = "50";
            ev["Type"] = 10;
            doc["Events"].append(ev);
        }
        ASSERT_TRUE(profiles::CJsonFile().Write(folder / (info["Guid"].asString() + ".mac"), doc));
    }
    ASSERT_TRUE(profiles::CJsonFile().Write(folder / "macro.config", index));
}

// Three macros of 3, 5 and 7 events. Forward, position 3, uses macro 2 and back, position 4, uses
// macro 0; GetMacroList lists them as used, {2, 0}.
TEST_P(MouseDeviceTest, EachButtonPlaysTheMacroItWasGiven) {
    ConnectAndSync();
    WriteMacroFiles(device->Model().UserFolder(), {3, 5, 7});
    std::vector<profiles::KeyAssignEntry> keys = device->Mouse().GetKeyList();
    ASSERT_EQ(keys.size(), 11u);
    // Forward (position 3) uses macro 2, back (position 4) macro 0: the
    // image holds macro 2 first, and forward's code names place 0.
    keys[3].normal.type = kMacroKeyType;
    keys[3].normal.param1 = 2;
    keys[4].normal.type = kMacroKeyType;
    keys[4].normal.param1 = 0;
    device->Mouse().SetKeyList(keys);
    const std::vector<uint8_t> macros = device->Mouse().GetMacroList();
    EXPECT_EQ(macros, (std::vector<uint8_t>{2, 0}));
    std::vector<int> codes;
    auto note = [&codes](int code) { codes.push_back(code); };
    // Each write reports 1, and each is sent as info, begin, the write, end.
    ASSERT_EQ(device->Mouse().WriteMacros(macros, note), 0);
    device->Mouse().WriteKeyLayer(0, note);
    Settle();
    EXPECT_EQ(codes, (std::vector<int>{1, 1}));
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kInfo, kBegin, kWriteMacros, kEnd, kInfo, kBegin,
                                                kWriteKeys, kEnd}));
    // Byte 4 of the macro image is the macro count, and byte 20 holds the first record's event
    // count.
    const std::vector<uint8_t> image = mouse->Core().ReadRegion(Region::Macro, 0, 64);
    EXPECT_EQ(image[4], 2) << "two macros";
    EXPECT_EQ(image[20], 7) << "the first record is macro 2's seven events";
    // The key table holds three bytes per device index, so index 4 is at bytes 12 to 14, index 3
    // at 9 to 11, and index 11 at 33 to 35. Index 11 is the one entry no position maps to.
    const std::vector<uint8_t> table = mouse->Core().ReadRegion(Region::KeyTable, 0, 36);
    // Forward lies at device index 4, back at 3, in the mouse's own wiring.
    EXPECT_EQ((std::vector<uint8_t>(table.begin() + 12, table.begin() + 15)),
              (std::vector<uint8_t>{0x70, 0, 0}))
        << "forward: the image's first macro";
    EXPECT_EQ((std::vector<uint8_t>(table.begin() + 9, table.begin() + 12)),
              (std::vector<uint8_t>{0x70, 1, 0}))
        << "back: the image's second";
    EXPECT_EQ((std::vector<uint8_t>(table.begin() + 33, table.begin() + 36)),
              (std::vector<uint8_t>{0x30, 0xE9, 0x00}))
        << "a key without a position keeps its own code";
    ExpectNoViolations();
}

// In these event codes the low nibble is the slot and, after 0x11, the next nibble is the stage:
// 0x1125 is slot 5, stage 2. 0x1007 carries only a slot. 0x11F3 names stage 15, so the active
// stage stays at 2.
TEST_P(MouseDeviceTest, StageAndSlotEventsReachThePage) {
    ConnectAndSync();
    device->Mouse().OnEventCode(0x1125, DeviceModel::EventSlot::Cable);
    EXPECT_EQ(device->Mouse().CurrentSlot(), 5);
    EXPECT_EQ(device->Mouse().GetActiveStage(), 2);
    EXPECT_TRUE(Control<ui::COptionUI>("DPI_select_check_", 2)->IsSelected());
    device->Mouse().OnEventCode(0x1007, DeviceModel::EventSlot::Cable);
    EXPECT_EQ(device->Mouse().CurrentSlot(), 7);
    EXPECT_EQ(device->Mouse().GetActiveStage(), 2) << "0x10.. carries no stage";
    device->Mouse().OnEventCode(0x11F3, DeviceModel::EventSlot::Cable);
    EXPECT_EQ(device->Mouse().CurrentSlot(), 3);
    EXPECT_EQ(device->Mouse().GetActiveStage(), 2) << "a stage the mouse does not have";

    // From the mouse's own DPI button, through the event thread to the page.
    const auto slot = GetParam() == Link::Receiver ? DeviceModel::EventSlot::Receiver
                                                   : DeviceModel::EventSlot::Cable;
    ASSERT_TRUE(device->Model().OpenEventCollection(mouse->EventPath(GetParam()), slot));
    const uint16_t code = mouse->Core().SelectMouseStage(4);
    ASSERT_TRUE(mouse->SendConsumerKey(GetParam(), code));
    EXPECT_TRUE(harness.Loop().PumpUntil([&] { return device->Mouse().GetActiveStage() == 4; },
                                         platform::Millis(10000)));
    device->Model().CloseEventCollection(slot);
}

// The reactive mode (item 6) starts dark. After a press and then a stage change have arrived, one
// tick lights every light at kReactiveStep over the cable and leaves them at 0 through the
// receiver.
TEST_P(MouseDeviceTest, AButtonPressOnTheCableLightsThePictureInTheReactiveMode) {
    ConnectAndSync();
    profiles::LightModeRecord light = device->Model().GetLightParams();
    light.selectItem = 6;  // rise and fall on a press
    light.brightness = 4;
    light.speed = 4;
    device->Mouse().SetLightParams(light);
    device->Model().StartLightThread();
    testsupport::PresentAfterTicks(harness.Clock(), *device, 1);
    ASSERT_EQ(LedIntensity(device->Model().GetLedColour(0)), 0);

    const auto slot = GetParam() == Link::Receiver ? DeviceModel::EventSlot::Receiver
                                                   : DeviceModel::EventSlot::Cable;
    ASSERT_TRUE(device->Model().OpenEventCollection(mouse->EventPath(GetParam()), slot));
    ASSERT_TRUE(mouse->SendConsumerKey(GetParam(), 0x0403));
    // A stage change after it: once the page has it, the press came before.
    ASSERT_TRUE(mouse->SendConsumerKey(GetParam(), mouse->Core().SelectMouseStage(3)));
    // Events arrive in order, so seeing stage 3 means the press sent before it was handled too.
    ASSERT_TRUE(harness.Loop().PumpUntil([&] { return device->Mouse().GetActiveStage() == 3; },
                                         platform::Millis(10000)));
    testsupport::PresentAfterTicks(harness.Clock(), *device, 1);
    // The receiver does not report presses.
    const int expected = GetParam() == Link::Cable ? kReactiveStep : 0;
    for (int i = 0; i < device->GetLightCount(); ++i)
        EXPECT_EQ(LedIntensity(device->Model().GetLedColour(i)), expected) << i;
    device->Model().CloseEventCollection(slot);
    device->Model().StopLightThread();
}

// Button 1 is given type 0x10 with parameter 0x04. Only button 1 gets the reassigned mark, and its
// tooltip is the Key_Set text followed by the new function's name; button 5 shows its own
// function.
TEST_P(MouseDeviceTest, ButtonsSayWhatTheyDoAndWhetherTheyWereChanged) {
    ConnectAndSync();
    std::vector<profiles::KeyAssignEntry> keys = device->Mouse().GetKeyList();
    keys[1].normal.type = 0x10;
    keys[1].normal.param1 = 0x04;  // the right button clicks the middle one
    device->Mouse().SetKeyList(keys);
    device->MarkReassignedKeys();
    const auto text = [](std::string_view id) {
        return ui::CResourceManager::GetInstance()->GetText(id);
    };
    EXPECT_TRUE(device->GetKeyButton(1)->HasReassignedMark());
    EXPECT_FALSE(device->GetKeyButton(0)->HasReassignedMark());
    EXPECT_EQ(device->GetKeyButton(1)->GetToolTip(), text("Key_Set") + text("mouse_key_middle"));
    EXPECT_EQ(device->GetKeyButton(5)->GetToolTip(), text("Key_Set") + text("mouse_key_DPI_add"));
}

// The fourth byte shown is 1 through the receiver and 0 on the cable. The item is detached at the
// end because it lives on the test's stack.
TEST_P(MouseDeviceTest, PowerStatusSaysBatteryChargingAndTheLink) {
    ConnectAndSync();
    devicetest::PowerItem power;
    device->SetPowerItem(&power);
    device->Model().RefreshPowerStatus();
    Settle();
    ASSERT_GT(power.calls, 0);
    const uint8_t wireless = GetParam() == Link::Receiver ? 1 : 0;
    EXPECT_EQ(power.shown, (std::array<uint8_t, 6>{0x50, 0x01, 0x00, wireless, 0x00, 0x00}));
    device->SetPowerItem(nullptr);
}

// Names the two instances Cable and Receiver in the test output.
INSTANTIATE_TEST_SUITE_P(BothLinks, MouseDeviceTest, ::testing::Values(Link::Cable, Link::Receiver),
                         [](const auto& info) {
                             return info.param == Link::Cable ? "Cable" : "Receiver";
                         });

}  // namespace
}  // namespace devices::mouse
