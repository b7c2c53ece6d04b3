// Offscreen rendering of small layouts: colours and pictures land where they
// should, text is drawn, clipping holds.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>

#include "shot.h"
#include "support/temp_env.h"
#include "ui/qt/qt_render.h"
#include "ui_qt/qt_test_app.h"

namespace {

// Tests use this colour to mean that no control drew on a pixel.
constexpr QRgb kBackground = 0xFF111318;  // what the picture is cleared to

// A skin folder with a few pictures whose colours are easy to check.
class RenderTest : public ::testing::Test {
protected:
    // Built once for the whole suite in a temporary folder. It holds an index naming img/red.png
    // as named_red, an English file with the id hello, and four pictures whose colours let a
    // single pixel show which part was drawn.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<testsupport::TempDir>();
        const auto root = s_dir->Path();
        std::filesystem::create_directories(root / "img");
        std::ofstream(root / "res.xml")
            << "<Res><Image name=\"named_red\" file=\"img/red.png\"/></Res>";
        std::ofstream(root / "lan_en.xml")
            << "<Language name=\"en\"><Text id=\"hello\" value=\"Hello\"/></Language>";
        // A 10 x 10 solid red picture.
        Solid(0xFFFF0000).save(QString::fromStdString((root / "img/red.png").string()));
        // Left half red, right half blue.
        QImage halves(20, 10, QImage::Format_ARGB32);
        halves.fill(0xFFFF0000);
        // Columns 10 to 19 become blue, so a source of 10,0,20,10 picks the blue half.
        for (int y = 0; y < 10; ++y)
            for (int x = 10; x < 20; ++x)
                halves.setPixel(x, y, 0xFF0000FF);
        halves.save(QString::fromStdString((root / "img/halves.png").string()));
        // A 10 x 10 frame: a 2-pixel green border around white.
        QImage frame(10, 10, QImage::Format_ARGB32);
        frame.fill(0xFF00FF00);
        // Only the inner 6 x 6 square, from 2 to 7, is white; the corner='2,2,2,2' cases below
        // rely on that border width.
        for (int y = 2; y < 8; ++y)
            for (int x = 2; x < 8; ++x)
                frame.setPixel(x, y, 0xFFFFFFFF);
        frame.save(QString::fromStdString((root / "img/frame.png").string()));
        std::ofstream(root / "img/square.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
               "<rect width='10' height='10' fill='#00FF00'/></svg>";
    }
    // Removes the temporary folder after the suite's last test.
    static void TearDownTestSuite() { s_dir.reset(); }

    static QImage Solid(QRgb c) {
        QImage img(10, 10, QImage::Format_ARGB32);
        img.fill(c);
        return img;
    }
    // Renders the layout offscreen from the test skin, in English, at the given DPI. On failure it
    // reports the error and returns a null image, which callers check with isNull.
    static QImage Render(const std::string& layout, int dpi = 96) {
        shot::Options o;
        o.skinDir = s_dir->Path().string();
        o.layout = layout;
        o.dpi = dpi;
        o.language = "en";
        auto shot = shot::Render(o);
        EXPECT_TRUE(shot.ok()) << (shot.ok() ? "" : shot.error().message);
        // Converted to ARGB32 so that pixel() values compare directly with the QRgb constants.
        return shot.ok() ? shot->image.convertToFormat(QImage::Format_ARGB32) : QImage();
    }
    // A 100 x 100 window whose one control covers (20,20)-(80,80).
    static std::string OneControl(const std::string& attrs) {
        return "<Window size=\"100,100\"><VerticalLayout><Control float=\"true\" "
               "pos=\"20,20,80,80\" " +
               attrs + "/></VerticalLayout></Window>";
    }
    // Counts the pixels in r that differ from bk. QRect's right() and bottom() are inclusive, so
    // the loops cover exactly width x height pixels.
    static int ForegroundPixels(const QImage& img, const QRect& r, QRgb bk) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += img.pixel(x, y) != bk;
        return n;
    }
    static inline std::unique_ptr<testsupport::TempDir> s_dir;
};

// One check: a layout's attributes, the pixel to inspect and the colour expected there; what names
// the case in failures.
struct PixelCase {
    const char* what;
    std::string attrs;
    int x, y;
    QRgb expected;
};

