/*
 * Finds the voice changer panel's controls by name within its own subtree and sets them without
 * notifications. The switch and the voice type container are kept once found, while each voice
 * type option is searched afresh on every call.
 */
#include "audio/panels/magic_control.h"

#include <string>

#include "audio/panels/eq_presets.h"
#include "audio/panels/voice6533_control.h"
#include "ui/controls.h"

namespace audio::panels {

ui::CControlUI* CMagicControlUI::Find(std::string_view name) {
    return ui::FindInTree(this, [name](ui::CControlUI* c) { return c->GetName() == name; });
}
ui::COptionUI* CMagicControlUI::Option(std::string_view name) {
    return dynamic_cast<ui::COptionUI*>(Find(name));
}
// A search that finds nothing leaves the cache null, so the next call searches again.
ui::COptionUI* CMagicControlUI::EnableOption() {
    if (m_enableOption == nullptr)
        m_enableOption = Option(name::kMagicEnableOption);
    return m_enableOption;
}
ui::CControlUI* CMagicControlUI::OptionLayout() {
    if (m_optionLayout == nullptr)
        m_optionLayout = Find(name::kMagicOptionLayout);
    return m_optionLayout;
}

// Returning false keeps the walk going, so every control it visits is switched, not only the
// first.
void CMagicControlUI::SetOptionLayoutEnabled(bool on) {
    // The voice types go with their container (see the equaliser panel).
    ui::FindInTree(OptionLayout(), [on](ui::CControlUI* c) {
        c->SetEnabled(on);
        return false;
    });
}

bool CMagicControlUI::IsOptionLayoutEnabled() {
    ui::CControlUI* layout = OptionLayout();
    return layout != nullptr && layout->IsEnabled();
}

void CMagicControlUI::SetMagicEnable(bool on) {
    if (ui::COptionUI* o = EnableOption())
        o->Selected(on, false);
    SetOptionLayoutEnabled(on);
}

bool CMagicControlUI::IsMagicEnabled() {
    ui::COptionUI* o = EnableOption();
    return o != nullptr && o->IsSelected();
}

// All four options are cleared first so at most one stays selected; n = 5 clears them and records
// 0. The recorded type follows n even when that option is absent from the layout.
void CMagicControlUI::SelectMagicType(int n) {
    for (int i = 1; i <= kVoiceTypeCount; ++i) {
        if (ui::COptionUI* o = Option(std::string(name::kMagicOptionPrefix) + std::to_string(i)))
            o->Selected(false, false);
    }
    if (n >= 1 && n <= kVoiceTypeCount) {
        if (ui::COptionUI* o = Option(std::string(name::kMagicOptionPrefix) + std::to_string(n)))
            o->Selected(true, false);
        m_selectedType = n;
    } else {
        m_selectedType = 0;
    }
}

}  // namespace audio::panels
