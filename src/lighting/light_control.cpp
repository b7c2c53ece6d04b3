/*
 * Implements the lighting panel by finding its controls by name anywhere under the panel and
 * reading or writing them; each setter does nothing, and each getter returns a fixed fallback,
 * when its control is absent from the layout. SetModeList fills the mode combo. ShowLightSettings
 * and SelectMode change the selection and then call ApplyModeControls, which resets the panel's
 * groups and then enables, shows or leaves each one as the mode table for the device kind and the
 * selected mode says. Audio settings are kept in a stored record, so fields the panel does not
 * show survive a read back. The one registration entry lets the layout builder create the panel
 * from its tag.
 */
#include "lighting/light_control.h"

#include <array>

#include "lighting/light_modes.h"
#include "platform/trace.h"
#include "ui/controls.h"
#include "ui/list.h"

namespace lighting {

namespace {

// Names of controls in the panel's layout. Every lookup compares them with a control's name, so a
// name changed in the layout but not here makes that control's setter do nothing and its getter
// return the fallback.
constexpr std::string_view kModeCombo = "light_combo_modeSelect";
constexpr std::string_view kBrightness = "deng_light_slider";
constexpr std::string_view kSpeed = "deng_speed_slider";
constexpr std::string_view kRed = "deng_edit_R";
constexpr std::string_view kGreen = "deng_edit_G";
constexpr std::string_view kBlue = "deng_edit_B";
constexpr std::string_view kPalette = "deng_Color_Pallet";
constexpr std::string_view kColourButton = "deng_colordp_btn";
constexpr std::string_view kMultiColour = "deng_7color_check";
constexpr std::string_view kDirectionOne = "deng_FXL_check";
constexpr std::string_view kDirectionZero = "deng_FXR_check";
constexpr std::string_view kZzccCombo = "light_combo_ZZCCmodeSelect";
constexpr std::string_view kCustomCombo = "light_combo_custommodeSelect";
constexpr std::string_view kAudioCombo = "light_combo_audiomodeSelect";
constexpr std::string_view kAudioSeven = "deng_7audiocolor_check";
constexpr std::string_view kAudioBackground = "audio_BkColor_check";
constexpr std::string_view kAudioForeground = "audio_FgColor_check";
constexpr std::string_view kAudioRed = "deng_audioedit_R";
constexpr std::string_view kAudioGreen = "deng_audioedit_G";
constexpr std::string_view kAudioBlue = "deng_audioedit_B";
constexpr std::string_view kAudioPalette = "deng_audioColor_Pallet";
constexpr std::string_view kAudioButton = "deng_audiocolordp_btn";
constexpr std::string_view kColourTabs = "light_color_tablayout";
// Height given to each item of the mode combo when the list is built.
constexpr int kModeItemHeight = 30;
// In this audio mode the audio colours are not used.
constexpr int kAudioModeWithoutColour = 3;

}  // namespace

// ---- Controls ----

ui::CControlUI* CLightControlUI::Find(std::string_view name) {
    // The predicate stops the search at the first control whose name matches, so with duplicate
    // names the first one FindInTree reaches wins; nullptr when none matches.
    return ui::FindInTree(this, [name](ui::CControlUI* c) { return c->GetName() == name; });
}
ui::CComboUI* CLightControlUI::Combo(std::string_view name) {
    // nullptr both when the name is missing and when it names a control of another type.
    return dynamic_cast<ui::CComboUI*>(Find(name));
}
ui::COptionUI* CLightControlUI::Option(std::string_view name) {
    return dynamic_cast<ui::COptionUI*>(Find(name));
}
void CLightControlUI::Enable(std::string_view name, bool on) {
    // A group is switched with everything in it: the library's containers
    // do not pass their state on, and a control of a switched-off group
    // must neither look nor act enabled.
    ui::CControlUI* group = Find(name);
    if (group == nullptr)
        return;
    // The predicate always returns false, so the walk never stops at a match and reaches every
    // control FindInTree visits under the group.
    ui::FindInTree(group, [on](ui::CControlUI* c) {
        c->SetEnabled(on);
        return false;
    });
}
void CLightControlUI::Show(std::string_view name, bool on) {
    if (ui::CControlUI* c = Find(name))
        c->SetVisible(on);
}
std::string CLightControlUI::EditText(std::string_view name) {
    ui::CControlUI* c = Find(name);
    // A missing control reads as an empty string.
    return c != nullptr ? c->GetText() : std::string();
}
void CLightControlUI::SetEditText(std::string_view name, const std::string& text) {
    if (ui::CControlUI* c = Find(name))
        c->SetText(text);
}

// ---- Modes ----

void CLightControlUI::SetModeList(std::span<const std::string> names,
                                  std::span<const uint8_t> visible, int maxBrightness,
                                  int maxSpeed) {
    if (ui::CComboUI* modes = Combo(kModeCombo)) {
        // The old items are removed first, so calling this again replaces the list rather than
        // adding to it.
        modes->RemoveAll();
        for (size_t i = 0; i < names.size(); ++i) {
            ui::CListLabelElementUI* item = modes->AddItem(names[i], names[i], true);
            if (item == nullptr)
                continue;
            item->SetFixedHeight(kModeItemHeight);
            // An item past the end of `visible` is hidden: with three names and visible {1, 0},
            // item 0 shows and items 1 and 2 are hidden. Hidden items keep their place, so a combo
            // index stays the mode number GetMode hands to the mode table.
            item->SetVisible(i < visible.size() && visible[i] != 0);
        }
    }
    if (auto* b = dynamic_cast<ui::CProgressUI*>(Find(kBrightness)))
        b->SetMaxValue(maxBrightness);
    if (auto* s = dynamic_cast<ui::CProgressUI*>(Find(kSpeed)))
        s->SetMaxValue(maxSpeed);
}

void CLightControlUI::SelectMode(int index) {
    if (ui::CComboUI* modes = Combo(kModeCombo))
        modes->SelectItem(index < modes->GetCount() ? index : -1, false, false);
    ApplyModeControls();
}

int CLightControlUI::GetMode() {
    ui::CComboUI* modes = Combo(kModeCombo);
    return modes != nullptr ? modes->GetCurSel() : -1;
}

void CLightControlUI::ApplyModeControls() {
    // The reset every mode starts from.
    Show("lightcustom_layout", false);
    Show("deng_same_mode", false);
    Enable("deng_fx_layout", true);
    Show("deng_speed_layout", true);
    Show("light_combo_ZZCCmodeSelectLayout", false);
    Enable("light_color_layout", true);
    Show("light_combo_AudiomodeSelectLayout", false);
    if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(Find(kColourTabs)))
        tabs->SelectItem(0);
    Enable("lighteffect_layout", true);

