// The headset's equaliser, microphone and voice changer panels on the skin's
// own layouts, driven by the user, with a simulated chip behind the audio
// library and a profile file in a temporary folder.

#include "audio/panels/headset_audio_panels.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/conf_lib_factory.h"
#include "audio/panels/eq_curve.h"
#include "audio/panels/magic_control.h"
#include "audio/panels/panel_classes.h"
#include "audio/panels/voice6533_control.h"
#include "audio/simulated_conf_lib.h"
#include "profiles/json_file.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "ui/builder.h"
#include "ui/controls.h"
#include "ui/list.h"
#include "ui/resource_manager.h"

namespace audio::panels {
namespace {

using Sim = SimulatedConfLib;
using Bands = std::vector<int>;

// A profile with two custom equalisers, the second one in use.
constexpr const char* kProfile = R"({"Device":[{
  "SystemSetStages":{"MagicEnable":0,"MagicType":1,"EqType":13,"CustomEqSeletIndex":1,
                     "MicInSelect":1,"MicInValue":40,"MicMoniterSelect":0,"MicMoniterValue":20},
  "EQHzValueInfo":[],
  "CustomEQNameInfo":[{"Name":"Raid"},{"Name":"Night"}],
  "CustomEQHzValueInfo":[
    [{"value":1},{"value":2},{"value":3},{"value":4},{"value":5},
     {"value":6},{"value":7},{"value":8},{"value":9},{"value":10}],
    [{"value":-1},{"value":-2},{"value":-3},{"value":-4},{"value":-5},
     {"value":-6},{"value":-7},{"value":-8},{"value":-9},{"value":-10}]]}]})";

// Lets the dialog builder create the audio panels' own control classes from their XML tags, so the
// skin's layouts can contain them.
class PanelTags : public ui::IDialogBuilderCallback {
public:
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view tag) override {
        return ui::CreateByTag(AudioPanelClasses(), tag);
    }
};

// Expected chip traffic for one equaliser: the enable flag first, then each band under a 1-based
// slider name. For example, {3, -2} gives "Enable_EQ_GFX=1", "EQ_Slider1=3", "EQ_Slider2=-2".
std::vector<std::string> EqSets(const Bands& bands) {
    std::vector<std::string> sets = {"Enable_EQ_GFX=1"};
    for (size_t j = 0; j < bands.size(); ++j)
        sets.push_back("EQ_Slider" + std::to_string(j + 1) + "=" + std::to_string(bands[j]));
    return sets;
}

// Builds a real window holding the voice and magic panels, a CHeadsetAudio over the chosen library
// and a profile file in a temporary folder. Every test therefore starts from kProfile shown on
// screen, with the simulator's call log empty.
class HeadsetPanelsTest : public ::testing::Test {
protected:
    void SetUp() override { Build(MakeSim()); }

    static std::unique_ptr<IAudioConfLib> MakeSim() { return Sim::Headset(); }

