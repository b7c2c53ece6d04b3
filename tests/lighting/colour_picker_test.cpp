// The colour picker on the skin's own layout, driven as the user drives it:
// the palette, the fields, the presets, the collected slots, the answer the
// opener gets, and the colour option file it keeps.

#include "lighting/colour_picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/file_io.h"
#include "platform/json_document.h"
#include "platform/trace.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "ui/controls.h"
#include "ui/event.h"
#include "ui/resource_manager.h"

namespace lighting {
namespace {

namespace fs = std::filesystem;

// Colours are packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, as the
// channel text built in the palette test shows; every colour used here has 0xFF in the top byte.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Names of the collected slots' controls, so Slot(3) is "collect_color_option_3"; Preset does the
// same for the preset swatches. The tests use indexes 0 to 19.
std::string Slot(int i) {
    return "collect_color_option_" + std::to_string(i);
}
std::string Preset(int i) {
    return "color_option_" + std::to_string(i);
}
// The palette keeps hue, saturation and brightness in whole steps, so a
// colour it is given comes back within a step of each channel.
bool Near(uint32_t a, uint32_t b) {
    // Only blue, green and red are compared (shifts 0, 8, 16); the top byte is ignored. A channel
    // may differ by up to 3, so 0xFF0A141E and 0xFF0C121E are near (differences 2, -2 and 0), but
    // 0xFF0A141E and 0xFF0A1419 are not (blue differs by 5).
    for (int shift : {0, 8, 16}) {
        // Each byte is cast to int before subtracting, so a difference can be negative instead of
        // wrapping as an unsigned value.
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -3 || d > 3)
            return false;
    }
    return true;
}
// Joins the three fields' text, giving "255,0,0" for kRed. It is a free function so the modal
// handler can read the window it is handed, which is not the fixture's picker.
std::string ChannelsOf(const ui::WindowImplBase& w) {
    return w.FindControl("color_edit_r")->GetText() + "," +
           w.FindControl("color_edit_g")->GetText() + "," +
           w.FindControl("color_edit_b")->GetText();
}

// Each test gets a fresh temporary environment, harness and owner window; a picker exists only
// after Open.
class ColourPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::CPaintManagerUI::SetResourcePath(std::string(QUILLON_SKIN_DIR) + "/");
        ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
        // These are ASSERTs in SetUp, so a missing skin or language file stops the test before any
        // window is built.
        ASSERT_TRUE(resources->LoadResource("res.xml"));
        ASSERT_TRUE(resources->LoadLanguage("lan_en.xml"));
        std::string error;
        // An empty 800 by 572 window is the parent for every picker and the owner handed to
        // PickColour.
        owner = harness.CreateWindow(R"(<Window size="800,572"><VerticalLayout/></Window>)", &error,
                                     {800, 572});
        ASSERT_NE(owner, nullptr) << error;
        // The working file lives under the temporary data home, so each test starts without one.
        // The shipped copy is read from the default data folder, and a test may point
        // files.defaults elsewhere.
        files.working = env.DataHome() / "Quillon" / std::string(kColourOptionFileName);
        files.defaults = fs::path(QUILLON_DEFAULTDATA_DIR) / std::string(kColourOptionFileName);
    }
    void TearDown() override {
        // The handler is cleared because the modal test's lambda captures that test's locals by
        // reference. The picker is destroyed before the owner it was created on.
        ui::HeadlessWindowHost::SetModalHandler(nullptr);
        picker.reset();
        owner.reset();
        ui::CResourceManager::GetInstance()->Release();
    }

    // Opens the picker as the main window does, without waiting for it.
    CColorSelectWnd& Open(uint32_t colour = kWhite) {
        // The explicit reset destroys the old picker before the new one is built. Plain assignment
        // would build the new one first, while the old one still held the same working file.
        picker.reset();
        picker = std::make_unique<CColorSelectWnd>(files);
        // This is an EXPECT, not an ASSERT, because Open returns a reference; the message shows
        // why the layout failed to build.
        EXPECT_TRUE(picker->CreatePicker(owner.get())) << picker->GetBuildError();
        picker->SetDpi(96);
        picker->SetPickerColour(colour);
        picker->EnableMultiColour(false);
        // Laying out here gives the palette a real position, which PickInPalette reads with
        // GetPos.
        picker->GetPaintManager().LayoutIfNeeded();
        // The driver is rebuilt for each picker, so it never drives one that has been replaced.
        driver = std::make_unique<testsupport::UiDriver>(*picker);
        return *picker;
    }
    ui::CControlUI* Find(const std::string& name) const { return picker->FindControl(name); }
    ui::COptionUI* Option(const std::string& name) const {
        // dynamic_cast yields null when the named control is not an option.
        return dynamic_cast<ui::COptionUI*>(Find(name));
    }
    ui::CColorPaletteUI* Palette() const {
        return dynamic_cast<ui::CColorPaletteUI*>(Find("Pallet"));
    }
    // The preview button's background is the colour the picker currently shows.
    uint32_t Shown() const { return Find("color_show_btn")->GetBkColor(); }
    std::string Channels() const { return ChannelsOf(*picker); }
    // A press and release at a fraction of the palette's hue field; the
    // colour the palette then holds.
    uint32_t PickInPalette(double across, double down) {
        const ui::UiRect rc = Palette()->GetPos();
        // The hue field is the palette's height minus its bar and 8 pixels.
        const int fieldHeight = rc.Height() - Palette()->GetBarHeight() - 8;
        // across is scaled by Width minus 1, so 1.0 lands on the last column. For example, with
        // left 10 and width 201, across 0.5 gives x = 10 + 100 = 110. (0, 0) is the top-left
        // corner, which the tests read as pure red.
        const ui::UiPoint pt{rc.left + static_cast<int>(across * (rc.Width() - 1)),
                             rc.top + static_cast<int>(down * fieldHeight)};
        // The pointer moves to pt before the press and release.
        picker->SendMessage(ui::kMsgMouseMove, 0, ui::MakePointParam(pt));
        picker->SendMessage(ui::kMsgLButtonDown, 0, ui::MakePointParam(pt));
        picker->SendMessage(ui::kMsgLButtonUp, 0, ui::MakePointParam(pt));
        // This returns the palette's own colour, which can differ from the preview once a slot is
        // clicked.
        return Palette()->GetSelectColor();
    }
    // The user leaves a field holding `text` (as the native editor hands it over).
    void LeaveField(const std::string& name, const std::string& text) {
        // An ASSERT inside a void helper ends only the helper, and the calling test goes on.
        // KillFocus is what makes the picker take the text set on the field.
        ASSERT_TRUE(driver->Click(name)) << driver->LastError();
        Find(name)->SetText(text);
        driver->KillFocus();
    }
    Json::Value Info() const {
        // Info has no entry of its own when a member is missing: it gives jsoncpp's null value,
        // whose size and asInt are 0.
        platform::JsonDocument doc = platform::ReadJsonFile(files.working);
        EXPECT_EQ(doc.state, platform::JsonState::Parsed) << doc.error;
        return doc.value["coloroptioninfo"];
    }
    void WriteWorking(const std::string& text) {
        // Tests plant exact file contents through this before calling Open.
        ASSERT_TRUE(platform::WriteFileAtomic(files.working, text));
    }

    // Members are destroyed in reverse order: the driver goes before the picker, and both go
    // before the owner and the harness. env is destroyed last, so the temporary folders outlive
    // the windows using them.
    testsupport::TempEnv env;
    testsupport::UiHarness harness;
    std::unique_ptr<testsupport::TestWindow> owner;
    ColourOptionFiles files;
    std::unique_ptr<CColorSelectWnd> picker;
    std::unique_ptr<testsupport::UiDriver> driver;
};

