// The program's start-up and tear-down: their order, the fonts, and a second
// start across two real processes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "app/main_wnd.h"
#include "app/quillon_main.h"
#include "platform/message_bus.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "support/child_process.h"
#include "support/temp_env.h"

namespace {

namespace fs = std::filesystem;

// Sets one environment variable for the lifetime of the object and puts the previous state back
// when it is destroyed, so a test's settings do not leak into the next test.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; every caller here
    // passes a string literal.
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was unset before construction is removed again rather than left set to an
    // empty string.
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    // Empty when the variable did not exist; this is what tells the destructor whether to restore
    // or to unset.
    std::optional<std::string> m_old;
};

// A program folder with the real skin and data, and some of the fonts.
class ProgramFolder {
public:
    // The skin and data folders are symlinks to the build's own folders, so the program finds a
    // real skin without copying it; the fonts are small text files whose contents identify them in
    // the font log.
    explicit ProgramFolder(const fs::path& root) : m_path(root / "program") {
        fs::create_directories(m_path / "Font");
        fs::create_directory_symlink(QUILLON_SKIN_DIR, m_path / "skin");
        fs::create_directory_symlink(QUILLON_DEFAULTDATA_DIR, m_path / "DefaultData");
        std::ofstream(m_path / "Font" / "Simplified_Chinese.ttf") << "font one";
        std::ofstream(m_path / "Font" / "NotoSansThai-Regular.ttf") << "font three";
        std::ofstream(m_path / "Font" / "NotoSansCJKtc-Regular.otf") << "";  // empty: skipped
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// AddFontFile hands out handles 1, 2, 3 in call order and logs each file's contents, so the test
// can check both which files were loaded and the order in which their handles are removed.
class RecordingFonts : public app::IFontRegistry {
public:
    std::optional<int> AddFontFile(const std::string& path) override {
        const int handle = ++m_next;
        std::ifstream in(path);
        log.push_back("add " + std::string(std::istreambuf_iterator<char>(in), {}));
        return handle;
    }
    void RemoveFont(int handle) override { log.push_back("remove " + std::to_string(handle)); }
    std::vector<std::string> log;

private:
    int m_next = 0;
};

class TestBackend : public app::HeadlessBackend {
public:
    // Only the font registry is replaced; everything else comes from the headless backend.
    app::IFontRegistry* Fonts() override { return &fonts; }
    RecordingFonts fonts;
};

TEST(StartupTest, StartsAndTearsDownInOrder) {
    testsupport::TempEnv env;
    ProgramFolder program(env.Root());
    ScopedEnv programDir("QUILLON_PROGRAM_DIR", program.Path().string());
    TestBackend backend;
    platform::TraceCapture trace;
    app::StartupOptions options;
    options.backend = &backend;
    bool shown = false;
    // Holds the retry closure until the test ends: the closure refers to itself only weakly, so
    // without this owner it would be freed after its first run.
    std::shared_ptr<std::function<void()>> keepAlive;
    options.onWindowCreated = [&](app::CMainWnd& wnd) {
        // Built hidden and already fitted to its monitor: it is shown once, at its final size.
        EXPECT_FALSE(wnd.IsVisible());
        EXPECT_EQ(wnd.GetWindowRect(), (ui::UiRect{210, 60, 1710, 1020}));
        // Once the first discovery pass has shown the window, the user chooses "exit".
        platform::MessageLoop* loop = ui::CPaintManagerUI::GetMessageLoop();
        auto exitWhenShown = std::make_shared<std::function<void()>>();
        *exitWhenShown = [&wnd, &shown, loop, weak = std::weak_ptr(exitWhenShown)] {
            if (!wnd.IsVisible()) {
                loop->PostTask([weak] {
                    if (auto again = weak.lock())
                        (*again)();
                });
                return;
            }
            shown = true;
            ui::MenuCommand exit{"exit", "", ""};
            // Sent synchronously, so the stack-local menu command is still alive while the window
            // handles it.
            wnd.SendMessage(ui::kMsgMenuClick, 0, reinterpret_cast<intptr_t>(&exit));
        };
        loop->PostTask([exitWhenShown] { (*exitWhenShown)(); });
        keepAlive = exitWhenShown;
    };
    EXPECT_EQ(app::QuillonMain(options), 0);
    EXPECT_TRUE(shown);

    // Only start-up, tear-down, font and window lines are kept, so unrelated trace output cannot
    // break the comparison.
    std::vector<std::string> steps;
    for (const std::string& line : trace.Lines()) {
        if (line.starts_with("startup:") || line.starts_with("teardown:") ||
            line.starts_with("font loaded") || line.starts_with("font unloaded") ||
            line == "InitWindow" || line == "MAIN_WND destroy")
            steps.push_back(line);
    }
    // Tear-down mirrors start-up in reverse. The Thai font, loaded second, is unloaded first, and
    // the empty CJK font appears nowhere.
    const std::vector<std::string> expected = {
        "startup: fonts",
        "font loaded Simplified_Chinese.ttf",
        "font loaded NotoSansThai-Regular.ttf",
        "startup: single instance",
        "startup: skin",
        "startup: controls",
        "startup: messages",
        "startup: main window",
        "InitWindow",
        "startup: message loop",
        "MAIN_WND destroy",
        "teardown: message loop ended",
        "teardown: main window",
        "teardown: resources",
        "teardown: single instance",
        "font unloaded NotoSansThai-Regular.ttf",
        "font unloaded Simplified_Chinese.ttf",
        "teardown: fonts",
    };
    EXPECT_EQ(steps, expected);
    // Handles 1 and 2 went to the two non-empty fonts, and "remove 2" before "remove 1" confirms
    // the reverse order at the registry itself.
    EXPECT_EQ(backend.fonts.log,
              (std::vector<std::string>{"add font one", "add font three", "remove 2", "remove 1"}));
    // After QuillonMain returns, no message loop is left registered with the paint manager.
    EXPECT_EQ(ui::CPaintManagerUI::GetMessageLoop(), nullptr);
}

// The program folder exists but has no skin. Start-up stops before any window is made, yet the
// trace still shows that the fonts were torn down.
TEST(StartupTest, MissingSkinEndsWithoutAWindowAndFails) {
    testsupport::TempEnv env;
    fs::create_directories(env.Root() / "empty");
    ScopedEnv programDir("QUILLON_PROGRAM_DIR", (env.Root() / "empty").string());
    app::HeadlessBackend backend;
    app::StartupOptions options;
    options.backend = &backend;
    bool created = false;
    options.onWindowCreated = [&](app::CMainWnd&) { created = true; };
    platform::TraceCapture trace;
    EXPECT_EQ(app::QuillonMain(options), app::kExitCannotStart);
    EXPECT_FALSE(created);
    EXPECT_TRUE(trace.Contains("teardown: fonts"));
}

// Starts in-process; a window that comes up is closed at once. The exit code,
// and whether a window came.
struct StartOutcome {
    // Stays -1 only if QuillonMain is never reached.
    int code = -1;
    bool window = false;
    std::string stderrText;
};
// Uses whatever program folder the caller has put in the environment. The close is posted, so it
// runs only once the message loop is running.
StartOutcome StartOnce() {
    app::HeadlessBackend backend;
    app::StartupOptions options;
    options.backend = &backend;
    StartOutcome outcome;
    options.onWindowCreated = [&](app::CMainWnd& wnd) {
        outcome.window = true;
        ui::CPaintManagerUI::GetMessageLoop()->PostTask([&wnd] { wnd.Close(0); });
    };
    // This must be paired with GetCapturedStderr below, even when QuillonMain fails, or the
    // capture stays active.
    testing::internal::CaptureStderr();
    outcome.code = app::QuillonMain(options);
    outcome.stderrText = testing::internal::GetCapturedStderr();
    return outcome;
}

// Only a lock held by another process means another copy runs; anything else
// in the lock's place is said on stderr and ends the start with an error.
TEST(StartupTest, ALockFileThatCannotBeUsedEndsTheStartWithAnError) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& lock) { fs::create_directory(lock); }, "which is a folder"},
        {"symlink",
         [](const fs::path& lock) {
             // The link points at an existing, empty regular file, so only the link itself can be
             // what the start refuses.
             std::ofstream(lock.string() + ".target") << "";
             fs::create_symlink(lock.string() + ".target", lock);
         },
         "which is a symlink"},
        {"fifo", [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
         "not a file"},
    };
    for (const Case& c : cases) {
        // Each case gets its own temporary environment, so no lock file left by one case is seen
        // by the next.
        testsupport::TempEnv env;
        ProgramFolder program(env.Root());
        ScopedEnv programDir("QUILLON_PROGRAM_DIR", program.Path().string());
        auto runtime = platform::RuntimeFolder();
        ASSERT_TRUE(runtime);
        c.make(*runtime / "Quillon.lock");
        const StartOutcome outcome = StartOnce();
        EXPECT_EQ(outcome.code, 1) << c.name;
        EXPECT_FALSE(outcome.window) << c.name;
        EXPECT_NE(outcome.stderrText.find("Quillon: cannot use"), std::string::npos)
            << c.name << ": " << outcome.stderrText;
        EXPECT_NE(outcome.stderrText.find(c.says), std::string::npos)
            << c.name << ": " << outcome.stderrText;
    }
}

