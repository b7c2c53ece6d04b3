#pragma once

// CNorvalisKeyboardDevice: the keyboard's page and model. It holds the
// keyboard's profile and key list, shows them on the picture (captions,
// reassigned marks, the selected key) and on the system page, and keeps the
// keyboard in step: it reads the keyboard when it connects or asks to be read
// again, and writes the configuration record, the key tables and the macro
// image built by keyboard_payloads through keyboard_operations.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/keyboard/keyboard_operations.h"
#include "devices/keyboard/keyboard_payloads.h"
#include "devices/norvalis_usb_device.h"
#include "profiles/keyboard_profiledata.h"

namespace ui {
class COptionUI;
class CSliderUI;
}  // namespace ui

namespace devices::keyboard {

inline constexpr std::string_view kKeyboardClass = "NorvalisKeyboardDevice";
// The container of the keyboard's picture.
inline constexpr std::string_view kPictureName = "keyboard_device_key_light";
inline constexpr int kRepeatDelayOptions = 4;
inline constexpr int kPollingRateOptions = 4;
inline constexpr int kDefaultVoiceSensitivity = 20;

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

class CNorvalisKeyboardDevice : public CNorvalisUSBDevice {
public:
    CNorvalisKeyboardDevice();
    ~CNorvalisKeyboardDevice() override;

    std::string_view GetClass() const override { return kKeyboardClass; }

    // ---- The base's vocabulary ----
    void InitDevicePage() override;
    int LoadDeviceFiles() override;
    void SyncFromDevice() override;
    void RefreshFromDevice() override;
    void RefreshPowerStatus() override;
    int LoadCurrentProfile() override;
    void UpdatePage() override;
    void ApplyKeyLayer() override;
    void LoadDefaultProfile() override;
    std::vector<uint8_t> GetMacroList() override;
    void WriteKeyLayer(int page, CommandQueue::Done done = {}) override;
    int WriteMacros(std::span<const uint8_t> numbers, CommandQueue::Done done = {}) override;
    void WriteProfileSettings(const SettingsWrite& write, CommandQueue::Done done = {}) override;
    void BuildProfileLists() override;
    void SetFunctionPage(FunctionPage page) override;
    void SetLightParams(const profiles::LightModeRecord& record) override;
    void SetAudioLight(const profiles::AudioLightRecord& record) override;
    void SelectKey(int position) override;
    keys::CKeySetControlUI* GetKeyPanel() override;
    macros::CMacroControlUI* GetMacroPanel() override;
    void ApplyKeyPanel() override;
    void OnCapturedKey(uint16_t virtualKey, bool extended) override;
    // Stores `entry` as the selected key's functions, also into the profile,
    // and names the keys again.
    void SetKeyAssignment(const profiles::KeyAssignEntry& entry);

    // ---- The key list ----
    const std::vector<profiles::KeyAssignEntry>& GetKeyList() const override { return m_keys; }
    // Stores the list, also into the profile.
    void SetKeyList(const std::vector<profiles::KeyAssignEntry>& keys) override;
    // Writes `keys` (not the device's own list) to the keyboard: `done`
    // hears 1 when it took them, 0 when it is not attached or did not answer.
    void WriteKeyAssignments(std::vector<profiles::KeyAssignEntry> keys,
                             CommandQueue::Done done = {});
    bool IsFnEditing() const { return m_fnEdit; }
    void SetFnEditing(bool on);

    // ---- Captions and marks ----
    // The caption of a key code, in the user's language; empty when it has none.
    std::string CaptionOf(const profiles::KeyCode& code, bool fnLayer) const;
    void UpdateKeyCaption(int position, const std::string& text);
    void UpdateAllKeyCaptions() override;
    void MarkAllKeysDefault();
    void MarkReassignedKeys() override;
    // Whether the key at `position` may be assigned on the current page.
    bool IsKeyAssignable(int position) const override;

    // ---- The system page ----
    const profiles::KeyboardSystemRecord& GetSystemStages() const { return m_system; }
    void SetSystemStages(const profiles::KeyboardSystemRecord& system);
    void SetPollingRateOption(int value);
    void SetRepeatDelayOption(int value);
    void ShowRepeatDelayTime(int value);
    bool IsWinLockSelected();
    void SetWinLockOption(bool on);
    bool IsWinKeySelected();
    void SetWinKeyOption(bool on);
    bool IsSixKeySelected();
    void SetSixKeyOption(bool on);
    void SetRepeatRateSlider(int value);
    int GetRepeatRateSlider();
    void SetVoiceSensitivity(int value);
    int GetVoiceSensitivity();
    void ClearRepeatTestBox();
    void ApplyFnEditState();
    void SetFnOption(bool on);
    void OnSettingsControl(std::string_view name, int number) override;
    void RefreshTexts() override;

