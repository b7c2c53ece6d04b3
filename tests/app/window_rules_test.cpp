// The main window's pure rules: DPI per monitor, tray menu placement, the
// report block for DaruVivo, the worker slots and the saved language.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/control_registry.h"
#include "app/daruvivo_report.h"
#include "app/language_settings.h"
#include "app/window_geometry.h"
#include "platform/message_loop.h"
#include "platform/registered_messages.h"
#include "routing/window_messages.h"
#include "routing/worker_slots.h"
#include "support/temp_env.h"
#include "ui/menu.h"

namespace {

using app::MenuPlacement;
using ui::UiPoint;
using ui::UiRect;

// The cases show that 144 is used only when the width is over 1500 and the height is over 960:
// 1501x961 gets it, while 1500x1080 and 1920x960 do not. The monitor's position does not count, as
// the 2560x1440 monitor at x 1920 shows.
TEST(WindowRulesTest, LargeMonitorsGetHighDpi) {
    struct Case {
        UiRect monitor;
        int dpi;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 144}, {{0, 0, 1501, 961}, 144}, {{0, 0, 1500, 1080}, 96},
        {{0, 0, 1920, 960}, 96},   {{0, 0, 1366, 768}, 96},  {{1920, 0, 4480, 1440}, 144},
        {{0, 0, 0, 0}, 96},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::DpiForMonitor(c.monitor), c.dpi)
            << c.monitor.Width() << "x" << c.monitor.Height();
    }
}

TEST(WindowRulesTest, OnlyAcceptedDpiValuesAreKept) {
    // The accepted values are the multiples of 24 from 48 to 192.
    for (int dpi : {48, 72, 96, 120, 144, 168, 192}) {
        EXPECT_EQ(app::AcceptDpi(dpi).dpi, dpi);
        EXPECT_FALSE(app::AcceptDpi(dpi).refused);
    }
    // Any other value, including values near 96 and very large ones, falls back to 96 and is
    // flagged as refused.
    for (int dpi : {0, -96, 95, 97, 100, 150, 240, 1 << 20}) {
        EXPECT_EQ(app::AcceptDpi(dpi).dpi, 96) << dpi;
        EXPECT_TRUE(app::AcceptDpi(dpi).refused) << dpi;
    }
}

TEST(WindowRulesTest, TrayMenuOpensAwayFromThePanel) {
    const UiRect screen{0, 0, 1920, 1080};
    constexpr uint32_t kRB = ui::kMenuAlignRight | ui::kMenuAlignBottom;
    constexpr uint32_t kLT = ui::kMenuAlignLeft | ui::kMenuAlignTop;
    constexpr uint32_t kRT = ui::kMenuAlignRight | ui::kMenuAlignTop;
    constexpr uint32_t kLB = ui::kMenuAlignLeft | ui::kMenuAlignBottom;
    struct Case {
        const char* what;
        std::optional<UiRect> panel;
        UiPoint cursor;
        MenuPlacement expected;
    };
    // With a left or top panel, the point moves to the panel's far edge (x 48, y 32). With a
    // bottom or right panel, or no panel, the cursor point is kept and only the alignment flags
    // change with the corner it is in.
    const Case cases[] = {
        {"left panel: right of it", UiRect{0, 0, 48, 1080}, {20, 900}, {{48, 900}, kRB}},
        {"top panel: below it", UiRect{0, 0, 1920, 32}, {1800, 10}, {{1800, 32}, kRB}},
        {"bottom panel, right corner",
         UiRect{0, 1040, 1920, 1080},
         {1850, 1060},
         {{1850, 1060}, kLT}},
        {"bottom panel, left corner", UiRect{0, 1040, 1920, 1080}, {30, 1060}, {{30, 1060}, kRT}},
        {"right panel, low", UiRect{1872, 0, 1920, 1080}, {1900, 1000}, {{1900, 1000}, kLT}},
        {"right panel, high", UiRect{1872, 0, 1920, 1080}, {1900, 40}, {{1900, 40}, kLB}},
        {"no panel, top right", std::nullopt, {1900, 5}, {{1900, 5}, kLB}},
        {"no panel, bottom left", std::nullopt, {10, 1070}, {{10, 1070}, kRT}},
        {"empty panel counts as none", UiRect{0, 0, 0, 0}, {1900, 1070}, {{1900, 1070}, kLT}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::PlaceTrayMenu(screen, c.panel, c.cursor), c.expected) << c.what;
    }
    // A second monitor left of the first: its own top-left corner counts.
    EXPECT_EQ(app::PlaceTrayMenu({-1280, 0, 0, 1024}, UiRect{-1280, 0, -1232, 1024}, {-1270, 500}),
              (MenuPlacement{{-1232, 500}, kRB}));
}