// A runtime folder left unusable (by a copy started with sudo, say) would cost
// the single-instance guarantee: the start ends, saying how to fix it.
TEST(StartupTest, AnUnusableRuntimeFolderIsExplainedAndNoCopyRuns) {
    testsupport::TempEnv env;
    ProgramFolder program(env.Root());
    ScopedEnv programDir("QUILLON_PROGRAM_DIR", program.Path().string());
    const fs::path folder = env.RuntimeDir() / "Quillon";
    // mkdir's mode is reduced by the umask, so the chmod is what actually makes the folder
    // writable by everyone.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const StartOutcome outcome = StartOnce();
    EXPECT_EQ(outcome.code, 1);
    EXPECT_FALSE(outcome.window);
    EXPECT_NE(outcome.stderrText.find("is writable by other users"), std::string::npos)
        << outcome.stderrText;
    // The message is expected to quote the folder's full path in single quotes, ready to paste.
    EXPECT_NE(outcome.stderrText.find("sudo rm -r '" + folder.string() + "'"), std::string::npos)
        << outcome.stderrText;
}

TEST(StartupTest, TemporaryFilesOfInterruptedSavesAreRemovedAtStart) {
    testsupport::TempEnv env;
    ProgramFolder program(env.Root());
    ScopedEnv programDir("QUILLON_PROGRAM_DIR", program.Path().string());
    const fs::path data = env.DataHome() / "Quillon" / "keyboard" / "Profile";
    const fs::path config = env.ConfigHome() / "Quillon";
    fs::create_directories(data);
    fs::create_directories(config);
    // Left by a process that died mid-save (no process has that number).
    std::ofstream(data / "1.Json.tmp.99999999.4") << "{";
    std::ofstream(config / "registry.json.tmp.99999999.0") << "{";
    // This finished file sits beside a temporary one for it and must survive; only the temporary
    // files are removed.
    std::ofstream(data / "1.Json") << "{}";
    const StartOutcome outcome = StartOnce();
    EXPECT_EQ(outcome.code, 0);
    EXPECT_FALSE(fs::exists(data / "1.Json.tmp.99999999.4"));
    EXPECT_FALSE(fs::exists(config / "registry.json.tmp.99999999.0"));
    EXPECT_TRUE(fs::exists(data / "1.Json"));
}

