// The shipped DefaultData, read the way the program reads it: from the program
// folder of the build tree, through the profile classes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "profile_test_util.h"
#include "profiles/do6533_profiledata.h"
#include "profiles/keyboard_profiledata.h"
#include "profiles/light_files.h"
#include "profiles/mouse_profiledata.h"
#include "profiles/profile_paths.h"
#include "support/temp_env.h"

namespace profiles {
namespace {

namespace fs = std::filesystem;

// Points the program folder at the build tree for each test so the shipped DefaultData is read;
// m_env supplies the data home and a root for scratch files.
class DefaultData : public ::testing::Test {
protected:
    // The last argument 1 overwrites any value already present.
    void SetUp() override { ::setenv("QUILLON_PROGRAM_DIR", QUILLON_TEST_PROGRAM_DIR, 1); }
    void TearDown() override { ::unsetenv("QUILLON_PROGRAM_DIR"); }

    // A fresh profile of the kind, created from its default.
    template <class Data>
    void LoadNew(Data& data, std::string_view kind) {
        data.SetDefaultProfilePath(DefaultProfilePath(kind));
        data.SetDeviceIndex(0);
        // ProfileFilePath gives no value for ids that are not plain file names, hence the check
        // before use.
        const std::optional<fs::path> path = ProfileFilePath(kind, "2026_01_01_00_00_00_000");
        ASSERT_TRUE(path);
        data.SetProfilePath(*path);
        data.SetLightConfigPath(DefaultDataFolder() / std::string(kLightConfigName));
        // A null entry would mean the default had none, and the profile file must exist
        // afterwards.
        ASSERT_FALSE(data.LoadProfile(*path).isNull());
        ASSERT_TRUE(fs::exists(*path));
    }