    const ModeControls c = ModeControlsOf(m_kind, GetMode());
    // Use::Keep leaves the group as the reset above left it. For example, a mode whose direction
    // is Keep leaves deng_fx_layout enabled.
    auto apply = [&](std::string_view name, Use use) {
        if (use != Use::Keep)
            Enable(name, use == Use::On);
    };
    // The whole colour area first, then the groups inside it.
    apply("light_color_layout", c.colourLayout);
    apply(kMultiColour, c.multiColour);
    apply("deng_color_layout", c.colour);
    apply("colorpallet_layout", c.palette);
    apply("deng_light_layout", c.brightness);
    apply("deng_speed_layout", c.speed);
    apply("deng_fx_layout", c.direction);
    Show("deng_speed_layout", c.speedLayoutShown);
    Show("light_combo_ZZCCmodeSelectLayout", c.zzccShown);
    Show("lightcustom_layout", c.customShown);
    Show("light_combo_AudiomodeSelectLayout", c.audioModeShown);
    // The same-mode group appears only when the mode allows it and SetSameModeFlag has stored a
    // nonzero flag.
    Show("deng_same_mode", c.sameModeShown && m_sameMode != 0);
    if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(Find(kColourTabs)))
        tabs->SelectItem(c.colourTab);
    // The first text of the mode's pair labels the option that a nonzero direction flag selects;
    // the second labels the one that zero selects.
    if (ui::COptionUI* one = Option(kDirectionOne))
        one->SetText(c.directionTexts.first);
    if (ui::COptionUI* zero = Option(kDirectionZero))
        zero->SetText(c.directionTexts.second);
}

void CLightControlUI::ShowLightSettings(const profiles::LightModeRecord& record) {
    // The mode is selected before the values are filled, and ApplyModeControls runs last, so the
    // enabled groups match the record's mode rather than the previous one. An out-of-range item
    // selects none.
    if (ui::CComboUI* modes = Combo(kModeCombo))
        modes->SelectItem(record.selectItem < modes->GetCount() ? record.selectItem : -1, false,
                          false);
    SetBrightness(record.brightness);
    SetSpeed(record.speed);
    SetRed(std::to_string(record.red));
    SetGreen(std::to_string(record.green));
    SetBlue(std::to_string(record.blue));
    // The RGB edits hold the record's channels as decimal text, and the same three channels,
    // combined by Argb, set both the palette and the colour button.
    const uint32_t colour = Argb(record.red, record.green, record.blue);
    SetPaletteColour(colour);
    SetColourButton(colour);
    SetMultiColour(record.multiColour != 0);
    SetZzccMode(record.zzccLedMode);
    SetDirection(record.direction);
    ApplyModeControls();
}

