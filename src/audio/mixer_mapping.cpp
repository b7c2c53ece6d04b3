/*
 * Maps headset property names onto a mixer description of the sound card. PlanProperty decides
 * what a property means and which element, side and knob carries it. WriteValue turns a set buffer
 * into a raw mixer value, and ReadingText turns a raw reading back into the text a get returns.
 * Only the twelve recording properties in kMixerProperties reach the mixer. The feature list gets
 * kNoFeatures, and any other name counts as a chip effect.
 */
#include "mixer_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "audio/audio_properties.h"
#include "audio/property_text.h"

namespace audio {

namespace {

// Where a property's value lives on the card.
enum class Role { CaptureVolume, CaptureSwitch, MonitorVolume, MonitorSwitch };

// Pairs a property name with how its value is read (meaning) and which element role holds it.
struct MixerProperty {
    std::string_view name;
    MixerMeaning meaning;
    Role role;
};

// The properties of the recording endpoint a mixer reaches.
constexpr std::array<MixerProperty, 12> kMixerProperties = {{
    {prop::kMuteControl, MixerMeaning::Mute, Role::CaptureSwitch},
    {prop::kVolumeScalarControl, MixerMeaning::Scalar, Role::CaptureVolume},
    {prop::kVolumeControl, MixerMeaning::Decibels, Role::CaptureVolume},
    {prop::kGetMaxVol, MixerMeaning::MaxDb, Role::CaptureVolume},
    {prop::kGetMinVol, MixerMeaning::MinDb, Role::CaptureVolume},
    {prop::kGetVolStep, MixerMeaning::DbStep, Role::CaptureVolume},
    {prop::kAAMuteControl, MixerMeaning::Mute, Role::MonitorSwitch},
    {prop::kAAVolumeScalarControl, MixerMeaning::Scalar, Role::MonitorVolume},
    {prop::kAAVolumeControl, MixerMeaning::Decibels, Role::MonitorVolume},
    {prop::kGetAAMaxVol, MixerMeaning::MaxDb, Role::MonitorVolume},
    {prop::kGetAAMinVol, MixerMeaning::MinDb, Role::MonitorVolume},
    {prop::kGetAAVolStep, MixerMeaning::DbStep, Role::MonitorVolume},
}};

// USB audio cards name the microphone "Mic"; some name the capture side "Capture".
constexpr std::string_view kMic = "Mic";
constexpr std::string_view kCapture = "Capture";

// Returns the first element whose name matches exactly and that passes the test.
std::optional<size_t> Named(const MixerDescription& mixer, std::string_view name,
                            bool (*fits)(const MixerElement&)) {
    for (size_t i = 0; i < mixer.elements.size(); ++i) {
        if (mixer.elements[i].name == name && fits(mixer.elements[i]))
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> First(const MixerDescription& mixer, bool (*fits)(const MixerElement&)) {
    for (size_t i = 0; i < mixer.elements.size(); ++i) {
        if (fits(mixer.elements[i]))
            return i;
    }
    return std::nullopt;
}

// A volume counts only when max exceeds min. This keeps zero-range elements out, and with them the
// divisions by max - min in ScalarFromRaw and the dB step.
bool HasCaptureVolume(const MixerElement& e) {
    return e.capture.hasVolume && e.capture.max > e.capture.min;
}
bool HasCaptureSwitch(const MixerElement& e) {
    return e.capture.hasSwitch;
}
bool HasPlaybackVolume(const MixerElement& e) {
    return e.playback.hasVolume && e.playback.max > e.playback.min;
}
bool HasPlaybackSwitch(const MixerElement& e) {
    return e.playback.hasSwitch;
}

// Search order: an element named kMic, then kCapture, then the first fitting element of any name.
std::optional<size_t> CaptureElement(const MixerDescription& mixer,
                                     bool (*fits)(const MixerElement&)) {
    if (auto i = Named(mixer, kMic, fits))
        return i;
    if (auto i = Named(mixer, kCapture, fits))
        return i;
    return First(mixer, fits);
}

std::optional<MixerControl> ControlFor(const MixerDescription& mixer, Role role,
                                       MixerMeaning meaning) {
    std::optional<size_t> element;
    MixerSide side = MixerSide::Capture;
    switch (role) {
        case Role::CaptureVolume:
            element = CaptureElement(mixer, HasCaptureVolume);
            break;
        case Role::CaptureSwitch: {
            // The switch beside the volume the level goes to, when it has one.
            const std::optional<size_t> volume = CaptureElement(mixer, HasCaptureVolume);
            // Taking the switch of the volume element keeps mute and level on the same element.
            // Only when it has no switch is another element searched.
            if (volume && mixer.elements[*volume].capture.hasSwitch)
                element = volume;
            else
                element = CaptureElement(mixer, HasCaptureSwitch);
            break;
        }
        case Role::MonitorVolume:
            // Monitoring uses only the playback side of the element named kMic, with no fallback.
            // On a card without one, the monitoring properties get no control.
            element = Named(mixer, kMic, HasPlaybackVolume);
            side = MixerSide::Playback;
            break;
        case Role::MonitorSwitch:
            element = Named(mixer, kMic, HasPlaybackSwitch);
            side = MixerSide::Playback;
            break;
    }
    // No fitting element leaves the plan without a control, so nothing is read or written for it.
    if (!element)
        return std::nullopt;
    const MixerSideInfo& info = mixer.elements[*element].Side(side);
    switch (meaning) {
        case MixerMeaning::Mute:
            return MixerControl{*element, side, MixerKnob::Switch};
        case MixerMeaning::Scalar:
            return MixerControl{*element, side, MixerKnob::Volume};
        case MixerMeaning::Decibels:
        case MixerMeaning::MaxDb:
        case MixerMeaning::MinDb:
        case MixerMeaning::DbStep:
            // The dB meanings need the side's centi-dB range; without it they get no control
            // either.
            if (!info.centiDb)
                return std::nullopt;
            return MixerControl{*element, side, MixerKnob::Decibels};
        default:
            return std::nullopt;
    }
}

}  // namespace

PropertyPlan PlanProperty(const MixerDescription& mixer, Flow flow, std::string_view property) {
    // The feature list is answered before the table lookup, on either flow.
    if (property == prop::kGetSupportFeature)
        return {MixerMeaning::FeatureList, std::nullopt};
    for (const MixerProperty& p : kMixerProperties) {
        if (p.name != property)
            continue;
        // A table property asked on the playback flow is NotHere rather than a chip effect.
        if (flow != Flow::Recording)
            return {MixerMeaning::NotHere, std::nullopt};
        return {p.meaning, ControlFor(mixer, p.role, p.meaning)};
    }
    // Any name outside the table falls to ChipEffect.
    return {MixerMeaning::ChipEffect, std::nullopt};
}

// Only Mute, Scalar and Decibels with a control need a raw value from the card. The maximum,
// minimum and step come from the description alone.
bool NeedsReading(const PropertyPlan& plan) {
    return plan.control &&
           (plan.meaning == MixerMeaning::Mute || plan.meaning == MixerMeaning::Scalar ||
            plan.meaning == MixerMeaning::Decibels);
}

// Example: min -10, max 30, scalar 0.5 gives -10 + lround(20.0) = 10. A NaN or infinite scalar
// gives min, and 1.7 is clamped to 1 and gives max.
long RawFromScalar(long min, long max, float scalar) {
    if (max <= min)
        return min;
    const double s =
        std::isfinite(scalar) ? std::clamp(static_cast<double>(scalar), 0.0, 1.0) : 0.0;
    return min + std::lround(s * static_cast<double>(max - min));
}

// Example: min 0, max 40, raw 10 gives 0.25. A raw value outside the range is clamped first, so 50
// gives 1.0.
float ScalarFromRaw(long min, long max, long raw) {
    if (max <= min)
        return 0.0F;
    const long clamped = std::clamp(raw, min, max);
    return static_cast<float>(static_cast<double>(clamped - min) / static_cast<double>(max - min));
}

std::optional<long> WriteValue(const MixerDescription& mixer, const PropertyPlan& plan,
                               std::span<const char> setValue) {
    if (!plan.control || plan.control->element >= mixer.elements.size())
        return std::nullopt;
    const MixerSideInfo& info = mixer.elements[plan.control->element].Side(plan.control->side);
    switch (plan.meaning) {
        case MixerMeaning::Mute: {
            const std::optional<int32_t> muted = ReadInteger(setValue);
            if (!muted)
                return std::nullopt;
            // The switch holds the opposite of the mute flag: a nonzero muted value writes 0, and
            // 0 writes 1.
            return *muted != 0 ? 0L : 1L;
        }
        case MixerMeaning::Scalar: {
            const std::optional<float> scalar = ReadFloat(setValue);
            if (!scalar)
                return std::nullopt;
            return RawFromScalar(info.min, info.max, *scalar);
        }
        case MixerMeaning::Decibels: {
            // The chip's level is written as a whole number of dB; as a
            // default it is only ever 0.
            const std::optional<int32_t> db = ReadInteger(setValue);
            if (!db || !info.centiDb)
                return std::nullopt;
            // Whole dB become centi-dB and are clamped to the range. For example, 5 with a range
            // of (-1000, 300) gives 500 and then 300.
            const long centi = static_cast<long>(*db) * 100;
            return std::clamp(centi, info.centiDb->first, info.centiDb->second);
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::string> ReadingText(const MixerDescription& mixer, const PropertyPlan& plan,
                                       long reading) {
    // The feature list needs no control and always reads as kNoFeatures.
    if (plan.meaning == MixerMeaning::FeatureList)
        return std::string(kNoFeatures);
    if (!plan.control || plan.control->element >= mixer.elements.size())
        return std::nullopt;
    const MixerSideInfo& info = mixer.elements[plan.control->element].Side(plan.control->side);
    switch (plan.meaning) {
        case MixerMeaning::Mute:
            // The mirror of the write: a nonzero switch reads as "0" (not muted), and 0 reads as
            // "1".
            return FormatInteger(reading != 0 ? 0 : 1);
        case MixerMeaning::Scalar:
            return FormatFloatExact(ScalarFromRaw(info.min, info.max, reading));
        case MixerMeaning::Decibels:
            // For the Decibels knob, the reading is taken as centi-dB.
            return FormatCentiDb(reading);
        case MixerMeaning::MaxDb:
            return info.centiDb ? std::optional(FormatCentiDb(info.centiDb->second)) : std::nullopt;
        case MixerMeaning::MinDb:
            return info.centiDb ? std::optional(FormatCentiDb(info.centiDb->first)) : std::nullopt;
        case MixerMeaning::DbStep: {
            if (!info.centiDb || info.max <= info.min)
                return std::nullopt;
            // The dB span divided by the raw span, in dB. For example, (-2000, 1000) over raw
            // 0..30 gives 3000 / 30 / 100 = 1.0 dB per step.
            const double step = static_cast<double>(info.centiDb->second - info.centiDb->first) /
                                static_cast<double>(info.max - info.min) / 100.0;
            return FormatFloatShort(static_cast<float>(step));
        }
        default:
            return std::nullopt;
    }
}

}  // namespace audio