    // The order matters. Skin resources are loaded before the builder reads the layouts. The
    // profile file is written before it is loaded. The panels are created only once the audio
    // object and the profile data exist, and they read the profile before showing it.
    void Build(std::unique_ptr<IAudioConfLib> library, const std::string& profile = kProfile) {
        ui::CPaintManagerUI::SetResourcePath(std::string(QUILLON_SKIN_DIR) + "/");
        ASSERT_TRUE(ui::CResourceManager::GetInstance()->LoadResource("res.xml"));
        std::string error;
        window = harness.CreateWindow(
            R"(<Window size="1040,640"><VerticalLayout name="holder" childpadding="10"/></Window>)",
            &error, {1040, 640});
        ASSERT_NE(window, nullptr) << error;
        auto* holder = dynamic_cast<ui::CContainerUI*>(window->FindControl("holder"));
        ui::CDialogBuilder builder;
        // The builder returns the control or an error; the cast checks that the tag produced the
        // expected panel class.
        auto builtVoice = builder.Create("XML_VOICE6533CONTROL", &tags, &window->GetPaintManager());
        ASSERT_TRUE(builtVoice) << builtVoice.error().message;
        voice = dynamic_cast<CVoice6533ControlUI*>(builtVoice->get());
        ASSERT_NE(voice, nullptr);
        auto builtMagic = builder.Create("XML_MAGICCONTROL", &tags, &window->GetPaintManager());
        ASSERT_TRUE(builtMagic) << builtMagic.error().message;
        magic = dynamic_cast<CMagicControlUI*>(builtMagic->get());
        ASSERT_NE(magic, nullptr);
        // From here the holder owns both panels, so voice and magic are plain pointers whose
        // lifetime ends with the window.
        holder->Add(std::move(*builtVoice));
        holder->Add(std::move(*builtMagic));

        // Taken before the library is moved into CHeadsetAudio, since the unique_ptr is empty
        // afterwards. The pointer is null for a library that is not the simulator, such as the
        // absent backend.
        sim = dynamic_cast<Sim*>(library.get());
        audio = std::make_unique<CHeadsetAudio>(std::move(library));
        audio->InitAudio();
        // Calls made by InitAudio are dropped, so the tests see only traffic caused by the panels.
        if (sim != nullptr)
            sim->ClearCalls();

        path = dir.Path() / "profile.Json";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << profile;
        data = std::make_unique<profiles::CDo6533Profiledata>();
        // The default profile points at a file this fixture never writes, so only the written
        // profile supplies values.
        data->SetDefaultProfilePath(dir.Path() / "none.Json");
        data->SetProfilePath(path);
        data->LoadProfile(path);

        // The panels keep the two control pointers and references to audio and data, so all of
        // these must outlive the panels.
        panels = std::make_unique<HeadsetAudioPanels>(voice, magic, *audio, *data);
        panels->LoadFromProfile();
        panels->ShowValues();
        window->GetPaintManager().LayoutIfNeeded();
        // The window routes the panels' notifications and its two buttons.
        window->onNotify = [this](ui::TNotifyUI& msg) {
            // Notify returns true when the panels consumed the message; only clicks it passes on
            // can reach the save and delete buttons.
            if (panels->Notify(msg))
                return;
            if (msg.sType != ui::notify::kClick || msg.pSender == nullptr)
                return;
            if (msg.pSender->GetName() == name::kSaveButton)
                saveResults.push_back(panels->SaveCustomEq());
            if (msg.pSender->GetName() == name::kDeleteButton)
                panels->DeleteCustomEq();
        };
    }

    // The panels are destroyed before the window because they point into controls the window owns.
    // Releasing the resource manager matches the load in Build, so a test can tear down and build
    // again.
    void TearDown() override {
        panels.reset();
        window.reset();
        ui::CResourceManager::GetInstance()->Release();
    }

    // Reads the file from disk on every call, so checks see what the panels actually wrote, not
    // their state in memory.
    Json::Value Saved() const { return profiles::CJsonFile().Read(path)["Device"][0]; }
    Json::Value SavedSystem() const { return Saved()["SystemSetStages"]; }
    // One row of a band table as plain numbers; for EQHzValueInfo the row is the preset type, for
    // CustomEQHzValueInfo the custom index.
    Bands SavedBands(const char* table, int row) const {
        const Json::Value saved = Saved();
        Bands bands;
        for (const Json::Value& band : saved[table][row])
            bands.push_back(band["value"].asInt());
        return bands;
    }
    std::vector<std::string> SavedNames() const {
        const Json::Value saved = Saved();
        std::vector<std::string> names;
        for (const Json::Value& n : saved["CustomEQNameInfo"])
            names.push_back(n["Name"].asString());
        return names;
    }
    // The values the band sliders currently show, in band order.
    Bands Shown() const {
        Bands bands;
        for (int j = 0; j < kBandCount; ++j)
            bands.push_back(voice->GetBandValue(j));
        return bands;
    }
    std::vector<std::string> ComboNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < voice->GetCustomEqCount(); ++i)
            names.push_back(voice->GetCustomEqNameAt(i));
        return names;
    }
    template <class T>
    T* Control(std::string_view name) const {
        return dynamic_cast<T*>(window->FindControl(name));
    }
    bool Selected(std::string_view name) const {
        return Control<ui::COptionUI>(name)->IsSelected();
    }
    // The parameter block of the last property call of that name.
    std::vector<int32_t> LastParams(std::string_view property, PropertyOp op) const {
        std::vector<int32_t> params = {999};
        for (const Sim::Call& call : sim->Calls()) {
            if (call.entry == "PropertyControl" && call.property == property && call.op == op)
                params = call.params;
        }
        return params;
    }

    testsupport::UiHarness harness;
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestWindow> window;
    PanelTags tags;
    CVoice6533ControlUI* voice = nullptr;
    CMagicControlUI* magic = nullptr;
    Sim* sim = nullptr;
    std::unique_ptr<CHeadsetAudio> audio;
    std::filesystem::path path;
    std::unique_ptr<profiles::CDo6533Profiledata> data;
    std::unique_ptr<HeadsetAudioPanels> panels;
    std::vector<int> saveResults;
};

