#include "devices/keyboard/norvalis_keyboard_device.h"

#include <algorithm>
#include <array>
#include <cctype>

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
#include "ui/controls.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace devices::keyboard {

namespace {

// Posted by an event thread: an event code that changes the page, acted on
// on the UI thread (wParam = the code).
constexpr uint32_t kMsgEventCode = platform::kMsgApp + 0x0110;

constexpr std::string_view kFnLayout = "Keyset_Fn_Layout";
constexpr std::string_view kLightPanelName = "LightControlItem";
// The lighting panel's number for the keyboard, and its sliders' maxima.
constexpr int kLightPanelKeyboard = 1;
constexpr int kMaxBrightness = 4;  // speed: kMaxSpeed of the record

// Shown on the key page until a key is chosen.
constexpr std::string_view kKeyPageHint = "keyset_hint";
constexpr std::string_view kMacroPanelName = "MacroControlItem";
// The macro page needs the room of the picture, which it does not use.
constexpr std::string_view kPictureRow = "keyboard_picture_row";
constexpr int kRepeatDelayStepMs = 250;
// The system page's place in the page's function switch.
constexpr int kSystemPageIndex = 3;

bool IsMacroType(uint8_t type) {
    return type == kMacroKeyType || type == kMacroKeyTypeRepeat;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

CNorvalisKeyboardDevice::CNorvalisKeyboardDevice() {
    m_profile.SetDefaultProfilePath(
        profiles::DefaultProfilePath(catalog::Kind(catalog::DeviceKind::Keyboard).folderName));
}

CNorvalisKeyboardDevice::~CNorvalisKeyboardDevice() {
    // Stopped here, while this class's overrides the threads call still exist.
    StopCommandQueue();
    StopLightThread();
    CloseEventCollection(EventSlot::Cable);
    CloseEventCollection(EventSlot::Receiver);
}

// ---- Page ----

ui::CControlUI* CNorvalisKeyboardDevice::Find(std::string_view name) const {
    return ui::FindInTree(const_cast<CNorvalisKeyboardDevice*>(this),
                          [name](ui::CControlUI* c) { return c->GetName() == name; });
}

ui::COptionUI* CNorvalisKeyboardDevice::Option(std::string_view name) const {
    return dynamic_cast<ui::COptionUI*>(Find(name));
}

std::string CNorvalisKeyboardDevice::Text(std::string_view id) const {
    ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
    return resources != nullptr ? resources->GetText(id) : std::string(id);
}

void CNorvalisKeyboardDevice::InitDevicePage() {
    InitDeviceLayout();
}

void CNorvalisKeyboardDevice::InitDeviceLayout() {
    // The page is built from its layout whether or not a profile is chosen
    // yet: the device manager configures the page before any profile is.
    ScanPicture();
    if (auto* panel =
            dynamic_cast<profiles::CDeviceProfileUI*>(Find(profiles::kDeviceProfileItemName));
        panel != nullptr && !UserFolder().empty()) {
        SetProfilePanel(panel);
        panel->SetDeviceKind(profiles::ProfilePageKind::Keyboard);
        panel->SetFolders(UserFolder(), DefaultProfilePath());
        panel->LoadProfileList();
        panel->SelectTab(static_cast<int>(FunctionPage::Lighting));
        SetCurrentProfileName(panel->GetSelectedProfileId());
    }
    BuildProfileLists();
    if (macros::CMacroControlUI* macros = GetMacroPanel();
        macros != nullptr && !UserFolder().empty()) {
        macros->SetMacroFolder(UserFolder());
        macros->LoadMacroList();
    }
    if (auto* lighting = dynamic_cast<ILightingPanel*>(Find(kLightPanelName))) {
        SetLightingPanel(lighting);
        lighting->SetDeviceType(kLightPanelKeyboard);
        lighting->SetModeList(m_lights.modeNames, m_lights.modeVisible, kMaxBrightness, kMaxSpeed);
    }
    if (keys::CKeySetControlUI* panel = GetKeyPanel()) {
        panel->InitControls();
        panel->SetDeviceType(catalog::DeviceKind::Keyboard);
        panel->SetMainWindow(GetMainWindow());
        panel->SetMacroNames(m_macroNames);
        ShowKeyPanel(false);
    }
}

keys::CKeySetControlUI* CNorvalisKeyboardDevice::GetKeyPanel() {
    return dynamic_cast<keys::CKeySetControlUI*>(Find(keys::kKeySetItemName));
}

macros::CMacroControlUI* CNorvalisKeyboardDevice::GetMacroPanel() {
    return dynamic_cast<macros::CMacroControlUI*>(Find(kMacroPanelName));
}

void CNorvalisKeyboardDevice::ShowKeyPanel(bool show) {
    if (keys::CKeySetControlUI* panel = GetKeyPanel())
        panel->SetVisible(show);
    if (ui::CControlUI* hint = Find(kKeyPageHint))
        hint->SetVisible(!show);
}

void CNorvalisKeyboardDevice::SetKeyAssignment(const profiles::KeyAssignEntry& entry) {
    const int key = GetSelectedKey();
    if (key < 0 || static_cast<size_t>(key) >= m_keys.size())
        return;
    m_keys[static_cast<size_t>(key)] = entry;
    SetKeyList(m_keys);
    UpdateAllKeyCaptions();
}

void CNorvalisKeyboardDevice::OnCapturedKey(uint16_t virtualKey, bool extended) {
    keys::CKeySetControlUI* panel = GetKeyPanel();
    if (panel == nullptr)
        return;
    // The name rows of keyboard keys. The table names the keypad's Enter by
    // a code of its own; the other extended keys (arrows, navigation keys,
    // right Ctrl and Alt) by their plain codes.
    constexpr uint16_t kReturn = 0x0D;
    constexpr uint16_t kKeypadEnter = 0x0101;
    constexpr size_t kModifierRows = 8;
    const std::array<KeyName, 142>& names = KeyNameTable();
    auto find = [&](uint16_t vk) -> std::optional<size_t> {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].code.type == keys::code_type::kKeyboard && names[i].virtualKey == vk)
                return i;
        }
        return std::nullopt;
    };
    const std::optional<size_t> row =
        find(extended && virtualKey == kReturn ? kKeypadEnter : virtualKey);
    if (!row)
        return;
    const KeyName& name = names[*row];
    profiles::KeyCode code = m_fnEdit ? panel->Entry().fn : panel->Entry().normal;
    code.type = keys::code_type::kKeyboard;
    if (*row < kModifierRows) {
        // Ctrl 1, Shift 2, Alt 3, Win 4, for either side.
        const int n = static_cast<int>(*row) + 1;
        panel->SelectModifier(n % keys::kModifierOptions + n / keys::kModifierOptions);
        panel->SetKeyboardText({});
        code.param1 = name.code.param1;
        code.param2 = 0;
    } else {
        if (panel->GetModifier() < 0)
            panel->SelectModifier(0);
        panel->SetKeyboardText(name.textId);
        code.param2 = name.code.param2;
    }
    panel->SetCode(code, m_fnEdit);
    // The keyboard's key page reads its key from the picker: pick the key
    // pressed, so that applying keeps it.
    panel->SelectPickerKey(
        keys::RowWithParams(keys::PickerRows(), name.code.param1, name.code.param2));
    ApplyKeyPanel();
}