    testsupport::TempEnv m_env;
};

TEST_F(DefaultData, PathsFollowTheEnvironment) {
    EXPECT_EQ(DefaultDataFolder(), fs::path(QUILLON_TEST_PROGRAM_DIR) / "DefaultData");
    EXPECT_EQ(DefaultProfilePath(kMousePadFolder).filename(), "MousePad.Json");
    // Asking for the folder also creates it, as the next check shows.
    EXPECT_EQ(ProfileFolder(kHeadsetFolder), m_env.DataHome() / "Quillon" / "HD");
    EXPECT_TRUE(fs::is_directory(m_env.DataHome() / "Quillon" / "HD"));
    EXPECT_EQ(LightConfigPath(kKeyboardFolder).filename(), "korva_light.config");
}

TEST_F(DefaultData, ProfileIdsMustStayFileNames) {
    struct Case {
        const char* id;
        bool accepted;
    };
    // "" and ".." are accepted and still land directly in the profile folder; any separator, slash
    // or backslash, is refused.
    const Case cases[] = {
        {"2026_12_11_10_00_00_123", true},
        {"", true},
        {"..", true},
        {"../x", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"a\\b", false},
    };
    for (const Case& c : cases) {
        const std::optional<fs::path> path = ProfileFilePath(kKeyboardFolder, c.id);
        EXPECT_EQ(path.has_value(), c.accepted) << c.id;
        if (path) {
            EXPECT_EQ(path->parent_path(), ProfileFolder(kKeyboardFolder)) << c.id;
        }
    }
    // The string_view carries its length, so the embedded NUL reaches the check and is refused.
    EXPECT_FALSE(ProfileFilePath(kKeyboardFolder, std::string_view("a\0b", 3)));
}

TEST_F(DefaultData, KeyboardDefaults) {
    CKeyboardProfiledata data;
    LoadNew(data, kKeyboardFolder);
    const std::vector<KeyAssignEntry> keys = data.GetKeyList();
    // Position 0 is Esc, whose default packs to 0x200029.
    ASSERT_EQ(keys.size(), 170u);
    EXPECT_EQ(keys[0].defaultCode, (KeyCode{0, 0x20, 0x00, 0x29, 0}));      // Esc
    EXPECT_EQ(keys[110].defaultCode, (KeyCode{110, 0xA0, 0x01, 0x00, 0}));  // Fn
    EXPECT_EQ(keys[124].defaultCode, (KeyCode{124, 0xD0, 0xA2, 0x05, 0}));  // M5
    EXPECT_EQ(keys[125].defaultCode, (KeyCode{125, 0x20, 0x80, 0x00, 0}));  // right Win
    // These positions carry type 0x20 with zero parameters.
    for (int p : {104, 126, 169}) {
        EXPECT_EQ(keys[p].defaultCode, (KeyCode{static_cast<uint16_t>(p), 0x20, 0, 0, 0})) << p;
    }
    // A fresh profile has every key at its default and no fn assignments.
    for (const KeyAssignEntry& k : keys) {
        EXPECT_EQ(k.normal.Packed(), k.defaultCode.Packed()) << k.normal.position;
        EXPECT_EQ(k.fn.Packed(), 0) << k.fn.position;
    }
    const LightModeRecord light = data.GetLightInfo();
    EXPECT_EQ(light.brightness, 4);
    EXPECT_LE(light.speed, 4);
    EXPECT_EQ(data.GetKeyboardSystem().pollingRate, 3);
    EXPECT_FALSE(data.GetFnKeysetFlag());
    const int group = data.GetCustomGroupIndex();
    // Asks for 170 colours from the group the profile selects; index 44 is W.
    const std::vector<CustomColourRecord> colours = data.GetCustomColours(group, 170);
    ASSERT_EQ(colours.size(), 170u);
    EXPECT_EQ(colours[44].alpha, 255);  // W is lit
    const std::vector<LightModeRecord> lights = data.GetLightList();
    EXPECT_EQ(lights.size(), 170u);
    // Completing the default groups adds nothing: they are whole.
    EXPECT_TRUE(data.Save());
    // Parsed documents are compared, so formatting differences between the two files do not count.
    EXPECT_EQ(testing::ReadDoc(data.GetProfilePath()),
              testing::ReadDoc(DefaultProfilePath(kKeyboardFolder)));
    // The keyboard takes a full red as the end of its colour data: the shipped
    // colours never hold one.
    EXPECT_NE(light.red, 0xFF);
    for (int g = 0; g < kMaxCustomColourGroups; ++g) {
        for (const CustomColourRecord& c : data.GetCustomColours(g, 170))
            EXPECT_NE(c.red, 0xFF) << "group " << g;
    }
}

TEST_F(DefaultData, MouseDefaults) {
    CMouseProfiledata data;
    LoadNew(data, kMouseFolder);
    const std::vector<DpiStageRecord> stages = data.GetDpiStages();
    ASSERT_EQ(stages.size(), 5u);
    for (size_t i = 1; i < stages.size(); ++i) {
        EXPECT_GT(+stages[i].dpiX, +stages[i - 1].dpiX);  // + copies out of the packed record
        EXPECT_EQ(stages[i].enabled, 1);
    }
    EXPECT_EQ(data.GetActiveStage(), 1);
    EXPECT_EQ(data.GetMouseSystem(), (MouseSystemRecord{500, 10, 1, 0, 3, 3}));
    const std::vector<CorrectionPreset> presets = data.GetCorrectionPresets();
    ASSERT_FALSE(presets.empty());
    // Eleven key entries, the first being the left button with type 0x10.
    EXPECT_EQ(data.GetKeyList().size(), 11u);
    EXPECT_EQ(data.GetKeyList()[0].normal, (KeyCode{0, 0x10, 0x01, 0x00, 0}));  // left button
}

TEST_F(DefaultData, HeadsetDefaults) {
    CDo6533Profiledata data;
    LoadNew(data, kHeadsetFolder);
    const HeadsetSystemRecord system = data.GetHeadsetSystem();
    EXPECT_EQ(system.eqType, 1);
    EXPECT_EQ(system.customEqSelectIndex, -1);
    // Each preset holds 10 bands; index 5 is flat.
    EXPECT_EQ(data.GetEqPreset(1), (std::vector<int>{7, 11, 2, -3, -1, 4, 9, 12, 9, 5}));
    EXPECT_EQ(data.GetEqPreset(5), std::vector<int>(10, 0));
    EXPECT_EQ(data.GetEqPreset(12), (std::vector<int>{2, 1, -2, -4, -8, 4, 12, 16, 18, 15}));
    EXPECT_TRUE(data.GetCustomEqNames().empty());
}

TEST_F(DefaultData, MousePadDefaults) {
    CBasicProfiledata data;
    LoadNew(data, kMousePadFolder);
    EXPECT_EQ(data.GetLightInfo().brightness, 4);
    EXPECT_EQ(data.GetLightList().size(), 15u);
}

TEST_F(DefaultData, LightListsCoverEveryDeviceType) {
    const Json::Value list = CJsonFile().Read(DefaultLightListPath());
    const Json::Value definition =
        CJsonFile().Read(DefaultDataFolder() / std::string(kLightConfigName));
    // Mode values the devices rely on: the keyboard's custom (19), audio (29)
    // and host colour (30) modes, and a mode list of 12 for the mouse.
    struct Case {
        int type;
        size_t minModes;
    };
    // At least 35 keyboard modes keep indices 19, 29 and 30 in range.
    for (const Case& c : {Case{kKeyboardType, 35}, Case{kMouseType, 12}, Case{kMousePadType, 9},
                          Case{kHeadsetType, 9}}) {
        const auto modes = DefaultLightModes(list, c.type);
        ASSERT_TRUE(modes) << c.type;
        EXPECT_GE(modes->size(), c.minModes) << c.type;
        for (size_t i = 0; i < modes->size(); ++i) {
            EXPECT_FALSE((*modes)[i].name.empty()) << c.type << " " << i;
        }
        EXPECT_TRUE(LightAreaNames(list, c.type)) << c.type;
        const auto names = LightDefinitionNames(definition, c.type);
        ASSERT_TRUE(names) << c.type;
        // Each mode needs a definition entry, so the two lists have the same length.
        EXPECT_EQ(names->size(), modes->size()) << c.type;
    }
    const auto keyboard = *DefaultLightModes(list, kKeyboardType);
    EXPECT_EQ(keyboard[19].value, 19);
    EXPECT_EQ(keyboard[29].value, 29);
    EXPECT_EQ(keyboard[30].value, 30);
    // Type 4 has no mode list, so the lookup gives no value.
    EXPECT_FALSE(DefaultLightModes(list, 4));
}

TEST_F(DefaultData, EveryNamedLightEffectExistsAndPlays) {
    const fs::path config = DefaultDataFolder() / std::string(kLightConfigName);
    const Json::Value definition = CJsonFile().Read(config);
    int effects = 0;
    // Definition indices 0 to 3 each hold a type's list; items with an empty Guid have no effect
    // file and are skipped.
    for (int type = 0; type < 4; ++type) {
        const Json::Value& modes = definition["LightInfo"][type];
        for (Json::ArrayIndex item = 0; item < modes.size(); ++item) {
            if (modes[item]["Guid"].asString().empty()) {
                continue;
            }
            CBasicProfiledata data;
            data.SetProfilePath(m_env.Root() / "p.Json");
            // SelectItem picks the item under test, and the definition index set below picks the
            // type list.
            testing::Put(m_env.Root() / "p.Json", R"({"Device":[{"LightInfo":{"SelectItem":)" +
                                                      std::to_string(item) + "}}]}");
            data.LoadProfile(data.GetProfilePath());
            data.GetLightInfo();
            data.SetLightDefinitionIndex(type);
            data.LoadLightConfig(config);
            const std::vector<LightEffectStep> steps = data.GetLightEffectList();
            ASSERT_FALSE(steps.empty()) << type << " " << item;
            for (const LightEffectStep& s : steps) {
                // Every step must use one of the modes 0, 1, 2, 4 or 5 and last a positive time.
                EXPECT_TRUE(std::set<int>({0, 1, 2, 4, 5}).contains(s.mode));
                EXPECT_GT(s.time, 0);
            }
            ++effects;
        }
    }
    // Keeps a definition with no named effects from letting the loop pass without checking
    // anything.
    EXPECT_GT(effects, 0);
}

}  // namespace
}  // namespace profiles

