#include "devices/mouse/norvalis_mouse_device.h"

#include <algorithm>
#include <charconv>

#include "controls/device_picture.h"
#include "keys/key_codes.h"
#include "keys/key_set_control.h"
#include "macros/macro_event.h"
#include "macros/macro_store.h"
#include "macros/panel/macro_control.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "profiles/json_access.h"
#include "profiles/json_file.h"
#include "profiles/light_files.h"
#include "profiles/panel/device_profile_ui.h"
#include "profiles/profile_paths.h"
#include "shooting/shoot_control.h"
#include "ui/controls.h"
#include "ui/resource_manager.h"

namespace devices::mouse {

namespace {

// Posted by an event thread: a slot or stage event, acted on on the UI thread
// (wParam = the code | the event slot << 16).
constexpr uint32_t kMsgEventCode = platform::kMsgApp + 0x0120;

constexpr std::string_view kSettingsLayout = "mouse_device_seting_layout";
constexpr std::string_view kOptionLayout = "mouse_option_layout";
constexpr std::string_view kPageOption = "mouse_device_seting_option_";
constexpr std::string_view kHint = "device_tishi_info";
constexpr std::string_view kLightPanelName = "LightControlItem";
constexpr std::string_view kMacroPanelName = "MacroControlItem";
constexpr std::string_view kLogoData = "logo";
// Shown on the button page until a button is chosen.
constexpr std::string_view kKeyPageHint = "keyset_hint";
// The DPI and pointer pages' place in the page's function switch.
constexpr int kSystemPageIndex = 3;
// The settings page of the shooting editor.
constexpr int kShootingSettingsPage = 2;
// The macro and shooting editors take the picture's room.
constexpr std::string_view kPictureColumn = "mouse_picture_column";
// The lighting panel's number for the mouse, and its sliders' maxima.
constexpr int kLightPanelMouse = 2;
constexpr int kMaxBrightness = 4;

// The slider of the active stage stands out.
constexpr std::string_view kSliderFore = "Control/SliderBar_BK1.png";
constexpr std::string_view kActiveThumb = "Control/SliderBar1_Thumb.png";
constexpr std::string_view kOtherThumb = "Control/SliderBar2_Thumb.png";

bool IsMacroType(uint8_t type) {
    return type == kMacroKeyType || type == kMacroKeyTypeRepeat;
}

std::string ImageOf(std::string_view file) {
    return "file='" + std::string(file) + "'";
}

bool IsStage(int n) {
    return n >= 0 && n < kStageControls;
}

// A numbered control's name without its number: what the page acts on.
std::string_view PrefixOf(std::string_view name, int number) {
    if (number < 0)
        return name;
    size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
        --end;
    return name.substr(0, end);
}

}  // namespace

CNorvalisMouseDevice::CNorvalisMouseDevice() {
    m_profile.SetDefaultProfilePath(
        profiles::DefaultProfilePath(catalog::Kind(catalog::DeviceKind::Mouse).folderName));
    m_profile.SetLightDefinitionIndex(profiles::kMouseType);
}

CNorvalisMouseDevice::~CNorvalisMouseDevice() {
    // Stopped here, while this class's overrides the threads call still exist.
    StopCommandQueue();
    StopLightThread();
    CloseEventCollection(EventSlot::Cable);
    CloseEventCollection(EventSlot::Receiver);
}

// ---- Page ----

ui::CControlUI* CNorvalisMouseDevice::Find(std::string_view name) const {
    return ui::FindInTree(const_cast<CNorvalisMouseDevice*>(this),
                          [name](ui::CControlUI* c) { return c->GetName() == name; });
}

ui::COptionUI* CNorvalisMouseDevice::Option(std::string_view name) const {
    return dynamic_cast<ui::COptionUI*>(Find(name));
}

ui::CControlUI* CNorvalisMouseDevice::Numbered(std::string_view prefix, int n) const {
    return Find(std::string(prefix) + std::to_string(n));
}

void CNorvalisMouseDevice::InitDevicePage() {
    InitDeviceLayout();
}

void CNorvalisMouseDevice::InitDeviceLayout() {
    ScanPicture();
    // The logo shows the colour of the light its name gives it.
    m_logoButton = nullptr;
    m_logoLight = -1;
    if (ui::CControlUI* picture = GetPicturePanel()) {
        for (int i = 0; i < picture->GetChildCount(); ++i) {
            auto* button = dynamic_cast<ui::CDeviceKeyButtonUI*>(picture->GetChildAt(i));
            if (button == nullptr || button->GetUserData() != kLogoData)
                continue;
            m_logoButton = button;
            const std::string name = button->GetName();
            const size_t cut = name.rfind('_');
            if (cut == std::string::npos || name.compare(0, cut + 1, "light_") != 0)
                continue;
            int n = 0;
            const char* first = name.data() + cut + 1;
            const char* last = name.data() + name.size();
            const auto [end, error] = std::from_chars(first, last, n);
            if (error == std::errc() && end == last && first != last && n >= 0 &&
                n < GetLightCount())
                m_logoLight = n;
        }
    }
    if (auto* panel =
            dynamic_cast<profiles::CDeviceProfileUI*>(Find(profiles::kDeviceProfileItemName));
        panel != nullptr && !UserFolder().empty()) {
        SetProfilePanel(panel);
        panel->SetDeviceKind(profiles::ProfilePageKind::Mouse);
        panel->SetFolders(UserFolder(), DefaultProfilePath());
        panel->LoadProfileList();
        panel->SelectTab(static_cast<int>(FunctionPage::Lighting));
        SetCurrentProfileName(panel->GetSelectedProfileId());
    }
    BuildProfileLists();
    if (auto* lighting = dynamic_cast<ILightingPanel*>(Find(kLightPanelName))) {
        SetLightingPanel(lighting);
        lighting->SetDeviceType(kLightPanelMouse);
        lighting->SetModeList(m_lights.modeNames, m_lights.modeVisible, kMaxBrightness, kMaxSpeed);
    }
    if (keys::CKeySetControlUI* panel = GetKeyPanel()) {
        panel->InitControls();
        panel->SetDeviceType(catalog::DeviceKind::Mouse);
        panel->SetMainWindow(GetMainWindow());
        panel->SetMacroNames(m_macroNames);
        ShowKeyPanel(false);
    }
    if (macros::CMacroControlUI* macros = GetMacroPanel();
        macros != nullptr && !UserFolder().empty()) {
        macros->SetMacroFolder(UserFolder());
        macros->LoadMacroList();
    }
    // The guns live beside the profiles; the panel restores any that is
    // missing from the shipped ones.
    if (shooting::CShootControlUI* shoot = GetShootPanel();
        shoot != nullptr && !UserFolder().empty()) {
        shoot->SetShootFolder(UserFolder());
        shoot->SetDefaultFolder(DefaultDataFolder());
        shoot->InitShootPanel();
    }
    ApplyStageRanges();
    SelectSettingsPage(0);
}

keys::CKeySetControlUI* CNorvalisMouseDevice::GetKeyPanel() {
    return dynamic_cast<keys::CKeySetControlUI*>(Find(keys::kKeySetItemName));
}

macros::CMacroControlUI* CNorvalisMouseDevice::GetMacroPanel() {
    return dynamic_cast<macros::CMacroControlUI*>(Find(kMacroPanelName));
}

shooting::CShootControlUI* CNorvalisMouseDevice::GetShootPanel() {
    return dynamic_cast<shooting::CShootControlUI*>(Find(shooting::kShootControlName));
}

void CNorvalisMouseDevice::ShowKeyPanel(bool show) {
    if (keys::CKeySetControlUI* panel = GetKeyPanel())
        panel->SetVisible(show);
    if (ui::CControlUI* hint = Find(kKeyPageHint))
        hint->SetVisible(!show);
}

void CNorvalisMouseDevice::SelectSettingsPage(int page) {
    auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(Find(kSettingsLayout));
    if (tabs != nullptr) {
        if (page < 0 || page >= tabs->GetCount())
            page = 0;
        tabs->SelectItem(page);
    }
    m_settingsPage = page;
    ShowPictureColumn();
    ui::CControlUI* options = Find(kOptionLayout);
    if (options == nullptr)
        return;
    const std::string chosen = std::string(kPageOption) + std::to_string(page);
    for (int i = 0; i < options->GetChildCount(); ++i) {
        if (auto* option = dynamic_cast<ui::COptionUI*>(options->GetChildAt(i)))
            option->Selected(option->GetName() == chosen, false);
    }
}

void CNorvalisMouseDevice::SetFunctionPage(FunctionPage page) {
    CNorvalisUSBDevice::SetFunctionPage(page);
    // The mouse keeps one DPI page, whichever link it is reached by.
    if (page == FunctionPage::System) {
        if (auto* function = dynamic_cast<ui::CTabLayoutUI*>(Find("device_function_switch")))
            function->SelectItem(kSystemPageIndex);
    }
    // A button is chosen anew on each visit of the button page.
    ShowKeyPanel(false);
    if (ui::CControlUI* hint = Find(kHint))
        hint->SetVisible(false);
    ShowPictureColumn();
}

void CNorvalisMouseDevice::ShowPictureColumn() {
    const FunctionPage page = GetFunctionPage();
    const bool editor = page == FunctionPage::Macros ||
                        (page == FunctionPage::System && m_settingsPage == kShootingSettingsPage);
    if (ui::CControlUI* column = Find(kPictureColumn))
        column->SetVisible(!editor);
}

// ---- Profile ----

int CNorvalisMouseDevice::LoadCurrentProfile() {
    ReadCurrentProfile();
    m_keys = m_profile.GetKeyList();
    MarkReassignedKeys();
    LoadDeviceFiles();
    m_stages = m_profile.GetDpiStages();
    m_system = m_profile.GetMouseSystem();
    return 1;
}

void CNorvalisMouseDevice::LoadDefaultProfile() {
    m_profile.LoadProfile(m_profile.GetDefaultProfilePath());
    m_keys = m_profile.GetKeyList();
    LoadDeviceFiles();
    m_stages = m_profile.GetDpiStages();
    m_system = m_profile.GetMouseSystem();
    SaveProfileData();
    UpdatePage();
}

int CNorvalisMouseDevice::LoadDeviceFiles() {
    CNorvalisUSBDevice::SetLightParams(m_profile.GetLightInfo());
    if (!m_profile.GetLightConfigPath().empty())
        m_profile.LoadLightConfig(m_profile.GetLightConfigPath());
    PublishPreview();
    return 1;
}

void CNorvalisMouseDevice::SetLightParams(const profiles::LightModeRecord& record) {
    CNorvalisUSBDevice::SetLightParams(record);
    m_profile.SetLightInfo(record);
    PublishPreview();
}

void CNorvalisMouseDevice::PublishPreview() {
    ILightRenderer* renderer = LightRenderer();
    if (renderer == nullptr)
        return;
    PreviewSettings settings;
    settings.selectItem = GetLightParams().selectItem;
    settings.light = CurrentLighting();
    settings.effectSteps = m_profile.GetLightEffectList();
    renderer->Publish(std::move(settings), false);
}

void CNorvalisMouseDevice::SetKeyList(const std::vector<profiles::KeyAssignEntry>& keys) {
    m_keys = keys;
    m_profile.SetKeyList(keys);
}

void CNorvalisMouseDevice::BuildProfileLists() {
    const std::filesystem::path folder = UserFolder();
    m_macroNames = folder.empty() ? std::vector<std::string>{} : macros::MacroStore(folder).Names();
    ReadLightLists(m_lights);
}

size_t CNorvalisMouseDevice::MacroCount() {
    const std::filesystem::path folder = UserFolder();
    return folder.empty() ? 0 : macros::MacroStore(folder).Names().size();
}

void CNorvalisMouseDevice::ApplyKeyLayer() {
    BuildProfileLists();
    if (!ForgetMissingMacros(m_keys, m_macroNames.size(), &IsMacroType))
        return;
    SetKeyList(m_keys);
    MarkReassignedKeys();
}

// ---- Buttons ----

void CNorvalisMouseDevice::MarkReassignedKeys() {
    for (int p = 0; p < GetKeyCount(); ++p) {
        ui::CDeviceKeyButtonUI* button = GetKeyButton(p);
        if (button == nullptr)
            continue;
        const bool reassigned = static_cast<size_t>(p) < m_keys.size() &&
                                !profiles::SameBytes(m_keys[static_cast<size_t>(p)].normal,
                                                     m_keys[static_cast<size_t>(p)].defaultCode);
        button->SetReassignedMark(reassigned);
        button->SetSelectedLook(false);
        button->SetEditedMark(false);
        // The tip says what the button does now, in the user's language.
        if (static_cast<size_t>(p) < m_keys.size()) {
            const std::string what = CaptionOf(m_keys[static_cast<size_t>(p)].normal);
            button->SetResourceText(false);
            button->SetToolTip(what.empty() ? std::string() : Text("Key_Set") + what);
        }
    }
}

std::string CNorvalisMouseDevice::CaptionOf(const profiles::KeyCode& code) const {
    if (IsMacroType(code.type))
        return code.param1 < m_macroNames.size() ? m_macroNames[code.param1] : std::string();
    if (const std::optional<std::string_view> id = keys::DisplayNameId(code))
        return Text(*id);
    return {};
}

std::string CNorvalisMouseDevice::Text(std::string_view id) const {
    ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
    return resources != nullptr ? resources->GetText(id) : std::string(id);
}

void CNorvalisMouseDevice::SelectKey(int position) {
    CNorvalisUSBDevice::SelectKey(position);
    if (position < 0 || static_cast<size_t>(position) >= m_keys.size())
        return;
    MarkReassignedKeys();
    if (ui::CDeviceKeyButtonUI* button = GetKeyButton(position)) {
        button->SetSelectedLook(true);
        button->SetEditedMark(true);
    }
    ShowKeyPanel(true);
    if (keys::CKeySetControlUI* panel = GetKeyPanel())
        panel->ShowEntry(m_keys[static_cast<size_t>(position)], false);
}

void CNorvalisMouseDevice::ApplyKeyPanel() {
    keys::CKeySetControlUI* panel = GetKeyPanel();
    const int key = GetSelectedKey();
    if (panel == nullptr || key < 0 || static_cast<size_t>(key) >= m_keys.size())
        return;
    m_keys[static_cast<size_t>(key)] = panel->ReadEntryNormal();
    SetKeyList(m_keys);
}

std::vector<uint8_t> CNorvalisMouseDevice::GetMacroList() {
    // The image holds the macros in the order the button table numbers them.
    return MacrosInUse(m_keys, m_buttons, MacroCount());
}

void CNorvalisMouseDevice::WriteKeyLayer(int page, CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(std::move(done));
        return;
    }
    auto tables = std::make_shared<DeviceTables>(m_tables);
    Request(
        {RequestKind::KeyTables}, Shown::AsWork,
        [tables, keys = m_keys, buttons = m_buttons, macros = MacroCount(),
         page](transport::CDeviceProtocol& protocol) {
            // The key count may have changed since the table was read.
            if (const int info = mouse::ReadDeviceInfo(protocol, *tables);
                info != transport::rc::kSuccess)
                return info;
            if (tables->KeyCount() > kMaxKeyCount) {
                platform::TraceF("mouse: %zu keys do not fit a key table", tables->KeyCount());
                return transport::rc::kNoAnswer;
            }
            const KeyTable table =
                BuildKeyTable(keys, buttons, tables->keyTable, tables->KeyCount(), macros);
            const int written = WriteButtonTable(protocol, table, page);
            if (written != transport::rc::kSuccess)
                platform::TraceF("mouse: the button table was not written (%d)", written);
            return written;
        },
        [this, tables, done = std::move(done)](int code) {
            m_tables.info = tables->info;
            if (done)
                done(code);
        });
}