TEST(StartupTest, StopSignalEndsTheProgramInOrder) {
    testsupport::TempEnv env;
    ProgramFolder program(env.Root());
    ScopedEnv programDir("QUILLON_PROGRAM_DIR", program.Path().string());
    app::HeadlessBackend backend;
    app::StartupOptions options;
    options.backend = &backend;
    options.onWindowCreated = [](app::CMainWnd&) {
        // The signal stays blocked in every thread of the program but its watcher.
        ui::CPaintManagerUI::GetMessageLoop()->PostTask([] { ::kill(::getpid(), SIGTERM); });
    };
    platform::TraceCapture trace;
    EXPECT_EQ(app::QuillonMain(options), 0);
    // The program traces the signal number, and SIGTERM is 15 on Linux.
    EXPECT_TRUE(trace.Contains("asked to stop (signal 15)"));
    EXPECT_TRUE(trace.Contains("MAIN_WND destroy"));
    EXPECT_TRUE(trace.Contains("teardown: fonts"));
}

// The program's output, traces included, line by line until one contains `what`.
bool WaitForLine(testsupport::ChildProcess& child, const std::string& what,
                 std::vector<std::string>* seen = nullptr) {
    // Each read waits at most 20 seconds, so the loop runs as long as lines keep coming and ends
    // when ReadLine yields none.
    while (std::optional<std::string> line = child.ReadLine(std::chrono::seconds(20))) {
        // The matching line is recorded as well.
        if (seen != nullptr)
            seen->push_back(*line);
        if (line->find(what) != std::string::npos)
            return true;
    }
    return false;
}

