/*
 * Checks the resource manager singleton against language files written into a temporary skin
 * folder. The tests cover texts named by id on controls, switching between English and Chinese,
 * failed loads, the query interface for ids no file defines, and the index of logical names. The
 * fixture sets the resource path, writes both language files, loads English, then builds a window
 * from uitest::kPageLayout. TearDown releases the singleton and clears the path, so each test
 * starts from the same state. A text is looked up by id where a layout's resourcetext or
 * SetResourceText asks for it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/trace.h"
#include "support/fifo_reader.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "ui/list.h"
#include "ui/resource_manager.h"
#include "ui/xml_util.h"
#include "ui_fixtures.h"

namespace {

using namespace ui;

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set first, because both language files below are written under this folder and loaded by
        // paths relative to it.
        CPaintManagerUI::SetResourcePath(skin.Path().string());
        std::filesystem::create_directories(skin.Path() / "lan");
        std::ofstream(skin.Path() / "lan" / "lan_en.xml") << uitest::kEnglish;
        std::ofstream(skin.Path() / "lan" / "lan_cn.xml") << uitest::kChinese;
        res()->SetLanguage("English");
        // A backslash separator is accepted here; the Chinese file is later loaded with a forward
        // slash.
        ASSERT_TRUE(res()->LoadLanguage("lan\\lan_en.xml"));
        wnd = ui.CreateWindow(uitest::kPageLayout);
        ASSERT_TRUE(wnd);
    }
    void TearDown() override {
        // The manager is one instance shared by every test, so its languages and query interface
        // are released here rather than carried into the next test.
        res()->Release();
        CPaintManagerUI::SetResourcePath("");
    }
    CResourceManager* res() { return CResourceManager::GetInstance(); }
    CPaintManagerUI& pm() { return wnd->GetPaintManager(); }

    testsupport::TempDir skin;
    testsupport::UiHarness ui;
    std::unique_ptr<testsupport::TestWindow> wnd;
};

TEST_F(ResourcesTest, ALanguageSwitchUpdatesEveryTextIdControl) {
    EXPECT_EQ(pm().FindControl("title")->GetText(), "Quillon");
    EXPECT_EQ(pm().FindControl("deng_Op_tab")->GetText(), "Lighting");
    auto* combo = pm().FindControlAs<CComboUI>("light_combo_modeSelect");
    // Item 3 of the layout's combo shows the English text for its id, Neon.
    combo->SelectItem(3);
    EXPECT_EQ(combo->GetText(), "Neon");
    EXPECT_EQ(pm().FindControl("value_label")->GetText(), "light");  // plain text stays

    // Painted first so that the invalid area checked after the reload comes from ReloadText and
    // not from the window's first layout.
    pm().Paint(*std::make_unique<NullRenderEngine>());
    res()->SetLanguage("Chinese");
    ASSERT_TRUE(res()->LoadLanguage("lan/lan_cn.xml"));
    // Controls built in English take the Chinese texts only after ReloadText, and the checks below
    // require it to mark the window for a repaint.
    res()->ReloadText();
    EXPECT_EQ(pm().FindControl("title")->GetText(), "奎隆");
    EXPECT_EQ(pm().FindControl("key_Op_tab")->GetText(), "按键");
    EXPECT_FALSE(pm().GetInvalidRect().IsEmpty());
    EXPECT_TRUE(pm().IsUpdateNeeded() || pm().GetRoot()->IsUpdateNeeded());

    // "mode_neon" is missing in Chinese: the id shows, and is traced once.
    platform::TraceCapture trace;
    // The text is read twice but expected in the trace once: a missing id is reported on its first
    // miss, not on every read.
    EXPECT_EQ(combo->GetText(), "mode_neon");
    EXPECT_EQ(combo->GetText(), "mode_neon");
    int lines = 0;
    for (const auto& l : trace.Lines())
        lines += l.find("mode_neon") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(ResourcesTest, HiddenLabelReadsBackATextId) {
    // How code reads a text: set an id on a hidden label and read it back.
    CLabelUI probe;
    // SetResourceText(true) makes the text set next an id, which is looked up in the English file
    // loaded in SetUp.
    probe.SetResourceText(true);
    probe.SetText("tab_keys");
    EXPECT_EQ(probe.GetText(), "Keys");
}

TEST_F(ResourcesTest, ABrokenLanguageFileKeepsTheCurrentTexts) {
    std::ofstream(skin.Path() / "lan" / "broken.xml")
        << "<Language>\n<Text id=\"a\" value=\"x\">\n</Language>";
    auto status = res()->LoadLanguage("lan/broken.xml");
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().message.find("lan/broken.xml:3"), std::string::npos)
        << status.error().message;
    // A file that does not exist fails too, and neither failure replaces the English texts loaded
    // in SetUp.
    EXPECT_FALSE(res()->LoadLanguage("lan/missing.xml"));
    EXPECT_EQ(pm().FindControl("title")->GetText(), "Quillon");
}

TEST_F(ResourcesTest, TheQueryInterfaceAnswersForMissingIds) {
    struct Query : IQueryControlText {
        std::string QueryControlText(std::string_view id, std::string_view) override {
            return id == "dynamic" ? "from code" : "";
        }
    } query;
    // An id absent from the loaded language is put to the query; an empty answer, as for
    // unknown_id, falls back to the id itself.
    res()->SetTextQueryInterface(&query);
    EXPECT_EQ(res()->GetText("dynamic"), "from code");
    // window_title is in the English file, so it resolves even though the query returns empty for
    // it.
    EXPECT_EQ(res()->GetText("window_title"), "Quillon");
    EXPECT_EQ(res()->GetText("unknown_id"), "unknown_id");
    // query lives on this stack frame, so leaving it set on the singleton would leave a dangling
    // pointer for later tests.
    res()->SetTextQueryInterface(nullptr);
}

TEST_F(ResourcesTest, TheResourceIndexMapsLogicalNames) {
    ASSERT_TRUE(
        res()->LoadResourceText("<Res><Xml name=\"XML_MAIN\" file=\"XML\\main.xml\"/><Image "
                                "name=\"logo\" file=\"a.png\"/></Res>",
                                "res.xml"));
    // The backslash in the file attribute comes back as a forward slash.
    EXPECT_EQ(res()->GetXmlPath("XML_MAIN"), "XML/main.xml");
    EXPECT_EQ(res()->GetImagePath("logo"), "a.png");
    // A name absent from the index gives an empty path, not an error.
    EXPECT_EQ(res()->GetXmlPath("XML_NONE"), "");
    auto bad = res()->LoadResourceText("<Res>\n<Xml file=\"x.xml\"/>\n</Res>", "res.xml");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message.rfind("res.xml:2:", 0), 0u) << bad.error().message;
}

}  // namespace

namespace ui {
namespace {

// A FIFO where a layout or image should be is refused, never waited on.
TEST(SkinFiles, AFifoInPlaceOfAFileIsRefusedAtOnce) {
    testsupport::TempDir dir;
    const std::filesystem::path fifo = dir.Path() / "main.xml";
    // Nothing ever opens the FIFO's write end, so a blocking open or read of it would wait. Mode
    // 0600 limits access to the owner.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(testsupport::EndsWithoutAWriter(
        fifo, [&] { EXPECT_FALSE(ReadSkinFile(fifo.string()).ok()); }));
}

}  // namespace
// An edit's text is what was typed or set: typing a text id shows the id.
// Only the text its layout gives it may name a language text.
TEST_F(ResourcesTest, AnEditsOwnTextIsNeverATextId) {
    auto built = ui.CreateWindow(R"(<Window size="300,100"><VerticalLayout>
        <Edit name="sample" text="tab_light" resourcetext="true" tooltip="tab_keys"/>
        </VerticalLayout></Window>)");
    ASSERT_TRUE(built);
    auto* edit = built->GetPaintManager().FindControlAs<CEditUI>("sample");
    ASSERT_NE(edit, nullptr);
    // The layout's text, with resourcetext set, is taken as an id and shows the English Lighting.
    EXPECT_EQ(edit->GetText(), "Lighting") << "the layout's sample";
    // Typed text is kept as typed even when it matches an id such as window_title.
    EXPECT_TRUE(edit->SetTextByUser("window_title"));
    EXPECT_EQ(edit->GetText(), "window_title");
    // SetText from code is also literal for an edit, even though its layout set resourcetext.
    edit->SetText("tab_keys");
    EXPECT_EQ(edit->GetText(), "tab_keys");
    EXPECT_EQ(edit->GetToolTip(), "Keys") << "its tip is still the language's";
}

}  // namespace ui