int CNorvalisMouseDevice::WriteMacros(std::span<const uint8_t> numbers, CommandQueue::Done done) {
    const std::filesystem::path folder = UserFolder();
    if (folder.empty() || numbers.empty()) {
        Skip(std::move(done));
        return 0;
    }
    // The capacity the mouse said when it was read.
    const macros::MacroStore::DeviceImage made =
        macros::MacroStore(folder).ImageAt(numbers, m_tables.Limits().macroCapacity);
    if (!made.image)
        return made.over;
    if (!Attached()) {
        NotSent(std::move(done));
        return 0;
    }
    auto tables = std::make_shared<DeviceTables>(m_tables);
    Request(
        {RequestKind::Macros}, Shown::AsWork,
        [tables, image = *made.image](transport::CDeviceProtocol& protocol) {
            // A mouse whose capacity shrank since it was read takes none of it.
            if (mouse::ReadDeviceInfo(protocol, *tables) == transport::rc::kSuccess &&
                image.size() > tables->Limits().macroCapacity) {
                platform::TraceF("mouse: the macros no longer fit (%zu bytes)", image.size());
                return transport::rc::kNoAnswer;
            }
            const int written = WriteMacroImage(protocol, image);
            if (written != transport::rc::kSuccess)
                platform::TraceF("mouse: the macros were not written (%d)", written);
            return written;
        },
        [this, tables, done = std::move(done)](int code) {
            m_tables.info = tables->info;
            if (done)
                done(code);
        });
    return 0;
}

