#pragma once

// CNorvalisMouseDevice: the mouse's page and model. It holds the mouse's
// profile, button list, DPI stages and system record, shows them on the
// picture and the settings pages, and keeps the mouse in step: it reads the
// mouse when it connects or asks to be read again, and writes the settings
// block, the button table and the macro image built by mouse_payloads
// through mouse_operations. The same page serves the mouse on its cable and
// through its receiver.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/mouse/mouse_operations.h"
#include "devices/mouse/mouse_payloads.h"
#include "devices/norvalis_usb_device.h"
#include "profiles/mouse_profiledata.h"

namespace ui {
class COptionUI;
}  // namespace ui
namespace shooting {
class CShootControlUI;
}  // namespace shooting

namespace devices::mouse {

inline constexpr std::string_view kMouseClass = "NorvalisMouseDevice";
inline constexpr int kStageControls = 5;
inline constexpr int kReportRateOptions = 5;

class CNorvalisMouseDevice : public CNorvalisUSBDevice {
public:
    CNorvalisMouseDevice();
    ~CNorvalisMouseDevice() override;

    std::string_view GetClass() const override { return kMouseClass; }

    // ---- The base's vocabulary ----
    void InitDevicePage() override;
    int LoadDeviceFiles() override;
    void PresentFrame() override;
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
    void SelectKey(int position) override;
    keys::CKeySetControlUI* GetKeyPanel() override;
    macros::CMacroControlUI* GetMacroPanel() override;
    // The shooting editor of the page; null where the layout has none.
    shooting::CShootControlUI* GetShootPanel();
    void ApplyKeyPanel() override;
    void MarkReassignedKeys() override;
    // What a button code does, in the user's language; empty when it has no name.
    std::string CaptionOf(const profiles::KeyCode& code) const;
    void OnSettingsControl(std::string_view sender, int number) override;
    void OnSettingsDrag(std::string_view sender, int number) override;

    // ---- DPI stages ----
    const std::vector<profiles::DpiStageRecord>& GetDpiStages() const { return m_stages; }
    // Stores the list, also into the profile.
    void SetDpiStages(const std::vector<profiles::DpiStageRecord>& stages);
    int GetActiveStage() const { return m_profile.GetActiveStage(); }
    // Stores the stage in the profile and selects only its select check.
    void SetActiveStage(int stage);
    bool GetStageEnabled(int stage);
    void SetStageEnabled(int stage, bool on);
    int GetStageSlider(int stage);
    // Shows slider value `value` for `stage`: the slider, the DPI in the
    // edit, and the active stage's look.
    void ShowStageValue(int stage, int value);
    // The colour of a stage as 0xRRGGBB; stored, shown, saved and written.
    void SetStageColour(int stage, uint32_t rgb);
    uint32_t GetStageColour(int stage) const;
    // The slider value of what the stage's edit holds.
    int ReadDpiEdit(int stage);
    const DeviceLimits& Limits() const { return m_limits; }

    // ---- System page ----
    const profiles::MouseSystemRecord& GetMouseSystem() const { return m_system; }
    void SetMouseSystem(const profiles::MouseSystemRecord& system);
    void SelectReportRate(int option);
    void SelectSettingsPage(int page);

    // ---- What the mouse says ----
    void OnDeviceEventCode(uint16_t code, EventSlot slot);
    uint8_t CurrentSlot() const { return m_slot; }
    const SettingsBlock& LastBlock() const { return m_lastBlock; }
    const ButtonMap& Buttons() const { return m_buttons; }
    const DeviceTables& Tables() const { return m_tables; }
    const std::vector<profiles::KeyAssignEntry>& GetKeyList() const override { return m_keys; }
    void SetKeyList(const std::vector<profiles::KeyAssignEntry>& keys) override;
    // The buttons' tips follow the macros' names.
    void UpdateAllKeyCaptions() override { MarkReassignedKeys(); }
    const std::vector<std::string>& MacroNames() const { return m_macroNames; }
    const std::vector<int32_t>& LightModeValues() const { return m_lights.modeValues; }
    profiles::CMouseProfiledata& Profile() { return m_profile; }
    // The screen size the settings block carries when a caller gives none.
    void SetScreenSize(int width, int height) override;

    intptr_t HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

protected:
    profiles::CBasicProfiledata* ProfileData() override { return &m_profile; }
    void OnEventUsage(uint16_t usage, EventSlot slot) override;
    std::optional<std::array<uint8_t, 6>> ReadPowerStatus() override;
    void OnPowerStatus(const std::array<uint8_t, 6>& status) override;
    // Hands the mouse's effects the mode, the lighting and the effect steps.
    void PublishPreview() override;

private:
    void InitDeviceLayout();
    ui::CControlUI* Find(std::string_view name) const;
    ui::COptionUI* Option(std::string_view name) const;
    ui::CControlUI* Numbered(std::string_view prefix, int n) const;
    std::string Text(std::string_view id) const;
    // Reads the mouse on the command queue (its limits and button table too,
    // when asked), takes what it said and then runs `then`, on the UI thread.
    void ReadMouse(RequestKind kind, bool withLimits, std::function<void()> then);
    // The limits and the button table; sets the sliders' and edits' ranges.
    void TakeTables(const DeviceTables& tables);
    // The current slot's block into the lighting and the active stage;
    // nothing changes when it was not read.
    void TakeBlock(const std::optional<ActiveBlock>& active);
    // Saves the profile and writes the block: every change of the page ends so.
    void Commit();
    // The stage list is at least `count` long.
    void ExtendStages(size_t count);
    void ApplyStageRanges();
    void OnEnableCheck(int stage);
    void ShowKeyPanel(bool show);
    // The picture stands beside every page but the macro and shooting editors.
    void ShowPictureColumn();
    size_t MacroCount();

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
    ui::CDeviceKeyButtonUI* m_logoButton = nullptr;
    int m_logoLight = -1;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_settingsPage = 0;
};

// The mouse's page class, as layouts name it.
std::span<const ui::ControlClass> MouseControlClasses();

}  // namespace devices::mouse
