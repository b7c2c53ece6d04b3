#pragma once

// CVoice6533ControlUI: the headset's equaliser and microphone panel. It only
// finds and sets its controls (by their layout names, on first use); the
// values live with the headset and its handlers (headset_audio_panels.h).
// With a control missing, a setter does nothing and a getter gives the
// stated default.

#include <string>
#include <string_view>

#include "ui/container.h"

namespace ui {
class CComboUI;
class COptionUI;
class CSliderUI;
}  // namespace ui

namespace audio::panels {

class CEqCurveUI;

inline constexpr std::string_view kVoice6533ControlClass = "Voice6533ControlUI";
inline constexpr std::string_view kVoice6533ControlTag = "Voice6533Control";

// Control names: the contract with the headset's layouts.
namespace name {
inline constexpr std::string_view kEqOptionPrefix = "6533_eq_option_";  // + 1 .. 13
inline constexpr std::string_view kCustomLayout = "custom_eq_option_layout";
inline constexpr std::string_view kBandSliderPrefix = "6533_eq_hz_slider_";  // + 0 .. 9
inline constexpr std::string_view kCustomNameEdit = "custom_eq_name_edit";
inline constexpr std::string_view kCustomNameCombo = "custom_eq_name_combo";
inline constexpr std::string_view kSaveButton = "hs_EQ_btn_save";
inline constexpr std::string_view kDeleteButton = "hs_EQ_btn_delete";
inline constexpr std::string_view kMicInOption = "6533_MicIn_option";
inline constexpr std::string_view kMicInSlider = "6533_MicIn_slider";
inline constexpr std::string_view kMonitorOption = "6533_MicMoniter_option";
inline constexpr std::string_view kMonitorSlider = "6533_MicMoniter_slider";
inline constexpr std::string_view kMagicEnableOption = "magic_enable_option";
inline constexpr std::string_view kMagicOptionLayout = "magic_option_layout";
inline constexpr std::string_view kMagicOptionPrefix = "magic_option_";  // + 1 .. 4
// Our own additions: the graph and the level read-outs.
inline constexpr std::string_view kEqCurve = "6533_eq_curve";
inline constexpr std::string_view kMicInValue = "6533_MicIn_value";
inline constexpr std::string_view kMonitorValue = "6533_MicMoniter_value";
}  // namespace name

// Height of one name in the custom equaliser list.
inline constexpr int kCustomNameItemHeight = 30;

class CVoice6533ControlUI : public ui::CHorizontalLayoutUI {
public:
    std::string_view GetClass() const override { return kVoice6533ControlClass; }

    // Selects equaliser option n (1..13) alone, without notifications; any
    // other n leaves none selected.
    void SelectEqOption(int n);
    int GetSelectedEqOption() const { return m_selectedEq; }
    void SetCustomLayoutEnabled(bool on);
    bool IsCustomLayoutEnabled();

    void SetBandValue(int band, int value);
    // -1 when the slider is missing (HasBand tells the two apart).
    int GetBandValue(int band);
    bool HasBand(int band);

    void SetMicInSelect(bool on);
    void SetMonitorSelect(bool on);
    void SetMicInLevel(int value);
    int GetMicInLevel();  // -1 when missing
    void SetMonitorLevel(int value);
    int GetMonitorLevel();  // -1 when missing
    // The read-outs beside the level sliders follow what the sliders show.
    void ShowLevels();

    void SetCustomName(std::string_view text);
    std::string GetCustomName();
    void AddCustomEqName(std::string_view text);
    int GetSelectedCustomEq();  // -1 when none or missing
    int GetCustomEqCount();     // 0 when missing
    std::string GetCustomEqNameAt(int index);
    void RemoveCustomEqAt(int index);
    void ClearCustomEqNames();
    // Selects item i without notification (-1: none) and empties the name edit.
    void SelectCustomEq(int index);

    // The graph follows the band sliders; a drag moves only the slider.
    void RefreshCurve();

private:
    ui::CControlUI* Find(std::string_view name);
    ui::COptionUI* Option(std::string_view name);
    ui::CSliderUI* Slider(std::string_view name);
    ui::CSliderUI* Band(int band);
    ui::CComboUI* NameCombo();

    int m_selectedEq = 0;
};

}  // namespace audio::panels