// ---- Reading the mouse ----

void CNorvalisMouseDevice::ApplyStageRanges() {
    const int sliderMax = m_limits.sliderMax;
    const int dpiMax = MaxDpi(m_limits);
    for (int i = 0; i < kStageControls; ++i) {
        if (auto* slider = dynamic_cast<ui::CProgressUI*>(Numbered("DPI_slider_", i))) {
            slider->SetMinValue(0);
            slider->SetMaxValue(sliderMax);
        }
        // The edit takes any DPI the slider reaches, the coarse range included.
        if (auto* edit = dynamic_cast<ui::CEditUI*>(Numbered("DPI_edit_", i))) {
            edit->SetNumberOnly(true);
            edit->SetNumberRange(0, dpiMax);
        }
    }
}

void CNorvalisMouseDevice::TakeTables(const DeviceTables& tables) {
    m_tables = tables;
    m_limits = m_tables.Limits();
    m_buttons = MapButtons(m_tables.keyTable, m_tables.KeyCount());
    ApplyStageRanges();
}

void CNorvalisMouseDevice::TakeBlock(const std::optional<ActiveBlock>& active) {
    if (!active) {
        platform::Trace("mouse: the settings were not read; the page stays");
        return;
    }
    m_slot = active->slot;
    m_lastBlock = active->block;
    const uint8_t value = m_lastBlock[block_offset::kMode];
    const bool known = std::find(m_lights.modeValues.begin(), m_lights.modeValues.end(), value) !=
                       m_lights.modeValues.end();
    const BlockState state = DecodeSettingsBlock(m_lastBlock, m_lights.modeValues);
    profiles::LightModeRecord light = GetLightParams();
    // A mode value the mode list does not know leaves the mode as it was.
    if (known)
        light.selectItem = state.modeIndex;
    light.brightness = state.brightness;
    light.speed = state.speed;
    light.multiColour = state.multiColour;
    light.red = state.red;
    light.green = state.green;
    light.blue = state.blue;
    SetLightParams(light);
    if (state.activeStage)
        m_profile.SetActiveStage(*state.activeStage);
    SaveProfileData();
}

