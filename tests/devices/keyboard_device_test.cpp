// The keyboard's page on the skin's own layout, against a simulated keyboard:
// what the page shows, what a change on it sends, and what a failure leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "controls/device_picture.h"
#include "controls/picture_controls.h"
#include "device_page_fixture.h"
#include "devices/keyboard/norvalis_keyboard_device.h"
#include "devices/page_classes.h"
#include "keys/key_set_control.h"
#include "lighting/light_control.h"
#include "macros/panel/macro_control.h"
#include "platform/paths.h"
#include "profiles/json_file.h"
#include "profiles/panel/device_profile_ui.h"
#include "profiles/profile_list.h"
#include "profiles/profile_paths.h"
#include "sim/simulated_device.h"
#include "support/eventually.h"
#include "support/light_ticks.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "ui/builder.h"
#include "ui/controls.h"
#include "ui/list.h"
#include "ui/resource_manager.h"

namespace devices::keyboard {
namespace {

namespace fs = std::filesystem;
using sim::Fault;
using sim::Region;

// Command codes as the keyboard knows them, written out.
constexpr uint8_t kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kReadSettings = 0x05,
                  kWriteSettings = 0x06, kReadMatrix = 0x07, kWriteKeys = 0x09, kReadPage = 0x0A,
                  kWritePage = 0x0B, kWriteMacros = 0x15, kReadStatus = 0x1A, kReadLeds = 0x1B,
                  kWriteFnKeys = 0x27;

// Positions on the picture (the keyboard's position table).
constexpr int kEsc = 0, kF1 = 1, kTab = 42, kA = 64, kFn = 110;

class PageTags : public ui::IDialogBuilderCallback {
public:
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view tag) override {
        if (auto c = ui::CreateByTag(KeyboardControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(keys::KeySetControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(lighting::LightControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(macros::MacroControlClasses(), tag))
            return c;
        if (auto c = ui::CreateByTag(profiles::DeviceProfileClasses(), tag))
            return c;
        return ui::CreateByTag(controls::PictureControlClasses(), tag);
    }
};

class KeyboardDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        devicetest::LoadSkin();
        DevicePageSetup setup =
            DevicePageSetup::ForKind(catalog::Kind(catalog::DeviceKind::Keyboard));
        static_cast<catalog::DeviceIdentity&>(setup.identity) =
            devicetest::CommandIdentity(catalog::DeviceType::KeyboardCable);
        devicetest::BuildPage(harness, tags, "XML_DEVICE_KEYBOARD", setup,
                              "2026_12_13_10_00_00_000", window, device);
        ASSERT_NE(device, nullptr);

        fs::create_directories(folder);
        auto served = sim::SimulatedDevice::Serve(sim::KeyboardModel(), folder / "kb.sock");
        ASSERT_TRUE(served) << served.error().message;
        keyboard = std::move(*served);
    }
    void TearDown() override {
        window.reset();
        devicetest::ReleaseSkin();
    }

    void Connect() {
        ASSERT_TRUE(device->Model().CommandProtocol().Connect(transport::ConnectionMode::Cable,
                                                              keyboard->CommandPath()));
    }
    // Connected and read, as the selector item does when the keyboard comes.
    void ConnectAndSync() {
        Connect();
        device->SyncFromDevice();
        Settle();
        device->Model().StopLightThread();
        keyboard->Core().ClearLog();
    }
    // What the page asked of the keyboard is done, and its outcome shown.
    void Settle() { testsupport::Settle(harness.Loop(), *device); }
    template <typename Write>
    int Outcome(Write write) {
        return devicetest::Outcome(harness, *device, write);
    }
    std::vector<uint8_t> Sequence() {
        std::vector<uint8_t> codes;
        for (const sim::LoggedFrame& f : keyboard->Core().ReceivedFrames())
            codes.push_back(f.Command());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        return codes;
    }
    std::vector<uint8_t> Record(size_t slot = 0) {
        return keyboard->Core().ReadRegion(Region::Settings, slot * kRecordStride, kRecordSize);
    }
    ui::COptionUI* Option(std::string_view name) {
        return dynamic_cast<ui::COptionUI*>(window->FindControl(name));
    }
    std::string Text(std::string_view id) {
        return ui::CResourceManager::GetInstance()->GetText(id);
    }
    fs::path ProfilePath() {
        return *profiles::ProfileFilePath("keyboard", device->Model().GetCurrentProfileName());
    }
    Json::Value SavedProfile() { return profiles::CJsonFile().Read(ProfilePath()); }
    // Which option of a numbered group is selected (-1: none, -2: several).
    int Chosen(std::string_view prefix) {
        int chosen = -1;
        for (int i = 0; i < 4; ++i) {
            ui::COptionUI* o = Option(std::string(prefix) + std::to_string(i));
            if (o == nullptr)
                return -3;
            if (o->IsSelected())
                chosen = chosen == -1 ? i : -2;
        }
        return chosen;
    }

    testsupport::TempEnv env;
    testsupport::UiHarness harness;
    std::unique_ptr<testsupport::TestWindow> window;
    PageTags tags;
    CNorvalisKeyboardDevice* device = nullptr;
    fs::path folder = env.Root() / "vhid";
    std::unique_ptr<sim::SimulatedDevice> keyboard;
};

TEST_F(KeyboardDeviceTest, ThePageIsBuiltWithEveryKeyAndTheSystemPage) {
    // Built although no profile was chosen yet when the page was configured.
    int keys = 0;
    for (int p = 0; p < device->GetKeyCount(); ++p)
        keys += device->GetKeyButton(p) != nullptr ? 1 : 0;
    EXPECT_EQ(keys, 125);
    EXPECT_EQ(device->GetKeyButton(104), nullptr);
    for (const char* name :
         {"polling_rate_option_3", "repeat_delay_check_0", "repeat_delay_time_label1",
          "repeat_rate_slider", "repeat_input_richedit", "winlockflag_option", "wflag_option",
          "6flag_option", "voice_sensitivity", "voice_sensitivity_value", "keyset_fn",
          "Keyset_Fn_Layout", "DeviceProfileItem", "LightControlItem", "MacroControlItem",
          "KeySetControlItem", "deng_Op_tab", "system_Op_tab"})
        EXPECT_NE(window->FindControl(name), nullptr) << name;
}

TEST_F(KeyboardDeviceTest, CaptionsNameWhatAKeyDoesInTheUsersLanguage) {
    ASSERT_EQ(Text("com_key_nothing"), "None") << "the English texts are loaded";
    struct Case {
        profiles::KeyCode code;
        bool fnLayer;
        std::string expected;
    };
    auto code = [](uint8_t type, uint8_t p1, uint8_t p2) {
        profiles::KeyCode c;
        c.type = type;
        c.param1 = p1;
        c.param2 = p2;
        return c;
    };
    const std::vector<Case> cases = {
        {code(0x20, 0x00, 0x04), false, Text("keyboard_key_A")},
        {code(0x20, 0x02, 0x04), false, Text("keyboard_key_LShift") + "+" + Text("keyboard_key_A")},
        {code(0x20, 0x00, 0x00), false, Text("com_key_nothing")},
        {code(0x20, 0x00, 0x00), true, Text("close_text")},
        // Codes of type 0 are keyboard keys too.
        {code(0x00, 0x00, 0x04), false, Text("keyboard_key_A")},
        {code(0x00, 0x02, 0x04), false, Text("keyboard_key_LShift") + "+" + Text("keyboard_key_A")},
        // Functions of other kinds by the key assignment panel's names.
        {code(0x30, 0xE9, 0x00), false, Text("media_vol_add")},
        {code(0x20, 0x10, 0x06), false, Text("custem_copy")},
        {code(0x10, 0x04, 0x00), false, Text("mouse_key_middle")},
        // A macro past the list has no name.
        {code(0x70, 5, 0), false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device->CaptionOf(c.code, c.fnLayer), c.expected)
            << int(c.code.type) << "," << int(c.code.param1) << "," << int(c.code.param2);
    }
}

TEST_F(KeyboardDeviceTest, OptionGroupsTakeOnlyTheirValues) {
    struct Case {
        int value;
        int option;
        const char* shown;
    };
    for (const Case& c :
         {Case{5, 0, "250ms"}, Case{3, 3, "1000ms"}, Case{-1, 0, "250ms"}, Case{1, 1, "500ms"}}) {
        device->SetRepeatDelayOption(c.value);
        EXPECT_EQ(Chosen("repeat_delay_check_"), c.option) << c.value;
        EXPECT_EQ(window->FindControl("repeat_delay_time_label1")->GetText(),
                  Text("Repeat_Delay_Time") + c.shown);
        device->SetPollingRateOption(c.value);
        EXPECT_EQ(Chosen("polling_rate_option_"), c.option) << c.value;
    }
}

TEST_F(KeyboardDeviceTest, SyncShowsTheKeyboardsSettingsAndKeepsThemInTheProfile) {
    // The keyboard's own record: Win lock and six-key on, Win key off.
    std::vector<uint8_t> record = Record();
    record[record_offset::kWinLock] = 1;
    record[record_offset::kSixKey] = 1;
    record[record_offset::kWinKey] = 0;
    keyboard->Core().WriteRegion(Region::Settings, 0, record);
    Connect();
    device->SyncFromDevice();
    Settle();
    device->Model().StopLightThread();

    EXPECT_TRUE(Option("winlockflag_option")->IsSelected());
    EXPECT_TRUE(Option("6flag_option")->IsSelected());
    EXPECT_FALSE(Option("wflag_option")->IsSelected());
    // The rest comes from the profile (the defaults for a new one).
    EXPECT_EQ(Chosen("polling_rate_option_"), 3);
    EXPECT_EQ(Chosen("repeat_delay_check_"), 1);
    EXPECT_EQ(device->Keyboard().GetKeyList().size(), 170u);
    const Json::Value saved = SavedProfile();
    ASSERT_TRUE(saved.isObject()) << ProfilePath();
    EXPECT_EQ(device->Keyboard().Profile().GetKeyboardSystem().winLockFlag, 1);
    EXPECT_EQ(device->Keyboard().Tables().KeyCount(), keyboard->Model().KeyCount());
    const size_t esc = device->Keyboard().Maps().deviceKey[kEsc];
    ASSERT_LT(esc, device->Keyboard().Tables().KeyCount());
    EXPECT_EQ((std::vector<uint8_t>(device->Keyboard().Tables().keyMatrix.begin() + esc * 3,
                                    device->Keyboard().Tables().keyMatrix.begin() + esc * 3 + 3)),
              (std::vector<uint8_t>{0x20, 0x00, 0x29}))
        << "Esc's position is tied to the keyboard's Esc";
}

TEST_F(KeyboardDeviceTest, ASystemChangeReachesTheKeyboardInOneTransfer) {
    ConnectAndSync();
    const std::vector<uint8_t> before = Record();
    Option("polling_rate_option_1")->Selected(true, false);
    device->OnSettingsControl("polling_rate_option_1", 1, SettingsChange::Chosen);
    Settle();
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kWriteSettings, kEnd}));
    const std::vector<uint8_t> after = Record();
    EXPECT_EQ(after[record_offset::kPollingRate], 1);
    for (size_t i : {size_t{9}, size_t{10}, size_t{23}, size_t{30}})
        EXPECT_EQ(after[i], before[i]) << "byte " << i << " is carried";
    EXPECT_EQ(after[record_offset::kZero], 0);
    EXPECT_EQ(device->Keyboard().Profile().GetKeyboardSystem().pollingRate, 1);

    // The repeat values live in the profile only.
    keyboard->Core().ClearLog();
    device->OnSettingsControl("repeat_delay_check_2", 2, SettingsChange::Chosen);
    Settle();
    EXPECT_EQ(device->Keyboard().GetSystemStages().repeatDelay, 2);
    EXPECT_EQ(Record()[record_offset::kPollingRate], 1);
    EXPECT_EQ(SavedProfile()["Device"][0]["SystemStages"]["RepeatDelay"].asInt(), 2)
        << SavedProfile().toStyledString().substr(0, 300);

    // A number outside the group changes nothing and sends nothing.
    keyboard->Core().ClearLog();
    device->OnSettingsControl("polling_rate_option_9", 9, SettingsChange::Chosen);
    Settle();
    EXPECT_TRUE(Sequence().empty());
    EXPECT_EQ(device->Keyboard().GetSystemStages().pollingRate, 1);
}

