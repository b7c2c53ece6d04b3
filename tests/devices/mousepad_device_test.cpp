// The mousepad's page on the skin's own layout, against a simulated mousepad:
// what it reads when it comes, what a lighting change writes, that it never
// receives colours, its status with the phone on its pad, and what a failure
// or a strange answer leaves.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "controls/device_picture.h"
#include "controls/picture_controls.h"
#include "device_page_fixture.h"
#include "devices/mousepad/norvalis_mousepad_device.h"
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

namespace devices::mousepad {
namespace {

namespace fs = std::filesystem;
namespace mem = sim::mousepad_memory;
using sim::Fault;
using sim::Region;

// Command codes as the mousepad knows them, written out.
constexpr uint8_t kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kReadSettings = 0x05,
                  kWriteSettings = 0x06, kLiveColours = 0x12, kStatus = 0x1A;

// Each tag is tried on the mousepad's classes, then the lighting, profile and picture classes; the
// first list that knows it makes the control.
class PageTags : public ui::IDialogBuilderCallback {
public:
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view tag) override {
        if (auto c = ui::CreateByTag(MousePadControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(lighting::LightControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(profiles::DeviceProfileClasses(), tag))
            return c;
        return ui::CreateByTag(controls::PictureControlClasses(), tag);
    }
};

class MousePadDeviceTest : public ::testing::Test {
protected:
    // The page is built first and must yield a device; the simulated mousepad is then served on a
    // socket under the temporary root and left unconnected, so each test picks when the page meets
    // it.
    void SetUp() override {
        devicetest::LoadSkin();
        DevicePageSetup setup =
            DevicePageSetup::ForKind(catalog::Kind(catalog::DeviceKind::MousePad));
        setup.powerItem = &power;
        devicetest::BuildPage(harness, tags, "XML_DEVICE_MOUSEPAD", setup, "", window, device);
        ASSERT_NE(device, nullptr);

        fs::create_directories(folder);
        auto served = sim::SimulatedDevice::Serve(sim::MousepadModel(), folder / "mp.sock");
        ASSERT_TRUE(served) << served.error().message;
        pad = std::move(*served);
    }
    void TearDown() override {
        // device stays null when building the page failed; the light thread is stopped before the
        // window and skin are released.
        if (device != nullptr)
            device->Model().StopLightThread();
        window.reset();
        devicetest::ReleaseSkin();
    }

    void Connect() {
        // An ASSERT inside a helper returns only from the helper, so a failed connect does not by
        // itself end the calling test.
        ASSERT_TRUE(device->Model().CommandProtocol().Connect(transport::ConnectionMode::Cable,
                                                              pad->CommandPath()));
    }
    void ConnectAndSync() {
        // Connect before syncing: the sync's reads are what the arrival test logs as Begin, Info,
        // End and two ReadSettings.
        Connect();
        device->SyncFromDevice();
        Settle();
    }
    // What the page asked of the device is done, and its outcome shown.
    void Settle() { testsupport::Settle(harness.Loop(), *device); }
    // A change on the lighting panel, as the panel commits it: the code the
    // write reported.
    int Commit(const profiles::LightModeRecord& light) {
        // Sets the lighting, saves the profile and loads the device files again before the write,
        // as the panel does; the code returned is the done callback's: 1 when taken, 0 when
        // detached, -102 when rejected.
        device->MousePad().SetLightParams(light);
        device->Model().SaveProfileData();
        device->MousePad().LoadDeviceFiles();
        return devicetest::Outcome(harness, *device, [&](CommandQueue::Done done) {
            device->MousePad().WriteProfileSettings(SettingsWrite{}, std::move(done));
        });
    }
    // Reads the lighting record again: 1 when it was read.
    int ReadState() {
        // -1 remains if the callback never ran before Settle returned.
        int read = -1;
        device->MousePad().ReadLightState(RequestKind::Refresh,
                                          [&read](bool ok) { read = ok ? 1 : 0; });
        Settle();
        return read;
    }
    // Colour fixed at 10, 20, 30 so a record's red byte can be checked without setting it.
    static profiles::LightModeRecord Mode(uint8_t mode, uint8_t level, uint8_t speed) {
        profiles::LightModeRecord light;
        light.selectItem = mode;
        light.brightness = level;
        light.speed = speed;
        light.red = 10;
        light.green = 20;
        light.blue = 30;
        return light;
    }
    std::vector<uint8_t> Record() {
        // Read from the simulator's memory, so it shows what the mousepad holds, not the page's
        // cached copy.
        return pad->Core().ReadRegion(Region::Settings, 0, mem::kRecordBytes);
    }
    std::vector<uint8_t> Commands() {
        std::vector<uint8_t> codes;
        // Command byte of each frame received since the last ClearLog, in order.
        for (const sim::LoggedFrame& f : pad->Core().ReceivedFrames())
            codes.push_back(f.Command());
        return codes;
    }
    // The mousepad takes no frames: a frame presented makes the picture's passes.
    void Present(int ticks) { testsupport::PresentAfterTicks(harness.Clock(), *device, ticks); }

    // env is declared first so it exists when folder is initialised from env.Root(); members are
    // built in declaration order and destroyed in reverse, so pad goes before folder and env.
    testsupport::TempEnv env;
    testsupport::UiHarness harness;
    std::unique_ptr<testsupport::TestWindow> window;
    PageTags tags;
    devicetest::PowerItem power;
    CNorvalisMousePadDevice* device = nullptr;
    fs::path folder = env.Root() / "vhid";
    std::unique_ptr<sim::SimulatedDevice> pad;
};

TEST_F(MousePadDeviceTest, ThePageHasItsFifteenLightsAndItsPanels) {
    // Fifteen lights, indices 0..14; index 15 gives null.
    for (int i = 0; i < 15; ++i)
        EXPECT_NE(device->GetLightButton(i), nullptr) << i;
    EXPECT_EQ(device->GetLightButton(15), nullptr);
    auto* profile =
        dynamic_cast<profiles::CDeviceProfileUI*>(window->FindControl("DeviceProfileItem"));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->GetDeviceKind(), catalog::DeviceKind::MousePad);
    EXPECT_EQ(device->GetLightingPanel(),
              dynamic_cast<ILightingPanel*>(window->FindControl("LightControlItem")));
    EXPECT_EQ(device->MousePad().LightModeValues().size(), 10u);
    EXPECT_EQ(device->Model().GetDeviceFolderName(), "MousePad");
}

TEST_F(MousePadDeviceTest, ComingItReadsItsBlockAndRecordOnceAndTheFirstChangeKeepsItsBytes) {
    ConnectAndSync();
    device->Model().StopLightThread();
    EXPECT_EQ(Commands(),
              (std::vector<uint8_t>{kBegin, kInfo, kEnd, kReadSettings, kReadSettings}));
    EXPECT_EQ(device->MousePad().DeviceInfo()[4], 3) << "the block as the mousepad sent it";
    // The profile's lighting is what the page shows; the mousepad's own
    // bytes go back as they were.
    pad->Core().ClearLog();
    ASSERT_EQ(Commit(Mode(3, 4, 1)), 1);
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{kBegin, kWriteSettings, kEnd}));
    // The simulator fills the record from kOwnFrom on with 0x70 + offset; the write must send
    // those bytes back unchanged while mode, brightness, speed and colour come from the profile,
    // speed 1 as 4 − 1 = 3.
    const std::vector<uint8_t> record = Record();
    EXPECT_EQ(record[mem::kMode], 3) << "mode index 3 is sent as its value, 3";
    EXPECT_EQ(record[mem::kBrightness], 4);
    EXPECT_EQ(record[mem::kSpeed], 4 - 1);
    EXPECT_EQ(record[mem::kDirection], 1) << "the mousepad's own direction";
    EXPECT_EQ(record[mem::kRed], 10);
    for (size_t at = mem::kOwnFrom; at < mem::kRecordBytes; ++at)
        EXPECT_EQ(record[at], 0x70 + at) << at;
    EXPECT_TRUE(pad->Core().Violations().empty());
}

