// The device picture controls in windows built from layout text: attributes,
// painting through a recording render engine, the selection rectangle and the
// panning picture, driven by mouse messages on the headless harness.

#include "controls/picture_controls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "controls/device_picture.h"
#include "controls/hand_image_buttons.h"
#include "controls/image_size.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"

namespace {

using testsupport::NotificationRecorder;
using testsupport::TestWindow;
using testsupport::UiDriver;
using testsupport::UiHarness;
using ui::UiPoint;
using ui::UiRect;

// Focus moves with every press; these tests look at what the controls send.
const std::vector<std::string> kIgnored = {"msenter", "msleave", "setfocus", "killfocus"};

// Records images with the tint and alpha they were drawn with.
class TintRecorder : public testsupport::RecordingRenderEngine {
public:
    // Logs the file, the tint as eight hex digits and the alpha, then defers to the base class so
    // its own call log (calls) still fills.
    bool DrawImage(const UiRect& rc, const ui::ImageDescription& image, uint32_t tint,
                   uint8_t alpha) override {
        char buf[160];
        // Snprintf truncates a long file name to the 160-byte buffer instead of overflowing it.
        std::snprintf(buf, sizeof buf, "%s tint=%08X alpha=%u", image.file.c_str(), tint,
                      unsigned{alpha});
        images.emplace_back(buf);
        return RecordingRenderEngine::DrawImage(rc, image, tint, alpha);
    }
    std::vector<std::string> images;
};

// key_0 has every picture. key_1 and key_2 have none and differ only by a name-colour value, one
// with '#' and one without. key_0 and key_1 share the row y 10..40, while key_2 sits at y
// 100..130, so drags can pick subsets.
constexpr const char* kPicture = R"(<Window size="400,300">
  <SelectPanel name="device_key_light">
    <DeviceKeyButton name="key_0" float="true" pos="10,10,40,40" normalimage="key.png"
        lightimage="light.png" keysetimage="set.png" keyunsetimage="unset.png"/>
    <DeviceKeyButton name="key_1" float="true" pos="50,10,80,40" gmnametextcolor="#FF00FF"/>
    <DeviceKeyButton name="key_2" float="true" pos="10,100,40,130" gmnametextcolor="00FF00"/>
    <Label name="caption" float="true" pos="200,200,240,240"/>
  </SelectPanel>
</Window>)";

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the custom control classes before the layout is parsed, so its tags resolve.
        controls::RegisterPictureControls();
        std::string error;
        m_window = m_ui.CreateWindow(kPicture, &error, {400, 300});
        ASSERT_NE(m_window, nullptr) << error;
        m_window->GetPaintManager().AddNotifier(&m_notes);
    }
    // M_notes is declared after m_window and is destroyed first, so it must be unregistered here
    // to keep the window from holding a dangling notifier.
    void TearDown() override {
        if (m_window)
            m_window->GetPaintManager().RemoveNotifier(&m_notes);
    }
    ui::CPaintManagerUI& Pm() { return m_window->GetPaintManager(); }
    ui::CDeviceKeyButtonUI* Key(int n) {
        return Pm().FindControlAs<ui::CDeviceKeyButtonUI>("key_" + std::to_string(n));
    }
    void Mouse(uint32_t msg, UiPoint p) { m_window->HandleMessage(msg, 0, ui::MakePointParam(p)); }
    // Move, press, a halfway move, a move to the end, then release: the panel sees intermediate
    // positions before the button comes up.
    void Drag(UiPoint from, UiPoint to) {
        Mouse(ui::kMsgMouseMove, from);
        Mouse(ui::kMsgLButtonDown, from);
        Mouse(ui::kMsgMouseMove, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        Mouse(ui::kMsgMouseMove, to);
        Mouse(ui::kMsgLButtonUp, to);
    }
    std::vector<bool> Selection() {
        return {Key(0)->IsInSelection(), Key(1)->IsInSelection(), Key(2)->IsInSelection()};
    }
    // A fresh recorder per call, so the list holds only this paint's images.
    std::vector<std::string> PaintKey(int n) {
        TintRecorder render;
        Key(n)->PaintStatusImage(render);
        return render.images;
    }

    UiHarness m_ui;
    std::unique_ptr<TestWindow> m_window;
    NotificationRecorder m_notes;
};

