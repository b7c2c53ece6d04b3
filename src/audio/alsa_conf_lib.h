#pragma once

// The configuration library on Linux: the ALSA mixer of the headset's USB
// sound card. The card is looked up again on every call (its number changes
// when the headset is plugged in again) and its mixer is opened only for the
// call. Microphone mute and level and monitoring reach the card; the chip's
// own processing is kept and reported as not applied.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "audio/conf_lib.h"
#include "audio/mixer_mapping.h"
#include "audio/usb_sound_card.h"

namespace audio {

// The mixer of one card, opened for one call.
class IMixer {
public:
    virtual ~IMixer() = default;
    virtual const MixerDescription& Description() const = 0;
    // The control's value: a switch 0/1, the raw volume, or 0.01 dB; taken
    // from its first channel.
    virtual std::optional<long> Read(const MixerControl& control) = 0;
    // Writes every channel of the control.
    virtual bool Write(const MixerControl& control, long value) = 0;
};

using MixerOpener = std::function<std::unique_ptr<IMixer>(int card)>;

// The mixer of card `card` through alsa-lib; nothing when it cannot be opened.
std::unique_ptr<IMixer> OpenAlsaMixer(int card);

struct AlsaConfLibOptions {
    std::filesystem::path sysfsRoot = "/sys";
    UsbId id = kHeadsetAudioUsbId;
    // The headset's HID interface path at the time of the call ("/dev/hidraw3#..."),
    // which picks the right card when two such headsets are plugged in; may
    // be empty or unset.
    std::function<std::string()> hidNode;
    MixerOpener openMixer = OpenAlsaMixer;
};

class AlsaConfLib final : public IAudioConfLib {
public:
    explicit AlsaConfLib(AlsaConfLibOptions options = {});

    static constexpr int32_t kRenderHandle = 1;
    static constexpr int32_t kCaptureHandle = 2;

    bool Load() override { return true; }
    int32_t ConfLibInit() override { return 0; }
    void CreateDeviceList() override {}
    // One playback and one recording endpoint: the headset's card, whichever
    // number it has when a property is used.
    uint32_t GetDeviceCount(Flow) override { return 1; }
    std::optional<DeviceRecord> GetDeviceById(Flow flow, uint32_t index) override;
    PropertyResult PropertyControl(const DeviceRecord& record, std::string_view property,
                                   std::span<char> value, const ParamBlock* params,
                                   PropertyOp op) override;
    bool ReachesChipEffects() const override { return false; }
    // No card, no microphone control on it, or no "Mic" playback control
    // for monitoring.
    std::optional<std::string_view> MicrophoneProblem() override;

private:
    PropertyResult KeepEffect(Flow flow, std::string_view property, std::span<char> value,
                              PropertyOp op);

    AlsaConfLibOptions m_options;
    // The chip's processing settings, as last written.
    std::map<std::pair<Flow, std::string>, std::string, std::less<>> m_kept;
    // The last level written to a volume and the raw step it became: a card
    // with few steps reads back the level that was written, not its step.
    struct WrittenLevel {
        long raw = 0;
        float scalar = 0;
    };
    std::map<std::pair<std::string, MixerSide>, WrittenLevel> m_written;
};

}  // namespace audio
