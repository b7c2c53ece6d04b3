// The device base: its page (picture scan, function pages, notifications),
// the preview handed to the picture, the device folders, host lighting against
// a simulated keyboard, and its threads on the virtual clock and over
// virtual HID endpoints.

#include "devices/norvalis_usb_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/device_picture.h"
#include "controls/picture_controls.h"
#include "platform/clock.h"
#include "profiles/profile_paths.h"
#include "sim/simulated_device.h"
#include "support/eventually.h"
#include "support/light_ticks.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "transport/virtual_hid.h"
#include "ui/paint_manager.h"

namespace {

using devices::CNorvalisUSBDevice;
using devices::LedColour;
using devices::PackLed;
using testsupport::TestWindow;
using testsupport::UiHarness;

using testsupport::Eventually;

using catalog::DeviceType;
using devices::FunctionPage;
using EventSlot = devices::DeviceModel::EventSlot;

catalog::DeviceEntry EntryOfType(DeviceType type) {
    for (const catalog::DeviceIdentity& id : catalog::kSupportedDevices) {
        if (id.type == type && id.role == catalog::InterfaceRole::Command) {
            catalog::DeviceEntry e;
            static_cast<catalog::DeviceIdentity&>(e) = id;
            return e;
        }
    }
    catalog::DeviceEntry e;
    e.type = type;
    return e;
}

// A page set up as the device manager sets one up, with its own sizes.
devices::DevicePageSetup SetupOf(int keys, int lights, std::string layout) {
    devices::DevicePageSetup setup =
        devices::DevicePageSetup::ForKind(catalog::Kind(catalog::DeviceKind::Keyboard));
    setup.keyCount = keys;
    setup.lightCount = lights;
    setup.layoutFile = std::move(layout);
    setup.identity = EntryOfType(DeviceType::KeyboardCable);
    return setup;
}

// Stands in for a kind's renderer: counts its passes, and shows the colour
// it was last given on every light.
class PassCounter : public devices::ILightRenderer {
public:
    void Publish(devices::PreviewSettings settings, bool) override {
        std::lock_guard lock(m_mutex);
        m_light = settings.light;
    }
    void Pass(devices::LightPreviewEngine& leds, uint32_t) override {
        std::lock_guard lock(m_mutex);
        passes.fetch_add(1);
        leds.StepStatic(m_light);
    }
    std::atomic<int> passes{0};

private:
    std::mutex m_mutex;
    devices::PreviewLighting m_light;
};

// A model of the base that counts what its threads do.
class TestDevice : public devices::DeviceModel {
public:
    TestDevice() : DeviceModel(catalog::DeviceKind::Keyboard) {}
    ~TestDevice() override { StopThreads(); }
    // Hands the device a renderer that counts its passes.
    PassCounter& CountPasses() {
        auto counter = std::make_unique<PassCounter>();
        PassCounter& made = *counter;
        SetLightRenderer(std::move(counter));
        return made;
    }
    // Frames the device was sent, and whether each one shows something new.
    std::atomic<int> frames{0};
    std::atomic<bool> frameTaken{true};
    std::atomic<bool> framesChange{true};
    std::atomic<bool> streams{false};
    void StartStreaming() {
        streams.store(true);
        WakeLightThread();
    }

protected:
    bool StreamsLightFrames() const override { return streams.load(); }
    size_t BuildLightFrame(std::span<uint8_t> out) override {
        if (framesChange.load())
            ++m_look;
        out[0] = m_look;
        return 1;
    }
    bool SendLightFrame(transport::CDeviceProtocol&, std::span<const uint8_t>) override {
        frames.fetch_add(1);
        return frameTaken.load();
    }

private:
    uint8_t m_look = 0;  // the light thread's
};

// ---- The page

constexpr const char* kPage = R"(<Window size="600,400">
  <NorvalisUSBDevice name="device">
    <VerticalLayout name="picture_holder">
      <SelectPanel name="device_key_light">
        <DeviceKeyButton name="key_12" userdata="light_3" float="true" pos="0,0,10,10"/>
        <DeviceKeyButton name="KEY_5" userdata="LIGHT_7" float="true" pos="10,0,20,10"/>
        <DeviceKeyButton name="key_03" userdata="light_0" float="true" pos="20,0,30,10"/>
        <DeviceKeyButton name="key5" userdata="light7" float="true" pos="30,0,40,10"/>
        <DeviceKeyButton name="key_20" userdata="light_10" float="true" pos="40,0,50,10"/>
        <DeviceKeyButton name="fn_key_2" userdata="light_" float="true" pos="50,0,60,10"/>
        <DeviceKeyButton name="key_1x" userdata="light_-4" float="true" pos="60,0,70,10"/>
        <DeviceKeyButton name="key_19" userdata="key_9" float="true" pos="70,0,80,10"/>
        <Button name="key_1" userdata="light_1" float="true" pos="80,0,90,10"/>
      </SelectPanel>
    </VerticalLayout>
    <TabLayout name="device_function_switch">
      <Control/><Control/><Control/><Control/><Control/>
    </TabLayout>
    <TabLayout name="device_key_function_switch">
      <Control/><Control/><Control/><Control/>
    </TabLayout>
    <Button name="inside_button" width="40"/>
  </NorvalisUSBDevice>
</Window>)";

class DevicePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        controls::RegisterPictureControls();
        devices::RegisterDeviceControls();
        std::string error;
        m_window = m_ui.CreateWindow(kPage, &error, {600, 400});
        ASSERT_NE(m_window, nullptr) << error;
        m_device = m_window->GetPaintManager().FindControlAs<CNorvalisUSBDevice>("device");
        ASSERT_NE(m_device, nullptr);
    }
    // The device manager's configuration.
    void Configure(int keys, int lights, const std::string& layout = "XML\\DeviceXml\\kb.xml") {
        m_device->Configure(SetupOf(keys, lights, layout));
        EXPECT_EQ(m_device->GetSelectorIndex(), 1);
        EXPECT_EQ(m_device->Model().GetDeviceFolderName(), "keyboard");
        EXPECT_EQ(m_device->Model().GetLightConfigName(), "korva_light");
        EXPECT_EQ(m_device->GetLayoutFileName(), layout);
        EXPECT_EQ(m_device->Model().GetDeviceType(), DeviceType::KeyboardCable);
    }
    std::string KeyName(int i) {
        auto* b = m_device->GetKeyButton(i);
        return b ? b->GetName() : "";
    }
    std::string LightName(int i) {
        auto* b = m_device->GetLightButton(i);
        return b ? b->GetName() : "";
    }

    UiHarness m_ui;
    std::unique_ptr<TestWindow> m_window;
    CNorvalisUSBDevice* m_device = nullptr;
};

TEST_F(DevicePageTest, ConstructionState) {
    EXPECT_EQ(m_device->GetClass(), "NorvalisUSBDevice");
    EXPECT_EQ(m_device->GetKeyCount(), 0);
    EXPECT_EQ(m_device->GetLightCount(), 0);
    EXPECT_EQ(m_device->GetSelectorIndex(), -1);
    EXPECT_EQ(m_device->GetSelectedKey(), -1);
    EXPECT_EQ(m_device->GetFunctionPage(), FunctionPage::Lighting);
    EXPECT_TRUE(m_device->Model().IsHostLighting());
    EXPECT_TRUE(m_device->Model().IsWindowActive());
    EXPECT_FALSE(m_device->Model().IsWirelessCapable());
    EXPECT_EQ(m_device->Model().GetOptionValue(), 0);
    EXPECT_EQ(m_device->Model().GetLightParams(), profiles::LightModeRecord{});
    EXPECT_EQ(m_device->GetPicturePanel(), nullptr);
    EXPECT_FALSE(m_device->Model().CommandProtocol().IsOpen());
}

