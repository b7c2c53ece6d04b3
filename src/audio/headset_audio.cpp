/*
 * Drives the headset's audio through an IAudioConfLib. InitAudio loads and initialises the
 * library, builds the device list, picks the render and capture endpoints, reads their feature
 * lists, writes defaults, and reads the state back, in that order. Every property call goes
 * through Get or Set. These pass the chosen endpoint's stored DeviceRecord and one of two shared
 * value buffers to PropertyControl, then map the PropertyResult to an AudioResult. m_loaded gates
 * every call: without a library, calls return Skipped and nothing is called. Until
 * FindAudioDevices runs, both records are zero and report not found.
 */
#include "headset_audio.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_properties.h"
#include "audio/property_text.h"
#include "platform/trace.h"

namespace audio {

namespace {

// A library that answers with an absurd endpoint count is not walked for ever.
constexpr uint32_t kMaxEndpoints = 64;

// StoredOnly becomes NotApplied, which still counts as done and still carries a readable value.
// Failed, and any value outside the enum, become Failed.
AudioResult ResultOf(PropertyResult r) {
    switch (r) {
        case PropertyResult::Applied:
            return AudioResult::Done;
        case PropertyResult::StoredOnly:
            return AudioResult::NotApplied;
        case PropertyResult::NoValue:
            return AudioResult::NoValue;
        case PropertyResult::Failed:
            break;
    }
    return AudioResult::Failed;
}

// Used for both the get and the set of virtual surround; its three words go to the library as they
// stand.
const ParamBlock kSurroundBlock{{4, -1, 0}, 3};
// Used only for the ENC get; that row's set passes no block.
const ParamBlock kZeroBlock{{0, 0, 0}, 1};
const ParamBlock kMicBlock = ParamBlock::Channel(prop::kMicChannel);
const ParamBlock kMonitorBlock = ParamBlock::Channel(prop::kMonitorChannel);

enum class ValueKind { Integer, Float };

// One row of the defaults: the property is set to 0 when its endpoint has no value.
struct DefaultRow {
    std::string_view property;
    Endpoint endpoint;
    ValueKind kind;
    const ParamBlock* getParams;
    // kind picks SetFloat or SetInteger for the default write.
    const ParamBlock* setParams;
};

// Built once on first use, in a fixed order: surround, ENC, microphone volume, EQ enable, ten EQ
// bands, then ten more rows, 24 in all. ApplyAudioDefaults writes them in this order.
const std::vector<DefaultRow>& DefaultRows() {
    static const std::vector<DefaultRow> rows = [] {
        std::vector<DefaultRow> r = {
            {prop::kVirtualSurround, Endpoint::Render, ValueKind::Integer, &kSurroundBlock,
             &kSurroundBlock},
            {prop::kEnableEnc, Endpoint::Capture, ValueKind::Integer, &kZeroBlock, nullptr},
            {prop::kVolumeControl, Endpoint::Capture, ValueKind::Integer, &kMicBlock, &kMicBlock},
            {prop::kEnableEq, Endpoint::Render, ValueKind::Integer, nullptr, nullptr},
        };
        // The band names are static because DefaultRow holds only string_views. Local strings
        // would leave the rows pointing at freed text.
        static const std::array<std::string, prop::kEqBandCount> bands = [] {
            std::array<std::string, prop::kEqBandCount> names;
            for (int j = 0; j < prop::kEqBandCount; ++j)
                names[j] = std::string(prop::kEqSliderPrefix) + std::to_string(j + 1);
            return names;
        }();
        for (const std::string& band : bands)
            r.push_back({band, Endpoint::Render, ValueKind::Integer, nullptr, nullptr});
        const std::vector<DefaultRow> rest = {
            {prop::kEnableRfx, Endpoint::Render, ValueKind::Integer, nullptr, nullptr},
            {prop::kRfxEnvironment, Endpoint::Render, ValueKind::Integer, nullptr, nullptr},
            {prop::kRfxRoomSize, Endpoint::Render, ValueKind::Integer, nullptr, nullptr},
            {prop::kMuteControl, Endpoint::Capture, ValueKind::Integer, nullptr, nullptr},
            {prop::kVolumeScalarControl, Endpoint::Capture, ValueKind::Float, &kMicBlock,
             &kMicBlock},
            {prop::kAAVolumeControl, Endpoint::Capture, ValueKind::Float, &kMonitorBlock,
             &kMonitorBlock},
            {prop::kAAMuteControl, Endpoint::Capture, ValueKind::Integer, nullptr, nullptr},
            {prop::kAAVolumeScalarControl, Endpoint::Capture, ValueKind::Float, &kMonitorBlock,
             &kMonitorBlock},
            {prop::kEnableMagicVoice, Endpoint::Capture, ValueKind::Integer, nullptr, nullptr},
            {prop::kMagicVoiceSelection, Endpoint::Capture, ValueKind::Integer, nullptr, nullptr},
        };
        // The remaining rows go after the bands, keeping the band writes in the middle of the
        // sequence.
        r.insert(r.end(), rest.begin(), rest.end());
        return r;
    }();
    return rows;
}

// A mute value as a flag: anything but 0 is muted.
int MuteFlag(int32_t value) {
    // Any nonzero value counts as muted, so 2 gives 1 just as 1 does.
    return value != 0 ? 1 : 0;
}

}  // namespace

std::string_view NoticeTextId(AudioNotice notice) {
    // Every notice other than InitFailed, which today means only FeatureListShort, maps to the
    // feature-list text.
    return notice == AudioNotice::InitFailed ? "audio_init_failed" : "audio_features_failed";
}

std::optional<int32_t> AudioReading::Integer() const {
    // A reading without a value (Failed, NoValue, Skipped) gives nothing without parsing; the text
    // is only parsed when HasValue holds.
    return HasValue() ? ParseInteger(text) : std::nullopt;
}

std::optional<float> AudioReading::Float() const {
    return HasValue() ? ParseFloat(text) : std::nullopt;
}

// A null library is replaced by AbsentConfLib, so m_library is never null. Load then simply
// returns false.
CHeadsetAudio::CHeadsetAudio(std::unique_ptr<IAudioConfLib> library, NoticeSink notices)
    : m_library(library ? std::move(library) : std::make_unique<AbsentConfLib>()),
      m_notices(std::move(notices)) {}

void CHeadsetAudio::InitAudio() {
    if (m_initRun)
        return;
    // Set before Load so that a load that fails is not retried by a later call.
    m_initRun = true;
    m_loaded = m_library->Load();
    if (!m_loaded) {
        platform::Trace("audio: no headset configuration library; audio functions unavailable");
        return;
    }
    // A failed ConfLibInit is reported, but start-up still goes on to build the device list.
    if (m_library->ConfLibInit() != 0) {
        platform::Trace("audio: the configuration library did not initialise");
        if (m_notices)
            m_notices(AudioNotice::InitFailed);
    }
    m_library->CreateDeviceList();
    // With no playback endpoint, start-up stops here. m_loaded stays true, but no endpoint is
    // chosen and no defaults are written.
    if (m_library->GetDeviceCount(Flow::Playback) == 0) {
        platform::Trace("audio: no playback endpoint");
        return;
    }
    FindAudioDevices();
    ApplyAudioDefaults();
    ReadAudioState();
}

// The bit comes from capture word1, which stays 0 until ReadSupportFeatures succeeds for capture,
// so this is false before then.
bool CHeadsetAudio::VoiceChangerSupported() const {
    return (m_captureFeatures.word1 & prop::kFeatureVoiceChanger) != 0;
}

std::optional<DeviceRecord> CHeadsetAudio::FindPlayback() {
    // The count is capped at kMaxEndpoints, so a count of 1000 walks only indices 0..63.
    const uint32_t count = std::min(m_library->GetDeviceCount(Flow::Playback), kMaxEndpoints);
    // The type loop is outside the index loop, so preference order beats position. For example, a
    // usable type 12 at index 0 loses to a usable type 1 at index 3. Only a usable state counts.
    for (const int32_t type : kPlaybackTypes) {
        for (uint32_t i = 0; i < count; ++i) {
            const std::optional<DeviceRecord> record = m_library->GetDeviceById(Flow::Playback, i);
            if (record && record->type == type && record->state == kStateUsable)
                return record;
        }
    }
    return std::nullopt;
}

std::optional<DeviceRecord> CHeadsetAudio::FindRecording() {
    const uint32_t count = std::min(m_library->GetDeviceCount(Flow::Recording), kMaxEndpoints);
    // Unlike playback, the recording search ignores the state and takes the first type-2 endpoint.
    for (uint32_t i = 0; i < count; ++i) {
        const std::optional<DeviceRecord> record = m_library->GetDeviceById(Flow::Recording, i);
        if (record && record->type == kTypeRecording)
            return record;
    }
    return std::nullopt;
}

void CHeadsetAudio::FindAudioDevices() {
    if (!m_loaded)
        return;
    // An endpoint that is not found leaves the stored record as it was, which is zero on the first
    // run.
    if (const std::optional<DeviceRecord> render = FindPlayback())
        m_render = *render;
    if (const std::optional<DeviceRecord> capture = FindRecording())
        m_capture = *capture;
    // Capture features are read before render features; each read is skipped when its record is
    // not found.
    ReadSupportFeatures(Endpoint::Capture);
    ReadSupportFeatures(Endpoint::Render);
}

void CHeadsetAudio::ReadSupportFeatures(Endpoint endpoint) {
    if (!m_loaded || !RecordOf(endpoint).Found())
        return;
    const AudioReading reading = Get(endpoint, prop::kGetSupportFeature);
    if (!reading.HasValue())
        return;
    const std::vector<std::string_view> pieces = SplitCommaList(reading.text);
    // Parts 0, 4 and 6 are used, so fewer than seven parts is too short. For example, "a,b,c" has
    // three parts: the notice is sent and the previous features stay.
    if (pieces.size() < 7) {
        platform::TraceF("audio: feature list \"%s\" has %zu parts", reading.text.c_str(),
                         pieces.size());
        if (m_notices)
            m_notices(AudioNotice::FeatureListShort);
        return;
    }
    AudioFeatures& features = endpoint == Endpoint::Render ? m_renderFeatures : m_captureFeatures;
    // Parts 0, 4 and 6 become word1, word2 and word3 through LeadingDigits.
    features = {LeadingDigits(pieces[0]), LeadingDigits(pieces[4]), LeadingDigits(pieces[6])};
}

void CHeadsetAudio::ApplyAudioDefaults() {
    if (!m_loaded)
        return;
    for (const DefaultRow& row : DefaultRows()) {
        // Only a property the endpoint has no value for gets its default: a
        // read that failed for any other reason (the card busy or gone for a
        // moment) must not reset the user's microphone to 0.
        if (Get(row.endpoint, row.property, row.getParams).result != AudioResult::NoValue)
            continue;
        // The write results are discarded; a failed default leaves the property as it was.
        if (row.kind == ValueKind::Float)
            (void)SetFloat(row.endpoint, row.property, 0.0F, row.setParams);
        else
            (void)SetInteger(row.endpoint, row.property, 0, row.setParams);
    }
}

AudioState CHeadsetAudio::ReadAudioState() {
    // Every field starts absent and is filled only by a reading whose result is Done.
    AudioState state;
    if (!m_loaded)
        return state;
    // Only what was read from the headset counts; a value the library merely
    // keeps says nothing the profile does not already know.
    auto fromHeadset = [](const AudioReading& r) { return r.result == AudioResult::Done; };

    // These results are discarded; the calls still reach the library, in this order, before the
    // mute and level reads.
    for (const std::string_view unused : {prop::kGetMaxVol, prop::kGetMinVol, prop::kGetVolStep})
        (void)Get(Endpoint::Capture, unused);
    (void)Get(Endpoint::Capture, prop::kVolumeControl, &kMicBlock);

    if (const AudioReading mute = Get(Endpoint::Capture, prop::kMuteControl); fromHeadset(mute)) {
        if (const std::optional<int32_t> m = mute.Integer()) {
            state.micMute = MuteFlag(*m);
            // micInSelect is the inverse of the raw value: raw 0 gives micMute 0 and micInSelect
            // 1, while raw 1 gives 1 and 0.
            state.micInSelect = *m == 0 ? 1 : 0;
        }
    }
    if (const AudioReading level = Get(Endpoint::Capture, prop::kVolumeScalarControl, &kMicBlock);
        fromHeadset(level)) {
        if (const std::optional<float> v = level.Float())
            state.micInValue = LevelFromScalar(*v);
    }

    // The monitoring reads happen only when the monitoring maximum reads as Done; otherwise every
    // monitoring field stays absent.
    if (fromHeadset(Get(Endpoint::Capture, prop::kGetAAMaxVol))) {
        (void)Get(Endpoint::Capture, prop::kGetAAMinVol);
        (void)Get(Endpoint::Capture, prop::kGetAAVolStep);
        (void)Get(Endpoint::Capture, prop::kAAVolumeControl, &kMonitorBlock);
        if (const AudioReading mute = Get(Endpoint::Capture, prop::kAAMuteControl);
            fromHeadset(mute)) {
            if (const std::optional<int32_t> m = mute.Integer()) {
                state.monitorMute = MuteFlag(*m);
                state.monitorSelect = *m == 0 ? 1 : 0;
            }
        }
        if (const AudioReading level =
                Get(Endpoint::Capture, prop::kAAVolumeScalarControl, &kMonitorBlock);
            fromHeadset(level)) {
            if (const std::optional<float> v = level.Float())
                state.monitorValue = LevelFromScalar(*v);
        }
    }

    if (const AudioReading magic = Get(Endpoint::Capture, prop::kEnableMagicVoice);
        fromHeadset(magic) && VoiceChangerSupported()) {
        if (const std::optional<int32_t> on = magic.Integer())
            state.magicEnable = *on != 0 ? 1 : 0;
    }
    if (const AudioReading selection = Get(Endpoint::Capture, prop::kMagicVoiceSelection);
        fromHeadset(selection)) {
        // Raw selections 0..3 become types 1..4, so 2 gives 3; anything else stays absent. This
        // mirrors SetVoiceType.
        if (const std::optional<int32_t> s = selection.Integer(); s && *s >= 0 && *s <= 3)
            state.magicType = *s + 1;
    }
    return state;
}

AudioReading CHeadsetAudio::Get(Endpoint endpoint, std::string_view property,
                                const ParamBlock* params) {
    if (!m_loaded)
        return {AudioResult::Skipped, {}};
    // Clearing before each call keeps the previous reading's text out of this one. The text is
    // copied into the reading before the shared buffer is reused.
    m_getValue.fill('\0');
    const PropertyResult r = m_library->PropertyControl(RecordOf(endpoint), property, m_getValue,
                                                        params, PropertyOp::Get);
    AudioReading reading{ResultOf(r), {}};
    // Text is copied only for Done or NotApplied; other results return empty text.
    if (reading.HasValue())
        reading.text = std::string(TextIn(m_getValue));
    return reading;
}

// Sends whatever SetInteger or SetFloat left in m_setValue. It does not check m_loaded itself, so
// those callers must. Only Failed and NoValue are traced; StoredOnly is not.
AudioResult CHeadsetAudio::Set(Endpoint endpoint, std::string_view property,
                               const ParamBlock* params) {
    const PropertyResult r = m_library->PropertyControl(RecordOf(endpoint), property, m_setValue,
                                                        params, PropertyOp::Set);
    if (r == PropertyResult::Failed || r == PropertyResult::NoValue)
        platform::TraceF("audio: setting %.*s failed", static_cast<int>(property.size()),
                         property.data());
    return ResultOf(r);
}

AudioResult CHeadsetAudio::SetInteger(Endpoint endpoint, std::string_view property, int32_t value,
                                      const ParamBlock* params) {
    if (!m_loaded)
        return AudioResult::Skipped;
    // Cleared so that every byte after the written value is zero, not left over from the previous
    // set.
    m_setValue.fill('\0');
    WriteInteger(m_setValue, value);
    return Set(endpoint, property, params);
}

AudioResult CHeadsetAudio::SetFloat(Endpoint endpoint, std::string_view property, float value,
                                    const ParamBlock* params) {
    if (!m_loaded)
        return AudioResult::Skipped;
    m_setValue.fill('\0');
    WriteFloat(m_setValue, value);
    return Set(endpoint, property, params);
}

AudioResult CHeadsetAudio::SetMicrophoneMuted(bool muted) {
    return SetInteger(Endpoint::Capture, prop::kMuteControl, muted ? 1 : 0);
}

// The level goes to the scalar property on the microphone channel; the mute set above carries no
// block.
AudioResult CHeadsetAudio::SetMicrophoneLevel(int level) {
    return SetFloat(Endpoint::Capture, prop::kVolumeScalarControl, ScalarFromLevel(level),
                    &kMicBlock);
}

AudioResult CHeadsetAudio::SetMonitoringMuted(bool muted) {
    return SetInteger(Endpoint::Capture, prop::kAAMuteControl, muted ? 1 : 0);
}

AudioResult CHeadsetAudio::SetMonitoringLevel(int level) {
    return SetFloat(Endpoint::Capture, prop::kAAVolumeScalarControl, ScalarFromLevel(level),
                    &kMonitorBlock);
}

AudioResult CHeadsetAudio::SetEqualiserEnabled(bool on) {
    return SetInteger(Endpoint::Render, prop::kEnableEq, on ? 1 : 0);
}

AudioResult CHeadsetAudio::SetEqualiserBand(int band, int value) {
    // An out-of-range band returns Failed without calling the library. Band 9 becomes the name
    // ending in "10".
    if (band < 0 || band >= prop::kEqBandCount)
        return AudioResult::Failed;
    const std::string name = std::string(prop::kEqSliderPrefix) + std::to_string(band + 1);
    return SetInteger(Endpoint::Render, name, value);
}

AudioResult CHeadsetAudio::SetVoiceChangerEnabled(bool on) {
    return SetInteger(Endpoint::Capture, prop::kEnableMagicVoice, on ? 1 : 0);
}

AudioResult CHeadsetAudio::SetMicrophoneEcho(bool on) {
    return SetInteger(Endpoint::Capture, prop::kEnableMicEcho, on ? 1 : 0);
}

AudioResult CHeadsetAudio::SetVoiceType(int type) {
    // The 1..4 type is written as 0..3, so type 1 is stored as 0.
    if (type < 1 || type > 4)
        return AudioResult::Failed;
    return SetInteger(Endpoint::Capture, prop::kMagicVoiceSelection, type - 1);
}

}  // namespace audio
