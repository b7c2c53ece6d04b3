#pragma once
// CNorvalisUSBDevice: the page of one device in the window, the base of every
// kind's page. It is a horizontal layout built from the kind's layout file,
// holding the device's picture and settings pages; it shows the device's
// model (DeviceModel, which it owns) and turns what the user does on it into
// the model's calls. Everything that talks to the device, every thread and
// the profile data are the model's; the page runs on the UI thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/device_catalog.h"
#include "devices/device_model.h"
#include "platform/message_loop.h"
#include "profiles/profile_records.h"
#include "ui/builder.h"
#include "ui/container.h"
#include "ui/notify_pump.h"

namespace audio::panels {
class HeadsetAudioPanels;
}  // namespace audio::panels
namespace keys {
class CKeySetControlUI;
}  // namespace keys
namespace macros {
class CMacroControlUI;
}  // namespace macros
namespace ui {
class CDeviceKeyButtonUI;
class CTabLayoutUI;
}  // namespace ui

namespace devices {

inline constexpr std::string_view kDeviceClass = "NorvalisUSBDevice";
inline constexpr std::string_view kDeviceFactoryName = "CNorvalisUSBDevice";
// Where a page keeps its lighting panel.
inline constexpr std::string_view kLightPanelName = "LightControlItem";

// What a device needs of its lighting panel (the panel implements it).
class ILightingPanel {
public:
    virtual ~ILightingPanel() = default;
    virtual void SetAudioLightInfo(const profiles::AudioLightRecord& record) = 0;
    virtual profiles::AudioLightRecord GetAudioLightInfo(bool takeButtonColour) = 0;
    // The kind of device the panel sets up.
    virtual void SetDeviceKind(catalog::DeviceKind kind) = 0;
    // The built-in modes (text ids) with their visibility, and the sliders' maxima.
    virtual void SetModeList(std::span<const std::string> names, std::span<const uint8_t> visible,
                             int maxBrightness, int maxSpeed) = 0;
    virtual void ShowLightSettings(const profiles::LightModeRecord& record) = 0;
    virtual void SetCustomGroup(int group) = 0;
    // -1 when the panel has no group list.
    virtual int GetCustomGroup() = 0;
};

// The pages of a device, in the order of the window's page tabs.
enum class FunctionPage : int {
    Lighting = 1,
    Keys = 2,
    Macros = 3,
    System = 4,
    Cursor = 5,
    Voice = 6,
    Magic = 7,
    Surround = 8,
};

// A page whose keys (or buttons) the user may give other functions: the key
// page's vocabulary, which the key and macro commands drive.
class IKeyPage {
public:
    virtual ~IKeyPage() = default;
    // The page's key panel; null where the layout has none.
    virtual keys::CKeySetControlUI* KeyPanel() const = 0;
    // The key at `position` is chosen on the key page.
    virtual void SelectKey(int position) = 0;
    // Whether the key may be given another function on the current page.
    virtual bool IsKeyAssignable(int position) const = 0;
    // Takes what the key panel shows as the chosen key's function.
    virtual void ApplyKeyPanel() = 0;
    // After the keys were stored on the device: the picture marks those
    // that differ from their defaults.
    virtual void MarkReassignedKeys() = 0;
    // The keys' captions say again what each key does (after the macros'
    // names changed).
    virtual void UpdateAllKeyCaptions() = 0;
    // The profile changed under the chosen key: none is chosen any more and
    // the key panel goes, so that nothing of the last profile's key is
    // applied to the new one.
    virtual void ForgetChosenKey() = 0;
};

// A page that takes a key the user presses as the chosen key's function.
class IKeyCapture {
public:
    virtual ~IKeyCapture() = default;
    // By its virtual-key code and extended flag.
    virtual void OnCapturedKey(uint16_t virtualKey, bool extended) = 0;
};

// A page with the headset's audio panels (equaliser, microphone, voice
// changer): the window hands their notifications and the equaliser's two
// buttons to their handlers.
class IAudioPage {
public:
    virtual ~IAudioPage() = default;
    // Null while the page has none.
    virtual audio::panels::HeadsetAudioPanels* AudioPanels() = 0;
};

// How a page is set up: from its kind's catalogue row, plus where it lives in
// the window.
struct DevicePageSetup {
    catalog::DeviceKind kind = catalog::DeviceKind::Keyboard;
    std::string layoutFile;
    int keyCount = 0;
    int lightCount = 0;
    platform::WindowHandle mainWindow = platform::kNoWindow;
    ui::CControlUI* powerItem = nullptr;
    catalog::DeviceEntry identity;