TEST_F(KeyboardDeviceTest, AFailedReadKeepsTheStateAndTheProfile) {
    ConnectAndSync();
    profiles::KeyboardSystemRecord system = device->Keyboard().GetSystemStages();
    system.winLockFlag = 1;
    device->Keyboard().SetSystemStages(system);
    device->Model().SaveProfileData();
    const auto savedBefore = SavedProfile();
    const StateBlock stateBefore = device->Keyboard().State();

    keyboard->Core().InjectFault({.fault = Fault::StatusError, .command = kReadSettings});
    device->RefreshFromDevice();
    Settle();
    EXPECT_EQ(device->Keyboard().GetSystemStages().winLockFlag, 1);
    EXPECT_EQ(device->Keyboard().State().mode, stateBefore.mode);
    EXPECT_EQ(SavedProfile(), savedBefore);

    // With the link closed, too.
    device->Model().CommandProtocol().Disconnect();
    device->RefreshFromDevice();
    Settle();
    EXPECT_EQ(SavedProfile(), savedBefore);
}

TEST_F(KeyboardDeviceTest, WritesReportWhatHappened) {
    ConnectAndSync();
    auto settings = [&](CommandQueue::Done done) {
        device->Keyboard().WriteProfileSettings(SettingsWrite{}, std::move(done));
    };
    auto keys = [&](CommandQueue::Done done) {
        device->Keyboard().WriteKeyLayer(0, std::move(done));
    };
    keyboard->Core().InjectFault({.fault = Fault::StatusError, .command = kWriteSettings});
    EXPECT_EQ(Outcome(settings), -102);
    keyboard->Core().ClearFaults();
    EXPECT_EQ(Outcome(settings), 1);

    keyboard->Core().InjectFault({.fault = Fault::StatusError, .command = kWriteFnKeys});
    EXPECT_EQ(Outcome(keys), -102);
    keyboard->Core().ClearFaults();
    EXPECT_EQ(Outcome(keys), 1);

    device->Model().CommandProtocol().Disconnect();
    EXPECT_EQ(Outcome(settings), 0);
    EXPECT_EQ(Outcome(keys), 0);
}