void CNorvalisKeyboardDevice::ApplyKeyPanel() {
    if (keys::CKeySetControlUI* panel = GetKeyPanel())
        SetKeyAssignment(panel->ReadEntry(m_fnEdit));
}

// ---- Profile ----

int CNorvalisKeyboardDevice::LoadCurrentProfile() {
    ReadCurrentProfile();
    m_keys = m_profile.GetKeyList();
    LoadDeviceFiles();
    m_system = m_profile.GetKeyboardSystem();
    m_fnEdit = m_profile.GetFnKeysetFlag();
    m_customColours = m_profile.GetCustomColours(m_profile.GetCustomGroupIndex(), GetLightCount());
    return 1;
}

void CNorvalisKeyboardDevice::LoadDefaultProfile() {
    m_profile.LoadProfile(m_profile.GetDefaultProfilePath());
    m_keys = m_profile.GetKeyList();
    LoadDeviceFiles();
    m_system = m_profile.GetKeyboardSystem();
    SaveProfileData();
    UpdatePage();
}

int CNorvalisKeyboardDevice::LoadDeviceFiles() {
    const profiles::LightModeRecord light = m_profile.GetLightInfo();
    CNorvalisUSBDevice::SetLightParams(light);
    CNorvalisUSBDevice::SetAudioLight(m_profile.GetAudioLightInfo());
    m_state.mode = light.selectItem;
    m_state.brightness = light.brightness;
    m_state.speed = light.speed;
    m_state.multiColour = light.multiColour;
    m_state.red = light.red;
    m_state.green = light.green;
    m_state.blue = light.blue;
    m_state.customGroup = light.customGroup;
    PublishPreview();
    return 1;
}

void CNorvalisKeyboardDevice::SetLightParams(const profiles::LightModeRecord& record) {
    profiles::LightModeRecord light = record;
    // The keyboard takes a full red as the end of its colour data.
    if (light.red == 0xFF)
        light.red = 0xFE;
    CNorvalisUSBDevice::SetLightParams(light);
    m_profile.SetLightInfo(light);
    PublishPreview();
}

void CNorvalisKeyboardDevice::SetAudioLight(const profiles::AudioLightRecord& record) {
    CNorvalisUSBDevice::SetAudioLight(record);
    m_profile.SetAudioLightInfo(record);
    PublishPreview();
}

void CNorvalisKeyboardDevice::SetKeyList(const std::vector<profiles::KeyAssignEntry>& keys) {
    m_keys = keys;
    m_profile.SetKeyList(keys);
}

void CNorvalisKeyboardDevice::SetSystemStages(const profiles::KeyboardSystemRecord& system) {
    m_system = system;
    m_profile.SetKeyboardSystem(system);
}

void CNorvalisKeyboardDevice::SetFnEditing(bool on) {
    m_fnEdit = on;
    m_profile.SetFnKeysetFlag(on);
}

void CNorvalisKeyboardDevice::BuildProfileLists() {
    const std::filesystem::path folder = UserFolder();
    m_macroNames = folder.empty() ? std::vector<std::string>{} : macros::MacroStore(folder).Names();
    ReadLightLists(m_lights);
}

void CNorvalisKeyboardDevice::ApplyKeyLayer() {
    BuildProfileLists();
    if (!ForgetMissingMacros(m_keys, m_macroNames.size(), &IsMacroType))
        return;
    SetKeyList(m_keys);
    UpdateAllKeyCaptions();
}

// ---- Reading the keyboard ----

void CNorvalisKeyboardDevice::TakeTables(const DeviceTables& tables) {
    m_tables = tables;
    m_maps = BuildPositionMaps(m_tables.keyMatrix, m_tables.KeyCount(), m_tables.ledTable);
    std::lock_guard lock(m_streamMutex);
    m_streamMaps = m_maps;
    m_streamKeyCount = m_tables.KeyCount();
}

