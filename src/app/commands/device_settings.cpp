/*
 * Routes the settings pages' controls and page tabs to whichever device is current, doing nothing
 * when there is none. Dragging the DPI control reaches the device as Dragging, other settings
 * changes as Chosen, and a tab is turned into a function page by its name.
 */
#include "app/commands/device_settings.h"

#include <array>

#include "ui/controls.h"

namespace commands {

void DeviceSettings::Bind(routing::Router& router) {
    for (routing::RouteTarget target :
         {routing::RouteTarget::MouseSettings, routing::RouteTarget::KeyboardSettings}) {
        router.Bind(target, [this](const routing::Routed& r) { OnControl(r); });
    }
    router.Bind(routing::RouteTarget::MouseDpiDrag, [this](const routing::Routed& r) {
        if (devices::CNorvalisUSBDevice* device = m_window.CurrentDevice())
            device->OnSettingsControl(r.sender, r.number, devices::SettingsChange::Dragging);
    });
    router.Bind(routing::RouteTarget::PageTab, [this](const routing::Routed& r) { OnPageTab(r); });
    // The key repeat test box's own button: the page that has it empties it.
    router.Bind(routing::RouteTarget::ResetRepeat,
                [this](const routing::Routed& r) { OnControl(r); });
}

std::optional<devices::FunctionPage> PageOfTab(std::string_view tab) {
    // Pages 1 to 8, in the order the tabs are numbered.
    static constexpr std::array<std::string_view, 8> kTabs = {
        "deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
        "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};
    // The page number is the tab's place in kTabs plus one, so "deng_Op_tab" gives page 1 and
    // "Virtual7.1_Op_tab" page 8; any other name gives no page.
    for (size_t i = 0; i < kTabs.size(); ++i) {
        if (kTabs[i] == tab)
            return static_cast<devices::FunctionPage>(i + 1);
    }
    return std::nullopt;
}

void DeviceSettings::OnPageTab(const routing::Routed& routed) {
    // The tab that was left says so too; only the one chosen counts.
    if (routed.notify != nullptr) {
        auto* tab = dynamic_cast<ui::COptionUI*>(routed.notify->pSender);
        if (tab != nullptr && !tab->IsSelected())
            return;
    }
    // A name that is not a page tab, or no current device, leaves the page as it is.
    const std::optional<devices::FunctionPage> page = PageOfTab(routed.sender);
    devices::CNorvalisUSBDevice* device = m_window.CurrentDevice();
    if (page && device != nullptr)
        device->SetFunctionPage(*page);
}

void DeviceSettings::OnControl(const routing::Routed& routed) {
    if (devices::CNorvalisUSBDevice* device = m_window.CurrentDevice())
        device->OnSettingsControl(routed.sender, routed.number, devices::SettingsChange::Chosen);
}

}  // namespace commands