TEST_F(RenderTest, ColoursAndPicturesLandWhereTheDescriptionSays) {
    // The control's box runs from 20 to 80. (25,25) and (21,50) lie near its top-left, (50,50) in
    // its middle and (10,10) outside it. A dest of 0,0,10,10 is relative to the control, so it
    // covers 20 to 29. Corner 2 keeps the frame's border at 20 and 21 while the white middle
    // stretches.
    const PixelCase cases[] = {
        {"background colour", "bkcolor=\"#FF336699\"", 50, 50, 0xFF336699},
        {"outside the control", "bkcolor=\"#FF336699\"", 10, 10, kBackground},
        {"a PNG stretched over the control", "bkimage=\"img/red.png\"", 50, 50, 0xFFFF0000},
        {"a logical image name", "bkimage=\"named_red\"", 50, 50, 0xFFFF0000},
        {"backslashes in the path", "bkimage=\"img\\red.png\"", 50, 50, 0xFFFF0000},
        {"a source part", "bkimage=\"file='img/halves.png' source='10,0,20,10'\"", 25, 50,
         0xFF0000FF},
        {"a destination inside the control", "bkimage=\"file='img/red.png' dest='0,0,10,10'\"", 25,
         25, 0xFFFF0000},
        {"outside the destination", "bkimage=\"file='img/red.png' dest='0,0,10,10'\"", 50, 50,
         kBackground},
        {"a masked colour is transparent", "bkimage=\"file='img/red.png' mask='#FFFF0000'\"", 50,
         50, kBackground},
        {"fade 0 draws nothing", "bkimage=\"file='img/red.png' fade='0'\"", 50, 50, kBackground},
        {"nine-patch border keeps its width", "bkimage=\"file='img/frame.png' corner='2,2,2,2'\"",
         21, 50, 0xFF00FF00},
        {"nine-patch middle stretches", "bkimage=\"file='img/frame.png' corner='2,2,2,2'\"", 50, 50,
         0xFFFFFFFF},
        {"nine-patch hole", "bkimage=\"file='img/frame.png' corner='2,2,2,2' hole='true'\"", 50, 50,
         kBackground},
        {"an SVG picture", "bkimage=\"img/square.svg\"", 50, 50, 0xFF00FF00},
        {"a missing picture draws nothing", "bkimage=\"img/none.png\"", 50, 50, kBackground},
        {"a border", "bordersize=\"2\" bordercolor=\"#FF00FF00\"", 20, 50, 0xFF00FF00},
        {"a picture over its opaque colour",
         "bkcolor=\"#FF336699\" bkimage=\"file='img/red.png' dest='0,0,10,10'\"", 25, 25,
         0xFFFF0000},
        {"the opaque colour around its picture",
         "bkcolor=\"#FF336699\" bkimage=\"file='img/red.png' dest='0,0,10,10'\"", 50, 50,
         0xFF336699},
        {"the opaque colour through its picture's hole",
         "bkcolor=\"#FF336699\" bkimage=\"file='img/frame.png' corner='2,2,2,2' hole='true'\"", 50,
         50, 0xFF336699},
        {"a faded picture over its opaque colour",
         "bkcolor=\"#FF000000\" bkimage=\"file='img/red.png' fade='0'\"", 50, 50, 0xFF000000},
    };
    for (const PixelCase& c : cases) {
        // Each case renders its own window from scratch.
        const QImage img = Render(OneControl(c.attrs));
        ASSERT_FALSE(img.isNull()) << c.what;
        EXPECT_EQ(img.pixel(c.x, c.y), c.expected) << c.what;
    }
}

TEST_F(RenderTest, DestinationsAndBordersFollowTheDpi) {
    // At 144 DPI everything scales by 1.5, so the 100-pixel window becomes 150.
    const QImage img = Render(OneControl("bkimage=\"file='img/red.png' dest='0,0,10,10'\""), 144);
    ASSERT_EQ(img.width(), 150);
    // The control sits at (30,30); a 10-pixel destination becomes 15 pixels.
    EXPECT_EQ(img.pixel(43, 43), 0xFFFF0000u);
    // The scaled destination covers 30 to 44, so 43 is inside it and 47 is just past it.
    EXPECT_EQ(img.pixel(47, 47), kBackground);
}