// Each tag must create its class both through the picture-control table and, as "C" + class +
// "UI", through the global factory. Tag lookup ignores case ("selectpanel"), and a plain "Button"
// is not in the table.
TEST_F(PictureTest, ClassStringsAndTagsMatchTheLayouts) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SelectPanel", "SelectPanel"},           {"DeviceKeyButton", "DeviceKeyButton"},
        {"HandImgButton", "HandImgButton"},       {"HandImgSelectButton", "HandImgSelectButton"},
        {"RedioMacroButton", "RedioMacroButton"}, {"selectpanel", "SelectPanel"},
    };
    for (const auto& [tag, cls] : cases) {
        auto byTag = ui::CreateByTag(controls::PictureControlClasses(), tag);
        ASSERT_NE(byTag, nullptr) << tag;
        EXPECT_EQ(byTag->GetClass(), cls);
        auto byFactory = ui::CControlFactory::GetInstance()->CreateControl("C" + cls + "UI");
        ASSERT_NE(byFactory, nullptr) << cls;
        EXPECT_EQ(byFactory->GetClass(), cls);
    }
    EXPECT_EQ(ui::CreateByTag(controls::PictureControlClasses(), "Button"), nullptr);
}

TEST_F(PictureTest, KeyButtonStartsUnlitWithItsMarksOff) {
    ui::CDeviceKeyButtonUI* key = Key(1);
    EXPECT_FALSE(key->IsLightOn());
    EXPECT_EQ(key->GetLightColour(), 255u);
    EXPECT_EQ(key->GetLightAlpha(), 200);
    EXPECT_FALSE(key->HasReassignedMark());
    EXPECT_FALSE(key->HasSelectedLook());
    EXPECT_FALSE(key->HasEditedMark());
    EXPECT_TRUE(key->GetLightImage().IsEmpty());
    // "gmnametextcolor" was accepted and left nothing behind.
    EXPECT_EQ(key->GetTextColor(), Key(2)->GetTextColor());
}

// Paint order: normal image, the tinted light, the unset picture for the selected look, then the
// set picture for the reassigned mark. Turning the light and the look off leaves only the normal
// image and the reassigned mark's picture.
TEST_F(PictureTest, KeyButtonPaintsLightThenLookThenMark) {
    ui::CDeviceKeyButtonUI* key = Key(0);
    EXPECT_EQ(PaintKey(0), (std::vector<std::string>{"key.png tint=00000000 alpha=255"}));

    // Red 0x12, green 0x34, blue 0x56 show as the tint 0xFF123456 at the alpha.
    key->SetKeyLight(0x563412, 90, true);
    key->SetSelectedLook(true);
    key->SetReassignedMark(true);
    EXPECT_EQ(PaintKey(0), (std::vector<std::string>{
                               "key.png tint=00000000 alpha=255",
                               "light.png tint=FF123456 alpha=90",
                               "unset.png tint=00000000 alpha=255",
                               "set.png tint=00000000 alpha=255",
                           }));

    key->SetKeyLight(0x563412, 90, false);
    key->SetSelectedLook(false);
    EXPECT_EQ(PaintKey(0), (std::vector<std::string>{"key.png tint=00000000 alpha=255",
                                                     "set.png tint=00000000 alpha=255"}));
}

// Key_1 has neither a light image nor a normal image, so even a lit key draws nothing.
TEST_F(PictureTest, KeyWithoutLightImageShowsNoLight) {
    Key(1)->SetKeyLight(0xFFFFFF, 255, true);
    EXPECT_TRUE(PaintKey(1).empty());
}

// Light and mark setters invalidate only their key's rectangle, and only when the value changes.
// Clear() paints first so the invalid area is empty before each check.
TEST_F(PictureTest, LightsAndMarksRepaintTheirKeyOnlyOnChange) {
    ui::CDeviceKeyButtonUI* key = Key(0);
    auto clear = [&] {
        Pm().Paint(m_window->GetPaintManager().GetRenderEngine());  // clears the invalid area
        ASSERT_TRUE(Pm().GetInvalidRect().IsEmpty());
    };
    clear();
    key->SetKeyLight(0xFF, 255, true);
    EXPECT_EQ(Pm().GetInvalidRect(), key->GetPos());  // that key alone
    clear();
    key->SetKeyLight(0xFF, 255, true);  // the same light again
    EXPECT_TRUE(Pm().GetInvalidRect().IsEmpty());
    key->SetEditedMark(false);  // unchanged
    EXPECT_TRUE(Pm().GetInvalidRect().IsEmpty());
    key->SetEditedMark(true);
    EXPECT_FALSE(Pm().GetInvalidRect().IsEmpty());
    EXPECT_TRUE(key->HasEditedMark());
}

