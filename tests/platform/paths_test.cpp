/*
 * Checks the folder helpers. DataFolder, ConfigFolder and ProgramFolder follow environment
 * variables, and RuntimeFolder creates or accepts only a private folder owned by this user.
 * SingleInstanceLock allows one holder per folder and separates "held elsewhere" from real errors.
 * IsSafeFileName is checked, as is the ordered search for program files across candidate folders.
 * Each test builds its own TempEnv or TempDir to run in.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "platform/single_instance.h"
#include "support/temp_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(Paths, FollowTheEnvironment) {
    testsupport::TempEnv env;
    // TempEnv supplies the data and config homes, and each folder appends Quillon to them.
    EXPECT_EQ(DataFolder(), env.DataHome() / "Quillon");
    EXPECT_EQ(ConfigFolder(), env.ConfigHome() / "Quillon");
    ::unsetenv("XDG_DATA_HOME");
    // Without XDG_DATA_HOME the data folder falls back to .local/share under the home inside
    // env.Root().
    EXPECT_EQ(DataFolder(), env.Root() / "home" / ".local" / "share" / "Quillon");
    ::setenv("QUILLON_PROGRAM_DIR", "/opt/quillon", 1);
    // QUILLON_PROGRAM_DIR overrides the program folder. Once it is unset, the result is the
    // directory holding the running executable, read through /proc/self/exe.
    EXPECT_EQ(ProgramFolder(), "/opt/quillon");
    ::unsetenv("QUILLON_PROGRAM_DIR");
    EXPECT_EQ(ProgramFolder(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

TEST(RuntimeFolder, IsCreatedPrivate) {
    testsupport::TempEnv env;
    Result<std::filesystem::path> folder = RuntimeFolder();
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(*folder, env.RuntimeDir() / "Quillon");
    struct stat st {};
    ASSERT_EQ(::stat(folder->c_str(), &st), 0);
    // Only the owner may read, write or enter the created folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RuntimeFolder, FallsBackToTmpWithoutXdgRuntimeDir) {
    testsupport::TempEnv env;
    ::unsetenv("XDG_RUNTIME_DIR");
    Result<std::filesystem::path> folder = RuntimeFolder();
    ASSERT_TRUE(folder) << folder.error().message;
    // Without XDG_RUNTIME_DIR the folder lives under /tmp and is named with the uid; for example,
    // uid 1000 gives /tmp/Quillon-1000.
    EXPECT_EQ(*folder, "/tmp/Quillon-" + std::to_string(::getuid()));
}

TEST(RuntimeFolder, RefusesAFolderOthersCanWriteOrThatIsALink) {
    testsupport::TempEnv env;
    const std::filesystem::path folder = env.RuntimeDir() / "Quillon";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ::chmod(folder.c_str(), 0777);
    // 0777 and 0720 both give write access beyond the owner and are refused, while 0700 below is
    // accepted.
    EXPECT_FALSE(RuntimeFolder());
    ::chmod(folder.c_str(), 0720);
    EXPECT_FALSE(RuntimeFolder());
    ::chmod(folder.c_str(), 0700);
    EXPECT_TRUE(RuntimeFolder());

    std::filesystem::remove(folder);
    std::filesystem::create_directory(env.Root() / "elsewhere");
    // Replaced by a symlink to a real directory elsewhere, which is still refused.
    std::filesystem::create_directory_symlink(env.Root() / "elsewhere", folder);
    EXPECT_FALSE(RuntimeFolder());
}

TEST(RuntimeFolder, RefusesAFolderOfAnotherUser) {
    testsupport::TempEnv env;
    const std::filesystem::path folder = env.RuntimeDir() / "Quillon";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // The same folder passes for its owner's uid and fails for any other uid.
    EXPECT_TRUE(CheckPrivateFolder(folder, ::getuid()));
    EXPECT_FALSE(CheckPrivateFolder(folder, ::getuid() + 1));
    if (::getuid() == 0) {
        // Only root can hand the folder to another owner. The resulting error must mention another
        // user.
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        Result<std::filesystem::path> r = RuntimeFolder();
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().message.find("another user"), std::string::npos);
    }
}

TEST(SingleInstance, OnlyOneHolderAtATime) {
    testsupport::TempEnv env;
    Result<std::filesystem::path> folder = RuntimeFolder();
    ASSERT_TRUE(folder);
    // TryAcquire gives an empty optional while the lock is held, and dropping the first holder
    // frees it.
    std::optional<SingleInstanceLock> first = SingleInstanceLock::TryAcquire(*folder);
    ASSERT_TRUE(first);
    EXPECT_FALSE(SingleInstanceLock::TryAcquire(*folder));
    first.reset();
    EXPECT_TRUE(SingleInstanceLock::TryAcquire(*folder));
}

TEST(SingleInstance, OnlyAHolderMeansAnotherCopyAnythingElseIsAnError) {
    testsupport::TempEnv env;
    Result<std::filesystem::path> folder = RuntimeFolder();
    ASSERT_TRUE(folder);
    // Acquire returns a Result holding an optional. An empty optional means another holder, while
    // failing to lock at all is an error.
    auto first = SingleInstanceLock::Acquire(*folder);
    ASSERT_TRUE(first);
    ASSERT_TRUE(*first);
    auto second = SingleInstanceLock::Acquire(*folder);
    ASSERT_TRUE(second) << "held elsewhere is not an error";
    EXPECT_FALSE(*second);
    first->reset();

    // A directory in place of the lock file makes locking fail, and the error names the file.
    std::filesystem::create_directory(*folder / "Other.lock");
    auto folderInPlace = SingleInstanceLock::Acquire(*folder, "Other.lock");
    ASSERT_FALSE(folderInPlace);
    EXPECT_NE(folderInPlace.error().message.find("Other.lock"), std::string::npos);
}

TEST(SafeFileName, RefusesNamesThatLeaveTheFolder) {
    struct Case {
        std::string name;
        bool safe;
    };
    // The embedded NUL is built with an explicit length of 3 so it stays in the string; a plain
    // const char* would end at it.
    const Case cases[] = {{"2024_01_02_03_04_05_006", true},
                          {"My Profile", true},
                          {"", false},
                          {".", false},
                          {"..", false},
                          {"a/b", false},
                          {"..\\x", false},
                          {std::string("a\0b", 3), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
    }
}

struct ProgramFilesCase {
    const char* name;
    std::vector<const char*> holding;  // candidates (of a, b, c) that hold the files
    const char* expected;              // the folder chosen, "" for none
};

TEST(ProgramFiles, FirstCandidateHoldingTheSkinWins) {
    const std::vector<ProgramFilesCase> cases = {
        {"beside the executable", {"a", "b"}, "a"},
        {"installed data folder", {"b", "c"}, "b"},
        {"configured data folder", {"c"}, "c"},
        {"nowhere", {}, ""},
    };
    for (const ProgramFilesCase& c : cases) {
        testsupport::TempDir dir;
        const std::vector<fs::path> candidates = {dir.Path() / "a", dir.Path() / "b",
                                                  dir.Path() / "c"};
        for (const char* holder : c.holding) {
            // Each holder gets a skin folder plus the marker file.
            fs::create_directories(dir.Path() / holder / "skin");
            std::ofstream(dir.Path() / holder / kProgramFilesMarker) << "<Resource/>";
        }
        // A folder with only an empty skin folder does not count.
        fs::create_directories(dir.Path() / "a" / "skin");
        // In the "beside the executable" case a already holds the files; in the others its bare
        // skin folder must be passed over.
        const ProgramFiles found = FindProgramFiles(candidates, kProgramFilesMarker);
        EXPECT_EQ(found.folder, *c.expected ? dir.Path() / c.expected : fs::path()) << c.name;
        // Candidates are tried in order and the search stops at the winner, so tried lists the
        // candidates up to it. For "b" that is 'b' - 'a' + 1 = 2; with no winner, all 3 are tried.
        const size_t triedCount = *c.expected ? static_cast<size_t>(*c.expected - 'a' + 1) : 3u;
        EXPECT_EQ(found.tried,
                  std::vector<fs::path>(candidates.begin(), candidates.begin() + triedCount))
            << c.name;
    }
}

TEST(ProgramFiles, CandidatesStartBesideTheExecutableThenTheInstalledLayout) {
    // The first candidate is the given folder itself, and the second is share/quillon under its
    // parent: /opt/q/bin gives /opt/q/share/quillon.
    const std::vector<fs::path> candidates = ProgramFileCandidates("/opt/q/bin");
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], "/opt/q/bin");
    EXPECT_EQ(candidates[1], "/opt/q/share/quillon");
}

}  // namespace
}  // namespace platform
