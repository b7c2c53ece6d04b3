/*
 * Reads and writes the equaliser and microphone panel's controls by their layout names, without
 * notifications. Every access searches the panel's subtree afresh and casts the hit to the
 * expected control type, so a missing or wrongly typed control gives null and the caller does
 * nothing or returns its default. A band change redraws the curve, and a level change rewrites
 * both numeric read-outs.
 */
#include "audio/panels/voice6533_control.h"

#include <string>

#include "audio/panels/eq_curve.h"
#include "audio/panels/eq_presets.h"
#include "ui/controls.h"
#include "ui/list.h"

namespace audio::panels {

namespace {

std::string Numbered(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

// A container is switched with everything in it: the library's containers do
// not pass their state on, and a control of a switched-off group must neither
// look nor act enabled.
void EnableTree(ui::CControlUI* root, bool on) {
    // Returning false never ends the search, so each control walked is switched.
    ui::FindInTree(root, [on](ui::CControlUI* c) {
        c->SetEnabled(on);
        return false;
    });
}

}  // namespace

ui::CControlUI* CVoice6533ControlUI::Find(std::string_view name) {
    return ui::FindInTree(this, [name](ui::CControlUI* c) { return c->GetName() == name; });
}
ui::COptionUI* CVoice6533ControlUI::Option(std::string_view name) {
    return dynamic_cast<ui::COptionUI*>(Find(name));
}
// A control with the right name but another type casts to null and counts as missing.
ui::CSliderUI* CVoice6533ControlUI::Slider(std::string_view name) {
    return dynamic_cast<ui::CSliderUI*>(Find(name));
}
// Bands outside 0..kBandCount-1 are refused before any search; band 3 looks for
// "6533_eq_hz_slider_3".
ui::CSliderUI* CVoice6533ControlUI::Band(int band) {
    if (band < 0 || band >= kBandCount)
        return nullptr;
    return Slider(Numbered(name::kBandSliderPrefix, band));
}
ui::CComboUI* CVoice6533ControlUI::NameCombo() {
    return dynamic_cast<ui::CComboUI*>(Find(name::kCustomNameCombo));
}

// Clearing every option first keeps at most one selected; n = 0 or 14 clears them all and records
// 0, and an n in range is recorded even when its option is absent.
void CVoice6533ControlUI::SelectEqOption(int n) {
    for (int i = 1; i <= kCustomEqOption; ++i) {
        if (ui::COptionUI* o = Option(Numbered(name::kEqOptionPrefix, i)))
            o->Selected(false, false);
    }
    if (n >= 1 && n <= kCustomEqOption) {
        if (ui::COptionUI* o = Option(Numbered(name::kEqOptionPrefix, n)))
            o->Selected(true, false);
        m_selectedEq = n;
    } else {
        m_selectedEq = 0;
    }
}

void CVoice6533ControlUI::SetCustomLayoutEnabled(bool on) {
    if (ui::CControlUI* layout = Find(name::kCustomLayout))
        EnableTree(layout, on);
}

bool CVoice6533ControlUI::IsCustomLayoutEnabled() {
    ui::CControlUI* layout = Find(name::kCustomLayout);
    return layout != nullptr && layout->IsEnabled();
}

// The curve is redrawn only when the slider exists, after its value has changed.
void CVoice6533ControlUI::SetBandValue(int band, int value) {
    if (ui::CSliderUI* s = Band(band)) {
        s->SetValue(value);
        RefreshCurve();
    }
}

int CVoice6533ControlUI::GetBandValue(int band) {
    ui::CSliderUI* s = Band(band);
    return s != nullptr ? s->GetValue() : -1;
}

bool CVoice6533ControlUI::HasBand(int band) {
    return Band(band) != nullptr;
}

void CVoice6533ControlUI::SetMicInSelect(bool on) {
    if (ui::COptionUI* o = Option(name::kMicInOption))
        o->Selected(on, false);
}

void CVoice6533ControlUI::SetMonitorSelect(bool on) {
    if (ui::COptionUI* o = Option(name::kMonitorOption))
        o->Selected(on, false);
}

// Both read-outs are rewritten even when this slider is missing, each from its own slider.
void CVoice6533ControlUI::SetMicInLevel(int value) {
    if (ui::CSliderUI* s = Slider(name::kMicInSlider))
        s->SetValue(value);
    ShowLevels();
}

int CVoice6533ControlUI::GetMicInLevel() {
    ui::CSliderUI* s = Slider(name::kMicInSlider);
    return s != nullptr ? s->GetValue() : -1;
}

void CVoice6533ControlUI::SetMonitorLevel(int value) {
    if (ui::CSliderUI* s = Slider(name::kMonitorSlider))
        s->SetValue(value);
    ShowLevels();
}

int CVoice6533ControlUI::GetMonitorLevel() {
    ui::CSliderUI* s = Slider(name::kMonitorSlider);
    return s != nullptr ? s->GetValue() : -1;
}

// A read-out is written only when both it and its slider exist; its text is the slider's integer
// value, so 42 shows as "42".
void CVoice6533ControlUI::ShowLevels() {
    const std::pair<std::string_view, std::string_view> pairs[] = {
        {name::kMicInSlider, name::kMicInValue}, {name::kMonitorSlider, name::kMonitorValue}};
    for (const auto& [slider, label] : pairs) {
        ui::CSliderUI* s = Slider(slider);
        ui::CControlUI* l = Find(label);
        if (s != nullptr && l != nullptr)
            l->SetText(std::to_string(s->GetValue()));
    }
}

void CVoice6533ControlUI::SetCustomName(std::string_view text) {
    if (ui::CControlUI* edit = Find(name::kCustomNameEdit))
        edit->SetText(text);
}

std::string CVoice6533ControlUI::GetCustomName() {
    ui::CControlUI* edit = Find(name::kCustomNameEdit);
    return edit != nullptr ? edit->GetText() : std::string();
}

void CVoice6533ControlUI::AddCustomEqName(std::string_view text) {
    ui::CComboUI* combo = NameCombo();
    if (combo == nullptr)
        return;
    // Names the user typed are shown as they are, never looked up as text ids.
    ui::CListLabelElementUI* item = combo->AddItem(text, text, false);
    // The row height is set only when the combo gave back an item.
    if (item != nullptr)
        item->SetFixedHeight(kCustomNameItemHeight);
}

int CVoice6533ControlUI::GetSelectedCustomEq() {
    ui::CComboUI* combo = NameCombo();
    return combo != nullptr ? combo->GetCurSel() : -1;
}

int CVoice6533ControlUI::GetCustomEqCount() {
    ui::CComboUI* combo = NameCombo();
    return combo != nullptr ? combo->GetCount() : 0;
}

// Out-of-range indexes, including -1 for no selection, give an empty string; the name is read from
// the item's user data rather than its shown text.
std::string CVoice6533ControlUI::GetCustomEqNameAt(int index) {
    ui::CComboUI* combo = NameCombo();
    if (combo == nullptr || index < 0 || index >= combo->GetCount())
        return {};
    return combo->GetItemAt(index)->GetUserData();
}

// Out-of-range indexes are ignored, so passing GetSelectedCustomEq's -1 does nothing.
void CVoice6533ControlUI::RemoveCustomEqAt(int index) {
    ui::CComboUI* combo = NameCombo();
    if (combo == nullptr || index < 0 || index >= combo->GetCount())
        return;
    combo->RemoveAt(index);
}

void CVoice6533ControlUI::ClearCustomEqNames() {
    if (ui::CComboUI* combo = NameCombo())
        combo->RemoveAll();
}

// The name edit is emptied even when the combo is missing, so it does not keep a typed name past
// this selection.
void CVoice6533ControlUI::SelectCustomEq(int index) {
    if (ui::CComboUI* combo = NameCombo())
        combo->SelectItem(index, false, false);
    SetCustomName("");
}

// Invalidating only asks for a repaint; nothing is drawn here.
void CVoice6533ControlUI::RefreshCurve() {
    if (ui::CControlUI* curve = Find(name::kEqCurve))
        curve->Invalidate();
}

}  // namespace audio::panels
