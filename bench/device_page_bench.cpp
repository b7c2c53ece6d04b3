// The device pages of the skin, headless, against simulated devices: one
// lighting change on the keyboard taken all the way (the light settings into
// the profile, the profile file written, the device state reloaded and the
// configuration record sent in its three exchanges), one DPI change on the
// mouse, the keyboard's preview frames, and the macro editor with 4,000 steps.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/devicemanager/light_renderers.h"
#include "controls/picture_controls.h"
#include "devices/keyboard/norvalis_keyboard_device.h"
#include "devices/mouse/norvalis_mouse_device.h"
#include "devices/page_classes.h"
#include "keys/key_set_control.h"
#include "lighting/keyboard_preview.h"
#include "lighting/light_control.h"
#include "macros/macro_event.h"
#include "macros/panel/macro_control.h"
#include "profiles/panel/device_profile_ui.h"
#include "shooting/shoot_control.h"
#include "sim/simulated_device.h"
#include "support/ui_harness.h"
#include "ui/builder.h"
#include "ui/list.h"
#include "ui/render.h"
#include "ui/resource_manager.h"

namespace {

namespace fs = std::filesystem;

class PageTags : public ui::IDialogBuilderCallback {
public:
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view tag) override {
        for (std::span<const ui::ControlClass> classes :
             {devices::keyboard::KeyboardControlClasses(), devices::mouse::MouseControlClasses(),
              keys::KeySetControlClasses(), lighting::LightControlClasses(),
              macros::MacroControlClasses(), shooting::ShootControlClasses(),
              controls::PictureControlClasses(), profiles::DeviceProfileClasses()}) {
            if (auto c = ui::CreateByTag(classes, tag))
                return c;
        }
        return nullptr;
    }
};

// The keyboard's page on the skin, attached to a simulated keyboard and read,
// in a temporary data folder; `device` is null (with `error` set) when any of
// it could not be had.
template <class Device>
class DevicePage {
public:
    DevicePage(std::string_view layout, catalog::DeviceKind kind, const sim::DeviceModel& model) {
        std::string pattern = (fs::temp_directory_path() / "quillon-bench-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "no temporary folder";
            return;
        }
        m_root = pattern;
        fs::create_directories(m_root / "data");
        ::setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        ::setenv("QUILLON_PROGRAM_DIR", QUILLON_BENCH_PROGRAM_DIR, 1);
        ui::CPaintManagerUI::SetResourcePath(std::string(QUILLON_BENCH_PROGRAM_DIR) + "/skin/");
        const platform::Status skin = ui::CResourceManager::GetInstance()->LoadResource("res.xml");
        m_window = m_harness.CreateWindow(
            R"(<Window size="1000,640"><VerticalLayout name="holder"/></Window>)", nullptr,
            {1000, 640});
        ui::CDialogBuilder builder;
        auto built =
            m_window
                ? builder.Create(layout, &m_tags, &m_window->GetPaintManager())
                : platform::Result<std::unique_ptr<ui::CControlUI>>(platform::Error{"no window"});
        auto* page = built ? dynamic_cast<Device*>(built->get()) : nullptr;
        auto served = sim::SimulatedDevice::Serve(model, m_root / "device.sock");
        if (!skin) {
            error = skin.error().message;
            return;
        }
        if (page == nullptr || !served) {
            error = "no page or simulated device";
            return;
        }
        m_keyboard = std::move(*served);
        page->SetManager(&m_window->GetPaintManager(), nullptr, false);
        page->Model().SetCurrentProfileName("bench");
        page->Configure(devices::DevicePageSetup::ForKind(catalog::Kind(kind)));
        page->Model().SetLightRenderer(devicemanager::MakeLightRenderer(kind));
        dynamic_cast<ui::CContainerUI*>(m_window->FindControl("holder"))->Add(std::move(*built));
        page->Model().CommandProtocol().Connect(transport::ConnectionMode::Cable,
                                                m_keyboard->CommandPath());
        page->SyncFromDevice();
        device = page;
        Settle();
        page->Model().StopLightThread();
    }
    // What the page asked of its device is done and its outcome handled.
    bool Settle() {
        for (int round = 0; round < 100 && !device->Model().Queue().Idle(); ++round) {
            if (!device->Model().Queue().WaitIdle(std::chrono::seconds(30)))
                return false;
            m_harness.Loop().RunPending();
        }
        return device->Model().Queue().Idle();
    }
    ~DevicePage() {
        if (device != nullptr)
            device->Model().CommandProtocol().Disconnect();
        m_window.reset();
        ui::CResourceManager::GetInstance()->Release();
        std::error_code ec;
        if (!m_root.empty())
            fs::remove_all(m_root, ec);
    }