TEST(ColourPickerText, ChannelsAndColoursReadAsTheFieldsAndTheFileWriteThem) {
    struct Channel {
        const char* text;
        int value;
    };
    // Text is read as a decimal number clamped to 0 to 255. A leading sign and leading spaces are
    // accepted, parsing stops at the first non-digit ("12ab" gives 12), no digits gives 0, and a
    // huge number clamps by its sign.
    for (const Channel& c :
         {Channel{"0", 0}, Channel{"17", 17}, Channel{"255", 255}, Channel{"300", 255},
          Channel{"", 0}, Channel{"  ", 0}, Channel{"-5", 0}, Channel{"-0", 0}, Channel{"+7", 7},
          Channel{"12ab", 12}, Channel{"abc", 0}, Channel{" 42", 42},
          Channel{"99999999999999999999999", 255}, Channel{"-99999999999999999999999", 0}}) {
        EXPECT_EQ(ChannelFromText(c.text), c.value) << "'" << c.text << "'";
    }
    // Hex text is eight upper-case digits with zero padding.
    EXPECT_EQ(ColourToHex(kRed), "FFFF0000");
    EXPECT_EQ(ColourToHex(0x0000000Au), "0000000A");
    EXPECT_EQ(ColourFromHex("FFFF0000"), kRed);
    EXPECT_EQ(ColourFromHex("ff00ff00"), 0xFF00FF00u);
    // Reading accepts one to eight hex digits in either case. It rejects an empty string, nine
    // digits, a 0x prefix, a sign, spaces and non-hex characters.
    EXPECT_EQ(ColourFromHex("A"), 0xAu);
    for (const char* bad : {"", "FFFF00001", "0xFF0000", "GG000000", "-1", " FF", "FF "})
        EXPECT_FALSE(ColourFromHex(bad).has_value()) << "'" << bad << "'";
}

