#pragma once

// CMagicControlUI: the headset's voice changer panel, a switch and four voice
// types. Like the equaliser panel it only finds and sets its controls.

#include <string_view>

#include "ui/container.h"

namespace ui {
class COptionUI;
}

namespace audio::panels {

inline constexpr std::string_view kMagicControlClass = "MagicControlUI";
inline constexpr std::string_view kMagicControlTag = "MagicControl";

class CMagicControlUI : public ui::CHorizontalLayoutUI {
public:
    std::string_view GetClass() const override { return kMagicControlClass; }

    void SetOptionLayoutEnabled(bool on);
    bool IsOptionLayoutEnabled();
    // Sets the switch without notification and enables the voice types with it.
    void SetMagicEnable(bool on);
    bool IsMagicEnabled();  // false when the switch is missing
    // Selects voice type n (1..4) alone, without notifications; any other n
    // leaves none selected.
    void SelectMagicType(int n);
    int GetSelectedMagicType() const { return m_selectedType; }

private:
    ui::CControlUI* Find(std::string_view name);
    ui::COptionUI* Option(std::string_view name);
    ui::COptionUI* EnableOption();
    ui::CControlUI* OptionLayout();

    // Found on first use.
    ui::COptionUI* m_enableOption = nullptr;
    ui::CControlUI* m_optionLayout = nullptr;
    int m_selectedType = 0;
};

}  // namespace audio::panels
