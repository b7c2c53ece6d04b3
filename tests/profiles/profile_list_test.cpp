// The list of a device kind's profiles in a temporary folder, on a clock the
// test sets: names, ids, files and the stored selection after each change.

#include "profiles/profile_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/file_io.h"
#include "support/temp_env.h"

namespace profiles {
namespace {

namespace fs = std::filesystem;

// Fixture giving each test a fresh temporary directory with a "keyboard" profile folder and a
// default profile file beside it; the list under test reads its clock through a lambda over the
// `now` member.
class ProfileListTest : public ::testing::Test {
protected:
    // The default profile holds a brightness of 4 and the text "default names", so the tests can
    // tell values that came from the defaults apart from values a profile changed.
    void SetUp() override {
        fs::create_directories(folder);
        Json::Value def(Json::objectValue);
        def["Device"][0]["LightInfo"]["Brightness"] = 4;
        def["Device"][0]["CustomEQNameInfo"] = "default names";
        // An ASSERT in SetUp stops the test before its body runs, so no test works without a
        // default file.
        ASSERT_TRUE(json.Write(defaultProfile, def));
    }
    // The lambda captures this, so the list must not outlive the fixture, and any change to `now`
    // changes the ids made after it.
    ProfileList MakeList() {
        return ProfileList(folder, defaultProfile, [this] { return now; });
    }
    // Reads the list file from disk, so the checks see what was stored and not only the in-memory
    // state.
    Json::Value ListFile() { return json.Read(folder / "ProfileList.ini"); }
    // Entry names in list order, for comparing whole lists at once.
    std::vector<std::string> Names(const ProfileList& list) {
        std::vector<std::string> names;
        for (const ProfileEntry& e : list.Entries())
            names.push_back(e.name);
        return names;
    }

    testsupport::TempDir dir;
    fs::path folder = dir.Path() / "keyboard";
    fs::path defaultProfile = dir.Path() / "keyboard.Json";
    CJsonFile json;
    // No test changes this value, so every profile made within one test comes from the same
    // millisecond.
    platform::LocalTime now{2024, 3, 5, 14, 7, 9, 42};
};

TEST_F(ProfileListTest, FirstStartMakesProfile1FromTheDefaults) {
    ProfileList list = MakeList();
    list.Load();
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Entries()[0].name, "Profile1");
    // The id is the clock's fields joined with underscores, with the milliseconds padded to three
    // digits, so 42 becomes "042".
    EXPECT_EQ(list.Entries()[0].id, "2024_03_05_14_07_09_042");
    const Json::Value file = ListFile();
    EXPECT_EQ(file["profileselect"].asInt(), 0);
    EXPECT_EQ(file["profilelist"][0]["profileislink"].asInt(), 0);
    EXPECT_EQ(file["profilelist"][0]["profilelinkmame"].asString(), "");
    const Json::Value profile = json.Read(*list.FileOf(0));
    EXPECT_EQ(profile["profilename"].asString(), "Profile1");
    EXPECT_EQ(profile["profileUUID"].asString(), "2024_03_05_14_07_09_042");
    EXPECT_EQ(profile["Device"][0]["LightInfo"]["Brightness"].asInt(), 4);
}

TEST_F(ProfileListTest, NewProfilesTakeTheFirstFreeNumberAndKeepTheSelection) {
    ProfileList list = MakeList();
    list.Load();
    // New returns the index of the entry it added; here it is the second entry.
    ASSERT_EQ(list.New(), 1u);
    EXPECT_EQ(Names(list).back(), "profile2") << "Profile1 is taken, whatever its case";
    EXPECT_EQ(ListFile()["profileselect"].asInt(), 0) << "the device stays on Profile1";
    // Made in the same millisecond: still its own id and file.
    EXPECT_NE(list.Entries()[1].id, list.Entries()[0].id);
    // The clock did not move, so the new id takes the next millisecond, 042 to 043, and the
    // profile still gets its own file.
    EXPECT_EQ(list.Entries()[1].id, "2024_03_05_14_07_09_043");
    EXPECT_TRUE(fs::exists(*list.FileOf(1)));
    ASSERT_TRUE(list.New());
    // Renaming "profile2" frees the number 2. The New that follows takes it, even though
    // "profile3" already exists, and adds the entry at the end.
    ASSERT_EQ(list.Rename(1, "other"), RenameResult::Done);
    ASSERT_TRUE(list.New());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Profile1", "other", "profile3", "profile2"}));

    // Fifty is the end for new profiles; copies and imports go on.
    while (list.Count() < kMaxNewProfiles)
        ASSERT_TRUE(list.New());
    // New refuses once the count reaches kMaxNewProfiles, while Copy still adds one more entry
    // past that limit.
    EXPECT_FALSE(list.New());
    EXPECT_TRUE(list.Copy(0));
    EXPECT_EQ(list.Count(), kMaxNewProfiles + 1);
}

TEST_F(ProfileListTest, CopiesAndImportsFindAFreeName) {
    ProfileList list = MakeList();
    list.Load();
    ASSERT_EQ(list.Rename(0, "A"), RenameResult::Done);
    ASSERT_TRUE(list.Copy(0));
    ASSERT_TRUE(list.Copy(0));
    // Both copies are of "A". The second finds "A copy" taken and appends " copy" again.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "A copy", "A copy copy"}));
    // The copy's file carries its new name, not the name of the entry it was copied from.
    EXPECT_EQ(json.Read(*list.FileOf(2))["profilename"].asString(), "A copy copy");

    const fs::path x = dir.Path() / "x.json";
    Json::Value exported(Json::objectValue);
    exported["profilename"] = "Exported";
    exported["profileUUID"] = "2026_01_01_00_00_00_000";
    exported["Device"][0]["LightInfo"]["Brightness"] = 1;
    ASSERT_TRUE(json.Write(x, exported));
    // The name comes from the file's stem, not its "Exported" profilename. Each name that is taken
    // gets a further "(n)" suffix, giving "x", then "x(1)", then "x(1)(2)".
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list.Import(x));
    EXPECT_EQ(Names(list).back(), "x(1)(2)");
    EXPECT_EQ(Names(list)[3], "x");
    EXPECT_EQ(Names(list)[4], "x(1)");
    // An import keeps the file's own contents, here brightness 1 rather than the default 4.
    EXPECT_EQ(json.Read(*list.FileOf(3))["Device"][0]["LightInfo"]["Brightness"].asInt(), 1);
}