TEST_F(MousePadDeviceTest, WithHostLightingOnOrOffItReceivesNoColours) {
    ConnectAndSync();
    ASSERT_EQ(Commit(Mode(0, 4, 4)), 1);  // the colour wave changes every pass
    // In both host states the passes may change the picture, but the mousepad gets no frame at
    // all, live colours included.
    for (bool host : {true, false}) {
        SCOPED_TRACE(host);
        device->Model().SetHostLighting(host);
        pad->Core().ClearLog();
        const LedColour before = device->Model().GetLedColour(0);
        Present(6);
        if (host) {
            EXPECT_NE(device->Model().GetLedColour(0), before) << "the picture is animated";
        }
        for (uint8_t code : Commands())
            EXPECT_NE(code, kLiveColours);
        EXPECT_EQ(pad->Core().ReceivedCount(), 0u) << "nothing at all is sent for the lights";
        EXPECT_TRUE(pad->Core().Violations().empty());
    }
}

TEST_F(MousePadDeviceTest, AFailedReadKeepsTheRecord) {
    ConnectAndSync();
    device->Model().StopLightThread();
    const headset::LightStateRecord before = device->MousePad().LightState();
    ASSERT_EQ(before.bytes[mem::kOwnFrom], 0x70 + mem::kOwnFrom);
    // Each fault on ReadSettings makes the read report 0 and leaves the cached record equal to the
    // one from the sync; clearing faults between runs keeps one from leaking into the next.
    for (Fault fault : {Fault::NoAnswer, Fault::Rejected, Fault::SecondError}) {
        pad->Core().InjectFault({fault, kReadSettings, 1, 1});
        EXPECT_EQ(ReadState(), 0);
        EXPECT_EQ(device->MousePad().LightState(), before);
        pad->Core().ClearFaults();
    }
    // With the protocol disconnected the read fails the same way and the record is kept.
    device->Model().CommandProtocol().Disconnect();
    EXPECT_EQ(ReadState(), 0);
    EXPECT_EQ(device->MousePad().LightState(), before);
}

