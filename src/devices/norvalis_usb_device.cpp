/*
 * Base page for a USB device. It owns a DeviceModel and registers itself as the model's observer
 * until it is destroyed. Configure stores the layout and counts, configures the model and then
 * scans the picture, which maps picture buttons into key and light tables by their names and user
 * data. PresentFrame copies the model's preview colours onto those light buttons, and only on the
 * Lighting function page. SetFunctionPage picks the outer and inner tabs, and Notify passes on
 * only messages from this page's own controls.
 */
#include "devices/norvalis_usb_device.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "controls/device_picture.h"
#include "macros/panel/macro_control.h"
#include "platform/trace.h"
#include "profiles/panel/device_profile_ui.h"
#include "ui/builder.h"
#include "ui/controls.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace devices {
namespace {

// Key counts come from fixed tables; anything larger is a programming error
// that must not turn into a huge allocation.
constexpr int kMaxButtons = 1024;

// Where a page keeps its macro editor.
constexpr std::string_view kMacroPanelName = "MacroControlItem";
// A picture button that shows a light besides the light's own button.
constexpr std::string_view kLogoData = "logo";

// Splits "prefix_number" at the last '_'; the number must be all decimal digits.
struct NumberedName {
    // The text before the number, with the '_' kept, e.g. "key_" for "key_12".
    std::string_view prefix;  // up to and including the '_'
    // The parsed digits; -1 only in a default-made value, since SplitNumbered never returns a
    // negative number.
    int number = -1;
};

// For example, "key_12" gives {"key_", 12}, while "key_", "key_1a" and "key12" give nothing. The
// nine-digit cap keeps every value below int's limit.
std::optional<NumberedName> SplitNumbered(std::string_view name) {
    const size_t underscore = name.rfind('_');
    if (underscore == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = name.substr(underscore + 1);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int number = 0;
    // Every character is already known to be a digit, so the parse fills number with the whole
    // value.
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return NumberedName{name.substr(0, underscore + 1), number};
}

// A negative count becomes 0 and anything above kMaxButtons becomes kMaxButtons.
int ClampCount(int count) {
    return std::clamp(count, 0, kMaxButtons);
}

}  // namespace

// A page built without a model gets a keyboard model.
CNorvalisUSBDevice::CNorvalisUSBDevice()
    : CNorvalisUSBDevice(std::make_unique<DeviceModel>(catalog::DeviceKind::Keyboard)) {}

CNorvalisUSBDevice::CNorvalisUSBDevice(std::unique_ptr<DeviceModel> model)
    : m_model(std::move(model)) {
    // The model reports to this page from now until the destructor clears it.
    m_model->SetObserver(this);
    // Every page has panels of the same layouts: an option group (a light
    // direction, a key's modifier) is this page's own, not the window's.
    SetGroupScope(true);
}

CNorvalisUSBDevice::~CNorvalisUSBDevice() {
    // The model's threads end before the page they might still tell goes.
    m_model->SetObserver(nullptr);
    // The observer is cleared before the threads are stopped, so nothing reaches a page that is
    // being torn down.
    m_model->StopThreads();
}

// ---- Picture

void CNorvalisUSBDevice::InitDevicePage() {
    ScanPicture();
}

void CNorvalisUSBDevice::ScanPicture() {
    // Logo buttons are collected anew on each scan, including one with no layout file.
    m_extraLightButtons.clear();
    // Without a layout file both tables are emptied, so GetKeyButton and GetLightButton return
    // null for any index.
    if (m_layoutFile.empty()) {
        SetKeyCount(0);
        SetLightCount(0);
        return;
    }
    // The entries are reset but not resized; sizes stay those given by SetKeyCount and
    // SetLightCount.
    std::fill(m_keyButtons.begin(), m_keyButtons.end(), nullptr);
    std::fill(m_lightButtons.begin(), m_lightButtons.end(), nullptr);
    m_picturePanel = nullptr;
    // A select panel that is a direct child is preferred; the whole tree is searched only when
    // none is found.
    for (int i = 0; i < GetChildCount(); ++i) {
        if (GetChildAt(i)->GetClass() == ui::kSelectPanelClass) {
            m_picturePanel = GetChildAt(i);
            break;
        }
    }
    if (m_picturePanel == nullptr) {
        // Pages usually wrap the picture in a layout of their own.
        m_picturePanel = ui::FindInTree(
            this, [](ui::CControlUI* c) { return c->GetClass() == ui::kSelectPanelClass; });
    }
    if (m_picturePanel == nullptr)
        return;
    for (int i = 0; i < m_picturePanel->GetChildCount(); ++i) {
        auto* button = dynamic_cast<ui::CDeviceKeyButtonUI*>(m_picturePanel->GetChildAt(i));
        if (button == nullptr)
            continue;
        // Key buttons are named "key_N"; an N at or beyond the key count is ignored. The prefix is
        // compared without regard to case.
        if (auto key = SplitNumbered(button->GetName());
            key && ui::EqualsNoCase(key->prefix, "key_") && key->number < GetKeyCount()) {
            m_keyButtons[static_cast<size_t>(key->number)] = button;
        }
        // Light buttons carry "light_N" in their user data and start lit white at full intensity.
        if (auto light = SplitNumbered(button->GetUserData());
            light && ui::EqualsNoCase(light->prefix, "light_") && light->number < GetLightCount()) {
            m_lightButtons[static_cast<size_t>(light->number)] = button;
            button->SetKeyLight(0xFFFFFF, 255, true);
        }
        // A logo shows the colour of the light its name gives it.
        if (auto light = SplitNumbered(button->GetName());
            button->GetUserData() == kLogoData && light &&
            ui::EqualsNoCase(light->prefix, "light_") && light->number < GetLightCount()) {
            m_extraLightButtons.emplace_back(button, static_cast<size_t>(light->number));
        }
    }
}

ui::CDeviceKeyButtonUI* CNorvalisUSBDevice::GetKeyButton(int index) const {
    // An index out of range, or a slot that no button filled, gives null.
    if (index < 0 || index >= GetKeyCount())
        return nullptr;
    return m_keyButtons[static_cast<size_t>(index)];
}

ui::CDeviceKeyButtonUI* CNorvalisUSBDevice::GetLightButton(int index) const {
    if (index < 0 || index >= GetLightCount())
        return nullptr;
    return m_lightButtons[static_cast<size_t>(index)];
}

ui::CControlUI* CNorvalisUSBDevice::Find(std::string_view name) const {
    // Returns the first control in the page's tree whose name matches exactly.
    return ui::FindInTree(const_cast<CNorvalisUSBDevice*>(this),
                          [name](ui::CControlUI* c) { return c->GetName() == name; });
}

std::string CNorvalisUSBDevice::Text(std::string_view id) {
    ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
    // Without a resource manager, the id itself is returned as the text.
    return resources != nullptr ? resources->GetText(id) : std::string(id);
}

void CNorvalisUSBDevice::InitPanels(const LightLists& lights, int maxBrightness, int maxSpeed) {
    DeviceModel& model = Model();
    const std::filesystem::path folder = model.UserFolder();
    // The profile panel is wired only when it exists and the model has a user folder. The model's
    // current profile name is taken from the panel's selection before the lists are built.
    if (auto* panel =
            dynamic_cast<profiles::CDeviceProfileUI*>(Find(profiles::kDeviceProfileItemName));
        panel != nullptr && !folder.empty()) {
        SetProfilePanel(panel);
        panel->SetDeviceKind(Model().GetKind());
        panel->SetFolders(folder, model.DefaultProfilePath());
        panel->LoadProfileList();
        panel->SelectTab(static_cast<int>(FunctionPage::Lighting));
        model.SetCurrentProfileName(panel->GetSelectedProfileId());
    }
    // Profile lists are built even when the page has no profile panel.
    model.BuildProfileLists();
    m_macroPanel = dynamic_cast<macros::CMacroControlUI*>(Find(kMacroPanelName));
    if (m_macroPanel != nullptr && !folder.empty()) {
        m_macroPanel->SetMacroFolder(folder);
        m_macroPanel->LoadMacroList();
    }
    // The lighting panel gets the device kind before the mode list, brightness and speed limits.
    if (auto* lighting = dynamic_cast<ILightingPanel*>(Find(kLightPanelName))) {
        SetLightingPanel(lighting);
        lighting->SetDeviceKind(Model().GetKind());
        lighting->SetModeList(lights.modeNames, lights.modeVisible, maxBrightness, maxSpeed);
    }
}

// ---- Configuration

DevicePageSetup DevicePageSetup::ForKind(const catalog::KindRow& row) {
    // Only the kind, layout and counts come from the row; the identity, main window and power item
    // are left for the caller to fill in.
    DevicePageSetup setup;
    setup.kind = row.kind;
    setup.layoutFile = row.pageLayout;
    setup.keyCount = row.keyCount;
    setup.lightCount = row.lightCount;
    return setup;
}

// The layout file and counts are set before InitDevicePage, because its picture scan reads both.
void CNorvalisUSBDevice::Configure(const DevicePageSetup& setup) {
    m_layoutFile = setup.layoutFile;
    m_mainWindow = setup.mainWindow;
    m_selectorIndex = static_cast<int>(catalog::KindIndex(setup.kind));
    // The model gets the UI message loop before it is configured.
    Model().SetLoop(ui::CPaintManagerUI::GetMessageLoop());
    Model().Configure(setup.kind, setup.identity);
    SetKeyCount(setup.keyCount);
    SetLightCount(setup.lightCount);
    SetPowerItem(setup.powerItem);
    InitDevicePage();
}

void CNorvalisUSBDevice::SetKeyCount(int count) {
    // For example, 2000 becomes 1024 entries and -1 becomes none.
    m_keyButtons.assign(static_cast<size_t>(ClampCount(count)), nullptr);
}

void CNorvalisUSBDevice::SetLightCount(int count) {
    const size_t n = static_cast<size_t>(ClampCount(count));
    m_lightButtons.assign(n, nullptr);
    // The preview buffer is sized like the light table, so Snapshot has room for every light.
    m_presentLeds.assign(n, 0);
    Model().SetLightCount(static_cast<int>(n));
}

void CNorvalisUSBDevice::SetPowerItem(ui::CControlUI* item) {
    m_powerItem = item;
    // An item that is not an IPowerItem reaches the model as null.
    Model().SetPowerItem(dynamic_cast<IPowerItem*>(item));
}

void CNorvalisUSBDevice::SetSelectorItem(ui::CControlUI* item) {
    m_selectorItem = item;
    // The item's answers come on the UI loop, also to a page not configured.
    Model().SetLoop(ui::CPaintManagerUI::GetMessageLoop());
    Model().SetSelectorItem(dynamic_cast<ISelectorItem*>(item));
}

// ---- What the window does with the device

void CNorvalisUSBDevice::SyncFromDevice() {
    // The page shows the model's current state at once and again when the sync calls back.
    Model().SyncFromDevice([this] { UpdatePage(); });
    UpdatePage();
}

void CNorvalisUSBDevice::RefreshFromDevice() {
    Model().RefreshFromDevice([this] { UpdatePage(); });
}

void CNorvalisUSBDevice::LoadDefaultProfile() {
    Model().LoadDefaultProfile();
    // The page is refreshed right after the default profile is loaded into the model.
    UpdatePage();
}

// ---- Preview

void CNorvalisUSBDevice::PresentFrame() {
    DeviceModel& model = Model();
    // Nothing is drawn unless the model runs host lighting.
    if (!model.IsHostLighting())
        return;
    model.MakePassesForPicture();
    // The picture shows the lights only beside the lighting controls; on the
    // other pages the keys stand dark, so their captions read well.
    const bool shown = m_functionPage == FunctionPage::Lighting;
    // n is the number of LEDs the snapshot filled; a button for a light at index n or above keeps
    // its last look.
    const size_t n = model.Preview().Snapshot(m_presentLeds);
    auto show = [&](ui::CDeviceKeyButtonUI* button, size_t light) {
        if (button == nullptr || !button->IsVisible() || light >= n)
            return;
        const LedColour led = m_presentLeds[light];
        // Off the Lighting page, each button is set to colour 0 and intensity 0. The top byte of
        // the colour is always masked off.
        const uint32_t colour = shown ? LightPreviewEngine::ButtonColour(led) : 0;
        button->SetKeyLight(colour & 0x00FFFFFFu, shown ? LedIntensity(led) : 0, true);
    };
    for (size_t i = 0; i < m_lightButtons.size(); ++i)
        show(m_lightButtons[i], i);
    for (const auto& [button, light] : m_extraLightButtons)
        show(button, light);
}

// ---- Function pages

ui::CTabLayoutUI* CNorvalisUSBDevice::FunctionSwitch() {
    // The lookup is cached after the first success; a null result is looked up again on the next
    // call.
    if (m_functionSwitch == nullptr)
        m_functionSwitch = dynamic_cast<ui::CTabLayoutUI*>(Find("device_function_switch"));
    return m_functionSwitch;
}

ui::CTabLayoutUI* CNorvalisUSBDevice::KeyFunctionSwitch() {
    if (m_keyFunctionSwitch == nullptr)
        m_keyFunctionSwitch = dynamic_cast<ui::CTabLayoutUI*>(Find("device_key_function_switch"));
    return m_keyFunctionSwitch;
}

void CNorvalisUSBDevice::SetFunctionPage(FunctionPage page) {
    m_functionPage = page;
    ui::CTabLayoutUI* function = FunctionSwitch();
    ui::CTabLayoutUI* keyFunction = KeyFunctionSwitch();
    if (function == nullptr || keyFunction == nullptr)
        return;
    const catalog::KindRow& row = Model().Row();
    // A device has its own system panel only when its row says so and the device is on its cable
    // type.
    const bool ownSystemPanel = row.ownSystemPage && Model().GetDeviceType() == row.cableType;
    switch (page) {
        case FunctionPage::Macros:
        case FunctionPage::Surround:
            // Macros and Surround use outer tab 1, Cursor uses tab 2, and System with its own
            // panel uses tab 3. Every other page uses tab 0 together with an inner key tab: 1 for
            // Keys and Voice, 2 for System and Magic, 0 otherwise.
            function->SelectItem(1);
            return;
        case FunctionPage::Cursor:
            function->SelectItem(2);
            return;
        case FunctionPage::System:
            if (ownSystemPanel) {
                function->SelectItem(3);
                return;
            }
            break;
        default:
            break;
    }
    function->SelectItem(0);
    int keyPage = 0;
    if (page == FunctionPage::Keys || page == FunctionPage::Voice)
        keyPage = 1;
    else if (page == FunctionPage::System || page == FunctionPage::Magic)
        keyPage = 2;
    keyFunction->SelectItem(keyPage);
}

// ---- Notifications

void CNorvalisUSBDevice::Notify(ui::TNotifyUI& msg) {
    // Only messages from this page or a control inside it are passed to NotifyPump.
    if (msg.pSender == nullptr)
        return;
    if (msg.pSender == this || IsAncestorOf(msg.pSender))
        NotifyPump(msg);
}

// ---- Registration

namespace {

// Registered under both the factory name and the class tag.
constexpr std::array<ui::ControlClass, 1> kDeviceClasses = {{
    {kDeviceFactoryName, kDeviceClass, &ui::CreateControlOf<CNorvalisUSBDevice>},
}};

}  // namespace

std::span<const ui::ControlClass> DeviceControlClasses() {
    return kDeviceClasses;
}

void RegisterDeviceControls() {
    // Adds this page's classes to the UI's control registry.
    ui::RegisterControlClasses(kDeviceClasses);
}

}  // namespace devices