void CNorvalisMouseDevice::ReadMouse(RequestKind kind, bool withLimits,
                                     std::function<void()> then) {
    struct Read {
        DeviceTables tables;
        int limitsRead = transport::rc::kNoAnswer;
        std::optional<ActiveBlock> block;
    };
    auto read = std::make_shared<Read>();
    read->tables = m_tables;
    Request(
        {kind}, Shown::AsWork,
        [read, withLimits](transport::CDeviceProtocol& protocol) {
            if (withLimits) {
                read->limitsRead = mouse::ReadDeviceLimits(protocol, read->tables);
                if (read->limitsRead != transport::rc::kSuccess)
                    platform::TraceF("mouse: the device limits were not read (%d)",
                                     read->limitsRead);
            }
            read->block = ReadActiveBlock(protocol);
            return read->block ? transport::rc::kSuccess : transport::rc::kNoAnswer;
        },
        [this, read, then = std::move(then)](int) {
            if (read->limitsRead == transport::rc::kSuccess)
                TakeTables(read->tables);
            TakeBlock(read->block);
            then();
        });
}

void CNorvalisMouseDevice::SyncFromDevice() {
    // The profile shows at once; what the mouse holds follows when it has
    // been read.
    LoadCurrentProfile();
    UpdatePage();
    ReadMouse(RequestKind::ReadDevice, true, [this] {
        UpdatePage();
        if (!Attached())
            return;  // the mouse went away meanwhile
        StopLightThread();
        StartLightThread();
    });
}