void CNorvalisKeyboardDevice::ApplyRecordState(const RecordState& read) {
    m_state.activeSlot = read.activeSlot;
    // The host-driven modes come back as the keyboard's marker: the program
    // keeps its own mode then.
    const profiles::LightModeRecord before = GetLightParams();
    m_state.mode = read.modeIndex.value_or(before.selectItem);
    m_state.brightness = read.brightness;
    m_state.speed = read.speed;
    m_state.direction = read.direction;
    m_state.multiColour = read.multiColour;
    m_state.red = read.red;
    m_state.green = read.green;
    m_state.blue = read.blue;
    m_state.zzccMode = read.zzccMode;
    m_state.customGroup = read.customGroup;
    profiles::LightModeRecord light = before;
    light.selectItem = m_state.mode;
    light.brightness = m_state.brightness;
    light.speed = m_state.speed;
    light.direction = m_state.direction;
    light.multiColour = m_state.multiColour;
    light.red = m_state.red;
    light.green = m_state.green;
    light.blue = m_state.blue;
    light.zzccLedMode = m_state.zzccMode;
    light.customGroup = m_state.customGroup;
    CNorvalisUSBDevice::SetLightParams(light);
    m_system.sixKeyFlag = read.sixKey;
    m_system.winLockFlag = read.winLock;
    m_system.winKeyFlag = read.winKey;
    m_profile.SetKeyboardSystem(m_system);
    m_profile.SetLightInfo(light);
    SaveProfileData();
    PublishPreview();
}

void CNorvalisKeyboardDevice::TakeRecord(const std::optional<ActiveRecord>& active) {
    // A read that fails tells nothing about the keyboard: the state and the
    // profile stay as they are instead of taking zeros.
    if (!active) {
        platform::Trace("keyboard: the configuration was not read; the state stays");
        return;
    }
    m_lastRecord = active->record;
    ApplyRecordState(DecodeConfigRecord(m_lastRecord, m_lights.modeValues));
}

void CNorvalisKeyboardDevice::ReadKeyboard(RequestKind kind, bool withTables,
                                           std::function<void()> then) {
    struct Read {
        DeviceTables tables;
        int tablesRead = transport::rc::kNoAnswer;
        std::optional<ActiveRecord> record;
    };
    auto read = std::make_shared<Read>();
    read->tables = m_tables;
    Request(
        {kind}, Shown::AsWork,
        [read, withTables](transport::CDeviceProtocol& protocol) {
            if (withTables) {
                read->tablesRead = keyboard::ReadDeviceTables(protocol, read->tables);
                if (read->tablesRead != transport::rc::kSuccess)
                    platform::TraceF("keyboard: the key tables were not read (%d)",
                                     read->tablesRead);
            }
            read->record = ReadActiveRecord(protocol);
            return read->record ? transport::rc::kSuccess : transport::rc::kNoAnswer;
        },
        [this, read, then = std::move(then)](int) {
            if (read->tablesRead == transport::rc::kSuccess)
                TakeTables(read->tables);
            TakeRecord(read->record);
            then();
        });
}

void CNorvalisKeyboardDevice::SyncFromDevice() {
    // The profile shows at once; what the keyboard holds follows when it
    // has been read.
    LoadCurrentProfile();
    UpdatePage();
    ReadKeyboard(RequestKind::ReadDevice, true, [this] {
        UpdatePage();
        // The preview starts again from the state just read, unless the
        // keyboard went away meanwhile.
        if (!Attached())
            return;
        StopLightThread();
        StartLightThread();
    });
}

void CNorvalisKeyboardDevice::RefreshFromDevice() {
    if (std::exchange(m_resyncWithProfile, false)) {
        LoadCurrentProfile();
        MarkAllKeysDefault();
    }
    ReadKeyboard(RequestKind::Refresh, false, [this] { UpdatePage(); });
}

// ---- Writing the keyboard ----

void CNorvalisKeyboardDevice::WriteProfileSettings(const SettingsWrite& write,
                                                   CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(std::move(done));
        return;
    }
    const ConfigRecord record =
        EncodeConfigRecord(m_lastRecord, write.firstByte, m_profile.GetLightInfo(),
                           m_profile.GetKeyboardSystem(), m_lights.modeValues);
    Request(
        {RequestKind::Settings}, Shown::AsWork,
        [record, slot = write.slot](transport::CDeviceProtocol& protocol) {
            const int written = WriteRecord(protocol, record, slot);
            if (written != transport::rc::kSuccess)
                platform::TraceF("keyboard: the configuration was not written (%d)", written);
            return written;
        },
        std::move(done));
}

std::vector<uint8_t> CNorvalisKeyboardDevice::GetMacroList() {
    const std::filesystem::path folder = UserFolder();
    const size_t macros = folder.empty() ? 0 : macros::MacroStore(folder).Names().size();
    return MacrosInUse(m_keys, m_maps, macros);
}

void CNorvalisKeyboardDevice::WriteKeyAssignments(std::vector<profiles::KeyAssignEntry> keys,
                                                  CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(std::move(done));
        return;
    }
    const std::filesystem::path folder = UserFolder();
    const size_t macros = folder.empty() ? 0 : macros::MacroStore(folder).Names().size();
    auto tables = std::make_shared<DeviceTables>(m_tables);
    Request(
        {RequestKind::KeyTables}, Shown::AsWork,
        [tables, keys = std::move(keys), maps = m_maps,
         macros](transport::CDeviceProtocol& protocol) {
            // The key count may have changed since the tables were read.
            if (const int info = keyboard::ReadDeviceInfo(protocol, *tables);
                info != transport::rc::kSuccess)
                return info;
            const KeyTables built =
                BuildKeyTables(keys, maps, tables->keyMatrix, tables->KeyCount(), macros);
            const int written = WriteKeyTables(protocol, built);
            if (written != transport::rc::kSuccess)
                platform::TraceF("keyboard: the key tables were not written (%d)", written);
            return written;
        },
        [this, tables, done = std::move(done)](int code) {
            m_tables.info = tables->info;
            if (done)
                done(code);
        });
}