TEST_F(ColourPickerTest, TheOpenerGetsTheShownColourOnOkAndNothingOtherwise) {
    struct Case {
        const char* what;
        std::function<void(CColorSelectWnd&, testsupport::UiDriver&)> answer;
        int result;
        uint32_t colour;
    };
    // Each case is the user's answer, given inside the modal handler that stands in for the modal
    // loop PickColour would run.
    const std::vector<Case> cases = {
        {"okbtn", [](CColorSelectWnd&, testsupport::UiDriver& d) { EXPECT_TRUE(d.Click("okbtn")); },
         kPickerPicked, 0xFF102030u},
        {"closebtn",
         [](CColorSelectWnd&, testsupport::UiDriver& d) { EXPECT_TRUE(d.Click("closebtn")); },
         kPickerCancelled, kWhite},
        {"laterbtn",
         [](CColorSelectWnd&, testsupport::UiDriver& d) { EXPECT_TRUE(d.Click("laterbtn")); },
         kPickerCancelled, kWhite},
        // The window manager's close button: the picker goes, the program stays.
        {"window manager",
         [](CColorSelectWnd& w, testsupport::UiDriver&) {
             // This is the window manager's close button, sent as a system command rather than a
             // control click.
             w.SendMessage(ui::kMsgSysCommand, ui::kScClose);
         },
         kPickerCancelled, kWhite},
        {"nobody", [](CColorSelectWnd&, testsupport::UiDriver&) {}, kPickerCancelled, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool stillOpen = true;
        // The handler captures stillOpen by reference; TearDown clears it before the captured
        // variable goes out of scope.
        ui::HeadlessWindowHost::SetModalHandler([&](ui::CWindowWnd& w) {
            auto& shown = static_cast<CColorSelectWnd&>(w);
            EXPECT_EQ(shown.GetWindowClassName(), "ColorSelectWnd");
            EXPECT_EQ(static_cast<ui::HeadlessWindowHost&>(shown.Host()).Title(), "PalletDialog");
            // 0xFF102030 shows as 16, 32 and 48, because 0x10 is 16, 0x20 is 32 and 0x30 is 48.
            EXPECT_EQ(ChannelsOf(shown), "16,32,48") << "the fields show the colour given";
            testsupport::UiDriver d(shown);
            // The fields are edited, then the user answers.
            EXPECT_TRUE(d.Click("color_edit_r"));
            // The red field is set to the value it already holds, so a committed edit leaves the
            // colour unchanged.
            shown.FindControl("color_edit_r")->SetText("16");
            d.KillFocus();
            c.answer(shown, d);
            // Only "nobody" leaves the window open, and PickColour still reports that case as
            // cancelled.
            stillOpen = shown.IsWindow();
        });
        const PickedColour picked = PickColour(owner.get(), 96, 0xFF102030u, false, files);
        EXPECT_EQ(picked.result, c.result);
        // On every result other than picked, the colour returned is the colour given.
        EXPECT_EQ(picked.colour, c.result == kPickerPicked ? c.colour : 0xFF102030u);
        EXPECT_EQ(stillOpen, std::string(c.what) == "nobody");
        // None of the ways of closing the picker may request the harness loop to quit.
        EXPECT_FALSE(harness.Loop().QuitRequested()) << "closing the picker ends nothing else";
        EXPECT_TRUE(owner->IsWindow());
    }
}

TEST_F(ColourPickerTest, APalettePickShowsTheColourInThePreviewAndTheFields) {
    Open(kWhite);
    EXPECT_EQ(Channels(), "255,255,255");
    // The top-left of the hue field is pure red, and the preview, fields and picked colour all
    // follow it.
    EXPECT_EQ(PickInPalette(0, 0), kRed);
    EXPECT_EQ(Shown(), kRed);
    EXPECT_EQ(Channels(), "255,0,0");
    EXPECT_EQ(picker->GetPickedColour(), kRed);
    const uint32_t other = PickInPalette(0.5, 0.5);
    EXPECT_NE(other, kRed);
    EXPECT_EQ(Shown(), other);
    // The expected text is built from the picked colour's red, green and blue bytes.
    EXPECT_EQ(Channels(), std::to_string((other >> 16) & 0xFF) + "," +
                              std::to_string((other >> 8) & 0xFF) + "," +
                              std::to_string(other & 0xFF));
    ASSERT_TRUE(driver->Click("okbtn"));
    EXPECT_FALSE(picker->IsWindow());
    // The picked colour can still be read after OK has closed the window.
    EXPECT_EQ(picker->GetPickedColour(), other);
}

TEST_F(ColourPickerTest, TypedValuesAreKeptBetweenNoneAndFull) {
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;     // what the field then shows
        const char* channels;  // all three afterwards
        uint32_t colour;
    };
    // Each case starts from 10, 20, 30 (0xFF0A141E). Typing 300 clamps green to 255, giving
    // 0xFF0AFF1E. An empty field and -20 both become 0.
    const std::vector<Case> cases = {
        {"color_edit_g", "300", "255", "10,255,30", 0xFF0AFF1Eu},
        {"color_edit_b", "", "0", "10,20,0", 0xFF0A1400u},
        {"color_edit_r", "-20", "0", "0,20,30", 0xFF00141Eu},
        {"color_edit_r", "200", "200", "200,20,30", 0xFFC8141Eu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
        Open(0xFF0A141Eu);
        LeaveField(c.field, c.typed);
        EXPECT_EQ(Find(c.field)->GetText(), c.shown);
        EXPECT_EQ(Channels(), c.channels);
        EXPECT_EQ(picker->GetPickedColour(), c.colour);
        EXPECT_EQ(Shown(), c.colour);
        // The palette is only required to be near, since it keeps its colour in whole steps.
        EXPECT_TRUE(Near(Palette()->GetSelectColor(), c.colour)) << "the palette follows";
    }
    // Typing goes through the field's own limits, and Return takes the value.
    Open(kWhite);
    ASSERT_TRUE(driver->Click("color_edit_g"));
    // Clearing first means the typed "64" is the whole value. Return takes it without a focus
    // change, and 64 is 0x40, so green in white becomes 0xFFFF40FF.
    Find("color_edit_g")->SetText("");
    ASSERT_TRUE(driver->Type("color_edit_g", "64\n"));
    EXPECT_EQ(picker->GetPickedColour(), 0xFFFF40FFu);
}

TEST_F(ColourPickerTest, APresetShowsItsColourAndIsRemembered) {
    Open(kWhite);
    // The expected colour is read from the layout's swatch before the click.
    const uint32_t layoutColour = Option(Preset(8))->GetBkColor();
    ASSERT_TRUE(driver->Click(Preset(8)));
    EXPECT_EQ(picker->SelectedPreset(), 8);
    EXPECT_EQ(picker->GetPickedColour(), layoutColour);
    EXPECT_EQ(Shown(), layoutColour);
    EXPECT_TRUE(Near(Palette()->GetSelectColor(), layoutColour));
    const Json::Value info = Info();
    EXPECT_EQ(info["palletDialogcoloroption_selectitem"].asInt(), 8);
    // The file stores all 20 presets, each as the hex of its layout swatch.
    ASSERT_EQ(info["palletDialogcoloroption"].size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(info["palletDialogcoloroption"][i]["color"].asString(),
                  ColourToHex(Option(Preset(i))->GetBkColor()))
            << i;
    }

    // The stored presets are only written: the layout's swatches stay.
    Json::Value changed = platform::ReadJsonFile(files.working).value;
    // The stored colour of preset 8 is changed, yet reopening still shows the layout's colour. The
    // stored selection, 8, is still honoured.
    changed["coloroptioninfo"]["palletDialogcoloroption"][8]["color"] = "FF123456";
    WriteWorking(changed.toStyledString());
    Open(kWhite);
    EXPECT_EQ(picker->SelectedPreset(), 8);
    EXPECT_EQ(Option(Preset(8))->GetBkColor(), layoutColour);
}

TEST_F(ColourPickerTest, AChosenEmptySlotCollectsTheNextColours) {
    Open(kWhite);
    // When the file names a collected slot, the picker opens with no slot chosen (-1). Without
    // one, the layout's choice of 0 stays, as the wrong-shape cases show.
    EXPECT_EQ(picker->SelectedCollected(), -1) << "the shipped file names a slot";
    ASSERT_TRUE(driver->Click(Slot(3)));
    EXPECT_EQ(picker->SelectedCollected(), 3);
    EXPECT_EQ(Option(Slot(3))->GetUserData(), "") << "choosing an empty slot fills nothing";
    EXPECT_EQ(Shown(), kWhite);

    // The palette's colour goes into the slot, and into the file.
    ASSERT_EQ(PickInPalette(0, 0), kRed);
    EXPECT_EQ(Option(Slot(3))->GetBkColor(), kRed);
    EXPECT_EQ(Option(Slot(3))->GetUserData(), "1");
    EXPECT_EQ(Option(Slot(3))->GetBorderSize(), 0);
    EXPECT_TRUE(Option(Slot(3))->IsSelected());
    Json::Value info = Info();
    EXPECT_EQ(info["palletDialogcollectcoloroption"][3]["color"].asString(), "FFFF0000");
    EXPECT_EQ(info["palletDialogcollectcoloroption"][3]["UserData"].asString(), "1");
    EXPECT_EQ(info["palletDialogcollectcoloroption"][4]["UserData"].asString(), "");
    EXPECT_EQ(info["palletDialogcollectcoloroption_selectitem"].asInt(), 3);

    // So do a preset's colour and a typed one, while the slot stays chosen.
    ASSERT_TRUE(driver->Click(Preset(0)));
    // A preset click and a typed value also go into the chosen slot.
    EXPECT_EQ(Option(Slot(3))->GetBkColor(), Option(Preset(0))->GetBkColor());
    LeaveField("color_edit_b", "255");
    const uint32_t typed = picker->GetPickedColour();
    EXPECT_EQ(Option(Slot(3))->GetBkColor(), typed);
    EXPECT_EQ(Info()["palletDialogcollectcoloroption"][3]["color"].asString(), ColourToHex(typed));

    // Opened again: the slot shows its colour, the others are white and
    // unfilled, and no slot is chosen.
    Open(kWhite);
    EXPECT_EQ(picker->SelectedCollected(), -1);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const ui::COptionUI* slot = Option(Slot(i));
        EXPECT_FALSE(slot->IsSelected());
        // After reopening, only slot 3 is filled and borderless, and the other slots are white.
        EXPECT_EQ(slot->GetBkColor(), i == 3 ? typed : kWhite);
        EXPECT_EQ(slot->GetUserData(), i == 3 ? "1" : "");
        EXPECT_EQ(slot->GetBorderSize() == 0, i == 3);
    }
    // With no slot chosen a pick fills nothing.
    const uint32_t picked = PickInPalette(0.5, 0.2);
    EXPECT_EQ(Option(Slot(3))->GetBkColor(), typed);
    EXPECT_EQ(Option(Slot(5))->GetUserData(), "");
    EXPECT_NE(picked, typed);
}

