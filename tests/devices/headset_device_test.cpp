// The headset's page on the skin's own layout, against a simulated headset:
// what a lighting change makes the headset's lights show, what reaches its
// lighting record, and what a failure or a strange answer leaves.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "audio/panels/panel_classes.h"
#include "controls/device_picture.h"
#include "controls/picture_controls.h"
#include "device_page_fixture.h"
#include "devices/headset/norvalis_do6533_device.h"
#include "devices/page_classes.h"
#include "lighting/light_control.h"
#include "platform/clock.h"
#include "profiles/panel/device_profile_ui.h"
#include "sim/simulated_device.h"
#include "support/eventually.h"
#include "support/light_ticks.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "ui/builder.h"
#include "ui/resource_manager.h"

namespace devices::headset {
namespace {

namespace fs = std::filesystem;
namespace mem = sim::headset_memory;
using sim::Fault;
using sim::LedController;
using sim::LightRgb;
using sim::Region;

// Command codes that the fault injections below aim at: the settings read in
// AFailedReadKeepsTheRecord and the settings write in AWriteReportsDoneOnlyWhenTheHeadsetTookIt.
constexpr uint8_t kReadSettings = 0x05, kWriteSettings = 0x06;

// Resolves each tag of the headset layout by trying the class tables in turn. The first table that
// knows the tag wins, and whatever the picture-control table returns is the final answer.
class PageTags : public ui::IDialogBuilderCallback {
public:
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view tag) override {
        if (auto c = ui::CreateByTag(HeadsetControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(lighting::LightControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(profiles::DeviceProfileClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(audio::panels::AudioPanelClasses(), tag))
            return c;
        return ui::CreateByTag(controls::PictureControlClasses(), tag);
    }
};

// Each test gets a freshly built headset page in its own window and a simulated headset served on
// a socket under the temporary root. The page does not talk to that headset until ConnectAndSync
// connects it.
class HeadsetDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No sound card in a test: the audio functions are skipped.
        ::setenv("QUILLON_AUDIO", "none", 1);
        devicetest::LoadSkin();
        DevicePageSetup setup =
            DevicePageSetup::ForKind(catalog::Kind(catalog::DeviceKind::Headset));
        // Only the DeviceIdentity part of the setup's identity is replaced, with entry 10 of the
        // supported table; the rest stays as ForKind filled it.
        static_cast<catalog::DeviceIdentity&>(setup.identity) = catalog::kSupportedDevices[10];
        // Status reports from the page land here, so TheStatusNeverSaysWireless can count them.
        setup.powerItem = &power;
        devicetest::BuildPage(harness, tags, "XML_DEVICE_HEADSET", setup, "", window, device);
        ASSERT_NE(device, nullptr);

        // The folder is created only after the page is built, and the page is not connected during
        // SetUp.
        fs::create_directories(folder);
        auto served = sim::SimulatedDevice::Serve(sim::HeadsetModel(), folder / "hs.sock");
        ASSERT_TRUE(served) << served.error().message;
        headset = std::move(*served);
    }
    void TearDown() override {
        // The window, and the page inside it, is destroyed before ReleaseSkin, so the page's
        // controls go while the skin they were built from is still loaded.
        window.reset();
        devicetest::ReleaseSkin();
        ::unsetenv("QUILLON_AUDIO");
    }

    // Connects the page's command protocol to the simulated headset by cable, then lets the sync
    // it starts finish on the queue and the UI loop.
    void ConnectAndSync() {
        ASSERT_TRUE(device->Model().CommandProtocol().Connect(transport::ConnectionMode::Cable,
                                                              headset->CommandPath()));
        device->SyncFromDevice();
        Settle();
    }
    // What the page asked of the device is done, and its outcome shown.
    void Settle() { testsupport::Settle(harness.Loop(), *device); }
    // A change on the lighting panel, as the panel commits it: the code the
    // write reported.
    int Commit(const profiles::LightModeRecord& light) {
        // The panel's own order: parameters into the model, saved to the profile, and device files
        // reloaded before the settings write is queued.
        device->Headset().SetLightParams(light);
        device->Model().SaveProfileData();
        device->Headset().LoadDeviceFiles();
        // Outcome starts from -999, so that value comes back when the write's Done never ran.
        return devicetest::Outcome(harness, *device, [&](CommandQueue::Done done) {
            device->Headset().WriteProfileSettings(SettingsWrite{}, std::move(done));
        });
    }
    // Reads the lighting record again: 1 when it was read.
    int ReadState() {
        // If the callback never runs, ReadState returns -1, which no test expects.
        int read = -1;
        device->Headset().ReadLightState(RequestKind::Refresh,
                                         [&read](bool ok) { read = ok ? 1 : 0; });
        Settle();
        return read;
    }
    // The speed is in the panel's terms. Commit turns speed 2 into the record's 4 - 2 = 2.
    static profiles::LightModeRecord Static(uint8_t r, uint8_t g, uint8_t b, uint8_t level) {
        profiles::LightModeRecord light;
        light.selectItem = 3;  // static
        light.brightness = level;
        light.speed = 2;
        light.red = r;
        light.green = g;
        light.blue = b;
        return light;
    }
    // Whether every light of both controllers shows `colour`.
    bool AllShow(LightRgb colour) {
        // Returns false at the first light on either controller that differs. If both controllers
        // show no lights at all, it returns true.
        for (LedController c : {LedController::First, LedController::Second}) {
            for (const LightRgb& light : headset->Leds().Shown(c)) {
                if (light != colour)
                    return false;
            }
        }
        return true;
    }
    // With host lighting the headset takes the frames: the light thread makes
    // a pass on each tick.
    void Ticks(int n) { ASSERT_TRUE(testsupport::AdvanceLightTicks(harness.Clock(), *device, n)); }
    // Reads the simulator's settings memory directly, not through the page, so it shows what the
    // headset really holds.
    std::vector<uint8_t> Record() {
        return headset->Core().ReadRegion(Region::Settings, 0, mem::kRecordBytes);
    }

    testsupport::TempEnv env;
    testsupport::UiHarness harness;
    std::unique_ptr<testsupport::TestWindow> window;
    PageTags tags;
    devicetest::PowerItem power;
    CNorvalisDO6533Device* device = nullptr;
    fs::path folder = env.Root() / "vhid";
    std::unique_ptr<sim::SimulatedDevice> headset;
};

// The page is expected to have 13 light buttons and 10 light mode values.
TEST_F(HeadsetDeviceTest, ThePageHasItsThirteenLightsAndItsPanels) {
    for (int i = 0; i < 13; ++i)
        EXPECT_NE(device->GetLightButton(i), nullptr) << i;
    for (const char* name :
         {"DeviceProfileItem", "LightControlItem", "deng_Op_tab", "6533_voice_Op_tab",
          "magic_Op_tab", "Virtual7.1_Op_tab", "headset_voice_page", "headset_magic_page",
          "Voice6533ControlItem", "MagicControlItem", "6533_eq_hz_slider_9", "magic_option_4"})
        EXPECT_NE(window->FindControl(name), nullptr) << name;
    EXPECT_EQ(device->GetLightingPanel(),
              dynamic_cast<ILightingPanel*>(window->FindControl("LightControlItem")));
    EXPECT_EQ(device->Headset().LightModeValues().size(), 10u);
}

TEST_F(HeadsetDeviceTest, ALightingChangeShowsOnTheHeadsetsLights) {
    ConnectAndSync();
    ASSERT_EQ(Commit(Static(255, 0, 0, 4)), 1);
    // Full red at full intensity is 254, which the headset takes as 247.
    Ticks(4);
    // The colour is applied on the light thread after the ticks, hence the polling. No report may
    // have been refused on the way.
    ASSERT_TRUE(testsupport::Eventually([&] { return AllShow({247, 0, 0}); }));
    EXPECT_EQ(headset->Leds().ReportsRefused(), 0u);

    ASSERT_EQ(Commit(Static(0, 0, 255, 2)), 1);
    Ticks(4);
    // Blue 255 at brightness 2 is expected as 255 * 135 / 256 = 134 after integer division.
    ASSERT_TRUE(testsupport::Eventually([&] { return AllShow({0, 0, 255 * 135 / 256}); }));

    // What the headset keeps: the static mode's value, brightness, speed as
    // the device counts it, and the colour.
    const std::vector<uint8_t> record = Record();
    EXPECT_EQ(record[mem::kMode], 3);
    EXPECT_EQ(record[mem::kBrightness], 2);
    EXPECT_EQ(record[mem::kSpeed], 4 - 2);
    EXPECT_EQ(record[mem::kBlue], 255);
}

TEST_F(HeadsetDeviceTest, ItsLightsMakeOnePassPerTimerTick) {
    ConnectAndSync();
    // Breathing takes a step every 8, 4 or 1 passes at speed 0, 2 or 4.
    struct Case {
        uint8_t speed;
        int ticks;
        size_t step;
    };
    // Steps follow from the ticks: 40 passes at one step each give step 40, at one per 4 passes
    // give 10, and at one per 8 passes give 5.
    for (const Case c : {Case{4, 40, 40}, Case{2, 40, 10}, Case{0, 40, 5}}) {
        // Another mode first: breathing starts at its beginning.
        ASSERT_EQ(Commit(Static(0, 0, 255, 4)), 1);
        profiles::LightModeRecord breathe = Static(0, 0, 255, 4);
        breathe.selectItem = 2;
        breathe.speed = c.speed;
        breathe.direction = 1;  // up the curve
        ASSERT_EQ(Commit(breathe), 1);
        Ticks(c.ticks);
        // The first light's intensity must equal the curve value at that step, scaled by 255/256.
        EXPECT_EQ(LedIntensity(device->Model().GetLedColour(0)),
                  kBreathingCurve[c.step] * 255 / 256)
            << "speed " << int(c.speed);
    }
}

TEST_F(HeadsetDeviceTest, TheFirstChangeKeepsTheBytesTheHeadsetHolds) {
    ConnectAndSync();
    ASSERT_EQ(Commit(Static(10, 20, 30, 4)), 1);
    const std::vector<uint8_t> record = Record();
    // The write is expected to merge into the record read at sync. Besides the direction, every
    // byte from kOwnFrom on must still hold the simulator's 0x60 + offset pattern.
    EXPECT_EQ(record[mem::kDirection], 1);  // the headset's own direction
    for (size_t at = mem::kOwnFrom; at < mem::kRecordBytes; ++at)
        EXPECT_EQ(record[at], 0x60 + at) << at;
    EXPECT_TRUE(headset->Core().Violations().empty());
}

TEST_F(HeadsetDeviceTest, WithHostLightingOffNoColoursAreSent) {
    ConnectAndSync();
    ASSERT_EQ(Commit(Static(0, 255, 0, 4)), 1);
    Ticks(4);
    ASSERT_TRUE(testsupport::Eventually([&] { return AllShow({0, 247, 0}); }));
    device->Model().SetHostLighting(false);
    harness.Clock().AdvanceUs(platform::kTimerTickUs);
    ASSERT_TRUE(testsupport::LightThreadRests(*device));
    // A command answered after the reports is the headset having taken them.
    device->Model().RefreshPowerStatus();
    Settle();
    const size_t taken = headset->Leds().ReportsTaken();
    // Only whole groups of twelve reports are expected, with none left partial when host lighting
    // went off.
    EXPECT_EQ(taken % 12, 0u);
    ASSERT_EQ(Commit(Static(255, 255, 255, 4)), 1);
    // Eight more ticks after committing white. The report count must not grow, and the lights must
    // keep the earlier green.
    harness.Clock().AdvanceUs(8 * platform::kTimerTickUs);
    ASSERT_TRUE(testsupport::LightThreadRests(*device));
    device->Model().RefreshPowerStatus();
    Settle();
    EXPECT_EQ(headset->Leds().ReportsTaken(), taken);
    EXPECT_TRUE(AllShow({0, 247, 0}));
}

TEST_F(HeadsetDeviceTest, AFailedReadKeepsTheRecord) {
    ConnectAndSync();
    // The light thread is stopped, then the record is copied. Each case below compares against
    // that copy.
    device->Model().StopLightThread();
    const LightStateRecord before = device->Headset().LightState();
    // A nonzero byte here means a read that erased the record would show as a difference.
    ASSERT_NE(before.bytes[mem::kOwnFrom], 0);
    struct Case {
        const char* what;
        Fault fault;
    };
    for (const Case& c : {Case{"no answer", Fault::NoAnswer}, Case{"refused", Fault::Rejected},
                          Case{"second error", Fault::SecondError}}) {
        headset->Core().InjectFault({c.fault, kReadSettings, 1, 1});
        EXPECT_EQ(ReadState(), 0) << c.what;
        EXPECT_EQ(device->Headset().LightState(), before) << c.what;
        // Faults are cleared so each case starts with a headset that answers normally.
        headset->Core().ClearFaults();
    }
    // With no connection at all, the read also reports 0 and leaves the record as it was.
    device->Model().CommandProtocol().Disconnect();
    EXPECT_EQ(ReadState(), 0);
    EXPECT_EQ(device->Headset().LightState(), before);
}

TEST_F(HeadsetDeviceTest, AWriteReportsDoneOnlyWhenTheHeadsetTookIt) {
    // Before ConnectAndSync the write's outcome is 0 and the headset has received nothing.
    EXPECT_EQ(Commit(Static(1, 2, 3, 4)), 0);  // not attached: nothing sent
    EXPECT_EQ(headset->Core().ReceivedCount(), 0u);
    ConnectAndSync();
    device->Model().StopLightThread();
    headset->Core().InjectFault({Fault::Rejected, kWriteSettings});
    // The rejection fails only the first write, with -102; the next identical write succeeds.
    EXPECT_EQ(Commit(Static(1, 2, 3, 4)), -102);
    EXPECT_EQ(Commit(Static(1, 2, 3, 4)), 1);
    // Neither the rejected write nor the successful one may leave a transfer open on the headset.
    EXPECT_FALSE(headset->Core().TransferOpen());
}

TEST_F(HeadsetDeviceTest, LevelsFromTheHeadsetOrTheProfileStayWithinTheirTables) {
    ConnectAndSync();
    device->Model().StopLightThread();
    const std::array<uint8_t, 3> strange = {0x01, 9, 200};  // mode 1, brightness 9, speed 200
    // The three bytes are written from offset 1 of the settings region, straight into the
    // simulator.
    headset->Core().WriteRegion(Region::Settings, 1, strange);
    ASSERT_EQ(ReadState(), 1);
    EXPECT_EQ(device->Headset().LightState().Mode(), 1);
    // Brightness 9 is expected back as 4, and speed 200 as 0.
    EXPECT_EQ(device->Headset().LightState().Brightness(), 4);
    EXPECT_EQ(device->Headset().LightState().Speed(), 0);

    // Out-of-range values from the profile side: level 250 and speed 99.
    profiles::LightModeRecord light = Static(9, 9, 9, 250);
    light.speed = 99;
    ASSERT_EQ(Commit(light), 1);
    EXPECT_EQ(device->Model().GetLightParams().brightness, 4);
    EXPECT_EQ(device->Headset().LightState().Speed(), 4);
    // Speed 99 ends up as 4 in the state, which the record stores as 4 - 4 = 0.
    EXPECT_EQ(Record()[mem::kSpeed], 0);
    EXPECT_EQ(Record()[mem::kBrightness], 4);
}

TEST_F(HeadsetDeviceTest, TheStatusNeverSaysWireless) {
    ConnectAndSync();
    device->Model().RefreshPowerStatus();
    Settle();
    ASSERT_EQ(power.calls, 1);
    // Only the first status byte is set, 0x01.
    EXPECT_EQ(power.shown, (std::array<uint8_t, 6>{0x01, 0, 0, 0, 0, 0}));
    // 0x1A is the status command here. When it gets no answer, the power item must not be told
    // anything, so the call count stays 1.
    headset->Core().InjectFault({Fault::NoAnswer, 0x1A});
    device->Model().RefreshPowerStatus();
    Settle();
    EXPECT_EQ(power.calls, 1);
}

TEST_F(HeadsetDeviceTest, AnEventCollectionThatDoesNotOpenLeavesNoThreadBehind) {
    using Slot = DeviceModel::EventSlot;
    // Opening at a socket that does not exist fails, yet the cable slot's event thread is left
    // running until CloseEventCollection stops it.
    EXPECT_FALSE(device->Model().OpenEventCollection((folder / "gone.sock").string(), Slot::Cable));
    EXPECT_FALSE(device->Model().IsEventCollectionOpen(Slot::Cable));
    EXPECT_TRUE(device->Model().IsEventThreadRunning(Slot::Cable));
    device->Model().CloseEventCollection(Slot::Cable);
    EXPECT_FALSE(device->Model().IsEventThreadRunning(Slot::Cable));
    // The real collection opens afterwards.
    EXPECT_TRUE(device->Model().OpenEventCollection(headset->EventPath(), Slot::Cable));
    device->Model().CloseEventCollection(Slot::Cable);
}

}  // namespace
}  // namespace devices::headset
