// Cost of talking to the keyboard: reading it as a sync does (tables and the
// active record, against the simulated keyboard over a virtual endpoint), and
// building what is written to it. The colour table is built every preview
// frame; its benchmark counts the heap allocations per frame (expected 0).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "devices/keyboard/keyboard_operations.h"
#include "devices/keyboard/keyboard_payloads.h"
#include "macros/macro_event.h"
#include "sim/simulated_device.h"

namespace {

std::atomic<size_t> g_allocations{0};

}  // namespace

// The counting operator new below hands out malloc'd memory, which the
// matching deletes free; GCC cannot see that they pair up once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using namespace devices::keyboard;

// A simulated keyboard in a private folder and a protocol on its cable.
class Keyboard {
public:
    Keyboard() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        m_folder = pattern;
        auto device = sim::SimulatedDevice::Serve(sim::KeyboardModel(), m_folder / "kb.sock");
        if (!device)
            return;
        m_device = std::move(*device);
        m_protocol.Connect(transport::ConnectionMode::Cable, m_device->CommandPath());
    }
    ~Keyboard() {
        m_protocol.Disconnect();
        m_device.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    bool Ready() const { return m_protocol.IsOpen(); }
    transport::CDeviceProtocol& Protocol() { return m_protocol; }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<sim::SimulatedDevice> m_device;
    transport::CDeviceProtocol m_protocol;
};

// The device part of a sync: the information block, key matrix and LED
// table in one transfer, then the active record, decoded.
void BM_SyncReads(benchmark::State& state) {
    Keyboard keyboard;
    if (!keyboard.Ready()) {
        state.SkipWithError("no virtual endpoint");
        return;
    }
    DeviceTables tables;
    const std::vector<int32_t> modes(32);
    for (auto _ : state) {
        if (ReadDeviceTables(keyboard.Protocol(), tables) != transport::rc::kSuccess) {
            state.SkipWithError("tables not read");
            return;
        }
        PositionMaps maps = BuildPositionMaps(tables.keyMatrix, tables.KeyCount(), tables.ledTable);
        std::optional<ActiveRecord> active = ReadActiveRecord(keyboard.Protocol());
        if (!active) {
            state.SkipWithError("record not read");
            return;
        }
        RecordState read = DecodeConfigRecord(active->record, modes);
        benchmark::DoNotOptimize(maps);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_SyncReads)->Unit(benchmark::kMillisecond);

// A keyboard's tables as the simulator has them, read once.
struct Tables {
    DeviceTables tables;
    PositionMaps maps{};
    bool ok = false;
    Tables() {
        Keyboard keyboard;
        ok = keyboard.Ready() &&
             ReadDeviceTables(keyboard.Protocol(), tables) == transport::rc::kSuccess;
        maps = BuildPositionMaps(tables.keyMatrix, tables.KeyCount(), tables.ledTable);
    }
};

void BM_EncodeConfigRecord(benchmark::State& state) {
    const ConfigRecord last{};
    profiles::LightModeRecord light;
    light.selectItem = 3;
    profiles::KeyboardSystemRecord system;
    const std::vector<int32_t> modes = {0, 1, 2, 3, 4, 5};
    for (auto _ : state) {
        ConfigRecord record = EncodeConfigRecord(last, 0, light, system, modes);
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_EncodeConfigRecord);

void BM_BuildKeyTables(benchmark::State& state) {
    const Tables t;
    if (!t.ok) {
        state.SkipWithError("no tables");
        return;
    }
    std::vector<profiles::KeyAssignEntry> keys(kKeyPositions);
    for (size_t p = 0; p < keys.size(); ++p) {
        const KeyCodeBytes& code = KeyPositionTable()[p].code;
        keys[p].defaultCode.position = static_cast<uint16_t>(p);
        keys[p].defaultCode.type = code.type;
        keys[p].defaultCode.param1 = code.param1;
        keys[p].defaultCode.param2 = code.param2;
        keys[p].normal = keys[p].defaultCode;
        keys[p].fn = keys[p].defaultCode;
    }
    keys[1].normal.type = kMacroKeyType;
    keys[1].normal.param1 = 0;
    for (auto _ : state) {
        KeyTables tables = BuildKeyTables(keys, t.maps, t.tables.keyMatrix, t.tables.KeyCount(), 4);
        benchmark::DoNotOptimize(tables);
    }
}
BENCHMARK(BM_BuildKeyTables);

void BM_BuildMacroImage(benchmark::State& state) {
    // Eight macros of 64 steps each.
    std::vector<std::vector<macros::MacroEvent>> list(8);
    for (auto& m : list) {
        for (int e = 0; e < 64; ++e)
            m.push_back({e % 2 == 0 ? "down" : "up", 4, 10, 50});
    }
    for (auto _ : state) {
        auto image = macros::BuildMacroImage(list);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_BuildMacroImage);

void BM_FillColourTablePerFrame(benchmark::State& state) {
    const Tables t;
    if (!t.ok) {
        state.SkipWithError("no tables");
        return;
    }
    std::vector<LightColour> lights(kKeyPositions, LightColour{10, 20, 30, 200});
    ColourTable table;
    const size_t before = g_allocations.load();
    for (auto _ : state) {
        FillColourTable(table, lights, t.maps, t.tables.KeyCount(), true);
        benchmark::DoNotOptimize(table);
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FillColourTablePerFrame);

}  // namespace
