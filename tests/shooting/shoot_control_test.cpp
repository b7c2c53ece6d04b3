// The shooting editor on the skin's own layout: a fresh folder takes the
// shipped guns, bullets are chosen and edited as the user does it (the main
// window's routes stand in a small notifier), and the gun files survive
// every import, reset and export that cannot be done.

#include "shooting/shoot_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_io.h"
#include "profiles/json_file.h"
#include "support/temp_env.h"
#include "support/ui_harness.h"
#include "ui/builder.h"
#include "ui/controls.h"
#include "ui/event.h"
#include "ui/resource_manager.h"

namespace shooting {
namespace {

namespace fs = std::filesystem;

// Lets the dialog builder create the panel's own control classes for the custom tags in the skin's
// layout.
class PanelTags : public ui::IDialogBuilderCallback {
public:
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view tag) override {
        return ui::CreateByTag(ShootControlClasses(), tag);
    }
};

// The number after the last "_" of a control's name, as the main window takes it.
int NumberOf(const std::string& name) {
    // Parses the text after the last "_", so "bullet_op_14" gives 14. A name with no "_" is parsed
    // whole, because npos + 1 wraps to 0, and std::stoi throws on text that does not start with a
    // number. Route calls this only on names that carry a numbered prefix.
    return std::stoi(name.substr(name.rfind('_') + 1));
}

std::string FileText(const fs::path& path) {
    return platform::ReadFile(path).value_or("<none>");
}

// Builds the skin's shooting layout inside a test window and drives it with clicks and focus
// changes. Notifications pass through Route, as the main window would pass them. The panel works
// on a temporary gun folder and on a defaults folder copied from the shipped data.
class ShootControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resource path must be set before LoadResource reads "res.xml" relative to it.
        ui::CPaintManagerUI::SetResourcePath(std::string(QUILLON_SKIN_DIR) + "/");
        ASSERT_TRUE(ui::CResourceManager::GetInstance()->LoadResource("res.xml"));
        std::string error;
        // A window with an empty vertical layout named "holder", which receives the built panel.
        window = harness.CreateWindow(
            R"(<Window size="952,240"><VerticalLayout name="holder"/></Window>)", &error,
            {952, 240});
        ASSERT_NE(window, nullptr) << error;
        ui::CDialogBuilder builder;
        auto built = builder.Create("XML_SHOOTCONTROL", &tags, &window->GetPaintManager());
        ASSERT_TRUE(built) << built.error().message;
        // Ownership of the built panel moves to "holder"; `panel` is only a pointer found by name,
        // and the window owns the control.
        dynamic_cast<ui::CContainerUI*>(window->FindControl("holder"))->Add(std::move(*built));
        panel = dynamic_cast<CShootControlUI*>(window->FindControl(kShootControlName));
        ASSERT_NE(panel, nullptr);
        // Laying out gives each control its position, which the driver's clicks rely on.
        window->GetPaintManager().LayoutIfNeeded();
        driver = std::make_unique<testsupport::UiDriver>(*window);
        // The main window's routes for this panel.
        window->onNotify = [this](ui::TNotifyUI& msg) { Route(msg); };

