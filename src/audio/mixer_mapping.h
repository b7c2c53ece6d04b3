#pragma once

// How the chip's properties meet an ALSA mixer: which control stands for a
// property and how its values convert. Pure data in, data out, so it is
// checked on a mixer description without a sound card.
//
// The microphone is the card's capture volume and switch; monitoring (the
// microphone heard in the headset) is the "Mic" playback control. The chip's
// own processing (equaliser, surround, voice changer, echo, noise reduction)
// has no mixer control on Linux: such properties are kept, never applied.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/conf_lib.h"

namespace audio {

enum class MixerSide { Capture, Playback };

// One side (capture or playback) of a simple mixer element.
struct MixerSideInfo {
    bool hasVolume = false;
    bool hasSwitch = false;
    long min = 0;  // raw volume range
    long max = 0;
    std::optional<std::pair<long, long>> centiDb;  // dB range of the volume, in 0.01 dB
};

struct MixerElement {
    std::string name;
    unsigned index = 0;
    MixerSideInfo capture;
    MixerSideInfo playback;

    const MixerSideInfo& Side(MixerSide side) const {
        return side == MixerSide::Capture ? capture : playback;
    }
};

struct MixerDescription {
    std::vector<MixerElement> elements;
};

// What is read or written: a switch (0 off, 1 on), the raw volume, or the
// volume in 0.01 dB.
enum class MixerKnob { Switch, Volume, Decibels };

struct MixerControl {
    size_t element = 0;
    MixerSide side = MixerSide::Capture;
    MixerKnob knob = MixerKnob::Volume;
    bool operator==(const MixerControl&) const = default;
};

enum class MixerMeaning {
    Mute,      // the switch inverted: 1 = muted = switch off
    Scalar,    // the volume as 0.0 .. 1.0 of its raw range
    Decibels,  // the volume in dB
    MaxDb,     // the volume's dB range, read only
    MinDb,
    DbStep,       // dB per raw step, read only
    FeatureList,  // the chip's feature list: none of its features is reachable
    ChipEffect,   // the chip's processing: kept, not applied
    NotHere,      // a mixer property asked of the wrong endpoint
};

struct PropertyPlan {
    MixerMeaning meaning = MixerMeaning::NotHere;
    // The control that holds the value; absent when the card lacks it.
    std::optional<MixerControl> control;
};

// The feature list answered for either endpoint: seven parts, no feature.
inline constexpr std::string_view kNoFeatures = "0,0,0,0,0,0,0";

PropertyPlan PlanProperty(const MixerDescription& mixer, Flow flow, std::string_view property);

// Whether a get must read the control's current value (ranges need not).
bool NeedsReading(const PropertyPlan& plan);

// The value to write for a set whose 32-bit value is at the start of
// `setValue`; nothing for a read-only property or a missing control.
std::optional<long> WriteValue(const MixerDescription& mixer, const PropertyPlan& plan,
                               std::span<const char> setValue);

// The text a get answers, from the control's current value (ignored when
// `NeedsReading` is false); nothing when the card cannot say.
std::optional<std::string> ReadingText(const MixerDescription& mixer, const PropertyPlan& plan,
                                       long reading);

// The raw volume nearest to a scalar 0.0 .. 1.0 (clamped), and back.
long RawFromScalar(long min, long max, float scalar);
float ScalarFromRaw(long min, long max, long raw);

}  // namespace audio