void CNorvalisKeyboardDevice::WriteKeyLayer(int /*page*/, CommandQueue::Done done) {
    WriteKeyAssignments(m_keys, std::move(done));
}

int CNorvalisKeyboardDevice::WriteMacros(std::span<const uint8_t> numbers,
                                         CommandQueue::Done done) {
    const std::filesystem::path folder = UserFolder();
    if (folder.empty() || numbers.empty()) {
        Skip(std::move(done));
        return 0;
    }
    // The capacity the keyboard said when it was read.
    const macros::MacroStore::DeviceImage made =
        macros::MacroStore(folder).ImageAt(numbers, m_tables.MacroCapacity());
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
            // A keyboard whose capacity shrank since it was read takes none of it.
            if (keyboard::ReadDeviceInfo(protocol, *tables) == transport::rc::kSuccess &&
                image.size() > tables->MacroCapacity()) {
                platform::TraceF("keyboard: the macros no longer fit (%zu bytes, room for %zu)",
                                 image.size(), tables->MacroCapacity());
                return transport::rc::kNoAnswer;
            }
            const int written = WriteMacroImage(protocol, image);
            if (written != transport::rc::kSuccess)
                platform::TraceF("keyboard: the macros were not written (%d)", written);
            return written;
        },
        [this, tables, done = std::move(done)](int code) {
            m_tables.info = tables->info;
            if (done)
                done(code);
        });
    return 0;
}

// ---- Custom colours ----

bool CNorvalisKeyboardDevice::InCustomMode() const {
    const size_t index = GetLightParams().selectItem;
    return index < m_lights.modeValues.size() && m_lights.modeValues[index] == kCustomPerKeyMode;
}

void CNorvalisKeyboardDevice::SelectCustomGroup(int group) {
    if (group < 0 || group >= profiles::kMaxCustomColourGroups)
        return;
    const auto value = static_cast<uint8_t>(group);
    if (ILightingPanel* lighting = GetLightingPanel())
        lighting->SetCustomGroup(group);
    profiles::LightModeRecord light = GetLightParams();
    const bool changed = light.customGroup != value || m_state.customGroup != value ||
                         m_profile.GetCustomGroupIndex() != group;
    m_state.customGroup = value;
    if (!changed)
        return;
    light.customGroup = value;
    CNorvalisUSBDevice::SetLightParams(light);
    m_profile.SetLightInfo(light);
    m_profile.SetCustomGroupIndex(group);
    SaveProfileData();
}

void CNorvalisKeyboardDevice::WriteColours(uint8_t group, bool scaleByAlpha,
                                           CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(std::move(done));
        return;
    }
    std::vector<LightColour> lights(m_customColours.size());
    std::transform(m_customColours.begin(), m_customColours.end(), lights.begin(),
                   [](const profiles::CustomColourRecord& c) {
                       return LightColour{c.red, c.green, c.blue, c.alpha};
                   });
    const ColourTable table = BuildColourTable(lights, m_maps, m_tables.KeyCount(), scaleByAlpha);
    Request(
        {RequestKind::CustomColours, group}, Shown::AsWork,
        [table, group](transport::CDeviceProtocol& protocol) {
            const int written = WriteColourPage(protocol, group, table);
            if (written != transport::rc::kSuccess)
                platform::TraceF("keyboard: the custom colours were not written (%d)", written);
            return written;
        },
        std::move(done));
}

void CNorvalisKeyboardDevice::WriteCustomColours(CommandQueue::Done done) {
    // Every change of the custom colours ends here; the preview shows them too.
    PublishPreview();
    if (!InCustomMode()) {
        Skip(std::move(done));
        return;
    }
    WriteColours(GetLightParams().customGroup, false, std::move(done));
}

void CNorvalisKeyboardDevice::WriteCustomColoursScaled(CommandQueue::Done done) {
    const int group = m_profile.GetCustomGroupIndex();
    m_customColours = m_profile.GetCustomColours(group, GetLightCount());
    WriteColours(static_cast<uint8_t>(group), true, std::move(done));
}

void CNorvalisKeyboardDevice::ReadCustomColours(CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(std::move(done));
        return;
    }
    const uint8_t group = GetLightParams().customGroup;
    const size_t bytes = std::min(m_tables.KeyCount(), kMaxKeyCount) * 3;
    auto page = std::make_shared<std::array<uint8_t, kTableBytes>>();
    Request(
        {RequestKind::CustomColours, group}, Shown::AsWork,
        [page, group, bytes](transport::CDeviceProtocol& protocol) {
            return ReadColourPage(protocol, group, std::span(*page).first(bytes));
        },
        [this, page, group, bytes, done = std::move(done)](int read) {
            if (read == transport::rc::kSuccess) {
                TakeCustomColours(std::span(*page).first(bytes), group);
            } else {
                // What the user painted stays, on screen and in the keyboard.
                platform::TraceF("keyboard: the custom colours were not read (%d); they stay",
                                 read);
            }
            if (done)
                done(read);
        });
}