TEST_F(ProfileListTest, ImportTakesOnlyProfiles) {
    ProfileList list = MakeList();
    list.Load();
    struct Case {
        const char* what;
        const char* text;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"an array", "[1, 2]", false},
        {"a number", "42", false},
        {"a device list that is not a list",
         R"({"profilename": "p", "profileUUID": "u", "Device": 3})", false},
        {"an object without a name and an id", R"({"Device": [{}]})", false},
        {"an object without an id", R"({"profilename": "p", "Device": [{}]})", false},
        {"a cut file", R"({"profilename": "p", "profileUUID": "u", "Dev)", false},
        {"an empty file", "", false},
        {"text that is not JSON", "not json at all", false},
        {"a profile", R"({"profilename": "p", "profileUUID": "u", "Device": [{}]})", true},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.Path() / "imp.json";
        // Each case overwrites the same file, so no case's text carries into the next.
        std::ofstream(file, std::ios::trunc) << c.text;
        const size_t before = list.Count();
        const platform::Result<size_t> imported = list.Import(file);
        EXPECT_EQ(imported.ok(), c.taken) << c.what;
        // A refused import leaves the count as it was; an accepted one adds exactly one entry.
        EXPECT_EQ(list.Count(), before + (c.taken ? 1 : 0)) << c.what;
    }
}

TEST_F(ProfileListTest, DeletingMovesTheSelectionBackAndRemovesTheFile) {
    ProfileList list = MakeList();
    list.Load();
    // Delete refuses to remove the last remaining profile.
    EXPECT_FALSE(list.Delete(0)) << "the only profile stays";
    list.New();
    list.New();
    const fs::path third = *list.FileOf(2);
    // Delete returns the selection that follows: removing the third of three gives 1, and removing
    // the first gives 0.
    EXPECT_EQ(list.Delete(2), 1u);
    EXPECT_FALSE(fs::exists(third));
    EXPECT_EQ(ListFile()["profileselect"].asInt(), 1);
    EXPECT_EQ(list.Delete(0), 0u);
    EXPECT_EQ(ListFile()["profileselect"].asInt(), 0);
    EXPECT_EQ(list.Count(), 1u);
}