// This lightimage value is refused, window creation fails, and the error names the attribute.
TEST_F(PictureTest, BadKeyAttributesFailTheLayout) {
    std::string error;
    auto w = m_ui.CreateWindow(
        R"(<Window><SelectPanel><DeviceKeyButton lightimage="file=x"/></SelectPanel></Window>)",
        &error);
    EXPECT_EQ(w, nullptr);
    EXPECT_NE(error.find("lightimage"), std::string::npos) << error;
}

// Every name-colour text, valid or not, must build and leave text colour, light colour and light
// state equal to a key without the attribute.
TEST_F(PictureTest, AnyNameTextColourBuildsAndChangesNothing) {
    for (const char* colour : {"#zz", "", "#", "red", "#FF00FF00FF"}) {
        std::string error;
        auto w = m_ui.CreateWindow(
            std::string(R"(<Window><SelectPanel><DeviceKeyButton name="k" gmnametextcolor=")") +
                colour + R"("/><DeviceKeyButton name="plain"/></SelectPanel></Window>)",
            &error);
        ASSERT_NE(w, nullptr) << colour << ": " << error;
        auto* key = w->GetPaintManager().FindControlAs<ui::CDeviceKeyButtonUI>("k");
        auto* plain = w->GetPaintManager().FindControlAs<ui::CDeviceKeyButtonUI>("plain");
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->GetTextColor(), plain->GetTextColor()) << colour;
        EXPECT_EQ(key->GetLightColour(), plain->GetLightColour()) << colour;
        EXPECT_EQ(key->IsLightOn(), plain->IsLightOn()) << colour;
    }
}

// The driver's double click must produce click, dbclick, click in that order. After disabling
// key_1, a raw double-click message at (60,20), inside its 50..80 x 10..40 box, yields no dbclick.
TEST_F(PictureTest, DoubleClickSendsDbclickThenTheClick) {
    UiDriver driver(*m_window);
    ASSERT_TRUE(driver.DoubleClick("key_1"));
    EXPECT_EQ(m_notes.Sequence(kIgnored),
              (std::vector<std::string>{"click:key_1", "dbclick:key_1", "click:key_1"}));
    m_notes.Clear();
    Key(1)->SetEnabled(false);
    Mouse(ui::kMsgLButtonDblClk, {60, 20});
    Mouse(ui::kMsgLButtonUp, {60, 20});
    EXPECT_EQ(m_notes.Count("dbclick"), 0);
}

// The drag from (5,5) to (85,45) covers key_0 (10..40) and key_1 (50..80) but not key_2 at y
// 100..130. The panel reports one click_select_end, sends no click, keeps the drag's corners and
// ends neither pressed nor dragging.
TEST_F(PictureTest, DragSelectsTheKeysItCrosses) {
    Drag({5, 5}, {85, 45});
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(m_notes.Sequence(kIgnored),
              (std::vector<std::string>{"click_select_end:device_key_light"}));
    auto* panel = Pm().FindControlAs<ui::CSelectPanelUI>("device_key_light");
    EXPECT_EQ(panel->GetSelectionRect(), (UiRect{5, 5, 85, 45}));
    EXPECT_FALSE(panel->IsPressed());
    EXPECT_FALSE(panel->IsDragging());

    // Dragged up and to the left: the rectangle is normalised.
    Drag({45, 135}, {5, 95});
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(panel->GetSelectionRect(), (UiRect{5, 95, 45, 135}));
}

// A drag whose rectangle touches no key still replaces the selection, here with none, and reports
// once.
TEST_F(PictureTest, DragOverNoKeyClearsTheSelectionAndStillReports) {
    Drag({5, 5}, {85, 45});
    m_notes.Clear();
    Drag({300, 250}, {350, 290});
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(m_notes.Count("click_select_end", "device_key_light"), 1);
}

