// Every C++ source of the tree is laid out the way .clang-format says, so a
// change never carries layout noise. The check needs clang-format 14, the
// version the style is written for, and is skipped without it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/launch.h"
#include "support/child_process.h"
#include "support/temp_env.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProject = QUILLON_PROJECT_DIR;

// The lines a program writes to stdout and stderr, and its exit code.
struct Run {
    std::vector<std::string> lines;
    std::optional<int> exitCode;
};

Run RunProgram(const fs::path& program, const std::vector<std::string>& args) {
    // sh joins stderr to stdout and passes the arguments on untouched.
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec 2>&1; exec \"$0\" \"$@\"",
                                     program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::ChildProcess child(argv);
    Run run;
    while (std::optional<std::string> line = child.ReadLine(std::chrono::seconds(60)))
        run.lines.push_back(std::move(*line));
    run.exitCode = child.Wait(std::chrono::seconds(60));
    return run;
}

// clang-format 14, or nothing when it is not installed.
std::optional<fs::path> ClangFormat14() {
    for (const char* name : {"clang-format-14", "clang-format"}) {
        const std::optional<fs::path> program = platform::FindProgram(name);
        if (!program)
            continue;
        const Run version = RunProgram(*program, {"--version"});
        if (!version.lines.empty() &&
            version.lines.front().find("version 14.") != std::string::npos) {
            return program;
        }
    }
    return std::nullopt;
}

// The C++ files below the given folders, in a stable order.
std::vector<std::string> SourcesBelow(const fs::path& root,
                                      const std::vector<std::string>& folders) {
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            if (entry.is_regular_file() &&
                (path.extension() == ".cpp" || path.extension() == ".h")) {
                files.push_back(path.string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs the check; the lines naming a difference, and whether it passed.
struct Check {
    std::vector<std::string> findings;
    bool passed = false;
};

Check CheckFormat(const fs::path& clangFormat, const std::vector<std::string>& files) {
    std::vector<std::string> args = {"--dry-run", "--Werror", "--"};
    args.insert(args.end(), files.begin(), files.end());
    const Run run = RunProgram(clangFormat, args);
    Check check;
    for (const std::string& line : run.lines) {
        if (line.find("error:") != std::string::npos)
            check.findings.push_back(line);
    }
    check.passed = run.exitCode == 0 && check.findings.empty();
    return check;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(Format, EverySourceFileFollowsTheStyle) {
    const std::optional<fs::path> clangFormat = ClangFormat14();
    if (!clangFormat)
        GTEST_SKIP() << "clang-format 14 is not installed";
    const std::vector<std::string> files =
        SourcesBelow(kProject, {"src", "tests", "tools", "bench"});
    ASSERT_FALSE(files.empty());
    const Check check = CheckFormat(*clangFormat, files);
    EXPECT_TRUE(check.passed) << "run clang-format-14 -i on these files:\n"
                              << Joined(check.findings);
}

TEST(Format, TheCheckReportsAFileThatDiffers) {
    const std::optional<fs::path> clangFormat = ClangFormat14();
    if (!clangFormat)
        GTEST_SKIP() << "clang-format 14 is not installed";
    struct Case {
        const char* name;
        const char* text;
        bool passes;
    };
    const Case cases[] = {
        {"laid out", "int Add(int a, int b) {\n    return a + b;\n}\n", true},
        {"crowded", "int Add(int a,int b){return a+b;}\n", false},
        {"too wide",
         "int f() { return 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 "
         "+ 17 + 18; }\n",
         false},
        {"pointer on the name", "int *Find();\n", false},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        fs::copy_file(kProject / ".clang-format", dir.Path() / ".clang-format");
        const fs::path file = dir.Path() / "sample.cpp";
        std::ofstream(file) << c.text;
        const Check check = CheckFormat(*clangFormat, {file.string()});
        EXPECT_EQ(check.passed, c.passes) << c.name << "\n" << Joined(check.findings);
        if (!c.passes) {
            ASSERT_FALSE(check.findings.empty()) << c.name;
            EXPECT_NE(check.findings.front().find(file.string()), std::string::npos) << c.name;
        }
    }
}

}  // namespace