TEST(WindowRulesTest, DaruVivoBlockListsTheDeviceKinds) {
    const app::DaruVivoBlock block = app::BuildDaruVivoBlock();
    // clang-format off
    const uint8_t expected[] = {
        2, 0, 0, 0,  3, 0, 0, 0,  0, 0, 0, 0,  2, 0, 0, 0,
        4, 0, 0, 0,
        0x0F, 0x32, 0, 0,  0xEF, 0x50, 0, 0,  2, 0, 0, 0,   // mouse
        0x0F, 0x32, 0, 0,  0x55, 0x50, 0, 0,  1, 0, 0, 0,   // keyboard
        0x0F, 0x32, 0, 0,  0x04, 0x10, 0, 0,  3, 0, 0, 0,   // mousepad
        0x76, 0x0C, 0, 0,  0x30, 0x16, 0, 0,  7, 0, 0, 0,   // headset
    };
    // clang-format on
    ASSERT_EQ(block.size(), 1024u);
    // The leading bytes must match the table exactly.
    for (size_t i = 0; i < sizeof expected; ++i)
        EXPECT_EQ(block[i], expected[i]) << "byte " << i;
    // ASSERT stops at the first non-zero byte in the padding instead of reporting hundreds of
    // failures.
    for (size_t i = sizeof expected; i < block.size(); ++i)
        ASSERT_EQ(block[i], 0) << "byte " << i;
}

TEST(StartupTablesTest, MessagesAndControlClassesKeepTheirNames) {
    ASSERT_TRUE(routing::RegisterActivationMessage());
    ASSERT_TRUE(routing::RegisterGuidMessages());
    // The activation message is registered under the name "Quillon".
    EXPECT_EQ(platform::RegisteredMessageName(routing::Messages().activation.load()), "Quillon");
    const char* guids[] = {
        "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}", "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}",
        "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}", "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}",
        "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}",  // not F19: peers use this name
    };
    // The guid slots are checked in order, so index i must carry the i-th name.
    for (size_t i = 0; i < std::size(guids); ++i)
        EXPECT_EQ(platform::RegisteredMessageName(routing::Messages().guid[i].load()), guids[i])
            << i;

    const std::vector<std::string> classes = {
        "CCircleProgressUI",
        "CChartViewUI",
        "CWndUI",
        "CSelectPanelUI",
        "CDeviceKeyButtonUI",
        "CCloudShareListItemUI",
        "CUpdateInfoListItemUI",
        "CDeviceOptionUI",
        "CMpDevicePowerUI",
        "CComboEditContainerElementUI",
        "CHandImgButtonUI",
        "CHandImgSelectButtonUI",
        "CRedioMacroButtonUI",
        "CAudioRecordUI",
        "CLightControlUI",
        "CMacroControlUI",
        "CKeySetControlUI",
        "CDeviceProfileUI",
        "CShootControlUI",
        "CMagicControlUI",
        "CVoice6533ControlUI",
        "CNorvalisUSBDevice",
        "CNorvalisMousePadDevice",
        "CNorvalisDO6533Device",
    };
    // The program has some of them now; the others come with their Parts.
    const std::set<std::string> later = {
        "CCircleProgressUI",     "CChartViewUI",          "CWndUI",
        "CCloudShareListItemUI", "CUpdateInfoListItemUI", "CComboEditContainerElementUI",
        "CAudioRecordUI",        "CLightControlUI",       "CKeySetControlUI",
        "CDeviceProfileUI",
    };
    // Entries with an empty name are skipped; they are still counted below through
    // RegisterControlClasses and may be reachable by tag.
    std::set<std::string> names;
    for (const ui::ControlClass& c : app::ProgramControlClasses()) {
        if (!c.name.empty())
            names.emplace(c.name);
    }
    // Every listed class must be present exactly when it is not in `later`.
    for (const std::string& name : classes)
        EXPECT_EQ(names.count(name), later.count(name) == 0 ? 1u : 0u) << name;
    // Classes of the program's own besides them: the equaliser's graph.
    const std::set<std::string> ours = {"CEqCurveUI"};
    // The reverse check: any registered name outside the list must be one of `ours`.
    for (const std::string& name : names) {
        EXPECT_TRUE(std::find(classes.begin(), classes.end(), name) != classes.end() ||
                    ours.count(name) == 1)
            << name;
    }
    // Registered once, by name and by tag, and layouts can name them.
    EXPECT_EQ(app::RegisterControlClasses(), static_cast<int>(app::ProgramControlClasses().size()));
    for (const ui::ControlClass& c : app::ProgramControlClasses()) {
        // Both the name and the tag must let the factory build a control; empty keys are skipped.
        for (std::string_view key : {c.name, c.tag}) {
            if (!key.empty()) {
                EXPECT_NE(ui::CControlFactory::GetInstance()->CreateControl(key), nullptr) << key;
            }
        }
    }
    for (const char* name : {"Menu", "MenuElement"})
        EXPECT_NE(ui::CControlFactory::GetInstance()->CreateControl(name), nullptr) << name;
}