TEST_F(DevicePageTest, PictureScanFollowsNamesAndUserData) {
    Configure(20, 10);
    ASSERT_NE(m_device->GetPicturePanel(), nullptr);
    EXPECT_EQ(m_device->GetPicturePanel()->GetName(), "device_key_light");
    // Every key and light number, and which button it became.
    std::vector<std::string> keys(20), lights(10);
    keys[12] = "key_12";
    keys[5] = "KEY_5";
    keys[3] = "key_03";
    keys[19] = "key_19";
    lights[3] = "key_12";
    lights[7] = "KEY_5";
    lights[0] = "key_03";
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(KeyName(i), keys[i]) << "key " << i;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(LightName(i), lights[i]) << "light " << i;
    EXPECT_EQ(m_device->GetKeyButton(-1), nullptr);
    EXPECT_EQ(m_device->GetKeyButton(20), nullptr);
    EXPECT_EQ(m_device->GetLightButton(10), nullptr);

    // Light buttons show white at full intensity; key-only buttons stay unlit.
    auto* light = m_device->GetLightButton(3);
    EXPECT_TRUE(light->IsLightOn());
    EXPECT_EQ(light->GetLightColour(), 0xFFFFFFu);
    EXPECT_EQ(light->GetLightAlpha(), 255);
    EXPECT_FALSE(m_device->GetKeyButton(19)->IsLightOn());
}

TEST_F(DevicePageTest, PictureScanRespectsTheCounts) {
    Configure(12, 3);  // key 12 and light 3 are just beyond
    EXPECT_EQ(KeyName(5), "KEY_5");
    EXPECT_EQ(LightName(0), "key_03");
    for (int i = 0; i < 12; ++i)
        EXPECT_NE(KeyName(i), "key_12");
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(LightName(i), "key_12");
}

TEST_F(DevicePageTest, NoLayoutFileMeansNoButtons) {
    Configure(20, 10, "");
    EXPECT_EQ(m_device->GetKeyCount(), 0);
    EXPECT_EQ(m_device->GetLightCount(), 0);
}

TEST_F(DevicePageTest, PageWithoutPictureHasNoButtons) {
    CNorvalisUSBDevice bare;
    bare.Configure(SetupOf(4, 4, "XML\\DeviceXml\\none.xml"));
    EXPECT_EQ(bare.GetPicturePanel(), nullptr);
    EXPECT_EQ(bare.GetKeyButton(0), nullptr);
    EXPECT_EQ(bare.GetLightButton(0), nullptr);
}