void CLightControlUI::SetSameModeFlag(uint8_t flag) {
    // The flag only decides whether deng_same_mode is shown, so the controls are reapplied
    // straight away.
    m_sameMode = flag;
    ApplyModeControls();
}

// ---- Values ----

void CLightControlUI::SetBrightness(int v) {
    if (auto* s = dynamic_cast<ui::CProgressUI*>(Find(kBrightness)))
        s->SetValue(v);
}
int CLightControlUI::GetBrightness() {
    auto* s = dynamic_cast<ui::CProgressUI*>(Find(kBrightness));
    // A missing slider reads as 0, as does the speed slider below.
    return s != nullptr ? s->GetValue() : 0;
}
void CLightControlUI::SetSpeed(int v) {
    if (auto* s = dynamic_cast<ui::CProgressUI*>(Find(kSpeed)))
        s->SetValue(v);
}
int CLightControlUI::GetSpeed() {
    auto* s = dynamic_cast<ui::CProgressUI*>(Find(kSpeed));
    return s != nullptr ? s->GetValue() : 0;
}
void CLightControlUI::SetRed(const std::string& text) {
    SetEditText(kRed, text);
}
void CLightControlUI::SetGreen(const std::string& text) {
    SetEditText(kGreen, text);
}
void CLightControlUI::SetBlue(const std::string& text) {
    SetEditText(kBlue, text);
}
std::string CLightControlUI::GetRed() {
    return EditText(kRed);
}
std::string CLightControlUI::GetGreen() {
    return EditText(kGreen);
}
std::string CLightControlUI::GetBlue() {
    return EditText(kBlue);
}

void CLightControlUI::SetPaletteColour(uint32_t argb) {
    if (auto* p = dynamic_cast<ui::CColorPaletteUI*>(Find(kPalette)))
        p->SetSelectColor(argb);
    SetColourButton(argb);
}
uint32_t CLightControlUI::GetPaletteColour() {
    auto* p = dynamic_cast<ui::CColorPaletteUI*>(Find(kPalette));
    // A missing palette reads as opaque black.
    return p != nullptr ? p->GetSelectColor() : 0xFF000000u;
}
uint32_t CLightControlUI::GetPresetColour(int n) {
    // Preset buttons are found by number: n = 3 looks for "color_option_3". Its background colour
    // is the preset, and a missing button gives 0.
    ui::CControlUI* b = Find("color_option_" + std::to_string(n));
    return b != nullptr ? b->GetBkColor() : 0;
}
void CLightControlUI::SetColourButton(uint32_t argb) {
    if (ui::CControlUI* b = Find(kColourButton))
        b->SetBkColor(argb);
}
void CLightControlUI::SetMultiColour(bool on) {
    if (ui::COptionUI* o = Option(kMultiColour))
        o->Selected(on, false);
}
bool CLightControlUI::GetMultiColour() {
    ui::COptionUI* o = Option(kMultiColour);
    return o != nullptr && o->IsSelected();
}
void CLightControlUI::SetDirection(int flag) {
    if (ui::COptionUI* one = Option(kDirectionOne))
        one->Selected(flag != 0, false);
    if (ui::COptionUI* zero = Option(kDirectionZero))
        zero->Selected(flag == 0, false);
}
void CLightControlUI::SetZzccMode(int index) {
    // Same rule as the mode combo: an index at or past the item count selects no item.
    if (ui::CComboUI* c = Combo(kZzccCombo))
        c->SelectItem(index < c->GetCount() ? index : -1, false, false);
}
int CLightControlUI::GetZzccMode() {
    ui::CComboUI* c = Combo(kZzccCombo);
    return c != nullptr ? c->GetCurSel() : -1;
}
void CLightControlUI::SetCustomGroup(int group) {
    if (ui::CComboUI* c = Combo(kCustomCombo))
        c->SelectItem(group < c->GetCount() ? group : -1, false, false);
}
int CLightControlUI::GetCustomGroup() {
    ui::CComboUI* c = Combo(kCustomCombo);
    return c != nullptr ? c->GetCurSel() : -1;
}

// ---- Audio light settings ----

void CLightControlUI::ShowAudioColour(uint8_t red, uint8_t green, uint8_t blue) {
    SetEditText(kAudioRed, std::to_string(red));
    SetEditText(kAudioGreen, std::to_string(green));
    SetEditText(kAudioBlue, std::to_string(blue));
    const uint32_t colour = Argb(red, green, blue);
    if (auto* p = dynamic_cast<ui::CColorPaletteUI*>(Find(kAudioPalette)))
        p->SetSelectColor(colour);
    if (ui::CControlUI* b = Find(kAudioButton))
        b->SetBkColor(colour);
}

