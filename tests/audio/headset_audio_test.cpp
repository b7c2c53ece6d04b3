/*
 * Tests CHeadsetAudio against a SimulatedConfLib that records every entry-point call, property
 * write and parameter block, and whose values and one-shot failures a test sets up front. The
 * Fixture keeps a raw pointer to the simulator it hands over, so tests can inspect Calls and Sets
 * after InitAudio and change values between reads. Start-up is checked for call order, endpoint
 * choice, feature parsing and defaults, and the setters for endpoints, clamping and value mapping.
 * ReadAudioState is checked for how chip text becomes levels and flags, and a library that never
 * terminates its answers checks that reads stay within the value buffer.
 */
#include "audio/headset_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_properties.h"
#include "audio/conf_lib_factory.h"
#include "audio/simulated_conf_lib.h"

namespace {

using namespace audio;
using Sim = SimulatedConfLib;

constexpr int32_t kRender = Sim::kRenderHandle;
constexpr int32_t kCapture = Sim::kCaptureHandle;

// A headset audio object over a simulated chip the test keeps a handle on.
struct Fixture {
    // sim is taken before lib is moved away; CHeadsetAudio takes ownership of the simulator, so
    // the pointer stays valid for as long as the Fixture's audio lives.
    explicit Fixture(std::unique_ptr<Sim> lib = Sim::Headset()) : sim(lib.get()) {
        audio = std::make_unique<CHeadsetAudio>(std::move(lib),
                                                [this](AudioNotice n) { notices.push_back(n); });
    }
    Sim* sim;
    std::vector<AudioNotice> notices;
    std::unique_ptr<CHeadsetAudio> audio;
};

// Keeps only lifecycle calls such as Load, ConfLibInit and CreateDeviceList, dropping device
// lookups and property traffic so order checks stay short.
std::vector<std::string> Entries(const Sim& sim) {
    std::vector<std::string> entries;
    for (const Sim::Call& call : sim.Calls()) {
        if (call.entry != "GetDeviceById" && call.entry != "PropertyControl")
            entries.push_back(call.entry);
    }
    return entries;
}

TEST(HeadsetAudio, WithoutTheLibraryEveryCallIsSkippedAndCountsAsDone) {
    CHeadsetAudio absent(MakeAudioConfLib(AudioBackend::Absent));
    absent.InitAudio();
    EXPECT_FALSE(absent.Loaded());
    EXPECT_FALSE(absent.EffectsReachable());
    for (const AudioResult r :
         {absent.SetMicrophoneMuted(true), absent.SetMicrophoneLevel(40),
          absent.SetMonitoringLevel(3), absent.SetEqualiserBand(2, 5), absent.SetVoiceType(2)}) {
        EXPECT_EQ(r, AudioResult::Skipped);
        // Skipped counts as done, so an absent library never makes a setting look failed.
        EXPECT_TRUE(CountsAsDone(r));
    }
    EXPECT_EQ(absent.Get(Endpoint::Capture, prop::kMuteControl).result, AudioResult::Skipped);
    EXPECT_FALSE(absent.ReadAudioState().micInValue);

    Fixture f;
    f.sim->SetLoadable(false);
    f.audio->InitAudio();
    EXPECT_EQ(Entries(*f.sim), std::vector<std::string>{"Load"});
    EXPECT_EQ(f.audio->SetMicrophoneLevel(50), AudioResult::Skipped);
    // The unfiltered Calls count stays at 1: after a failed Load, the setter reaches the simulator
    // not at all.
    EXPECT_EQ(f.sim->Calls().size(), 1U);
}

TEST(HeadsetAudio, StartUpRunsOnceAndGoesOnAfterAFailedInit) {
    Fixture f;
    // A nonzero init result, 5 here, raises InitFailed, yet start-up goes on to build the device
    // list and find both endpoints.
    f.sim->SetInitResult(5);
    f.audio->InitAudio();
    // The second InitAudio does nothing: Load appears once and the notice is raised once.
    f.audio->InitAudio();
    EXPECT_EQ(f.notices, std::vector<AudioNotice>{AudioNotice::InitFailed});
    const std::vector<std::string> entries = Entries(*f.sim);
    ASSERT_GE(entries.size(), 3U);
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 3),
              (std::vector<std::string>{"Load", "ConfLibInit", "CreateDeviceList"}));
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Load"), 1);
    EXPECT_EQ(f.audio->Render().handle, kRender);
    EXPECT_EQ(f.audio->Capture().handle, kCapture);
    EXPECT_TRUE(f.audio->Loaded());
    EXPECT_TRUE(f.audio->EffectsReachable());
}