TEST_F(KeyboardDeviceTest, KeysAreSentByDeviceIndexOnBothLayers) {
    ConnectAndSync();
    std::vector<profiles::KeyAssignEntry> keys = device->Keyboard().GetKeyList();
    // F1 sends A; Tab's Fn layer sends Esc.
    keys[kF1].normal.type = 0x20;
    keys[kF1].normal.param1 = 0;
    keys[kF1].normal.param2 = 0x04;
    keys[kTab].fn = keys[kEsc].defaultCode;
    device->Keyboard().SetKeyList(keys);
    ASSERT_EQ(Outcome([&](CommandQueue::Done done) {
                  device->Keyboard().WriteKeyLayer(0, std::move(done));
              }),
              1);
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kInfo, kBegin, kWriteKeys, kWriteFnKeys, kEnd}));
    const size_t f1 = device->Keyboard().Maps().deviceKey[kF1];
    const size_t tab = device->Keyboard().Maps().deviceKey[kTab];
    const size_t a = device->Keyboard().Maps().deviceKey[kA];
    ASSERT_NE(f1, kNoIndex);
    const std::vector<uint8_t> normal = keyboard->Core().ReadRegion(Region::KeyTable, 0, 512);
    const std::vector<uint8_t> fn = keyboard->Core().ReadRegion(Region::KeyTable2, 0, 512);
    EXPECT_EQ((std::vector<uint8_t>(normal.begin() + f1 * 3, normal.begin() + f1 * 3 + 3)),
              (std::vector<uint8_t>{0x20, 0x00, 0x04}));
    EXPECT_EQ((std::vector<uint8_t>(normal.begin() + a * 3, normal.begin() + a * 3 + 3)),
              (std::vector<uint8_t>{0x20, 0x00, 0x04}))
        << "an unchanged key sends its own code";
    EXPECT_EQ((std::vector<uint8_t>(fn.begin() + tab * 3, fn.begin() + tab * 3 + 3)),
              (std::vector<uint8_t>{0x20, 0x00, 0x29}));
    EXPECT_EQ((std::vector<uint8_t>(fn.begin() + a * 3, fn.begin() + a * 3 + 3)),
              (std::vector<uint8_t>{0x00, 0x00, 0x00}))
        << "an Fn code equal to the default goes as nothing";
}

