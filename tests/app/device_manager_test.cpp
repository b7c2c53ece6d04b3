// The device manager in the main window, against simulated devices on
// virtual endpoints, with discovery passes run on the test loop: attach and
// detach, cable and receiver, the selector's show and hide rules, the
// selector item's timers on the virtual clock, and the power item.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/control_registry.h"
#include "app/device_fixture_skin.h"
#include "app/devicemanager/device_option_ui.h"
#include "app/devicemanager/power_item_ui.h"
#include "app/main_wnd.h"
#include "catalog/device_catalog.h"
#include "devices/norvalis_usb_device.h"
#include "platform/registered_messages.h"
#include "platform/trace.h"
#include "routing/window_messages.h"
#include "sim/simulated_device.h"
#include "support/settle.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "transport/hid_enumerator.h"
#include "ui/controls.h"
#include "ui/resource_manager.h"

namespace {

namespace fs = std::filesystem;
using app::CMainWnd;
using devicemanager::CDeviceOptionUI;
using devicemanager::CMpDevicePowerUI;

using Kind = catalog::DeviceKind;
using EventSlot = devices::DeviceModel::EventSlot;
// The four rows the tests address. A row is passed to the device manager's lookups as it is, and
// through catalog::KindIndex it becomes the wParam of the show and hide messages.
constexpr Kind kMouseRow = Kind::Mouse;
constexpr Kind kKeyboardRow = Kind::Keyboard;
constexpr Kind kMousepadRow = Kind::MousePad;
constexpr Kind kHeadsetRow = Kind::Headset;

// Each test gets its own copy of the skin and its own virtual HID folder under a temporary root.
// SetUp must finish before Start builds the main window. TearDown destroys the window before it
// clears the HID roots and releases the shared resources.
class DeviceManagerTest : public ::testing::Test {
protected:
    // The order matters. The skin must be copied and the fixture layouts written before the
    // resource path is set and res.xml is loaded. The HID roots must point at the virtual folder
    // before any discovery pass, or discovery would see the wrong set of devices.
    void SetUp() override {
        // The real main layout, beside our fixture layouts.
        fs::copy(QUILLON_SKIN_DIR, skin, fs::copy_options::recursive);
        testsupport::WriteDeviceFixtureLayouts(skin);
        // A fixed 1920x1080 screen gives the headless host the same geometry on every machine that
        // runs the tests.
        ui::HeadlessWindowHost::SetScreenRect({0, 0, 1920, 1080});
        ui::CPaintManagerUI::SetResourcePath(skin.string() + "/");
        ASSERT_TRUE(ui::CResourceManager::GetInstance()->LoadResource("res.xml"));
        // Both registrations are asserted because the tests later post the registered activation
        // message to bring the window back.
        ASSERT_TRUE(routing::RegisterActivationMessage());
        ASSERT_TRUE(routing::RegisterGuidMessages());
        ui::CMenuWnd::RegisterControls();
        transport::HidRoots roots;
        roots.hidraw = false;  // the machine's own devices stay out of the test
        roots.virtualFolder = folder;
        fs::create_directories(folder);
        transport::SetHidRoots(roots);
        // The window reaches the headless desktop through env. With discoveryThread off, a
        // discovery pass happens only when Pass calls RunDiscoveryPass, so each attach or detach
        // becomes visible at a known point.
        env.desktop = &desktop;
        env.discoveryThread = false;
    }
    void TearDown() override {
        // The window goes first, while the virtual roots and resources it used still exist.
        // SetAllDPI(96) puts the shared DPI back to 96, so a DPI change in one test cannot leak
        // into the next.
        wnd.reset();
        transport::SetHidRoots({});
        ui::CResourceManager::GetInstance()->Release();
        ui::CPaintManagerUI::SetAllDPI(96);
    }

    // A failure to serve is a non-fatal expectation that carries the simulator's error text. It
    // returns nullptr, so the test goes on and fails at its first use of the device.
    std::unique_ptr<sim::SimulatedDevice> Serve(sim::DeviceModel model, const char* name) {
        auto device = sim::SimulatedDevice::Serve(std::move(model), folder / name);
        EXPECT_TRUE(device) << device.error().message;
        return device ? std::move(*device) : nullptr;
    }

    // Start creates the window, runs what the creation posted, then runs one discovery pass. The
    // window stays hidden until that first pass, as the first test shows, so every test that needs
    // a visible window calls Start.
    void Start() {
        wnd = std::make_unique<CMainWnd>(env);
        ASSERT_TRUE(wnd->Create(nullptr, "Quillon", 0x96CA0000u, 0, 0, 0, 800, 572))
            << wnd->GetBuildError();
        // A zero-length advance runs the work already due on the virtual clock without moving time
        // forward.
        ui.Advance(0);
        Pass();
    }
    // The pass itself must succeed. The following advance then delivers what the pass posted to
    // the window before the test looks at any item.
    void Pass() {
        ASSERT_TRUE(Dm().RunDiscoveryPass());
        ui.Advance(0);
    }
    devicemanager::DeviceManager& Dm() { return wnd->DeviceManager(); }
    // Returns nullptr for a row whose page has not been built, as for the headset before one
    // arrives.
    CDeviceOptionUI* Item(Kind row) { return Dm().SelectorItemOf(row); }
    // Shown needs the item to exist and be shown. Selected needs Shown as well, so an item that is
    // selected but hidden counts as not selected.
    bool Shown(Kind row) { return Item(row) != nullptr && Item(row)->IsShown(); }
    bool Selected(Kind row) { return Shown(row) && Item(row)->IsItemSelected(); }
    // The notice is the "No_device_Link" control. A layout without that control counts as showing
    // no notice.
    bool NoticeShown() {
        ui::CControlUI* notice = wnd->FindControl("No_device_Link");
        return notice != nullptr && notice->IsVisible();
    }
    // Protocol assumes DeviceOf returns a device. That holds from the start for the mouse,
    // keyboard and mousepad rows, and for the headset only after one has arrived.
    transport::CDeviceProtocol& Protocol(Kind row) {
        return Dm().DeviceOf(row)->Model().CommandProtocol();
    }
    // Each click gets a fresh driver. It returns false when the named control cannot be clicked.
    bool Click(std::string_view name) {
        testsupport::UiDriver driver(*wnd);
        return driver.Click(name);
    }
    // Link checks run off the UI thread: advances the clock, then waits (in
    // real time, bounded) until the item has its answer.
    void AdvanceAndAnswer(Kind row, int64_t ms) {
        // Advancing the clock fires the timers, but the link check they start finishes off the UI
        // thread. So the loop is pumped, in real time, until the item no longer waits. The
        // assertion fails after 10 s.
        ui.Advance(ms);
        ASSERT_TRUE(ui.Loop().PumpUntil([&] { return !Item(row)->AwaitsLinkAnswer(); },
                                        platform::Millis(10000)));
    }

