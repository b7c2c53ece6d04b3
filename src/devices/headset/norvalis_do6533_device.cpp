#include "devices/headset/norvalis_do6533_device.h"

#include <algorithm>
#include <cstring>

#include "audio/conf_lib_factory.h"
#include "audio/panels/magic_control.h"
#include "audio/panels/voice6533_control.h"
#include "devices/headset/headset_operations.h"
#include "platform/trace.h"
#include "profiles/profile_paths.h"

namespace devices::headset {

namespace {

// Beside the page tabs: the headset's own sound effects are out of reach.
constexpr std::string_view kEffectsNoticeName = "headset_effects_notice";

}  // namespace

CNorvalisDO6533Device::CNorvalisDO6533Device() : CLightRecordDevice(catalog::DeviceKind::Headset) {
    m_profile.SetDefaultProfilePath(profiles::DefaultProfilePath(Row().folderName));
    // Effects are named in the headset's own list of the light definitions.
    m_profile.SetLightDefinitionIndex(Row().fileIndex);
}

CNorvalisDO6533Device::~CNorvalisDO6533Device() {
    // Stopped here, while this class's overrides the threads call still exist.
    StopCommandQueue();
    StopLightThread();
    CloseEventCollection(EventSlot::Cable);
    CloseEventCollection(EventSlot::Receiver);
}

// ---- Page ----

void CNorvalisDO6533Device::InitDevicePage() {
    InitDeviceLayout();
    InitAudio();
}

void CNorvalisDO6533Device::InitDeviceLayout() {
    if (!InitLightingPage(kPictureName, profiles::ProfilePageKind::Headset, kHeadsetPanelKind))
        return;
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
    CLightRecordDevice::UpdatePage();
    if (m_audioPanels)
        m_audioPanels->ShowValues();
    ShowEffectsNotice();
}

void CNorvalisDO6533Device::ShowEffectsNotice() {
    if (ui::CControlUI* notice = Find(kEffectsNoticeName))
        notice->SetVisible(m_audio && !m_audio->EffectsReachable());
}

int CNorvalisDO6533Device::LoadCurrentProfile() {
    CLightRecordDevice::LoadCurrentProfile();
    if (m_audioPanels)
        m_audioPanels->LoadFromProfile();
    return 1;
}

void CNorvalisDO6533Device::SyncFromDevice() {
    LoadCurrentProfile();
    ReadAudioState();
    UpdatePage();
    TakeDeviceRecord([this] {
        UpdatePage();
        if (Attached())
            StartPreviewThread();
    });
}

size_t CNorvalisDO6533Device::BuildLightFrame(std::span<uint8_t> out) {
    const size_t n = Preview().Snapshot(m_streamLeds);
    const size_t bytes = std::min(n * sizeof(LedColour), out.size());
    std::memcpy(out.data(), m_streamLeds.data(), bytes);
    return bytes;
}

bool CNorvalisDO6533Device::SendLightFrame(transport::CDeviceProtocol& protocol,
                                           std::span<const uint8_t> frame) {
    const size_t n = std::min(frame.size() / sizeof(LedColour), m_sendLeds.size());
    std::memcpy(m_sendLeds.data(), frame.data(), n * sizeof(LedColour));
    BuildLedReports(std::span(m_sendLeds).first(n), m_streamReports);
    return SendLedReports(protocol, m_streamReports);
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