    ui::CPaintManagerUI& PaintManager() { return m_window->GetPaintManager(); }

    // A control of the page by name.
    ui::CControlUI* Find(std::string_view name) const {
        return m_window ? m_window->FindControl(name) : nullptr;
    }

    Device* device = nullptr;
    std::string error;

private:
    fs::path m_root;
    testsupport::UiHarness m_harness;
    PageTags m_tags;
    std::unique_ptr<testsupport::TestWindow> m_window;
    std::unique_ptr<sim::SimulatedDevice> m_keyboard;
};

struct KeyboardPage : DevicePage<devices::keyboard::CNorvalisKeyboardDevice> {
    KeyboardPage()
        : DevicePage("XML_DEVICE_KEYBOARD", catalog::DeviceKind::Keyboard, sim::KeyboardModel()) {}
};

void BM_LightingChangeToKeyboard(benchmark::State& state) {
    KeyboardPage page;
    if (page.device == nullptr) {
        state.SkipWithError(page.error.c_str());
        return;
    }
    devices::keyboard::CNorvalisKeyboardDevice* device = page.device;
    int step = 0;
    for (auto _ : state) {
        profiles::LightModeRecord record = device->Model().GetLightParams();
        record.brightness = static_cast<uint8_t>(step++ % 5);
        device->Keyboard().SetLightParams(record);
        device->Model().SaveProfileData();
        device->Keyboard().LoadDeviceFiles();
        int code = 0;
        device->Keyboard().WriteProfileSettings(devices::SettingsWrite{},
                                                [&code](int c) { code = c; });
        if (!page.Settle() || code != 1) {
            state.SkipWithError("the keyboard did not take the record");
            break;
        }
    }
}
BENCHMARK(BM_LightingChangeToKeyboard)->Unit(benchmark::kMillisecond);

// One DPI stage slid on the mouse's page and let go: the stage into the
// profile, the profile written, and the settings block sent to the mouse.
void BM_DpiChangeToMouse(benchmark::State& state) {
    DevicePage<devices::mouse::CNorvalisMouseDevice> page(
        "XML_DEVICE_MOUSE", catalog::DeviceKind::Mouse, sim::MouseModel());
    if (page.device == nullptr) {
        state.SkipWithError(page.error.c_str());
        return;
    }
    auto* slider = dynamic_cast<ui::CSliderUI*>(page.Find("DPI_slider_1"));
    if (slider == nullptr) {
        state.SkipWithError("no DPI slider on the mouse page");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        slider->SetValue(20 + step++ % 20);
        page.device->OnSettingsControl("DPI_slider_1", 1, devices::SettingsChange::Chosen);
        if (!page.Settle()) {
            state.SkipWithError("the mouse did not take the block");
            break;
        }
    }
}
BENCHMARK(BM_DpiChangeToMouse)->Unit(benchmark::kMillisecond);

// One animated frame on the UI thread: every light of the full keyboard takes
// a new colour (a moving rainbow), and each changed key asks for its repaint.
void BM_PresentFrameFullKeyboard(benchmark::State& state) {
    KeyboardPage page;
    if (page.device == nullptr) {
        state.SkipWithError(page.error.c_str());
        return;
    }
    std::array<devices::LedColour, devices::kReactiveLights> frame{};
    const auto& wheel = devices::ColourWheel();
    size_t phase = 0;
    for (auto _ : state) {
        phase = (phase + 1) % devices::kColourWheelSize;
        for (size_t i = 0; i < frame.size(); ++i) {
            const devices::Rgb c = wheel[(phase + 7 * i) % devices::kColourWheelSize];
            frame[i] = devices::PackLed(c.first, c.second, c.third, 255);
        }
        page.device->Model().Preview().Publish(frame);
        page.device->PresentFrame();
    }
}
BENCHMARK(BM_PresentFrameFullKeyboard)->Unit(benchmark::kMicrosecond);