    // The members are declared in an order that matters. tempEnv comes before skin and folder,
    // which are built from its root. wnd comes last, so it is destroyed first, before the desktop,
    // env and harness it refers to.
    testsupport::TempEnv tempEnv;
    fs::path skin = tempEnv.Root() / "skin";
    fs::path folder = tempEnv.Root() / "vhid";
    testsupport::UiHarness ui;
    app::HeadlessDesktop desktop;
    app::MainWndEnvironment env;
    std::unique_ptr<CMainWnd> wnd;
};

// This test builds the window by hand instead of calling Start, so it can look at the state before
// the first discovery pass.
TEST_F(DeviceManagerTest, WithoutDevicesTheWindowShowsTheNoticeAfterTheFirstPass) {
    wnd = std::make_unique<CMainWnd>(env);
    ASSERT_TRUE(wnd->Create(nullptr, "Quillon", 0x96CA0000u, 0, 0, 0, 800, 572))
        << wnd->GetBuildError();
    ui.Advance(0);
    // The mouse, keyboard and mousepad pages stand ready, hidden; the headset's does not.
    for (Kind row : {kMouseRow, kKeyboardRow, kMousepadRow}) {
        ASSERT_NE(Item(row), nullptr) << catalog::KindIndex(row);
        EXPECT_FALSE(Shown(row));
        ASSERT_NE(Dm().DeviceOf(row), nullptr);
        // The selector index equals the kind's catalog index. That is why the routing messages can
        // carry KindIndex(row) to name a row.
        EXPECT_EQ(Dm().DeviceOf(row)->GetSelectorIndex(),
                  static_cast<int>(catalog::KindIndex(row)));
        EXPECT_EQ(Dm().DeviceOf(row)->GetPowerItem(), Dm().PowerItemOf(row));
        EXPECT_EQ(Dm().DeviceOf(row)->GetSelectorItem(), Item(row));
    }
    // The headset gets no page until a headset arrives;
    // HeadsetPageIsBuiltWhenTheFirstHeadsetArrives covers that.
    EXPECT_EQ(Item(kHeadsetRow), nullptr);
    EXPECT_EQ(Dm().DeviceOf(kKeyboardRow)->Model().GetDeviceFolderName(), "keyboard");
    EXPECT_EQ(Dm().DeviceOf(kKeyboardRow)->GetLightCount(), 170);
    EXPECT_TRUE(Dm().DeviceOf(kMouseRow)->Model().IsWirelessCapable());
    EXPECT_FALSE(Dm().DeviceOf(kMousepadRow)->Model().IsWirelessCapable());

    // Creating the window does not show it. Only the first pass shows it, and with no device it
    // shows the notice and leaves no current device.
    EXPECT_FALSE(wnd->IsVisible());
    Pass();
    EXPECT_TRUE(wnd->IsVisible());
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(Dm().CurrentDevice(), nullptr);
}

// The cable keyboard's whole life: it is found, opened and selected; its timers start; it is
// unplugged and everything closes; then the same device object takes it back.
TEST_F(DeviceManagerTest, KeyboardComesAndGoes) {
    Start();
    auto keyboard = Serve(sim::KeyboardModel(), "kb.sock");
    Pass();
    devices::CNorvalisUSBDevice* device = Dm().DeviceOf(kKeyboardRow);
    EXPECT_TRUE(Selected(kKeyboardRow));
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(Dm().CurrentDevice(), device);
    EXPECT_TRUE(Protocol(kKeyboardRow).IsOpen());
    EXPECT_FALSE(Protocol(kKeyboardRow).IsReceiver());
    EXPECT_TRUE(device->Model().IsEventCollectionOpen(EventSlot::Cable));
    EXPECT_TRUE(device->Model().IsLightThreadRunning());
    EXPECT_FALSE(Dm().DeviceOf(kMouseRow)->Model().IsLightThreadRunning());  // nothing to animate
    EXPECT_EQ(device->Model().GetIdentity().path, keyboard->CommandPath());
    // The keyboard's other collections carry the same ids and stay unclaimed.
    for (size_t i = 0; i < Dm().Devices().Size(); ++i) {
        const devicemanager::DeviceEntry entry = Dm().Devices().Entry(i);
        // Exactly the first two entries of the device list are attached. No entry holds the
        // keyboard endpoint's collection 1 or 2.
        EXPECT_EQ(entry.attached != 0, i <= 1) << i;
        for (uint16_t collection : {1, 2})
            EXPECT_NE(entry.path, keyboard->Endpoint().InterfacePath(collection)) << i;
    }
    // The device itself is a page of the "device_switch" tab layout. Selecting the keyboard makes
    // that page current.
    auto* deviceSwitch = dynamic_cast<ui::CTabLayoutUI*>(wnd->FindControl("device_switch"));
    ASSERT_NE(deviceSwitch, nullptr);
    EXPECT_EQ(deviceSwitch->GetItemAt(deviceSwitch->GetCurSel()), device);

    // The synchronisation timer reads the device and starts the frames.
    ui::CPaintManagerUI& pm = wnd->GetPaintManager();
    // After the pass only the sync timer is set. When it fires at 500 ms it reads the device and
    // sets the frame and power timers. A cable device gets no link timer.
    EXPECT_TRUE(pm.HasTimer(Item(kKeyboardRow), devicemanager::kTimerSync));
    ui.Advance(500);
    EXPECT_TRUE(pm.HasTimer(Item(kKeyboardRow), devicemanager::kTimerPresentFrame));
    EXPECT_TRUE(pm.HasTimer(Item(kKeyboardRow), devicemanager::kTimerPowerStatus));
    EXPECT_FALSE(pm.HasTimer(Item(kKeyboardRow), devicemanager::kTimerLink));  // on its cable

    // A single pass after the unplug hides the item, shows the notice, closes the protocol and
    // event collection, and stops the light thread.
    keyboard->Unplug();
    Pass();
    EXPECT_FALSE(Shown(kKeyboardRow));
    EXPECT_TRUE(NoticeShown());
    EXPECT_FALSE(Protocol(kKeyboardRow).IsOpen());
    EXPECT_FALSE(device->Model().IsEventCollectionOpen(EventSlot::Cable));
    EXPECT_FALSE(device->Model().IsLightThreadRunning());
    EXPECT_EQ(Dm().CurrentDevice(), nullptr);
    // Frames stop once the protocol is closed.
    ui.Advance(100);
    EXPECT_FALSE(pm.HasTimer(Item(kKeyboardRow), devicemanager::kTimerPresentFrame));

    // The same object takes the keyboard back.
    ASSERT_TRUE(keyboard->Replug().ok());
    Pass();
    EXPECT_TRUE(Selected(kKeyboardRow));
    EXPECT_EQ(Dm().DeviceOf(kKeyboardRow), device);
    EXPECT_TRUE(Protocol(kKeyboardRow).IsOpen());
}

// The unplug and replug happen between two passes, so the path and ids look unchanged to
// discovery. The log is cleared after the protocol is open. BeginTransfer must then return 1 and
// the simulator must log exactly one received frame, which shows the transfer reached the new
// connection.
TEST_F(DeviceManagerTest, KeyboardUnpluggedAndPluggedBetweenTwoPassesIsOpenedAgain) {
    Start();
    auto keyboard = Serve(sim::KeyboardModel(), "kb.sock");
    Pass();
    ASSERT_TRUE(Selected(kKeyboardRow));
    // Faster than a pass: the same path, the same ids, a new connection.
    keyboard->Unplug();
    ASSERT_TRUE(keyboard->Replug().ok());
    Pass();
    Pass();
    EXPECT_TRUE(Selected(kKeyboardRow));
    ASSERT_TRUE(Protocol(kKeyboardRow).IsOpen());
    keyboard->Core().ClearLog();
    EXPECT_EQ(Protocol(kKeyboardRow).BeginTransfer(), 1);  // the new device, not the dead one
    EXPECT_EQ(keyboard->Core().ReceivedCount(), 1u);
    EXPECT_TRUE(Dm().DeviceOf(kKeyboardRow)->Model().IsEventCollectionOpen(EventSlot::Cable));
}

// The window's visibility is copied into every device model. Closing or minimising clears it. The
// tray icon's left-button-up and the activation message set it again.
TEST_F(DeviceManagerTest, DevicesLearnWhetherTheWindowIsOnScreen) {
    Start();
    auto shownEverywhere = [&](bool shown) {
        for (Kind row : {kMouseRow, kKeyboardRow, kMousepadRow}) {
            if (Dm().DeviceOf(row)->Model().IsWindowShown() != shown)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(wnd->IsVisible());
    EXPECT_TRUE(shownEverywhere(true));
    ASSERT_TRUE(Click("closebtn"));
    EXPECT_TRUE(shownEverywhere(false));
    // A left-button-up on the tray icon, sent with the window's icon id, restores the window.
    wnd->SendMessage(routing::kMsgTrayIcon, app::kIconId, ui::kMsgLButtonUp);
    EXPECT_TRUE(shownEverywhere(true));
    wnd->SendMessage(ui::kMsgSysCommand, ui::kScMinimize, 0);
    EXPECT_TRUE(shownEverywhere(false));
    // A second start brings the window back, and the pictures with it.
    wnd->PostMessage(routing::Messages().activation.load(), 0, 1);
    ui.Advance(0);
    EXPECT_TRUE(shownEverywhere(true));
    // Being merely inactive (the pointer elsewhere) is not being out of sight.
    wnd->SendMessage(ui::kMsgMouseLeave, 0, 0);
    // Leaving the window clears only the model's "active" flag. The "shown" flag stays set.
    EXPECT_FALSE(Dm().DeviceOf(kKeyboardRow)->Model().IsWindowActive());
    EXPECT_TRUE(shownEverywhere(true));
}

// The mouse is kept on its cable while a receiver also appears. When the cable goes it moves to
// the receiver with its item never hidden, and when the cable returns it goes back to the cable.
TEST_F(DeviceManagerTest, MouseStaysOnItsCableAndMovesToTheReceiverWithoutDisappearing) {
    Start();
    auto mouse = Serve(sim::MouseModel(), "ms.sock");
    Pass();
    ASSERT_TRUE(Selected(kMouseRow));
    EXPECT_FALSE(Protocol(kMouseRow).IsReceiver());

    // A receiver appearing does not move a mouse that is already on its cable. The receiver
    // channel stays closed.
    auto receiver = Serve(sim::MouseReceiverModel(), "rx.sock");
    Pass();
    EXPECT_TRUE(Selected(kMouseRow));
    EXPECT_FALSE(Protocol(kMouseRow).IsReceiver());  // the cable is kept
    EXPECT_TRUE(Protocol(kMouseRow).CableChannel().IsOpen());
    EXPECT_FALSE(Protocol(kMouseRow).ReceiverChannel().IsOpen());
    EXPECT_TRUE(Dm().Devices().Entry(6).attached);

    // From here on the capture records trace lines. It shows the switch to the receiver did not
    // trace the "does not answer" line.
    platform::TraceCapture trace;
    mouse->Unplug();
    Pass();
    // The switch to the receiver starts a link check. A zero-length advance plus the pump lets
    // that check answer before the selection is looked at.
    AdvanceAndAnswer(kMouseRow, 0);
    EXPECT_TRUE(Selected(kMouseRow));  // never hidden
    EXPECT_FALSE(NoticeShown());
    EXPECT_TRUE(Protocol(kMouseRow).IsOpen());
    EXPECT_TRUE(Protocol(kMouseRow).IsReceiver());
    EXPECT_TRUE(Protocol(kMouseRow).ReceiverChannel().IsOpen());
    EXPECT_FALSE(trace.Contains("DEVICES mouse does not answer through its receiver"));
    // The link timer keeps watching; the mouse answers, so the item stays.
    ui::CPaintManagerUI& pm = wnd->GetPaintManager();
    EXPECT_TRUE(pm.HasTimer(Item(kMouseRow), devicemanager::kTimerLink));
    // 2000 ms lets the link timer tick. The mouse answers, so the item stays shown and linked.
    AdvanceAndAnswer(kMouseRow, 2000);
    EXPECT_TRUE(Selected(kMouseRow));
    EXPECT_TRUE(Item(kMouseRow)->IsLinked());

    // The cable back: to the cable again.
    ASSERT_TRUE(mouse->Replug().ok());
    Pass();
    EXPECT_TRUE(Selected(kMouseRow));
    EXPECT_FALSE(Protocol(kMouseRow).IsReceiver());
    EXPECT_TRUE(Protocol(kMouseRow).CableChannel().IsOpen());
    EXPECT_FALSE(Protocol(kMouseRow).ReceiverChannel().IsOpen());
}

// Only this test replaces the fixture mouse page with the real one, so the DPI sliders and edits
// exist.
TEST_F(DeviceManagerTest, TheMousePageSetsADpiStageOnItsCableAndThroughItsReceiver) {
    // The real mouse page, with its DPI stages.
    fs::copy_file(fs::path(QUILLON_SKIN_DIR) / "XML/DeviceXml/mousedevice.xml",
                  skin / "XML/DeviceXml/mousedevice.xml", fs::copy_options::overwrite_existing);
    Start();
    // A single simulated mouse is served behind both a cable path and a receiver path. A setting
    // written over either link lands in the same memory.
    auto served = sim::SimulatedDevice::ServeBothLinks(sim::MouseModel(), folder / "ms.sock",
                                                       folder / "rx.sock");
    ASSERT_TRUE(served) << served.error().message;
    sim::SimulatedDevice& mouse = **served;
    Pass();
    ASSERT_TRUE(Selected(kMouseRow));
    ASSERT_EQ(Dm().DeviceOf(kMouseRow)->GetClass(), "NorvalisMouseDevice");
    ASSERT_FALSE(Protocol(kMouseRow).IsReceiver());
    // Waiting kSyncDelayMs lets the sync timer read the mouse. That read is what gives the sliders
    // the range of 63 checked below.
    AdvanceAndAnswer(kMouseRow, devicemanager::kSyncDelayMs);  // the page reads the mouse

    // Stage `stage` is slid to `value` and let go, as the user does it.
    auto slide = [&](int stage, int value) {
        auto* slider =
            dynamic_cast<ui::CSliderUI*>(wnd->FindControl("DPI_slider_" + std::to_string(stage)));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->GetMaxValue(), 63) << "the range the mouse gave";
        slider->SetValue(value);
        ui::TNotifyUI msg;
        msg.sType = "valuechanged";
        msg.pSender = slider;
        wnd->Notify(msg);
        ui.Loop().FinishHeldWork();
    };
    // DPI X of a stage in slot 0's settings block (bytes 2 and 3 of the
    // stage's nine), as a slider value.
    auto stageX = [&](size_t stage) {
        return mouse.Core().ReadRegion(sim::Region::Settings, 14 + stage * 9 + 2, 2);
    };
    slide(2, 40);
    EXPECT_EQ(stageX(2), (std::vector<uint8_t>{40, 0}));
    // The edit shows 2100 for a slider value of 40 here, and 700 for 12 further down. Both pairs
    // fit 100 + 50 × value.
    EXPECT_EQ(wnd->FindControl("DPI_edit_2")->GetText(), "2100");

    // The cable goes; the same page reaches the same mouse through its receiver.
    mouse.Unplug(sim::Link::Cable);
    Pass();
    AdvanceAndAnswer(kMouseRow, 0);
    ASSERT_TRUE(Selected(kMouseRow));
    ASSERT_TRUE(Protocol(kMouseRow).IsReceiver());
    mouse.Core().ClearLog();
    slide(0, 12);
    EXPECT_EQ(stageX(0), (std::vector<uint8_t>{12, 0}));
    // Writing stage 0 over the receiver leaves stage 2's earlier cable write in place.
    EXPECT_EQ(stageX(2), (std::vector<uint8_t>{40, 0}));
    EXPECT_EQ(wnd->FindControl("DPI_edit_0")->GetText(), "700");
    // At least one logged frame with command 0x06 must have arrived over the receiver link. That
    // shows the write went through the receiver and not the dead cable.
    bool throughReceiver = false;
    for (const sim::LoggedFrame& f : mouse.Core().ReceivedFrames())
        throughReceiver = throughReceiver || (f.Command() == 0x06 && f.link == sim::Link::Receiver);
    EXPECT_TRUE(throughReceiver);
    // The simulator recorded no breach of its protocol rules during any exchange in the test.
    EXPECT_TRUE(mouse.Core().Violations().empty());
}

// A receiver that arrives later does not take over a keyboard already on its cable. When the cable
// goes, the receiver carries it. When the receiver goes too, the item hides and the protocol
// closes.
TEST_F(DeviceManagerTest, KeyboardLosingItsCableCarriesOnThroughItsReceiver) {
    Start();
    auto keyboard = Serve(sim::KeyboardModel(), "kb.sock");
    Pass();
    auto receiver = Serve(sim::KeyboardReceiverModel(), "kbrx.sock");
    Pass();
    EXPECT_FALSE(Protocol(kKeyboardRow).IsReceiver());  // stays on its cable
    keyboard->Unplug();
    Pass();
    EXPECT_TRUE(Selected(kKeyboardRow));
    EXPECT_TRUE(Protocol(kKeyboardRow).IsOpen());
    EXPECT_TRUE(Protocol(kKeyboardRow).IsReceiver());
    EXPECT_TRUE(Protocol(kKeyboardRow).ReceiverChannel().IsOpen());
    receiver->Unplug();
    Pass();
    EXPECT_FALSE(Shown(kKeyboardRow));
    EXPECT_FALSE(Protocol(kKeyboardRow).IsOpen());
}

// The keyboard starts on its receiver. A cable that arrives later does not move it, but losing the
// receiver moves it to the cable without hiding the item.
TEST_F(DeviceManagerTest, KeyboardLosingItsReceiverCarriesOnThroughItsCable) {
    Start();
    auto receiver = Serve(sim::KeyboardReceiverModel(), "kbrx.sock");
    Pass();
    AdvanceAndAnswer(kKeyboardRow, devicemanager::kSyncDelayMs);
    ASSERT_TRUE(Selected(kKeyboardRow));
    EXPECT_TRUE(Protocol(kKeyboardRow).IsReceiver());
    auto keyboard = Serve(sim::KeyboardModel(), "kb.sock");
    Pass();
    EXPECT_TRUE(Protocol(kKeyboardRow).IsReceiver());  // the keyboard stays where it is

    receiver->Unplug();
    Pass();
    EXPECT_TRUE(Selected(kKeyboardRow));
    EXPECT_FALSE(NoticeShown());
    EXPECT_TRUE(Protocol(kKeyboardRow).IsOpen());
    EXPECT_FALSE(Protocol(kKeyboardRow).IsReceiver());
    EXPECT_TRUE(Protocol(kKeyboardRow).CableChannel().IsOpen());
    EXPECT_EQ(Protocol(kKeyboardRow).BeginTransfer(), 1);  // it reaches the keyboard
    // The keyboard is still selected a sync retry period later, so a sync retry over the cable
    // does not hide it.
    ui.Advance(devicemanager::kSyncRetryMs);
    EXPECT_TRUE(Selected(kKeyboardRow));
}

TEST_F(DeviceManagerTest, DevicesChangedDuringSleepAreOpenedAgainOrLetGo) {
    Start();
    auto keyboard = Serve(sim::KeyboardModel(), "kb.sock");
    auto pad = Serve(sim::MousepadModel(), "mp.sock");
    Pass();
    ASSERT_TRUE(Shown(kKeyboardRow));
    ASSERT_TRUE(Shown(kMousepadRow));

    // Between suspend and resume the passes update discovery, but the items stay as they were: the
    // mousepad is still shown and the mouse is not.
    wnd->SendMessage(routing::kMsgPowerBroadcast, routing::kPowerSuspend, 0);
    // While the system sleeps the kernel enumerates the keyboard anew, the
    // mousepad goes and a mouse comes; discovery sees it all, the window
    // acts on none of it.
    keyboard->Unplug();
    pad->Unplug();
    Pass();
    ASSERT_TRUE(keyboard->Replug().ok());
    auto mouse = Serve(sim::MouseModel(), "ms.sock");
    Pass();
    EXPECT_TRUE(Shown(kMousepadRow));
    EXPECT_FALSE(Shown(kMouseRow));

    // Resume makes the window act on what discovery saw during sleep. The keyboard is reopened on
    // its new connection, the mousepad is let go with its collection closed, and the mouse is
    // opened and shown.
    wnd->SendMessage(routing::kMsgPowerBroadcast, routing::kPowerResumeAutomatic, 0);
    ui.Advance(0);
    EXPECT_TRUE(Shown(kKeyboardRow));
    EXPECT_TRUE(Protocol(kKeyboardRow).IsOpen());
    // Back awake, the keyboard hears again that the host drives its lights.
    testsupport::Settle(ui.Loop(), *Dm().DeviceOf(kKeyboardRow));
    keyboard->Core().ClearLog();
    EXPECT_EQ(Protocol(kKeyboardRow).BeginTransfer(), 1);  // the new node, not the dead one
    EXPECT_EQ(keyboard->Core().ReceivedCount(), 1u);
    EXPECT_TRUE(Dm().DeviceOf(kKeyboardRow)->Model().IsEventCollectionOpen(EventSlot::Cable));
    EXPECT_FALSE(Shown(kMousepadRow));
    EXPECT_FALSE(Protocol(kMousepadRow).IsOpen());
    EXPECT_FALSE(Dm().DeviceOf(kMousepadRow)->Model().IsEventCollectionOpen(EventSlot::Cable));
    EXPECT_TRUE(Shown(kMouseRow));
    EXPECT_TRUE(Protocol(kMouseRow).IsOpen());
}

// With the mouse out of the receiver's reach, the protocol opens on the receiver but the item
// stays hidden. Each sync try is retried until the mouse answers. After that the link timer shows
// or hides the item as the mouse comes and goes.
TEST_F(DeviceManagerTest, ReceiverAloneKeepsItsItemHiddenUntilTheMouseAnswers) {
    Start();
    auto receiver = Serve(sim::MouseReceiverModel(), "rx.sock");
    // The receiver is served and answers, but the mouse behind it is not in reach.
    receiver->Core().SetInReach(false);
    Pass();
    EXPECT_TRUE(Protocol(kMouseRow).IsOpen());
    EXPECT_TRUE(Protocol(kMouseRow).IsReceiver());
    EXPECT_FALSE(Shown(kMouseRow));
    EXPECT_TRUE(NoticeShown());

    ui::CPaintManagerUI& pm = wnd->GetPaintManager();
    AdvanceAndAnswer(kMouseRow, 500);  // the first look finds the mouse out of reach
    EXPECT_FALSE(Shown(kMouseRow));
    EXPECT_FALSE(Item(kMouseRow)->IsLinked());
    // The sync timer stays set after a failed look, so the look is retried. A retry lands within
    // the next 3000 ms advance.
    EXPECT_TRUE(pm.HasTimer(Item(kMouseRow), devicemanager::kTimerSync));
    AdvanceAndAnswer(kMouseRow, 3000);  // and so does the next
    EXPECT_FALSE(Shown(kMouseRow));

    receiver->Core().SetInReach(true);
    AdvanceAndAnswer(kMouseRow, 3000);
    EXPECT_TRUE(Shown(kMouseRow));
    EXPECT_TRUE(Selected(kMouseRow));  // nothing else was shown
    EXPECT_TRUE(Item(kMouseRow)->IsLinked());
    EXPECT_FALSE(NoticeShown());
    // Once linked, the item is watched by the link timer, which hides it again if the mouse drops
    // out of reach.
    EXPECT_TRUE(pm.HasTimer(Item(kMouseRow), devicemanager::kTimerLink));

    // Out of reach again: the link timer hides it.
    receiver->Core().SetInReach(false);
    AdvanceAndAnswer(kMouseRow, 2000);
    EXPECT_FALSE(Shown(kMouseRow));
    EXPECT_TRUE(NoticeShown());
    receiver->Core().SetInReach(true);
    AdvanceAndAnswer(kMouseRow, 3000);
    EXPECT_TRUE(Shown(kMouseRow));
}

TEST_F(DeviceManagerTest, ASilentReceiverNeverHoldsUpTheWindow) {
    Start();
    auto receiver = Serve(sim::MouseReceiverModel(), "rx.sock");
    // From now on the receiver swallows every frame: each exchange waits out
    // its time-outs, seconds long.
    receiver->Core().InjectFault({.fault = sim::Fault::NoAnswer, .count = 1000});
    // The window is looked at while the receiver keeps it waiting.
    ui.Loop().SetFinishesHeldWork(false);
    Pass();
    ASSERT_TRUE(Protocol(kMouseRow).IsOpen());
    ASSERT_TRUE(Protocol(kMouseRow).IsReceiver());

    // The first look asks the receiver off the UI thread: the window goes on
    // while the question is still open.
    ui.Advance(devicemanager::kSyncDelayMs);
    // The check is still waiting. Meanwhile the item stays hidden, and closing the window and
    // activating it again both work without waiting on the check.
    EXPECT_TRUE(Item(kMouseRow)->AwaitsLinkAnswer());
    EXPECT_FALSE(Shown(kMouseRow));
    ASSERT_TRUE(Click("closebtn"));
    EXPECT_FALSE(wnd->IsVisible());
    wnd->PostMessage(routing::Messages().activation.load(), 0, 1);
    ui.Advance(0);
    EXPECT_TRUE(wnd->IsVisible());

    // Unplugging closes the link, which lets the waiting check go; its answer
    // changes nothing any more.
    receiver->Unplug();
    Pass();
    EXPECT_FALSE(Protocol(kMouseRow).IsOpen());
    ASSERT_TRUE(ui.Loop().PumpUntil([&] { return !Item(kMouseRow)->AwaitsLinkAnswer(); },
                                    platform::Millis(10000)));
    EXPECT_FALSE(Shown(kMouseRow));
    EXPECT_TRUE(NoticeShown());
}

// The mousepad's power item shows the phone type from the pad's status bytes. It follows a change
// in the status at the next periodic read.
TEST_F(DeviceManagerTest, TheMousepadsPowerItemFollowsThePhoneOnItsPad) {
    Start();
    auto pad = Serve(sim::MousepadModel(), "mp.sock");
    Pass();
    ASSERT_TRUE(Shown(kMousepadRow));
    // The sync delay comes first, then the delay to the first power read. By then the power item
    // has read the status once.
    ui.Advance(devicemanager::kSyncDelayMs);
    ui.Advance(devicemanager::kPowerFirstMs);
    ui::CControlUI* phone = Dm().PowerItemOf(kMousepadRow)->Child("device_phone_type");
    ASSERT_NE(phone, nullptr);
    EXPECT_TRUE(phone->IsOwnVisible());
    // The tooltip holds the phone type's resource key, not a translated text.
    EXPECT_EQ(phone->GetToolTip(), "Phone_type_samsung");
    // The phone is taken away: the item says so at the next look.
    pad->Core().WriteRegion(sim::Region::Status, sim::mousepad_status::kPhone,
                            std::array<uint8_t, 1>{0});
    // One power period later the item has read the status again and shows the "no device" type.
    ui.Advance(devicemanager::kPowerPeriodMs);
    EXPECT_EQ(phone->GetToolTip(), "Phone_type_no_device");
}

// The first device shown keeps the selection when a second appears. When the selected device goes,
// the other is selected. When the last goes, the notice shows and the switch returns to page 0.
TEST_F(DeviceManagerTest, UnpluggingTheSelectedDeviceSelectsAnotherOrShowsTheNotice) {
    Start();
    auto keyboard = Serve(sim::KeyboardModel(), "kb.sock");
    Pass();
    auto pad = Serve(sim::MousepadModel(), "mp.sock");
    Pass();
    EXPECT_TRUE(Selected(kKeyboardRow));  // the first stays selected
    EXPECT_TRUE(Shown(kMousepadRow));
    EXPECT_FALSE(Selected(kMousepadRow));
    // With two devices shown synchronisation is offered; with one left it is not.
    EXPECT_TRUE(Dm().SynchronisationOffered());

    keyboard->Unplug();
    Pass();
    EXPECT_FALSE(Shown(kKeyboardRow));
    EXPECT_TRUE(Selected(kMousepadRow));
    EXPECT_EQ(Dm().CurrentDevice(), Dm().DeviceOf(kMousepadRow));
    EXPECT_FALSE(NoticeShown());
    EXPECT_FALSE(Dm().SynchronisationOffered());

    pad->Unplug();
    Pass();
    EXPECT_FALSE(Shown(kMousepadRow));
    EXPECT_TRUE(NoticeShown());
    auto* deviceSwitch = dynamic_cast<ui::CTabLayoutUI*>(wnd->FindControl("device_switch"));
    // With no device left the tab layout goes back to its first page.
    EXPECT_EQ(deviceSwitch->GetCurSel(), 0);
}

// The test does not fix which of mouse or keyboard is selected first, so the order is read from
// the state. Next wraps round, and prev steps back, through shown items only.
TEST_F(DeviceManagerTest, PrevAndNextStepThroughTheVisibleDevices) {
    Start();
    auto mouse = Serve(sim::MouseModel(), "ms.sock");
    auto keyboard = Serve(sim::KeyboardModel(), "kb.sock");
    Pass();
    const Kind first = Selected(kMouseRow) ? kMouseRow : kKeyboardRow;
    const Kind second = first == kMouseRow ? kKeyboardRow : kMouseRow;
    ASSERT_TRUE(Selected(first));
    ASSERT_TRUE(Click("device_select_next")) << "next";
    EXPECT_TRUE(Selected(second));
    EXPECT_EQ(Dm().CurrentDevice(), Dm().DeviceOf(second));
    ASSERT_TRUE(Click("device_select_next"));  // round again
    EXPECT_TRUE(Selected(first));
    ASSERT_TRUE(Click("device_select_prev"));
    EXPECT_TRUE(Selected(second));
    EXPECT_FALSE(Shown(kMousepadRow));  // a hidden item is never stepped to

    // Choosing an item's own option makes its device the current one.
    Item(first)->SelectOption()->Selected(true, true);
    EXPECT_EQ(Dm().CurrentDevice(), Dm().DeviceOf(first));
}

// In the show message, wParam is the row's catalog index and lParam is 1 to show or 0 to hide.
// Hiding the selected item moves the selection to another shown item, or shows the notice if none
// is left.
TEST_F(DeviceManagerTest, ShowAndHideMessagesFollowTheRules) {
    Start();
    // 0x0D03 for an item no device shows: shown and selected as the only one.
    wnd->SendMessage(routing::kMsgShowSelectorItem, catalog::KindIndex(kMousepadRow), 1);
    EXPECT_TRUE(Selected(kMousepadRow));
    wnd->SendMessage(routing::kMsgShowSelectorItem, catalog::KindIndex(kMouseRow), 1);
    EXPECT_TRUE(Shown(kMouseRow));
    EXPECT_FALSE(Selected(kMouseRow));  // another was visible before
    wnd->SendMessage(routing::kMsgShowSelectorItem, catalog::KindIndex(kMousepadRow), 0);
    EXPECT_TRUE(Selected(kMouseRow));
    wnd->SendMessage(routing::kMsgShowSelectorItem, catalog::KindIndex(kMouseRow), 0);
    EXPECT_TRUE(NoticeShown());
    // Rows that do not exist are ignored.
    wnd->SendMessage(routing::kMsgShowSelectorItem, catalog::KindIndex(kHeadsetRow), 1);
    // 4000 is no row index at all, so nothing is shown.
    wnd->SendMessage(routing::kMsgShowSelectorItem, 4000, 1);
    EXPECT_TRUE(NoticeShown());
}

// A consumer key report arrives on the device's event thread. The pump waits for the refresh timer
// to appear. After 50 ms it has fired and removed itself.
TEST_F(DeviceManagerTest, EventReportsOfTheDeviceStartTheRefreshTimer) {
    Start();
    auto keyboard = Serve(sim::KeyboardModel(), "kb.sock");
    Pass();
    ui::CPaintManagerUI& pm = wnd->GetPaintManager();
    ASSERT_TRUE(keyboard->SendConsumerKey(0x401).ok());
    EXPECT_TRUE(ui.Loop().PumpUntil(
        [&] { return pm.HasTimer(Item(kKeyboardRow), devicemanager::kTimerRefresh); },
        platform::Millis(10000)));
    ui.Advance(50);
    EXPECT_FALSE(pm.HasTimer(Item(kKeyboardRow), devicemanager::kTimerRefresh));
}

// A headset seen through a scanner of our own: no simulator serves one.
class HeadsetScanner : public devicemanager::IHidScanner {
public:
    static constexpr const char* kPath = "none:/headset#vid_0c76&pid_1630&mi_03";
    bool Enumerate(std::vector<std::string>& paths) override {
        if (plugged)
            paths.push_back(kPath);
        return true;
    }
    void PathIds(const std::string&, uint16_t& vendorId, uint16_t& productId,
                 uint16_t& interfaceNumber, uint16_t& collection) override {
        // These ids match the ones in kPath and the ones Describe returns.
        vendorId = 0x0C76;
        productId = 0x1630;
        interfaceNumber = 3;
        collection = 0;
    }
    std::optional<devicemanager::InterfaceDescription> Describe(const std::string&) override {
        return devicemanager::InterfaceDescription{0x0C76, 0x1630, 0x000C, 0x01};
    }
    bool Present(const std::string&, const std::string&) override { return plugged; }
    bool plugged = false;
};

TEST_F(DeviceManagerTest, HeadsetPageIsBuiltWhenTheFirstHeadsetArrives) {
    HeadsetScanner scanner;
    // The scanner must be set in env before Start, because the window takes env when it is
    // constructed.
    env.scanner = &scanner;
    Start();
    EXPECT_EQ(Item(kHeadsetRow), nullptr);
    scanner.plugged = true;
    Pass();
    ASSERT_NE(Item(kHeadsetRow), nullptr);
    devices::CNorvalisUSBDevice* headset = Dm().DeviceOf(kHeadsetRow);
    ASSERT_NE(headset, nullptr);
    // The headset device is built for the "HD" folder with 13 lights, and its name label holds a
    // resource key.
    EXPECT_EQ(headset->Model().GetDeviceFolderName(), "HD");
    EXPECT_EQ(headset->GetLightCount(), 13);
    EXPECT_EQ(Item(kHeadsetRow)->GetKind(), catalog::DeviceType::Headset);
    EXPECT_TRUE(Item(kHeadsetRow)->NameLabel()->IsResourceText());
    EXPECT_EQ(Item(kHeadsetRow)->NameLabel()->GetRawText(), "hd_device_name_text");
    EXPECT_TRUE(Selected(kHeadsetRow));

    // Gone and back: the same page serves it again.
    scanner.plugged = false;
    Pass();
    EXPECT_FALSE(Shown(kHeadsetRow));
    EXPECT_TRUE(NoticeShown());
    scanner.plugged = true;
    Pass();
    EXPECT_EQ(Dm().DeviceOf(kHeadsetRow), headset);
    EXPECT_TRUE(Selected(kHeadsetRow));
}

// ---- The selector item's timers on the virtual clock ----

// Counts what the timers ask of the device: of its model, and of its page.
class CountingModel : public devices::DeviceModel {
public:
    // The model counts refresh and power reads instead of talking to a device. Its destructor
    // stops the model's threads before the counters are destroyed.
    CountingModel() : DeviceModel(catalog::DeviceKind::Mouse) {}
    ~CountingModel() override { StopThreads(); }
    void RefreshFromDevice(std::function<void()>) override { ++refreshes; }
    void RefreshPowerStatus() override { ++powerReads; }
    // The streams flag lets a test switch whether the model reports that it streams frames itself.
    bool StreamsLightFrames() const override { return streams; }
    bool streams = false;
    int refreshes = 0;
    int powerReads = 0;
};

// The device counts sync reads and presented frames, so the timer tests can check cadence without
// a real page.
class CountingDevice : public devices::CNorvalisUSBDevice {
public:
    CountingDevice() : CNorvalisUSBDevice(std::make_unique<CountingModel>()) {}
    // The static_cast holds because the constructor always installs a CountingModel.
    CountingModel& Counts() { return static_cast<CountingModel&>(Model()); }
    void SyncFromDevice() override { ++syncs; }
    void PresentFrame() override { ++frames; }
    int syncs = 0;
    int frames = 0;
};

// A minimal window holds one DeviceOption item and no device manager. onMessage stands in for the
// main window: it records lParam of each show or hide request in asks and shows or hides the item
// to match.
class SelectorTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        transport::HidRoots roots;
        roots.hidraw = false;
        roots.virtualFolder = folder;
        fs::create_directories(folder);
        transport::SetHidRoots(roots);
        app::RegisterControlClasses();
        std::string error;
        window = ui.CreateWindow(R"(<Window><HorizontalLayout>
            <DeviceOption name="item"><Option name="device_select"/></DeviceOption>
            </HorizontalLayout></Window>)",
                                 &error);
        ASSERT_NE(window, nullptr) << error;
        window->onMessage = [this](uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                   bool& handled) -> intptr_t {
            handled = msg == routing::kMsgShowSelectorItem;
            if (handled) {
                asks.push_back(static_cast<int>(lParam));
                item->SetShown(lParam == 1);
                // The item must name itself by the index 2 given in SetMainWindow.
                EXPECT_EQ(wParam, 2u);
            }
            return 0;
        };
        item = window->GetPaintManager().FindControlAs<CDeviceOptionUI>("item");
        ASSERT_NE(item, nullptr);
        // The item sends its show and hide requests to this window with index 2, and its timers
        // drive the counting device.
        item->SetMainWindow(window->GetHWND(), 2);
        item->LinkDevice(&device);
    }
    void TearDown() override { transport::SetHidRoots({}); }
    // Opens the device's command protocol on a served device.
    void Open(const std::string& path, bool receiver) {
        // Connect must succeed on the served path, in cable or receiver mode as asked.
        ASSERT_TRUE(device.Model().CommandProtocol().Connect(
            receiver ? transport::ConnectionMode::Receiver : transport::ConnectionMode::Cable,
            path));
    }
    bool Has(uintptr_t id) { return window->GetPaintManager().HasTimer(item, id); }
    void AdvanceAndAnswer(int64_t ms) {
        ui.Advance(ms);
        ASSERT_TRUE(ui.Loop().PumpUntil([&] { return !item->AwaitsLinkAnswer(); },
                                        platform::Millis(10000)));
    }

    testsupport::TempEnv tempEnv;
    fs::path folder = tempEnv.Root() / "vhid";
    testsupport::UiHarness ui;
    CountingDevice device;  // outlives the window and its item
    std::unique_ptr<testsupport::TestWindow> window;
    CDeviceOptionUI* item = nullptr;
    std::vector<int> asks;
};