// Macros of the given event counts in "macro.config"; keys use them by number.
void WriteMacros(const fs::path& folder, const std::vector<size_t>& events) {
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

TEST_F(KeyboardDeviceTest, AProfileAppliedSendsSettingsMacrosAndKeysInOrder) {
    ConnectAndSync();
    WriteMacros(device->Model().UserFolder(), {3, 5});
    std::vector<profiles::KeyAssignEntry> keys = device->Keyboard().GetKeyList();
    // Position order decides the image order: F1 uses macro 1, Tab macro 0.
    keys[kF1].normal.type = kMacroKeyType;
    keys[kF1].normal.param1 = 1;
    keys[kTab].normal.type = kMacroKeyType;
    keys[kTab].normal.param1 = 0;
    device->Keyboard().SetKeyList(keys);
    device->Model().SaveProfileData();
    keyboard->Core().ClearLog();

    // The order the window drives when a profile is selected.
    ASSERT_EQ(device->Keyboard().LoadCurrentProfile(), 1);
    device->Keyboard().ForgetMissingMacros();
    device->UpdatePage();
    std::vector<int> codes;
    auto note = [&codes](int code) { codes.push_back(code); };
    device->Keyboard().WriteProfileSettings(SettingsWrite{}, note);
    const std::vector<uint8_t> macros = device->Keyboard().GetMacroList();
    EXPECT_EQ(macros, (std::vector<uint8_t>{1, 0}));
    ASSERT_EQ(device->Keyboard().WriteMacros(macros, note), 0);
    device->Keyboard().WriteKeyLayer(0, note);
    Settle();
    EXPECT_EQ(codes, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Sequence(),
              (std::vector<uint8_t>{kBegin, kWriteSettings, kEnd, kInfo, kBegin, kWriteMacros, kEnd,
                                    kInfo, kBegin, kWriteKeys, kWriteFnKeys, kEnd}));
    // The image: macro 1 (5 events) first, then macro 0 (3 events).
    const std::vector<uint8_t> image = keyboard->Core().ReadRegion(Region::Macro, 0, 48);
    EXPECT_EQ((std::vector<uint8_t>(image.begin(), image.begin() + 6)),
              (std::vector<uint8_t>{0xAA, 0x55, 16 + 4 + 24 + 16, 0, 2, 0}));
    EXPECT_EQ((std::vector<uint8_t>(image.begin() + 16, image.begin() + 20)),
              (std::vector<uint8_t>{20, 0, 44, 0}));
    EXPECT_EQ(image[20], 5);
    EXPECT_EQ(image[44], 3);
    const std::vector<uint8_t> normal = keyboard->Core().ReadRegion(Region::KeyTable, 0, 512);
    const size_t f1 = device->Keyboard().Maps().deviceKey[kF1];
    const size_t tab = device->Keyboard().Maps().deviceKey[kTab];
    EXPECT_EQ(normal[f1 * 3], kMacroKeyType);
    EXPECT_EQ(normal[f1 * 3 + 1], 0) << "macro 1 is the image's first";
    EXPECT_EQ(normal[tab * 3 + 1], 1);
    for (const sim::Violation& v : keyboard->Core().Violations())
        ADD_FAILURE() << sim::BreachName(v.breach) << " command " << int(v.command);
}

TEST_F(KeyboardDeviceTest, MacrosTooLongForTheKeyboardAreNotSent) {
    // 128 bytes of room, as the keyboard says when it is read; two macros of
    // 3 and 30 events need more.
    std::vector<uint8_t> info = keyboard->Core().ReadRegion(Region::Info, 0, 34);
    info[info_byte::kMacroCapacity] = 1;
    keyboard->Core().WriteRegion(Region::Info, 0, info);
    ConnectAndSync();
    WriteMacros(device->Model().UserFolder(), {3, 30});
    const std::vector<uint8_t> numbers = {0, 1};
    const int total = 16 + 2 * 2 + (4 + 3 * 4) + (4 + 30 * 4);
    EXPECT_EQ(device->Keyboard().WriteMacros(numbers), (total - 128) / 4 + 1);
    Settle();
    EXPECT_TRUE(Sequence().empty());
    // No macro used: nothing at all.
    EXPECT_EQ(device->Keyboard().WriteMacros({}), 0);
    Settle();
    EXPECT_TRUE(Sequence().empty());

    // Room that shrank after the keyboard was read: it looks again before it
    // sends, and sends none of it.
    WriteMacros(device->Model().UserFolder(), {3, 3});
    info[info_byte::kMacroCapacity] = 0;
    keyboard->Core().WriteRegion(Region::Info, 0, info);
    int code = -999;
    EXPECT_EQ(device->Keyboard().WriteMacros(numbers, [&code](int c) { code = c; }), 0);
    Settle();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kInfo}));
}