// A press and release at one point is not a drag: no notification is sent and the earlier
// selection stays.
TEST_F(PictureTest, PressAndReleaseInPlaceKeepsTheSelection) {
    Drag({5, 5}, {85, 45});
    m_notes.Clear();
    Mouse(ui::kMsgLButtonDown, {300, 250});
    Mouse(ui::kMsgLButtonUp, {300, 250});
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(m_notes.Count("click_select_end"), 0);
}

// A press on a key goes to the key, not the panel, so only the key's click is sent and nothing is
// selected.
TEST_F(PictureTest, ClickOnAKeyIsNoDrag) {
    UiDriver driver(*m_window);
    ASSERT_TRUE(driver.Click("key_2"));
    EXPECT_EQ(m_notes.Sequence(kIgnored), (std::vector<std::string>{"click:key_2"}));
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false}));
}

TEST_F(PictureTest, DisabledPanelSelectsNothing) {
    Pm().FindControl("device_key_light")->SetEnabled(false);
    Drag({5, 5}, {85, 45});
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(m_notes.Count("click_select_end"), 0);
}

// ---- Hand image buttons

// A skin folder with a 200 x 100 PNG and a 300 x 150 SVG.
class HandImageTest : public ::testing::Test {
protected:
    // The resource path is global, so it is saved, pointed at the temp dir and restored in
    // TearDown. Big.svg uses a "px" width, box.svg a viewBox with mixed space and comma
    // separators, and broken.png holds only the start of a PNG signature.
    void SetUp() override {
        controls::RegisterPictureControls();
        m_savedResourcePath = ui::CPaintManagerUI::GetResourcePath();
        ui::CPaintManagerUI::SetResourcePath(m_dir.Path().string());
        WritePng(m_dir.Path() / "wide.png", 200, 100);
        std::filesystem::create_directories(m_dir.Path() / "hand");
        std::ofstream(m_dir.Path() / "hand" / "big.svg")
            << "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"\n"
               "  width=\"300px\" height=\"150\"><rect/></svg>";
        std::ofstream(m_dir.Path() / "box.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64,32'></svg>";
        std::ofstream(m_dir.Path() / "broken.png") << "\x89PNG";
    }
    void TearDown() override { ui::CPaintManagerUI::SetResourcePath(m_savedResourcePath); }

    // Writes the 8-byte signature, an IHDR length of 13 and its type, then width and height as
    // big-endian 32-bit values (200 gives 00 00 00 C8), then bit depth 8 and colour type 6. No CRC
    // or image data follows, so only a reader that takes the size from the header can use the
    // file.
    static void WritePng(const std::filesystem::path& path, uint32_t w, uint32_t h) {
        std::string bytes = "\x89PNG\r\n\x1A\n";
        // The length is given explicitly because the literal begins with NUL bytes, where a plain
        // char-pointer constructor would stop.
        bytes += std::string("\0\0\0\x0DIHDR", 8);
        for (uint32_t v : {w, h}) {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes += static_cast<char>((v >> shift) & 0xFF);
        }
        bytes += std::string("\x08\x06\0\0\0", 5);
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // On a parse failure the EXPECT reports the error and the null window is returned for the
    // caller's ASSERT.
    std::unique_ptr<TestWindow> Window(const std::string& button) {
        std::string error;
        auto w = m_ui.CreateWindow(
            "<Window size=\"400,300\"><VerticalLayout>" + button + "</VerticalLayout></Window>",
            &error, {400, 300});
        EXPECT_NE(w, nullptr) << error;
        return w;
    }
    void Mouse(TestWindow& w, uint32_t msg, UiPoint p) {
        w.HandleMessage(msg, 0, ui::MakePointParam(p));
    }

    testsupport::TempDir m_dir;
    std::string m_savedResourcePath;
    UiHarness m_ui;
};

// Names resolve against the resource path, with backslash separators allowed, or may be absolute.
// SVG size comes from width/height or from the viewBox's last two numbers. A truncated PNG, a
// missing file or an empty name gives no size.
TEST_F(HandImageTest, ReadsPictureSizes) {
    EXPECT_EQ(ui::ReadImageSize("wide.png"), (ui::UiSize{200, 100}));
    EXPECT_EQ(ui::ReadImageSize("hand\\big.svg"), (ui::UiSize{300, 150}));
    EXPECT_EQ(ui::ReadImageSize("box.svg"), (ui::UiSize{64, 32}));
    EXPECT_EQ(ui::ReadImageSize((m_dir.Path() / "wide.png").string()), (ui::UiSize{200, 100}));
    EXPECT_FALSE(ui::ReadImageSize("broken.png"));
    EXPECT_FALSE(ui::ReadImageSize("missing.png"));
    EXPECT_FALSE(ui::ReadImageSize(""));
}

// SVG dimensions round to the nearest pixel (10.5 gives 11, 9.4 gives 9). They are refused when
// not finite, too large for a size, negative, or rounding to 0 as 0.4 does.
TEST_F(HandImageTest, SvgSizesOutsideAnyPictureAreRefused) {
    struct Case {
        const char* name;
        const char* size;  // attributes of the <svg> element
        std::optional<ui::UiSize> expected;
    };
    const Case cases[] = {
        {"rounded", "width='10.5' height='9.4'", ui::UiSize{11, 9}},
        {"huge", "width='1e300' height='10'", std::nullopt},
        {"infinite", "width='10' height='inf'", std::nullopt},
        {"not a number", "viewBox='0 0 nan 10'", std::nullopt},
        {"huge box", "viewBox='0 0 10 1e19'", std::nullopt},
        {"negative", "width='-3.7' height='10'", std::nullopt},
        {"below half a pixel", "width='0.4' height='10'", std::nullopt},
    };
    for (const Case& c : cases) {
        std::ofstream(m_dir.Path() / "case.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' " << c.size << "></svg>";
        EXPECT_EQ(ui::ReadImageSize("case.svg"), c.expected) << c.name;
    }
}

// The hand picture is drawn after the normal image over the same rectangle. Moving to (300,250)
// leaves the button and enters an area whose notification carries an empty name.
TEST_F(HandImageTest, HandImgButtonDrawsItsPictureOverTheButtonAndClicks) {
    auto w = Window(
        R"(<HandImgButton name="hand" float="true" pos="10,10,60,60" normalimage="n.png"
            handimage="file='h.png' source='0,0,5,5'" deletenormalimage="d.png" deletehotimage="e.png"/>)");
    ASSERT_NE(w, nullptr);
    auto* b = w->GetPaintManager().FindControlAs<ui::CHandImgButtonUI>("hand");
    EXPECT_EQ(b->GetDeleteNormalImage(), "d.png");
    EXPECT_EQ(b->GetDeleteHotImage(), "e.png");
    TintRecorder render;
    b->PaintStatusImage(render);
    EXPECT_EQ(render.calls,
              (std::vector<std::string>{"image 10,10,60,60 n.png", "image 10,10,60,60 h.png"}));

    NotificationRecorder notes;
    w->GetPaintManager().AddNotifier(&notes);
    UiDriver driver(*w);
    ASSERT_TRUE(driver.Click("hand"));
    driver.MoveMouse({300, 250});
    EXPECT_EQ(notes.Sequence({"setfocus"}),
              (std::vector<std::string>{"msenter:hand", "click:hand", "msleave:hand", "msenter:"}));
    w->GetPaintManager().RemoveNotifier(&notes);
}

// A 100x50 control shows a window into the 200x100 picture. Each move shifts the window by the
// pointer's step since the previous move, in the opposite direction, clamped to the picture, and
// clamped overshoot is lost. Trace: (60,30) wants (-10,-5) and stays at 0,0; (30,10) is 30 left
// and 20 up, giving 30,20; (-150,-90) wants 270,200 and stops at 100,50.
TEST_F(HandImageTest, PanningWindowFollowsTheDragWithinThePicture) {
    auto w = Window(R"(<HandImgSelectButton name="pan" float="true" pos="0,0,100,50"
                          handimage="wide.png" cursor="hand"/>)");
    ASSERT_NE(w, nullptr);
    auto* b = w->GetPaintManager().FindControlAs<ui::CHandImgSelectButtonUI>("pan");
    EXPECT_EQ(b->GetCursor(), ui::CursorKind::Hand);
    EXPECT_EQ(b->GetImageSize(), (ui::UiSize{200, 100}));
    EXPECT_EQ(b->GetSourceRect(), (UiRect{0, 0, 100, 50}));
    EXPECT_EQ(b->GetDrawnImage().file, "wide.png");
    EXPECT_EQ(b->GetDrawnImage().source, (UiRect{0, 0, 100, 50}));

    NotificationRecorder notes;
    w->GetPaintManager().AddNotifier(&notes);
    struct Step {
        UiPoint to;
        UiRect source;
    };
    // Press at (50,25); each row moves the pointer on and shows the window.
    const std::vector<Step> steps = {
        {{60, 30}, {0, 0, 100, 50}},         // right and down with the window at 0: no move
        {{30, 10}, {30, 20, 130, 70}},       // left 30 and up 20: the window moves into the picture
        {{40, 15}, {20, 15, 120, 65}},       // right 10, down 5: back by as much
        {{90, 90}, {0, 0, 100, 50}},         // right 50 > left 20: to the edge, width kept
        {{-150, -90}, {100, 50, 200, 100}},  // far left and up: stops at the picture's edge
    };
    Mouse(*w, ui::kMsgLButtonDown, {50, 25});
    for (const Step& s : steps) {
        Mouse(*w, ui::kMsgMouseMove, s.to);
        EXPECT_EQ(b->GetSourceRect(), s.source) << s.to.x << "," << s.to.y;
        EXPECT_EQ(b->GetDrawnImage().source, s.source);
    }
    // The pushed state follows the pointer: the last step put it outside the control.
    EXPECT_FALSE(b->IsPushed());  // the pointer is outside
    // After the release, moves no longer pan, and the drag sent no click.
    Mouse(*w, ui::kMsgLButtonUp, {-150, -90});
    Mouse(*w, ui::kMsgMouseMove, {10, 10});
    EXPECT_EQ(b->GetSourceRect(), (UiRect{100, 50, 200, 100}));  // released: no more panning
    EXPECT_EQ(notes.Count("click"), 0);
    w->GetPaintManager().RemoveNotifier(&notes);
}

// A picture smaller than the control (200x100 in 250x120) is drawn whole with an empty source, and
// dragging leaves the source at the control's size.
TEST_F(HandImageTest, PictureSmallerThanTheControlIsDrawnWholeAndStays) {
    auto w = Window(R"(<HandImgSelectButton name="pan" float="true" pos="0,0,250,120"
                          handimage="wide.png"/>)");
    ASSERT_NE(w, nullptr);
    auto* b = w->GetPaintManager().FindControlAs<ui::CHandImgSelectButtonUI>("pan");
    EXPECT_EQ(b->GetDrawnImage().file, "wide.png");
    EXPECT_TRUE(b->GetDrawnImage().source.IsEmpty());
    Mouse(*w, ui::kMsgLButtonDown, {100, 60});
    Mouse(*w, ui::kMsgMouseMove, {10, 10});
    Mouse(*w, ui::kMsgMouseMove, {200, 100});
    Mouse(*w, ui::kMsgLButtonUp, {200, 100});
    EXPECT_EQ(b->GetSourceRect(), (UiRect{0, 0, 250, 120}));
    EXPECT_TRUE(b->GetDrawnImage().source.IsEmpty());
}

// An unknown cursor name falls back to Arrow, and a picture that cannot be sized is not kept.
// SetHandImage returns false for an unreadable file and keeps the previous name. The radio button
// keeps its redioimage text as given.
TEST_F(HandImageTest, UnknownCursorsAndMissingPicturesChangeNothing) {
    auto w = Window(R"(<HandImgSelectButton name="pan" float="true" pos="0,0,100,50"
                          cursor="pointer" handimage="missing.png"/>
                       <RedioMacroButton name="radio" redioimage="r.png" height="20"/>)");
    ASSERT_NE(w, nullptr);
    auto* b = w->GetPaintManager().FindControlAs<ui::CHandImgSelectButtonUI>("pan");
    EXPECT_EQ(b->GetCursor(), ui::CursorKind::Arrow);
    EXPECT_TRUE(b->GetHandImageName().empty());
    EXPECT_TRUE(b->GetDrawnImage().IsEmpty());
    EXPECT_TRUE(b->SetHandImage("wide.png"));
    EXPECT_FALSE(b->SetHandImage("broken.png"));
    EXPECT_EQ(b->GetHandImageName(), "wide.png");
    auto* radio = w->GetPaintManager().FindControlAs<ui::CRedioMacroButtonUI>("radio");
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->GetRedioImage(), "r.png");
}

}  // namespace