void CNorvalisMouseDevice::RefreshFromDevice() {
    ReadMouse(RequestKind::Refresh, false, [this] { UpdatePage(); });
}

// ---- Writing the mouse ----

void CNorvalisMouseDevice::SetScreenSize(int width, int height) {
    m_screenWidth = width;
    m_screenHeight = height;
}

void CNorvalisMouseDevice::WriteProfileSettings(const SettingsWrite& write,
                                                CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(std::move(done));
        return;
    }
    const std::vector<profiles::DpiStageRecord> stages = m_profile.GetDpiStages();
    const std::vector<profiles::CorrectionPreset> corrections = m_profile.GetCorrectionPresets();
    SettingsInput in;
    in.firstByte = write.firstByte;
    in.flagByte = write.flagByte;
    in.screenWidth = write.screenWidth != 0 ? write.screenWidth : m_screenWidth;
    in.screenHeight = write.screenHeight != 0 ? write.screenHeight : m_screenHeight;
    in.light = m_profile.GetLightInfo();
    in.modeValues = m_lights.modeValues;
    in.stages = stages;
    in.activeStage = m_profile.GetActiveStage();
    in.system = m_profile.GetMouseSystem();
    in.corrections = corrections;
    const SettingsBlock block = EncodeSettingsBlock(in);
    Request(
        {RequestKind::Settings}, Shown::AsWork,
        [block, slot = write.slot](transport::CDeviceProtocol& protocol) {
            const int written = WriteSettingsBlock(protocol, block, slot);
            // The profile keeps the change; the window tells the user.
            if (written != transport::rc::kSuccess)
                platform::TraceF("mouse: the settings were not written (%d)", written);
            return written;
        },
        std::move(done));
}

void CNorvalisMouseDevice::Commit() {
    SaveProfileData();
    WriteProfileSettings(SettingsWrite{});
}

// ---- DPI stages ----

void CNorvalisMouseDevice::SetDpiStages(const std::vector<profiles::DpiStageRecord>& stages) {
    m_stages = stages;
    m_profile.SetDpiStages(stages);
}

