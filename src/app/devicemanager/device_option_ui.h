#pragma once

// CDeviceOptionUI: one device's item in the device selector. It shows the
// device's icon and name, selects the device's page, and runs the timers
// that keep the device read, its picture animated and its link and battery
// watched while it is connected.

#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/device_catalog.h"
#include "devices/norvalis_usb_device.h"
#include "platform/message_loop.h"
#include "ui/builder.h"
#include "ui/container.h"
#include "ui/controls.h"

namespace devicemanager {

inline constexpr std::string_view kDeviceOptionClass = "DeviceOption";

// Timers of a selector item.
inline constexpr uintptr_t kTimerPresentFrame = 1000;
inline constexpr uintptr_t kTimerSync = 1001;
inline constexpr uintptr_t kTimerRefresh = 1002;
inline constexpr uintptr_t kTimerPowerStatus = 1005;
inline constexpr uintptr_t kTimerLink = 1007;
// Asks again whether a device newly on its receiver answers.
inline constexpr uintptr_t kTimerLinkProbe = 1010;

inline constexpr uint32_t kPresentFramePeriodMs = 50;
inline constexpr uint32_t kFirstFrameDelayMs = 5;
inline constexpr uint32_t kSyncDelayMs = 500;
inline constexpr uint32_t kSyncRetryMs = 3000;
inline constexpr uint32_t kPowerFirstMs = 50;
inline constexpr uint32_t kPowerPeriodMs = 5000;
inline constexpr uint32_t kLinkFirstMs = 2000;
inline constexpr uint32_t kLinkPeriodMs = 3000;
inline constexpr int kLinkProbeAttempts = 26;
inline constexpr uint32_t kLinkProbeIntervalMs = 50;

// The icon pair and name text of a device kind; `changes` is false where the
// kind leaves the item as it is.
struct DeviceIcons {
    std::string normal;  // ends in "_normal.png"
    std::string selected;
    std::string synchroNormal;
    std::string synchroSelected;
    std::string nameText;
    bool changes = true;
};
// By the item's kind code (the device type, or 4 and 5 for kinds the
// selector knows but the program does not serve).
DeviceIcons IconsForKind(int kind, int variant);

class CDeviceOptionUI : public ui::CHorizontalLayoutUI, public devices::ISelectorItem {
public:
    CDeviceOptionUI();
    ~CDeviceOptionUI() override;

    std::string_view GetClass() const override { return kDeviceOptionClass; }

    // Named children; null until the layout is built.
    ui::COptionUI* SelectOption();
    ui::COptionUI* SynchroOption();
    ui::CLabelUI* NameLabel();

    void SetKind(catalog::DeviceType kind, int variant);
    catalog::DeviceType GetKind() const { return m_kind; }
    int GetVariant() const { return m_variant; }
    const DeviceIcons& Icons() const { return m_icons; }

    // The synchronise option chooses between the two icon pairs; setting it
    // never notifies.
    void SetSynchronised(bool on);
    bool IsSynchronised();

    void SetPowerSwitchName(std::string name) { m_powerSwitchName = std::move(name); }
    const std::string& GetPowerSwitchName() const { return m_powerSwitchName; }
    void SetPowerPageIndex(int index) { m_powerPageIndex = index; }
    int GetPowerPageIndex() const { return m_powerPageIndex; }

    // The item's own visible flag (the window being hidden does not change it).
    void SetShown(bool shown);
    bool IsShown() const { return m_shown; }
    bool IsItemSelected();

    bool IsLinked() const { return m_linked; }
    void SetLinked(bool linked) { m_linked = linked; }

    void LinkDevice(devices::CNorvalisUSBDevice* device);
    devices::CNorvalisUSBDevice* GetDevice() const { return m_device; }

    // Where the item asks to be shown or hidden, and under which number.
    void SetMainWindow(platform::WindowHandle window, int selectorIndex) {
        m_mainWindow = window;
        m_selectorIndex = selectorIndex;
    }
    int GetSelectorIndex() const { return m_selectorIndex; }
    // The picture is back on screen: its frames, resting while nobody saw
    // it, start again at once.
    void PresentSoon();
    void RefreshSoon(uint32_t delayMs) override;
    void OnLinkChecked(bool alive) override;
    // After a move to the receiver: asks whether the device answers, up to
    // `attempts` times 50 ms apart, then reads its power status.
    void StartLinkProbe(int attempts);
    void StopLinkProbe();
    // The device went away: the link questions it was asked are never
    // answered now, and nothing waits for them.
    void ForgetLinkQuestions();
    bool IsLinkProbing() const { return m_probesLeft > 0; }
    // Whether a link check was asked and its answer has not come yet.
    bool AwaitsLinkAnswer() const {
        return m_syncAwaitsLink || m_linkAwaitsLink || m_probeAwaitsLink;
    }

    void DoEvent(ui::TEventUI& event) override;

private:
    void ApplyIcons();
    void AskMainWindow(bool show);
    void OnPresentFrame();
    void RunFramesEvery(uint32_t ms);
    void StopFrames();
    void OnSync();
    void FinishSync(bool onReceiver);
    void OnRefresh();
    void OnPowerStatus();
    // Whether the device's status is read now and then: it has a battery or
    // charges a phone.
    bool WatchesPowerStatus() const;
    void OnLink();
    void OnLinkProbe();
    bool OnOpenReceiver() const;

    catalog::DeviceType m_kind = catalog::DeviceType::None;
    int m_variant = 0;
    DeviceIcons m_icons;
    std::string m_powerSwitchName;
    bool m_shown = true;
    int m_powerPageIndex = -1;
    bool m_linked = false;
    devices::CNorvalisUSBDevice* m_device = nullptr;
    platform::WindowHandle m_mainWindow = platform::kNoWindow;
    int m_selectorIndex = -1;
    // What waits for the answer of a link check.
    bool m_syncAwaitsLink = false;
    // The frames stopped because nobody sees the picture; PresentSoon starts
    // them again.
    bool m_framesResting = false;
    // The frame timer's period while it runs (a frame repeats it, not sets it).
    uint32_t m_framesEveryMs = 0;
    bool m_linkAwaitsLink = false;
    int m_probesLeft = 0;
    bool m_probeAwaitsLink = false;
};

// The selector's control classes: "CDeviceOptionUI" (tag "DeviceOption") and
// "CMpDevicePowerUI" (tag "MpDevicePower").
std::span<const ui::ControlClass> SelectorControlClasses();

}  // namespace devicemanager
