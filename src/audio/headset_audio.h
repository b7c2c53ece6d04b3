#pragma once

// The headset's audio functions (microphone, monitoring, equaliser, surround,
// voice changer) through the chip's configuration library: start-up, the
// choice of the playback and recording endpoints, the defaults, reading the
// state back, and single property calls. All calls come from the UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "audio/conf_lib.h"

namespace audio {

enum class Endpoint { Render, Capture };

// What a property call came to, as the callers' store-on-success rules see it.
enum class AudioResult {
    Done,        // the headset has the value, or it was read from the headset
    Skipped,     // there is no library: nothing was called; counts as done
    NotApplied,  // kept, but the headset's own processing is not reachable on
                 // this system; counts as done
    NoValue,     // the endpoint has no value for the property
    Failed,      // the endpoint could not be reached
};

inline bool CountsAsDone(AudioResult r) {
    return r == AudioResult::Done || r == AudioResult::Skipped || r == AudioResult::NotApplied;
}

// Things the user is told about; the caller shows the message.
enum class AudioNotice {
    InitFailed,        // the library did not initialise; start-up went on
    FeatureListShort,  // an endpoint's feature list had fewer than seven parts
};

// The language text of a notice, and of the note a panel shows when the
// headset's own effects are not reachable (`EffectsReachable` false).
std::string_view NoticeTextId(AudioNotice notice);
inline constexpr std::string_view kEffectsNotAppliedTextId = "audio_effects_not_applied";

struct AudioFeatures {
    uint32_t word1 = 0;  // part 0 of the feature list
    uint32_t word2 = 0;  // part 4
    uint32_t word3 = 0;  // part 6
    bool operator==(const AudioFeatures&) const = default;
};

// The headset values read back from the chip. A value that could not be read,
// or that the library only keeps without reaching the headset, is absent: the
// profile's value stands.
struct AudioState {
    std::optional<int> micMute;        // 1 = muted
    std::optional<int> micInSelect;    // 1 = microphone on
    std::optional<int> micInValue;     // 0..100
    std::optional<int> monitorMute;    // 1 = muted
    std::optional<int> monitorSelect;  // 1 = monitoring on
    std::optional<int> monitorValue;   // 0..100
    std::optional<int> magicEnable;    // 0/1
    std::optional<int> magicType;      // 1..4
};

struct AudioReading {
    AudioResult result = AudioResult::Failed;
    std::string text;  // the value as the library wrote it; empty unless read

    bool HasValue() const {
        return result == AudioResult::Done || result == AudioResult::NotApplied;
    }
    std::optional<int32_t> Integer() const;
    std::optional<float> Float() const;
};

class CHeadsetAudio {
public:
    using NoticeSink = std::function<void(AudioNotice)>;

    explicit CHeadsetAudio(std::unique_ptr<IAudioConfLib> library, NoticeSink notices = {});
    CHeadsetAudio(const CHeadsetAudio&) = delete;
    CHeadsetAudio& operator=(const CHeadsetAudio&) = delete;

    // The start-up sequence; runs once, later calls do nothing.
    void InitAudio();

    // Whether the library is there; without it every call is skipped.
    bool Loaded() const { return m_loaded; }
    // Whether equaliser, surround, voice changer and echo reach the headset.
    bool EffectsReachable() const { return m_loaded && m_library->ReachesChipEffects(); }
    // What keeps microphone or monitoring from the headset now (a language
    // text id); nothing when both reach it.
    std::optional<std::string_view> MicrophoneProblem() const {
        return m_loaded ? m_library->MicrophoneProblem() : kNoSoundCardTextId;
    }
    bool VoiceChangerSupported() const;

    const DeviceRecord& Render() const { return m_render; }
    const DeviceRecord& Capture() const { return m_capture; }
    const AudioFeatures& RenderFeatures() const { return m_renderFeatures; }
    const AudioFeatures& CaptureFeatures() const { return m_captureFeatures; }

    void FindAudioDevices();
    void ReadSupportFeatures(Endpoint endpoint);
    // Gives each property the endpoint has no value for its default of 0.
    void ApplyAudioDefaults();
    AudioState ReadAudioState();

    AudioReading Get(Endpoint endpoint, std::string_view property,
                     const ParamBlock* params = nullptr);
    AudioResult SetInteger(Endpoint endpoint, std::string_view property, int32_t value,
                           const ParamBlock* params = nullptr);
    AudioResult SetFloat(Endpoint endpoint, std::string_view property, float value,
                         const ParamBlock* params = nullptr);

    // The settings the headset's panels change, each on its endpoint and channel.
    AudioResult SetMicrophoneMuted(bool muted);
    AudioResult SetMicrophoneLevel(int level);  // 0..100
    AudioResult SetMonitoringMuted(bool muted);
    AudioResult SetMonitoringLevel(int level);  // 0..100
    AudioResult SetEqualiserEnabled(bool on);
    AudioResult SetEqualiserBand(int band, int value);  // band 0..9
    AudioResult SetVoiceChangerEnabled(bool on);
    AudioResult SetMicrophoneEcho(bool on);
    AudioResult SetVoiceType(int type);  // 1..4

private:
    DeviceRecord& RecordOf(Endpoint endpoint) {
        return endpoint == Endpoint::Render ? m_render : m_capture;
    }
    AudioResult Set(Endpoint endpoint, std::string_view property, const ParamBlock* params);
    std::optional<DeviceRecord> FindPlayback();
    std::optional<DeviceRecord> FindRecording();

    std::unique_ptr<IAudioConfLib> m_library;
    NoticeSink m_notices;
    bool m_initRun = false;
    bool m_loaded = false;
    DeviceRecord m_render;
    DeviceRecord m_capture;
    AudioFeatures m_renderFeatures;
    AudioFeatures m_captureFeatures;
    std::array<char, kValueBufferSize> m_setValue{};
    std::array<char, kValueBufferSize> m_getValue{};
};

}  // namespace audio
