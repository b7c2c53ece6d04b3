#pragma once

// DeviceManager: the device kinds the window shows and the devices behind
// them. It builds each kind's page, selector item and power item, runs
// discovery, follows devices across plugging and unplugging, moves a wireless
// device between its cable and its receiver, keeps the selector and the
// "no device" notice in step, and says which device is the current one.
// It reaches the window only through its host.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/devicemanager/device_activity.h"
#include "app/devicemanager/device_list.h"
#include "app/devicemanager/discovery.h"
#include "app/devicemanager/hid_scanner.h"
#include "catalog/device_catalog.h"
#include "routing/window_part.h"
#include "ui/base.h"

namespace ui {
class CControlUI;
}
namespace devices {
class CNorvalisUSBDevice;
}

namespace devicemanager {

class CDeviceOptionUI;
class CMpDevicePowerUI;

// What the device manager needs of the window besides a Part's context.
class IDeviceManagerHost : public routing::IWindowContext {
public:
    // Builds a layout file with the window's control factory.
    virtual std::unique_ptr<ui::CControlUI> BuildLayout(std::string_view file) = 0;
    // The window's own active flag (a picture is repainted only while it is set).
    virtual bool IsWindowActive() const = 0;
    // A device arrived: the window refreshes its notice and comes to the front.
    virtual void OnDeviceArrived() = 0;
};

struct DeviceManagerOptions {
    // Where discovery looks for devices; null: the HID channel (hidraw nodes
    // and simulated devices).
    IHidScanner* scanner = nullptr;
    // False: no discovery thread runs; the owner drives the passes on the UI
    // thread with RunDiscoveryPass (tests on the virtual clock).
    bool discoveryThread = true;
};

class DeviceManager final : public routing::IWindowPart {
public:
    DeviceManager(IDeviceManagerHost& host, DeviceManagerOptions options);
    ~DeviceManager() override;
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    void Bind(routing::Router& router) override;
    // Builds the kinds whose pages stand before any device, then starts discovery.
    void OnWindowInit() override;
    void OnWindowDestroy() override;
    void OnLanguageChanged() override;

    // One discovery pass on the UI thread (when no discovery thread runs);
    // false once enumeration has failed.
    bool RunDiscoveryPass();
    const DeviceList& Devices() const { return m_deviceList; }

    // A kind's device object, selector item and power item; null until the
    // kind's UI is built.
    devices::CNorvalisUSBDevice* DeviceOf(catalog::DeviceKind kind) const;
    CDeviceOptionUI* SelectorItemOf(catalog::DeviceKind kind) const;
    CMpDevicePowerUI* PowerItemOf(catalog::DeviceKind kind) const;
    devices::CNorvalisUSBDevice* CurrentDevice() const { return m_currentDevice; }
    bool AnyItemVisible() const;
    // Whether the "no device" notice says that a supported device is there
    // that this user may not open, and how to fix that.
    bool AccessBlocked() const { return m_accessBlocked; }
    // What synchronised lighting was last offered (at least two visible items).
    bool SynchronisationOffered() const { return m_syncOffered; }
    // What the window shows of the devices' work.
    const DeviceActivity& Activity() const { return m_activity; }

    // What the devices hear of the window. Pages built later hear the last word.
    void SetHostLighting(bool on);
    void SetWindowActive(bool active);
    // The screen's size in pixels, which some devices keep in their settings.
    void SetScreenSize(ui::UiSize size);
    void SetWindowShown(bool shown);
    void ClearPowerStatusPause();
    // After the system slept: attach and detach were not acted on meanwhile,
    // and the kernel may have enumerated the devices anew. Every device is
    // opened again on what the list holds now, or let go.
    void RecheckDevices();

private:
    class DiscoverySink;
    struct KindUi {
        devices::CNorvalisUSBDevice* device = nullptr;
        CDeviceOptionUI* selector = nullptr;
        CMpDevicePowerUI* power = nullptr;
    };

    void StartDiscovery();
    void ShowAccessNotice(bool blocked);
    bool BuildKindUi(catalog::DeviceKind kind, const DeviceEntry& entry);
    void RemoveKindUis();
    void OnAttach(size_t index);
    void OnDetach(size_t index);
    void AttachCommand(size_t index, const DeviceEntry& entry, catalog::DeviceKind kind);
    // Tells the user what the kind's device has to say, once.
    void ShowDeviceNotice(catalog::DeviceKind kind);
    // Moves the kind's device to the link of `target`, a command entry of it.
    void SwitchConnection(catalog::DeviceKind kind, const DeviceEntry& target);
    void StopLinkChecks(catalog::DeviceKind kind);
    void ShowItem(catalog::DeviceKind kind, bool visible, bool select);
    void HideItem(catalog::DeviceKind kind);
    void OnShowSelectorItem(uintptr_t wParam, intptr_t lParam);
    void OnDeviceSelect(const routing::Routed& routed);
    void OnDeviceStep(const routing::Routed& routed);
    void OnSynchroniseOption(const routing::Routed& routed);
    const KindUi* UiOf(catalog::DeviceKind kind) const;

    IDeviceManagerHost& m_host;
    DeviceManagerOptions m_options;
    // Before the devices: their queues report to it until they go.
    DeviceActivity m_activity{m_host};
    DeviceList m_deviceList;
    std::array<KindUi, catalog::kKindCount> m_kindUis{};
    devices::CNorvalisUSBDevice* m_currentDevice = nullptr;
    bool m_syncOffered = false;
    // The last word the devices had of the window.
    bool m_hostLighting = true;
    bool m_windowShown = true;
    ui::UiSize m_screenSize{};
    std::unique_ptr<IHidScanner> m_ownScanner;
    std::unique_ptr<IHidChangeSource> m_ownChanges;
    std::unique_ptr<IDiscoverySink> m_discoverySink;
    std::unique_ptr<Discovery> m_discovery;
    bool m_accessBlocked = false;
    // Tasks discovery posts to the UI thread run only while this lives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace devicemanager