TEST(HeadsetAudio, NoPlaybackEndpointStopsTheStartUp) {
    auto lib = std::make_unique<Sim>();
    // Only a recording endpoint exists, so start-up stops before looking for capture and writes no
    // default.
    lib->AddEndpoint(Flow::Recording, {kCapture, 2, 0, 1});
    Fixture f(std::move(lib));
    f.audio->InitAudio();
    EXPECT_TRUE(f.sim->Sets().empty());
    EXPECT_FALSE(f.audio->Capture().Found());
}

TEST(HeadsetAudio, ThePlaybackEndpointIsChosenByTypeThenState) {
    auto lib = std::make_unique<Sim>();
    // Records are handle, type, a third field and a last field the comments below treat as usable
    // state.
    lib->AddEndpoint(Flow::Playback, {10, 4, 0, 1});
    lib->AddEndpoint(Flow::Playback, {11, 1, 0, 0});  // type 1, but not usable
    lib->AddEndpoint(Flow::Playback, {12, 12, 0, 1});
    lib->AddEndpoint(Flow::Recording, {20, 3, 0, 1});
    lib->AddEndpoint(Flow::Recording, {21, 2, 0, 0});  // state is not checked here
    lib->AddEndpoint(Flow::Recording, {22, 2, 0, 1});
    Fixture f(std::move(lib));
    f.audio->InitAudio();
    // Render passes over 11, type 1 with a last field of 0, and lands on 12 rather than 10;
    // capture takes 21, the first type-2 record, regardless of its last field.
    EXPECT_EQ(f.audio->Render(), (DeviceRecord{12, 12, 0, 1}));
    EXPECT_EQ(f.audio->Capture(), (DeviceRecord{21, 2, 0, 0}));
}

TEST(HeadsetAudio, FeatureListsGiveThreeWordsOrAMessage) {
    Fixture f;
    // Of the seven words, the first, fifth and seventh are kept: 131072, 5 and 9.
    f.sim->SetValue(kCapture, prop::kGetSupportFeature, "131072,0,0,0,5,0,9");
    // An empty field makes the render list unusable: its features stay zeroed and one
    // FeatureListShort notice is raised.
    f.sim->SetValue(kRender, prop::kGetSupportFeature, "1,,2,3,4,5,6");
    f.audio->InitAudio();
    EXPECT_EQ(f.audio->CaptureFeatures(), (AudioFeatures{131072, 5, 9}));
    EXPECT_TRUE(f.audio->VoiceChangerSupported());
    EXPECT_EQ(f.audio->RenderFeatures(), AudioFeatures{});
    EXPECT_EQ(f.notices, std::vector<AudioNotice>{AudioNotice::FeatureListShort});

    Fixture plain;
    plain.sim->SetValue(kCapture, prop::kGetSupportFeature, "0,0,0,0,0,0,0");
    plain.audio->InitAudio();
    // An all-zero list leaves the voice changer unsupported, where the 131072 above enabled it.
    EXPECT_FALSE(plain.audio->VoiceChangerSupported());
}