// ---- showing the profile ----------------------------------------------------

TEST_F(HeadsetPanelsTest, ThePanelsShowTheProfile) {
    // EqType 13 is the custom option, and CustomEqSeletIndex 1 picks "Night", whose bands are
    // shown. MicInSelect 1 and MicMoniterSelect 0 set the two switches, and MagicEnable 0 greys
    // out the voice types.
    EXPECT_EQ(voice->GetSelectedEqOption(), 13);
    EXPECT_TRUE(Selected("6533_eq_option_13"));
    EXPECT_TRUE(voice->IsCustomLayoutEnabled());
    EXPECT_TRUE(Control<ui::CControlUI>(name::kSaveButton)->IsEnabled());
    EXPECT_EQ(ComboNames(), (std::vector<std::string>{"Raid", "Night"}));
    EXPECT_EQ(voice->GetSelectedCustomEq(), 1);
    EXPECT_EQ(Shown(), (Bands{-1, -2, -3, -4, -5, -6, -7, -8, -9, -10}));
    EXPECT_TRUE(Selected("6533_MicIn_option"));
    EXPECT_EQ(voice->GetMicInLevel(), 40);
    EXPECT_EQ(Control<ui::CControlUI>(name::kMicInValue)->GetText(), "40");
    EXPECT_FALSE(Selected("6533_MicMoniter_option"));
    EXPECT_EQ(voice->GetMonitorLevel(), 20);
    EXPECT_FALSE(magic->IsMagicEnabled());
    EXPECT_FALSE(magic->IsOptionLayoutEnabled());
    EXPECT_FALSE(Control<ui::CControlUI>("magic_option_2")->IsEnabled());
    EXPECT_EQ(magic->GetSelectedMagicType(), 1);
    EXPECT_TRUE(Selected("magic_option_1"));
    // Nothing was sent or written by showing.
    EXPECT_TRUE(sim->Sets().empty());
}

TEST_F(HeadsetPanelsTest, CustomNamesAreShownAsTheUserTypedThem) {
    voice->ClearCustomEqNames();
    voice->AddCustomEqName("hs_eq_save");  // also a text id: still shown as typed
    auto* combo = Control<ui::CComboUI>(name::kCustomNameCombo);
    ASSERT_EQ(combo->GetCount(), 1);
    // Added names are not resource text, so they are never looked up as a text id.
    EXPECT_FALSE(combo->GetItemAt(0)->IsResourceText());
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), "hs_eq_save");
    EXPECT_EQ(combo->GetItemAt(0)->GetUserData(), "hs_eq_save");
    EXPECT_EQ(combo->GetItemAt(0)->GetFixedHeight(), kCustomNameItemHeight);
}

TEST_F(HeadsetPanelsTest, TheHeadsetsStateGoesOverTheProfile) {
    AudioState state;
    state.micMute = 1;
    state.micInSelect = 0;
    state.monitorValue = 55;
    state.magicType = 3;
    panels->TakeAudioState(state);
    panels->ShowValues();
    EXPECT_FALSE(Selected("6533_MicIn_option"));
    // A reported state changes what is shown and the panel values, but not the file.
    EXPECT_EQ(voice->GetMicInLevel(), 40);  // not reported: the profile's
    EXPECT_EQ(voice->GetMonitorLevel(), 55);
    EXPECT_EQ(magic->GetSelectedMagicType(), 3);
    EXPECT_EQ(panels->Values().micMute, 1);
    EXPECT_EQ(SavedSystem()["MicInValue"].asInt(), 40) << "taking the state saves nothing";
    EXPECT_EQ(SavedSystem()["MicInSelect"].asInt(), 1);
}

// ---- equaliser ----------------------------------------------------------------