void CNorvalisMouseDevice::ExtendStages(size_t count) {
    if (m_stages.size() < count)
        m_stages.resize(count);
}

void CNorvalisMouseDevice::SetActiveStage(int stage) {
    if (!IsStage(stage))
        return;
    m_profile.SetActiveStage(stage);
    for (int i = 0; i < kStageControls; ++i) {
        if (auto* check = dynamic_cast<ui::COptionUI*>(Numbered("DPI_select_check_", i)))
            check->Selected(i == stage, false);
    }
}

bool CNorvalisMouseDevice::GetStageEnabled(int stage) {
    auto* check = dynamic_cast<ui::COptionUI*>(Numbered("DPI_enable_check_", stage));
    return check != nullptr && check->IsSelected();
}

void CNorvalisMouseDevice::SetStageEnabled(int stage, bool on) {
    if (auto* check = dynamic_cast<ui::COptionUI*>(Numbered("DPI_enable_check_", stage)))
        check->Selected(on, false);
    // The stage's own controls follow its layout, so a stage that is off
    // looks off as well.
    if (ui::CControlUI* layout = Numbered("DPI_layout_", stage)) {
        layout->SetEnabled(on);
        for (int c = 0; c < layout->GetChildCount(); ++c)
            layout->GetChildAt(c)->SetEnabled(on);
    }
}

int CNorvalisMouseDevice::GetStageSlider(int stage) {
    auto* slider = dynamic_cast<ui::CProgressUI*>(Numbered("DPI_slider_", stage));
    return slider != nullptr ? slider->GetValue() : 0;
}

void CNorvalisMouseDevice::ShowStageValue(int stage, int value) {
    const bool active = stage == GetActiveStage();
    if (auto* slider = dynamic_cast<ui::CSliderUI*>(Numbered("DPI_slider_", stage))) {
        slider->SetValue(value);
        slider->SetAttribute("foreimage", ImageOf(kSliderFore));
        const std::string thumb = ImageOf(active ? kActiveThumb : kOtherThumb);
        for (std::string_view attribute : {"thumbimage", "thumbhotimage", "thumbpushedimage"})
            slider->SetAttribute(attribute, thumb);
    }
    if (ui::CControlUI* edit = Numbered("DPI_edit_", stage))
        edit->SetText(std::to_string(SliderToDpi(m_limits, value)));
    if (auto* select = dynamic_cast<ui::COptionUI*>(Numbered("DPI_select_check_", stage)))
        select->Selected(active, false);
    // The active stage cannot be switched off, nor the last one that is on.
    int enabled = 0;
    for (int i = 0; i < kStageControls; ++i)
        enabled += GetStageEnabled(i) ? 1 : 0;
    for (int i = 0; i < kStageControls; ++i) {
        if (ui::CControlUI* check = Numbered("DPI_enable_check_", i)) {
            const bool pinned = GetStageEnabled(i) && (i == GetActiveStage() || enabled == 1);
            check->SetEnabled(!pinned);
        }
    }
}

void CNorvalisMouseDevice::SetStageColour(int stage, uint32_t rgb) {
    if (!IsStage(stage))
        return;
    ExtendStages(static_cast<size_t>(stage) + 1);
    profiles::DpiStageRecord& s = m_stages[static_cast<size_t>(stage)];
    s.red = static_cast<uint8_t>(rgb >> 16);
    s.green = static_cast<uint8_t>(rgb >> 8);
    s.blue = static_cast<uint8_t>(rgb);
    if (ui::CControlUI* option = Numbered("DPI_color_option_", stage))
        option->SetBkColor(0xFF000000u | (rgb & 0xFFFFFFu));
    SetDpiStages(m_stages);
    Commit();
}

uint32_t CNorvalisMouseDevice::GetStageColour(int stage) const {
    if (!IsStage(stage) || static_cast<size_t>(stage) >= m_stages.size())
        return 0;
    const profiles::DpiStageRecord& s = m_stages[static_cast<size_t>(stage)];
    return static_cast<uint32_t>(s.red) << 16 | static_cast<uint32_t>(s.green) << 8 | s.blue;
}

int CNorvalisMouseDevice::ReadDpiEdit(int stage) {
    ui::CControlUI* edit = Numbered("DPI_edit_", stage);
    const std::string text = edit != nullptr ? edit->GetText() : std::string();
    int dpi = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        dpi = std::min(dpi * 10 + (c - '0'), 1000000);
    }
    return DpiToSlider(m_limits, dpi);
}