TEST(HeadsetAudio, DefaultsGoOnlyToPropertiesWithoutAValue) {
    auto lib = std::make_unique<Sim>();
    lib->AddEndpoint(Flow::Playback, {kRender, 1, 0, 1});
    lib->AddEndpoint(Flow::Recording, {kCapture, 2, 0, 1});
    // Without preset values every property start-up reads is unset, so each default is written, in
    // this order, as name=0.
    Fixture f(std::move(lib));
    f.audio->InitAudio();
    const std::vector<std::string> expected = {"VirtualSurroundEffectControl=0",
                                               "Enable_ENC_LFX=0",
                                               "VolumeControl=0",
                                               "Enable_EQ_GFX=0",
                                               "EQ_Slider1=0",
                                               "EQ_Slider2=0",
                                               "EQ_Slider3=0",
                                               "EQ_Slider4=0",
                                               "EQ_Slider5=0",
                                               "EQ_Slider6=0",
                                               "EQ_Slider7=0",
                                               "EQ_Slider8=0",
                                               "EQ_Slider9=0",
                                               "EQ_Slider10=0",
                                               "Enable_RFX_GFX=0",
                                               "RFX_ENVIRONMENT=0",
                                               "RFX_ROOMSIZE=0",
                                               "MuteControl=0",
                                               "VolumeScalarControl=0",
                                               "AAVolumeControl=0",
                                               "AAMuteControl=0",
                                               "AAVolumeScalarControl=0",
                                               "Enable_MAGICVOICE=0",
                                               "MagicVoice_Selection=0"};
    EXPECT_EQ(f.sim->Sets(), expected);

    // Endpoints and parameter blocks of the rows that have them.
    auto blockOf = [&](const std::string& property, PropertyOp op) {
        for (const Sim::Call& call : f.sim->Calls()) {
            if (call.property == property && call.op == op)
                return std::pair(call.endpoint, call.params);
        }
        return std::pair(0, std::vector<int32_t>{99});
    };
    using P = std::vector<int32_t>;
    EXPECT_EQ(blockOf("VirtualSurroundEffectControl", PropertyOp::Set),
              std::pair(kRender, P{4, -1, 0}));
    EXPECT_EQ(blockOf("Enable_ENC_LFX", PropertyOp::Get), std::pair(kCapture, P{0}));
    // The same property can carry a block on Get and none on Set.
    EXPECT_EQ(blockOf("Enable_ENC_LFX", PropertyOp::Set), std::pair(kCapture, P{}));
    EXPECT_EQ(blockOf("VolumeScalarControl", PropertyOp::Set), std::pair(kCapture, P{-1}));
    EXPECT_EQ(blockOf("AAVolumeScalarControl", PropertyOp::Set), std::pair(kCapture, P{0}));
    EXPECT_EQ(blockOf("EQ_Slider10", PropertyOp::Set), std::pair(kRender, P{}));
    // Float rows are written as floats: the chip reads back 0, not a bit pattern.
    EXPECT_EQ(f.sim->Value(kCapture, "AAVolumeControl"), "0");
}

TEST(HeadsetAudio, AReadThatFailsDoesNotResetTheMicrophone) {
    Fixture f;
    // Each Get failure is injected once, so start-up sees failed reads and writes no default over
    // them, while the later ReadAudioState reads the preset 0.600000024 as 60.
    f.sim->SetValue(kCapture, prop::kVolumeScalarControl, "0.600000024");
    f.sim->SetValue(kCapture, prop::kMuteControl, "0");
    f.sim->FailNext(prop::kVolumeScalarControl, PropertyOp::Get, PropertyResult::Failed);
    f.sim->FailNext(prop::kMuteControl, PropertyOp::Get, PropertyResult::Failed);
    f.audio->InitAudio();
    for (const std::string& set : f.sim->Sets()) {
        EXPECT_NE(set.rfind("VolumeScalarControl=", 0), 0U) << set;
        EXPECT_NE(set.rfind("MuteControl=", 0), 0U) << set;
    }
    EXPECT_EQ(f.audio->ReadAudioState().micInValue, 60);
}