TEST_F(ColourPickerTest, OkAnswersWithAFilledSlotsColourShownAfterAnotherPick) {
    Open(kWhite);
    ASSERT_TRUE(driver->Click(Slot(2)));
    ASSERT_EQ(PickInPalette(0, 0), kRed);

    // The second Open starts with no slot chosen, so the palette pick below fills nothing.
    Open(kWhite);
    const uint32_t palette = PickInPalette(0.4, 0.3);
    ASSERT_NE(palette, kRed);
    // Clicking a filled slot shows its colour in the preview, the fields and the palette, and
    // records its index.
    ASSERT_TRUE(driver->Click(Slot(2)));
    EXPECT_EQ(Shown(), kRed);
    EXPECT_EQ(Channels(), "255,0,0");
    EXPECT_EQ(Palette()->GetSelectColor(), kRed);
    EXPECT_EQ(Info()["palletDialogcollectcoloroption_selectitem"].asInt(), 2);
    ASSERT_TRUE(driver->Click("okbtn"));
    // OK answers with the preview's colour.
    EXPECT_EQ(picker->GetPickedColour(), kRed) << "the preview's colour, not the palette's last";
}

TEST_F(ColourPickerTest, TheMultiColourChoiceIsOfferedOnlyWhenAsked) {
    Open(kWhite);
    // The multi-colour option is hidden and disabled until the opener enables it, so a click on it
    // fails.
    EXPECT_FALSE(Find("7color_layout")->IsVisible());
    EXPECT_FALSE(Find("7color")->IsEnabled());
    EXPECT_FALSE(driver->Click("7color"));

    picker->EnableMultiColour(true);
    ASSERT_TRUE(driver->Click("7color")) << driver->LastError();
    EXPECT_TRUE(picker->IsMultiColour());
    // While multi-colour is chosen, the preview shows this image from the skin in place of a
    // colour.
    EXPECT_EQ(Find("color_show_btn")->GetBkImage().file, "common/base1.png");
    EXPECT_TRUE(fs::is_regular_file(fs::path(QUILLON_SKIN_DIR) / "common/base1.png"));
    // A colour chosen afterwards is one colour again.
    PickInPalette(0, 0);
    EXPECT_FALSE(picker->IsMultiColour());
    EXPECT_FALSE(Option("7color")->IsSelected());
    EXPECT_TRUE(Find("color_show_btn")->GetBkImage().IsEmpty());
    // Turned off by the user, and withdrawn by the opener.
    ASSERT_TRUE(driver->Click("7color"));
    ASSERT_TRUE(driver->Click("7color"));
    EXPECT_FALSE(picker->IsMultiColour());
    ASSERT_TRUE(driver->Click("7color"));
    picker->EnableMultiColour(false);
    EXPECT_FALSE(Option("7color")->IsSelected());
    EXPECT_FALSE(Find("7color_layout")->IsVisible());
}