TEST_F(KeyboardDeviceTest, FnLayerLocksTheReservedKeysOnTheKeyPage) {
    ConnectAndSync();
    device->SetFunctionPage(FunctionPage::Keys);
    EXPECT_TRUE(window->FindControl("Keyset_Fn_Layout")->IsVisible());
    EXPECT_FALSE(device->GetKeyButton(kFn)->IsEnabled());
    EXPECT_TRUE(device->GetKeyButton(kEsc)->IsEnabled());

    Option("keyset_fn")->Selected(true, false);
    device->OnSettingsControl("keyset_fn", -1, SettingsChange::Chosen);
    EXPECT_TRUE(device->Keyboard().IsFnEditing());
    EXPECT_TRUE(device->Keyboard().Profile().GetFnKeysetFlag());
    for (int p : {kEsc, kF1, kTab, kFn})
        EXPECT_FALSE(device->GetKeyButton(p)->IsEnabled()) << p;
    EXPECT_TRUE(device->GetKeyButton(kA)->IsEnabled());

    device->SetFunctionPage(FunctionPage::Lighting);
    EXPECT_FALSE(window->FindControl("Keyset_Fn_Layout")->IsVisible());
    for (int p : {kEsc, kTab, kFn, kA})
        EXPECT_TRUE(device->GetKeyButton(p)->IsEnabled()) << p;

    // The system page is the keyboard's own on either link.
    device->SetFunctionPage(FunctionPage::System);
    auto* function = dynamic_cast<ui::CTabLayoutUI*>(window->FindControl("device_function_switch"));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->GetCurSel(), 3);
}

TEST_F(KeyboardDeviceTest, SelectingKeysFollowsTheirEdits) {
    ConnectAndSync();
    std::vector<profiles::KeyAssignEntry> keys = device->Keyboard().GetKeyList();
    keys[kTab].normal.param2 = 0x04;  // Tab sends A now
    device->Keyboard().SetKeyList(keys);
    auto selected = [&](int p) { return device->GetKeyButton(p)->HasEditedMark(); };

    device->SelectKey(kEsc);
    EXPECT_TRUE(selected(kEsc));
    device->SelectKey(kEsc);  // again, unchanged: the selection goes
    EXPECT_FALSE(selected(kEsc));
    device->SelectKey(kTab);
    device->SelectKey(kA);  // a changed key stays marked when another is chosen
    EXPECT_TRUE(selected(kTab));
    EXPECT_TRUE(selected(kA));
    device->SelectKey(500);  // past the list: nothing changes
    EXPECT_TRUE(selected(kA));
}

TEST_F(KeyboardDeviceTest, FullRedIsStoredAsTheKeyboardTakesIt) {
    profiles::LightModeRecord light = device->Model().GetLightParams();
    light.red = 0xFF;
    device->Keyboard().SetLightParams(light);
    EXPECT_EQ(device->Model().GetLightParams().red, 0xFE);
    EXPECT_EQ(device->Keyboard().Profile().GetLightInfo().red, 0xFE);
}

TEST_F(KeyboardDeviceTest, CustomColoursSurviveAFailedReadAndGoWhereTheLedsAre) {
    ConnectAndSync();
    profiles::LightModeRecord light = device->Model().GetLightParams();
    light.selectItem = kCustomPerKeyMode;  // the per-key mode (values equal indices)
    light.red = 0x10;
    light.green = 0x20;
    light.blue = 0x30;
    device->Keyboard().SetLightParams(light);
    ASSERT_TRUE(device->Keyboard().InCustomMode());
    keyboard->Core().ClearLog();

    device->Keyboard().PaintCustomKey(kEsc);
    Settle();
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kWritePage}));
    const size_t slot = device->Keyboard().Maps().ledSlot[kEsc];
    ASSERT_NE(slot, kNoIndex);
    const uint8_t group = device->Model().GetLightParams().customGroup;
    const std::vector<uint8_t> page =
        keyboard->Core().ReadRegion(Region::Paged, group * kColourPageSize + slot * 3, 3);
    EXPECT_EQ(page, (std::vector<uint8_t>{0x10, 0x20, 0x30}));

    // A failed read leaves the painted colours alone and writes nothing back.
    keyboard->Core().ClearLog();
    keyboard->Core().InjectFault({.fault = Fault::StatusError, .command = kReadPage});
    EXPECT_EQ(Outcome([&](CommandQueue::Done done) {
                  device->Keyboard().ReadCustomColours(std::move(done));
              }),
              -102);
    EXPECT_EQ(device->Keyboard().CustomColours()[kEsc].red, 0x10);
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kReadPage}));

    // Outside the per-key mode nothing is painted or written.
    light.selectItem = 0;
    device->Keyboard().SetLightParams(light);
    keyboard->Core().ClearLog();
    device->Keyboard().PaintCustomKey(kF1);
    EXPECT_EQ(Outcome([&](CommandQueue::Done done) {
                  device->Keyboard().WriteCustomColours(std::move(done));
              }),
              1);
    EXPECT_TRUE(Sequence().empty());
}

TEST_F(KeyboardDeviceTest, FillingColoursStaysWithinTheLights) {
    ConnectAndSync();
    profiles::LightModeRecord light = device->Model().GetLightParams();
    light.selectItem = kCustomPerKeyMode;
    light.red = 0xFF;
    light.green = 1;
    light.blue = 2;
    device->Keyboard().SetLightParams(light);
    const std::vector<profiles::CustomColourRecord> before = device->Keyboard().CustomColours();
    device->Keyboard().FillCustomColours(true);
    ASSERT_EQ(device->Keyboard().CustomColours().size(),
              static_cast<size_t>(device->GetLightCount()));
    EXPECT_EQ(device->Keyboard().CustomColours()[kEsc].red, 0xFE);
    EXPECT_EQ(device->Keyboard().CustomColours()[125].green, 1);
    if (before.size() > 126) {
        EXPECT_EQ(device->Keyboard().CustomColours()[126], before[126])
            << "only the keys take the colour";
    }
    device->Keyboard().FillCustomColours(false);
    EXPECT_EQ(device->Keyboard().CustomColours()[kEsc].red, 0);
}

