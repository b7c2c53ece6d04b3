// The lighting panel on the skin's own layout: which controls each mode
// uses, what a typed colour becomes, and the audio colour settings.

#include "lighting/light_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lighting/light_modes.h"
#include "support/ui_harness.h"
#include "ui/builder.h"
#include "ui/controls.h"
#include "ui/resource_manager.h"

namespace lighting {
namespace {

// Lets the dialog builder make the lighting panel's own control classes: each tag met in the
// layout is handed to CreateByTag with the LightControlClasses table.
class PanelTags : public ui::IDialogBuilderCallback {
public:
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view tag) override {
        return ui::CreateByTag(LightControlClasses(), tag);
    }
};

// Each test gets a fresh 960 by 200 window whose holder layout owns a lighting panel built from
// the skin's XML_LIGHTCONTROL layout. The panel is then given 35 modes, all visible, so any mode a
// case selects is in its list.
class LightControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resource path has to be set before LoadResource, which reads res.xml under it; the
        // trailing slash joins the folder to the file names.
        ui::CPaintManagerUI::SetResourcePath(std::string(QUILLON_SKIN_DIR) + "/");
        ASSERT_TRUE(ui::CResourceManager::GetInstance()->LoadResource("res.xml"));
        std::string error;
        window = harness.CreateWindow(
            R"(<Window size="960,200"><VerticalLayout name="holder"/></Window>)", &error,
            {960, 200});
        ASSERT_NE(window, nullptr) << error;
        ui::CDialogBuilder builder;
        // The panel is built against the window's paint manager, so the window must exist first;
        // tags supplies the panel's own control classes.
        auto built = builder.Create("XML_LIGHTCONTROL", &tags, &window->GetPaintManager());
        ASSERT_TRUE(built) << built.error().message;
        // The built root must be the lighting panel itself, and the cast is checked before any
        // test calls it.
        panel = dynamic_cast<CLightControlUI*>(built->get());
        ASSERT_NE(panel, nullptr);
        // The holder takes ownership of the built control, so panel stays a plain pointer that
        // lives as long as the window.
        dynamic_cast<ui::CContainerUI*>(window->FindControl("holder"))->Add(std::move(*built));
        // 35 modes, all shown.
        for (int i = 0; i < 35; ++i)
            names.push_back("mode_" + std::to_string(i));
        visible.assign(names.size(), 1);
        panel->SetModeList(names, visible, 4, 4);
    }
    void TearDown() override {
        // The reverse of SetUp's order: the window, and with it the panel it owns, goes before the
        // shared resource manager is released.
        window.reset();
        ui::CResourceManager::GetInstance()->Release();
    }
    // Enabled and Shown read a control's state by its name in the layout, so each expectation
    // names the skin's control directly.
    bool Enabled(const char* name) { return window->FindControl(name)->IsEnabled(); }
    bool Shown(const char* name) { return window->FindControl(name)->IsVisible(); }

    testsupport::UiHarness harness;
    std::unique_ptr<testsupport::TestWindow> window;
    PanelTags tags;
    CLightControlUI* panel = nullptr;
    std::vector<std::string> names;
    std::vector<uint8_t> visible;
};