TEST(StartupTest, SecondStartRaisesTheFirstAndEnds) {
    testsupport::TempEnv env;
    ProgramFolder program(env.Root());
    ScopedEnv programDir("QUILLON_PROGRAM_DIR", program.Path().string());
    ScopedEnv headless("QUILLON_UI", "headless");
    ScopedEnv traced("QUILLON_TRACE", "1");
    // The shell merges stderr into stdout and then replaces itself with the program, so signals
    // sent to the child reach the program directly.
    const std::vector<std::string> run = {"/bin/sh", "-c", "exec \"$0\" 2>&1", QUILLON_EXE};

    testsupport::ChildProcess first(run);
    ASSERT_TRUE(WaitForLine(first, "MAIN_WND activation"));  // shown after start-up

    std::vector<std::string> secondOutput;
    {
        // Scoped so that the second child is waited for and released before the first is checked
        // again.
        testsupport::ChildProcess second(run);
        EXPECT_TRUE(WaitForLine(second, "another instance runs", &secondOutput));
        EXPECT_EQ(second.Wait(std::chrono::seconds(20)), 0);
    }
    // Only the lines read up to "another instance runs" are in secondOutput, so only those are
    // checked.
    for (const std::string& line : secondOutput)
        EXPECT_EQ(line.find("InitWindow"), std::string::npos) << "the second start made a window";
    // The first one comes to the front.
    EXPECT_TRUE(WaitForLine(first, "MAIN_WND activation"));

    // Another program cannot close it over the bus ...
    auto bus = platform::MessageBus::ForCurrentUser();
    ASSERT_TRUE(bus);
    // Post only reports that the bus accepted the message; whether the first process acted on it
    // is shown by its trace.
    EXPECT_TRUE(bus->Post("Quillon", platform::kMsgClose, 0, 0));
    EXPECT_TRUE(WaitForLine(first, "bus: dropped message 0x0010"));
    // ... but asked to end by the session, it tears down in order and exits with 0.
    first.Signal(SIGTERM);
    EXPECT_TRUE(WaitForLine(first, "teardown: fonts"));
    EXPECT_EQ(first.Wait(std::chrono::seconds(20)), 0);
}

}  // namespace