TEST_F(DevicePageTest, FunctionPagesFollowTheTypeAndTheDevice) {
    Configure(20, 10);
    auto& pm = m_window->GetPaintManager();
    auto* function = pm.FindControlAs<ui::CTabLayoutUI>("device_function_switch");
    auto* keyFunction = pm.FindControlAs<ui::CTabLayoutUI>("device_key_function_switch");
    struct Case {
        int type;  // the page tab's number
        uint16_t device;
        int functionPage;
        int keyPage;  // 3: left alone
    };
    const std::vector<Case> cases = {
        {3, 1, 1, 3}, {8, 2, 1, 3}, {5, 1, 2, 3}, {4, 1, 3, 3},  {4, 9, 0, 2},
        {4, 3, 0, 2}, {4, 7, 0, 2}, {2, 1, 0, 1}, {6, 2, 0, 1},  {7, 1, 0, 2},
        {1, 1, 0, 0}, {0, 3, 0, 0}, {9, 6, 0, 0}, {-1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        m_device->Model().SetIdentity(EntryOfType(static_cast<DeviceType>(c.device)));
        function->SelectItem(4);
        keyFunction->SelectItem(3);
        m_device->SetFunctionPage(static_cast<FunctionPage>(c.type));
        EXPECT_EQ(static_cast<int>(m_device->GetFunctionPage()), c.type);
        EXPECT_EQ(function->GetCurSel(), c.functionPage) << "type " << c.type << " on " << c.device;
        EXPECT_EQ(keyFunction->GetCurSel(), c.keyPage) << "type " << c.type << " on " << c.device;
    }
}

TEST_F(DevicePageTest, FunctionPageWithoutSwitchesIsOnlyStored) {
    CNorvalisUSBDevice bare;
    bare.SetFunctionPage(FunctionPage::Cursor);
    EXPECT_EQ(bare.GetFunctionPage(), FunctionPage::Cursor);
}

TEST_F(DevicePageTest, PresentFrameShowsTheLedListOnVisibleLightButtons) {
    Configure(20, 10);
    m_device->GetLightButton(7)->SetVisible(false);
    m_device->Model().SetLedColour(3, PackLed(0x10, 0x20, 0x30, 200));
    m_device->Model().SetLedColour(7, PackLed(0xFF, 0xFF, 0xFF, 100));
    m_device->PresentFrame();
    auto* shown = m_device->GetLightButton(3);
    // Red | green << 8 | blue << 16 as the button takes it, the intensity as alpha.
    EXPECT_EQ(shown->GetLightColour(), 0x302010u);
    EXPECT_EQ(shown->GetLightAlpha(), 200);
    EXPECT_TRUE(shown->IsLightOn());
    EXPECT_EQ(m_device->GetLightButton(7)->GetLightColour(), 0xFFFFFFu);  // hidden: untouched
    EXPECT_EQ(m_device->GetLightButton(7)->GetLightAlpha(), 255);
    EXPECT_EQ(m_device->GetLightButton(0)->GetLightAlpha(), 0);  // black, intensity 0

    m_device->Model().SetHostLighting(false);
    m_device->Model().SetLedColour(3, PackLed(1, 2, 3, 4));
    m_device->PresentFrame();
    EXPECT_EQ(shown->GetLightColour(), 0x302010u);  // host lighting off: no change
}

TEST_F(DevicePageTest, PictureShowsTheColourTheUserChose) {
    Configure(20, 10);
    struct Case {
        uint8_t red, green, blue;
        uint32_t tint;  // what the button draws: 0xAARRGGBB
    };
    const Case cases[] = {
        {255, 0, 0, 0xFFFF0000u},
        {0, 255, 0, 0xFF00FF00u},
        {0, 0, 255, 0xFF0000FFu},
        {0x12, 0x34, 0x56, 0xFF123456u},
    };
    for (const Case& c : cases) {
        devices::PreviewLighting chosen;
        chosen.brightness = 4;
        chosen.colour = {c.red, c.green, c.blue};
        m_device->Model().Preview().StepStatic(chosen);
        m_device->PresentFrame();
        const auto* button = m_device->GetLightButton(0);
        EXPECT_EQ(ui::CDeviceKeyButtonUI::TintOf(button->GetLightColour()), c.tint)
            << int(c.red) << "," << int(c.green) << "," << int(c.blue);
    }
}

TEST_F(DevicePageTest, NotificationsOfItsOwnPageReachItsMap) {
    Configure(20, 10);
    std::vector<std::string> seen;
    m_device->OnNotify("click",
                       [&](ui::TNotifyUI& msg) { seen.push_back(msg.pSender->GetName()); });
    m_window->GetPaintManager().AddNotifier(m_device);
    testsupport::UiDriver driver(*m_window);
    ASSERT_TRUE(driver.Click("inside_button"));
    // A control elsewhere in the window with the same kind of event.
    ui::TNotifyUI foreign;
    ui::CButtonUI outside;
    foreign.sType = "click";
    foreign.pSender = &outside;
    m_device->Notify(foreign);
    EXPECT_EQ(seen, (std::vector<std::string>{"inside_button"}));
    m_window->GetPaintManager().RemoveNotifier(m_device);
}

TEST(DeviceBaseTest, RegisteredByFactoryNameAndTag) {
    devices::RegisterDeviceControls();
    for (const char* name : {"CNorvalisUSBDevice", "NorvalisUSBDevice"}) {
        auto c = ui::CControlFactory::GetInstance()->CreateControl(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->GetClass(), "NorvalisUSBDevice");
    }
    EXPECT_NE(ui::CreateByTag(devices::DeviceControlClasses(), "norvalisusbdevice"), nullptr);
    EXPECT_EQ(ui::CreateByTag(devices::DeviceControlClasses(), "Button"), nullptr);
    // Every kind's page has its own class now.
    EXPECT_EQ(ui::CreateByTag(devices::DeviceControlClasses(), "NorvalisMousePadDevice"), nullptr);
}

TEST(DeviceBaseTest, LedListIgnoresIndicesOutsideIt) {
    TestDevice d;
    d.SetLightCount(4);
    d.SetLedColour(3, PackLed(1, 2, 3, 4));
    d.SetLedColour(4, PackLed(9, 9, 9, 9));
    d.SetLedColour(-1, PackLed(9, 9, 9, 9));
    EXPECT_EQ(d.GetLedColour(3), PackLed(1, 2, 3, 4));
    EXPECT_EQ(d.GetLedColour(4), 0u);
    EXPECT_EQ(d.GetLedColour(-1), 0u);
    d.SetLightCount(2);  // resizing zeroes the list
    EXPECT_EQ(d.GetLedColour(1), 0u);
    EXPECT_EQ(d.GetLedColour(3), 0u);
}

TEST(DeviceBaseTest, PowerPauseNeedsAWirelessDevice) {
    struct Power : ui::CControlUI, devices::IPowerItem {
        void SetWirelessCapable(bool on) override { wireless = on ? 1 : 0; }
        void SetStatus(std::span<const uint8_t, 6>) override {}
        int wireless = -1;
    } power;
    TestDevice d;
    d.SetPowerStatusPaused(true);
    EXPECT_FALSE(d.IsPowerStatusPaused());
    d.SetWirelessCapable(true);
    d.SetPowerItem(&power);
    EXPECT_EQ(power.wireless, 1);
    d.SetPowerStatusPaused(true);
    EXPECT_TRUE(d.IsPowerStatusPaused());
    d.SetWirelessCapable(false);
    EXPECT_EQ(power.wireless, 0);
    EXPECT_FALSE(d.IsPowerStatusPaused());
}

TEST(DeviceBaseTest, FoldersLieInTheDataAndProgramFolders) {
    testsupport::TempEnv env;
    TestDevice d;
    d.Configure(catalog::DeviceKind::MousePad, EntryOfType(DeviceType::MousePad));
    const std::filesystem::path user = d.UserFolder();
    EXPECT_EQ(user, env.DataHome() / "Quillon" / "MousePad");
    EXPECT_TRUE(std::filesystem::is_directory(user));
    EXPECT_EQ(d.DefaultProfilePath().filename(), "MousePad.Json");
    EXPECT_EQ(d.DefaultProfilePath().parent_path(), profiles::DefaultDataFolder());
    EXPECT_EQ(profiles::DefaultDataFolder().filename(), "DefaultData");
}

// ---- Against simulated devices

class SimulatedDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_env.RuntimeDir() / "vhid";
        std::filesystem::create_directories(m_folder);
        auto kb = sim::SimulatedDevice::Serve(sim::KeyboardModel(), m_folder / "kb.sock");
        ASSERT_TRUE(kb) << kb.error().message;
        m_keyboard = std::move(*kb);
    }
    void OpenCommand(devices::DeviceModel& d) {
        ASSERT_TRUE(d.CommandProtocol().Connect(transport::ConnectionMode::Cable,
                                                m_keyboard->CommandPath()));
    }
    size_t HostLightingFrames() const {
        size_t n = 0;
        for (const auto& f : m_keyboard->Core().ReceivedFrames()) {
            if (f.Command() == static_cast<uint8_t>(transport::Command::EnableHostLighting))
                ++n;
        }
        return n;
    }

    testsupport::TempEnv m_env;
    std::filesystem::path m_folder;
    std::unique_ptr<sim::SimulatedDevice> m_keyboard;
};