// On one timeline: the sync fires at 500 ms, the first frame 5 ms later at 505, the first power
// read at 550, then frames every 50 ms and power reads every 5 s.
TEST_F(SelectorTimerTest, CableDeviceIsReadThenAnimatedAndItsBatteryWatched) {
    auto served = sim::SimulatedDevice::Serve(sim::MouseModel(), folder / "ms.sock");
    ASSERT_TRUE(served) << served.error().message;
    Open((*served)->CommandPath(), false);
    device.Model().SetWirelessCapable(true);
    window->GetPaintManager().SetTimer(item, devicemanager::kTimerSync, 500);
    ui.Advance(499);
    EXPECT_EQ(device.syncs, 0);
    ui.Advance(1);
    EXPECT_EQ(device.syncs, 1);
    EXPECT_FALSE(Has(devicemanager::kTimerSync));  // once
    EXPECT_FALSE(Has(devicemanager::kTimerLink));  // on the cable
    ui.Advance(5);
    EXPECT_EQ(device.frames, 1);
    ui.Advance(45);
    EXPECT_EQ(device.Counts().powerReads, 1);  // 50 ms after the read
    ui.Advance(500);
    // By t = 1050 frames came at 505, 555, … 1005, which makes eleven.
    EXPECT_EQ(device.frames, 11);  // every 50 ms
    ui.Advance(4500);
    // t = 5550 is exactly 5 s after the first power read at 550.
    EXPECT_EQ(device.Counts().powerReads, 2);  // then every 5 s
    EXPECT_TRUE(asks.empty());                 // a cable device never asks to be shown or hidden

    // The protocol closes: frames stop; a device that is not wireless reads its power once.
    device.Model().CommandProtocol().SetOpen(false);
    ui.Advance(100);
    const int frames = device.frames;
    ui.Advance(500);
    EXPECT_EQ(device.frames, frames);
}

