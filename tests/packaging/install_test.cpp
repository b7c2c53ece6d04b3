// The tree `cmake --install` makes: what it holds, that the installed program
// finds its own files and runs from it, and that its desktop files validate.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "catalog/udev_rule.h"
#include "support/child_process.h"
#include "support/temp_env.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The application id comes from the build; every desktop, icon and metainfo file name below is
// built from it, so the tests follow whatever id the build defines.
const std::string kAppId = QUILLON_APP_ID;

// Holds what a finished command left: the exit code as Wait reported it and its merged output, one
// entry per line read.
struct Outcome {
    std::optional<int> exitCode;
    std::vector<std::string> lines;
    // Matches a substring of any single line, so a case names only the distinctive part of a
    // message; an Outcome with no lines says nothing.
    bool Says(const std::string& what) const {
        for (const std::string& line : lines) {
            if (line.find(what) != std::string::npos)
                return true;
        }
        return false;
    }
};

// Runs a command to its end, its standard error with its output.
Outcome RunToEnd(std::vector<std::string> argv) {
    // The shell merges standard error into standard output and then execs the command. "sh" fills
    // $0, so "$@" is exactly the original argv, and ChildProcess only has one stream to read.
    argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"});
    testsupport::ChildProcess child(argv);
    Outcome outcome;
    // Output is drained until ReadLine gives nothing, each read waiting up to 60 s, and only then
    // is the exit code collected.
    while (std::optional<std::string> line = child.ReadLine(60s))
        outcome.lines.push_back(*line);
    outcome.exitCode = child.Wait(60s);
    return outcome;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads raw bytes to the end; a file that cannot be opened yields an empty string, which the
    // equality checks then report as a mismatch.
    return {std::istreambuf_iterator<char>(in), {}};
}

class InstalledTree : public ::testing::Test {
protected:
    // Installs once per suite into a fresh temporary prefix. Success and the full log are kept in
    // statics so that each test can report the install failure itself.
    static void SetUpTestSuite() {
        s_prefix = std::make_unique<testsupport::TempDir>();
        const Outcome install = RunToEnd(
            {QUILLON_CMAKE, "--install", QUILLON_BUILD_DIR, "--prefix", Prefix().string()});
        // An exit code that Wait did not report counts as a failed install.
        s_installed = install.exitCode == 0;
        for (const std::string& line : install.lines)
            s_installLog += line + "\n";
    }
    static void TearDownTestSuite() { s_prefix.reset(); }
    // Asserting in SetUp stops each test before its body, so a failed install shows up as one
    // failure per test carrying the install log, not as a cascade of missing-file errors.
    void SetUp() override { ASSERT_TRUE(s_installed) << s_installLog; }

    // The prefix is a subfolder of the temporary directory, leaving room beside it for the "moved"
    // and "skin-aside" folders that tests rename things into.
    static fs::path Prefix() { return s_prefix->Path() / "prefix"; }
    static fs::path Program() { return Prefix() / "bin" / "quillon"; }

    // The installed program, headless, in a temporary home of its own; it is
    // told nothing about where its files are.
    class Started {
    public:
        // The environment is changed in the test process itself and inherited by the child. The
        // tests wait on the program's trace lines, which is why QUILLON_TRACE is set.
        explicit Started(const std::vector<std::string>& args = {}) {
            ::unsetenv("QUILLON_PROGRAM_DIR");
            ::setenv("QUILLON_UI", "headless", 1);
            ::setenv("QUILLON_TRACE", "1", 1);
            std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh",
                                             Program().string()};
            argv.insert(argv.end(), args.begin(), args.end());
            child = std::make_unique<testsupport::ChildProcess>(argv);
        }
        // Keeps every line it reads in lines. Lines after the match stay unread, so successive
        // calls find messages in the order they were printed. Returns false once ReadLine gives
        // nothing within 20 s.
        bool WaitFor(const std::string& what) {
            while (std::optional<std::string> line = child->ReadLine(20s)) {
                lines.push_back(*line);
                if (line->find(what) != std::string::npos)
                    return true;
            }
            return false;
        }
        // Declared before child, so it is in place before the constructor body starts the program,
        // and it is destroyed only after child.
        testsupport::TempEnv home;
        std::unique_ptr<testsupport::ChildProcess> child;
        std::vector<std::string> lines;
    };

    // Shared by every test in the suite; set in SetUpTestSuite and reset in TearDownTestSuite.
    static std::unique_ptr<testsupport::TempDir> s_prefix;
    static bool s_installed;
    static std::string s_installLog;
};

std::unique_ptr<testsupport::TempDir> InstalledTree::s_prefix;
bool InstalledTree::s_installed = false;
std::string InstalledTree::s_installLog;