TEST_F(SimulatedDeviceTest, HostLightingIsEnabledOnlyOnACableKeyboard) {
    struct Case {
        uint16_t type;
        size_t frames;
    };
    const std::vector<Case> cases = {{1, 1}, {9, 0}, {2, 0}, {6, 0}, {3, 0}, {7, 0}};
    for (const Case& c : cases) {
        TestDevice d;
        OpenCommand(d);
        d.SetIdentity(EntryOfType(static_cast<DeviceType>(c.type)));
        m_keyboard->Core().ClearLog();
        d.SetHostLighting(true);
        ASSERT_TRUE(d.Queue().WaitIdle(std::chrono::seconds(10)));
        EXPECT_EQ(HostLightingFrames(), c.frames) << "type " << c.type;
        EXPECT_TRUE(d.IsHostLighting());
        d.SetHostLighting(false);
        EXPECT_EQ(HostLightingFrames(), c.frames) << "type " << c.type;
        EXPECT_FALSE(d.IsHostLighting());
    }
    EXPECT_TRUE(m_keyboard->Core().HostLightingEnabled());
}

// An event collection of its own whose usages reach the device's event codes (0x401
// and up), reaching further than any simulated device needs.
constexpr uint8_t kEventDescriptor[] = {
    0x05, 0x0C,        // Usage Page (Consumer)
    0x09, 0x01,        // Usage (Consumer Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x03,        //   Report ID (3)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x1F,  //   Logical Maximum (0x1FFF)
    0x19, 0x00,        //   Usage Minimum (0)
    0x2A, 0xFF, 0x1F,  //   Usage Maximum (0x1FFF)
    0x75, 0x10,        //   Report Size (16)
    0x95, 0x01,        //   Report Count (1)
    0x81, 0x00,        //   Input (Data, Array)
    0xC0,              // End Collection
};

