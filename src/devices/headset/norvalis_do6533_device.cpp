#include "devices/headset/norvalis_do6533_device.h"

#include <array>

#include "audio/panels/magic_control.h"
#include "audio/panels/voice6533_control.h"
#include "devices/page_classes.h"

namespace devices::headset {

namespace {

// Beside the page tabs: the headset's own sound effects are out of reach.
constexpr std::string_view kEffectsNoticeName = "headset_effects_notice";
constexpr std::string_view kEffectsNoticeTextName = "headset_effects_notice_text";
// The effects kept in the profile, without a word of the microphone.
constexpr std::string_view kEffectsKeptTextId = "audio_effects_kept";

}  // namespace

CNorvalisDO6533Device::CNorvalisDO6533Device()
    : CLightRecordPage(std::make_unique<HeadsetModel>()) {}

CNorvalisDO6533Device::~CNorvalisDO6533Device() {
    // The handlers go before the model whose audio they hold.
    m_audioPanels.reset();
}

void CNorvalisDO6533Device::InitDevicePage() {
    if (InitLightingPage(kPictureName)) {
        m_voicePanel = dynamic_cast<audio::panels::CVoice6533ControlUI*>(Find(kEqualiserPanelName));
        m_magicPanel = dynamic_cast<audio::panels::CMagicControlUI*>(Find(kVoiceChangerPanelName));
    }
    // Without its panels the handlers still keep the headset values.
    MakeAudioPanels();
    Headset().InitAudio();
    ShowEffectsNotice();
}

void CNorvalisDO6533Device::MakeAudioPanels() {
    HeadsetModel& headset = Headset();
    m_audioPanels = std::make_unique<audio::panels::HeadsetAudioPanels>(
        m_voicePanel, m_magicPanel, headset.Audio(), headset.Profile(),
        [&headset] { headset.SaveProfileData(); });
}

void CNorvalisDO6533Device::UpdatePage() {
    CLightRecordPage::UpdatePage();
    if (m_audioPanels)
        m_audioPanels->ShowValues();
    ShowEffectsNotice();
}

void CNorvalisDO6533Device::ShowEffectsNotice() {
    const audio::CHeadsetAudio& audio = Headset().Audio();
    const bool effects = audio.EffectsReachable();
    const std::optional<std::string_view> micProblem = audio.MicrophoneProblem();
    if (ui::CControlUI* notice = Find(kEffectsNoticeName))
        notice->SetVisible(!effects || micProblem.has_value());
    ui::CControlUI* text = Find(kEffectsNoticeTextName);
    if (text == nullptr)
        return;
    // "The microphone and monitoring still apply" only where they do; else
    // what keeps them from the headset.
    text->SetResourceText(false);
    if (!micProblem)
        text->SetText(Text(audio::kEffectsNotAppliedTextId));
    else if (effects)
        text->SetText(Text(*micProblem));
    else {
        // The language's text has the place of the second sentence.
        std::string said = Text(kEffectsKeptTextId);
        if (const size_t at = said.find("%s"); at != std::string::npos)
            said.replace(at, 2, Text(*micProblem));
        text->SetText(said);
    }
}

void CNorvalisDO6533Device::LoadCurrentProfile() {
    CLightRecordPage::LoadCurrentProfile();
    if (m_audioPanels)
        m_audioPanels->LoadFromProfile();
}

void CNorvalisDO6533Device::SyncFromDevice() {
    CLightRecordPage::SyncFromDevice();
    if (m_audioPanels)
        m_audioPanels->LoadFromProfile();
    ReadAudioState();
    UpdatePage();
}

void CNorvalisDO6533Device::ReadAudioState() {
    if (m_audioPanels)
        m_audioPanels->TakeAudioState(Headset().Audio().ReadAudioState());
}

const audio::panels::HeadsetAudioValues& CNorvalisDO6533Device::AudioValues() const {
    static const audio::panels::HeadsetAudioValues kNone;
    return m_audioPanels ? m_audioPanels->Values() : kNone;
}

void CNorvalisDO6533Device::UseAudioLibrary(std::unique_ptr<audio::IAudioConfLib> library) {
    if (!library)
        return;
    // The handlers hold the wrapper the model replaces.
    m_audioPanels.reset();
    Headset().UseAudioLibrary(std::move(library));
    MakeAudioPanels();
    m_audioPanels->LoadFromProfile();
    ShowEffectsNotice();
}

// ---- Registration

namespace {

constexpr std::array<ui::ControlClass, 1> kHeadsetClasses = {{
    {"CNorvalisDO6533Device", kHeadsetClass, &ui::CreateControlOf<CNorvalisDO6533Device>},
}};

}  // namespace

std::span<const ui::ControlClass> HeadsetControlClasses() {
    return kHeadsetClasses;
}

}  // namespace devices::headset
