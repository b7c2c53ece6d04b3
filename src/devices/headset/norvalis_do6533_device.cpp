#include "devices/headset/norvalis_do6533_device.h"

#include <algorithm>

#include "audio/conf_lib_factory.h"
#include "audio/panels/magic_control.h"
#include "audio/panels/voice6533_control.h"
#include "devices/headset/headset_operations.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "profiles/json_access.h"
#include "profiles/json_file.h"
#include "profiles/light_files.h"
#include "profiles/panel/device_profile_ui.h"
#include "profiles/profile_paths.h"
#include "ui/paint_manager.h"

namespace devices::headset {

namespace {

namespace json = profiles::json;

constexpr std::string_view kLightPanelName = "LightControlItem";
// Beside the page tabs: the headset's own sound effects are out of reach.
constexpr std::string_view kEffectsNoticeName = "headset_effects_notice";
// The headset asks to be read again with this event usage.
constexpr uint16_t kUsageRefresh = 0x401;
// The engine steps once per millisecond; a tick of the light thread runs the
// passes of the milliseconds since the last one, at most this many (after a
// pause the animation goes on instead of catching up).
constexpr uint32_t kMaxPassesPerTick = 32;

const catalog::KindRow& HeadsetRow() {
    return catalog::Kind(catalog::DeviceKind::Headset);
}

std::vector<std::string> MacroNamesIn(const std::filesystem::path& folder) {
    const Json::Value doc = profiles::CJsonFile().Read(folder / "korva_macro.config");
    const Json::Value& info = json::Get(doc, "MacroInfo");
    std::vector<std::string> names;
    for (uint32_t i = 0; i < json::Size(info); ++i)
        names.push_back(json::Text(json::Get(json::At(info, i), "MacroName")));
    return names;
}

}  // namespace

CNorvalisDO6533Device::CNorvalisDO6533Device()
    : m_engine(Preview(), kHeadsetWave, static_cast<size_t>(HeadsetRow().lightCount)) {
    m_profile.SetDefaultProfilePath(profiles::DefaultProfilePath(HeadsetRow().folderName));
    // Effects are named in the headset's own list of the light definitions.
    m_profile.SetLightDefinitionIndex(HeadsetRow().fileIndex);
}

CNorvalisDO6533Device::~CNorvalisDO6533Device() {
    // Stopped here, while this class's overrides the threads call still exist.
    StopPollThread();
    StopLightThread();
    CloseEventCollection(EventSlot::Cable);
    CloseEventCollection(EventSlot::Receiver);
}

ui::CControlUI* CNorvalisDO6533Device::Find(std::string_view name) const {
    return ui::FindInTree(const_cast<CNorvalisDO6533Device*>(this),
                          [name](ui::CControlUI* c) { return c->GetName() == name; });
}

// ---- Page ----

void CNorvalisDO6533Device::InitDevicePage() {
    InitDeviceLayout();
    InitAudio();
}

void CNorvalisDO6533Device::InitDeviceLayout() {
    if (GetLayoutFileName().empty()) {
        SetKeyCount(0);
        SetLightCount(0);
        return;
    }
    if (Find(kPictureName) == nullptr)
        return;
    ScanPicture();
    const std::filesystem::path folder = UserFolder();
    if (!folder.empty())
        profiles::EnsureLightConfig(folder, DefaultDataFolder());
    if (auto* panel =
            dynamic_cast<profiles::CDeviceProfileUI*>(Find(profiles::kDeviceProfileItemName));
        panel != nullptr && !folder.empty()) {
        SetProfilePanel(panel);
        panel->SetDeviceKind(profiles::ProfilePageKind::Headset);
        panel->SetFolders(folder, DefaultProfilePath());
        panel->LoadProfileList();
        panel->SelectTab(static_cast<int>(FunctionPage::Lighting));
        SetCurrentProfileName(panel->GetSelectedProfileId());
    }
    BuildProfileLists();
    if (auto* lighting = dynamic_cast<ILightingPanel*>(Find(kLightPanelName))) {
        SetLightingPanel(lighting);
        lighting->SetDeviceType(kHeadsetPanelKind);
        lighting->SetModeList(m_modeNames, m_modeVisible, kMaxLevel, kMaxLevel);
    }
    m_voicePanel = dynamic_cast<audio::panels::CVoice6533ControlUI*>(Find(kEqualiserPanelName));
    m_magicPanel = dynamic_cast<audio::panels::CMagicControlUI*>(Find(kVoiceChangerPanelName));
    // The handlers are made with the panels they serve; the library is
    // started by InitAudio.
    MakeAudio(m_audio
                  ? nullptr
                  : audio::MakeAudioConfLib(audio::AudioBackendFromEnvironment(), AudioOptions()));
    m_audioPanels->SetDeviceKind(kHeadsetPanelKind);
}

void CNorvalisDO6533Device::UpdatePage() {
    BuildProfileLists();
    if (ILightingPanel* lighting = GetLightingPanel())
        lighting->ShowLightSettings(GetLightParams());
    if (m_audioPanels)
        m_audioPanels->ShowValues();
    ShowEffectsNotice();
}

void CNorvalisDO6533Device::ShowEffectsNotice() {
    if (ui::CControlUI* notice = Find(kEffectsNoticeName))
        notice->SetVisible(m_audio && !m_audio->EffectsReachable());
}

// ---- Profile ----

void CNorvalisDO6533Device::SetOptionValue(int value) {
    CNorvalisUSBDevice::SetOptionValue(value);
    m_profile.SetDeviceIndex(0);
}

void CNorvalisDO6533Device::SaveProfileFiles() {
    if (const std::optional<std::filesystem::path> path =
            profiles::ProfileFilePath(GetDeviceFolderName(), GetCurrentProfileName()))
        m_profile.SetProfilePath(*path);
    m_profile.SetLightConfigPath(profiles::LightConfigPath(GetDeviceFolderName()));
}

std::string CNorvalisDO6533Device::GetProfileName() {
    return m_profile.GetProfilePath().string();
}

void CNorvalisDO6533Device::SaveProfileData() {
    if (platform::Status saved = m_profile.Save(); !saved)
        platform::Trace("headset: the profile was not saved: " + saved.error().message);
}

int CNorvalisDO6533Device::LoadCurrentProfile() {
    SaveProfileFiles();
    m_profile.LoadProfile(m_profile.GetProfilePath());
    LoadDeviceFiles();
    if (m_audioPanels)
        m_audioPanels->LoadFromProfile();
    return 1;
}

void CNorvalisDO6533Device::LoadDefaultProfile() {
    m_profile.LoadProfile(m_profile.GetDefaultProfilePath());
    LoadDeviceFiles();
    SaveProfileData();
    UpdatePage();
}

int CNorvalisDO6533Device::LoadDeviceFiles() {
    profiles::LightModeRecord light = m_profile.GetLightInfo();
    // Levels from a file index tables: anything past the last level is the last.
    light.brightness = std::min(light.brightness, kMaxLevel);
    light.speed = std::min(light.speed, kMaxLevel);
    CNorvalisUSBDevice::SetLightParams(light);
    ApplyLighting(m_state, light);
    PublishEngineState();
    // The engine keeps no more per-light settings than the headset has lights.
    m_engine.SetLightList(m_profile.GetLightList());
    m_profile.LoadLightConfig(m_profile.GetLightConfigPath());
    m_engine.SetEffects(m_profile.GetLightEffectList());
    return 1;
}

void CNorvalisDO6533Device::SetLightParams(const profiles::LightModeRecord& record) {
    CNorvalisUSBDevice::SetLightParams(record);
    m_profile.SetLightInfo(GetLightParams());
}

void CNorvalisDO6533Device::BuildProfileLists() {
    const std::filesystem::path folder = UserFolder();
    m_macroNames = folder.empty() ? std::vector<std::string>{} : MacroNamesIn(folder);
    const Json::Value defaults = profiles::CJsonFile().Read(profiles::DefaultLightListPath());
    const int index = HeadsetRow().fileIndex;
    if (const auto modes = profiles::DefaultLightModes(defaults, index)) {
        m_modeNames.clear();
        m_modeVisible.clear();
        m_modeValues.clear();
        for (const profiles::DefaultLightMode& mode : *modes) {
            m_modeNames.push_back(mode.name);
            m_modeVisible.push_back(mode.visible ? 1 : 0);
            m_modeValues.push_back(mode.value);
        }
    }
    if (auto areas = profiles::LightAreaNames(defaults, index))
        m_areaNames = std::move(*areas);
    const Json::Value definition =
        profiles::CJsonFile().Read(profiles::LightConfigPath(GetDeviceFolderName()));
    if (auto names = profiles::LightDefinitionNames(definition, index))
        m_userLightNames = std::move(*names);
}

// ---- The headset ----

void CNorvalisDO6533Device::PublishEngineState() {
    m_engineMode.store(m_state.Mode());
    m_engineSpeed.store(std::min(m_state.Speed(), kMaxLevel));
}

int CNorvalisDO6533Device::ReadLightState() {
    m_previousState = m_state;
    uint8_t slot = m_state.Slot();
    SettingsBlock block{};
    // A read that fails says nothing about the headset: the record keeps
    // what it held instead of taking zeros, which the next write would send.
    if (!CommandProtocol().IsOpen())
        return 0;
    if (const int rc = ReadLightBlock(CommandProtocol(), slot, block);
        rc != transport::rc::kSuccess) {
        platform::TraceF("headset: the lighting state was not read (%d); it stays", rc);
        return 0;
    }
    m_state = DecodeLightState(slot, block, m_modeValues);
    PublishEngineState();
    return 1;
}

void CNorvalisDO6533Device::SyncFromDevice() {
    LoadCurrentProfile();
    // The headset keeps bytes of its own in the record (its slot, the
    // direction and the rest past the colour): read them once, so that the
    // first change writes them back as they are. The profile's lighting is
    // what the page shows and the engine runs.
    if (ReadLightState() == 1) {
        ApplyLighting(m_state, GetLightParams());
        PublishEngineState();
    }
    ReadAudioState();
    UpdatePage();
    StartPreviewThread();
}

void CNorvalisDO6533Device::RefreshFromDevice() {
    ReadLightState();
}

int CNorvalisDO6533Device::WriteProfileSettings(const SettingsWrite& write) {
    if (!CommandProtocol().IsOpen())
        return 0;
    const LightStateBytes bytes = EncodeLightState(m_state, m_modeValues);
    const int written = WriteLightState(CommandProtocol(), bytes, write.slot);
    if (written != transport::rc::kSuccess) {
        platform::TraceF("headset: the lighting state was not written (%d)", written);
        return 0;
    }
    return 1;
}

void CNorvalisDO6533Device::RefreshPowerStatus() {
    if (!CommandProtocol().IsOpen())
        return;
    std::array<uint8_t, kStatusSize> status{};
    if (ReadStatusBytes(CommandProtocol(), status) != transport::rc::kSuccess)
        return;
    status[status_offset::kWireless] = IsWirelessCapable() ? 1 : 0;
    if (auto* power = dynamic_cast<IPowerItem*>(GetPowerItem()))
        power->SetStatus(status);
}

void CNorvalisDO6533Device::OnEventUsage(uint16_t usage, EventSlot) {
    if (usage == kUsageRefresh) {
        platform::Trace("headset: event 0x401, reading the lighting state again");
        RequestRefresh(RefreshDelayMs());
    }
}

void CNorvalisDO6533Device::MarkPressedLights() {
    // Every light of the headset has its place in the ring; the ring is no
    // longer than its 23 bytes.
    LightPreviewEngine& leds = Preview();
    const size_t count = std::min<size_t>(static_cast<size_t>(GetLightCount()), kRingSize);
    for (size_t i = 0; i < count; ++i) {
        if (leds.Ring()[i] != 0)
            leds.ReactiveIntensities()[i] = 255;
    }
}

// ---- Light thread ----

void CNorvalisDO6533Device::StartPreviewThread() {
    StopLightThread();
    StartLightThread();
}

void CNorvalisDO6533Device::StopPreviewThread() {
    StopLightThread();
}

void CNorvalisDO6533Device::StepCurrentEffect() {
    const uint32_t now = platform::TickCount();
    uint32_t passes = m_passed ? now - m_lastPassMs : 1;
    passes = std::clamp<uint32_t>(passes, 1, kMaxPassesPerTick);
    m_passed = true;
    m_lastPassMs = now;
    LightEngineInput input;
    input.mode = m_engineMode.load();
    input.speed = m_engineSpeed.load();
    input.lighting = CurrentLighting();
    input.selectItem = GetLightParams().selectItem;
    for (uint32_t left = passes; left > 0; --left)
        m_engine.Pass(input, now - (left - 1));
}

bool CNorvalisDO6533Device::SendLightFrame() {
    const size_t n = Preview().Snapshot(m_streamLeds);
    BuildLedReports(std::span(m_streamLeds).first(n), m_streamReports);
    return SendLedReports(CommandProtocol(), m_streamReports);
}

// ---- Audio ----

audio::AlsaConfLibOptions CNorvalisDO6533Device::AudioOptions() {
    audio::AlsaConfLibOptions options;
    // The card of the headset whose HID interface this page reaches now.
    options.hidNode = [this] { return GetIdentity().path; };
    return options;
}

void CNorvalisDO6533Device::MakeAudio(std::unique_ptr<audio::IAudioConfLib> library) {
    // The handlers hold the wrapper: they go before it is replaced.
    m_audioPanels.reset();
    if (library) {
        m_audio = std::make_unique<audio::CHeadsetAudio>(
            std::move(library), [this](audio::AudioNotice notice) {
                m_lastNotice = notice;
                m_pendingNotice = notice;
                platform::Trace("headset: audio notice " +
                                std::string(audio::NoticeTextId(notice)));
            });
    }
    m_audioPanels = std::make_unique<audio::panels::HeadsetAudioPanels>(
        m_voicePanel, m_magicPanel, *m_audio, m_profile, [this] { SaveProfileData(); });
}

void CNorvalisDO6533Device::InitAudio() {
    if (!m_audio)
        MakeAudio(audio::MakeAudioConfLib(audio::AudioBackendFromEnvironment(), AudioOptions()));
    m_audio->InitAudio();
    ShowEffectsNotice();
}

void CNorvalisDO6533Device::UseAudioLibrary(std::unique_ptr<audio::IAudioConfLib> library) {
    if (!library)
        return;
    MakeAudio(std::move(library));
    m_audioPanels->SetDeviceKind(kHeadsetPanelKind);
    m_audioPanels->LoadFromProfile();
    m_audio->InitAudio();
    ShowEffectsNotice();
}

void CNorvalisDO6533Device::ReadAudioState() {
    if (m_audio && m_audioPanels)
        m_audioPanels->TakeAudioState(m_audio->ReadAudioState());
}

const audio::panels::HeadsetAudioValues& CNorvalisDO6533Device::AudioValues() const {
    static const audio::panels::HeadsetAudioValues kNone;
    return m_audioPanels ? m_audioPanels->Values() : kNone;
}

bool CNorvalisDO6533Device::OnAudioPanelNotify(const ui::TNotifyUI& msg) {
    return m_audioPanels && m_audioPanels->Notify(msg);
}

int CNorvalisDO6533Device::SaveCustomEq() {
    return m_audioPanels ? m_audioPanels->SaveCustomEq() : audio::panels::kSaveNothing;
}

void CNorvalisDO6533Device::DeleteCustomEq() {
    if (m_audioPanels)
        m_audioPanels->DeleteCustomEq();
}

std::optional<std::string> CNorvalisDO6533Device::TakeUserNotice() {
    if (!m_pendingNotice)
        return std::nullopt;
    const std::string key(audio::NoticeTextId(*m_pendingNotice));
    m_pendingNotice.reset();
    return key;
}

// ---- Registration ----

namespace {

constexpr std::array<ui::ControlClass, 1> kHeadsetClasses = {{
    {"CNorvalisDO6533Device", kHeadsetClass, &ui::CreateControlOf<CNorvalisDO6533Device>},
}};

}  // namespace

std::span<const ui::ControlClass> HeadsetControlClasses() {
    return kHeadsetClasses;
}

}  // namespace devices::headset
