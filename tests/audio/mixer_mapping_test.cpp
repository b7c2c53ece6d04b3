/*
 * Checks how headset property names are mapped onto sound-card mixer controls, and how values are
 * converted on the way to and from the card. PlanProperty takes a MixerDescription, a flow and a
 * property name, and returns a PropertyPlan: a meaning plus an optional mixer control. WriteValue
 * and ReadingText then take that plan with the same description. WriteValue turns a four-byte
 * property value into a raw control value, and ReadingText turns a raw card reading into text.
 * RawFromScalar and ScalarFromRaw, the linear conversions under the scalar volumes, are also
 * tested directly on small ranges.
 */
#include "audio/mixer_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/property_text.h"
#include "usb_headset_mixer.h"

namespace {

using namespace audio;
using audiotest::kMicElement;
using audiotest::UsbHeadsetMixer;

// Packs v into the four-byte property layout with WriteInteger, the form WriteValue takes for
// switches and dB levels.
std::array<char, 4> IntegerValue(int32_t v) {
    std::array<char, 4> b{};
    WriteInteger(b, v);
    return b;
}
// Same for floats, which the scalar volume properties carry.
std::array<char, 4> FloatValue(float v) {
    std::array<char, 4> b{};
    WriteFloat(b, v);
    return b;
}

TEST(MixerMapping, EachPropertyFindsItsControl) {
    const MixerDescription mixer = UsbHeadsetMixer();
    using K = MixerKnob;
    using S = MixerSide;
    // One property's expected plan; a null control means the property has a meaning but no mixer
    // element behind it, as with the feature list and the chip effects.
    struct Case {
        const char* property;
        MixerMeaning meaning;
        std::optional<MixerControl> control;
    };
    const Case cases[] = {
        {"MuteControl", MixerMeaning::Mute, MixerControl{kMicElement, S::Capture, K::Switch}},
        {"VolumeScalarControl", MixerMeaning::Scalar,
         MixerControl{kMicElement, S::Capture, K::Volume}},
        {"VolumeControl", MixerMeaning::Decibels,
         MixerControl{kMicElement, S::Capture, K::Decibels}},
        {"GetMaxVol", MixerMeaning::MaxDb, MixerControl{kMicElement, S::Capture, K::Decibels}},
        {"AAMuteControl", MixerMeaning::Mute, MixerControl{kMicElement, S::Playback, K::Switch}},
        {"AAVolumeScalarControl", MixerMeaning::Scalar,
         MixerControl{kMicElement, S::Playback, K::Volume}},
        {"GetAAVolStep", MixerMeaning::DbStep, MixerControl{kMicElement, S::Playback, K::Decibels}},
        {"GetSupportFeature", MixerMeaning::FeatureList, std::nullopt},
        {"EQ_Slider3", MixerMeaning::ChipEffect, std::nullopt},
        {"Enable_MAGICVOICE", MixerMeaning::ChipEffect, std::nullopt},
        {"MagicVoice_Selection", MixerMeaning::ChipEffect, std::nullopt},
        {"Enable_MICECHO", MixerMeaning::ChipEffect, std::nullopt},
        {"VirtualSurroundEffectControl", MixerMeaning::ChipEffect, std::nullopt},
    };
    for (const Case& c : cases) {
        const PropertyPlan plan = PlanProperty(mixer, Flow::Recording, c.property);
        EXPECT_EQ(plan.meaning, c.meaning) << c.property;
        EXPECT_EQ(plan.control, c.control) << c.property;
    }
    // A capture property finds nothing on the playback flow, while a chip effect keeps its meaning
    // on either flow.
    EXPECT_EQ(PlanProperty(mixer, Flow::Playback, "MuteControl").meaning, MixerMeaning::NotHere);
    EXPECT_EQ(PlanProperty(mixer, Flow::Playback, "EQ_Slider1").meaning, MixerMeaning::ChipEffect);
}

TEST(MixerMapping, CardsThatNameTheirControlsOtherwise) {
    // The capture side as a "Capture" element, and no monitoring control.
    MixerDescription mixer;
    // The position in elements gives the control's element index: 0 is PCM, 1 is Input Source, 2
    // is Capture.
    MixerElement pcm{"PCM"};
    pcm.playback = {true, true, 0, 100};
    MixerElement capture{"Capture"};
    capture.capture = {true, false, 0, 8};
    MixerElement input{"Input Source"};
    input.capture = {false, true};
    mixer.elements = {pcm, input, capture};

    EXPECT_EQ(PlanProperty(mixer, Flow::Recording, "VolumeScalarControl").control,
              (MixerControl{2, MixerSide::Capture, MixerKnob::Volume}));
    // "Capture" has no switch: the first capture switch there is.
    EXPECT_EQ(PlanProperty(mixer, Flow::Recording, "MuteControl").control,
              (MixerControl{1, MixerSide::Capture, MixerKnob::Switch}));
    // Without a dB range there is no level in dB.
    EXPECT_FALSE(PlanProperty(mixer, Flow::Recording, "VolumeControl").control);
    // PCM's playback volume and switch are not taken as monitoring controls, so neither monitoring
    // property finds one.
    EXPECT_FALSE(PlanProperty(mixer, Flow::Recording, "AAVolumeScalarControl").control);
    EXPECT_FALSE(PlanProperty(mixer, Flow::Recording, "AAMuteControl").control);
    // An empty description gives no control rather than an error.
    EXPECT_FALSE(PlanProperty(MixerDescription{}, Flow::Recording, "MuteControl").control);
}

TEST(MixerMapping, ValuesWrittenToTheCard) {
    const MixerDescription mixer = UsbHeadsetMixer();
    auto write = [&](const char* property, std::span<const char> value) {
        return WriteValue(mixer, PlanProperty(mixer, Flow::Recording, property), value);
    };
    // Mute is inverted onto the switch, and any nonzero value counts as muted, as the 7 shows.
    EXPECT_EQ(write("MuteControl", IntegerValue(1)), 0);  // muted: switch off
    EXPECT_EQ(write("MuteControl", IntegerValue(0)), 1);
    EXPECT_EQ(write("AAMuteControl", IntegerValue(7)), 0);
    // The capture volume here spans 0 to 16: 0.5 gives 8 and 1.0 gives 16, 0.53 (8.48) still lands
    // on 8, and 3.0, -1.0 and NaN end at 16, 0 and 0.
    EXPECT_EQ(write("VolumeScalarControl", FloatValue(0.5F)), 8);
    EXPECT_EQ(write("VolumeScalarControl", FloatValue(0.53F)), 8);
    EXPECT_EQ(write("VolumeScalarControl", FloatValue(1.0F)), 16);
    EXPECT_EQ(write("VolumeScalarControl", FloatValue(3.0F)), 16);
    EXPECT_EQ(write("VolumeScalarControl", FloatValue(-1.0F)), 0);
    EXPECT_EQ(write("VolumeScalarControl", FloatValue(std::numeric_limits<float>::quiet_NaN())), 0);
    EXPECT_EQ(write("AAVolumeScalarControl", FloatValue(0.4F)), 13);
    EXPECT_EQ(write("VolumeControl", IntegerValue(0)), 0);
    EXPECT_EQ(write("AAVolumeControl", IntegerValue(0)), 0);
    EXPECT_EQ(write("AAVolumeControl", IntegerValue(-100)), -2300);  // clamped to the range
    // Read-only limits, chip effects and an empty value all give no write.
    EXPECT_FALSE(write("GetMaxVol", IntegerValue(3)));
    EXPECT_FALSE(write("EQ_Slider1", IntegerValue(3)));
    EXPECT_FALSE(write("MuteControl", std::span<const char>()));

    // -10 + 0.5 × 20 = 0; a zero-width range writes its one value and reads as 0, and a reading
    // past the maximum reads as 1.
    EXPECT_EQ(RawFromScalar(-10, 10, 0.5F), 0);
    EXPECT_EQ(RawFromScalar(5, 5, 0.5F), 5);
    EXPECT_EQ(ScalarFromRaw(-10, 10, 10), 1.0F);
    EXPECT_EQ(ScalarFromRaw(0, 16, 99), 1.0F);
    EXPECT_EQ(ScalarFromRaw(5, 5, 5), 0.0F);
}

TEST(MixerMapping, TextsReadFromTheCard) {
    const MixerDescription mixer = UsbHeadsetMixer();
    auto text = [&](const char* property, long reading) {
        return ReadingText(mixer, PlanProperty(mixer, Flow::Recording, property), reading);
    };
    // Readings mirror the writes: switch 0 reads as muted "1", and raw 8 of 16 reads as "0.5". dB
    // readings are in hundredths, so -1250 reads as "-12.5".
    EXPECT_EQ(text("MuteControl", 0), "1");
    EXPECT_EQ(text("MuteControl", 1), "0");
    EXPECT_EQ(text("VolumeScalarControl", 8), "0.5");
    EXPECT_EQ(text("VolumeScalarControl", 16), "1");
    EXPECT_EQ(text("VolumeControl", -1250), "-12.5");
    EXPECT_EQ(text("GetMaxVol", 0), "23.7");
    EXPECT_EQ(text("GetMinVol", 0), "0");
    // The step is the dB span over the raw span: (23.7 - 0) / 16 = 1.48125.
    EXPECT_EQ(text("GetVolStep", 0), "1.48125");
    EXPECT_EQ(text("GetAAMinVol", 0), "-23");
    EXPECT_EQ(text("GetSupportFeature", 0), "0,0,0,0,0,0,0");
    EXPECT_FALSE(text("EQ_Slider1", 0));
    // Only plans whose text depends on a live card reading need one; a limit such as GetAAMaxVol
    // comes from the description alone.
    EXPECT_TRUE(NeedsReading(PlanProperty(mixer, Flow::Recording, "AAMuteControl")));
    EXPECT_FALSE(NeedsReading(PlanProperty(mixer, Flow::Recording, "GetAAMaxVol")));
}

}  // namespace