TEST(WorkerSlotsTest, StopAllJoinsWorkersBlockedInASend) {
    // The loop's thread is this one and it does not run while stopping, as in
    // the window's destruction: a worker sending to it would wait for ever.
    platform::MessageLoop loop;
    // It answers every message with 1, so a Send that returns 0 did not get its answer from the
    // sink.
    struct Sink : platform::IMessageTarget {
        intptr_t HandleMessage(uint32_t, uintptr_t, intptr_t) override { return 1; }
    } sink;
    // The target is registered on a loop that this thread never runs, so any Send to it blocks.
    const platform::WindowHandle target = loop.Register(&sink);
    routing::WorkerSlots slots;
    std::atomic<int> sending{0};
    std::atomic<int> released{0};
    // One worker passes its stop event, one passes none; both must be freed.
    ASSERT_TRUE(slots.Start(0, "with-cancel", [&](platform::Event& stop) {
        ++sending;
        if (loop.Send(target, platform::kMsgUser, 0, 0, &stop) == 0)
            ++released;
    }));
    ASSERT_TRUE(slots.Start(19, "no-cancel", [&](platform::Event&) {
        ++sending;
        if (loop.Send(target, platform::kMsgUser, 0, 0) == 0)
            ++released;
    }));
    ASSERT_TRUE(slots.Start(8, "idle", [](platform::Event& stop) { stop.Wait(); }));
    // Slot 20 is refused, while slot 19 was accepted.
    EXPECT_FALSE(slots.Start(20, "outside", [](platform::Event&) {}));
    // The counter rises before Send is called, so a worker may not yet be blocked when StopAll
    // begins; StopAll has to free workers in either state.
    while (sending.load() < 2)
        std::this_thread::yield();
    slots.StopAll(&loop);
    // Both blocked Send calls returned 0, the value these workers take as released.
    EXPECT_EQ(released.load(), 2);
    for (size_t i = 0; i < routing::kWorkerSlotCount; ++i)
        EXPECT_FALSE(slots.Running(i)) << i;
}

class LanguageSettingsTest : public ::testing::Test {
protected:
    void WriteConfig(const std::string& text) { std::ofstream(config) << text; }
    // Declared first: members are built in declaration order, so `config` and `store` can use
    // env's folders.
    testsupport::TempEnv env;
    std::filesystem::path config = env.Root() / "Language.config";
    platform::SettingsStore store{env.ConfigHome() / "Quillon" / "registry.json"};
    app::LanguageSettings settings{config, store};
    // Two entries, 2052 at index 0 and 520 at index 1.
    static constexpr const char* kTwo =
        R"({"Language":[{"Language_ID":2052,"Language_name":"cn","Language_file":"lan_cn.xml","Language_text":"x"},)"
        R"({"Language_ID":520,"Language_name":"en","Language_file":"lan_en.xml","Language_text":"English"}]})";
};

