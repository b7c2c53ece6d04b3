// One lighting change on the keyboard's page taken all the way: the light
// settings into the profile, the profile file written, the device state
// reloaded and the configuration record sent to the simulated keyboard in its
// three exchanges (begin, write, end). The page is the skin's own, headless.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "controls/picture_controls.h"
#include "devices/keyboard/norvalis_keyboard_device.h"
#include "keys/key_set_control.h"
#include "lighting/light_control.h"
#include "profiles/panel/device_profile_ui.h"
#include "sim/simulated_device.h"
#include "support/ui_harness.h"
#include "ui/builder.h"
#include "ui/resource_manager.h"

namespace {

namespace fs = std::filesystem;

// Builder callback for the keyboard page: each skin tag is offered to the five control class
// tables in the listed order, and the first table that knows the tag builds the control.
class PageTags : public ui::IDialogBuilderCallback {
public:
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view tag) override {
        for (std::span<const ui::ControlClass> classes :
             {devices::keyboard::KeyboardControlClasses(), keys::KeySetControlClasses(),
              lighting::LightControlClasses(), controls::PictureControlClasses(),
              profiles::DeviceProfileClasses()}) {
            // A null result means this table does not know the tag, so the next table is tried;
            // nullptr is returned only when none of the five knows it.
            if (auto c = ui::CreateByTag(classes, tag))
                return c;
        }
        return nullptr;
    }
};

void BM_LightingChangeToKeyboard(benchmark::State& state) {
    // mkdtemp overwrites the trailing XXXXXX of the string in place, so afterwards `pattern` holds
    // the name of the folder it created.
    std::string pattern = (fs::temp_directory_path() / "quillon-bench-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path root = pattern;
    // The data home points into the fresh folder, so the profile files written in the loop land
    // there and are deleted with it at the end.
    fs::create_directories(root / "data");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("QUILLON_PROGRAM_DIR", QUILLON_BENCH_PROGRAM_DIR, 1);
    {
        // The harness, window and skin live only inside this block, so they are all released
        // before the folder is removed below.
        testsupport::UiHarness harness;
        ui::CPaintManagerUI::SetResourcePath(std::string(QUILLON_BENCH_PROGRAM_DIR) + "/skin/");
        // The skin's status is checked only after the window and page are built, so the skip paths
        // still pass through the teardown at the end of the block.
        const platform::Status skin = ui::CResourceManager::GetInstance()->LoadResource("res.xml");
        auto window = harness.CreateWindow(
            R"(<Window size="1000,640"><VerticalLayout name="holder"/></Window>)", nullptr,
            {1000, 640});
        PageTags tags;
        ui::CDialogBuilder builder;
        // Without a window the builder is never called; an error Result takes its place so `built`
        // has one type on both paths.
        auto built =
            window
                ? builder.Create("XML_DEVICE_KEYBOARD", &tags, &window->GetPaintManager())
                : platform::Result<std::unique_ptr<ui::CControlUI>>(platform::Error{"no window"});
        // Null when building failed or when the page's root control is not a keyboard device.
        auto* device = built
                           ? dynamic_cast<devices::keyboard::CNorvalisKeyboardDevice*>(built->get())
                           : nullptr;
        auto served = sim::SimulatedDevice::Serve(sim::KeyboardModel(), root / "kb.sock");
        if (!skin) {
            state.SkipWithError(skin.error().message.c_str());
        } else if (device == nullptr || !served) {
            state.SkipWithError("no keyboard page or simulated keyboard");
        } else {
            device->SetManager(&window->GetPaintManager(), nullptr, false);
            device->SetCurrentProfileName("bench");
            device->Configure(
                devices::DevicePageSetup::ForKind(catalog::Kind(catalog::DeviceKind::Keyboard)));
            // Ownership of the page moves to the holder layout; `device` stays valid because the
            // holder now owns the same object.
            dynamic_cast<ui::CContainerUI*>(window->FindControl("holder"))->Add(std::move(*built));
            device->CommandProtocol().Connect(transport::ConnectionMode::Cable,
                                              (*served)->CommandPath());
            // The keyboard's state is read once here, so every timed pass starts from the
            // simulator's settings.
            device->SyncFromDevice();
            device->StopLightThread();
            int step = 0;
            for (auto _ : state) {
                profiles::LightModeRecord record = device->GetLightParams();
                // Brightness cycles through 0 to 4 (steps 0..5 give 0,1,2,3,4,0), so consecutive
                // passes never write the same value.
                record.brightness = static_cast<uint8_t>(step++ % 5);
                device->SetLightParams(record);
                device->SaveProfileData();
                device->LoadDeviceFiles();
                // A result of 1 counts as the keyboard accepting the record; any other value skips
                // the benchmark and ends the loop.
                if (device->WriteProfileSettings(devices::SettingsWrite{}) != 1) {
                    state.SkipWithError("the keyboard did not take the record");
                    break;
                }
            }
            device->CommandProtocol().Disconnect();
        }
        window.reset();
        ui::CResourceManager::GetInstance()->Release();
    }
    // The error_code overload keeps a failed removal from throwing out of the benchmark.
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_LightingChangeToKeyboard)->Unit(benchmark::kMillisecond);

}  // namespace