// Frames run only while the window and the device's page are both shown. One frame already due
// still comes, and PresentSoon brings one at once when they come back.
TEST_F(SelectorTimerTest, FramesRestWhileNobodySeesThePicture) {
    auto served = sim::SimulatedDevice::Serve(sim::MouseModel(), folder / "ms.sock");
    ASSERT_TRUE(served) << served.error().message;
    Open((*served)->CommandPath(), false);
    window->GetPaintManager().SetTimer(item, devicemanager::kTimerSync, 500);
    ui.Advance(505);
    ASSERT_EQ(device.frames, 1);
    ui.Advance(50);
    ASSERT_EQ(device.frames, 2);

    // The window goes away: after the frame already due, none at all, also
    // for a device that takes frames itself (its light thread sends them).
    device.Model().SetWindowShown(false);
    ui.Advance(50);
    EXPECT_EQ(device.frames, 3);
    device.Counts().streams = true;
    ui.Advance(5000);
    EXPECT_EQ(device.frames, 3);
    device.Counts().streams = false;

    // The window comes back: a frame at once, then every 50 ms again.
    device.Model().SetWindowShown(true);
    // PresentSoon gives a frame 5 ms later, and the 50 ms cadence resumes from there: 4, then 6
    // after 100 ms.
    item->PresentSoon();
    ui.Advance(5);
    EXPECT_EQ(device.frames, 4);
    ui.Advance(100);
    EXPECT_EQ(device.frames, 6);

    // Another device's page on screen rests this one's frames the same way.
    device.Model().SetPageShown(false);
    ui.Advance(50);
    EXPECT_EQ(device.frames, 7);
    ui.Advance(1000);
    EXPECT_EQ(device.frames, 7);
    device.Model().SetPageShown(true);
    item->PresentSoon();
    ui.Advance(5);
    EXPECT_EQ(device.frames, 8);

    // Before the first read there are no frames to hurry.
    device.Model().CommandProtocol().SetOpen(false);
    ui.Advance(50);
    item->PresentSoon();
    ui.Advance(100);
    EXPECT_EQ(device.frames, 9);
}