// One row per keyboard mode gives which groups are enabled, which layouts are shown and the colour
// tab's page. For example, mode 29 enables colours and brightness, disables and hides speed, shows
// the audio selector and turns the colour tab to page 1.
TEST_F(LightControlTest, EachModeUsesItsControls) {
    struct Case {
        int mode;
        bool colours, brightness, speed;
        bool speedShown, customShown, zzccShown, audioShown;
        int tab;
    };
    const std::vector<Case> cases = {
        {0, false, false, false, true, false, false, false, 0},
        {1, true, true, true, true, false, false, false, 0},
        {6, true, true, false, true, false, false, false, 0},
        {11, false, true, true, true, false, false, false, 0},
        {17, false, true, true, false, false, true, false, 0},
        {19, true, true, false, false, true, false, false, 0},
        {20, false, false, false, true, false, false, false, 0},
        {24, false, false, false, true, false, false, false, 0},
        {29, true, true, false, false, false, false, true, 1},
        {30, false, true, false, true, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        panel->SelectMode(c.mode);
        // The effect list stays enabled in every mode, so the user can always pick another.
        EXPECT_TRUE(Enabled("lighteffect_layout"));
        EXPECT_EQ(Enabled("deng_color_layout"), c.colours);
        EXPECT_EQ(Enabled("colorpallet_layout"), c.colours);
        EXPECT_EQ(Enabled("deng_light_layout"), c.brightness);
        // The controls inside a group go with it.
        EXPECT_EQ(Enabled("deng_edit_R"), c.colours);
        EXPECT_EQ(Enabled("deng_light_slider"), c.brightness);
        EXPECT_EQ(Enabled("deng_speed_layout"), c.speed);
        EXPECT_EQ(Shown("deng_speed_layout"), c.speedShown);
        EXPECT_EQ(Shown("lightcustom_layout"), c.customShown);
        EXPECT_EQ(Shown("light_combo_ZZCCmodeSelectLayout"), c.zzccShown);
        EXPECT_EQ(Shown("light_combo_AudiomodeSelectLayout"), c.audioShown);
        EXPECT_EQ(dynamic_cast<ui::CTabLayoutUI*>(window->FindControl("light_color_tablayout"))
                      ->GetCurSel(),
                  c.tab);
        // SetSameModeFlag is never called in this test, so the button stays hidden whatever the
        // mode.
        EXPECT_FALSE(Shown("deng_same_mode")) << "the same-mode flag is clear";
    }
    // The multi-colour option alone is off in the per-key mode, and the
    // direction with it.
    panel->SelectMode(kCustomMode);
    EXPECT_FALSE(Enabled("deng_7color_check"));
    EXPECT_FALSE(Enabled("deng_FXL_check"));
    panel->SelectMode(1);
    EXPECT_TRUE(Enabled("deng_FXL_check"));
    // Directions take their mode's words.
    panel->SelectMode(3);
    EXPECT_EQ(window->FindControl("deng_FXL_check")->GetText(), "light_set_clockwise_text");
    panel->SelectMode(1);
    EXPECT_EQ(window->FindControl("deng_FXR_check")->GetText(), "light_set_left_to_right_text");
}

// The mouse's table and the headset's (the mousepad's too): a row per mode,
// written out from their pages' tables. The same-mode column holds where the
// flag is set.
TEST_F(LightControlTest, TheMouseAndTheHeadsetUseTheirOwnTables) {
    // One row per device kind and mode: the multi-colour, colour, brightness, speed and direction
    // controls' enabled states, then what is shown.
    struct Case {
        catalog::DeviceKind kind;
        int mode;
        bool multi, colour, brightness, speed, direction;
        bool speedShown, audioShown, sameMode;
    };
    using K = catalog::DeviceKind;
    const std::vector<Case> cases = {
        {K::Mouse, 0, true, true, true, true, true, true, false, false},
        {K::Mouse, 1, false, false, true, true, false, true, false, false},
        {K::Mouse, 3, false, true, true, false, false, true, false, false},
        {K::Mouse, 6, true, true, true, true, false, true, false, false},
        {K::Mouse, 10, false, false, false, false, false, true, false, false},
        {K::Mouse, 11, true, true, true, false, true, false, true, false},
        {K::Mouse, 12, false, false, false, false, false, true, false, false},
        {K::MousePad, 0, true, true, true, true, true, true, false, false},
        {K::MousePad, 3, false, true, true, false, false, true, false, true},
        {K::Headset, 1, false, false, true, true, false, true, false, true},
        {K::Headset, 4, true, true, true, true, false, true, false, true},
        {K::Headset, 8, false, false, false, false, false, true, false, true},
        {K::Headset, 9, false, false, false, false, false, true, false, false},
    };
    // The flag is set once, before the loop, so the sameMode column depends only on each kind's
    // mode table.
    panel->SetSameModeFlag(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + "/" + std::to_string(c.mode));
        // Each case sets the device kind before selecting the mode, so the mode is read against
        // that kind's table.
        panel->SetDeviceKind(c.kind);
        panel->SelectMode(c.mode);
        EXPECT_EQ(Enabled("deng_7color_check"), c.multi);
        EXPECT_EQ(Enabled("deng_color_layout"), c.colour);
        EXPECT_EQ(Enabled("colorpallet_layout"), c.colour);
        EXPECT_EQ(Enabled("deng_light_layout"), c.brightness);
        EXPECT_EQ(Enabled("deng_speed_layout"), c.speed);
        EXPECT_EQ(Enabled("deng_speed_slider"), c.speed);
        EXPECT_EQ(Enabled("deng_fx_layout"), c.direction);
        EXPECT_EQ(Shown("deng_speed_layout"), c.speedShown);
        EXPECT_EQ(Shown("light_combo_AudiomodeSelectLayout"), c.audioShown);
        EXPECT_EQ(Shown("deng_same_mode"), c.sameMode);
        EXPECT_TRUE(Enabled("lighteffect_layout"));
    }
    // The mouse's directions are up and down.
    panel->SetDeviceKind(K::Mouse);
    panel->SelectMode(0);
    EXPECT_EQ(window->FindControl("deng_FXL_check")->GetText(), "light_set_down_to_up_text");
    EXPECT_EQ(window->FindControl("deng_FXR_check")->GetText(), "light_set_up_to_down_text");
}