TEST_F(SimulatedDeviceTest, EventThreadAsksForARereadAndCloseReleasesIt) {
    auto made = transport::VirtualHidEndpoint::Create(
        {0x320F, 0x5055, 1}, {std::begin(kEventDescriptor), std::end(kEventDescriptor)},
        m_folder / "events.sock", [](std::span<const uint8_t>) {});
    ASSERT_TRUE(made.ok()) << made.error().message;
    std::unique_ptr<transport::VirtualHidEndpoint> endpoint = std::move(*made);
    auto send = [&](uint16_t usage) {
        const uint8_t report[] = {3, static_cast<uint8_t>(usage), static_cast<uint8_t>(usage >> 8)};
        ASSERT_TRUE(endpoint->SendInputReport(report).ok());
    };

    // The loop the device posts to is the UI harness's.
    UiHarness ui;
    struct Selector : ui::CControlUI, devices::ISelectorItem {
        void RefreshSoon(uint32_t delayMs) override { requests.push_back(delayMs); }
        void OnLinkChecked(bool) override {}
        std::vector<uint32_t> requests;
    } selector;

    TestDevice d;
    d.SetLoop(&ui.Loop());
    d.Configure(catalog::DeviceKind::Keyboard, EntryOfType(DeviceType::KeyboardCable));
    d.SetSelectorItem(&selector);
    ASSERT_TRUE(d.OpenEventCollection(endpoint->InterfacePath(0), EventSlot::Cable));
    EXPECT_TRUE(d.IsEventCollectionOpen(EventSlot::Cable));
    EXPECT_FALSE(d.IsEventCollectionOpen(EventSlot::Receiver));

    // A media key and a release change nothing; the device's "read me again"
    // does, after its kind's delay.
    send(0xE9);
    send(0);
    send(0x401);
    EXPECT_TRUE(
        ui.Loop().PumpUntil([&] { return !selector.requests.empty(); }, platform::Millis(10000)));
    EXPECT_EQ(selector.requests, (std::vector<uint32_t>{50}));

    // The thread now waits in a read no report will end: closing releases it.
    d.CloseEventCollection(EventSlot::Cable);
    EXPECT_FALSE(d.IsEventCollectionOpen(EventSlot::Cable));
}

TEST_F(SimulatedDeviceTest, EventThreadReadsTheKeyboardsEventCollection) {
    TestDevice d;
    ASSERT_TRUE(d.OpenEventCollection(m_keyboard->EventPath(), EventSlot::Cable));
    ASSERT_TRUE(m_keyboard->SendConsumerKey(0xE9));
    d.CloseEventCollection(EventSlot::Cable);
    EXPECT_FALSE(d.IsEventCollectionOpen(EventSlot::Cable));
}

TEST_F(SimulatedDeviceTest, EventCollectionThatCannotOpenStillStopsOnClose) {
    TestDevice d;
    EXPECT_FALSE(d.OpenEventCollection("vhid:/nowhere/none.sock#vid_320f&pid_5055&mi_01&col03",
                                       EventSlot::Receiver));
    EXPECT_FALSE(d.IsEventCollectionOpen(EventSlot::Receiver));
    d.CloseEventCollection(EventSlot::Receiver);
}