TEST_F(ColourPickerTest, TheDpiIsOneOfTheKnownValuesAndTheWindowsOwn) {
    Open(kWhite);
    const ui::UiRect at96 = picker->GetWindowRect();
    EXPECT_EQ(at96.Width(), 600) << "the layout sets the size";
    picker->SetDpi(144);
    EXPECT_EQ(picker->GetDpi(), 144);
    // The width scales with the DPI: 600 * 144 / 96 = 900.
    EXPECT_EQ(picker->GetWindowRect().Width(), 900);
    platform::TraceCapture trace;
    // 100 is not one of the accepted values, so the DPI falls back to 96 and the trace records the
    // refusal.
    picker->SetDpi(100);
    EXPECT_EQ(picker->GetDpi(), 96);
    EXPECT_TRUE(trace.Contains("SET_WND DPI SET ERROR"));
    EXPECT_EQ(owner->GetPaintManager().GetDPI(), 96) << "the window behind keeps its scale";

    // The desktop moves the window to a denser screen.
    const ui::UiRect suggested{100, 50, 1000, 800};
    // The message carries the new DPI in both 16-bit halves of the first parameter and a pointer
    // to the suggested rectangle in the second. The rectangle is a local, used while the call
    // runs, and the window takes it as given.
    picker->SendMessage(ui::kMsgDpiChanged, 144 | (144 << 16),
                        reinterpret_cast<intptr_t>(&suggested));
    EXPECT_EQ(picker->GetDpi(), 144);
    EXPECT_EQ(picker->GetWindowRect(), suggested);
}

