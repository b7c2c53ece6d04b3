// CPU time of the whole program with a simulated keyboard and mouse attached
// and animating, over 10 seconds (QUILLON_BENCH_SECONDS to change it).
//   /0: its window minimised, as another program of the session could do it
//       (design budget: under 0.1 % of one core);
//   /1: its window shown with the keyboard's picture animating, drawn through
//       Qt's offscreen platform (which skips what no screen shows);
//   /2: the same on a real X server (a private Xvfb, skipped without one):
//       the window mapped, painting and flushing each frame (under 1.5 %).
// The second argument chooses the page on screen: 0 the keyboard's (its
// column wave), 1 the mouse's (its breathing lights); the device attached
// last is the one shown.
// cpu_percent_<thread> splits the figure by thread: "discovery" sleeps until
// the kernel (inotify on the endpoint folder, udev for hidraw) reports a change,
// so it should stay near zero; 0.17 % of a core went there while it polled
// every 100 ms.
//
// The program runs as a child process with its own session folders; the
// simulated keyboard is served from this process, so its cost is not counted.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/devicemanager/hid_scanner.h"
#include "platform/message_bus.h"
#include "sim/simulated_device.h"
#include "transport/hid_enumerator.h"
#include "ui/event.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// CPU seconds a thread has run, from its schedstat file (nanoseconds, unlike
// the clock-tick counts of the stat file, which are too coarse for 10 seconds
// of a nearly idle program).
double RunSeconds(const fs::path& task) {
    std::ifstream in(task / "schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return static_cast<double>(ns) / 1e9;
}

// CPU seconds per thread name (the main thread, "discovery", "light", ...).
std::map<std::string, double> ThreadCpuSeconds(pid_t pid) {
    std::map<std::string, double> byName;
    std::error_code ec;
    for (const auto& task :
         fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        byName[name] += RunSeconds(task.path());
    }
    return byName;
}

// The time measured: 10 seconds, or QUILLON_BENCH_SECONDS (a virtual machine's
// figures vary from run to run; a longer run steadies them).
int MeasuredSeconds() {
    const char* text = std::getenv("QUILLON_BENCH_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 10;
}

double Total(const std::map<std::string, double>& byName) {
    double sum = 0;
    for (const auto& [name, seconds] : byName)
        sum += seconds;
    return sum;
}

void BM_IdleProgramWithAnimatedKeyboard(benchmark::State& state) {
    char pattern[] = "/tmp/quillon-idle-XXXXXX";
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
    // The program folder: our skin and default data.
    const fs::path program = root / "program";
    fs::create_directories(program);
    fs::copy(fs::path(QUILLON_SOURCE_DIR) / "skin", program / "skin", fs::copy_options::recursive);
    fs::copy(fs::path(QUILLON_SOURCE_DIR) / "DefaultData", program / "DefaultData",
             fs::copy_options::recursive);
    setenv("QUILLON_PROGRAM_DIR", program.c_str(), 1);
    const bool minimised = state.range(0) == 0;
    const bool onX = state.range(0) == 2;
    const bool mouseShown = state.range(1) == 1;
    pid_t xserver = -1;
    if (onX) {
        char* xargv[] = {const_cast<char*>("Xvfb"),        const_cast<char*>(":97"),
                         const_cast<char*>("-screen"),     const_cast<char*>("0"),
                         const_cast<char*>("1280x800x24"), nullptr};
        if (posix_spawnp(&xserver, "Xvfb", nullptr, nullptr, xargv, environ) != 0) {
            state.SkipWithError("no Xvfb to paint on (apt-get install xvfb)");
            fs::remove_all(root);
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        setenv("DISPLAY", ":97", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const fs::path vhid = root / "run" / "Quillon" / "vhid";
    fs::create_directories(vhid);
    fs::permissions(root / "run" / "Quillon", fs::perms::owner_all);

    // The device served last is attached last, and shown.
    std::unique_ptr<sim::SimulatedDevice> keyboard;
    std::unique_ptr<sim::SimulatedDevice> mouse;
    auto serve = [&](bool keyboardKind) {
        auto served = keyboardKind
                          ? sim::SimulatedDevice::Serve(sim::KeyboardModel(), vhid / "kb.sock")
                          : sim::SimulatedDevice::Serve(sim::MouseModel(), vhid / "mouse.sock");
        if (!served)
            return false;
        (keyboardKind ? keyboard : mouse) = std::move(*served);
        return true;
    };
    auto stopX = [&] {
        if (xserver > 0) {
            kill(xserver, SIGTERM);
            waitpid(xserver, nullptr, 0);
        }
    };
    if (!serve(mouseShown)) {
        state.SkipWithError("cannot serve the simulated devices");
        stopX();
        return;
    }
    for (auto _ : state) {
        pid_t pid = -1;
        char* argv[] = {const_cast<char*>(QUILLON_EXE), nullptr};
        if (posix_spawn(&pid, QUILLON_EXE, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        // Start-up and the first device's first read; then the device to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (!serve(!mouseShown)) {
            state.SkipWithError("cannot serve the simulated devices");
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        int early = 0;
        if (waitpid(pid, &early, WNOHANG) == pid) {
            state.SkipWithError("the program ended during start-up");
            break;
        }
        auto bus = platform::MessageBus::ForCurrentUser();
        if (!bus || (minimised && !bus->Post("Quillon", ui::kMsgSysCommand, ui::kScMinimize, 0))) {
            state.SkipWithError("cannot reach the program's window");
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::map<std::string, double> threadsBefore = ThreadCpuSeconds(pid);
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(MeasuredSeconds()));
        const std::map<std::string, double> threadsAfter = ThreadCpuSeconds(pid);
        const double cpu = Total(threadsAfter) - Total(threadsBefore);
        for (const auto& [name, seconds] : threadsAfter) {
            const auto before = threadsBefore.find(name);
            const double used = seconds - (before != threadsBefore.end() ? before->second : 0);
            state.counters["cpu_percent_" + name] = 100.0 * used / MeasuredSeconds();
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
    }
    keyboard.reset();
    mouse.reset();
    stopX();
    fs::remove_all(root);
}
BENCHMARK(BM_IdleProgramWithAnimatedKeyboard)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

class NoSink : public devicemanager::IDiscoverySink {
public:
    void OnAttach(size_t) override {}
    void OnDetach(size_t) override {}
    void OnFirstPass() override {}
};

// One discovery pass with a simulated keyboard already claimed: what the
// discovery thread spends on each change the kernel reports (and at each
// safety-net pass).
void BM_DiscoveryPassWithSimulatedKeyboard(benchmark::State& state) {
    char pattern[] = "/tmp/quillon-pass-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path root(made);
    transport::HidRoots roots;
    roots.virtualFolder = root;
    transport::SetHidRoots(roots);
    {
        auto keyboard = sim::SimulatedDevice::Serve(sim::KeyboardModel(), root / "kb.sock");
        if (!keyboard) {
            state.SkipWithError(keyboard.error().message.c_str());
            return;
        }
        devicemanager::DeviceList list;
        devicemanager::ChannelHidScanner scanner;
        NoSink sink;
        devicemanager::Discovery discovery(list, scanner, sink);
        discovery.RunPass();  // claims the keyboard
        for (auto _ : state)
            discovery.RunPass();
    }
    transport::SetHidRoots({});
    fs::remove_all(root);
}
BENCHMARK(BM_DiscoveryPassWithSimulatedKeyboard)->Unit(benchmark::kMicrosecond);

}  // namespace