TEST_F(SimulatedDeviceTest, EventThreadSurvivesTheDeviceGoingAway) {
    TestDevice d;
    ASSERT_TRUE(d.OpenEventCollection(m_keyboard->EventPath(), EventSlot::Cable));
    m_keyboard->Unplug();
    d.CloseEventCollection(EventSlot::Cable);
    EXPECT_FALSE(d.IsEventCollectionOpen(EventSlot::Cable));
}

// ---- Light passes on the virtual clock

class LightThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device.SetLightCount(4);
        devices::PreviewSettings settings;
        settings.light.brightness = 4;
        settings.light.colour = {0x11, 0x22, 0x33};
        m_device.LightRenderer()->Publish(settings, false);
    }
    int RendererPasses() const { return m_renderer.passes.load(); }
    void TearDown() override { m_device.StopLightThread(); }
    // For a device taking the frames: one tick, and the thread's pass on it.
    void Tick() { ASSERT_TRUE(testsupport::AdvanceLightTicks(m_clock, m_device, 1)); }
    // For the picture alone: some ticks, then a frame presented.
    void Present(int ticks) { testsupport::PresentAfterTicks(m_clock, m_device, ticks); }
    bool Resting() { return testsupport::LightThreadRests(m_device); }

    platform::VirtualClock m_clock{1'000'000};
    platform::ScopedClock m_scoped{m_clock};
    TestDevice m_device;
    PassCounter& m_renderer = m_device.CountPasses();
};

TEST_F(LightThreadTest, ThePictureMakesThePassesDueAsItsFramesArePresented) {
    m_device.CommandProtocol().SetOpen(true);
    m_device.StartLightThread();
    // Nobody takes the frames but the picture: the thread rests.
    EXPECT_TRUE(Resting());
    for (int i = 0; i < 3; ++i)
        Present(4);
    EXPECT_EQ(m_device.LightPasses(), 12u);
    EXPECT_EQ(RendererPasses(), 12);
    EXPECT_EQ(m_device.frames.load(), 0);
    EXPECT_EQ(m_device.GetLedColour(0), PackLed(0x11, 0x22, 0x33, 255));

    // Back after a while out of sight: the passes missed are skipped, not
    // made in a burst, and the next frame goes on.
    const uint64_t passes = m_device.LightPasses();
    Present(devices::kMostPassesPerFrame + 1);
    EXPECT_EQ(m_device.LightPasses(), passes);
    Present(2);
    EXPECT_EQ(m_device.LightPasses(), passes + 2);
    EXPECT_EQ(RendererPasses(), static_cast<int>(passes) + 2);

    // A frame without a tick gone by makes none; a closed device none.
    Present(0);
    EXPECT_EQ(m_device.LightPasses(), passes + 2);
    m_device.CommandProtocol().SetOpen(false);
    Present(2);
    EXPECT_EQ(m_device.LightPasses(), passes + 2);
}

TEST_F(LightThreadTest, WithoutItsLightThreadThePictureStandsStill) {
    m_device.CommandProtocol().SetOpen(true);
    Present(8);
    EXPECT_EQ(m_device.LightPasses(), 0u);
}