TEST_F(ColourPickerTest, TheFileIsMadeFromTheShippedCopy) {
    // SetUp creates no working file, so the first Open must make it from the shipped copy.
    ASSERT_FALSE(fs::exists(files.working));
    Open(kWhite);
    const platform::JsonDocument shipped = platform::ReadJsonFile(files.defaults);
    ASSERT_EQ(shipped.state, platform::JsonState::Parsed);
    EXPECT_EQ(platform::ReadJsonFile(files.working).value, shipped.value);
    // The shipped copy chooses preset 4, and its presets equal the layout's swatches.
    EXPECT_EQ(picker->SelectedPreset(), 4);
    // The shipped presets are the layout's.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(
            shipped.value["coloroptioninfo"]["palletDialogcoloroption"][i]["color"].asString(),
            ColourToHex(Option(Preset(i))->GetBkColor()))
            << i;
    }

    // Without a shipped copy nothing is written until the user chooses, and
    // the swatches keep the layout's state.
    fs::remove(files.working);
    // The defaults now point at a path that does not exist.
    files.defaults = env.Root() / "none.config";
    Open(kWhite);
    EXPECT_FALSE(fs::exists(files.working));
    EXPECT_EQ(picker->SelectedPreset(), 4);
    // Without any file, the layout's own choices (preset 4, slot 0) stand, yet a palette pick
    // still fills no slot. The file appears only once the user chooses a preset.
    EXPECT_EQ(picker->SelectedCollected(), 0);
    PickInPalette(0, 0);
    EXPECT_EQ(Option(Slot(0))->GetUserData(), "") << "no slot of the layout is chosen";
    EXPECT_FALSE(fs::exists(files.working));
    ASSERT_TRUE(driver->Click(Preset(2)));
    EXPECT_EQ(Info()["palletDialogcoloroption_selectitem"].asInt(), 2);
}

