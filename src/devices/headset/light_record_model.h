#pragma once

// LightRecordModel: what the headset's and the mousepad's models share. Both
// keep their lighting as one 21-byte record in their settings memory, have
// their light colours computed on the host by their renderer, and report
// their status in six bytes. A kind adds its profile data and what else it
// has (the headset its audio and its LED reports, the mousepad its
// information block).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/device_model.h"
#include "devices/headset/headset_payloads.h"
#include "profiles/basic_profiledata.h"

namespace devices::headset {

class LightRecordModel : public DeviceModel {
public:
    explicit LightRecordModel(catalog::DeviceKind kind);

    // ---- The device's vocabulary ----
    // The profile, then the device's own record bytes (read once), then the
    // light thread.
    void SyncFromDevice(std::function<void()> then) override;
    void RefreshFromDevice(std::function<void()> then) override;
    // Loads the profile file and its lighting (nothing is sent).
    int LoadCurrentProfile() override;
    void LoadDefaultProfile() override;
    int LoadDeviceFiles() override;
    void BuildProfileLists() override;
    void WriteProfileSettings(const SettingsWrite& write, CommandQueue::Done done = {}) override;
    // Stores the parameters, also into the profile.
    void SetLightParams(const profiles::LightModeRecord& record) override;

    // ---- The lighting state ----
    // Reads the device's record on the command queue; `then` hears on the UI
    // thread whether it was read. On a failure the record stays as it was.
    void ReadLightState(RequestKind kind, std::function<void(bool read)> then);
    const LightStateRecord& LightState() const { return m_state; }
    const LightStateRecord& PreviousLightState() const { return m_previousState; }
    const LightLists& Lights() const { return m_lights; }
    const std::vector<int32_t>& LightModeValues() const { return m_lights.modeValues; }

protected:
    // The kind's profile data (it owns it).
    virtual profiles::CBasicProfiledata& LightProfile() = 0;
    profiles::CBasicProfiledata* ProfileData() final { return &LightProfile(); }

    // Reads the record once, keeping the bytes the device holds of its own
    // (slot, direction, the rest past the colour), and puts the profile's
    // lighting over it, so the first change writes them back unchanged;
    // then runs `then` on the UI thread (at once when not attached).
    void TakeDeviceRecord(std::function<void()> then);

    void OnEventUsage(uint16_t usage, EventSlot slot) override;
    std::optional<std::array<uint8_t, 6>> ReadPowerStatus() override;
    // Hands the renderer the record's mode and speed, the lighting, the
    // effect steps and the per-light list.
    void PublishPreview() override;

private:
    LightStateRecord m_state;
    LightStateRecord m_previousState;
    LightLists m_lights;
};

}  // namespace devices::headset