// Behind a receiver the item is shown only while the device answers. An out-of-reach device is not
// read, and the sync is retried after 3 s. Once linked, the link timer hides the item when the
// device drops out and shows it again, with a fresh read, when it returns.
TEST_F(SelectorTimerTest, ReceiverDeviceIsShownOnlyWhileItAnswers) {
    auto served = sim::SimulatedDevice::Serve(sim::MouseReceiverModel(), folder / "rx.sock");
    ASSERT_TRUE(served) << served.error().message;
    sim::SimulatedDevice& receiver = **served;
    Open(receiver.CommandPath(), true);
    device.Model().SetWirelessCapable(true);
    item->SetShown(false);
    receiver.Core().SetInReach(false);
    window->GetPaintManager().SetTimer(item, devicemanager::kTimerSync, 500);
    AdvanceAndAnswer(500);
    // The device was out of reach, so it was not read. The item was already hidden, so nothing was
    // asked.
    EXPECT_EQ(device.syncs, 0);  // out of reach: not read, asked again in 3 s
    EXPECT_TRUE(Has(devicemanager::kTimerSync));
    EXPECT_TRUE(asks.empty());  // already hidden
    receiver.Core().SetInReach(true);
    AdvanceAndAnswer(3000);
    EXPECT_EQ(asks, std::vector<int>{1});
    EXPECT_EQ(device.syncs, 1);
    EXPECT_TRUE(item->IsLinked());
    EXPECT_TRUE(Has(devicemanager::kTimerLink));

    // The link timer: gone, then back (read again only after being away).
    receiver.Core().SetInReach(false);
    AdvanceAndAnswer(2000);
    // One link tick out of reach asks for the item to be hidden and clears the link.
    EXPECT_EQ(asks, (std::vector<int>{1, 0}));
    EXPECT_FALSE(item->IsLinked());
    receiver.Core().SetInReach(true);
    const int powerReads = device.Counts().powerReads;
    AdvanceAndAnswer(3000);
    EXPECT_EQ(asks, (std::vector<int>{1, 0, 1}));
    // Coming back asks for the item to be shown and reads the device and its power again, because
    // it had been away.
    EXPECT_EQ(device.syncs, 2);
    EXPECT_GT(device.Counts().powerReads, powerReads);
    AdvanceAndAnswer(3000);
    // A device that stayed in reach causes no new request and no new read.
    EXPECT_EQ(asks.size(), 3u);  // still there: nothing to ask
    EXPECT_EQ(device.syncs, 2);
}