void CLightControlUI::SetAudioLightInfo(const profiles::AudioLightRecord& record) {
    ui::CComboUI* mode = Combo(kAudioCombo);
    ui::COptionUI* seven = Option(kAudioSeven);
    ui::COptionUI* background = Option(kAudioBackground);
    ui::COptionUI* foreground = Option(kAudioForeground);
    if (mode == nullptr || seven == nullptr || background == nullptr || foreground == nullptr) {
        // A layout without the audio controls: nothing to show them on.
        platform::Trace(" SetAudioLightInfo control is NULL");
        return;
    }
    // The record is stored only after the check, so a failed call leaves the previous record in
    // place. GetAudioLightInfo starts from the stored record, which keeps the colour of the type
    // not on show.
    m_audio = record;
    mode->SelectItem(record.audioMode < mode->GetCount() ? record.audioMode : -1, false, false);
    seven->Selected(record.sevenColour != 0, false);
    // A nonzero colour type shows the foreground colour and zero the background. The edits,
    // palette and button hold only one of the two colours at a time.
    const bool fore = record.colourType != 0;
    foreground->Selected(fore, false);
    background->Selected(!fore, false);
    if (fore)
        ShowAudioColour(record.foregroundRed, record.foregroundGreen, record.foregroundBlue);
    else
        ShowAudioColour(record.backgroundRed, record.backgroundGreen, record.backgroundBlue);
    // Every other mode enables the colour groups, including a record mode that lies past the
    // combo's items.
    const bool colours = record.audioMode != kAudioModeWithoutColour;
    Enable("light_audiocolor_layout", colours);
    Enable("audiocolorpallet_layout", colours);
}

profiles::AudioLightRecord CLightControlUI::GetAudioLightInfo(bool takeButtonColour) {
    ui::CComboUI* mode = Combo(kAudioCombo);
    ui::COptionUI* seven = Option(kAudioSeven);
    ui::COptionUI* background = Option(kAudioBackground);
    ui::COptionUI* foreground = Option(kAudioForeground);
    if (mode == nullptr || seven == nullptr || background == nullptr || foreground == nullptr) {
        platform::Trace("GetAudioLightInfo control is NULL");
        // Without the controls, the stored record comes back unchanged.
        return m_audio;
    }
    // No selection (-1) is stored as mode 0.
    m_audio.audioMode = static_cast<uint8_t>(std::max(mode->GetCurSel(), 0));
    m_audio.sevenColour = seven->IsSelected() ? 1 : 0;
    // The stored type changes only when the option for the other type is selected. A stored 0
    // becomes 1 if the foreground option is selected; a stored nonzero type becomes 0 if the
    // background option is selected and 1 otherwise.
    m_audio.colourType = m_audio.colourType == 0 ? (foreground->IsSelected() ? 1 : 0)
                                                 : (background->IsSelected() ? 0 : 1);
    // Only when asked, the button's colour is split into its channels and written to the colours
    // of the current type. The other type's colours keep what SetAudioLightInfo stored.
    if (takeButtonColour) {
        if (ui::CControlUI* button = Find(kAudioButton)) {
            const uint32_t c = button->GetBkColor();
            if (m_audio.colourType != 0) {
                m_audio.foregroundRed = RedOf(c);
                m_audio.foregroundGreen = GreenOf(c);
                m_audio.foregroundBlue = BlueOf(c);
            } else {
                m_audio.backgroundRed = RedOf(c);
                m_audio.backgroundGreen = GreenOf(c);
                m_audio.backgroundBlue = BlueOf(c);
            }
        } else {
            platform::Trace("GetLightAudioColor control is NULL");
        }
    }
    return m_audio;
}

uint32_t CLightControlUI::GetAudioPresetColour(int n) {
    // Same naming as the light presets: n = 2 looks for "audiocolor_option_2", and a missing
    // button gives 0.
    ui::CControlUI* b = Find("audiocolor_option_" + std::to_string(n));
    return b != nullptr ? b->GetBkColor() : 0;
}

uint32_t CLightControlUI::GetAudioPaletteColour() {
    auto* p = dynamic_cast<ui::CColorPaletteUI*>(Find(kAudioPalette));
    return p != nullptr ? p->GetSelectColor() : 0xFF000000u;
}

// ---- Registration ----

namespace {

// The one class this file gives the builder: the LightControl tag creates a CLightControlUI.
constexpr std::array<ui::ControlClass, 1> kClasses = {{
    {{}, kLightControlTag, &ui::CreateControlOf<CLightControlUI>},
}};

}  // namespace

std::span<const ui::ControlClass> LightControlClasses() {
    // The array is static, so the returned span stays valid for the life of the program.
    return kClasses;
}

}  // namespace lighting