void CNorvalisKeyboardDevice::TakeCustomColours(std::span<const uint8_t> page, uint8_t group) {
    m_customColours.resize(static_cast<size_t>(GetLightCount()));
    for (size_t i = 0; i < m_customColours.size() && i < kKeyPositions; ++i) {
        const size_t slot = m_maps.ledSlot[i];
        if (slot > kMaxLedSlot || slot * 3 + 2 >= page.size())
            continue;
        m_customColours[i].red = page[slot * 3];
        m_customColours[i].green = page[slot * 3 + 1];
        m_customColours[i].blue = page[slot * 3 + 2];
    }
    m_profile.SetCustomColours(m_customColours, group);
    m_customColours = m_profile.GetCustomColours(group, GetLightCount());
    WriteCustomColours();
}

void CNorvalisKeyboardDevice::StoreCustomColours() {
    m_profile.SetCustomColours(m_customColours, GetLightParams().customGroup);
    SaveProfileData();
}

void CNorvalisKeyboardDevice::PaintCustomKey(int position) {
    if (!InCustomMode() || position < 0 || position >= GetLightCount())
        return;
    m_customColours.resize(static_cast<size_t>(GetLightCount()));
    const profiles::LightModeRecord light = GetLightParams();
    profiles::CustomColourRecord& colour = m_customColours[static_cast<size_t>(position)];
    colour.red = light.red;
    colour.green = light.green;
    colour.blue = light.blue;
    StoreCustomColours();
    WriteCustomColours();
}

void CNorvalisKeyboardDevice::FillCustomColours(bool on) {
    const profiles::LightModeRecord light = GetLightParams();
    // The keyboard takes a full red as the end of its colour data.
    const profiles::CustomColourRecord colour =
        on ? profiles::CustomColourRecord{light.red == 0xFF ? uint8_t{0xFE} : light.red,
                                          light.green, light.blue, 0}
           : profiles::CustomColourRecord{};
    m_customColours.resize(static_cast<size_t>(GetLightCount()));
    const size_t lights =
        std::min(m_customColours.size(), kNamedPositions);  // keys, not spare lights
    for (size_t i = 0; i < lights; ++i) {
        m_customColours[i].red = colour.red;
        m_customColours[i].green = colour.green;
        m_customColours[i].blue = colour.blue;
    }
    WriteCustomColours();
    StoreCustomColours();
}

void CNorvalisKeyboardDevice::ReloadCustomGroup() {
    const int group = m_profile.GetCustomGroupIndex();
    m_customColours = m_profile.GetCustomColours(group, GetLightCount());
    WriteCustomColours();
}

void CNorvalisKeyboardDevice::ApplyCustomGroup() {
    ReloadCustomGroup();
    SelectCustomGroup(m_profile.GetCustomGroupIndex());
}

// ---- Power status ----

void CNorvalisKeyboardDevice::RefreshPowerStatus() {
    if (!Attached() || IsPowerStatusPaused())
        return;
    PollStatusSoon();
}

std::optional<std::array<uint8_t, 6>> CNorvalisKeyboardDevice::ReadPowerStatus() {
    transport::CDeviceProtocol& protocol = CommandProtocol();
    if (!protocol.IsOpen() || !protocol.CheckLink())
        return std::nullopt;
    std::array<uint8_t, kStatusBytes> status{};
    if (keyboard::ReadStatus(protocol, status) != transport::rc::kSuccess)
        return std::nullopt;
    status[3] = protocol.IsReceiver() ? 1 : 0;  // connected wirelessly
    return status;
}

void CNorvalisKeyboardDevice::OnPowerStatus(const std::array<uint8_t, 6>& status) {
    if (auto* power = dynamic_cast<IPowerItem*>(GetPowerItem()))
        power->SetStatus(status);
}

// ---- Events ----

void CNorvalisKeyboardDevice::OnEventUsage(uint16_t usage, EventSlot slot) {
    const DeviceEvent event = DecodeEventCode(usage);
    if (const auto* resync = std::get_if<ResyncEvent>(&event)) {
        if (resync->profileChanged) {
            // Acted on by the refresh, on the UI thread.
            PostToPage(usage);
            return;
        }
        CNorvalisUSBDevice::OnEventUsage(usage, slot);
        return;
    }
    if (std::holds_alternative<SlotEvent>(event) || std::holds_alternative<KeyEvent>(event))
        PostToPage(usage);
}

void CNorvalisKeyboardDevice::PostToPage(uint16_t code) {
    PostToLoop(kMsgEventCode, code);
}

intptr_t CNorvalisKeyboardDevice::HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg == kMsgEventCode) {
        OnDeviceEventCode(static_cast<uint16_t>(wParam));
        return 1;
    }
    return CNorvalisUSBDevice::HandleMessage(msg, wParam, lParam);
}

void CNorvalisKeyboardDevice::OnDeviceEventCode(uint16_t code) {
    const DeviceEvent event = DecodeEventCode(code);
    if (const auto* resync = std::get_if<ResyncEvent>(&event)) {
        if (resync->profileChanged)
            m_resyncWithProfile = true;
        RequestRefresh(RefreshDelayMs());
        return;
    }
    if (const auto* slot = std::get_if<SlotEvent>(&event)) {
        // Only a keyboard the program talks to reports its slots.
        if (!Attached())
            return;
        m_state.activeSlot = slot->activeSlot;
        if (slot->subState)
            m_lastRecord[record_offset::kSubState] = *slot->subState;
        UpdatePage();
        return;
    }
    // Key presses drive the reactive lighting preview.
    if (const auto* key = std::get_if<KeyEvent>(&event)) {
        ILightRenderer* renderer = LightRenderer();
        if (renderer == nullptr)
            return;
        for (size_t position = 0; position < kKeyPositions; ++position) {
            if (m_maps.deviceKey[position] == key->deviceKey) {
                renderer->OnKeyEvent(static_cast<int>(position),
                                     key->pressed ? kKeyPressed : kKeyReleased);
                return;
            }
        }
    }
}