TEST_F(HeadsetPanelsTest, APresetSendsItsBandsAndStoresItsTypeAndRow) {
    // Each preset type with the bands it must send, show and store under its own row of
    // EQHzValueInfo; type 5 is flat.
    const std::vector<std::pair<int, Bands>> cases = {
        {5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {2, {7, 11, 6, -3, -11, -1, 6, 13, 6, 13}},
        {12, {2, 1, -2, -4, -8, 4, 12, 16, 18, 15}},
    };
    testsupport::UiDriver ui(*window);
    for (const auto& [type, bands] : cases) {
        SCOPED_TRACE(type);
        sim->ClearCalls();
        ASSERT_TRUE(ui.Click("6533_eq_option_" + std::to_string(type))) << ui.LastError();
        EXPECT_EQ(sim->Sets(), EqSets(bands));
        EXPECT_EQ(Shown(), bands);
        EXPECT_EQ(voice->GetSelectedEqOption(), type);
        // Picking a preset leaves the custom option, and its name field and layout are disabled.
        EXPECT_FALSE(Selected("6533_eq_option_13"));
        EXPECT_FALSE(voice->IsCustomLayoutEnabled());
        EXPECT_FALSE(Control<ui::CControlUI>(name::kCustomNameEdit)->IsEnabled());
        EXPECT_EQ(SavedSystem()["EqType"].asInt(), type);
        EXPECT_EQ(SavedBands("EQHzValueInfo", type), bands);
        EXPECT_EQ(panels->Values().bands[0], bands[0]);
    }
}

TEST_F(HeadsetPanelsTest, NumbersOutsideTheOptionsDoNothing) {
    // The equaliser options run 1 to 13, so 0, 14 and -1 are refused. SelectMagicVoice gets 0, 5
    // and -1, which are refused as well, since the call log stays empty.
    for (int n : {0, 14, -1}) {
        panels->ApplyEqPreset(n);
        panels->SelectMagicVoice(n == 14 ? 5 : n);
    }
    EXPECT_TRUE(sim->Calls().empty());
    EXPECT_EQ(voice->GetSelectedEqOption(), 13);
    // Pairs of name and expected number: the digits after the last underscore, or 0 when there are
    // none or they are followed by other characters.
    const std::vector<std::pair<std::string, int>> names = {
        {"6533_eq_option_13", 13}, {"magic_option_4", 4},   {"6533_eq_hz_slider_0", 0},
        {"6533_eq_option_", 0},    {"6533_eq_option_x", 0}, {"plain", 0},
        {"magic_option_4a", 0},
    };
    for (const auto& [text, n] : names)
        EXPECT_EQ(NumberAfterLastUnderscore(text), n) << text;
}

// Dragging a band of a preset switches to a custom sound with no saved row selected and clears the
// draft name. Only the moved band is sent, and nothing is written until the user saves.
TEST_F(HeadsetPanelsTest, MovingABandOfAPresetMakesAnUnsavedCustomSound) {
    testsupport::UiDriver ui(*window);
    ASSERT_TRUE(ui.Click("6533_eq_option_2"));
    voice->SetCustomName("draft");
    const Json::Value before = Saved();
    sim->ClearCalls();
    ASSERT_TRUE(ui.Drag("6533_eq_hz_slider_3", 9)) << ui.LastError();
    EXPECT_EQ(sim->Sets(), std::vector<std::string>{"EQ_Slider4=9"});
    EXPECT_EQ(voice->GetSelectedEqOption(), 13);
    EXPECT_TRUE(Selected("6533_eq_option_13"));
    EXPECT_FALSE(Selected("6533_eq_option_2"));
    EXPECT_EQ(voice->GetSelectedCustomEq(), -1);
    EXPECT_EQ(voice->GetCustomName(), "");
    EXPECT_TRUE(voice->IsCustomLayoutEnabled());
    EXPECT_EQ(Saved(), before) << "a live band change is not stored";
    // A second band while custom only sends that band.
    sim->ClearCalls();
    ASSERT_TRUE(ui.Drag("6533_eq_hz_slider_0", -4));
    EXPECT_EQ(sim->Sets(), std::vector<std::string>{"EQ_Slider1=-4"});
}

// Row 0 of the combo is "Raid", so its bands 1 to 10 are sent and its index is stored.
TEST_F(HeadsetPanelsTest, ChoosingASavedEqualiserAppliesAndStoresIt) {
    testsupport::UiDriver ui(*window);
    ASSERT_TRUE(ui.Select("custom_eq_name_combo", 0)) << ui.LastError();
    EXPECT_EQ(sim->Sets(), EqSets({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Shown(), (Bands{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(SavedSystem()["CustomEqSeletIndex"].asInt(), 0);
    // Choosing the custom type again applies the selected one.
    ASSERT_TRUE(ui.Click("6533_eq_option_7"));
    sim->ClearCalls();
    ASSERT_TRUE(ui.Click("6533_eq_option_13"));
    EXPECT_EQ(sim->Sets(), EqSets({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(SavedSystem()["EqType"].asInt(), 13);
    EXPECT_TRUE(voice->IsCustomLayoutEnabled());
}

TEST_F(HeadsetPanelsTest, SavingUnderANewNameAddsAndSelectsIt) {
    testsupport::UiDriver ui(*window);
    // The shown curve is still "Night", so the new row is Night with its fifth band at 12.
    voice->SetBandValue(4, 12);
    ASSERT_TRUE(ui.Type("custom_eq_name_edit", "Stream"));
    // A typed new name appends a row, selects it and clears the name field; the file gains the
    // name, the bands and the new index together.
    ASSERT_TRUE(ui.Click("hs_EQ_btn_save")) << ui.LastError();
    EXPECT_EQ(saveResults, std::vector<int>{kSaveDone});
    EXPECT_EQ(ComboNames(), (std::vector<std::string>{"Raid", "Night", "Stream"}));
    EXPECT_EQ(voice->GetSelectedCustomEq(), 2);
    EXPECT_EQ(voice->GetCustomName(), "");
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"Raid", "Night", "Stream"}));
    EXPECT_EQ(SavedBands("CustomEQHzValueInfo", 2),
              (Bands{-1, -2, -3, -4, 12, -6, -7, -8, -9, -10}));
    EXPECT_EQ(SavedSystem()["CustomEqSeletIndex"].asInt(), 2);
    EXPECT_EQ(panels->Values().customNames.size(), 3u);
}

TEST_F(HeadsetPanelsTest, SavingWithoutANameOverwritesTheSelectedOne) {
    // With no typed name, the selected row 1 is overwritten. Row 0 and the names stay, and the
    // chip hears nothing.
    voice->SetBandValue(0, 17);
    EXPECT_EQ(panels->SaveCustomEq(), kSaveDone);
    EXPECT_EQ(SavedBands("CustomEQHzValueInfo", 1),
              (Bands{17, -2, -3, -4, -5, -6, -7, -8, -9, -10}));
    EXPECT_EQ(SavedBands("CustomEQHzValueInfo", 0), (Bands{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"Raid", "Night"}));
    EXPECT_TRUE(sim->Sets().empty()) << "saving sends nothing";
}

TEST_F(HeadsetPanelsTest, SavesThatAreRefusedChangeNothing) {
    const Json::Value before = Saved();
    // A name that differs only in letter case.
    voice->SetCustomName("nIGHT");
    // Names are compared without letter case, so "nIGHT" clashes with "Night".
    EXPECT_EQ(panels->SaveCustomEq(), kSaveDuplicate);
    EXPECT_EQ(ComboNames(), (std::vector<std::string>{"Raid", "Night"}));
    // No name and nothing selected.
    voice->SelectCustomEq(-1);
    // With no name and no selected row there is nothing to save, and the file is unchanged.
    EXPECT_EQ(panels->SaveCustomEq(), kSaveNothing);
    EXPECT_EQ(Saved(), before);
    // A 21st name.
    for (int i = 2; i < 20; ++i) {
        voice->SetCustomName("eq " + std::to_string(i));
        ASSERT_EQ(panels->SaveCustomEq(), kSaveDone) << i;
    }
    ASSERT_EQ(voice->GetCustomEqCount(), 20);
    const Json::Value full = Saved();
    voice->SetCustomName("one too many");
    EXPECT_EQ(panels->SaveCustomEq(), kSaveNothing);
    EXPECT_EQ(voice->GetCustomEqCount(), 20);
    EXPECT_EQ(Saved(), full);
}

TEST_F(HeadsetPanelsTest, DeletingTheFirstOfThreeKeepsEachNameWithItsValuesAndPlaysTheNewFirst) {
    // "Night" is selected, so "Third" is saved as Night's bands with the last one at 18.
    voice->SetCustomName("Third");
    voice->SetBandValue(9, 18);
    ASSERT_EQ(panels->SaveCustomEq(), kSaveDone);
    voice->SelectCustomEq(0);
    sim->ClearCalls();
    testsupport::UiDriver ui(*window);
    // Deleting row 0 shifts the later rows up with their bands. The first remaining row is then
    // selected, stored, shown and sent to the chip.
    ASSERT_TRUE(ui.Click("hs_EQ_btn_delete")) << ui.LastError();
    const Bands night = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10};
    EXPECT_EQ(ComboNames(), (std::vector<std::string>{"Night", "Third"}));
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"Night", "Third"}));
    EXPECT_EQ(SavedBands("CustomEQHzValueInfo", 0), night);
    EXPECT_EQ(SavedBands("CustomEQHzValueInfo", 1),
              (Bands{-1, -2, -3, -4, -5, -6, -7, -8, -9, 18}));
    EXPECT_EQ(voice->GetSelectedCustomEq(), 0);
    EXPECT_EQ(SavedSystem()["CustomEqSeletIndex"].asInt(), 0);
    EXPECT_EQ(SavedSystem()["EqType"].asInt(), 13);
    EXPECT_EQ(Shown(), night);
    // The headset plays what the panel shows, not the deleted equaliser.
    EXPECT_EQ(sim->Sets(), EqSets(night));
}

TEST_F(HeadsetPanelsTest, DeletingTheLastEqualiserGoesBackToTheFirstPresetAndSelectsNothing) {
    // The profile selects "Night" (row 1), so the first delete removes it and "Raid" is then
    // selected by hand.
    panels->DeleteCustomEq();  // "Night"
    voice->SelectCustomEq(0);
    sim->ClearCalls();
    panels->DeleteCustomEq();  // "Raid"
    // With no custom rows left, preset 1 is restored from the profile data and sent. The stored
    // index becomes -1, and the name table is removed from the file.
    const Bands first = data->GetEqPreset(1);
    EXPECT_EQ(voice->GetCustomEqCount(), 0);
    EXPECT_EQ(voice->GetSelectedEqOption(), 1);
    EXPECT_TRUE(Selected("6533_eq_option_1"));
    EXPECT_FALSE(voice->IsCustomLayoutEnabled());
    EXPECT_EQ(Shown(), first);
    EXPECT_EQ(SavedSystem()["EqType"].asInt(), 1);
    EXPECT_EQ(SavedSystem()["CustomEqSeletIndex"].asInt(), -1) << "no index into an empty list";
    EXPECT_TRUE(Saved()["CustomEQNameInfo"].isNull());
    EXPECT_EQ(sim->Sets(), EqSets(first));
    // A later load shows no custom equaliser selected.
    panels->LoadFromProfile();
    panels->ShowValues();
    EXPECT_EQ(voice->GetSelectedCustomEq(), -1);
    // And deleting with nothing selected does nothing.
    sim->ClearCalls();
    // With nothing selected, delete neither sends nor changes anything.
    panels->DeleteCustomEq();
    EXPECT_TRUE(sim->Calls().empty());
}

// ---- microphone and monitoring -------------------------------------------------

struct SwitchCase {
    const char* option;
    const char* property;
    const char* stored;
    bool onAtStart;
};
const SwitchCase kSwitches[] = {
    {"6533_MicIn_option", "MuteControl", "MicInSelect", true},
    {"6533_MicMoniter_option", "AAMuteControl", "MicMoniterSelect", false},
};

TEST_F(HeadsetPanelsTest, ASwitchTheHeadsetTakesIsStored) {
    testsupport::UiDriver ui(*window);
    for (const SwitchCase& c : kSwitches) {
        SCOPED_TRACE(c.option);
        sim->ClearCalls();
        ASSERT_TRUE(ui.Click(c.option)) << ui.LastError();
        // An option that is on means unmuted, so turning an on option off sends mute 1, and the
        // stored select value is the new state of the option.
        const int mute = c.onAtStart ? 1 : 0;
        EXPECT_EQ(sim->Sets(),
                  std::vector<std::string>{std::string(c.property) + "=" + std::to_string(mute)});
        EXPECT_EQ(Selected(c.option), !c.onAtStart);
        EXPECT_EQ(SavedSystem()[c.stored].asInt(), c.onAtStart ? 0 : 1);
        ASSERT_TRUE(ui.Click(c.option));
        EXPECT_EQ(Selected(c.option), c.onAtStart);
        EXPECT_EQ(SavedSystem()[c.stored].asInt(), c.onAtStart ? 1 : 0);
    }
    // After two clicks each option is back where it started: the microphone on (mute 0) and
    // monitoring off (mute 1).
    EXPECT_EQ(panels->Values().micMute, 0);
    EXPECT_EQ(panels->Values().monitorMute, 1);
}

TEST_F(HeadsetPanelsTest, ASwitchTheHeadsetRefusesGoesBack) {
    testsupport::UiDriver ui(*window);
    for (const SwitchCase& c : kSwitches) {
        SCOPED_TRACE(c.option);
        const Json::Value before = Saved();
        // The simulator fails only the next set of that property.
        sim->FailNext(c.property, PropertyOp::Set, PropertyResult::Failed);
        ASSERT_TRUE(ui.Click(c.option)) << ui.LastError();
        EXPECT_EQ(Selected(c.option), c.onAtStart) << "the switch shows what the headset has";
        EXPECT_EQ(Saved(), before);
        // The flag stayed too: the next try asks for the same change again.
        sim->ClearCalls();
        ASSERT_TRUE(ui.Click(c.option));
        EXPECT_EQ(sim->Sets(), std::vector<std::string>{std::string(c.property) + "=" +
                                                        std::to_string(c.onAtStart ? 1 : 0)});
        EXPECT_EQ(Selected(c.option), !c.onAtStart);
    }
}

// One level slider: the property set with the slider's scalar and its channel parameter, the dB
// property read back afterwards with its own channel, and the profile key with its value in
// kProfile.
struct LevelCase {
    const char* slider;
    const char* label;
    const char* property;
    int32_t setChannel;
    const char* readBack;
    int32_t readChannel;
    const char* stored;
    int storedAtStart;
};
const LevelCase kLevels[] = {
    {"6533_MicIn_slider", "6533_MicIn_value", "VolumeScalarControl", -1, "VolumeControl", -1,
     "MicInValue", 40},
    {"6533_MicMoniter_slider", "6533_MicMoniter_value", "AAVolumeScalarControl", 0,
     "AAVolumeControl", 1, "MicMoniterValue", 20},
};

TEST_F(HeadsetPanelsTest, ALevelTheHeadsetTakesIsStored) {
    testsupport::UiDriver ui(*window);
    for (const LevelCase& c : kLevels) {
        SCOPED_TRACE(c.slider);
        sim->ClearCalls();
        // A slider value of 75 is sent as the scalar 0.75, read back, stored as 75 and shown on
        // the label.
        ASSERT_TRUE(ui.Drag(c.slider, 75)) << ui.LastError();
        EXPECT_EQ(sim->Sets(), std::vector<std::string>{std::string(c.property) + "=0.75"});
        EXPECT_EQ(LastParams(c.property, PropertyOp::Set), std::vector<int32_t>{c.setChannel});
        EXPECT_EQ(LastParams(c.readBack, PropertyOp::Get), std::vector<int32_t>{c.readChannel});
        EXPECT_EQ(SavedSystem()[c.stored].asInt(), 75);
        EXPECT_EQ(Control<ui::CControlUI>(c.label)->GetText(), "75");
    }
}

TEST_F(HeadsetPanelsTest, ALevelTheHeadsetRefusesPutsTheSliderBack) {
    testsupport::UiDriver ui(*window);
    for (const LevelCase& c : kLevels) {
        SCOPED_TRACE(c.slider);
        const Json::Value before = Saved();
        sim->FailNext(c.property, PropertyOp::Set, PropertyResult::Failed);
        ASSERT_TRUE(ui.Drag(c.slider, 90)) << ui.LastError();
        // A refused set puts the slider and label back to the profile value and writes nothing.
        EXPECT_EQ(Control<ui::CSliderUI>(c.slider)->GetValue(), c.storedAtStart);
        EXPECT_EQ(Control<ui::CControlUI>(c.label)->GetText(), std::to_string(c.storedAtStart));
        EXPECT_EQ(Saved(), before);
    }
}

// ---- voice changer -------------------------------------------------------------

TEST_F(HeadsetPanelsTest, TheVoiceChangerSwitchesTheEchoOffAndEnablesTheTypes) {
    testsupport::UiDriver ui(*window);
    // Enabling the voice changer sends the enable and then switches the mic echo off in the same
    // click.
    ASSERT_TRUE(ui.Click("magic_enable_option")) << ui.LastError();
    EXPECT_EQ(sim->Sets(), (std::vector<std::string>{"Enable_MAGICVOICE=1", "Enable_MICECHO=0"}));
    EXPECT_TRUE(magic->IsOptionLayoutEnabled());
    EXPECT_EQ(SavedSystem()["MagicEnable"].asInt(), 1);

    sim->ClearCalls();
    // Option 4 is sent to the chip as selection 3.
    ASSERT_TRUE(ui.Click("magic_option_4")) << ui.LastError();
    EXPECT_EQ(sim->Sets(), std::vector<std::string>{"MagicVoice_Selection=3"});
    EXPECT_EQ(magic->GetSelectedMagicType(), 4);
    EXPECT_FALSE(Selected("magic_option_1"));
    EXPECT_EQ(SavedSystem()["MagicType"].asInt(), 4);

    sim->ClearCalls();
    // Disabling sends only the enable flag; the echo is not switched back on.
    ASSERT_TRUE(ui.Click("magic_enable_option"));
    EXPECT_EQ(sim->Sets(), std::vector<std::string>{"Enable_MAGICVOICE=0"});
    EXPECT_FALSE(magic->IsOptionLayoutEnabled());
    EXPECT_EQ(SavedSystem()["MagicEnable"].asInt(), 0);
    EXPECT_FALSE(ui.Click("magic_option_2")) << "the types are off with the switch";
}

// ---- without the headset's own effects -------------------------------------------

TEST_F(HeadsetPanelsTest, WithoutTheLibraryTheValuesAreKept) {
    // Rebuilt over the absent backend, where sim is null. Clicks still change the panels and the
    // profile even though no chip takes them.
    TearDown();
    Build(MakeAudioConfLib(AudioBackend::Absent));
    testsupport::UiDriver ui(*window);
    ASSERT_TRUE(ui.Click("6533_MicIn_option"));
    EXPECT_FALSE(Selected("6533_MicIn_option"));
    EXPECT_EQ(SavedSystem()["MicInSelect"].asInt(), 0);
    ASSERT_TRUE(ui.Drag("6533_MicMoniter_slider", 60));
    EXPECT_EQ(SavedSystem()["MicMoniterValue"].asInt(), 60);
    ASSERT_TRUE(ui.Click("6533_eq_option_9"));
    EXPECT_EQ(SavedSystem()["EqType"].asInt(), 9);
    ASSERT_TRUE(ui.Click("magic_enable_option"));
    EXPECT_EQ(SavedSystem()["MagicEnable"].asInt(), 1);
}

// ---- the graph -------------------------------------------------------------------

TEST_F(HeadsetPanelsTest, TheCurvePassesThroughTheBandThumbs) {
    auto* curve = Control<CEqCurveUI>(name::kEqCurve);
    ASSERT_NE(curve, nullptr);
    testsupport::UiDriver ui(*window);
    ASSERT_TRUE(ui.Click("6533_eq_option_6"));
    std::array<ui::UiPoint, CEqCurveUI::kMaxBands> bands{};
    // The curve has one point per band, each equal to the thumb position of that band's slider.
    ASSERT_EQ(curve->BandPoints(bands), kBandCount);
    std::array<ui::UiPoint, CEqCurveUI::kMaxCurvePoints> points{};
    // The drawn curve has more points than bands, and each thumb must be one of them.
    const int count = curve->CurvePoints(points);
    ASSERT_GT(count, kBandCount);
    for (int j = 0; j < kBandCount; ++j) {
        auto* slider = Control<ui::CSliderUI>("6533_eq_hz_slider_" + std::to_string(j));
        const ui::UiPoint thumb = slider->PointOfValue(slider->GetValue());
        EXPECT_EQ(bands[static_cast<size_t>(j)], thumb) << j;
        const bool onCurve =
            std::find(points.begin(), points.begin() + count, thumb) != points.begin() + count;
        EXPECT_TRUE(onCurve) << j;
    }
    // Left to right, edge to edge, and inside the graph.
    EXPECT_EQ(points[0].x, curve->GetPos().left);
    EXPECT_EQ(points[static_cast<size_t>(count - 1)].x, curve->GetPos().right);
    for (int i = 1; i < count; ++i)
        EXPECT_LE(points[static_cast<size_t>(i - 1)].x, points[static_cast<size_t>(i)].x);
    // Band 2 of preset 6 (-13) lies below the zero line, band 1 (14) above.
    EXPECT_GT(bands[2].y, curve->ZeroLine());
    EXPECT_LT(bands[1].y, curve->ZeroLine());
    // Flat bands give a flat curve on the zero line.
    ASSERT_TRUE(ui.Click("6533_eq_option_5"));
    // The point count from the first call is reused, since the same graph width gives the same
    // number of points.
    curve->CurvePoints(points);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(points[static_cast<size_t>(i)].y, curve->ZeroLine()) << i;
    // It paints with the window.
    testsupport::RecordingRenderEngine engine;
    // Painting with a recording engine checks that every clip the curve pushes is popped again.
    window->GetPaintManager().Paint(engine, curve->GetPos());
    EXPECT_EQ(engine.clipDepth, 0);
}

}  // namespace
}  // namespace audio::panels