void CNorvalisMouseDevice::OnEnableCheck(int stage) {
    const bool on = GetStageEnabled(stage);
    SetStageEnabled(stage, on);
    ExtendStages(static_cast<size_t>(stage) + 1);
    m_stages[static_cast<size_t>(stage)].enabled = on ? 1 : 0;
    SetDpiStages(m_stages);
    ShowStageValue(stage, GetStageSlider(stage));
}

// ---- System page ----

void CNorvalisMouseDevice::SetMouseSystem(const profiles::MouseSystemRecord& system) {
    m_system = system;
    m_profile.SetMouseSystem(system.doubleClickTime | system.pointerSpeed << 16,
                             system.pointerPrecision | system.scrollPage << 16,
                             system.wheelLines | system.reportStage << 16);
}

void CNorvalisMouseDevice::SelectReportRate(int option) {
    if (option < 0 || option >= kReportRateOptions)
        option = 0;
    for (int i = 0; i < kReportRateOptions; ++i) {
        if (auto* o = dynamic_cast<ui::COptionUI*>(Numbered("polling_rate_option_", i)))
            o->Selected(i == option, false);
    }
}

void CNorvalisMouseDevice::UpdatePage() {
    BuildProfileLists();
    MarkReassignedKeys();
    if (keys::CKeySetControlUI* panel = GetKeyPanel())
        panel->SetMacroNames(m_macroNames);
    if (ILightingPanel* lighting = GetLightingPanel())
        lighting->ShowLightSettings(GetLightParams());
    for (int i = 0; i < kStageControls; ++i) {
        const bool known = static_cast<size_t>(i) < m_stages.size();
        const profiles::DpiStageRecord s =
            known ? m_stages[static_cast<size_t>(i)] : profiles::DpiStageRecord{};
        SetStageEnabled(i, s.enabled != 0);
        if (ui::CControlUI* option = Numbered("DPI_color_option_", i))
            option->SetBkColor(0xFF000000u | GetStageColour(i));
    }
    for (int i = 0; i < kStageControls; ++i) {
        const bool known = static_cast<size_t>(i) < m_stages.size();
        ShowStageValue(i, known ? m_stages[static_cast<size_t>(i)].dpiX : 0);
    }
    SelectReportRate(m_system.reportStage);
    auto setValue = [this](std::string_view name, int value) {
        if (auto* slider = dynamic_cast<ui::CProgressUI*>(Find(name)))
            slider->SetValue(value);
    };
    setValue("pointer_speed_slider", m_system.pointerSpeed);
    setValue("scroll_speed_slider", m_system.wheelLines);
    setValue("double_click_slider", m_system.doubleClickTime);
    if (ui::COptionUI* o = Option("pointer_precision_check"))
        o->Selected(m_system.pointerPrecision != 0, false);
    if (ui::COptionUI* o = Option("scrolls_page_check"))
        o->Selected(m_system.scrollPage != 0, false);
}

void CNorvalisMouseDevice::OnSettingsDrag(std::string_view sender, int number) {
    // While the slider moves, only the DPI shown follows it.
    if (PrefixOf(sender, number) == "DPI_slider_" && IsStage(number)) {
        if (ui::CControlUI* edit = Numbered("DPI_edit_", number))
            edit->SetText(std::to_string(SliderToDpi(m_limits, GetStageSlider(number))));
    }
}

void CNorvalisMouseDevice::OnSettingsControl(std::string_view sender, int number) {
    const std::string_view name = PrefixOf(sender, number);
    auto sliderValue = [this](std::string_view control) {
        auto* slider = dynamic_cast<ui::CProgressUI*>(Find(control));
        return static_cast<uint16_t>(std::max(0, slider != nullptr ? slider->GetValue() : 0));
    };
    auto checked = [this](std::string_view control) -> uint16_t {
        ui::COptionUI* o = Option(control);
        return o != nullptr && o->IsSelected() ? 1 : 0;
    };
    if (name == kPageOption) {
        SelectSettingsPage(number);
        return;
    }
    if (name == "DPI_enable_check_" && IsStage(number)) {
        OnEnableCheck(number);
    } else if (name == "DPI_select_check_" && IsStage(number)) {
        SetActiveStage(number);
        ExtendStages(kStageControls);
        for (int j = 0; j < kStageControls; ++j) {
            const int value = GetStageSlider(j);
            ShowStageValue(j, value);
            m_stages[static_cast<size_t>(j)].dpiX = static_cast<uint16_t>(value);
        }
        SetDpiStages(m_stages);
    } else if ((name == "DPI_slider_" || name == "DPI_edit_") && IsStage(number)) {
        const int value = name == "DPI_slider_" ? GetStageSlider(number) : ReadDpiEdit(number);
        ExtendStages(static_cast<size_t>(number) + 1);
        ShowStageValue(number, value);
        m_stages[static_cast<size_t>(number)].dpiX = static_cast<uint16_t>(value);
        SetDpiStages(m_stages);
    } else if (name == "polling_rate_option_") {
        const int option = number >= 0 && number < kReportRateOptions ? number : 0;
        SelectReportRate(option);
        m_system.reportStage = static_cast<uint16_t>(option);
        SetMouseSystem(m_system);
    } else {
        // Pointer and wheel settings live in the profile only: the mouse
        // has no use for them and the desktop keeps its own.
        if (name == "pointer_speed_slider")
            m_system.pointerSpeed = sliderValue(name);
        else if (name == "pointer_precision_check")
            m_system.pointerPrecision = checked(name);
        else if (name == "scrolls_page_check")
            m_system.scrollPage = checked(name);
        else if (name == "scroll_speed_slider")
            m_system.wheelLines = sliderValue(name);
        else if (name == "double_click_slider")
            m_system.doubleClickTime = sliderValue(name);
        else
            return;
        SetMouseSystem(m_system);
        SaveProfileData();
        return;
    }
    Commit();
}

