#pragma once

// The colour picker: a small modal window in which the user picks one colour
// from the palette, from the twenty preset swatches, from the twenty slots of
// colours they collected, or by typing red, green and blue. The presets, the
// collected slots and the last choices are kept in the user's
// "color_option_info.config", made from the shipped copy the first time.

#include <json/value.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ui/window.h"

namespace ui {
class CColorPaletteUI;
class CControlUI;
class COptionUI;
}  // namespace ui

namespace lighting {

inline constexpr std::string_view kColorSelectWndClass = "ColorSelectWnd";
inline constexpr std::string_view kColorSelectWndName = "PalletDialog";
inline constexpr std::string_view kColorSelectLayout = "XML_PALLET";
inline constexpr std::string_view kColourOptionFileName = "color_option_info.config";
inline constexpr int kColourSwatchCount = 20;

// Modal results.
inline constexpr int kPickerCancelled = 0;
inline constexpr int kPickerPicked = 1;
// "okbtn" in a layout without a palette.
inline constexpr int kPickerNoPalette = 2;

// Where the colour option file lives: the user's copy and the shipped one.
struct ColourOptionFiles {
    std::filesystem::path working;
    std::filesystem::path defaults;
};
// DataFolder()/color_option_info.config and DefaultData/color_option_info.config.
ColourOptionFiles DefaultColourOptionFiles();

// 8 upper-case hexadecimal digits ("FFFF0000" for opaque red).
std::string ColourToHex(uint32_t argb);
// 1 to 8 hexadecimal digits, nothing else; nothing for any other text.
std::optional<uint32_t> ColourFromHex(std::string_view text);
// What a red, green or blue field holds: a decimal number kept to 0..255
// (empty, unreadable or negative text gives 0, anything above 255 gives 255).
int ChannelFromText(std::string_view text);
// The DPI the picker takes for `dpi`: 48, 72, 96, 120, 144, 168 or 192, else
// 96 with the trace "SET_WND DPI SET ERROR".
int PickerDpi(int dpi);

class CColorSelectWnd final : public ui::WindowImplBase {
public:
    explicit CColorSelectWnd(ColourOptionFiles files = DefaultColourOptionFiles());

    std::string GetWindowClassName() const override { return std::string(kColorSelectWndClass); }
    std::string GetSkinFile() override { return std::string(kColorSelectLayout); }
    void Notify(ui::TNotifyUI& msg) override;
    intptr_t HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override;

    // Creates the window over `owner` as the opener does: a visible tool
    // pop-up named "PalletDialog", sized by its layout.
    bool CreatePicker(ui::CWindowWnd* owner);

    // Nothing happens when the value is the current one.
    void SetDpi(int dpi);
    int GetDpi() const { return m_pm.GetDPI(); }
    // Shows the colour everywhere (preview, palette, fields) without saving.
    void SetPickerColour(uint32_t argb);
    // Offers the multi-colour choice; without it the choice is hidden and off.
    void EnableMultiColour(bool enable);
    // The colour picked: after "okbtn", the colour the preview showed then.
    uint32_t GetPickedColour() const { return m_colour; }
    bool IsMultiColour() const { return m_multiColour; }
    int SelectedPreset() const { return m_presetIndex; }
    int SelectedCollected() const { return m_collectedIndex; }
    const ColourOptionFiles& Files() const { return m_files; }

private:
    void FindControls();
    void OnWindowInit();
    void LoadPresets(const Json::Value& info);
    void LoadCollected(const Json::Value& info);
    void SavePresets();
    void SaveCollected();
    // Reads the working file for an update: always an object whose
    // "coloroptioninfo" is an object, whatever the file held.
    Json::Value ReadForUpdate() const;
    void WriteWorking(const Json::Value& document);

    void ApplyCurrentColour();
    void SetMultiColour(bool on);
    void ShowChannels(uint32_t argb);
    void SelectInPalette(uint32_t argb);
    void OnPaletteChanged();
    void OnPresetSelected(int n);
    void OnCollectedSelected(int n);
    void OnChannelEdited();
    void OnMultiColourClicked();
    void OnOk();
    void SwapZoomButtons();

    ColourOptionFiles m_files;
    uint32_t m_colour = 0xFFFFFFFFu;
    int m_presetIndex = 4;
    int m_collectedIndex = 0;
    bool m_multiColour = false;

    ui::CColorPaletteUI* m_palette = nullptr;
    ui::CControlUI* m_showButton = nullptr;
    std::array<ui::CControlUI*, 3> m_channels{};
    ui::COptionUI* m_multiOption = nullptr;
    ui::CControlUI* m_multiLayout = nullptr;
    std::array<ui::COptionUI*, kColourSwatchCount> m_presets{};
    std::array<ui::COptionUI*, kColourSwatchCount> m_collected{};
};

// What the opener learns: the modal result and the colour to use (the colour
// it passed in when the picker was cancelled).
struct PickedColour {
    int result = kPickerCancelled;
    uint32_t colour = 0;
};

// Opens the picker over `owner` as the main window does (DPI, colour,
// multi-colour choice, centred, modal) and waits for the user.
PickedColour PickColour(ui::CWindowWnd* owner, int dpi, uint32_t colour, bool multiColour,
                        ColourOptionFiles files = DefaultColourOptionFiles());

}  // namespace lighting