TEST(HeadsetAudio, TheStateReadsBackWhatTheChipHolds) {
    struct Case {
        const char* property;
        const char* text;
        AudioState expected;
    };
    // Builds a state with one member set through a pointer to member, all others left at their
    // defaults.
    auto state = [](auto member, int value) {
        AudioState s;
        s.*member = value;
        return s;
    };
    // Scalars become percent and clamp at 100, text that is no number gives 0, and selection 0 or
    // 2 reads as type 1 or 3 while 7 and -1 give 0.
    const Case cases[] = {
        {"VolumeScalarControl", "0.755", state(&AudioState::micInValue, 75)},
        {"VolumeScalarControl", "1.7", state(&AudioState::micInValue, 100)},
        {"VolumeScalarControl", "garbage", {}},
        {"AAVolumeScalarControl", "0.25", state(&AudioState::monitorValue, 25)},
        {"MagicVoice_Selection", "2", state(&AudioState::magicType, 3)},
        {"MagicVoice_Selection", "0", state(&AudioState::magicType, 1)},
        {"MagicVoice_Selection", "7", {}},
        {"MagicVoice_Selection", "-1", {}},
        {"Enable_MAGICVOICE", "1", state(&AudioState::magicEnable, 1)},
    };
    for (const Case& c : cases) {
        auto lib = std::make_unique<Sim>();
        lib->AddEndpoint(Flow::Playback, {kRender, 1, 0, 1});
        lib->AddEndpoint(Flow::Recording, {kCapture, 2, 0, 1});
        lib->SetValue(kCapture, prop::kGetSupportFeature, "131072,0,0,0,0,0,0");
        // GetAAMaxVol is set so that monitoring values are read at all.
        lib->SetValue(kCapture, prop::kGetAAMaxVol, "12");
        lib->SetValue(kCapture, c.property, c.text);
        Fixture f(std::move(lib));
        f.audio->InitAudio();
        // Leave only the property under test with a value.
        for (const char* other : {"VolumeScalarControl", "AAVolumeScalarControl", "MuteControl",
                                  "AAMuteControl", "MagicVoice_Selection", "Enable_MAGICVOICE"}) {
            if (std::string(other) != c.property)
                f.sim->ClearValue(kCapture, other);
        }
        const AudioState s = f.audio->ReadAudioState();
        EXPECT_EQ(s.micInValue, c.expected.micInValue) << c.property << " " << c.text;
        EXPECT_EQ(s.monitorValue, c.expected.monitorValue) << c.property << " " << c.text;
        EXPECT_EQ(s.magicType, c.expected.magicType) << c.property << " " << c.text;
        EXPECT_EQ(s.magicEnable, c.expected.magicEnable) << c.property << " " << c.text;
        // MuteControl was cleared, so no case reads as muted.
        EXPECT_FALSE(s.micMute);
    }
}

TEST(HeadsetAudio, MuteFlagsAndTheirSwitches) {
    Fixture f;
    // Any nonzero mute value, 5 here, reads as muted, and each select flag comes out as the
    // inverse of its mute flag.
    f.sim->SetValue(kCapture, prop::kMuteControl, "5");
    f.sim->SetValue(kCapture, prop::kAAMuteControl, "0");
    f.audio->InitAudio();
    AudioState s = f.audio->ReadAudioState();
    EXPECT_EQ(s.micMute, 1);
    EXPECT_EQ(s.micInSelect, 0);
    EXPECT_EQ(s.monitorMute, 0);
    EXPECT_EQ(s.monitorSelect, 1);

    // Without the monitoring range the monitoring values are not asked for.
    f.sim->ClearValue(kCapture, prop::kGetAAMaxVol);
    f.sim->ClearCalls();
    s = f.audio->ReadAudioState();
    EXPECT_FALSE(s.monitorMute);
    EXPECT_FALSE(s.monitorValue);
    // Among the AA properties only GetAAMaxVol itself may be asked for.
    for (const Sim::Call& call : f.sim->Calls())
        EXPECT_TRUE(call.property == "GetAAMaxVol" || call.property.find("AA") == std::string::npos)
            << call.property;
}

