#pragma once

// CLightControlUI: the lighting panel of a device page. It lists the light
// modes, shows the light settings of the profile and enables exactly the
// controls the selected mode uses (light_modes.h); its getters read what the
// user set. The window's lighting commands put those values into the device.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "devices/norvalis_usb_device.h"
#include "ui/builder.h"
#include "ui/container.h"

namespace ui {
class CComboUI;
class CEditUI;
class COptionUI;
}  // namespace ui

namespace lighting {

inline constexpr std::string_view kLightControlClass = "LightControlUI";
inline constexpr std::string_view kLightControlTag = "LightControl";
inline constexpr std::string_view kLightControlItemName = "LightControlItem";

class CLightControlUI : public ui::CHorizontalLayoutUI, public devices::ILightingPanel {
public:
    std::string_view GetClass() const override { return kLightControlClass; }

    // ---- ILightingPanel ----
    void SetDeviceKind(catalog::DeviceKind kind) override { m_kind = kind; }
    void SetModeList(std::span<const std::string> names, std::span<const uint8_t> visible,
                     int maxBrightness, int maxSpeed) override;
    void ShowLightSettings(const profiles::LightModeRecord& record) override;
    void SetCustomGroup(int group) override;
    int GetCustomGroup() override;
    // A missing audio control changes nothing (and says so in a trace line).
    void SetAudioLightInfo(const profiles::AudioLightRecord& record) override;
    profiles::AudioLightRecord GetAudioLightInfo(bool takeButtonColour) override;

    catalog::DeviceKind GetDeviceKind() const { return m_kind; }
    void SelectMode(int index);
    int GetMode();
    void SetBrightness(int v);
    int GetBrightness();
    void SetSpeed(int v);
    int GetSpeed();
    void SetRed(const std::string& text);
    void SetGreen(const std::string& text);
    void SetBlue(const std::string& text);
    std::string GetRed();
    std::string GetGreen();
    std::string GetBlue();
    void SetPaletteColour(uint32_t argb);
    uint32_t GetPaletteColour();
    uint32_t GetPresetColour(int n);
    void SetColourButton(uint32_t argb);
    void SetMultiColour(bool on);
    bool GetMultiColour();
    void SetDirection(int flag);
    void SetZzccMode(int index);
    int GetZzccMode();
    void SetSameModeFlag(uint8_t flag);
    uint32_t GetAudioPresetColour(int n);
    uint32_t GetAudioPaletteColour();

    // Enables and shows the controls the selected mode uses.
    void ApplyModeControls();

private:
    ui::CControlUI* Find(std::string_view name);
    ui::CComboUI* Combo(std::string_view name);
    ui::COptionUI* Option(std::string_view name);
    void Enable(std::string_view name, bool on);
    void Show(std::string_view name, bool on);
    std::string EditText(std::string_view name);
    void SetEditText(std::string_view name, const std::string& text);
    void ShowAudioColour(uint8_t red, uint8_t green, uint8_t blue);

    catalog::DeviceKind m_kind = catalog::DeviceKind::Keyboard;
    uint8_t m_sameMode = 0;
    profiles::AudioLightRecord m_audio;
};

std::span<const ui::ControlClass> LightControlClasses();

}  // namespace lighting