TEST_F(ColourPickerTest, ABrokenFileIsKeptAsideAndReplacedByTheShippedCopy) {
    // Unreadable text, a top-level array and a top-level string are all treated as broken. An
    // object with wrong members is read instead, as the next test shows.
    for (const char* text : {"{ not json", "[1, 2, 3]", "\"text\""}) {
        SCOPED_TRACE(text);
        // Removing the whole folder each round leaves no working file or .bad copy from the round
        // before.
        fs::remove_all(files.working.parent_path());
        WriteWorking(text);
        Open(kWhite);
        EXPECT_EQ(platform::ReadJsonFile(files.working).value,
                  platform::ReadJsonFile(files.defaults).value);
        // The broken text is kept beside the working file under the added .bad extension.
        const auto aside = platform::ReadFile(files.working.string() + ".bad");
        ASSERT_TRUE(aside.has_value());
        EXPECT_EQ(*aside, text);
    }
}

TEST_F(ColourPickerTest, AFileOfTheWrongShapeIsReadByItsValidEntries) {
    struct Case {
        const char* what;
        const char* text;
        int preset;               // the preset index read
        int collected;            // the collected index read
        std::vector<int> filled;  // slots shown filled (blue)
    };
    // Preset indexes 99 and "7" are ignored, leaving the layout's 4. In the short array, only
    // entries with a valid hex colour string and a string UserData of "1" fill a slot, here 4 and
    // 7. Numbers, nulls, bad hex and missing colours are skipped, and slots past the array stay
    // white.
    const std::vector<Case> cases = {
        {"info not an object", R"({"coloroptioninfo": 5})", 4, 0, {}},
        {"members of the wrong type",
         R"({"coloroptioninfo": {"palletDialogcoloroption": {"a": 1},
             "palletDialogcoloroption_selectitem": "7",
             "palletDialogcollectcoloroption": "slots",
             "palletDialogcollectcoloroption_selectitem": [1]}})",
         4,
         0,
         {}},
        {"indexes out of range",
         R"({"coloroptioninfo": {"palletDialogcoloroption_selectitem": 99,
             "palletDialogcollectcoloroption_selectitem": 2}})",
         4,
         -1,
         {}},
        {"bad entries and a short array",
         R"({"coloroptioninfo": {"palletDialogcoloroption_selectitem": 11,
             "palletDialogcollectcoloroption": [
               {"color": 5, "UserData": "1"}, "slot", {"color": "FF0000FF", "UserData": 1},
               {"color": "ZZZ", "UserData": "1"}, {"color": "FF0000FF", "UserData": "1"},
               null, {"UserData": "1"}, {"color": "FF0000FF", "UserData": "1"}]}})",
         11,
         0,
         {4, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(files.working.parent_path());
        WriteWorking(c.text);
        Open(kWhite);
        EXPECT_EQ(picker->SelectedPreset(), c.preset);
        EXPECT_EQ(picker->SelectedCollected(), c.collected);
        for (int i = 0; i < 20; ++i) {
            const bool filled = std::find(c.filled.begin(), c.filled.end(), i) != c.filled.end();
            EXPECT_EQ(Option(Slot(i))->GetBkColor(), filled ? 0xFF0000FFu : kWhite) << i;
            EXPECT_EQ(Option(Slot(i))->GetUserData(), filled ? "1" : "") << i;
        }
        // A file that parses as an object is never set aside, however wrong its members.
        EXPECT_FALSE(fs::exists(files.working.string() + ".bad")) << "the file was readable";
        // Choosing writes a file of the right shape, keeping the valid entries.
        ASSERT_TRUE(driver->Click(Preset(1)));
        ASSERT_TRUE(driver->Click(Slot(9)));
        PickInPalette(0, 0);
        const Json::Value info = Info();
        EXPECT_EQ(info["palletDialogcoloroption_selectitem"].asInt(), 1);
        ASSERT_TRUE(info["palletDialogcoloroption"].isArray());
        EXPECT_EQ(info["palletDialogcoloroption"].size(), 20u);
        ASSERT_TRUE(info["palletDialogcollectcoloroption"].isArray());
        ASSERT_EQ(info["palletDialogcollectcoloroption"].size(), 20u);
        EXPECT_EQ(info["palletDialogcollectcoloroption"][9]["color"].asString(), "FFFF0000");
        for (int i : c.filled)
            EXPECT_EQ(info["palletDialogcollectcoloroption"][i]["color"].asString(), "FF0000FF");
        EXPECT_EQ(info["palletDialogcollectcoloroption_selectitem"].asInt(), 9);
    }
}

}  // namespace
}  // namespace lighting
