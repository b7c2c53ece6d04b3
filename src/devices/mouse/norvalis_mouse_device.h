#pragma once

// CNorvalisMouseDevice: the mouse's page. It shows the mouse's model
// (MouseModel) on the picture and its settings pages (buttons, DPI stages,
// report rate, pointer, shooting) and turns what the user does on them into
// the model's calls. The same page serves the mouse on its cable and through
// its receiver.

#include <span>
#include <string>
#include <string_view>

#include "devices/key_device_page.h"
#include "devices/mouse/mouse_model.h"

namespace keys {
class CKeySetControlUI;
}  // namespace keys
namespace ui {
class COptionUI;
}  // namespace ui

namespace devices::mouse {

inline constexpr std::string_view kMouseClass = "NorvalisMouseDevice";

class CNorvalisMouseDevice : public CKeyDevicePage {
public:
    CNorvalisMouseDevice();

    std::string_view GetClass() const override { return kMouseClass; }
    MouseModel& Mouse() { return static_cast<MouseModel&>(Model()); }
    const MouseModel& Mouse() const { return static_cast<const MouseModel&>(Model()); }

    // ---- The page's vocabulary ----
    void InitDevicePage() override;
    void UpdatePage() override;
    void SetFunctionPage(FunctionPage page) override;
    void RefreshTexts() override { MarkReassignedKeys(); }
    void OnSettingsControl(std::string_view sender, int number, SettingsChange change) override;

    // ---- IKeyPage ----
    void SelectKey(int position) override;
    bool IsKeyAssignable(int /*position*/) const override { return true; }
    void ApplyKeyPanel() override;
    // Also the buttons' tips: what each does now.
    void MarkReassignedKeys() override;
    // The buttons' tips follow the macros' names.
    void UpdateAllKeyCaptions() override { MarkReassignedKeys(); }

    // What a button code does, in the user's language; empty when it has no name.
    std::string CaptionOf(const profiles::KeyCode& code) const;
    void SelectSettingsPage(int page);

private:
    ui::CControlUI* Numbered(std::string_view prefix, int n) const;
    // The picture stands beside every page but the macro and shooting editors.
    void ShowPictureColumn();
    // The sliders' and edits' ranges, from the limits the mouse gave.
    void ApplyStageRanges();
    bool GetStageEnabled(int stage) const;
    // Shows the stage on or off: its switch, and its own controls.
    void ShowStageEnabled(int stage, bool on);
    int GetStageSlider(int stage) const;
    // Shows slider value `value` for `stage`: the slider, the DPI in the
    // edit, and the active stage's look.
    void ShowStageValue(int stage, int value);
    // Selects only the active stage's select check.
    void ShowActiveStage(int stage);
    // The slider value of what the stage's edit holds.
    int ReadDpiEdit(int stage) const;
    void SelectReportRate(int option);

    int m_settingsPage = 0;
};

}  // namespace devices::mouse