// In the per-key mode every read of the keyboard takes its colours, under the
// group it reports: a key painted afterwards keeps the other keys' colours,
// whatever group the profile had.
TEST_F(KeyboardDeviceTest, AReadInThePerKeyModeTakesTheKeyboardsGroupAndColours) {
    ConnectAndSync();
    const size_t esc = device->Keyboard().Maps().ledSlot[kEsc];
    const size_t f1 = device->Keyboard().Maps().ledSlot[kF1];
    ASSERT_NE(esc, kNoIndex);
    ASSERT_NE(f1, kNoIndex);
    ASSERT_EQ(device->Keyboard().Profile().GetCustomGroupIndex(), 0);
    constexpr uint8_t kGroup = 2;
    constexpr size_t kPageBytes = 512;
    std::vector<uint8_t> record = Record();
    record[record_offset::kMode] = kCustomPerKeyMode;
    record[record_offset::kCustomGroup] = kGroup;
    keyboard->Core().WriteRegion(Region::Settings, 0, record);
    keyboard->Core().WriteRegion(Region::Paged, kGroup * kPageBytes + esc * 3,
                                 std::vector<uint8_t>{0x11, 0x22, 0x33});

    device->RefreshFromDevice();
    Settle();
    const std::vector<uint8_t> sent = Sequence();
    EXPECT_NE(std::find(sent.begin(), sent.end(), kReadPage), sent.end());
    EXPECT_EQ(device->Keyboard().Profile().GetCustomGroupIndex(), kGroup);
    ASSERT_GT(device->Keyboard().CustomColours().size(), size_t{kF1});
    const profiles::CustomColourRecord read = device->Keyboard().CustomColours()[kEsc];
    EXPECT_EQ((std::vector<int>{read.red, read.green, read.blue}),
              (std::vector<int>{0x11, 0x22, 0x33}));

    profiles::LightModeRecord light = device->Model().GetLightParams();
    light.red = 0x40;
    light.green = 0x50;
    light.blue = 0x60;
    device->Keyboard().SetLightParams(light);
    device->Keyboard().PaintCustomKey(kF1);
    Settle();
    EXPECT_EQ(keyboard->Core().ReadRegion(Region::Paged, kGroup * kPageBytes + esc * 3, 3),
              (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    EXPECT_EQ(keyboard->Core().ReadRegion(Region::Paged, kGroup * kPageBytes + f1 * 3, 3),
              (std::vector<uint8_t>{0x40, 0x50, 0x60}));
    EXPECT_EQ(device->Keyboard()
                  .Profile()
                  .GetCustomColours(kGroup, device->Model().GetLightCount())[kEsc]
                  .red,
              0x11);
}

// Counting the profiles writes nothing, also where the list file is gone.
TEST_F(KeyboardDeviceTest, CountingTheProfilesWritesNothing) {
    auto* panel = dynamic_cast<profiles::CDeviceProfileUI*>(device->GetProfilePanel());
    ASSERT_NE(panel, nullptr);
    const fs::path list = device->Model().UserFolder() / "ProfileList.ini";
    ASSERT_TRUE(fs::exists(list));
    fs::remove(list);
    EXPECT_EQ(panel->GetProfileCount(), 1);
    EXPECT_FALSE(fs::exists(list));
}

// A keyboard found waiting for the host's frames while the profile's effect
// is another takes the profile's effect, so that it does not stay dark.
TEST_F(KeyboardDeviceTest, AKeyboardLeftInHostModeTakesTheProfilesEffect) {
    ConnectAndSync();
    const uint8_t profileMode = Record()[record_offset::kMode];
    ASSERT_NE(profileMode, 0xFE);
    std::vector<uint8_t> record = Record();
    record[record_offset::kMode] = 0xFE;
    keyboard->Core().WriteRegion(Region::Settings, 0, record);

    device->RefreshFromDevice();
    Settle();
    EXPECT_EQ(Record()[record_offset::kMode], profileMode);
    const std::vector<uint8_t> sent = Sequence();
    EXPECT_NE(std::find(sent.begin(), sent.end(), kWriteSettings), sent.end());
}

// The zone colour mode shows the zone colour the user chose, not the one the
// keyboard last said.
TEST_F(KeyboardDeviceTest, ThePictureShowsTheZoneColourChosen) {
    struct Seen : ILightRenderer {
        void Publish(PreviewSettings settings, bool) override { zzcc = settings.zzccMode; }
        void Pass(LightPreviewEngine&, uint32_t) override {}
        int zzcc = -1;
    };
    auto renderer = std::make_unique<Seen>();
    const Seen& seen = *renderer;
    device->Model().SetLightRenderer(std::move(renderer));
    ConnectAndSync();
    profiles::LightModeRecord light = device->Model().GetLightParams();
    light.zzccLedMode = static_cast<uint8_t>(Record()[record_offset::kZzccMode] + 2);
    device->Keyboard().SetLightParams(light);
    EXPECT_EQ(seen.zzcc, light.zzccLedMode);
}

// The keyboard saying its profile changed (0x0402) has the profile list read
// again: a profile added meanwhile is offered.
TEST_F(KeyboardDeviceTest, TheKeyboardsProfileChangeReadsTheProfileListAgain) {
    ConnectAndSync();
    auto* combo = dynamic_cast<ui::CComboUI*>(window->FindControl("device_profile_combo"));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 1);
    profiles::ProfileList other(device->Model().UserFolder(), device->Model().DefaultProfilePath());
    other.Load();
    ASSERT_TRUE(other.New());

    device->Keyboard().OnEventCode(0x0402, DeviceModel::EventSlot::Cable);
    device->RefreshFromDevice();
    Settle();
    EXPECT_EQ(combo->GetCount(), 2);
}

TEST_F(KeyboardDeviceTest, TheKeyboardGoingAwayMidWriteLeavesNoHalfWrittenProfile) {
    ConnectAndSync();
    device->OnSettingsControl("repeat_delay_check_3", 3, SettingsChange::Chosen);
    Settle();
    const Json::Value before = SavedProfile();
    keyboard->Core().InjectFault({.fault = Fault::Unplug, .command = kWriteSettings});
    Option("winlockflag_option")->Selected(true, false);
    device->OnSettingsControl("winlockflag_option", -1, SettingsChange::Chosen);
    Settle();
    // The profile holds the change whole; the keyboard gets it when it is back.
    const Json::Value after = SavedProfile();
    ASSERT_TRUE(after.isObject());
    EXPECT_EQ(after["Device"][0]["SystemStages"]["RepeatDelay"],
              before["Device"][0]["SystemStages"]["RepeatDelay"]);
    EXPECT_EQ(device->Keyboard().Profile().GetKeyboardSystem().winLockFlag, 1);
    EXPECT_NE(Outcome([&](CommandQueue::Done done) {
                  device->Keyboard().WriteProfileSettings(SettingsWrite{}, std::move(done));
              }),
              1);
}

TEST_F(KeyboardDeviceTest, SlotEventsFromTheKeyboardReachThePage) {
    ConnectAndSync();
    // Straight in: slot 3 active, sub-state 2 into record byte 17.
    device->Keyboard().OnEventCode(0x1123, DeviceModel::EventSlot::Cable);
    EXPECT_EQ(device->Keyboard().State().activeSlot, 3);
    EXPECT_EQ(device->Keyboard().LastRecord()[record_offset::kSubState], 2);

    // From the keyboard's event collection, through its thread to the UI thread.
    ASSERT_TRUE(
        device->Model().OpenEventCollection(keyboard->EventPath(), DeviceModel::EventSlot::Cable));
    ASSERT_TRUE(keyboard->SendConsumerKey(0x1005));
    EXPECT_TRUE(harness.Loop().PumpUntil([&] { return device->Keyboard().State().activeSlot == 5; },
                                         platform::Millis(10000)));
    EXPECT_EQ(device->Keyboard().LastRecord()[record_offset::kSubState], 2)
        << "0x10.. carries no sub-state";
    device->Model().CloseEventCollection(DeviceModel::EventSlot::Cable);
}

TEST_F(KeyboardDeviceTest, ACapturedKeyBecomesTheSelectedKeysFunction) {
    ConnectAndSync();
    keys::CKeySetControlUI* panel = device->KeyPanel();
    ASSERT_NE(panel, nullptr);
    auto normalOf = [&](int p) {
        const profiles::KeyCode& c = device->Keyboard().GetKeyList()[static_cast<size_t>(p)].normal;
        return std::vector<int>{c.type, c.param1, c.param2};
    };
    struct Case {
        const char* what;
        uint16_t vk;
        bool extended;
        std::vector<int> code;
        int modifier;
    };
    const std::vector<Case> cases = {
        {"Z", 0x5A, false, {0x20, 0, 0x1D}, 0},
        {"Enter", 0x0D, false, {0x20, 0, 0x28}, 0},
        {"the keypad's Enter", 0x0D, true, {0x20, 0, 0x58}, 0},
        // Extended keys the table keeps unmarked still name their key.
        {"right arrow", 0x27, true, {0x20, 0, 0x4F}, 0},
        {"right Ctrl: a modifier", 0xA3, true, {0x20, 0x10, 0x00}, 1},
        {"left Win: a modifier", 0x5B, true, {0x20, 0x08, 0x00}, 4},
    };
    auto* functions = dynamic_cast<ui::CComboUI*>(window->FindControl("keyset_function_combo"));
    ASSERT_NE(functions, nullptr);
    constexpr int kKeyboardItem = 6;  // the keyboard key page, where capture happens
    for (const Case& c : cases) {
        device->SelectKey(kA);
        functions->SelectItem(kKeyboardItem);
        panel->OnFunctionChosen();
        panel->SelectModifier(-1);
        device->OnCapturedKey(c.vk, c.extended);
        EXPECT_EQ(normalOf(kA), c.code) << c.what;
        EXPECT_EQ(panel->GetModifier(), c.modifier) << c.what;
    }
    // A key the tables do not name changes nothing.
    const std::vector<int> before = normalOf(kA);
    device->OnCapturedKey(0x87, false);
    EXPECT_EQ(normalOf(kA), before);
}

// ---- The lighting preview and the keyboard's live colours

class KeyboardPreviewStreamTest : public KeyboardDeviceTest {
protected:
    void TearDown() override {
        if (device != nullptr)
            device->Model().StopLightThread();
        KeyboardDeviceTest::TearDown();
    }
    // Whole frames: each goes in pieces, the first at offset 0.
    size_t LiveFrames() {
        size_t n = 0;
        for (const sim::LoggedFrame& f : keyboard->Core().ReceivedFrames())
            n += f.Command() == kLiveColours && f.Offset() == 0 ? 1 : 0;
        return n;
    }
    std::vector<uint8_t> LiveColourAt(int position) {
        return keyboard->Core().ReadRegion(
            Region::LiveFrame, size_t{device->Keyboard().Maps().ledSlot[position]} * 3, 3);
    }
    void ChooseMode(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
        profiles::LightModeRecord light = device->Model().GetLightParams();
        light.selectItem = index;
        light.brightness = 4;
        light.speed = 4;
        light.red = red;
        light.green = green;
        light.blue = blue;
        device->Keyboard().SetLightParams(light);
    }
    // The keyboard taking the frames: the light thread makes a pass on each
    // tick, and a frame it offered goes out before the next tick (a frame
    // still waiting would be replaced by the next one, as it should be when
    // the keyboard is slow, but then the count would follow the machine's load).
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(testsupport::AdvanceLightTicks(harness.Clock(), *device, 1));
            ASSERT_TRUE(device->Model().Queue().WaitIdle(std::chrono::seconds(10)));
        }
    }
    // The picture alone: a frame presented after some ticks makes their passes.
    void Present(int ticks) { testsupport::PresentAfterTicks(harness.Clock(), *device, ticks); }
    static constexpr uint8_t kLiveColours = 0x12;
};

