#pragma once

// CNorvalisKeyboardDevice: the keyboard's page. It shows the keyboard's model
// (KeyboardModel) on the picture (captions, reassigned marks, the chosen key)
// and on the system page, and turns what the user does on them into the
// model's calls.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "devices/key_device_page.h"
#include "devices/keyboard/keyboard_model.h"

namespace keys {
class CKeySetControlUI;
}  // namespace keys
namespace ui {
class COptionUI;
}  // namespace ui

namespace devices::keyboard {

inline constexpr std::string_view kKeyboardClass = "NorvalisKeyboardDevice";
// The container of the keyboard's picture.
inline constexpr std::string_view kPictureName = "keyboard_device_key_light";
inline constexpr int kRepeatDelayOptions = 4;
inline constexpr int kPollingRateOptions = 4;
inline constexpr int kDefaultVoiceSensitivity = 20;

class CNorvalisKeyboardDevice : public CKeyDevicePage, public IKeyCapture {
public:
    CNorvalisKeyboardDevice();

    std::string_view GetClass() const override { return kKeyboardClass; }
    KeyboardModel& Keyboard() { return static_cast<KeyboardModel&>(Model()); }
    const KeyboardModel& Keyboard() const { return static_cast<const KeyboardModel&>(Model()); }

    // ---- The page's vocabulary ----
    void InitDevicePage() override;
    void UpdatePage() override;
    void SetFunctionPage(FunctionPage page) override;
    void RefreshTexts() override;
    void OnSettingsControl(std::string_view name, int number, SettingsChange change) override;

    // ---- IKeyPage ----
    void SelectKey(int position) override;
    bool IsKeyAssignable(int position) const override;
    void ApplyKeyPanel() override;
    void UpdateAllKeyCaptions() override;

    // ---- IKeyCapture ----
    void OnCapturedKey(uint16_t virtualKey, bool extended) override;

    // ---- Captions and marks ----
    // The caption of a key code, in the user's language; empty when it has none.
    std::string CaptionOf(const profiles::KeyCode& code, bool fnLayer) const;
    void UpdateKeyCaption(int position, const std::string& text);
    void MarkAllKeysDefault();

    // ---- The system page ----
    void SetPollingRateOption(int value);
    void SetRepeatDelayOption(int value);
    void ShowRepeatDelayTime(int value);
    void SetVoiceSensitivity(int value);
    int GetVoiceSensitivity();
    void ClearRepeatTestBox();
    // The custom group chosen on the lighting panel: shown there and kept.
    void SelectCustomGroup(int group);

private:
    bool IsOptionSelected(std::string_view name) const;
    void SetOption(std::string_view name, bool on);
    void SelectOneOf(std::string_view prefix, int count, int chosen);
    void ApplyFnEditState();
    // Stores `entry` as the chosen key's functions and names the keys again.
    void SetKeyAssignment(const profiles::KeyAssignEntry& entry);
    void StoreSystem(const profiles::KeyboardSystemRecord& system);
};

}  // namespace devices::keyboard