TEST_F(SelectorTimerTest, RefreshTimerRereadsOnce) {
    // The refresh timer rereads once at 50 ms and then removes itself.
    window->GetPaintManager().SetTimer(item, devicemanager::kTimerRefresh, 50);
    ui.Advance(50);
    EXPECT_EQ(device.Counts().refreshes, 1);
    ui.Advance(500);
    EXPECT_EQ(device.Counts().refreshes, 1);
}

// ---- The selector item's icons and the power item, without a window's devices ----

TEST(DeviceIconsTest, EveryKindHasItsIconPairAndName) {
    // Each case gives a kind and a variant and the expected icon stem and name key. Kinds 4 and 7
    // share the headset icons. Kinds 6 and 0 both get the unknown device's. For kind 3, variant 1
    // gives the soft pad and variant 0 the hard one.
    struct Case {
        int kind;
        int variant;
        const char* stem;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, "kb_device", "kb_device_name_text"},
        {2, 0, "ms_device", "ms_device_name_text"},
        {3, 1, "soft_mp_device", "soft_mp_device_name_text"},
        {3, 0, "hard_mp_device", "hard_mp_device_name_text"},
        {4, 0, "hd_device", "hd_device_name_text"},
        {7, 0, "hd_device", "hd_device_name_text"},
        {5, 0, "hub_device", "hub_device_name_text"},
        {6, 0, "unknow_device", "unknow_device_name_text"},
        {0, 0, "unknow_device", "unknow_device_name_text"},
    };
    for (const Case& c : cases) {
        // All four icon paths are built as common/device_ico/ + stem + a fixed suffix.
        const devicemanager::DeviceIcons icons = devicemanager::IconsForKind(c.kind, c.variant);
        const std::string base = std::string("common/device_ico/") + c.stem;
        EXPECT_EQ(icons.normal, base + "_normal.png") << c.kind;
        EXPECT_EQ(icons.selected, base + "_selected.png") << c.kind;
        EXPECT_EQ(icons.synchroNormal, base + "_synchro_normal.png") << c.kind;
        EXPECT_EQ(icons.synchroSelected, base + "_synchro_selected.png") << c.kind;
        EXPECT_EQ(icons.nameText, c.text) << c.kind;
    }
    // Variant 2 of kind 3 has no entry in the table, and changes is false, so a caller leaves its
    // icons as they are.
    EXPECT_FALSE(devicemanager::IconsForKind(3, 2).changes);
}