TEST_F(ProfileListTest, RenameAnswersAsTheWindowExpects) {
    ProfileList list = MakeList();
    list.Load();
    list.New();
    EXPECT_EQ(list.Rename(0, "   "), RenameResult::Blank);
    // Names are compared without regard to case, so "PROFILE2" clashes with "profile2".
    EXPECT_EQ(list.Rename(0, "PROFILE2"), RenameResult::NameTaken);
    EXPECT_EQ(list.Rename(0, "Profile1"), RenameResult::Done) << "its own name";
    // Only a name that is all whitespace is refused as Blank; leading and trailing spaces are
    // stored unchanged.
    EXPECT_EQ(list.Rename(0, " Gaming "), RenameResult::Done);
    EXPECT_EQ(list.Entries()[0].name, " Gaming ") << "names are kept as typed";
    EXPECT_EQ(json.Read(*list.FileOf(0))["profilename"].asString(), " Gaming ");
}

TEST_F(ProfileListTest, HandEditedListsAreReadSafely) {
    Json::Value doc(Json::objectValue);
    doc["profilelist"][0]["profilename"] = "one";
    doc["profilelist"][0]["profileUUID"] = "../../escape";
    doc["profilelist"][1]["profilename"] = "two";
    doc["profilelist"][1]["profileUUID"] = "2024_01_01_00_00_00_000";
    // A selection of 7 with two entries is brought back to the last index, 1.
    doc["profileselect"] = 7;
    ASSERT_TRUE(json.Write(folder / "ProfileList.ini", doc));
    const fs::path outside = dir.Path() / "escape.Json";
    std::ofstream(outside) << "{}";

    ProfileList list = MakeList();
    list.Load();
    EXPECT_EQ(list.Selected(), 1u) << "a selection past the list falls back into it";
    EXPECT_FALSE(list.FileOf(0)) << "an id that leaves the folder names no file";
    list.Select(0);
    // Deleting an entry that names no file still removes the entry.
    EXPECT_TRUE(list.Delete(0));
    EXPECT_TRUE(fs::exists(outside)) << "nothing outside the folder is deleted";
}

TEST_F(ProfileListTest, ExportFailsWhenTheProfileIsGone) {
    ProfileList list = MakeList();
    list.Load();
    const fs::path out = dir.Path() / "out.json";
    ASSERT_TRUE(list.Export(0, out));
    EXPECT_EQ(json.Read(out)["profilename"].asString(), "Profile1");
    // With the profile's file removed, the export has nothing to copy.
    fs::remove(*list.FileOf(0));
    fs::remove(out);
    EXPECT_FALSE(list.Export(0, out));
    EXPECT_FALSE(fs::exists(out)) << "no file holding null";
}

TEST_F(ProfileListTest, ResetKeepsOnlyWhatItIsAskedToKeep) {
    ProfileList list = MakeList();
    list.Load();
    Json::Value changed = json.Read(*list.FileOf(0));
    changed["Device"][0]["LightInfo"]["Brightness"] = 0;
    changed["Device"][0]["CustomEQNameInfo"] = "mine";
    ASSERT_TRUE(json.Write(*list.FileOf(0), changed));
    // Reset rewrites the profile from the default file but keeps the listed Device keys and the
    // profile's own name, so brightness goes back to 4 while "mine" stays.
    ASSERT_TRUE(list.Reset(0, {"CustomEQNameInfo"}));
    Json::Value reset = json.Read(*list.FileOf(0));
    EXPECT_EQ(reset["Device"][0]["LightInfo"]["Brightness"].asInt(), 4);
    EXPECT_EQ(reset["Device"][0]["CustomEQNameInfo"].asString(), "mine");
    EXPECT_EQ(reset["profilename"].asString(), "Profile1");
    // Without a list of keys to keep, every Device value comes from the defaults again.
    ASSERT_TRUE(list.Reset(0));
    EXPECT_EQ(json.Read(*list.FileOf(0))["Device"][0]["CustomEQNameInfo"].asString(),
              "default names");
}

TEST_F(ProfileListTest, AProfileThatCannotBeWrittenIsNotListed) {
    ProfileList list = MakeList();
    list.Load();
    // Counts every entry in the folder, which covers both the list file and the profile files.
    const auto files = [&] {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator{});
    };
    const auto before = files();
    {
        // While `full` is alive, writes fail; New, Copy and Rename must each leave the list and
        // the folder as they found them.
        platform::ScopedWriteFault full(0);  // the disk takes nothing
        EXPECT_FALSE(list.New());
        EXPECT_FALSE(list.Copy(0));
        EXPECT_EQ(list.Rename(0, "Other"), RenameResult::NotWritten);
    }
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Entries()[0].name, "Profile1");
    EXPECT_EQ(files(), before) << "no profile file without its list entry";
    // A reload from disk shows that nothing half-written was stored.
    list.Load();
    EXPECT_EQ(list.Count(), 1u);
}

}  // namespace
}  // namespace profiles
