#pragma once

// The headset chip's configuration library as the program sees it: a list of
// playback and recording endpoints, and named properties of each endpoint
// that are read as text and written as one 32-bit number. Three libraries
// stand behind it: none (the headset's audio functions are unavailable), a
// simulated chip for tests and devsim, and the ALSA mixer of the headset's
// USB sound card.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace audio {

// The endpoint list a query walks (the library's "flow").
enum class Flow : int32_t { Playback = 0, Recording = 1 };

// One endpoint as the library describes it. The program reads only the type
// and the state; the other words are the library's and go back unchanged.
struct DeviceRecord {
    int32_t handle = 0;
    int32_t type = 0;  // below 1: no endpoint
    int32_t reserved = 0;
    int32_t state = 0;  // 1: usable

    bool Found() const { return type >= 1; }
    bool operator==(const DeviceRecord&) const = default;
};

// Endpoint type codes.
inline constexpr int32_t kTypeRecording = 2;
// Playback types in the order the render endpoint is looked for.
inline constexpr std::array<int32_t, 4> kPlaybackTypes = {1, 12, 7, 4};
inline constexpr int32_t kStateUsable = 1;

// The parameter block of a property call: up to three 32-bit words.
struct ParamBlock {
    std::array<int32_t, 3> words{};
    size_t count = 0;

    static ParamBlock Channel(int32_t channel) { return {{channel, 0, 0}, 1}; }
    std::span<const int32_t> Words() const { return {words.data(), count}; }
};

enum class PropertyOp { Get, Set };

// What one property call came to.
enum class PropertyResult {
    Applied,     // written to the headset, or read from it
    StoredOnly,  // kept by the library, but nothing on this system reaches it
    NoValue,     // the endpoint has no value for the property (yet)
    Failed,      // the endpoint could not be reached (unplugged, busy, bad call)
};

inline bool Succeeded(PropertyResult r) {
    return r == PropertyResult::Applied || r == PropertyResult::StoredOnly;
}

// Size of the value buffers the program hands to the library.
inline constexpr size_t kValueBufferSize = 1024;

class IAudioConfLib {
public:
    virtual ~IAudioConfLib() = default;

    // Makes the library usable; false when it is not there.
    virtual bool Load() = 0;
    // 0 on success.
    virtual int32_t ConfLibInit() = 0;
    virtual void CreateDeviceList() = 0;
    virtual uint32_t GetDeviceCount(Flow flow) = 0;
    // Nothing when the index is out of range.
    virtual std::optional<DeviceRecord> GetDeviceById(Flow flow, uint32_t index) = 0;
    // A set reads the value from the first four bytes of `value` (a 32-bit
    // integer or single-precision float, in the machine's byte order); a get
    // writes the value as text into `value`, never past its end, and always
    // terminates it.
    virtual PropertyResult PropertyControl(const DeviceRecord& record, std::string_view property,
                                           std::span<char> value, const ParamBlock* params,
                                           PropertyOp op) = 0;
    // Whether the chip's own processing (equaliser, surround, voice changer,
    // echo) reaches the headset through this library.
    virtual bool ReachesChipEffects() const = 0;
    // What keeps the microphone or monitoring settings from reaching the
    // headset now, as the language text that says so; nothing when both do.
    virtual std::optional<std::string_view> MicrophoneProblem() { return std::nullopt; }
};

// The texts of what keeps the microphone or monitoring from the headset.
inline constexpr std::string_view kNoSoundCardTextId = "audio_mic_no_card";
inline constexpr std::string_view kNoMicControlTextId = "audio_mic_no_control";
inline constexpr std::string_view kNoMonitorControlTextId = "audio_monitor_no_control";

// The library that is not there: Load fails and every call fails.
class AbsentConfLib final : public IAudioConfLib {
public:
    bool Load() override { return false; }
    int32_t ConfLibInit() override { return -1; }
    void CreateDeviceList() override {}
    uint32_t GetDeviceCount(Flow) override { return 0; }
    std::optional<DeviceRecord> GetDeviceById(Flow, uint32_t) override { return std::nullopt; }
    PropertyResult PropertyControl(const DeviceRecord&, std::string_view, std::span<char> value,
                                   const ParamBlock*, PropertyOp) override {
        if (!value.empty())
            value[0] = '\0';
        return PropertyResult::Failed;
    }
    bool ReachesChipEffects() const override { return false; }
    std::optional<std::string_view> MicrophoneProblem() override { return kNoSoundCardTextId; }
};

}  // namespace audio