        folder = env.DataHome() / "Quillon" / "mouse";
        defaults = env.Root() / "DefaultData";
        fs::create_directories(folder);
        fs::create_directories(defaults);
        // Copies each shipped gun file into the temporary defaults folder, so tests can remove or
        // corrupt defaults without touching the source tree.
        for (int g = 0; g < kGunCount; ++g) {
            const std::string name = GunFileName(g);
            fs::copy_file(fs::path(QUILLON_DEFAULTDATA_DIR) / name, defaults / name);
        }
        // Both folders are set before each test calls InitShootPanel.
        panel->SetShootFolder(folder);
        panel->SetDefaultFolder(defaults);
    }
    void TearDown() override {
        // The driver was made from *window, so it is destroyed first, and the resources are
        // released only after both are gone.
        driver.reset();
        window.reset();
        ui::CResourceManager::GetInstance()->Release();
    }

    void Route(ui::TNotifyUI& msg) {
        if (msg.pSender == nullptr)
            return;
        const std::string name = msg.pSender->GetName();
        if (msg.sType == ui::notify::kSelectChanged) {
            // rfind with position 0 checks only for a match at the start, so this is a prefix
            // test.
            if (name.rfind("shoot_gun_op_", 0) == 0) {
                panel->SelectGun(NumberOf(name));
                // A gun choice is followed by ShowBullet, so the newly chosen gun's bullet is
                // displayed.
                panel->ShowBullet();
            } else if (name.rfind("bullet_op_", 0) == 0) {
                panel->SelectBullet(NumberOf(name));
            } else if (name == "bullet_x_check") {
                panel->UpdateXDirectionText();
            } else if (name == "bullet_y_check") {
                panel->UpdateYDirectionText();
            }
        } else if (msg.sType == ui::notify::kKillFocus &&
                   (name == "bullet_x_eidt" || name == "bullet_y_eidt" ||
                    name == "bullet_delay_eidt")) {
            // Keeps the save's status, so a test can tell that a save ran and whether it
            // succeeded.
            saved = panel->SaveBullet();
        } else if (msg.sType == ui::notify::kClick) {
            if (name == "bullet_selected_prev")
                panel->SelectPrevBullet();
            else if (name == "bullet_selected_next")
                panel->SelectNextBullet();
        }
    }

    ui::CControlUI* Find(const std::string& name) const { return window->FindControl(name); }
    ui::COptionUI* Option(const std::string& name) const {
        return dynamic_cast<ui::COptionUI*>(Find(name));
    }
    std::string Text(const std::string& name) const { return Find(name)->GetText(); }
    // The editor's view of the bullet.
    Bullet Shown() const {
        // Reads the editor back as a Bullet. std::stoi throws on an empty edit, so this is called
        // only while the edits hold numbers.
        return {.left = Option("bullet_x_check")->IsSelected(),
                .up = Option("bullet_y_check")->IsSelected(),
                .x = std::stoi(Text("bullet_x_eidt")),
                .y = std::stoi(Text("bullet_y_eidt")),
                .pauseMs = std::stoi(Text("bullet_delay_eidt"))};
    }
    // A fresh reader on each call, so the result is what is on disk at that moment.
    Json::Value Gun(int g) const { return profiles::CJsonFile().Read(panel->GunFile(g)); }
    // The user leaves an edit holding `text` (as the native editor hands it over).
    void LeaveEdit(const std::string& name, const std::string& text) {
        // Clicking gives the edit focus. The text is then set directly, and the focus is taken
        // away so that the kill-focus notification reaches Route and saves.
        ASSERT_TRUE(driver->Click(name)) << driver->LastError();
        Find(name)->SetText(text);
        driver->KillFocus();
    }
    void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    // Gun files of our own, so that the panel restores nothing.
    void GivenGuns() {
        for (int g = 0; g < kGunCount; ++g) {
            Json::Value gun(Json::objectValue);
            for (int b = 0; b < kBulletCount; ++b)
                WriteBullet(gun, b, {.x = g * 10 + b % 10, .y = b, .pauseMs = 100 + g});
            ASSERT_TRUE(profiles::CJsonFile().Write(panel->GunFile(g), gun));
        }
    }

    testsupport::TempEnv env;
    testsupport::UiHarness harness;
    std::unique_ptr<testsupport::TestWindow> window;
    std::unique_ptr<testsupport::UiDriver> driver;
    PanelTags tags;
    CShootControlUI* panel = nullptr;
    fs::path folder;
    fs::path defaults;
    std::optional<platform::Status> saved;
};

TEST_F(ShootControlTest, AFreshFolderTakesTheShippedGunsAndShowsTheFirstBullet) {
    // With an empty folder, init copies each default gun file as it is, selects gun 0 and bullet
    // 0, and enables the editor.
    panel->InitShootPanel();
    for (int g = 0; g < kGunCount; ++g)
        EXPECT_EQ(FileText(panel->GunFile(g)), FileText(defaults / GunFileName(g))) << g;
    EXPECT_EQ(panel->CurrentGun(), 0);
    EXPECT_EQ(panel->CurrentBullet(), 0);
    // The index label counts from one.
    EXPECT_EQ(Text("bullet_select_index"), "1");
    EXPECT_TRUE(Option("bullet_op_0")->IsSelected());
    EXPECT_TRUE(Find("bullet_edit_layout")->IsEnabled());
    EXPECT_EQ(Shown(), ReadBullet(Gun(0), 0));
    // The shipped guns are whole: 30 bullets each, ready for the mouse.
    for (int g = 0; g < kGunCount; ++g)
        EXPECT_EQ(GunEventCount(Gun(g)), size_t{kEventsPerGun}) << g;
}

