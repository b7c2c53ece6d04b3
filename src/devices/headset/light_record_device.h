#pragma once

// CLightRecordDevice: what the headset and the mousepad share. Both keep
// their lighting as one 21-byte record in their settings memory, have their
// light colours computed on the host by the light engine (their renderer),
// show a profile panel and a lighting panel, and report their status in six
// bytes. A kind adds its own page (its picture's name, its panels) and what
// else it has (the headset its audio and its LED reports).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/device_catalog.h"
#include "devices/headset/headset_payloads.h"
#include "devices/norvalis_usb_device.h"
#include "profiles/basic_profiledata.h"
#include "profiles/panel/device_profile_ui.h"

namespace devices::headset {

class CLightRecordDevice : public CNorvalisUSBDevice {
public:
    explicit CLightRecordDevice(catalog::DeviceKind kind);
    ~CLightRecordDevice() override;

    // ---- The base's vocabulary ----
    int LoadDeviceFiles() override;
    void RefreshFromDevice() override;
    void RefreshPowerStatus() override;
    // Loads the profile file and its lighting (nothing is sent).
    int LoadCurrentProfile() override;
    void UpdatePage() override;
    void LoadDefaultProfile() override;
    void WriteProfileSettings(const SettingsWrite& write, CommandQueue::Done done = {}) override;
    void BuildProfileLists() override;
    void SetLightParams(const profiles::LightModeRecord& record) override;

    // ---- The lighting state ----
    // Reads the device's record on the command queue; `then` hears on the UI
    // thread whether it was read. On a failure the record stays as it was.
    void ReadLightState(RequestKind kind, std::function<void(bool read)> then);
    const LightStateRecord& LightState() const { return m_state; }
    const LightStateRecord& PreviousLightState() const { return m_previousState; }
    const std::vector<int32_t>& LightModeValues() const { return m_lights.modeValues; }
    const std::vector<std::string>& LightModeNames() const { return m_lights.modeNames; }

    // ---- Threads ----
    void StartPreviewThread();
    void StopPreviewThread();

protected:
    // The kind's profile data (it owns it).
    virtual profiles::CBasicProfiledata& LightProfile() = 0;
    profiles::CBasicProfiledata* ProfileData() final { return &LightProfile(); }
    const catalog::KindRow& Row() const { return m_row; }
    ui::CControlUI* Find(std::string_view name) const;

    // The page's part both kinds have: the picture in `pictureName`, the
    // profile panel and the lighting panel. False when the page has no
    // picture (nothing else is set up then).
    bool InitLightingPage(std::string_view pictureName, profiles::ProfilePageKind profileKind,
                          int panelKind);
    // Reads the record once, keeping the bytes the device holds of its own
    // (slot, direction, the rest past the colour), and puts the profile's
    // lighting over it, so the first change writes them back unchanged;
    // then runs `then` on the UI thread (at once when not attached).
    void TakeDeviceRecord(std::function<void()> then);

    void OnEventUsage(uint16_t usage, EventSlot slot) override;
    std::optional<std::array<uint8_t, 6>> ReadPowerStatus() override;
    void OnPowerStatus(const std::array<uint8_t, 6>& status) override;
    // Hands the light engine the record's mode and speed, the lighting, the
    // effect steps and the per-light list.
    void PublishPreview() override;

private:
    const catalog::KindRow& m_row;
    LightStateRecord m_state;
    LightStateRecord m_previousState;

    std::vector<std::string> m_macroNames;
    LightLists m_lights;
};

}  // namespace devices::headset