TEST(LightThreadWithoutRendererTest, ADeviceWithoutARendererKeepsItsLightsDark) {
    platform::VirtualClock clock{1'000'000};
    platform::ScopedClock scoped{clock};
    TestDevice bare;
    bare.SetLightCount(4);
    bare.CommandProtocol().SetOpen(true);
    bare.StartLightThread();
    testsupport::PresentAfterTicks(clock, bare, 4);
    EXPECT_EQ(bare.LightPasses(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bare.GetLedColour(i), 0u) << i;
    bare.StopLightThread();
}

// Frames go to the device through its command queue: once every fourth tick
// of 15.625 ms (the 50 ms frame pace) while they change, every eighth while
// they show the same (a keep-alive within the keyboard's 200 ms), and a frame
// the device did not take holds up none of the next.
TEST_F(LightThreadTest, StreamsAtTheFramePaceAndKeepsTheDeviceAlive) {
    m_device.CommandProtocol().SetOpen(true);
    m_device.StartStreaming();
    m_device.StartLightThread();
    // Sixteen ticks, the queue sending what was offered after every fourth
    // (a newer frame would replace one still waiting).
    auto sentOver16Ticks = [&] {
        m_device.frames.store(0);
        for (int i = 0; i < 16; ++i) {
            Tick();
            if (i % 4 == 3) {
                EXPECT_TRUE(m_device.Queue().WaitIdle(std::chrono::seconds(10)));
            }
        }
        return m_device.frames.load();
    };
    EXPECT_EQ(sentOver16Ticks(), 4);
    EXPECT_EQ(m_device.LightPasses(), 16u);
    // The thread makes the passes: a frame presented makes none.
    Present(0);
    EXPECT_EQ(m_device.LightPasses(), 16u);

    m_device.framesChange.store(false);
    EXPECT_EQ(sentOver16Ticks(), 2);

    m_device.framesChange.store(true);
    m_device.frameTaken.store(false);
    EXPECT_EQ(sentOver16Ticks(), 4);
}

TEST_F(LightThreadTest, SynchronisedLightingPausesTheSteps) {
    m_device.CommandProtocol().SetOpen(true);
    m_device.SetSynchronised(true);
    m_device.StartLightThread();
    Present(4);
    Present(4);
    EXPECT_EQ(RendererPasses(), 0);

    m_device.StartStreaming();
    for (int i = 0; i < 8; ++i)
        Tick();
    EXPECT_EQ(RendererPasses(), 0);
    ASSERT_TRUE(m_device.Queue().WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(m_device.frames.load(), 0);
}

TEST_F(LightThreadTest, StopsWhileTheClockStandsStill) {
    m_device.CommandProtocol().SetOpen(true);
    m_device.StartStreaming();
    m_device.StartLightThread();
    Tick();
    // No tick comes: only the stop event can wake the thread.
    m_device.StopLightThread();
    EXPECT_FALSE(m_device.IsLightThreadRunning());

    m_device.streams.store(false);  // resting
    m_device.StartLightThread();
    EXPECT_TRUE(Resting());
    m_device.StopLightThread();
    EXPECT_FALSE(m_device.IsLightThreadRunning());

    m_device.CommandProtocol().SetOpen(false);  // idling on a closed device
    m_device.StartLightThread();
    m_device.StopLightThread();
    EXPECT_FALSE(m_device.IsLightThreadRunning());
    EXPECT_EQ(RendererPasses(), 1) << "only the one tick's";
}

TEST_F(LightThreadTest, ADeviceTakingTheFramesGetsThemWithNobodyLooking) {
    m_device.CommandProtocol().SetOpen(true);
    m_device.SetWindowShown(false);
    m_device.SetPageShown(false);  // and another device's page on screen
    m_device.StartLightThread();
    m_clock.AdvanceUs(20 * platform::kTimerTickUs);
    EXPECT_TRUE(Resting());
    EXPECT_EQ(m_device.LightPasses(), 0u);

    // The device starts taking them: the thread goes on from the next tick.
    m_device.StartStreaming();
    Tick();
    Tick();
    EXPECT_EQ(m_device.LightPasses(), 2u);
    ASSERT_TRUE(m_device.Queue().WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(m_device.frames.load(), 1);

    // It stops taking them: the thread rests again, and still stops at once.
    m_device.streams.store(false);
    m_clock.AdvanceUs(platform::kTimerTickUs);
    EXPECT_TRUE(Resting());
    m_device.StopLightThread();
    EXPECT_FALSE(m_device.IsLightThreadRunning());
}

TEST_F(LightThreadTest, ClosedDeviceIdlesAndResumesWhenOpened) {
    m_device.StartStreaming();
    m_device.StartLightThread();
    m_clock.AdvanceMs(1000);
    m_device.CommandProtocol().SetOpen(true);
    // Within the idle period the thread notices and runs on ticks again.
    for (int i = 0; i < 10 && m_device.LightPasses() == 0; ++i)
        m_clock.AdvanceMs(20);
    EXPECT_TRUE(Eventually([&] {
        m_clock.AdvanceUs(platform::kTimerTickUs);
        return m_device.LightPasses() > 0;
    }));
}

}  // namespace
