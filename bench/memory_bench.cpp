// Resident memory of the whole program, read from the kernel's accounting of
// the program's process (VmHWM, its peak resident set, and VmRSS) once it has
// settled with its window shown. Qt draws through its offscreen platform, so
// fonts, images and the window's surface cost what they cost on a desktop.
//   /0: no device, the "no device" notice shown (design budget: under 45 MB);
//   /1: a simulated keyboard attached, its page shown (under 55 MB);
// each in English (/0) and in Chinese (/1), which brings in the CJK font.
//
// The program runs as a child process with its own session folders and finds
// its files in the build tree; the keyboard is served from this process, so
// the simulator's memory is not counted.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "sim/simulated_device.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A "Name:   1234 kB" line of /proc/<pid>/status, in megabytes.
std::optional<double> StatusMegabytes(pid_t pid, const std::string& name) {
    std::ifstream in(fs::path("/proc") / std::to_string(pid) / "status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0)
            return std::stod(line.substr(name.size() + 1)) / 1024.0;
    }
    return std::nullopt;
}

void BM_ProgramResidentMemory(benchmark::State& state) {
    char pattern[] = "/tmp/quillon-memory-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path root(made);
    for (const char* sub : {"run", "data", "config"})
        fs::create_directories(root / sub);
    fs::permissions(root / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    unsetenv("QUILLON_PROGRAM_DIR");
    unsetenv("QUILLON_UI");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No language saved: the locale chooses it.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", state.range(1) == 1 ? "zh_CN.UTF-8" : "C.UTF-8", 1);
    const fs::path vhid = root / "run" / "Quillon" / "vhid";
    fs::create_directories(vhid);
    fs::permissions(root / "run" / "Quillon", fs::perms::owner_all);

    const bool withKeyboard = state.range(0) == 1;
    std::unique_ptr<sim::SimulatedDevice> keyboard;
    if (withKeyboard) {
        auto served = sim::SimulatedDevice::Serve(sim::KeyboardModel(), vhid / "kb.sock");
        if (!served) {
            state.SkipWithError(served.error().message.c_str());
            return;
        }
        keyboard = std::move(*served);
    }
    for (auto _ : state) {
        pid_t pid = -1;
        char* argv[] = {const_cast<char*>(QUILLON_EXE), nullptr};
        if (posix_spawn(&pid, QUILLON_EXE, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        // Start-up, the first discovery pass, the keyboard's first read and
        // its page painted a few times.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        int early = 0;
        if (waitpid(pid, &early, WNOHANG) == pid) {
            state.SkipWithError("the program ended during start-up");
            break;
        }
        const std::optional<double> peak = StatusMegabytes(pid, "VmHWM");
        const std::optional<double> now = StatusMegabytes(pid, "VmRSS");
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!peak || !now) {
            state.SkipWithError("cannot read the program's memory");
            break;
        }
        state.counters["peak_rss_MB"] = *peak;
        state.counters["rss_MB"] = *now;
        state.counters["budget_MB"] = withKeyboard ? 55 : 45;
        state.counters["exit_status"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    keyboard.reset();
    fs::remove_all(root);
}
BENCHMARK(BM_ProgramResidentMemory)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"keyboard", "chinese"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