TEST_F(ShootControlTest, PresentGunsWaitForABulletToBeChosen) {
    GivenGuns();
    const std::string before = FileText(panel->GunFile(2));
    panel->InitShootPanel();
    // When gun files already exist, init selects no bullet (-1) and disables the editor.
    EXPECT_EQ(panel->CurrentBullet(), -1);
    EXPECT_FALSE(Find("bullet_edit_layout")->IsEnabled());
    // Choosing a gun or leaving an edit refers to no bullet: nothing is read or written.
    panel->SelectGun(2);
    panel->ShowBullet();
    EXPECT_EQ(Text("bullet_x_eidt"), "");
    Find("bullet_x_eidt")->SetText("9");
    // With no bullet chosen, SaveBullet reports success but leaves the file untouched.
    EXPECT_TRUE(panel->SaveBullet());
    EXPECT_EQ(FileText(panel->GunFile(2)), before);
    // The next bullet from none is the first.
    ASSERT_TRUE(driver->Click("bullet_selected_next")) << driver->LastError();
    EXPECT_EQ(panel->CurrentBullet(), 0);
    // Next from no bullet goes to the first; gun 2's first bullet has x 20 and a pause of 102.
    EXPECT_EQ(Shown(), (Bullet{.x = 20, .y = 0, .pauseMs = 102}));
}

TEST_F(ShootControlTest, BulletsStayWithinTheGun) {
    GivenGuns();
    panel->InitShootPanel();
    struct Step {
        const char* click;  // a button or a bullet option
        int bullet;
    };
    const Step steps[] = {
        {"bullet_selected_prev", 0},  {"bullet_op_29", 29},         {"bullet_selected_next", 29},
        {"bullet_selected_prev", 28}, {"bullet_op_0", 0},           {"bullet_selected_prev", 0},
        {"bullet_op_14", 14},         {"bullet_selected_next", 15},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(driver->Click(s.click)) << s.click << ": " << driver->LastError();
        EXPECT_EQ(panel->CurrentBullet(), s.bullet) << s.click;
        EXPECT_EQ(Text("bullet_select_index"), std::to_string(s.bullet + 1)) << s.click;
        for (int b = 0; b < kBulletCount; ++b)
            EXPECT_EQ(Option("bullet_op_" + std::to_string(b))->IsSelected(), b == s.bullet);
        EXPECT_EQ(Shown().y, s.bullet);
    }
}

TEST_F(ShootControlTest, ChoosingAGunKeepsTheBulletNumber) {
    GivenGuns();
    panel->InitShootPanel();
    panel->SelectBullet(4);
    const auto* pages = dynamic_cast<ui::CTabLayoutUI*>(Find("shoot_image_display_switch"));
    ASSERT_NE(pages, nullptr);
    for (int g : {3, 1, 0, 2}) {
        ASSERT_TRUE(driver->Click("shoot_gun_op_" + std::to_string(g))) << driver->LastError();
        EXPECT_EQ(panel->CurrentGun(), g);
        EXPECT_EQ(panel->CurrentBullet(), 4);
        // The image tab follows the gun's index.
        EXPECT_EQ(pages->GetCurSel(), g);
        for (int o = 0; o < kGunCount; ++o)
            EXPECT_EQ(Option("shoot_gun_op_" + std::to_string(o))->IsSelected(), o == g);
        // The same bullet number 4 is read from the new gun, so x becomes g * 10 + 4.
        EXPECT_EQ(Shown(), (Bullet{.x = g * 10 + 4, .y = 4, .pauseMs = 100 + g}));
    }
    // Numbers from elsewhere are brought into range.
    panel->SelectGun(9);
    // Out-of-range gun numbers are clamped: 9 goes to the last gun, 3, and -2 goes to 0.
    EXPECT_EQ(panel->CurrentGun(), 3);
    panel->SelectGun(-2);
    EXPECT_EQ(panel->CurrentGun(), 0);
}

