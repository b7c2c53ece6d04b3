#pragma once

// CNorvalisDO6533Device: the headset's page and model. The headset is reached
// three ways: the command protocol carries its lighting state record and its
// status; LED colour reports on the same collection carry the live colours
// of its 13 lights, which the light engine computes on the host; and the
// chip's configuration library (audio/) carries microphone, monitoring,
// equaliser and voice changer. The page shows the picture, the profile
// panel, the lighting panel and the audio panels.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/alsa_conf_lib.h"
#include "audio/headset_audio.h"
#include "audio/panels/headset_audio_panels.h"
#include "devices/headset/headset_payloads.h"
#include "devices/headset/light_record_device.h"
#include "profiles/do6533_profiledata.h"

namespace devices::headset {

inline constexpr std::string_view kHeadsetClass = "NorvalisDO6533Device";
// The container of the headset's picture.
inline constexpr std::string_view kPictureName = "do6533_device_key_light";
// The page's device kind, as its panels know it.
inline constexpr int kHeadsetPanelKind = 7;
// The audio panels on the page.
inline constexpr std::string_view kEqualiserPanelName = "Voice6533ControlItem";
inline constexpr std::string_view kVoiceChangerPanelName = "MagicControlItem";

class CNorvalisDO6533Device : public CLightRecordDevice {
public:
    CNorvalisDO6533Device();
    ~CNorvalisDO6533Device() override;

    std::string_view GetClass() const override { return kHeadsetClass; }

    // ---- The base's vocabulary ----
    void InitDevicePage() override;
    void SyncFromDevice() override;
    int LoadCurrentProfile() override;
    void UpdatePage() override;

    // ---- Audio ----
    // Starts the chip's configuration library once (the backend the
    // environment names); later calls do nothing.
    void InitAudio();
    // Puts another configuration library behind the page's audio panels and
    // starts it (the simulated chip, or one a test scripts). The panels keep
    // showing the profile's values until the page is read again.
    void UseAudioLibrary(std::unique_ptr<audio::IAudioConfLib> library);
    audio::CHeadsetAudio* Audio() { return m_audio.get(); }
    // Takes what the chip says of microphone, monitoring and voice changer
    // into the headset values (not saved).
    void ReadAudioState();
    // The headset values the audio panels show and change.
    const audio::panels::HeadsetAudioValues& AudioValues() const;
    // A notification of the page's audio panels (routed by the window); false
    // when it is none of theirs.
    bool OnAudioPanelNotify(const ui::TNotifyUI& msg);
    // The two equaliser buttons: audio::panels::kSaveNothing, kSaveDuplicate
    // (the window tells the user) or kSaveDone.
    int SaveCustomEq();
    void DeleteCustomEq();
    // The last notice of the audio library.
    std::optional<audio::AudioNotice> LastAudioNotice() const { return m_lastNotice; }
    std::optional<std::string> TakeUserNotice() override;

    profiles::CDo6533Profiledata& Profile() { return m_profile; }

protected:
    profiles::CBasicProfiledata& LightProfile() override { return m_profile; }
    bool StreamsLightFrames() const override {
        return IsHostLighting() && CommandProtocol().IsOpen();
    }

public:
    // The light thread's: the current colours, and on the command queue the
    // twelve LED reports made of them.
    size_t BuildLightFrame(std::span<uint8_t> out) override;
    bool SendLightFrame(transport::CDeviceProtocol& protocol,
                        std::span<const uint8_t> frame) override;

private:
    void InitDeviceLayout();
    audio::AlsaConfLibOptions AudioOptions();
    void ShowEffectsNotice();
    // Makes the audio wrapper over `library` (none: keeps the one there is)
    // and the handlers over it.
    void MakeAudio(std::unique_ptr<audio::IAudioConfLib> library);

    profiles::CDo6533Profiledata m_profile;
    std::unique_ptr<audio::CHeadsetAudio> m_audio;
    // The handlers of the audio panels, over the wrapper and the profile;
    // they hold the headset values. Declared after both: they go first.
    std::unique_ptr<audio::panels::HeadsetAudioPanels> m_audioPanels;
    audio::panels::CVoice6533ControlUI* m_voicePanel = nullptr;
    audio::panels::CMagicControlUI* m_magicPanel = nullptr;
    std::optional<audio::AudioNotice> m_lastNotice;
    // Told to the user once, by the window.
    std::optional<audio::AudioNotice> m_pendingNotice;

    // The light thread's buffer for the colours, and the command queue's for
    // the LED reports.
    std::array<LedColour, kLedLights> m_streamLeds{};
    std::array<LedColour, kLedLights> m_sendLeds{};
    LedReports m_streamReports{};
};

// The headset's page class, as layouts name it.
std::span<const ui::ControlClass> HeadsetControlClasses();

}  // namespace devices::headset