// Sets or unsets the locale variables for one test.
class ScopedLocale {
public:
    // A null value unsets that variable; the arguments follow the order of kNames.
    explicit ScopedLocale(const char* lcAll, const char* lcMessages, const char* lang) {
        const char* values[] = {lcAll, lcMessages, lang};
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (const char* old = std::getenv(kNames[i]))
                m_old[i] = old;
            if (values[i] != nullptr)
                ::setenv(kNames[i], values[i], 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
    ~ScopedLocale() {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (m_old[i])
                ::setenv(kNames[i], m_old[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // One slot per name in kNames; an empty slot means the variable was unset before.
    std::optional<std::string> m_old[3];
};

TEST_F(LanguageSettingsTest, SavedIdSelectsItsEntry) {
    WriteConfig(kTwo);
    ScopedLocale english(nullptr, nullptr, "en_GB.UTF-8");
    // Nothing saved: the id 520 counts.
    EXPECT_EQ(settings.GetSavedLanguageIndex(), 1);
    ASSERT_TRUE(settings.SaveLanguageId(2052));
    EXPECT_EQ(settings.GetSavedLanguageIndex(), 0);
    EXPECT_EQ(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"), 2052u);
    // 7 matches no entry, yet the save succeeds and index 0 is returned, even though the locale is
    // English.
    ASSERT_TRUE(settings.SaveLanguageId(7));
    EXPECT_EQ(settings.GetSavedLanguageIndex(), 0);
}

struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    int index;  // in kTwo: 0 Chinese, 1 English
};

TEST_F(LanguageSettingsTest, UntilTheUserChoosesTheLocaleDecides) {
    WriteConfig(kTwo);
    // LC_ALL beats LC_MESSAGES, which beats LANG. Only locales starting with zh give 0, and "C" or
    // no locale at all gives 1.
    const std::vector<LocaleCase> cases = {
        {nullptr, nullptr, "zh_CN.UTF-8", 0},
        {nullptr, nullptr, "zh_TW", 0},
        {nullptr, nullptr, "de_DE.UTF-8", 1},
        {nullptr, nullptr, "C", 1},
        {nullptr, nullptr, nullptr, 1},
        {"", "", "zh_CN.UTF-8", 0},  // empty ones do not count
        {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", 1},
        {"zh_CN.UTF-8", "en_US.UTF-8", "en_US.UTF-8", 0},
    };
    for (const LocaleCase& c : cases) {
        // Built inside the loop, so each case starts from the same environment.
        ScopedLocale locale(c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(settings.GetSavedLanguageIndex(), c.index)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // A choice once made stands whatever the locale says.
    ScopedLocale chinese(nullptr, nullptr, "zh_CN.UTF-8");
    // The saved 520 gives English under a Chinese locale.
    ASSERT_TRUE(settings.SaveLanguageId(520));
    EXPECT_EQ(settings.GetSavedLanguageIndex(), 1);
}

TEST_F(LanguageSettingsTest, BrokenListsReadAsNothing) {
    // Empty text, bad JSON, a wrong top-level type and badly typed entries all read as an empty
    // list: index 0 and no entries.
    for (const char* text :
         {"", "{", "[]", R"({"Language":5})", R"({"Language":[1,{"Language_ID":"x"}]})"}) {
        WriteConfig(text);
        EXPECT_EQ(settings.GetSavedLanguageIndex(), 0) << text;
        EXPECT_FALSE(settings.Entry(0)) << text;
        EXPECT_FALSE(settings.Entry(1)) << text;
    }
    // Nesting deeper than the JSON reader's stack limit: it throws, which
    // would end the program at every start.
    WriteConfig(std::string(2200, '['));
    EXPECT_EQ(settings.GetSavedLanguageIndex(), 0);
    EXPECT_FALSE(settings.Entry(0));
    WriteConfig(kTwo);
    // An index outside 0..1 gives no entry, at either end.
    EXPECT_FALSE(settings.Entry(-1));
    EXPECT_FALSE(settings.Entry(2));
    ASSERT_TRUE(settings.Entry(1));
    EXPECT_EQ(settings.Entry(1)->file, "lan_en.xml");
}

}  // namespace
