#pragma once

// KeyboardModel: the program's model of the keyboard. It holds the keyboard's
// profile, key list, system settings and per-key colours, and keeps the
// keyboard in step: it reads the keyboard when it connects or asks to be
// read again, and writes the configuration record, the key tables, the macro
// image and the colour pages built by keyboard_payloads through
// keyboard_operations, on the keyboard's command queue. In the host-driven
// light modes it streams the renderer's frames to the keyboard.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/capabilities.h"
#include "devices/device_model.h"
#include "devices/keyboard/keyboard_operations.h"
#include "devices/keyboard/keyboard_payloads.h"
#include "profiles/keyboard_profiledata.h"

namespace devices::keyboard {

// The brightest level of the keyboard's lighting.
inline constexpr int kMaxBrightness = 4;  // speed: kMaxSpeed of the record

// The keyboard's light state as last read or set: the record's light bytes.
struct StateBlock {
    uint8_t activeSlot = 0;
    uint8_t mode = 0;
    uint8_t brightness = 0;
    uint8_t speed = 0;  // 0..4, larger is faster
    uint8_t direction = 0;
    uint8_t multiColour = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t zzccMode = 0;
    uint8_t customGroup = 0;
};

class KeyboardModel : public DeviceModel,
                      public IKeyTables,
                      public IMacroImage,
                      public ICustomColours {
public:
    KeyboardModel();
    ~KeyboardModel() override;

    // ---- The device's vocabulary ----
    void SyncFromDevice(std::function<void()> then) override;
    void RefreshFromDevice(std::function<void()> then) override;
    int LoadCurrentProfile() override;
    void LoadDefaultProfile() override;
    int LoadDeviceFiles() override;
    void BuildProfileLists() override;
    void WriteProfileSettings(const SettingsWrite& write, CommandQueue::Done done = {}) override;
    // Stores the parameters, also into the profile; a full red is stored as
    // the keyboard takes it.
    void SetLightParams(const profiles::LightModeRecord& record) override;

    // ---- IKeyTables ----
    const std::vector<profiles::KeyAssignEntry>& GetKeyList() const override { return m_keys; }
    void SetKeyList(const std::vector<profiles::KeyAssignEntry>& keys) override;
    bool ForgetMissingMacros() override;
    void WriteKeyLayer(int page, CommandQueue::Done done = {}) override;
    // Writes `keys` (not the model's own list) to the keyboard: `done` hears
    // 1 when it took them, 0 when it is not attached or did not answer.
    void WriteKeyAssignments(std::vector<profiles::KeyAssignEntry> keys,
                             CommandQueue::Done done = {});
    // Stores `entry` as key `position`'s functions, also into the profile.
    void SetKeyAssignment(int position, const profiles::KeyAssignEntry& entry);
    bool IsFnEditing() const { return m_fnEdit; }
    void SetFnEditing(bool on);

    // ---- IMacroImage ----
    std::vector<uint8_t> GetMacroList() override;
    int WriteMacros(std::span<const uint8_t> numbers, CommandQueue::Done done = {}) override;

    // ---- ICustomColours ----
    bool InCustomMode() const override;
    void SelectCustomGroup(int group) override;
    void ReloadCustomGroup() override;
    void FillCustomColours(bool on) override;
    void PaintCustomKey(int position) override;
    const std::vector<profiles::CustomColourRecord>& CustomColours() const override {
        return m_customColours;
    }
    // Reads the current group's colours from the keyboard into the lights and
    // the profile, then writes them back. A failed read changes nothing.
    void ReadCustomColours(CommandQueue::Done done = {});
    // Writes the lights' colours as the current group; only in the per-key
    // mode (nothing to send otherwise).
    void WriteCustomColours(CommandQueue::Done done = {});
    // The profile's colours of its custom group, each scaled by its alpha, in
    // any mode (after a profile is applied).
    void WriteCustomColoursScaled(CommandQueue::Done done = {});

    // ---- The system settings ----
    const profiles::KeyboardSystemRecord& GetSystemStages() const { return m_system; }
    void SetSystemStages(const profiles::KeyboardSystemRecord& system);
    // Stores the voice sensitivity of the audio modes into the lighting.
    void SetVoiceSensitivity(uint8_t value);

    // ---- What the keyboard said ----
    const StateBlock& State() const { return m_state; }
    const ConfigRecord& LastRecord() const { return m_lastRecord; }
    const PositionMaps& Maps() const { return m_maps; }
    const DeviceTables& Tables() const { return m_tables; }
    const std::vector<std::string>& MacroNames() const { return m_macroNames; }
    const LightLists& Lights() const { return m_lights; }
    const std::vector<int32_t>& LightModeValues() const { return m_lights.modeValues; }
    profiles::CKeyboardProfiledata& Profile() { return m_profile; }
    // True once after the keyboard asked to be read again with its profile:
    // the page takes back what it marked on the keys.
    bool TakeProfileReloaded() { return std::exchange(m_profileReloaded, false); }
    // An event code of the keyboard, as its event collection reports it (the
    // event thread hands it over on the UI thread).
    void OnEventCode(uint16_t code, EventSlot slot) override;
    bool StreamsLightFrames() const override {
        return m_streamsFrames.load() && IsHostLighting() && CommandProtocol().IsOpen();
    }
    // The light thread's: the current frame as the keyboard's live colours.
    size_t BuildLightFrame(std::span<uint8_t> out) override;
    // The command queue's.
    bool SendLightFrame(transport::CDeviceProtocol& protocol,
                        std::span<const uint8_t> frame) override;

protected:
    profiles::CBasicProfiledata* ProfileData() override { return &m_profile; }
    void PublishPreview() override;
    void OnEventUsage(uint16_t usage, EventSlot slot) override;
    std::optional<std::array<uint8_t, 6>> ReadPowerStatus() override;

private:
    // Reads the keyboard on the command queue (the tables too, when asked),
    // takes what it said and then runs `then`, on the UI thread.
    void ReadKeyboard(RequestKind kind, bool withTables, std::function<void()> then);
    void TakeTables(const DeviceTables& tables);
    void TakeRecord(const std::optional<ActiveRecord>& active);
    void TakeCustomColours(std::span<const uint8_t> page, uint8_t group);
    void ApplyRecordState(const RecordState& read);
    void WriteColours(uint8_t group, bool scaleByAlpha, CommandQueue::Done done);
    void StoreCustomColours();
    // The device's number of the selected light mode, or -1.
    int CurrentModeValue() const;

    profiles::CKeyboardProfiledata m_profile;
    StateBlock m_state;
    ConfigRecord m_lastRecord{};
    DeviceTables m_tables;
    PositionMaps m_maps{};
    // What the light thread streams with: a copy of the maps and key count
    // taken when the tables are read, and its own buffers.
    platform::Mutex m_streamMutex;
    PositionMaps m_streamMaps GUARDED_BY(m_streamMutex){};
    size_t m_streamKeyCount GUARDED_BY(m_streamMutex) = 0;
    std::atomic<bool> m_streamsFrames{false};
    std::array<LedColour, kReactiveLights> m_streamLeds{};
    std::array<LightColour, kReactiveLights> m_streamLights{};
    ColourTable m_streamTable;
    std::vector<profiles::KeyAssignEntry> m_keys;
    profiles::KeyboardSystemRecord m_system;
    bool m_fnEdit = false;
    // Set by an event asking to be read again with a profile change.
    bool m_resyncWithProfile = false;
    bool m_profileReloaded = false;
    std::vector<std::string> m_macroNames;
    LightLists m_lights;
    // One colour per light (red, green, blue, alpha).
    std::vector<profiles::CustomColourRecord> m_customColours;
};

}  // namespace devices::keyboard
