#pragma once

// A kind's page built from the installed skin into a test window, as the
// program builds it: the skin's resources and English texts loaded, the page
// configured as the device manager configures it, then placed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/devicemanager/light_renderers.h"
#include "catalog/device_catalog.h"
#include "devices/norvalis_usb_device.h"
#include "support/settle.h"
#include "support/ui_harness.h"
#include "ui/builder.h"
#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace devicetest {

// The power item a page reports to: what it was last told, and how often.
class PowerItem : public ui::CControlUI, public devices::IPowerItem {
public:
    void SetWirelessCapable(bool) override {}
    void SetStatus(std::span<const uint8_t, 6> status) override {
        std::copy(status.begin(), status.end(), shown.begin());
        ++calls;
    }
    std::array<uint8_t, 6> shown{};
    int calls = 0;
};

// The command interface's identity of a device type in the supported-device table.
inline catalog::DeviceIdentity CommandIdentity(catalog::DeviceType type) {
    for (const catalog::DeviceIdentity& id : catalog::kSupportedDevices) {
        if (id.type == type && id.role == catalog::InterfaceRole::Command)
            return id;
    }
    return {};
}

// Loads the skin's resources and texts (released again by the fixture's
// TearDown through ReleaseSkin).
inline void LoadSkin() {
    ::setenv("QUILLON_PROGRAM_DIR", QUILLON_TEST_PROGRAM_DIR, 1);
    ui::CPaintManagerUI::SetResourcePath(std::string(QUILLON_SKIN_DIR) + "/");
    ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
    ASSERT_TRUE(resources->LoadResource("res.xml"));
    ASSERT_TRUE(resources->LoadLanguage("lan_en.xml"));
}

inline void ReleaseSkin() {
    ui::CResourceManager::GetInstance()->Release();
    ::unsetenv("QUILLON_PROGRAM_DIR");
}

// Builds the page `layout` names into a new window and configures it with
// `setup` (`profileName`, when not empty, is made the current profile first),
// with the renderer the program gives its kind.
// Fails the test, leaving `device` null, when anything does not build.
template <typename Device>
void BuildPage(testsupport::UiHarness& harness, ui::IDialogBuilderCallback& tags,
               std::string_view layout, const devices::DevicePageSetup& setup,
               std::string_view profileName, std::unique_ptr<testsupport::TestWindow>& window,
               Device*& device) {
    device = nullptr;
    std::string error;
    window = harness.CreateWindow(
        R"(<Window size="1000,640"><VerticalLayout name="holder"/></Window>)", &error, {1000, 640});
    ASSERT_NE(window, nullptr) << error;
    ui::CPaintManagerUI& pm = window->GetPaintManager();
    ui::CDialogBuilder builder;
    auto built = builder.Create(std::string(layout), &tags, &pm);
    ASSERT_TRUE(built) << built.error().message;
    auto* made = dynamic_cast<Device*>(built->get());
    ASSERT_NE(made, nullptr) << "the skin's page is the kind's own class";
    // As the device manager does it: configured, then placed.
    made->SetManager(&pm, nullptr, false);
    if (!profileName.empty())
        made->Model().SetCurrentProfileName(std::string(profileName));
    made->Configure(setup);
    made->Model().SetLightRenderer(devicemanager::MakeLightRenderer(setup.kind));
    auto* holder = dynamic_cast<ui::CContainerUI*>(window->FindControl("holder"));
    ASSERT_NE(holder, nullptr);
    holder->Add(std::move(*built));
    pm.LayoutIfNeeded();
    device = made;
}

// The return code a write's outcome reports, once the device's queue is done.
// `write` is handed the outcome to pass on.
template <typename Device, typename Write>
int Outcome(testsupport::UiHarness& harness, Device& device, Write write) {
    int code = -999;
    write([&code](int c) { code = c; });
    testsupport::Settle(harness.Loop(), device);
    return code;
}

}  // namespace devicetest