// The same-mode button needs both the flag and a mode that allows it. Mode 4 stays hidden until
// the flag is set, and mode 1 hides it even with the flag set.
TEST_F(LightControlTest, SameModeButtonOnlyWhereTheFlagAndTheModeAllowIt) {
    panel->SelectMode(4);
    EXPECT_FALSE(Shown("deng_same_mode"));
    panel->SetSameModeFlag(1);
    EXPECT_TRUE(Shown("deng_same_mode"));
    panel->SelectMode(1);
    EXPECT_FALSE(Shown("deng_same_mode"));
}

// ShowLightSettings spreads one record over the panel's controls, and the getters read the values
// back from those controls.
TEST_F(LightControlTest, SettingsShowOnThePanel) {
    profiles::LightModeRecord record;
    record.selectItem = 6;
    record.brightness = 3;
    record.speed = 1;
    record.red = 10;
    record.green = 20;
    record.blue = 30;
    record.direction = 1;
    panel->ShowLightSettings(record);
    EXPECT_EQ(panel->GetMode(), 6);
    EXPECT_EQ(panel->GetBrightness(), 3);
    EXPECT_EQ(panel->GetSpeed(), 1);
    EXPECT_EQ(panel->GetRed(), "10");
    // The palette holds colours as hue, saturation and value: near, not exact.
    const uint32_t shown = panel->GetPaletteColour();
    EXPECT_NEAR(static_cast<int>((shown >> 16) & 0xFF), 10, 2);
    EXPECT_NEAR(static_cast<int>(shown & 0xFF), 30, 2);
    // The colour button's background, unlike the palette, carries the exact colour.
    EXPECT_EQ(window->FindControl("deng_colordp_btn")->GetBkColor(), Argb(10, 20, 30));
    // Direction 1 selects the first direction option.
    EXPECT_TRUE(dynamic_cast<ui::COptionUI*>(window->FindControl("deng_FXL_check"))->IsSelected());
    EXPECT_NE(panel->GetPresetColour(0), 0u) << "the presets carry their colours";
}

// ReadColourInput gives both the value and the text to put back in the box, kept within 0 to 255.
// "300" and a twelve-digit number both give 255, "-5" and empty give 0, and "7x" keeps its leading
// 7.
TEST(ColourInput, TypedNumbersAreCappedNeverWrapped) {
    struct Case {
        const char* typed;
        int value;
        const char* shown;
    };
    for (const Case& c : {Case{"300", 255, "255"}, Case{"", 0, "0"}, Case{"-5", 0, "0"},
                          Case{"999999999999", 255, "255"}, Case{"12", 12, "12"},
                          Case{"7x", 7, "7"}, Case{"255", 255, "255"}}) {
        const ColourInput in = ReadColourInput(c.typed);
        EXPECT_EQ(in.value, c.value) << c.typed;
        EXPECT_EQ(in.shown, c.shown) << c.typed;
    }
}

TEST_F(LightControlTest, AudioColoursFollowTheSideBeingEdited) {
    profiles::AudioLightRecord audio;
    audio.audioMode = 1;
    audio.backgroundRed = 5;
    audio.foregroundRed = 200;
    audio.colourType = 1;
    panel->SetAudioLightInfo(audio);
    // With colourType 1 the edit box shows the foreground's red, 200, not the background's 5.
    EXPECT_EQ(window->FindControl("deng_audioedit_R")->GetText(), "200");
    EXPECT_TRUE(Enabled("light_audiocolor_layout"));
    // The user moves to the background side.
    dynamic_cast<ui::COptionUI*>(window->FindControl("audio_BkColor_check"))->Selected(true);
    // Selecting the background option is enough for the read-back record to report colourType 0.
    const profiles::AudioLightRecord read = panel->GetAudioLightInfo(false);
    EXPECT_EQ(read.colourType, 0);
    audio.audioMode = 3;
    // Audio mode 3 takes no colours, so both the colour inputs and the palette are disabled.
    panel->SetAudioLightInfo(audio);
    EXPECT_FALSE(Enabled("light_audiocolor_layout"));
    EXPECT_FALSE(Enabled("audiocolorpallet_layout"));
}

// A panel made without a layout has none of its named controls. Calls on it change nothing, and
// the getters give defaults: audio mode 0, mode -1 and an opaque black palette colour.
TEST(LightControlWithoutLayout, AudioCallsOnAMissingControlChangeNothing) {
    CLightControlUI bare;
    profiles::AudioLightRecord audio;
    audio.audioMode = 2;
    bare.SetAudioLightInfo(audio);  // must not throw or crash
    EXPECT_EQ(bare.GetAudioLightInfo(true).audioMode, 0);
    EXPECT_EQ(bare.GetMode(), -1);
    EXPECT_EQ(bare.GetPaletteColour(), 0xFF000000u);
}

}  // namespace
}  // namespace lighting
