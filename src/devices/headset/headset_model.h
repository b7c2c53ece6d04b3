#pragma once

// HeadsetModel: the program's model of the headset. The headset is reached
// three ways: the command protocol carries its lighting state record and its
// status; LED colour reports on the same collection carry the live colours
// of its 13 lights, which the renderer computes on the host; and the chip's
// configuration library (audio/) carries microphone, monitoring, equaliser
// and voice changer.

#include <array>
#include <memory>
#include <optional>
#include <span>

#include "audio/headset_audio.h"
#include "devices/headset/headset_payloads.h"
#include "devices/headset/light_record_model.h"
#include "profiles/do6533_profiledata.h"

namespace audio {
struct AlsaConfLibOptions;
}

namespace devices::headset {

class HeadsetModel : public LightRecordModel {
public:
    HeadsetModel();
    ~HeadsetModel() override;

    // ---- Audio ----
    // The wrapper over the chip's configuration library; made on first use
    // over the backend the environment names, not started.
    audio::CHeadsetAudio& Audio();
    // Starts the configuration library once; later calls do nothing.
    void InitAudio();
    // Puts another configuration library behind the audio (the simulated
    // chip, or one a test scripts) and starts it. Whatever holds the old
    // wrapper lets go of it first.
    void UseAudioLibrary(std::unique_ptr<audio::IAudioConfLib> library);
    // The last notice of the audio library; each one is also told to the
    // user once (TakeUserNotice).
    std::optional<audio::AudioNotice> LastAudioNotice() const { return m_lastNotice; }

    profiles::CDo6533Profiledata& Profile() { return m_profile; }

protected:
    profiles::CBasicProfiledata& LightProfile() override { return m_profile; }
    bool StreamsLightFrames() const override {
        return IsHostLighting() && CommandProtocol().IsOpen();
    }
    // The light thread's: the current colours, and on the command queue the
    // twelve LED reports made of them.
    size_t BuildLightFrame(std::span<uint8_t> out) override;
    bool SendLightFrame(transport::CDeviceProtocol& protocol,
                        std::span<const uint8_t> frame) override;

private:
    void MakeAudio(std::unique_ptr<audio::IAudioConfLib> library);
    audio::AlsaConfLibOptions AudioOptions();

    profiles::CDo6533Profiledata m_profile;
    std::unique_ptr<audio::CHeadsetAudio> m_audio;
    std::optional<audio::AudioNotice> m_lastNotice;

    // The light thread's buffer for the colours, and the command queue's for
    // the LED reports.
    std::array<LedColour, kLedLights> m_streamLeds{};
    std::array<LedColour, kLedLights> m_sendLeds{};
    LedReports m_streamReports{};
};

}  // namespace devices::headset
