#pragma once

// CNorvalisDO6533Device: the headset's page. It shows the headset's model
// (HeadsetModel) on the picture, the profile panel, the lighting panel and
// the audio panels, whose handlers (audio/panels) it holds.

#include <memory>
#include <span>
#include <string_view>

#include "audio/panels/headset_audio_panels.h"
#include "devices/headset/headset_model.h"
#include "devices/headset/light_record_page.h"

namespace devices::headset {

inline constexpr std::string_view kHeadsetClass = "NorvalisDO6533Device";
// The container of the headset's picture.
inline constexpr std::string_view kPictureName = "do6533_device_key_light";
// The audio panels on the page.
inline constexpr std::string_view kEqualiserPanelName = "Voice6533ControlItem";
inline constexpr std::string_view kVoiceChangerPanelName = "MagicControlItem";

class CNorvalisDO6533Device : public CLightRecordPage, public IAudioPage {
public:
    CNorvalisDO6533Device();
    ~CNorvalisDO6533Device() override;

    std::string_view GetClass() const override { return kHeadsetClass; }
    HeadsetModel& Headset() { return static_cast<HeadsetModel&>(Model()); }

    // ---- The page's vocabulary ----
    // The picture and the panels; the audio library is started.
    void InitDevicePage() override;
    void UpdatePage() override;
    // The notice of what does not reach the headset, in the new language.
    void RefreshTexts() override { ShowEffectsNotice(); }
    // Also takes the audio values of the profile and what the chip says.
    void SyncFromDevice() override;
    void LoadCurrentProfile() override;

    // ---- Audio ----
    audio::panels::HeadsetAudioPanels* AudioPanels() override { return m_audioPanels.get(); }
    // Puts another configuration library behind the audio panels and starts
    // it (the simulated chip, or one a test scripts). The panels keep showing
    // the profile's values until the page is read again.
    void UseAudioLibrary(std::unique_ptr<audio::IAudioConfLib> library);
    // The headset values the audio panels show and change.
    const audio::panels::HeadsetAudioValues& AudioValues() const;
    // Takes what the chip says of microphone, monitoring and voice changer
    // into the headset values (not saved).
    void ReadAudioState();

private:
    // Makes the handlers over the model's audio and profile.
    void MakeAudioPanels();
    void ShowEffectsNotice();

    audio::panels::CVoice6533ControlUI* m_voicePanel = nullptr;
    audio::panels::CMagicControlUI* m_magicPanel = nullptr;
    // The handlers hold the model's audio wrapper and profile.
    std::unique_ptr<audio::panels::HeadsetAudioPanels> m_audioPanels;
};

}  // namespace devices::headset