// ---- Lighting preview and live colours ----

int CNorvalisKeyboardDevice::CurrentModeValue() const {
    const size_t index = GetLightParams().selectItem;
    return index < m_lights.modeValues.size() ? m_lights.modeValues[index] : -1;
}

void CNorvalisKeyboardDevice::PublishPreview() {
    const int mode = CurrentModeValue();
    // The host drives the keyboard's lights in these modes; the light thread
    // streams the frames then, whether or not the window is on screen.
    const bool streams = mode == kHostDrivenModeA || mode == kHostDrivenModeB;
    if (streams != m_streamsFrames.exchange(streams) && streams)
        WakeLightThread();
    ILightRenderer* renderer = LightRenderer();
    if (renderer == nullptr)
        return;
    PreviewSettings settings;
    settings.mode = mode;
    settings.light = CurrentLighting();
    settings.zzccMode = m_state.zzccMode;
    settings.audio = m_profile.GetAudioLightInfo();
    // Nothing else sets the host colour: it is the colour the user chose.
    settings.hostColour = settings.light.colour;
    for (size_t i = 0; i < m_customColours.size() && i < settings.customColours.size(); ++i) {
        const profiles::CustomColourRecord& c = m_customColours[i];
        settings.customColours[i] = {c.red, c.green, c.blue};
    }
    settings.effectSteps = m_profile.GetLightEffectList();
    settings.lightList = m_profile.GetLightList();
    renderer->Publish(std::move(settings), false);
}

size_t CNorvalisKeyboardDevice::BuildLightFrame(std::span<uint8_t> out) {
    const size_t n = Preview().Snapshot(m_streamLeds);
    for (size_t i = 0; i < n; ++i) {
        const LedColour c = m_streamLeds[i];
        m_streamLights[i] = {LedFirst(c), LedSecond(c), LedThird(c), LedIntensity(c)};
    }
    {
        std::lock_guard lock(m_streamMutex);
        if (m_streamKeyCount == 0)
            return 0;  // the tables are not read yet: nothing to place the colours by
        FillColourTable(m_streamTable, std::span(m_streamLights).first(n), m_streamMaps,
                        m_streamKeyCount, true);
    }
    const size_t size = std::min(m_streamTable.size, out.size());
    std::copy_n(m_streamTable.bytes.begin(), size, out.begin());
    return size;
}

bool CNorvalisKeyboardDevice::SendLightFrame(transport::CDeviceProtocol& protocol,
                                             std::span<const uint8_t> frame) {
    return protocol.StreamLightFrame(frame) == transport::rc::kSuccess;
}

// ---- Captions and marks ----

std::string CNorvalisKeyboardDevice::CaptionOf(const profiles::KeyCode& code, bool fnLayer) const {
    const std::array<KeyName, 142>& names = KeyNameTable();
    // Mouse functions, media and system keys, and shortcuts, by the key
    // assignment panel's own names.
    if (const std::optional<std::string_view> id = keys::DisplayNameId(code))
        return Text(*id);
    if (code.type == 0x00 || code.type == 0x20) {
        for (const KeyName& row : names) {
            if (row.code.param1 == code.param1 && row.code.param2 == code.param2)
                return Text(row.textId);
        }
        if (code.param1 == 0 && code.param2 == 0)
            return Text(fnLayer ? "close_text" : "com_key_nothing");
        // A modifier with a key: both names. Codes of type 0 are named like
        // keyboard keys, which is what they are.
        std::string text;
        for (const KeyName& row : names) {
            if (row.code.type != 0x20)
                continue;
            const bool modifier = code.param1 != 0 && row.code.param1 == code.param1;
            const bool key = code.param2 != 0 && row.code.param2 == code.param2;
            if (!modifier && !key)
                continue;
            if (!text.empty())
                text += "+";
            text += Text(row.textId);
        }
        return text;
    }
    if (IsMacroType(code.type))
        return code.param1 < m_macroNames.size() ? m_macroNames[code.param1] : std::string();
    for (const KeyName& row : names) {
        if (row.code.type == code.type && row.code.param1 == code.param1 &&
            row.code.param2 == code.param2)
            return Text(row.textId);
    }
    return {};
}

void CNorvalisKeyboardDevice::UpdateKeyCaption(int position, const std::string& text) {
    ui::CDeviceKeyButtonUI* button = GetKeyButton(position);
    if (button == nullptr || position < 0 || static_cast<size_t>(position) >= kKeyPositions)
        return;
    const KeyName* own = NameOfCode(KeyPositionTable()[static_cast<size_t>(position)].code);
    const std::string title = own != nullptr ? Text(own->textId) : std::string();
    button->SetReassignedMark(!EqualsNoCase(title, text));
    // The tip names the key and what it does now, in the user's language.
    button->SetResourceText(false);
    button->SetToolTip(title.empty() ? Text("Key_Set") + text
                                     : title + "\n" + Text("Key_Set") + text);
}

void CNorvalisKeyboardDevice::UpdateAllKeyCaptions() {
    const int count = std::min<int>(static_cast<int>(m_keys.size()), GetKeyCount());
    for (int p = 0; p < count; ++p) {
        const profiles::KeyAssignEntry& key = m_keys[static_cast<size_t>(p)];
        const std::string text = CaptionOf(m_fnEdit ? key.fn : key.normal, m_fnEdit);
        if (!text.empty())
            UpdateKeyCaption(p, text);
    }
}

