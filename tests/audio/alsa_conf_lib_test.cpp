/*
 * Drives CHeadsetAudio over an AlsaConfLib that finds the headset's sound card through a FakeSysfs
 * tree and opens it through an injected mixer factory backed by in-memory FakeCards. The fixture
 * routes the options' hidNode and openMixer callbacks back to its own members. A test can
 * therefore unplug, renumber, empty or break a card after InitAudio, and the next call sees the
 * change. Tests check the card's knobs and the opened log to see which card each call touched and
 * what it wrote, and that effects the card lacks are kept and reported as NotApplied.
 */
#include "audio/alsa_conf_lib.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_properties.h"
#include "audio/headset_audio.h"
#include "fake_sysfs.h"
#include "usb_headset_mixer.h"

namespace {

using namespace audio;
using audiotest::kMicElement;

// The controls of one card as the fake mixers see them; outlives each mixer
// opened on it, as a card outlives its mixer handles.
struct FakeCard {
    MixerDescription description = audiotest::UsbHeadsetMixer();
    // Keyed by element, side and knob; At goes through operator[], so a knob never written reads
    // as 0 and is created by that first read, which is why a fresh card's playback switch counts
    // as off.
    std::map<std::tuple<size_t, MixerSide, MixerKnob>, long> values;
    // When set, every Write fails and leaves the values as they were, while reads keep working.
    bool failWrites = false;

    long& At(size_t element, MixerSide side, MixerKnob knob) {
        return values[{element, side, knob}];
    }
};

class FakeMixer final : public IMixer {
public:
    // Holds a reference into the fixture's std::map of cards; inserting into a map keeps
    // references to other entries valid, so a later cards[n] does not disturb an open mixer.
    explicit FakeMixer(FakeCard& card) : m_card(card) {}
    const MixerDescription& Description() const override { return m_card.description; }
    // Always yields a value: an unknown control reads as 0, never as absent.
    std::optional<long> Read(const MixerControl& c) override {
        return m_card.At(c.element, c.side, c.knob);
    }
    bool Write(const MixerControl& c, long value) override {
        if (m_card.failWrites)
            return false;
        m_card.At(c.element, c.side, c.knob) = value;
        return true;
    }

private:
    FakeCard& m_card;
};

class AlsaConfLibTest : public ::testing::Test {
protected:
    AlsaConfLibTest() {
        headsetUsb = sysfs.AddUsbDevice("1-2", "0c76", "1630");
        sysfs.AddSoundCard(headsetUsb, 2);
        sysfs.AddHidraw(headsetUsb, 4);
        AlsaConfLibOptions options;
        options.sysfsRoot = sysfs.Root();
        // Captures this so a test can change or clear hidNode after construction and the library
        // sees the new value on its next lookup.
        options.hidNode = [this] { return hidNode; };
        options.openMixer = [this](int number) -> std::unique_ptr<IMixer> {
            // Logged before the existence check, so an attempt on a card number with no FakeCard
            // still shows in opened.
            opened.push_back(number);
            if (!cards.count(number))
                return nullptr;
            return std::make_unique<FakeMixer>(cards[number]);
        };
        // Card 2 starts with the microphone capture switch on and volume step 12; the start-up
        // test checks that both survive InitAudio and that step 12 reads back as level 75.
        cards[2].At(kMicElement, MixerSide::Capture, MixerKnob::Switch) = 1;
        cards[2].At(kMicElement, MixerSide::Capture, MixerKnob::Volume) = 12;
        audio = std::make_unique<CHeadsetAudio>(std::make_unique<AlsaConfLib>(options));
    }

    // Shorthand for the microphone element of card 2; like At, it creates the entry if it is
    // missing.
    long& Card2(MixerSide side, MixerKnob knob) { return cards[2].At(kMicElement, side, knob); }