TEST_F(InstalledTree, HoldsEveryFileInItsPlace) {
    const std::vector<fs::path> expected = {
        "bin/quillon",
        "bin/quillon-devsim",
        "bin/quillon-probe",
        "share/quillon/skin/res.xml",
        "share/quillon/skin/lan_en.xml",
        "share/quillon/skin/lan_cn.xml",
        "share/quillon/DefaultData/Language.config",
        "share/quillon/DefaultData/keyboard.Json",
        "share/applications/" + kAppId + ".desktop",
        "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "share/metainfo/" + kAppId + ".metainfo.xml",
        "share/quillon/autostart/" + kAppId + ".desktop",
        "lib/udev/rules.d/70-quillon.rules",
    };
    // Each path must be a regular file; a folder of the same name fails just as a missing file
    // does.
    for (const fs::path& file : expected)
        EXPECT_TRUE(fs::is_regular_file(Prefix() / file)) << file << " is not installed";
    // The programs sit alone in bin/; their files are in the data folder.
    EXPECT_FALSE(fs::exists(Prefix() / "bin" / "skin"));
    EXPECT_FALSE(fs::exists(Prefix() / "bin" / "DefaultData"));
    // The skin folder is installed without its README.
    EXPECT_FALSE(fs::exists(Prefix() / "share" / "quillon" / "skin" / "README.md"));
}

TEST_F(InstalledTree, ProgramFindsItsSkinAndEndsWithZeroOnSigterm) {
    Started program;
    ASSERT_TRUE(program.WaitFor("startup: message loop"));
    EXPECT_TRUE(program.WaitFor("MAIN_WND activation"));  // shown after the first pass
    // SIGTERM comes only after activation, so the check covers a clean shutdown of a fully started
    // program, which must still trace its font teardown and exit with 0.
    program.child->Signal(SIGTERM);
    EXPECT_TRUE(program.WaitFor("teardown: fonts"));
    EXPECT_EQ(program.child->Wait(20s), 0);
}

TEST_F(InstalledTree, MovedTreeStillFindsItsFiles) {
    const fs::path moved = s_prefix->Path() / "moved";
    // The whole prefix moves, so the program can only find its files relative to where it now is.
    fs::rename(Prefix(), moved);
    struct MoveBack {
        fs::path from, to;
        // The destructor renames the tree back even when an expectation fails, so later tests in
        // the suite still find the prefix in place.
        ~MoveBack() { fs::rename(from, to); }
    } back{moved, Prefix()};
    testsupport::TempEnv home;
    ::unsetenv("QUILLON_PROGRAM_DIR");
    ::setenv("QUILLON_UI", "headless", 1);
    ::setenv("QUILLON_TRACE", "1", 1);
    testsupport::ChildProcess child(
        {"/bin/sh", "-c", "exec \"$0\" 2>&1", (moved / "bin" / "quillon").string()});
    bool looping = false;
    // Stops at the first "startup: message loop" line; the loop ends with looping still false if
    // ReadLine times out or the output ends first.
    while (std::optional<std::string> line = child.ReadLine(20s)) {
        if (line->find("startup: message loop") != std::string::npos) {
            looping = true;
            break;
        }
    }
    EXPECT_TRUE(looping);
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(20s), 0);
}

TEST_F(InstalledTree, MissingSkinEndsWithAnErrorSayingWhereItLooked) {
    const fs::path skin = Prefix() / "share" / "quillon" / "skin";
    const fs::path aside = s_prefix->Path() / "skin-aside";
    // With the data folder's skin gone, the program has no skin/res.xml to find.
    fs::rename(skin, aside);
    struct MoveBack {
        fs::path from, to;
        ~MoveBack() { fs::rename(from, to); }
    } back{aside, skin};
    Started program;
    // The program is waited on first, and its output is then collected with short reads of 1 s
    // each.
    EXPECT_NE(program.child->Wait(20s), 0);
    while (std::optional<std::string> line = program.child->ReadLine(1s))
        program.lines.push_back(*line);
    std::string said;
    for (const std::string& line : program.lines)
        said += line + "\n";
    EXPECT_NE(said.find("skin/res.xml"), std::string::npos) << said;
    // The error must name both folders it searched, next to the program in bin/ and the
    // share/quillon data folder, and the file it looked for.
    EXPECT_NE(said.find((Prefix() / "bin").string()), std::string::npos) << said;
    EXPECT_NE(said.find((Prefix() / "share" / "quillon").string()), std::string::npos) << said;
    // No InitWindow line shows that it failed before creating any window.
    EXPECT_EQ(said.find("InitWindow"), std::string::npos) << said;
}

struct CommandLineCase {
    std::vector<std::string> args;
    int exitCode;
    std::string says;
};