void CNorvalisKeyboardDevice::MarkAllKeysDefault() {
    for (int p = 0; p < GetKeyCount(); ++p) {
        if (ui::CDeviceKeyButtonUI* button = GetKeyButton(p)) {
            button->SetReassignedMark(false);
            button->SetSelectedLook(false);
            button->SetEditedMark(false);
        }
    }
}

void CNorvalisKeyboardDevice::MarkReassignedKeys() {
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
    }
}

void CNorvalisKeyboardDevice::SelectKey(int position) {
    CNorvalisUSBDevice::SelectKey(position);
    ShowKeyPanel(true);
    if (position < 0 || static_cast<size_t>(position) >= m_keys.size())
        return;
    for (int i = 0; i < GetKeyCount(); ++i) {
        ui::CDeviceKeyButtonUI* button = GetKeyButton(i);
        if (button == nullptr)
            continue;
        if (!button->HasEditedMark()) {
            if (i == position) {
                button->SetSelectedLook(true);
                button->SetEditedMark(true);
            }
            continue;
        }
        const bool changed = static_cast<size_t>(i) < m_keys.size() &&
                             (!profiles::SameBytes(m_keys[static_cast<size_t>(i)].normal,
                                                   m_keys[static_cast<size_t>(i)].defaultCode) ||
                              m_keys[static_cast<size_t>(i)].normal.spare !=
                                  m_keys[static_cast<size_t>(i)].defaultCode.spare);
        if (!changed) {
            button->SetSelectedLook(false);
            button->SetEditedMark(false);
        }
        if (i == position) {
            button->SetSelectedLook(changed);
            button->SetEditedMark(changed);
        }
    }
    if (keys::CKeySetControlUI* panel = GetKeyPanel())
        panel->ShowEntry(m_keys[static_cast<size_t>(position)], m_fnEdit);
}

bool CNorvalisKeyboardDevice::IsKeyAssignable(int position) const {
    if (position == static_cast<int>(kFnKeyPosition))
        return false;
    if (!m_fnEdit)
        return true;
    for (const KeyCodeBytes& code : FnReservedKeys()) {
        if (PositionOfCode(code) == static_cast<size_t>(position))
            return false;
    }
    return true;
}

// ---- Function pages ----

void CNorvalisKeyboardDevice::SetFunctionPage(FunctionPage page) {
    CNorvalisUSBDevice::SetFunctionPage(page);
    // A key is chosen anew on each visit of the key page.
    ShowKeyPanel(false);
    // The keyboard keeps one system page, whichever link it is reached by.
    if (page == FunctionPage::System) {
        if (auto* function = dynamic_cast<ui::CTabLayoutUI*>(Find("device_function_switch")))
            function->SelectItem(kSystemPageIndex);
    }
    if (ui::CControlUI* picture = Find(kPictureRow))
        picture->SetVisible(page != FunctionPage::Macros);
    ui::CControlUI* power = GetPowerItem();
    if (power != nullptr)
        power->SetVisible(page != FunctionPage::Macros && page != FunctionPage::System);
    if (ui::CControlUI* fn = Find(kFnLayout))
        fn->SetVisible(page == FunctionPage::Keys);
    ApplyFnEditState();
}

void CNorvalisKeyboardDevice::ApplyFnEditState() {
    const bool keyPage = GetFunctionPage() == FunctionPage::Keys;
    for (int p = 0; p < GetKeyCount(); ++p) {
        if (ui::CDeviceKeyButtonUI* button = GetKeyButton(p))
            button->SetEnabled(!keyPage || IsKeyAssignable(p));
    }
}

void CNorvalisKeyboardDevice::SetFnOption(bool on) {
    if (ui::COptionUI* fn = Option("keyset_fn"))
        fn->Selected(on, false);
}

// ---- The system page ----

void CNorvalisKeyboardDevice::SelectOneOf(std::string_view prefix, int count, int chosen) {
    for (int i = 0; i < count; ++i) {
        if (ui::COptionUI* option = Option(std::string(prefix) + std::to_string(i)))
            option->Selected(i == chosen, false);
    }
}

void CNorvalisKeyboardDevice::SetPollingRateOption(int value) {
    if (value < 0 || value >= kPollingRateOptions)
        value = 0;
    SelectOneOf("polling_rate_option_", kPollingRateOptions, value);
}

void CNorvalisKeyboardDevice::SetRepeatDelayOption(int value) {
    if (value < 0 || value >= kRepeatDelayOptions)
        value = 0;
    SelectOneOf("repeat_delay_check_", kRepeatDelayOptions, value);
    ShowRepeatDelayTime(value);
}

void CNorvalisKeyboardDevice::ShowRepeatDelayTime(int value) {
    if (value < 0 || value >= kRepeatDelayOptions)
        value = 0;
    if (ui::CControlUI* label = Find("repeat_delay_time_label1")) {
        label->SetResourceText(false);
        label->SetText(Text("Repeat_Delay_Time") +
                       std::to_string(value * kRepeatDelayStepMs + kRepeatDelayStepMs) + "ms");
    }
}

bool CNorvalisKeyboardDevice::IsWinLockSelected() {
    ui::COptionUI* o = Option("winlockflag_option");
    return o != nullptr && o->IsSelected();
}
void CNorvalisKeyboardDevice::SetWinLockOption(bool on) {
    if (ui::COptionUI* o = Option("winlockflag_option"))
        o->Selected(on, false);
}
bool CNorvalisKeyboardDevice::IsWinKeySelected() {
    ui::COptionUI* o = Option("wflag_option");
    return o != nullptr && o->IsSelected();
}
void CNorvalisKeyboardDevice::SetWinKeyOption(bool on) {
    if (ui::COptionUI* o = Option("wflag_option"))
        o->Selected(on, false);
}
bool CNorvalisKeyboardDevice::IsSixKeySelected() {
    ui::COptionUI* o = Option("6flag_option");
    return o != nullptr && o->IsSelected();
}
void CNorvalisKeyboardDevice::SetSixKeyOption(bool on) {
    if (ui::COptionUI* o = Option("6flag_option"))
        o->Selected(on, false);
}