TEST_F(RenderTest, TiledPicturesRepeatAtTheirOwnSize) {
    // The 20 x 10 halves picture repeats from the control's left edge at 20: red from 20 to 29,
    // blue from 30 to 39, and red again from 40.
    const QImage img =
        Render(OneControl("bkimage=\"file='img/halves.png' xtiled='true' ytiled='true'\""));
    EXPECT_EQ(img.pixel(25, 25), 0xFFFF0000u);  // first tile, left half
    EXPECT_EQ(img.pixel(35, 25), 0xFF0000FFu);  // first tile, right half
    EXPECT_EQ(img.pixel(45, 25), 0xFFFF0000u);  // second tile
}

TEST_F(RenderTest, TextIsDrawnInsideItsControlOnly) {
    const std::string layout =
        "<Window size=\"200,60\"><Font name=\"Noto Sans\" size=\"14\" default=\"true\"/>"
        "<HorizontalLayout><Label name=\"a\" text=\"hello\" resourcetext=\"true\" width=\"100\" "
        "textcolor=\"#FFFFFFFF\"/><Label name=\"b\" width=\"100\"/></HorizontalLayout></Window>";
    const QImage img = Render(layout);
    // Label a is 100 wide and holds the white text, so more than 20 of its pixels differ from the
    // background. Label b has no text, so none of its pixels do.
    EXPECT_GT(ForegroundPixels(img, QRect(0, 0, 100, 60), kBackground), 20);
    EXPECT_EQ(ForegroundPixels(img, QRect(100, 0, 100, 60), kBackground), 0);
}

// A rounded control is filled inside its rounded outline: its corners show
// what lies under it.
TEST_F(RenderTest, ARoundedControlIsFilledInsideItsCorners) {
    // A radius of 20 cuts the exact corner pixel (20,20) out of the fill, while the middle of an
    // edge stays inside it.
    const QImage img = Render(OneControl("bkcolor=\"#FFFF0000\" borderround=\"20\""));
    EXPECT_EQ(img.pixel(20, 20), kBackground) << "the corner";
    EXPECT_EQ(img.pixel(50, 50), 0xFFFF0000u) << "the middle";
    EXPECT_EQ(img.pixel(50, 20), 0xFFFF0000u) << "the middle of an edge";
}

// A slider that is off shows its "disabled" track, not the usual one.
TEST_F(RenderTest, ASliderThatIsOffLooksOff) {
    // The two versions differ only in enabled. The normal picture is red and the disabled one is
    // the green SVG, so one pixel shows which was used.
    auto slider = [](const char* enabled) {
        return std::string(
                   "<Window size=\"100,100\"><VerticalLayout><Slider float=\"true\" "
                   "pos=\"20,20,80,80\" thumbsize=\"0,0\" value=\"0\" "
                   "bkimage=\"img/red.png\" disabledbkimage=\"img/square.svg\" "
                   "enabled=\"") +
               enabled + "\"/></VerticalLayout></Window>";
    };
    EXPECT_EQ(Render(slider("true")).pixel(50, 50), 0xFFFF0000u);
    EXPECT_EQ(Render(slider("false")).pixel(50, 50), 0xFF00FF00u);
}

// A centred underlined caption (a link) has its underline under its text,
// not from its box's left edge.
TEST_F(RenderTest, ACentredUnderlineLiesUnderItsText) {
    const std::string layout =
        "<Window size=\"300,40\"><Font id=\"1\" name=\"Noto Sans\" size=\"14\" "
        "underline=\"true\"/><HorizontalLayout><Label text=\"hello\" resourcetext=\"true\" "
        "font=\"1\" align=\"center\" textcolor=\"#FFFFFFFF\"/></HorizontalLayout></Window>";
    const QImage img = Render(layout);
    // The text sits in the middle of 300 pixels: nothing of it (the underline
    // included) in the first or the last hundred.
    EXPECT_EQ(ForegroundPixels(img, QRect(0, 0, 100, 40), kBackground), 0);
    EXPECT_EQ(ForegroundPixels(img, QRect(200, 0, 100, 40), kBackground), 0);
    // The middle third must hold the text and its underline.
    EXPECT_GT(ForegroundPixels(img, QRect(100, 0, 100, 40), kBackground), 20);
}