TEST_F(InstalledTree, CommandLineAnswersWithoutAWindow) {
    // Usage errors end with 2 and print a hint. The last case shows that a valid option does not
    // stop an invalid one from being reported.
    const std::vector<CommandLineCase> cases = {
        {{"--version"}, 0, std::string("quillon V1000 (") + QUILLON_PROJECT_VERSION + ")"},
        {{"-V"}, 0, "quillon V1000"},
        {{"--help"}, 0, "Usage: quillon"},
        {{"-h"}, 0, "--version"},
        {{"--no-such-option"}, 2, "unknown option '--no-such-option'"},
        {{"stray"}, 2, "unexpected argument 'stray'"},
        {{"--tray", "--bogus"}, 2, "Try 'quillon --help'"},
    };
    for (const CommandLineCase& c : cases) {
        // Each case gets a temporary home of its own for as long as it runs.
        testsupport::TempEnv home;
        ::setenv("QUILLON_UI", "headless", 1);
        ::setenv("QUILLON_TRACE", "1", 1);
        std::vector<std::string> argv = {Program().string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Outcome outcome = RunToEnd(argv);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.args.front();
        EXPECT_TRUE(outcome.Says(c.says)) << c.args.front();
        // No "startup:" line at all shows the answer came before the program began starting up.
        EXPECT_FALSE(outcome.Says("startup:")) << c.args.front() << " started the program";
    }
}

// The tool path comes from the build and is empty when the tool was not found, in which case its
// file is skipped.
struct Validator {
    std::string tool;
    std::vector<std::string> options;
    fs::path file;
};

TEST_F(InstalledTree, DesktopFilesValidate) {
    const std::vector<Validator> validators = {
        {QUILLON_DESKTOP_FILE_VALIDATE, {}, "share/applications/" + kAppId + ".desktop"},
        {QUILLON_DESKTOP_FILE_VALIDATE, {}, "share/quillon/autostart/" + kAppId + ".desktop"},
        {QUILLON_APPSTREAMCLI,
         {"validate", "--no-net"},
         "share/metainfo/" + kAppId + ".metainfo.xml"},
    };
    int ran = 0;
    for (const Validator& v : validators) {
        if (v.tool.empty())
            continue;
        std::vector<std::string> argv = {v.tool};
        argv.insert(argv.end(), v.options.begin(), v.options.end());
        argv.push_back((Prefix() / v.file).string());
        const Outcome outcome = RunToEnd(argv);
        std::string said;
        for (const std::string& line : outcome.lines)
            said += line + "\n";
        EXPECT_EQ(outcome.exitCode, 0) << v.file << ":\n" << said;
        ++ran;
    }
    // The test skips only when no validator ran at all; any file that was checked must have
    // validated with exit code 0.
    if (ran == 0)
        GTEST_SKIP() << "desktop-file-validate and appstreamcli are not installed";
}

TEST_F(InstalledTree, UdevRuleIsTheOneTheCatalogueMakes) {
    // The installed rule must be byte for byte the text the catalogue library produces.
    EXPECT_EQ(ReadAll(Prefix() / "lib/udev/rules.d" / catalog::kUdevRuleFileName),
              catalog::UdevRule());
    const Outcome printed =
        RunToEnd({(Prefix() / "bin" / "quillon-probe").string(), "--udev-rule"});
    EXPECT_EQ(printed.exitCode, 0);
    std::string text;
    // The probe's output is rebuilt with a newline after each line read, then compared with the
    // same text.
    for (const std::string& line : printed.lines)
        text += line + "\n";
    EXPECT_EQ(text, catalog::UdevRule());
}

TEST_F(InstalledTree, DesktopEntryStartsTheInstalledProgramWithItsIcon) {
    const std::string entry = ReadAll(Prefix() / "share/applications" / (kAppId + ".desktop"));
    // The surrounding newlines make each check match a whole line, so a line reading "Exec=quillon
    // --tray" would not satisfy the first check. Exec names the program without a path.
    EXPECT_NE(entry.find("\nExec=quillon\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=" + kAppId + "\n"), std::string::npos);
    const std::string autostart =
        ReadAll(Prefix() / "share/quillon/autostart" / (kAppId + ".desktop"));
    EXPECT_NE(autostart.find("\nExec=quillon --tray\n"), std::string::npos);
    // One logo: the icon is the window's and the tray's own.
    EXPECT_EQ(ReadAll(Prefix() / "share/icons/hicolor/scalable/apps" / (kAppId + ".svg")),
              ReadAll(Prefix() / "share/quillon/skin/common/logo.svg"));
    // The metainfo must carry the application id and name the desktop file as its launchable.
    const std::string metainfo = ReadAll(Prefix() / "share/metainfo" / (kAppId + ".metainfo.xml"));
    EXPECT_NE(metainfo.find("<id>" + kAppId + "</id>"), std::string::npos);
    EXPECT_NE(metainfo.find(kAppId + ".desktop</launchable>"), std::string::npos);
}

}  // namespace