    audiotest::FakeSysfs sysfs;
    std::filesystem::path headsetUsb;
    std::string hidNode = "/dev/hidraw4#vid_0c76&pid_1630&mi_03";
    std::map<int, FakeCard> cards;
    std::vector<int> opened;
    std::unique_ptr<CHeadsetAudio> audio;
};

TEST_F(AlsaConfLibTest, StartUpKeepsTheCardsSettingsAndDefaultsOnlyTheChipsEffects) {
    audio->InitAudio();
    EXPECT_TRUE(audio->Loaded());
    EXPECT_FALSE(audio->EffectsReachable());
    EXPECT_FALSE(audio->VoiceChangerSupported());
    EXPECT_EQ(Card2(MixerSide::Capture, MixerKnob::Volume), 12);
    EXPECT_EQ(Card2(MixerSide::Capture, MixerKnob::Switch), 1);
    const AudioState s = audio->ReadAudioState();
    EXPECT_EQ(s.micInValue, 75);
    EXPECT_EQ(s.micMute, 0);
    EXPECT_EQ(s.micInSelect, 1);
    EXPECT_EQ(s.monitorMute, 1);  // the playback switch of "Mic" is off
    EXPECT_EQ(s.monitorValue, 0);
    // The chip's effects got their defaults and read back as kept, not as the headset's.
    EXPECT_EQ(audio->Get(Endpoint::Render, "EQ_Slider4").result, AudioResult::NotApplied);
    EXPECT_FALSE(s.magicType);
    EXPECT_FALSE(s.magicEnable);
}

TEST_F(AlsaConfLibTest, MicrophoneAndMonitoringReachTheCard) {
    audio->InitAudio();
    EXPECT_EQ(audio->SetMicrophoneMuted(true), AudioResult::Done);
    EXPECT_EQ(Card2(MixerSide::Capture, MixerKnob::Switch), 0);
    EXPECT_EQ(audio->SetMonitoringMuted(false), AudioResult::Done);
    EXPECT_EQ(Card2(MixerSide::Playback, MixerKnob::Switch), 1);
    EXPECT_EQ(audio->SetMonitoringLevel(40), AudioResult::Done);
    // Level 40 becomes playback step 13, and the state read below still reports 40.
    EXPECT_EQ(Card2(MixerSide::Playback, MixerKnob::Volume), 13);
    const AudioState s = audio->ReadAudioState();
    EXPECT_EQ(s.micMute, 1);
    EXPECT_EQ(s.micInSelect, 0);
    EXPECT_EQ(s.monitorSelect, 1);
    EXPECT_EQ(s.monitorValue, 40);
}

TEST_F(AlsaConfLibTest, ALevelReadsBackAsWrittenUntilTheCardChangesIt) {
    audio->InitAudio();
    // Every level from 0 to 100 must read back exactly as written, even where two levels land on
    // the same card step.
    for (int level = 0; level <= 100; ++level) {
        ASSERT_EQ(audio->SetMicrophoneLevel(level), AudioResult::Done);
        EXPECT_EQ(audio->ReadAudioState().micInValue, level);
    }
    ASSERT_EQ(audio->SetMicrophoneLevel(53), AudioResult::Done);
    EXPECT_EQ(Card2(MixerSide::Capture, MixerKnob::Volume), 8);
    // Another mixer moved the volume: the card's own step is read.
    Card2(MixerSide::Capture, MixerKnob::Volume) = 4;
    // Step 4 no longer matches the step written for 53, so the level is recomputed from the card's
    // own step: 25.
    EXPECT_EQ(audio->ReadAudioState().micInValue, 25);
}

TEST_F(AlsaConfLibTest, TheChipsEffectsAreKeptAndReportedAsNotApplied) {
    audio->InitAudio();
    // The card has no control for these effects, so each setter keeps its value and reports
    // NotApplied, which CountsAsDone accepts.
    for (const AudioResult r : {audio->SetEqualiserEnabled(true), audio->SetEqualiserBand(0, 7),
                                audio->SetVoiceChangerEnabled(true),
                                audio->SetMicrophoneEcho(false), audio->SetVoiceType(2)}) {
        EXPECT_EQ(r, AudioResult::NotApplied);
        EXPECT_TRUE(CountsAsDone(r));
    }
    const AudioReading band = audio->Get(Endpoint::Render, "EQ_Slider1");
    EXPECT_EQ(band.result, AudioResult::NotApplied);
    // Band index 0 is kept under EQ_Slider1 of the render endpoint.
    EXPECT_EQ(band.Integer(), 7);
    // SetVoiceType(2) is kept as selection 1, one below the type passed in.
    EXPECT_EQ(audio->Get(Endpoint::Capture, prop::kMagicVoiceSelection).Integer(), 1);
    // Kept per endpoint.
    EXPECT_EQ(audio->Get(Endpoint::Capture, "EQ_Slider1").result, AudioResult::NoValue);
    // The profile's voice type stands: the kept value is not the headset's.
    EXPECT_FALSE(audio->ReadAudioState().magicType);
}

TEST_F(AlsaConfLibTest, TheCardIsFoundAgainOnEveryCall) {
    audio->InitAudio();
    opened.clear();
    EXPECT_EQ(audio->SetMicrophoneLevel(50), AudioResult::Done);
    EXPECT_EQ(opened, std::vector<int>{2});

    // Unplugged: the call fails and nothing is opened.
    sysfs.RemoveSoundCard(2);
    opened.clear();
    // With the class link gone the lookup fails before openMixer is asked, so both the setter and
    // Get return Failed.
    EXPECT_EQ(audio->SetMicrophoneLevel(60), AudioResult::Failed);
    EXPECT_EQ(audio->Get(Endpoint::Capture, prop::kMuteControl).result, AudioResult::Failed);
    EXPECT_TRUE(opened.empty());

    // Plugged in again as card 5.
    sysfs.AddSoundCard(headsetUsb, 5);
    // Creates an empty FakeCard so the factory can open card 5.
    cards[5];
    EXPECT_EQ(audio->SetMicrophoneLevel(60), AudioResult::Done);
    EXPECT_EQ(opened, std::vector<int>{5});
    // Level 60 is written as step 10 to card 5, not to the stale number 2.
    EXPECT_EQ(cards[5].At(kMicElement, MixerSide::Capture, MixerKnob::Volume), 10);
}

TEST_F(AlsaConfLibTest, AnotherHeadsetsCardIsNeverTouched) {
    const auto other = sysfs.AddUsbDevice("1-3", "0c76", "1630");
    sysfs.AddSoundCard(other, 1);
    cards[1];
    audio->InitAudio();
    opened.clear();
    EXPECT_EQ(audio->SetMicrophoneMuted(true), AudioResult::Done);
    // With a HID node to go by, card 2, which shares a USB device with hidraw4, is chosen over the
    // lower card 1 of the look-alike device.
    EXPECT_EQ(opened, std::vector<int>{2});
    hidNode.clear();  // no HID interface to go by: the lowest card number
    EXPECT_EQ(audio->SetMicrophoneMuted(true), AudioResult::Done);
    // opened accumulates over both calls, hence 2 then 1.
    EXPECT_EQ(opened, (std::vector<int>{2, 1}));
}

TEST_F(AlsaConfLibTest, WithoutTheCardTheStartUpChangesNothing) {
    sysfs.RemoveSoundCard(2);
    audio->InitAudio();
    // No card at start-up means no mixer is opened and no default is written, so once plugged back
    // in the seeded step 12 still reads as 75.
    EXPECT_TRUE(opened.empty());
    sysfs.AddSoundCard(headsetUsb, 2);
    EXPECT_EQ(Card2(MixerSide::Capture, MixerKnob::Volume), 12);
    EXPECT_EQ(audio->ReadAudioState().micInValue, 75);
}

TEST_F(AlsaConfLibTest, MixerFailuresAreFailures) {
    audio->InitAudio();
    cards[2].failWrites = true;
    EXPECT_EQ(audio->SetMicrophoneMuted(true), AudioResult::Failed);
    // The factory now returns nullptr for card 2, so setters and Get both report Failed.
    cards.erase(2);  // the mixer does not open
    EXPECT_EQ(audio->SetMicrophoneMuted(true), AudioResult::Failed);
    EXPECT_EQ(audio->Get(Endpoint::Capture, prop::kVolumeScalarControl).result,
              AudioResult::Failed);
}

TEST_F(AlsaConfLibTest, ACardWithoutMonitoringSkipsIt) {
    cards[2].description.elements[kMicElement].playback = {};
    audio->InitAudio();
    const AudioState s = audio->ReadAudioState();
    EXPECT_FALSE(s.monitorMute);
    EXPECT_FALSE(s.monitorValue);
    // NoValue, unlike NotApplied, does not count as done.
    EXPECT_EQ(audio->SetMonitoringLevel(30), AudioResult::NoValue);
    EXPECT_FALSE(CountsAsDone(audio->SetMonitoringLevel(30)));
}

// What keeps the microphone or monitoring from the headset is said: no card,
// no microphone control, no "Mic" playback control; nothing when both reach it.
TEST_F(AlsaConfLibTest, WhatKeepsTheMicrophoneFromTheHeadsetIsSaid) {
    // MicrophoneProblem is worked out from the card as it is at each call, so each later change to
    // the description shows without another InitAudio.
    audio->InitAudio();
    EXPECT_EQ(audio->MicrophoneProblem(), std::nullopt);
    cards[2].description.elements[kMicElement].playback = {};
    EXPECT_EQ(audio->MicrophoneProblem(), kNoMonitorControlTextId);
    cards[2].description.elements.clear();
    // With no elements at all, the missing microphone control is reported ahead of the missing
    // playback control.
    EXPECT_EQ(audio->MicrophoneProblem(), kNoMicControlTextId);
    cards.erase(2);  // the mixer does not open
    // A card still present in sysfs whose mixer will not open is reported the same way as a card
    // gone from sysfs.
    EXPECT_EQ(audio->MicrophoneProblem(), kNoSoundCardTextId);
    sysfs.RemoveSoundCard(2);
    EXPECT_EQ(audio->MicrophoneProblem(), kNoSoundCardTextId);
}

}  // namespace