// ---- Power status ----

void CNorvalisMouseDevice::RefreshPowerStatus() {
    if (!Attached() || IsPowerStatusPaused())
        return;
    PollStatusSoon();
}

std::optional<std::array<uint8_t, 6>> CNorvalisMouseDevice::ReadPowerStatus() {
    transport::CDeviceProtocol& protocol = CommandProtocol();
    std::array<uint8_t, kStatusBytes> status{};
    if (mouse::ReadStatus(protocol, status) != transport::rc::kSuccess)
        return std::nullopt;
    status[status_byte::kWireless] = protocol.IsReceiver() ? 1 : 0;
    return status;
}

void CNorvalisMouseDevice::OnPowerStatus(const std::array<uint8_t, 6>& status) {
    if (auto* power = dynamic_cast<IPowerItem*>(GetPowerItem()))
        power->SetStatus(status);
}

// ---- Events ----

void CNorvalisMouseDevice::OnEventUsage(uint16_t usage, EventSlot slot) {
    const EventLink link = slot == EventSlot::Cable ? EventLink::Cable : EventLink::Receiver;
    const DeviceEvent event = DecodeEventCode(usage, link);
    if (std::holds_alternative<RefreshEvent>(event)) {
        CNorvalisUSBDevice::OnEventUsage(usage, slot);
    } else if (std::holds_alternative<PressEvent>(event)) {
        if (ILightRenderer* renderer = LightRenderer())
            renderer->OnKeyEvent(kAnyKey, kKeyPressed);
    } else if (std::holds_alternative<SlotEvent>(event)) {
        PostToLoop(kMsgEventCode, usage | static_cast<uintptr_t>(slot) << 16);
    }
}

intptr_t CNorvalisMouseDevice::HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg == kMsgEventCode) {
        OnDeviceEventCode(static_cast<uint16_t>(wParam & 0xFFFF),
                          static_cast<EventSlot>((wParam >> 16) & 1));
        return 1;
    }
    return CNorvalisUSBDevice::HandleMessage(msg, wParam, lParam);
}

void CNorvalisMouseDevice::OnDeviceEventCode(uint16_t code, EventSlot slot) {
    const EventLink link = slot == EventSlot::Cable ? EventLink::Cable : EventLink::Receiver;
    const DeviceEvent decoded = DecodeEventCode(code, link);
    const auto* event = std::get_if<SlotEvent>(&decoded);
    // Only a mouse the program talks to reports its slot and stage.
    if (event == nullptr || !Attached())
        return;
    m_slot = event->slot;
    if (event->activeStage) {
        SetActiveStage(*event->activeStage);
        SaveProfileData();
    }
    UpdatePage();
}

// ---- Lighting preview ----

void CNorvalisMouseDevice::PresentFrame() {
    CNorvalisUSBDevice::PresentFrame();
    if (m_logoButton == nullptr || m_logoLight < 0 || !IsHostLighting())
        return;
    const LedColour led = GetLedColour(m_logoLight);
    m_logoButton->SetKeyLight(LightPreviewEngine::ButtonColour(led) & 0x00FFFFFFu,
                              LedIntensity(led), true);
}

// ---- Registration ----

namespace {

constexpr std::array<ui::ControlClass, 1> kMouseClasses = {{
    // Layouts name it by its tag; the factory list of the program has no name for it.
    {{}, kMouseClass, &ui::CreateControlOf<CNorvalisMouseDevice>},
}};

}  // namespace

std::span<const ui::ControlClass> MouseControlClasses() {
    return kMouseClasses;
}

}  // namespace devices::mouse