void CNorvalisKeyboardDevice::SetRepeatRateSlider(int value) {
    if (auto* slider = dynamic_cast<ui::CProgressUI*>(Find("repeat_rate_slider")))
        slider->SetValue(value);
}

int CNorvalisKeyboardDevice::GetRepeatRateSlider() {
    auto* slider = dynamic_cast<ui::CProgressUI*>(Find("repeat_rate_slider"));
    return slider != nullptr ? slider->GetValue() : 0;
}

void CNorvalisKeyboardDevice::SetVoiceSensitivity(int value) {
    if (auto* slider = dynamic_cast<ui::CProgressUI*>(Find("voice_sensitivity")))
        slider->SetValue(value);
    if (ui::CControlUI* label = Find("voice_sensitivity_value")) {
        label->SetResourceText(false);
        label->SetText(std::to_string(value));
    }
}

int CNorvalisKeyboardDevice::GetVoiceSensitivity() {
    auto* slider = dynamic_cast<ui::CProgressUI*>(Find("voice_sensitivity"));
    return slider != nullptr ? slider->GetValue() : kDefaultVoiceSensitivity;
}

void CNorvalisKeyboardDevice::ClearRepeatTestBox() {
    if (ui::CControlUI* box = Find("repeat_input_richedit")) {
        box->SetText("");
        box->SetResourceText(false);
        box->SetToolTip(Text("Repeat_input_text"));
    }
}

void CNorvalisKeyboardDevice::UpdatePage() {
    BuildProfileLists();
    UpdateAllKeyCaptions();
    if (ILightingPanel* lighting = GetLightingPanel()) {
        lighting->ShowLightSettings(GetLightParams());
        lighting->SetAudioLightInfo(m_profile.GetAudioLightInfo());
    }
    SelectCustomGroup(GetLightParams().customGroup);
    SetWinLockOption(m_system.winLockFlag != 0);
    SetWinKeyOption(m_system.winKeyFlag != 0);
    SetSixKeyOption(m_system.sixKeyFlag != 0);
    SetRepeatRateSlider(m_system.repeatRate);
    SetRepeatDelayOption(m_system.repeatDelay);
    ClearRepeatTestBox();
    SetPollingRateOption(m_system.pollingRate);
    SetVoiceSensitivity(GetLightParams().voiceSensitivity);
    SetFnOption(m_fnEdit);
    ApplyFnEditState();
}

void CNorvalisKeyboardDevice::StoreSystemFromPage() {
    m_profile.SetKeyboardSystem(m_system);
    SaveProfileData();
    WriteProfileSettings(SettingsWrite{});
}

void CNorvalisKeyboardDevice::RefreshTexts() {
    UpdateAllKeyCaptions();
    ShowRepeatDelayTime(m_system.repeatDelay);
    ClearRepeatTestBox();
}

void CNorvalisKeyboardDevice::OnSettingsControl(std::string_view name, int number) {
    if (name.rfind("polling_rate_option_", 0) == 0) {
        if (number < 0 || number >= kPollingRateOptions)
            return;
        m_system.pollingRate = static_cast<uint16_t>(number);
    } else if (name.rfind("repeat_delay_check_", 0) == 0) {
        if (number < 0 || number >= kRepeatDelayOptions)
            return;
        m_system.repeatDelay = static_cast<uint16_t>(number);
        ShowRepeatDelayTime(number);
    } else if (name == "winlockflag_option") {
        m_system.winLockFlag = IsWinLockSelected() ? 1 : 0;
    } else if (name == "wflag_option") {
        m_system.winKeyFlag = IsWinKeySelected() ? 1 : 0;
    } else if (name == "6flag_option") {
        m_system.sixKeyFlag = IsSixKeySelected() ? 1 : 0;
    } else if (name == "repeat_rate_slider") {
        m_system.repeatRate = static_cast<uint16_t>(std::max(0, GetRepeatRateSlider()));
    } else if (name == "voice_sensitivity") {
        profiles::LightModeRecord light = GetLightParams();
        light.voiceSensitivity = static_cast<uint8_t>(std::clamp(GetVoiceSensitivity(), 0, 255));
        SetLightParams(light);
        SetVoiceSensitivity(light.voiceSensitivity);
        SetSynchronised(false);
        SaveProfileData();
        WriteProfileSettings(SettingsWrite{});
        return;
    } else if (name == "keyset_fn") {
        ui::COptionUI* fn = Option("keyset_fn");
        SetFnEditing(fn != nullptr && fn->IsSelected());
        SaveProfileData();
        UpdateAllKeyCaptions();
        ApplyFnEditState();
        return;
    } else {
        return;
    }
    StoreSystemFromPage();
}

// ---- Registration ----

namespace {

constexpr std::array<ui::ControlClass, 1> kKeyboardClasses = {{
    // Layouts name it by its tag; the factory list of the program has no name for it.
    {{}, kKeyboardClass, &ui::CreateControlOf<CNorvalisKeyboardDevice>},
}};

}  // namespace

std::span<const ui::ControlClass> KeyboardControlClasses() {
    return kKeyboardClasses;
}

}  // namespace devices::keyboard