    // ---- Custom colours (the per-key light mode) ----
    // Stores the group in the state, the light settings and the profile.
    void SelectCustomGroup(int group);
    // Reads the current group's colours from the keyboard into the lights and
    // the profile, then writes them back. A failed read changes nothing.
    void ReadCustomColours(CommandQueue::Done done = {});
    // Writes the lights' colours as the current group; only in the per-key
    // mode (nothing to send otherwise).
    void WriteCustomColours(CommandQueue::Done done = {});
    // The profile's colours of its custom group, each scaled by its alpha, in
    // any mode (after a profile is applied).
    void WriteCustomColoursScaled(CommandQueue::Done done = {});
    // In the per-key mode: the light of `position` takes the current colour,
    // which is stored, saved and written.
    void PaintCustomKey(int position) override;
    // Every light takes the current colour (on) or black (off).
    void FillCustomColours(bool on);
    // The lights take the profile's custom group and are written.
    void ApplyCustomGroup();
    void ReloadCustomGroup();
    const std::vector<profiles::CustomColourRecord>& CustomColours() const {
        return m_customColours;
    }
    bool InCustomMode() const;

    // ---- What the keyboard says ----
    void OnDeviceEventCode(uint16_t code);
    const StateBlock& State() const { return m_state; }
    const ConfigRecord& LastRecord() const { return m_lastRecord; }
    const PositionMaps& Maps() const { return m_maps; }
    const DeviceTables& Tables() const { return m_tables; }
    const std::vector<std::string>& MacroNames() const { return m_macroNames; }
    const std::vector<int32_t>& LightModeValues() const { return m_lights.modeValues; }
    profiles::CKeyboardProfiledata& Profile() { return m_profile; }

    intptr_t HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

protected:
    profiles::CBasicProfiledata* ProfileData() override { return &m_profile; }
    void OnEventUsage(uint16_t usage, EventSlot slot) override;
    std::optional<std::array<uint8_t, 6>> ReadPowerStatus() override;
    void OnPowerStatus(const std::array<uint8_t, 6>& status) override;
    bool StreamsLightFrames() const override {
        return m_streamsFrames.load() && IsHostLighting() && CommandProtocol().IsOpen();
    }
    // Hands the preview what it draws from: the mode, the light settings, the
    // custom colours, the effect steps and the per-light effects.
    void PublishPreview() override;

public:
    // The light thread's: the current frame as the keyboard's live colours.
    size_t BuildLightFrame(std::span<uint8_t> out) override;
    bool SendLightFrame(transport::CDeviceProtocol& protocol,
                        std::span<const uint8_t> frame) override;

private:
    void InitDeviceLayout();
    // The device's number of the selected light mode, or -1.
    int CurrentModeValue() const;
    // The key panel stands where the key page's hint stands while no key is chosen.
    void ShowKeyPanel(bool show);
    ui::CControlUI* Find(std::string_view name) const;
    ui::COptionUI* Option(std::string_view name) const;
    void SelectOneOf(std::string_view prefix, int count, int chosen);
    std::string Text(std::string_view id) const;
    // Reads the keyboard on the command queue (the tables too, when asked),
    // takes what it said and then runs `then`, on the UI thread.
    void ReadKeyboard(RequestKind kind, bool withTables, std::function<void()> then);
    void TakeTables(const DeviceTables& tables);
    void TakeRecord(const std::optional<ActiveRecord>& active);
    void TakeCustomColours(std::span<const uint8_t> page, uint8_t group);
    void ApplyRecordState(const RecordState& read);
    void PostToPage(uint16_t code);
    void StoreSystemFromPage();
    void WriteColours(uint8_t group, bool scaleByAlpha, CommandQueue::Done done);
    void StoreCustomColours();

    profiles::CKeyboardProfiledata m_profile;
    StateBlock m_state;
    ConfigRecord m_lastRecord{};
    DeviceTables m_tables;
    PositionMaps m_maps{};
    // What the light thread streams with: a copy of the maps and key count
    // taken when the tables are read, and its own buffers.
    std::mutex m_streamMutex;
    PositionMaps m_streamMaps{};
    size_t m_streamKeyCount = 0;
    std::atomic<bool> m_streamsFrames{false};
    std::array<LedColour, kReactiveLights> m_streamLeds{};
    std::array<LightColour, kReactiveLights> m_streamLights{};
    ColourTable m_streamTable;
    std::vector<profiles::KeyAssignEntry> m_keys;
    profiles::KeyboardSystemRecord m_system;
    bool m_fnEdit = false;
    // Set by an event asking to be read again with a profile change.
    bool m_resyncWithProfile = false;
    std::vector<std::string> m_macroNames;
    LightLists m_lights;
    // One colour per light (red, green, blue, alpha).
    std::vector<profiles::CustomColourRecord> m_customColours;
};

// The keyboard's page class, as layouts name it.
std::span<const ui::ControlClass> KeyboardControlClasses();

}  // namespace devices::keyboard