namespace profiles {
namespace {

TEST_F(DefaultData, LightConfigIsInstalledOnceIntoTheProfileFolder) {
    const fs::path folder = ProfileFolder(kKeyboardFolder);
    // EnsureLightConfig copies the shipped definition into the profile folder when it is absent.
    ASSERT_TRUE(EnsureLightConfig(folder, DefaultDataFolder()));
    const fs::path config = folder / std::string(kLightConfigName);
    EXPECT_EQ(testing::ReadDoc(config),
              testing::ReadDoc(DefaultDataFolder() / std::string(kLightConfigName)));
    // The profile's effect (keyboard mode 0) resolves beside the installed file.
    CKeyboardProfiledata data;
    testing::Put(folder / "p.Json", R"({"Device":[{"LightInfo":{"SelectItem":0}}]})");
    data.SetProfilePath(folder / "p.Json");
    data.LoadProfile(folder / "p.Json");
    data.GetLightInfo();
    data.LoadLightConfig(config);
    // Mode 0's effect file was copied beside the definition, so it resolves there.
    EXPECT_FALSE(data.GetLightEffectList().empty());

    // A definition the user already has is kept.
    testing::Put(config, R"({"LightInfo":[[]]})");
    EXPECT_TRUE(EnsureLightConfig(folder, DefaultDataFolder()));
    EXPECT_EQ(testing::Slurp(config), R"({"LightInfo":[[]]})");

    // Effect names from the shipped file that are not plain names are skipped.
    const fs::path shipped = m_env.Root() / "shipped";
    testing::Put(shipped / std::string(kLightConfigName),
                 R"({"LightInfo":[[{"Guid":"../escape"},{"Guid":"ok"}]]})");
    testing::Put(shipped / "ok.light", "{}");
    testing::Put(m_env.Root() / "escape.light", "{}");
    const fs::path other = m_env.Root() / "other" / "user";
    fs::create_directories(other);
    // The ../escape Guid is skipped while "ok" is still copied, and the call succeeds.
    EXPECT_TRUE(EnsureLightConfig(other, shipped));
    EXPECT_TRUE(fs::exists(other / "ok.light"));
    // Following ../escape from other would write into its parent folder; nothing appears there.
    EXPECT_FALSE(fs::exists(other.parent_path() / "escape.light"));
    // With no shipped definition nothing can be installed, and the call fails.
    EXPECT_FALSE(EnsureLightConfig(m_env.Root() / "third", m_env.Root() / "nothing"));
}

TEST_F(DefaultData, AnEffectThatCannotBeWrittenLeavesTheDefinitionForTheNextTry) {
    // The definition is shorter than the fault's limit, the effect longer.
    const fs::path shipped = m_env.Root() / "shipped";
    const std::string definition = R"({"LightInfo":[[{"Guid":"big"}]]})";
    testing::Put(shipped / std::string(kLightConfigName), definition);
    testing::Put(shipped / "big.light", std::string(400, ' ') + "{}");
    const fs::path folder = m_env.Root() / "user";
    {
        platform::TraceCapture trace;
        // The limit is the definition's size plus 10: the definition fits, the 402-byte effect
        // does not.
        platform::ScopedWriteFault fault(definition.size() + 10);
        EXPECT_FALSE(EnsureLightConfig(folder, shipped));
        // The trace line names the effect that failed.
        EXPECT_TRUE(trace.Contains("big.light"));
    }
    // The definition is absent after the failed effect, so the next call redoes the whole install
    // and succeeds.
    EXPECT_FALSE(fs::exists(folder / std::string(kLightConfigName)));
    EXPECT_TRUE(EnsureLightConfig(folder, shipped));
    EXPECT_EQ(testing::Slurp(folder / "big.light"), std::string(400, ' ') + "{}");
    EXPECT_EQ(testing::Slurp(folder / std::string(kLightConfigName)), definition);
}

}  // namespace
}  // namespace profiles