    static DevicePageSetup ForKind(const catalog::KindRow& row);
};

// Whether a settings control's value is the one the user chose, or one a
// dragged slider passes on its way (only what it shows follows that).
enum class SettingsChange { Chosen, Dragging };

class CNorvalisUSBDevice : public ui::CHorizontalLayoutUI,
                           public ui::CNotifyPump,
                           public ui::INotifyUI,
                           public IModelObserver {
public:
    // The base page shows a model of the base alone (it stands in for kinds
    // whose pages are not in the program).
    CNorvalisUSBDevice();
    ~CNorvalisUSBDevice() override;

    std::string_view GetClass() const override { return kDeviceClass; }

    DeviceModel& Model() { return *m_model; }
    const DeviceModel& Model() const { return *m_model; }

    // ---- The page's vocabulary ----
    // Scans the picture and finds the panels.
    virtual void InitDevicePage();
    // Shows what the model holds.
    virtual void UpdatePage() {}
    // UI thread: shows the LED colour list on the light buttons, making the
    // lighting passes due when nothing else makes them.
    virtual void PresentFrame();
    virtual void SetFunctionPage(FunctionPage page);
    FunctionPage GetFunctionPage() const { return m_functionPage; }
    // The interface language changed: texts the page composed itself.
    virtual void RefreshTexts() {}
    // A settings control of the page changed (the window routes the settings
    // pages' notifications here): its name, and the number after a numbered
    // name (-1 otherwise).
    virtual void OnSettingsControl(std::string_view /*name*/, int /*number*/,
                                   SettingsChange /*change*/) {}
    // The model changed what the page shows.
    void OnModelChanged() override { UpdatePage(); }

    // ---- What the window does with the device ----
    // The device came (or came back): its profile shows at once, what the
    // device holds once it has been read.
    virtual void SyncFromDevice();
    // The device asked to be read again.
    void RefreshFromDevice();
    // The model takes the current profile's files (the page shows them on
    // UpdatePage).
    virtual void LoadCurrentProfile() { Model().LoadCurrentProfile(); }
    // The installed defaults replace the profile, shown and saved.
    void LoadDefaultProfile();

    // ---- Set up by the device manager ----
    // Takes the whole setup in the order the page needs it, then scans the
    // picture (InitDevicePage). The page's paint manager is set before.
    void Configure(const DevicePageSetup& setup);
    // Resizes the key-button list.
    void SetKeyCount(int count);
    // Resizes the light-button list and the model's lights.
    void SetLightCount(int count);
    void SetPowerItem(ui::CControlUI* item);
    void SetSelectorItem(ui::CControlUI* item);
    void SetLightingPanel(ILightingPanel* panel) { m_lightingPanel = panel; }
    void SetProfilePanel(ui::CControlUI* panel) { m_profilePanel = panel; }

    // ---- Accessors ----
    const std::string& GetLayoutFileName() const { return m_layoutFile; }
    platform::WindowHandle GetMainWindow() const { return m_mainWindow; }
    int GetKeyCount() const { return static_cast<int>(m_keyButtons.size()); }
    int GetLightCount() const { return static_cast<int>(m_lightButtons.size()); }
    int GetSelectorIndex() const { return m_selectorIndex; }
    int GetSelectedKey() const { return m_selectedKey; }
    ui::CControlUI* GetPowerItem() const { return m_powerItem; }
    ui::CControlUI* GetSelectorItem() const { return m_selectorItem; }
    ui::CControlUI* GetPicturePanel() const { return m_picturePanel; }
    ILightingPanel* GetLightingPanel() const { return m_lightingPanel; }
    ui::CControlUI* GetProfilePanel() const { return m_profilePanel; }
    // Null where the page has no macro editor.
    macros::CMacroControlUI* GetMacroPanel() const { return m_macroPanel; }
    // Null where the picture has no button of that number.
    ui::CDeviceKeyButtonUI* GetKeyButton(int index) const;
    ui::CDeviceKeyButtonUI* GetLightButton(int index) const;
    // A control of this page by name; null when the page has none.
    ui::CControlUI* Find(std::string_view name) const;

    // ---- Notifications ----
    // Hands a notification to this device's map when its sender lies in the
    // device's own page.
    void Notify(ui::TNotifyUI& msg) override;

protected:
    // A kind's page shows its own kind's model.
    explicit CNorvalisUSBDevice(std::unique_ptr<DeviceModel> model);
    // The picture scan of InitDevicePage, shared with the device classes.
    void ScanPicture();
    // The panels every kind's page may have, found by name and set up for the
    // model: the profile panel, the lighting panel (with the model's modes and
    // the sliders' maxima) and the macro editor.
    void InitPanels(const LightLists& lights, int maxBrightness, int maxSpeed);
    void SetSelectedKey(int position) { m_selectedKey = position; }
    // The language's text of `id`.
    static std::string Text(std::string_view id);

private:
    ui::CTabLayoutUI* FunctionSwitch();
    ui::CTabLayoutUI* KeyFunctionSwitch();

    std::unique_ptr<DeviceModel> m_model;
    ILightingPanel* m_lightingPanel = nullptr;
    ui::CControlUI* m_profilePanel = nullptr;
    macros::CMacroControlUI* m_macroPanel = nullptr;
    ui::CControlUI* m_picturePanel = nullptr;
    ui::CControlUI* m_selectorItem = nullptr;
    ui::CControlUI* m_powerItem = nullptr;
    ui::CTabLayoutUI* m_functionSwitch = nullptr;
    ui::CTabLayoutUI* m_keyFunctionSwitch = nullptr;
    std::string m_layoutFile;
    platform::WindowHandle m_mainWindow = platform::kNoWindow;
    int m_selectorIndex = -1;
    int m_selectedKey = -1;
    FunctionPage m_functionPage = FunctionPage::Lighting;
    std::vector<ui::CDeviceKeyButtonUI*> m_keyButtons;
    std::vector<ui::CDeviceKeyButtonUI*> m_lightButtons;
    // Further buttons that show a light (a logo): the button and its light.
    std::vector<std::pair<ui::CDeviceKeyButtonUI*, size_t>> m_extraLightButtons;
    // Reused every frame: the UI thread's copy of the LED list.
    std::vector<LedColour> m_presentLeds;
};

// The device page classes as layouts name them: the device base, which also
// stands in for the kinds whose classes are not in the program yet.
std::span<const ui::ControlClass> DeviceControlClasses();
// Registers them with the control factory (by name and by tag).
void RegisterDeviceControls();

}  // namespace devices
