#pragma once

// MouseModel: the program's model of the mouse. It holds the mouse's profile,
// button list, DPI stages and system record, and keeps the mouse in step: it
// reads the mouse when it connects or asks to be read again, and writes the
// settings block, the button table and the macro image built by
// mouse_payloads through mouse_operations, on the mouse's command queue. The
// same model serves the mouse on its cable and through its receiver.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/capabilities.h"
#include "devices/device_model.h"
#include "devices/mouse/mouse_operations.h"
#include "devices/mouse/mouse_payloads.h"
#include "profiles/mouse_profiledata.h"

namespace devices::mouse {

inline constexpr int kStageControls = 5;
inline constexpr int kReportRateOptions = 5;
// The brightest level of the mouse's lighting.
inline constexpr int kMaxBrightness = 4;

class MouseModel : public DeviceModel, public IKeyTables, public IMacroImage, public IDpiStages {
public:
    MouseModel();
    ~MouseModel() override;

    // ---- The device's vocabulary ----
    void SyncFromDevice(std::function<void()> then) override;
    void RefreshFromDevice(std::function<void()> then) override;
    int LoadCurrentProfile() override;
    void LoadDefaultProfile() override;
    int LoadDeviceFiles() override;
    void BuildProfileLists() override;
    void WriteProfileSettings(const SettingsWrite& write, CommandQueue::Done done = {}) override;
    // Stores the parameters, also into the profile.
    void SetLightParams(const profiles::LightModeRecord& record) override;

    // ---- IKeyTables ----
    const std::vector<profiles::KeyAssignEntry>& GetKeyList() const override { return m_keys; }
    void SetKeyList(const std::vector<profiles::KeyAssignEntry>& keys) override;
    bool ForgetMissingMacros() override;
    void WriteKeyLayer(int page, CommandQueue::Done done = {}) override;

    // ---- IMacroImage ----
    std::vector<uint8_t> GetMacroList() override;
    int WriteMacros(std::span<const uint8_t> numbers, CommandQueue::Done done = {}) override;

    // ---- IDpiStages ----
    const std::vector<profiles::DpiStageRecord>& GetDpiStages() const override { return m_stages; }
    void SetDpiStages(const std::vector<profiles::DpiStageRecord>& stages) override;
    int GetActiveStage() const override { return m_profile.GetActiveStage(); }
    int StageCount() const override { return kStageControls; }
    void SetStageColour(int stage, uint32_t rgb) override;
    uint32_t GetStageColour(int stage) const override;
    // Stores the stage in the profile; a number of no stage changes nothing.
    void SetActiveStage(int stage);
    // The stage list is at least `count` long.
    void ExtendStages(size_t count);
    // Stage `stage`'s slider value and its switch, into the list and the profile.
    void SetStageValue(int stage, int value);
    void SetStageEnabled(int stage, bool on);

    // ---- The system record ----
    const profiles::MouseSystemRecord& GetMouseSystem() const { return m_system; }
    void SetMouseSystem(const profiles::MouseSystemRecord& system);
    // Saves the profile and writes the block: every change of the settings
    // the mouse keeps ends so.
    void Commit();

    // ---- What the mouse said ----
    uint8_t CurrentSlot() const { return m_slot; }
    const SettingsBlock& LastBlock() const { return m_lastBlock; }
    const ButtonMap& Buttons() const { return m_buttons; }
    const DeviceTables& Tables() const { return m_tables; }
    const DeviceLimits& Limits() const { return m_limits; }
    const std::vector<std::string>& MacroNames() const { return m_macroNames; }
    const LightLists& Lights() const { return m_lights; }
    const std::vector<int32_t>& LightModeValues() const { return m_lights.modeValues; }
    profiles::CMouseProfiledata& Profile() { return m_profile; }
    // An event code of the mouse, as its event collection reports it (the
    // event thread hands it over on the UI thread).
    void OnEventCode(uint16_t code, EventSlot slot) override;

protected:
    profiles::CBasicProfiledata* ProfileData() override { return &m_profile; }
    void PublishPreview() override;
    void OnEventUsage(uint16_t usage, EventSlot slot) override;
    std::optional<std::array<uint8_t, 6>> ReadPowerStatus() override;

private:
    // Reads the mouse on the command queue (its limits and button table too,
    // when asked), takes what it said and then runs `then`, on the UI thread.
    void ReadMouse(RequestKind kind, bool withLimits, std::function<void()> then);
    // The limits and the button table.
    void TakeTables(const DeviceTables& tables);
    // The current slot's block into the lighting and the active stage;
    // nothing changes when it was not read.
    void TakeBlock(const std::optional<ActiveBlock>& active);
    size_t MacroCount() const;

    profiles::CMouseProfiledata m_profile;
    std::vector<profiles::KeyAssignEntry> m_keys;
    std::vector<profiles::DpiStageRecord> m_stages;
    profiles::MouseSystemRecord m_system;
    uint8_t m_slot = 0;
    SettingsBlock m_lastBlock{};
    DeviceTables m_tables;
    DeviceLimits m_limits;
    ButtonMap m_buttons{};
    std::vector<std::string> m_macroNames;
    LightLists m_lights;
};

}  // namespace devices::mouse