TEST(HeadsetAudio, TheVoiceChangerIsReadOnlyWhereTheChipHasIt) {
    Fixture f;
    f.sim->SetValue(kCapture, prop::kGetSupportFeature, "0,0,0,0,0,0,0");
    // Enable_MAGICVOICE holds 1, but with an all-zero feature list it is not read, so magicEnable
    // stays 0.
    f.sim->SetValue(kCapture, prop::kEnableMagicVoice, "1");
    f.audio->InitAudio();
    EXPECT_FALSE(f.audio->ReadAudioState().magicEnable);
}

TEST(HeadsetAudio, EveryMicrophoneLevelReadsBackUnchanged) {
    Fixture f;
    f.audio->InitAudio();
    // Both levels must survive the percent-to-scalar conversion and back for every value from 0 to
    // 100.
    for (int level = 0; level <= 100; ++level) {
        ASSERT_EQ(f.audio->SetMicrophoneLevel(level), AudioResult::Done);
        ASSERT_EQ(f.audio->SetMonitoringLevel(level), AudioResult::Done);
        const AudioState s = f.audio->ReadAudioState();
        EXPECT_EQ(s.micInValue, level);
        EXPECT_EQ(s.monitorValue, level);
    }
}

TEST(HeadsetAudio, SettingsGoToTheirEndpointsAsTheChipExpects) {
    Fixture f;
    f.audio->InitAudio();
    f.sim->ClearCalls();
    EXPECT_EQ(f.audio->SetMicrophoneLevel(75), AudioResult::Done);
    // 250 is clamped to the scalar 1, while 75 above became 0.75.
    EXPECT_EQ(f.audio->SetMicrophoneLevel(250), AudioResult::Done);
    EXPECT_EQ(f.audio->SetMicrophoneMuted(true), AudioResult::Done);
    EXPECT_EQ(f.audio->SetMonitoringMuted(false), AudioResult::Done);
    EXPECT_EQ(f.audio->SetEqualiserEnabled(true), AudioResult::Done);
    // Bands are 0-based: band 9 writes EQ_Slider10, and band 10 fails without any write.
    EXPECT_EQ(f.audio->SetEqualiserBand(9, -13), AudioResult::Done);
    EXPECT_EQ(f.audio->SetEqualiserBand(10, 1), AudioResult::Failed);
    EXPECT_EQ(f.audio->SetVoiceChangerEnabled(true), AudioResult::Done);
    EXPECT_EQ(f.audio->SetMicrophoneEcho(false), AudioResult::Done);
    // Voice type 4 is written as selection 3; type 0 fails and writes nothing, as the expected
    // list shows.
    EXPECT_EQ(f.audio->SetVoiceType(4), AudioResult::Done);
    EXPECT_EQ(f.audio->SetVoiceType(0), AudioResult::Failed);
    const std::vector<std::string> expected = {
        "VolumeScalarControl=0.75", "VolumeScalarControl=1", "MuteControl=1",
        "AAMuteControl=0",          "Enable_EQ_GFX=1",       "EQ_Slider10=-13",
        "Enable_MAGICVOICE=1",      "Enable_MICECHO=0",      "MagicVoice_Selection=3"};
    EXPECT_EQ(f.sim->Sets(), expected);
    for (const Sim::Call& call : f.sim->Calls()) {
        // Equaliser properties go to the render endpoint; every other property goes to capture.
        const bool render = call.property.rfind("EQ", 0) == 0 || call.property == "Enable_EQ_GFX";
        EXPECT_EQ(call.endpoint, render ? kRender : kCapture) << call.property;
    }

    f.sim->FailNext(prop::kMuteControl, PropertyOp::Set, PropertyResult::Failed);
    // A failed Set does not count as done, and the chip keeps its earlier MuteControl of 1.
    EXPECT_FALSE(CountsAsDone(f.audio->SetMicrophoneMuted(false)));
    EXPECT_EQ(f.sim->Value(kCapture, prop::kMuteControl), "1");
}