TEST_F(DeviceManagerTest, SynchroniseOptionSwapsTheIconPair) {
    Start();
    CDeviceOptionUI* item = Item(kMouseRow);
    ASSERT_NE(item->SelectOption(), nullptr);
    EXPECT_EQ(item->SelectOption()->GetNormalImage().file,
              "common/device_ico/ms_device_normal.png");
    // Being synchronised swaps the option to the synchro icon pair of the same stem.
    item->SetSynchronised(true);
    EXPECT_EQ(item->SelectOption()->GetNormalImage().file,
              "common/device_ico/ms_device_synchro_normal.png");
    // A mousepad variant outside the table leaves the icons as they were.
    item->SetKind(catalog::DeviceType::MousePad, 7);
    EXPECT_EQ(item->SelectOption()->GetNormalImage().file,
              "common/device_ico/ms_device_synchro_normal.png");
    // Fewer than two synchronised visible items: every item goes back to the plain pair.
    wnd->SendMessage(routing::kMsgShowSelectorItem, catalog::KindIndex(kMouseRow), 1);
    EXPECT_FALSE(item->IsSynchronised());
    EXPECT_EQ(item->SelectOption()->GetNormalImage().file,
              "common/device_ico/ms_device_normal.png");
}

// For each of the three kinds, the hot image is the kind's own selected icon. Clicking the synchro
// option once switches the normal, selected and hot images to the synchro pair, and clicking again
// switches back.
TEST_F(DeviceManagerTest, ClickingTheSynchroniseOptionSwapsTheIconsAndHoverShowsTheKind) {
    Start();
    auto mouse = Serve(sim::MouseModel(), "ms.sock");
    auto keyboard = Serve(sim::KeyboardModel(), "kb.sock");
    auto pad = Serve(sim::MousepadModel(), "mp.sock");
    Pass();
    const std::pair<Kind, const char*> kinds[] = {
        {kMouseRow, "ms_device"}, {kKeyboardRow, "kb_device"}, {kMousepadRow, "hard_mp_device"}};
    for (const auto& [row, stem] : kinds) {
        const std::string base = std::string("common/device_ico/") + stem;
        ui::COptionUI* option = Item(row)->SelectOption();
        // Hovering shows the kind's own picture, never the unknown device's.
        EXPECT_EQ(option->GetHotImage().file, base + "_selected.png") << stem;
        ui::COptionUI* synchro = Item(row)->SynchroOption();
        ASSERT_NE(synchro, nullptr);
        testsupport::UiDriver driver(*wnd);
        ASSERT_TRUE(driver.Click(synchro)) << driver.LastError();
        EXPECT_TRUE(Item(row)->IsSynchronised()) << stem;
        EXPECT_EQ(option->GetNormalImage().file, base + "_synchro_normal.png") << stem;
        EXPECT_EQ(option->GetSelectedImage().file, base + "_synchro_selected.png") << stem;
        EXPECT_EQ(option->GetHotImage().file, base + "_synchro_selected.png") << stem;
        ASSERT_TRUE(driver.Click(synchro));
        EXPECT_FALSE(Item(row)->IsSynchronised()) << stem;
        EXPECT_EQ(option->GetNormalImage().file, base + "_normal.png") << stem;
    }
}