TEST_F(ShootControlTest, LeavingAnEditSavesTheBulletAsTheMouseWillTakeIt) {
    GivenGuns();
    panel->InitShootPanel();
    panel->SelectGun(1);
    ASSERT_TRUE(driver->Click("bullet_op_5")) << driver->LastError();
    // The directions change their texts at once and reach the file with the next save.
    ASSERT_TRUE(driver->Click("bullet_x_check")) << driver->LastError();
    // A direction check changes its label at once, but the stored flag stays false until the next
    // save.
    EXPECT_EQ(Text("bullet_x_check"), "mouse_move_to_left_text");
    ASSERT_TRUE(driver->Click("bullet_y_check")) << driver->LastError();
    EXPECT_EQ(Text("bullet_y_check"), "mouse_move_to_up_text");
    EXPECT_FALSE(ReadBullet(Gun(1), 5).left);

    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"bullet_x_eidt", "300", "255"},
        {"bullet_x_eidt", " 12", "12"},
        {"bullet_y_eidt", "-5", "0"},
        {"bullet_y_eidt", "abc", "0"},
        {"bullet_y_eidt", "+7", "7"},
        {"bullet_delay_eidt", "70000", "65535"},
        {"bullet_delay_eidt", "99999999999", "65535"},
        {"bullet_delay_eidt", "120", "120"},
    };
    for (const Case& c : cases) {
        saved.reset();
        LeaveEdit(c.edit, c.typed);
        ASSERT_TRUE(saved.has_value()) << c.typed;
        EXPECT_TRUE(*saved) << c.typed;
        EXPECT_EQ(Text(c.edit), c.shown) << c.typed;
        EXPECT_EQ(ReadBullet(Gun(1), 5), Shown()) << c.typed;
    }
    // The final bullet holds both direction flags from the earlier clicks, together with the last
    // value entered in each edit.
    EXPECT_EQ(ReadBullet(Gun(1), 5),
              (Bullet{.left = true, .up = true, .x = 12, .y = 7, .pauseMs = 120}));
    // Only that bullet of that gun changed.
    EXPECT_EQ(ReadBullet(Gun(1), 4), (Bullet{.x = 14, .y = 4, .pauseMs = 101}));
    EXPECT_EQ(ReadBullet(Gun(0), 5), (Bullet{.x = 5, .y = 5, .pauseMs = 100}));
    // Choosing the bullet again shows what was stored.
    panel->SelectBullet(6);
    panel->SelectBullet(5);
    EXPECT_EQ(Text("bullet_x_check"), "mouse_move_to_left_text");
    EXPECT_EQ(Text("bullet_y_check"), "mouse_move_to_up_text");
}

TEST_F(ShootControlTest, AGunOfTheWrongShapeShowsZerosAndTakesTheNextSave) {
    GivenGuns();
    // Events is an object here rather than a list, so bullet 2 is shown as zeros.
    WriteFile(panel->GunFile(0), R"({"Events": {"x": 1}, "Keep": true})");
    panel->InitShootPanel();
    panel->SelectBullet(2);
    EXPECT_EQ(Shown(), Bullet{});
    LeaveEdit("bullet_y_eidt", "3");
    ASSERT_TRUE(saved.has_value() && *saved);
    const Json::Value gun = Gun(0);
    // The save rewrites Events but keeps the file's other keys.
    EXPECT_TRUE(gun["Keep"].asBool());
    EXPECT_EQ(GunEventCount(gun), 18u);
    EXPECT_EQ(ReadBullet(gun, 2).y, 3);
}

TEST_F(ShootControlTest, ABrokenGunIsPutAsideAndRestored) {
    GivenGuns();
    // This text does not parse as JSON.
    WriteFile(panel->GunFile(3), "{\"Events\": [ broken");
    panel->InitShootPanel();
    EXPECT_EQ(FileText(panel->GunFile(3)), FileText(defaults / GunFileName(3)));
    // Init moves the unreadable gun file aside under a ".bad" suffix and restores the default in
    // its place.
    EXPECT_EQ(FileText(folder / (GunFileName(3) + ".bad")), "{\"Events\": [ broken");
}

