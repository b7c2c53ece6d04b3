// The longest time the UI loop goes without turning, in the program's own
// window with a simulated mouse reached through its receiver, while the mouse
// has stopped answering (every exchange waits out its time-out): a DPI stage
// slid, a button given another function and stored, and the profile chosen
// again, each 400 ms apart. A 5 ms timer on the UI loop notes every turn;
// the counters give the longest gap between two turns, over the whole run
// and around each change (design budget: under 50 ms). The window is the
// headless one on a real-time loop: what is measured is the program's own
// work on the UI thread, not painting.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/main_wnd.h"
#include "catalog/device_catalog.h"
#include "controls/device_picture.h"
#include "devices/norvalis_usb_device.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/registered_messages.h"
#include "routing/window_messages.h"
#include "sim/simulated_device.h"
#include "support/ui_harness.h"
#include "transport/hid_enumerator.h"
#include "ui/menu.h"
#include "ui/resource_manager.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uintptr_t kTurnTimer = 1;
constexpr uint32_t kTurnMs = 5;

// Notes each turn of the loop, and runs the steps of the scenario when due.
class Probe : public platform::IMessageTarget {
public:
    intptr_t HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t) override {
        if (msg != platform::kMsgTimer || wParam != kTurnTimer)
            return 0;
        const Clock::time_point now = Clock::now();
        if (m_last != Clock::time_point{}) {
            const double gap = std::chrono::duration<double, std::milli>(now - m_last).count();
            longest = std::max(longest, gap);
            stepLongest = std::max(stepLongest, gap);
        }
        m_last = now;
        if (step)
            step(now);
        return 0;
    }
    double longest = 0;
    double stepLongest = 0;
    std::function<void(Clock::time_point)> step;

private:
    Clock::time_point m_last{};
};

void BM_UiLoopStallWithASilentReceiver(benchmark::State& state) {
    char pattern[] = "/tmp/quillon-stall-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path root(made);
    for (const char* sub : {"data", "config", "vhid"})
        fs::create_directories(root / sub);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("QUILLON_PROGRAM_DIR", QUILLON_BENCH_PROGRAM_DIR, 1);

    platform::MessageLoop loop(platform::CurrentClock());
    ui::CPaintManagerUI::SetMessageLoop(&loop);
    ui::HeadlessWindowHost::SetScreenRect({0, 0, 1920, 1080});
    ui::CPaintManagerUI::SetResourcePath(std::string(QUILLON_BENCH_PROGRAM_DIR) + "/skin/");
    transport::HidRoots roots;
    roots.hidraw = false;
    roots.virtualFolder = root / "vhid";
    transport::SetHidRoots(roots);
    auto served = sim::SimulatedDevice::Serve(sim::MouseReceiverModel(), root / "vhid" / "rx.sock");
    if (!ui::CResourceManager::GetInstance()->LoadResource("res.xml") ||
        !routing::RegisterActivationMessage() || !routing::RegisterGuidMessages() || !served) {
        state.SkipWithError("cannot set up the window or the simulated receiver");
        fs::remove_all(root);
        return;
    }
    ui::CMenuWnd::RegisterControls();
    std::unique_ptr<sim::SimulatedDevice> receiver = std::move(*served);

    for (auto _ : state) {
        app::HeadlessDesktop desktop;
        app::MainWndEnvironment env;
        env.desktop = &desktop;
        env.discoveryThread = false;
        auto wnd = std::make_unique<app::CMainWnd>(env);
        if (!wnd->Create(nullptr, "Quillon", 0x96CA0000u, 0, 0, 0, 800, 572)) {
            state.SkipWithError("the window was not built");
            break;
        }
        devices::CNorvalisUSBDevice* mouse =
            wnd->DeviceManager().DeviceOf(catalog::DeviceKind::Mouse);
        testsupport::UiDriver driver(*wnd);
        Probe probe;
        const platform::WindowHandle handle = loop.Register(&probe);
        const Clock::time_point start = Clock::now();
        auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
        int next = 0;
        double around[3] = {};
        probe.step = [&](Clock::time_point now) {
            // The mouse is found, read and shown first; then it goes silent.
            if (next == 0 && now >= at(50)) {
                wnd->DeviceManager().RunDiscoveryPass();
                ++next;
            } else if (next == 1 && now >= at(1500)) {
                receiver->Core().InjectFault({.fault = sim::Fault::NoAnswer, .count = 1000000});
                driver.Click("system_Op_tab");
                probe.stepLongest = 0;
                driver.Drag("DPI_slider_2", 40);
                ++next;
            } else if (next == 2 && now >= at(1900)) {
                around[0] = probe.stepLongest;
                driver.Click("key_Op_tab");
                probe.stepLongest = 0;
                if (mouse != nullptr)
                    driver.Click(mouse->GetKeyButton(1));
                driver.Click("key_butt_prosave");
                ++next;
            } else if (next == 3 && now >= at(2300)) {
                around[1] = probe.stepLongest;
                probe.stepLongest = 0;
                driver.Select("device_profile_combo", 0);
                ++next;
            } else if (next == 4 && now >= at(3200)) {
                around[2] = probe.stepLongest;
                // What was asked still waits for the silent mouse (1 each).
                if (mouse != nullptr) {
                    state.counters["settings_waiting"] =
                        mouse->Model().Queue().Holds(devices::RequestKind::Settings) ? 1 : 0;
                    state.counters["keys_waiting"] =
                        mouse->Model().Queue().Holds(devices::RequestKind::KeyTables) ? 1 : 0;
                }
                loop.Quit();
            }
        };
        loop.SetTimer(handle, kTurnTimer, kTurnMs, platform::TimerMode::Repeating);
        loop.Run();
        loop.Unregister(handle);
        state.counters["longest_stall_ms"] = probe.longest;
        state.counters["dpi_change_stall_ms"] = around[0];
        state.counters["key_assignment_stall_ms"] = around[1];
        state.counters["profile_switch_stall_ms"] = around[2];
        // Let the silent receiver go, so that its waits end at once.
        receiver->Unplug();
        wnd.reset();
    }
    receiver.reset();
    transport::SetHidRoots({});
    ui::CResourceManager::GetInstance()->Release();
    ui::CPaintManagerUI::SetMessageLoop(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_UiLoopStallWithASilentReceiver)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