// Each case feeds six status bytes. Byte 0 is the percentage, clamped to 100, and the progress bar
// shows 100 minus it: 80 gives 20 and 250 gives 0. Byte 1 picks the status image: 0 powered, 1
// powering, 2 power. Byte 3 set shows the logo, and with byte 1 = 1 it also hides the bar. For the
// mousepad, byte 5 picks the phone: 1, 2 and 3 name a type, and 9 gives "no device".
TEST_F(DeviceManagerTest, PowerItemShowsTheStatusBytes) {
    Start();
    struct Case {
        Kind row;
        std::array<uint8_t, 6> status;
        const char* value;
        int progress;
        const char* image;
        bool progressShown;
        bool logoShown;
        const char* phone;  // mousepad only
    };
    const Case cases[] = {
        {kMouseRow, {80, 0, 0, 1, 0, 0}, "80%", 20, "power/powered.png", true, true, nullptr},
        {kMouseRow, {55, 1, 0, 1, 0, 0}, "55%", 45, "power/powering.png", false, true, nullptr},
        {kMouseRow, {55, 1, 0, 0, 0, 0}, "55%", 45, "power/powering.png", true, false, nullptr},
        {kKeyboardRow, {10, 2, 0, 0, 0, 0}, "10%", 90, "power/power.png", true, false, nullptr},
        // More than full reads as full.
        {kKeyboardRow, {250, 0, 0, 0, 0, 0}, "100%", 0, "power/powered.png", true, false, nullptr},
        {kMousepadRow,
         {0, 0, 0, 1, 0, 1},
         "0%",
         100,
         "power/powered.png",
         true,
         false,
         "Phone_type_iphone"},
        {kMousepadRow,
         {0, 0, 0, 0, 0, 2},
         "0%",
         100,
         "power/powered.png",
         true,
         false,
         "Phone_type_samsung"},
        {kMousepadRow,
         {0, 0, 0, 0, 0, 3},
         "0%",
         100,
         "power/powered.png",
         true,
         false,
         "Phone_type_other"},
        {kMousepadRow,
         {0, 0, 0, 0, 0, 9},
         "0%",
         100,
         "power/powered.png",
         true,
         false,
         "Phone_type_no_device"},
    };
    for (const Case& c : cases) {
        CMpDevicePowerUI* power = Dm().PowerItemOf(c.row);
        ASSERT_NE(power, nullptr);
        // Hiding the logo before each case makes its visibility after SetStatus reflect that case
        // alone.
        power->Child("device_wuxian_logo")->SetVisible(false);
        power->SetStatus(c.status);
        SCOPED_TRACE(std::string("row ") + std::to_string(catalog::KindIndex(c.row)) + " " +
                     c.value);
        EXPECT_EQ(power->Child("device_power_value")->GetText(), c.value);
        auto* progress = dynamic_cast<ui::CProgressUI*>(power->Child("device_Power_progress"));
        EXPECT_EQ(progress->GetValue(), c.progress);
        EXPECT_EQ(power->Child("device_power_status")->GetBkImage().file, c.image);
        EXPECT_EQ(progress->IsOwnVisible(), c.progressShown);
        // The mousepad's logo is left unchecked.
        if (c.row != kMousepadRow) {
            EXPECT_EQ(power->Child("device_wuxian_logo")->IsOwnVisible(), c.logoShown);
        }
        if (c.phone != nullptr) {
            EXPECT_EQ(power->Child("device_phone_type")->GetToolTip(), c.phone);
            EXPECT_EQ(power->Child("device_phone_type")->GetBkImage().file,
                      std::string("power/") + c.phone + ".png");
            EXPECT_TRUE(power->Child("device_phone_type")->IsOwnVisible());
        }
        // The battery part shows only for the wireless devices.
        EXPECT_EQ(power->Child("device_power_Layout")->IsOwnVisible(), c.row != kMousepadRow);
    }
}

}  // namespace