TEST_F(ShootControlTest, AnImportThatCannotBeReadLeavesTheGunAsItWas) {
    GivenGuns();
    panel->InitShootPanel();
    panel->SelectGun(2);
    panel->SelectBullet(0);
    const std::string before = FileText(panel->GunFile(2));
    WriteFile(env.Root() / "broken.shoot", "{\"Events\": [");
    WriteFile(env.Root() / "list.shoot", "[1, 2]");
    WriteFile(env.Root() / "empty.shoot", "");
    // A missing file, a directory, broken JSON, an array and an empty file are each refused, and
    // the gun's file stays byte for byte the same.
    const fs::path sources[] = {env.Root() / "none.shoot", env.Root(), env.Root() / "broken.shoot",
                                env.Root() / "list.shoot", env.Root() / "empty.shoot"};
    for (const fs::path& source : sources) {
        EXPECT_FALSE(panel->ImportGun(source)) << source;
        EXPECT_EQ(FileText(panel->GunFile(2)), before) << source;
    }
    // An empty path is a dismissed dialog.
    EXPECT_TRUE(panel->ImportGun({}));
    EXPECT_EQ(FileText(panel->GunFile(2)), before);

    // A gun is taken as it is, and shown.
    const std::string good = FileText(defaults / GunFileName(0));
    WriteFile(env.Root() / "good.shoot", good);
    // A readable gun replaces the current gun's file exactly, and the chosen bullet is shown again
    // from it.
    EXPECT_TRUE(panel->ImportGun(env.Root() / "good.shoot"));
    EXPECT_EQ(FileText(panel->GunFile(2)), good);
    EXPECT_EQ(Shown(), ReadBullet(Gun(2), 0));
}

TEST_F(ShootControlTest, AResetWithoutItsDefaultLeavesTheGunAsItWas) {
    GivenGuns();
    panel->InitShootPanel();
    const std::string before = FileText(panel->GunFile(1));
    fs::remove(defaults / GunFileName(1));
    // With its default missing or not valid JSON, the reset fails and leaves the file alone; gun
    // numbers outside the range fail in the same way.
    EXPECT_FALSE(panel->ResetGun(1));
    EXPECT_EQ(FileText(panel->GunFile(1)), before);
    WriteFile(defaults / GunFileName(1), "not json");
    EXPECT_FALSE(panel->ResetGun(1));
    EXPECT_EQ(FileText(panel->GunFile(1)), before);
    EXPECT_FALSE(panel->ResetGun(4));
    EXPECT_FALSE(panel->ResetGun(-1));

    EXPECT_TRUE(panel->ResetGun(0));
    EXPECT_EQ(FileText(panel->GunFile(0)), FileText(defaults / GunFileName(0)));
    // A successful reset copies the default and selects the first bullet.
    EXPECT_EQ(panel->CurrentBullet(), 0);
    EXPECT_EQ(Shown(), ReadBullet(Gun(0), 0));
}

TEST_F(ShootControlTest, AFreshFolderWithoutDefaultsKeepsWorking) {
    fs::remove_all(defaults);
    panel->InitShootPanel();
    // Without defaults, init creates no gun file, yet it still selects bullet 0 and shows zeros
    // with the right and down labels.
    EXPECT_FALSE(fs::exists(panel->GunFile(0)));
    EXPECT_EQ(panel->CurrentBullet(), 0);
    EXPECT_EQ(Shown(), Bullet{});
    EXPECT_EQ(Text("bullet_x_check"), "mouse_move_to_right_text");
    EXPECT_EQ(Text("bullet_y_check"), "mouse_move_to_down_text");
    LeaveEdit("bullet_x_eidt", "8");
    ASSERT_TRUE(saved.has_value() && *saved);
    // The first save creates gun 0's file.
    EXPECT_EQ(ReadBullet(Gun(0), 0).x, 8);
}

TEST_F(ShootControlTest, ExportCopiesTheGunOrWritesNothing) {
    GivenGuns();
    panel->InitShootPanel();
    panel->SelectGun(3);
    const fs::path target = env.Root() / "out" / "mine.shoot";
    // Export creates the missing "out" folder and copies the gun file as it is.
    EXPECT_TRUE(panel->ExportGun(target));
    EXPECT_EQ(FileText(target), FileText(panel->GunFile(3)));
    // Below a file there is no folder to write into.
    WriteFile(env.Root() / "plain", "x");
    // A target under a plain file fails, and the plain file keeps its contents.
    EXPECT_FALSE(panel->ExportGun(env.Root() / "plain" / "mine.shoot"));
    EXPECT_EQ(FileText(env.Root() / "plain"), "x");
    fs::remove(panel->GunFile(3));
    // When the gun's file is gone, the export fails without creating the target.
    EXPECT_FALSE(panel->ExportGun(env.Root() / "gone.shoot"));
    EXPECT_FALSE(fs::exists(env.Root() / "gone.shoot"));
}

}  // namespace
}  // namespace shooting