TEST_F(MousePadDeviceTest, AWriteReportsDoneOnlyWhenTheMousepadTookIt) {
    EXPECT_EQ(Commit(Mode(3, 4, 2)), 0);  // not attached: nothing sent
    EXPECT_EQ(pad->Core().ReceivedCount(), 0u);
    ConnectAndSync();
    device->Model().StopLightThread();
    pad->Core().InjectFault({Fault::Rejected, kWriteSettings});
    // A rejected write reports -102; the next one goes through, and no transfer is left open
    // afterwards.
    EXPECT_EQ(Commit(Mode(3, 4, 2)), -102);
    EXPECT_EQ(Commit(Mode(3, 4, 2)), 1);
    EXPECT_FALSE(pad->Core().TransferOpen());
}

TEST_F(MousePadDeviceTest, LevelsAndModesFromTheMousepadOrTheProfileStayWithinTheirTables) {
    ConnectAndSync();
    device->Model().StopLightThread();
    // Written from offset 1, over mode, brightness and speed.
    const std::array<uint8_t, 3> strange = {0x40, 9,
                                            200};  // an unknown mode, brightness 9, speed 200
    pad->Core().WriteRegion(Region::Settings, 1, strange);
    ASSERT_EQ(ReadState(), 1);
    EXPECT_EQ(device->MousePad().LightState().Mode(), 0x40) << "an unknown value stays as read";
    // When read, brightness 9 is brought to 4 and speed 200 to 0.
    EXPECT_EQ(device->MousePad().LightState().Brightness(), 4);
    EXPECT_EQ(device->MousePad().LightState().Speed(), 0);
    ASSERT_EQ(Commit(Mode(3, 4, 2)), 1);

    // Brightness 250 is saved to the profile as 4, and speed 99 is written as 0.
    profiles::LightModeRecord light = Mode(200, 250, 99);  // no such mode index
    ASSERT_EQ(Commit(light), 1);
    EXPECT_EQ(device->Model().GetLightParams().brightness, 4);
    EXPECT_EQ(Record()[mem::kBrightness], 4);
    EXPECT_EQ(Record()[mem::kSpeed], 0);
    EXPECT_EQ(Record()[mem::kMode], 0) << "a mode without a value is sent as 0";
}

TEST_F(MousePadDeviceTest, TheStatusShowsThePhoneAndNeverSaysWireless) {
    ConnectAndSync();
    // Status is six bytes; byte 5 reads 2 with nothing on the pad and 1 once the status region's
    // phone byte is set.
    device->Model().RefreshPowerStatus();
    Settle();
    ASSERT_EQ(power.calls, 1);
    EXPECT_EQ(power.shown, (std::array<uint8_t, 6>{0, 0, 0, 0, 0, 2}));
    pad->Core().WriteRegion(Region::Status, sim::mousepad_status::kPhone,
                            std::array<uint8_t, 1>{1});
    device->Model().RefreshPowerStatus();
    Settle();
    EXPECT_EQ(power.shown[5], 1);
    pad->Core().InjectFault({Fault::NoAnswer, kStatus});
    device->Model().RefreshPowerStatus();
    Settle();
    EXPECT_EQ(power.calls, 2) << "an unanswered read shows nothing";
}

TEST_F(MousePadDeviceTest, TheDefaultProfileIsShownAndSaved) {
    ConnectAndSync();
    device->Model().StopLightThread();
    // The commit first moves the profile off the defaults, so the reset to mode 0 and brightness 4
    // is visible, and the profile file must then exist on disk.
    ASSERT_EQ(Commit(Mode(3, 1, 1)), 1);
    device->LoadDefaultProfile();
    EXPECT_EQ(device->Model().GetLightParams().selectItem, 0);
    EXPECT_EQ(device->Model().GetLightParams().brightness, 4);
    EXPECT_TRUE(fs::exists(device->Model().GetProfileName()));
}

}  // namespace
}  // namespace devices::mousepad