TEST_F(KeyboardPreviewStreamTest, HostDrivenModesReachTheKeyboardWithTheWindowHidden) {
    ConnectAndSync();
    ASSERT_NE(device->Model().LightRenderer(), nullptr);
    ChooseMode(30, 200, 100, 50);           // the host's colour
    device->Model().SetWindowShown(false);  // hidden or minimised: nobody sees the picture
    device->Model().StartLightThread();
    // Each light's colour, scaled by its brightness, where its LED sits.
    const std::vector<uint8_t> expected = {200 * 255 / 256, 100 * 255 / 256, 50 * 255 / 256};
    // One colour stands: a frame, and the same again 125 ms later to keep the
    // keyboard in host lighting (frames go on ticks 4 apart, repeats 8 apart).
    Ticks(12);
    ASSERT_TRUE(device->Model().Queue().WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(LiveFrames(), 2u);
    EXPECT_EQ(LiveColourAt(kA), expected);
    EXPECT_EQ(LiveColourAt(kEsc), expected);
    device->Model().StopLightThread();

    // The keyboard's own modes take no frames from the host.
    ChooseMode(6, 1, 2, 3);
    keyboard->Core().ClearLog();
    device->Model().SetWindowShown(true);
    device->Model().StartLightThread();
    Present(4);
    Present(4);
    EXPECT_EQ(LiveFrames(), 0u);
    // The picture shows what the keyboard runs.
    auto* key = device->GetLightButton(kA);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetLightColour(), 0x030201u);
    EXPECT_EQ(key->GetLightAlpha(), 255);
    device->Model().StopLightThread();
}

