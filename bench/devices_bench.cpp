// Host cost of the device base's lighting: one frame shown on a keyboard-sized
// picture, and the CPU the light thread takes while it animates on real time.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/devicemanager/light_renderers.h"
#include "controls/device_picture.h"
#include "devices/norvalis_usb_device.h"

namespace {

constexpr int kKeyboardLights = 170;
// The keyboard's mode cycling every light through the colour wheel.
constexpr int kWheelCycleMode = 4;
constexpr devices::PreviewLighting kFastRainbow = {4, 4, 1, 1, {}};

// A device taking the frames from its light thread (frames sent nowhere).
class StreamingDevice : public devices::DeviceModel {
public:
    StreamingDevice() : DeviceModel(catalog::DeviceKind::Keyboard) {}
    ~StreamingDevice() override { StopThreads(); }

protected:
    bool StreamsLightFrames() const override { return true; }
    size_t BuildLightFrame(std::span<uint8_t> out) override {
        out[0] = ++m_look;
        return 1;
    }

private:
    uint8_t m_look = 0;
};

// The keyboard's renderer, cycling the colour wheel at the top speed.
void AnimateFastest(devices::DeviceModel& model) {
    model.SetLightRenderer(devicemanager::MakeLightRenderer(catalog::DeviceKind::Keyboard));
    devices::PreviewSettings settings;
    settings.mode = kWheelCycleMode;
    settings.light = kFastRainbow;
    model.LightRenderer()->Publish(settings, false);
}

std::unique_ptr<devices::CNorvalisUSBDevice> KeyboardSizedDevice() {
    auto device = std::make_unique<devices::CNorvalisUSBDevice>();
    auto* panel = device->AddNew<ui::CSelectPanelUI>();
    for (int i = 0; i < kKeyboardLights; ++i) {
        auto* key = panel->AddNew<ui::CDeviceKeyButtonUI>();
        key->SetName("key_" + std::to_string(i));
        key->SetUserData("light_" + std::to_string(i));
    }
    devices::DevicePageSetup setup =
        devices::DevicePageSetup::ForKind(catalog::Kind(catalog::DeviceKind::Keyboard));
    setup.lightCount = kKeyboardLights;
    device->Configure(setup);
    AnimateFastest(device->Model());
    return device;
}

// The selector's 50 ms frame timer: the LED list onto 170 light buttons.
void BM_PresentFrame(benchmark::State& state) {
    auto device = KeyboardSizedDevice();
    for (auto _ : state) {
        device->Model().Preview().StepSpectrum(kFastRainbow);
        device->PresentFrame();
    }
}
BENCHMARK(BM_PresentFrame);

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The light thread of a device taking the frames, animating the fastest effect
// for two seconds: the share of one core it takes (design budget: idle under
// 0.5 %). A device only the picture shows runs no passes on its thread: they
// are made as its frames are presented.
void BM_LightThreadCpu(benchmark::State& state) {
    auto device = std::make_unique<StreamingDevice>();
    device->SetLightCount(kKeyboardLights);
    AnimateFastest(*device);
    device->CommandProtocol().SetOpen(true);
    for (auto _ : state) {
        const double cpuBefore = CpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        device->StartLightThread();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        device->StopLightThread();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        state.counters["cpu_percent"] = 100.0 * (CpuSeconds() - cpuBefore) / wall;
        state.counters["passes_per_s"] = static_cast<double>(device->LightPasses()) / wall;
    }
}
BENCHMARK(BM_LightThreadCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