TEST_F(RenderTest, ChineseAndThaiTextRenderAsGlyphs) {
    // A missing glyph is drawn as the same box for every character; real
    // glyphs of different characters differ.
    auto draw = [](const QString& s) {
        // Each call draws one character at size 24, white on black, and returns the image; QImage
        // equality compares the pixels.
        QImage img(40, 40, QImage::Format_ARGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        ui::FontInfo f;
        f.face = "Noto Sans";
        f.size = 24;
        p.setFont(ui::qt::MakeFont(f, 100));
        p.setPen(Qt::white);
        p.drawText(img.rect(), Qt::AlignCenter, s);
        return img;
    };
    // Two different characters of each script must differ; both drawn as the missing-glyph box
    // would compare equal.
    EXPECT_NE(draw(QStringLiteral("你")), draw(QStringLiteral("好")));
    EXPECT_NE(draw(QStringLiteral("ก")), draw(QStringLiteral("ข")));
}

TEST_F(RenderTest, ContainersClipTheirChildren) {
    const std::string layout =
        "<Window size=\"100,100\"><VerticalLayout><VerticalLayout float=\"true\" "
        "pos=\"0,0,50,50\"><Control float=\"true\" pos=\"0,0,100,100\" bkcolor=\"#FFFF0000\"/>"
        "</VerticalLayout></VerticalLayout></Window>";
    // The child asks for 0 to 100, but its parent ends at 50, so (25,25) is red and (75,75) stays
    // background.
    const QImage img = Render(layout);
    EXPECT_EQ(img.pixel(25, 25), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(75, 75), kBackground);
}

TEST_F(RenderTest, ScrollingContainersShowWhereTheViewIs) {
    std::string rows;
    // Ten rows of 28 pixels make 280 pixels of content in a 100-pixel list, so the list scrolls
    // and shows a thumb.
    for (int i = 0; i < 10; ++i)
        rows += "<ListLabelElement height=\"28\"/>";
    const QImage img =
        Render("<Window size=\"100,100\"><List bkcolor=\"#FF000000\">" + rows + "</List></Window>");
    // The list's bkcolor paints the rows black; the thumb is checked at the right edge by its grey
    // level, within 8.
    EXPECT_EQ(qGray(img.pixel(50, 5)), 0);        // the rows
    EXPECT_NEAR(qGray(img.pixel(95, 5)), 80, 8);  // the thumb at the top
    EXPECT_EQ(qGray(img.pixel(95, 95)), 0);       // and not at the bottom
}

TEST_F(RenderTest, TintShowsThePictureInTheColourAtTheAlpha) {
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    ui::ImageDescription white;
    white.file = (s_dir->Path() / "img/frame.png").string();  // absolute path
    ui::qt::QtRenderEngine engine;
    {
        QPainter p(&img);
        engine.Begin(p, 100);
        // Both halves draw the frame tinted opaque blue, the left at alpha 255 and the right at
        // 128, and each call returns true when it draws.
        EXPECT_TRUE(engine.DrawImage({0, 0, 20, 40}, white, 0xFF0000FF, 255));
        EXPECT_TRUE(engine.DrawImage({20, 0, 40, 40}, white, 0xFF0000FF, 128));
        engine.End();
    }
    // (10,20) and (30,20) fall in the stretched middle of each half. Full alpha gives pure blue,
    // while alpha 128 over black gives blue near 128, within 3.
    const QColor full = img.pixelColor(10, 20);
    EXPECT_EQ(full.blue(), 255);
    EXPECT_EQ(full.red(), 0);
    const QColor half = img.pixelColor(30, 20);
    EXPECT_NEAR(half.blue(), 128, 3);
    EXPECT_EQ(half.red(), 0);
}

TEST_F(RenderTest, ProgressUncoversItsBarPicture) {
    const std::string layout =
        "<Window size=\"100,20\"><HorizontalLayout><Progress value=\"50\" "
        "foreimage=\"img/red.png\"/></HorizontalLayout></Window>";
    const QImage img = Render(layout);
    // At value 50 the bar picture is uncovered over the left half of the 100-pixel progress, so 25
    // shows red and 75 still shows the background.
    EXPECT_EQ(img.pixel(25, 10), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(75, 10), kBackground);
}

}  // namespace