// A library that fills the whole value buffer with digits and no terminator.
class UnterminatedLib final : public IAudioConfLib {
public:
    bool Load() override { return true; }
    int32_t ConfLibInit() override { return 0; }
    void CreateDeviceList() override {}
    // An absurd device count checks that the endpoint search is bounded; lookups records how far
    // it went.
    uint32_t GetDeviceCount(Flow) override { return 1000000; }
    std::optional<DeviceRecord> GetDeviceById(Flow flow, uint32_t) override {
        ++lookups;
        return DeviceRecord{1, flow == Flow::Playback ? 1 : 2, 0, 1};
    }
    PropertyResult PropertyControl(const DeviceRecord&, std::string_view, std::span<char> value,
                                   const ParamBlock*, PropertyOp op) override {
        if (op == PropertyOp::Get)
            std::fill(value.begin(), value.end(), '7');
        return PropertyResult::Applied;
    }
    bool ReachesChipEffects() const override { return true; }
    int lookups = 0;
};

TEST(HeadsetAudio, AnAnswerFillingTheWholeBufferIsReadWithinIt) {
    auto lib = std::make_unique<UnterminatedLib>();
    UnterminatedLib* raw = lib.get();
    std::vector<AudioNotice> notices;
    CHeadsetAudio audio(std::move(lib), [&](AudioNotice n) { notices.push_back(n); });
    audio.InitAudio();
    EXPECT_LE(raw->lookups, 200);  // an absurd count is not walked to its end
    const AudioReading r = audio.Get(Endpoint::Capture, prop::kMuteControl);
    // The answer is cut at the buffer size rather than read past it.
    EXPECT_EQ(r.text.size(), kValueBufferSize);
    EXPECT_FALSE(r.Integer());  // far too many digits for 32 bits
    const AudioState s = audio.ReadAudioState();
    EXPECT_FALSE(s.micMute);
    EXPECT_FALSE(s.magicType);
    EXPECT_FALSE(s.micInValue);  // 7.77e1023 is no float
    // The feature lists of both endpoints fail to parse, raising one notice each.
    EXPECT_EQ(notices, (std::vector<AudioNotice>{AudioNotice::FeatureListShort,
                                                 AudioNotice::FeatureListShort}));
}

TEST(HeadsetAudio, BackendsAreChosenByName) {
    EXPECT_EQ(AudioBackendNamed("none"), AudioBackend::Absent);
    EXPECT_EQ(AudioBackendNamed("sim"), AudioBackend::Simulated);
    EXPECT_EQ(AudioBackendNamed("alsa"), AudioBackend::Alsa);
    // An unknown name gives an empty optional.
    EXPECT_FALSE(AudioBackendNamed("pulse"));
    EXPECT_FALSE(MakeAudioConfLib(AudioBackend::Absent)->Load());
    EXPECT_TRUE(MakeAudioConfLib(AudioBackend::Simulated)->Load());
    // The ALSA backend reports that it cannot reach the chip's effects, matching EffectsReachable
    // being false in the ALSA tests.
    EXPECT_FALSE(MakeAudioConfLib(AudioBackend::Alsa)->ReachesChipEffects());
}

TEST(HeadsetAudio, EveryTextItNamesIsInBothLanguages) {
    for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
        std::ifstream in(std::string(QUILLON_SKIN_DIR) + "/" + file);
        std::stringstream text;
        text << in.rdbuf();
        for (const std::string_view id :
             {NoticeTextId(AudioNotice::InitFailed), NoticeTextId(AudioNotice::FeatureListShort),
              kEffectsNotAppliedTextId}) {
            // Each language file is searched as plain text for id="..." with every text id the
            // class can raise.
            EXPECT_NE(text.str().find("id=\"" + std::string(id) + "\""), std::string::npos)
                << file << " " << id;
        }
    }
}

}  // namespace