// The light thread's share of one frame to the keyboard in a host-driven
// mode: render the effect, then build and send the live colours.
void BM_RenderAndStreamOneFrame(benchmark::State& state) {
    KeyboardPage page;
    if (page.device == nullptr) {
        state.SkipWithError(page.error.c_str());
        return;
    }
    lighting::KeyboardPreview preview(1);
    devices::PreviewSettings settings;
    settings.mode = lighting::preview_mode::kAudio;
    settings.light.brightness = 4;
    settings.audio.audioMode = 1;
    preview.Publish(settings, true);
    devices::LightPreviewEngine& leds = page.device->Model().Preview();
    std::array<int32_t, lighting::kAudioBandLevels> levels{};
    uint32_t now = 0;
    std::array<uint8_t, devices::CommandQueue::kMaxFrameBytes> frame{};
    transport::CDeviceProtocol& protocol = page.device->Model().CommandProtocol();
    for (auto _ : state) {
        for (size_t b = 0; b < levels.size(); ++b)
            levels[b] = static_cast<int32_t>((now * 37 + b * 211) % 2000);
        preview.OnAudioLevels(levels);
        now += 16;
        preview.Pass(leds, now);
        preview.Pass(leds, now);  // the audio mode renders every second tick
        const size_t size = page.device->Keyboard().BuildLightFrame(frame);
        benchmark::DoNotOptimize(
            page.device->Keyboard().SendLightFrame(protocol, std::span(frame).first(size)));
    }
}
BENCHMARK(BM_RenderAndStreamOneFrame)->Unit(benchmark::kMicrosecond);

// The most steps a recording makes.
constexpr size_t kLongMacroSteps = 4000;

// A long recording on the macro page: 4,000 steps, alternating key presses
// and releases with mouse moves between.
std::vector<macros::MacroEvent> LongMacro() {
    std::vector<macros::MacroEvent> events;
    events.reserve(kLongMacroSteps);
    for (size_t i = 0; i < kLongMacroSteps; ++i) {
        macros::MacroEvent e;
        e.action = i % 2 == 0 ? "down" : "up";
        e.type = i % 8 < 6 ? 10 : 4;
        e.button = static_cast<uint8_t>(4 + i % 26);
        e.delayMs = static_cast<uint16_t>(i % 300);
        events.push_back(e);
    }
    return events;
}

macros::CMacroControlUI* MacroPage(KeyboardPage& page) {
    page.device->SetFunctionPage(devices::FunctionPage::Macros);
    if (auto* pages = dynamic_cast<ui::CTabLayoutUI*>(
            page.PaintManager().FindControl("device_function_switch")))
        pages->SelectItem(1);
    return page.device->GetMacroPanel();
}

// Showing a macro of 4,000 steps: the rows built, laid out and painted once.
void BM_MacroPanelFill4000Steps(benchmark::State& state) {
    KeyboardPage page;
    macros::CMacroControlUI* panel = page.device != nullptr ? MacroPage(page) : nullptr;
    if (panel == nullptr) {
        state.SkipWithError(page.error.empty() ? "no macro panel" : page.error.c_str());
        return;
    }
    const std::vector<macros::MacroEvent> events = LongMacro();
    ui::NullRenderEngine render;
    for (auto _ : state) {
        panel->ShowSteps(events);
        page.PaintManager().LayoutIfNeeded();
        page.PaintManager().Paint(render, {0, 0, 1000, 640});
    }
    state.counters["steps"] = static_cast<double>(panel->StepCount());
}
BENCHMARK(BM_MacroPanelFill4000Steps)->Unit(benchmark::kMillisecond);

// Scrolling through those 4,000 steps a line at a time, each position laid
// out and painted as the window would.
void BM_MacroPanelScroll4000Steps(benchmark::State& state) {
    KeyboardPage page;
    macros::CMacroControlUI* panel = page.device != nullptr ? MacroPage(page) : nullptr;
    if (panel == nullptr) {
        state.SkipWithError(page.error.empty() ? "no macro panel" : page.error.c_str());
        return;
    }
    panel->ShowSteps(LongMacro());
    auto* list = dynamic_cast<ui::CListUI*>(page.PaintManager().FindControl("macro_action_list"));
    page.PaintManager().LayoutIfNeeded();
    ui::NullRenderEngine render;
    int lines = 0;
    for (auto _ : state) {
        if (++lines % 2000 == 0)
            list->HomeUp();
        else
            list->LineDown();
        page.PaintManager().LayoutIfNeeded();
        page.PaintManager().Paint(render, {0, 0, 1000, 640});
    }
}
BENCHMARK(BM_MacroPanelScroll4000Steps)->Unit(benchmark::kMicrosecond);

}  // namespace
