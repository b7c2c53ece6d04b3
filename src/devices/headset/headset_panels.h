#pragma once

// What the headset's page asks of its two audio panels: the equaliser and
// microphone panel ("Voice6533ControlItem") and the voice changer panel
// ("MagicControlItem"). The panels implement these; the headset finds them by
// name on its page and shows its values on them. A page without them (or
// with a stand-in container) simply shows nothing there.

#include <span>
#include <string>
#include <string_view>

namespace devices::headset {

inline constexpr std::string_view kEqualiserPanelName = "Voice6533ControlItem";
inline constexpr std::string_view kVoiceChangerPanelName = "MagicControlItem";

class IEqualiserPanel {
public:
    virtual ~IEqualiserPanel() = default;
    virtual void SetDeviceKind(int kind) = 0;
    virtual void SetMicInSelect(int on) = 0;
    virtual void SetMicInLevel(int level) = 0;
    virtual void SetMonitorSelect(int on) = 0;
    virtual void SetMonitorLevel(int level) = 0;
    virtual void SelectEqOption(int type) = 0;
    // Replaces the list of saved custom equalisers.
    virtual void SetCustomEqNames(std::span<const std::string> names) = 0;
    virtual void SelectCustomEq(int index) = 0;
    virtual void EnableCustomEq(bool on) = 0;
    virtual void SetBandValue(int band, int value) = 0;
};

class IVoiceChangerPanel {
public:
    virtual ~IVoiceChangerPanel() = default;
    virtual void SetDeviceKind(int kind) = 0;
    virtual void SetMagicEnable(int on) = 0;
    virtual void SelectMagicType(int type) = 0;
};

}  // namespace devices::headset