// A keyboard driven by the host leaves host lighting after about 200 ms
// without a frame. While it streams, a status read it never answers, a
// lighting chunk it never answers and a configuration write it answers
// slowly each leave it no gap that long between the frames it receives.
// (On real time: what is checked is the gaps the keyboard saw.)
TEST_F(KeyboardPreviewStreamTest, NoFrameGapReachesTheKeyboardsLimitWhileOtherExchangesFail) {
    platform::SystemClock realTime;
    platform::ScopedClock scoped(realTime);
    ConnectAndSync();
    ChooseMode(30, 200, 100, 50);  // the host's colour: the same frame, kept alive
    device->Model().SetWindowShown(false);
    device->Model().StartLightThread();
    using std::chrono::milliseconds;
    auto wait = [](int ms) { std::this_thread::sleep_for(milliseconds(ms)); };
    wait(300);
    keyboard->Core().InjectFault({.fault = Fault::NoAnswer, .command = kReadStatus});
    device->Model().RefreshPowerStatus();
    wait(1300);
    keyboard->Core().InjectFault({.fault = Fault::NoAnswer, .command = kLiveColours});
    wait(300);
    keyboard->Core().InjectFault(
        {.fault = Fault::SlowAnswer, .command = kWriteSettings, .delay = milliseconds(400)});
    int written = -999;
    device->Keyboard().WriteProfileSettings(SettingsWrite{},
                                            [&written](int code) { written = code; });
    wait(700);
    Settle();
    device->Model().StopLightThread();
    EXPECT_EQ(written, 1) << "the slow write was answered in time";

    std::vector<std::chrono::steady_clock::time_point> starts;
    bool sawStatus = false;
    for (const sim::LoggedFrame& f : keyboard->Core().ReceivedFrames()) {
        sawStatus = sawStatus || f.Command() == kReadStatus;
        if (f.Command() == kLiveColours && f.Offset() == 0)
            starts.push_back(f.at);
    }
    EXPECT_TRUE(sawStatus);
    ASSERT_GT(starts.size(), 15u);
    std::chrono::steady_clock::duration longest{};
    for (size_t i = 1; i < starts.size(); ++i)
        longest = std::max(longest, starts[i] - starts[i - 1]);
    EXPECT_LT(longest, milliseconds(200))
        << std::chrono::duration_cast<milliseconds>(longest).count() << " ms without a frame";
}

TEST_F(KeyboardPreviewStreamTest, AKeyPressLightsItsKeyInTheReactiveMode) {
    ConnectAndSync();
    ChooseMode(7, 10, 20, 30);
    device->Model().StartLightThread();
    Present(1);  // the mode has started
    // A device key no position has: nothing lights.
    device->Keyboard().OnEventCode(0x05FE, DeviceModel::EventSlot::Cable);
    // The keyboard reports the key's press by its own index.
    const uint8_t deviceKey = device->Keyboard().Maps().deviceKey[kA];
    ASSERT_NE(deviceKey, kNoIndex);
    device->Keyboard().OnEventCode(static_cast<uint16_t>(0x0500u | deviceKey),
                                   DeviceModel::EventSlot::Cable);
    Present(1);
    EXPECT_GT(devices::LedIntensity(device->Model().GetLedColour(kA)), 0);
    EXPECT_EQ(devices::LedIntensity(device->Model().GetLedColour(kF1)), 0);
}

}  // namespace
}  // namespace devices::keyboard
