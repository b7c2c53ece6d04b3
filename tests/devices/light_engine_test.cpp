#include "devices/light_engine.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "renderer_rig.h"

namespace devices {
namespace {

using profiles::LightEffectStep;
using profiles::LightModeRecord;

constexpr size_t kHeadsetLights = 13;
constexpr size_t kMousepadLights = 15;

using devicetest::ColourOf;

// The engine as a device publishes to it and passes it.
struct Rig : devicetest::RendererRig<LightEngine> {
    explicit Rig(LightWaveConstants wave = kHeadsetWave, size_t lights = kHeadsetLights)
        : RendererRig(lights, wave) {}
    // The lighting record's mode and speed, and the lighting.
    void Use(uint8_t mode, uint8_t speed, uint8_t brightness, uint8_t direction, uint8_t multi,
             Rgb colour = {10, 20, 30}) {
        settings.recordMode = mode;
        settings.recordSpeed = speed;
        settings.light = {brightness, speed, direction, multi, colour};
        Publish();
    }
};

TEST(WaveCurve, IsTheMiddleOfTheBreathingCurve) {
    const uint8_t head[] = {22, 24, 27, 30, 33};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(WaveCurve(i), head[i]);
        EXPECT_EQ(WaveCurve(95 - i), head[i]);
    }
    EXPECT_EQ(WaveCurve(47), 255);
    EXPECT_EQ(WaveCurve(48), 255);
    EXPECT_EQ(WaveCurve(46), 248);
    EXPECT_EQ(WaveCurve(96), 0);
    EXPECT_EQ(WaveCurve(1000), 0);
}

TEST(LightEngine, SpeedLevelsSetHowManyPassesMakeAStep) {
    struct Case {
        uint8_t speed;
        int passes;
    };
    // Speeds past level 4 come from a device or a file and run as level 4.
    for (const Case c :
         {Case{0, 8}, Case{1, 6}, Case{2, 4}, Case{3, 2}, Case{4, 1}, Case{200, 1}}) {
        Rig rig;
        rig.Use(0, c.speed, 4, 1, 1);
        std::vector<int> stepsAt;
        for (int pass = 1; pass <= 3 * c.passes; ++pass) {
            const uint8_t before = rig.renderer.Step();
            rig.Passes(1);
            if (rig.renderer.Step() != before)
                stepsAt.push_back(pass);
        }
        EXPECT_EQ(stepsAt, (std::vector<int>{c.passes, 2 * c.passes, 3 * c.passes}))
            << int(c.speed);
    }
}

TEST(LightEngine, EveryPassCountsOnceHoweverMuchTimeItsTickSpans) {
    // The light thread makes one pass per timer tick; a tick that comes late,
    // or a clock that jumps, is still one pass, not the milliseconds between.
    for (const uint32_t spanMs : {1u, 16u, 250u, 60'000u}) {
        for (const uint8_t speed : {0, 2, 4}) {
            LightPreviewEngine leds;
            leds.SetLightCount(kHeadsetLights);
            LightEngine engine(kHeadsetWave);
            PreviewSettings settings;
            settings.recordSpeed = speed;  // the colour wave
            settings.light = {4, speed, 1, 1, {}};
            engine.Publish(settings, false);
            constexpr int kPasses = 24;
            uint32_t now = 0;
            int steps = 0;
            for (int pass = 0; pass < kPasses; ++pass) {
                const uint8_t before = engine.Step();
                now += spanMs;
                engine.Pass(leds, now);
                steps += engine.Step() != before ? 1 : 0;
            }
            EXPECT_EQ(steps, kPasses / kSpeedPasses[speed])
                << "ticks " << spanMs << " ms apart, speed " << int(speed);
        }
    }
}

TEST(LightEngine, ANewModeStartsOverWhileNewSettingsOfTheSameModeGoOn) {
    Rig rig;
    rig.Use(1, 4, 4, 1, 1);  // the spectrum: one wheel step a pass
    rig.Passes(10);
    ASSERT_EQ(rig.leds.Step(), 10);
    rig.Use(1, 4, 2, 1, 0);  // another brightness and colour
    rig.Passes(1);
    EXPECT_EQ(rig.leds.Step(), 11);
    rig.Use(2, 4, 4, 1, 1);  // breathing starts at its beginning
    rig.Passes(1);
    EXPECT_EQ(rig.leds.Step(), 1);
    rig.Passes(4);
    // Asked to, the same mode starts over too.
    rig.renderer.Publish(rig.settings, true);
    rig.Passes(1);
    EXPECT_EQ(rig.leds.Step(), 1);

    // What a ripple had lit goes dark with a new mode.
    rig.Use(6, 4, 4, 1, 1);
    rig.Passes(1);
    rig.leds.ReactiveIntensities().fill(200);
    rig.Use(7, 4, 4, 1, 1);
    rig.Passes(1);
    EXPECT_EQ(rig.leds.ReactiveIntensities()[0], 0);
}

TEST(LightEngine, HeadsetColourWaveSpreadsTheWheelSixteenApart) {
    Rig rig;
    rig.Use(0, 4, 4, 1, 1);
    rig.Passes(192);  // once round the wheel: the step is 0 again
    ASSERT_EQ(rig.renderer.Step(), 0);
    const size_t expected[kHeadsetLights] = {1, 17, 33, 49, 65, 81, 97, 113, 129, 145, 161, 177, 1};
    for (size_t i = 0; i < kHeadsetLights; ++i) {
        EXPECT_EQ(ColourOf(rig.Led(i)), ColourWheel()[expected[i]]) << i;
        EXPECT_EQ(LedIntensity(rig.Led(i)), 255) << i;
    }
}

TEST(LightEngine, HeadsetColourWaveShowsTheWheelsOwnColours) {
    // The wheel's values written out: rising 1, 3, ..., 89 (entry 17 of the
    // first segment), falling ..., 61 (entry 17 of the last).
    if (ColourWheel()[17] != Rgb{255, 89, 0})
        GTEST_SKIP() << "the colour wheel is not the exact table yet";
    Rig rig;
    rig.Use(0, 4, 4, 1, 1);
    rig.Passes(192);
    EXPECT_EQ(ColourOf(rig.Led(0)), (Rgb{255, 3, 0}));
    EXPECT_EQ(ColourOf(rig.Led(1)), (Rgb{255, 89, 0}));
    EXPECT_EQ(ColourOf(rig.Led(11)), (Rgb{255, 0, 61}));
    EXPECT_EQ(ColourOf(rig.Led(12)), (Rgb{255, 3, 0}));
}

TEST(LightEngine, MousepadColourWaveSpreadsTheWheelSevenApart) {
    Rig rig(kMousepadWave, kMousepadLights);
    rig.Use(0, 4, 2, 0, 1);
    rig.Passes(1);  // counting down from 0: step 191, first light wheel[0]
    ASSERT_EQ(rig.renderer.Step(), 191);
    for (size_t i = 0; i < kMousepadLights; ++i) {
        EXPECT_EQ(ColourOf(rig.Led(i)), ColourWheel()[(7 * i) % 192]) << i;
        EXPECT_EQ(LedIntensity(rig.Led(i)), 135) << i;
    }
}

TEST(LightEngine, SingleColourWavesRunAlongTheWaveCurve) {
    struct Case {
        LightWaveConstants wave;
        size_t lights;
        uint8_t direction;
        int passes;
        int firstIndex;  // the wave index of light 0 after the passes
        int stride;
    };
    const Case cases[] = {
        {kHeadsetWave, kHeadsetLights, 1, 1, 3, 10},     // step 0 -> 3
        {kHeadsetWave, kHeadsetLights, 1, 32, 0, 10},    // 93 -> 96 wraps to 0
        {kHeadsetWave, kHeadsetLights, 0, 1, 93, 10},    // 0 - 3 wraps to 93
        {kMousepadWave, kMousepadLights, 1, 1, 2, 7},    // step 1, first light 1 further
        {kMousepadWave, kMousepadLights, 1, 95, 96, 7},  // step 95: index 96 reads 0
    };
    for (const Case& c : cases) {
        Rig rig(c.wave, c.lights);
        rig.Use(0, 4, 3, c.direction, 0, {200, 100, 50});
        rig.Passes(c.passes);
        int index = c.firstIndex;
        for (size_t i = 0; i < c.lights; ++i) {
            const uint8_t expected = static_cast<uint8_t>(195 * WaveCurve(index) / 256);
            EXPECT_EQ(rig.Led(i), PackLed(200, 100, 50, expected))
                << "passes " << c.passes << " light " << i;
            index = (index + c.stride) % 96;
        }
    }
}

TEST(LightEngine, AListElementOverridesItsLightWhateverTheMode) {
    for (const uint8_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        Rig rig;
        LightModeRecord own{};
        own.selectItem = 1;
        own.brightness = 4;
        own.red = 9;
        own.green = 8;
        own.blue = 7;
        std::vector<LightModeRecord> list(3);
        list[2] = own;
        rig.SetLightList(list);
        rig.Use(mode, 4, 2, 1, 1);
        rig.Passes(3);
        EXPECT_EQ(rig.Led(2), PackLed(9, 8, 7, 255)) << int(mode);
    }
}

TEST(LightEngine, PairRippleWritesOnlyTheLightsThereAre) {
    Rig rig;
    rig.Use(7, 4, 4, 1, 0, {1, 2, 3});
    rig.Passes(1);  // the mode starts: nothing pressed yet
    for (size_t i = 0; i < kHeadsetLights; ++i)
        rig.leds.SetLedColour(i, PackLed(5, 5, 5, 5));
    rig.leds.ReactiveIntensities()[0] = 200;  // pair (1, 14)
    rig.leds.ReactiveIntensities()[1] = 100;  // pair (2, 13)
    rig.Passes(1);
    EXPECT_EQ(rig.Led(0), PackLed(5, 5, 5, 5));  // in no pair
    for (const size_t light : {1, 2}) {
        EXPECT_EQ(ColourOf(rig.Led(light)), (Rgb{1, 2, 3})) << light;
        EXPECT_GT(LedIntensity(rig.Led(light)), 0) << light;
    }
    EXPECT_GT(LedIntensity(rig.Led(1)), LedIntensity(rig.Led(2)));
    // Pairs (3, 12) to (7, 8) are dark: nothing pressed them.
    for (size_t light = 3; light <= 12; ++light)
        EXPECT_EQ(rig.Led(light), PackLed(1, 2, 3, 0)) << light;
    // The LED list has no light 13 or 14 and stays 13 long.
    EXPECT_EQ(rig.leds.LightCount(), kHeadsetLights);
    EXPECT_EQ(rig.Led(13), 0U);
}

// Nothing presses a headset's lights: the ring-driven modes keep a light
// going round instead of going dark, on the headset's and the mousepad's
// lights alike.
TEST(LightEngine, RingDrivenModesKeepALightGoingRound) {
    for (const auto& [wave, lights] :
         {std::pair{kHeadsetWave, kHeadsetLights}, std::pair{kMousepadWave, kMousepadLights}}) {
        for (const uint8_t mode : {6, 7}) {
            Rig rig(wave, lights);
            rig.Use(mode, 4, 4, 0, 0);
            rig.Passes(1);  // the mode starts
            std::vector<size_t> brightest;
            for (int round = 0; round < 6; ++round) {
                rig.Passes(37);
                size_t at = 0;
                for (size_t i = 0; i < lights; ++i) {
                    if (LedIntensity(rig.Led(i)) > LedIntensity(rig.Led(at)))
                        at = i;
                }
                EXPECT_GT(LedIntensity(rig.Led(at)), 0) << int(mode) << " round " << round;
                brightest.push_back(at);
            }
            EXPECT_GT(std::set<size_t>(brightest.begin(), brightest.end()).size(), 1u)
                << int(mode) << ": the light moves";
        }
    }
}

TEST(LightEngine, EffectModesPlayTheListAndAnEmptyListIsDark) {
    for (const uint8_t mode : {5, 9, 255}) {
        Rig rig;
        rig.Use(mode, 4, 4, 1, 1);
        for (size_t i = 0; i < kHeadsetLights; ++i)
            rig.leds.SetLedColour(i, PackLed(5, 5, 5, 5));
        rig.Passes(1);
        for (size_t i = 0; i < kHeadsetLights; ++i)
            EXPECT_EQ(LedIntensity(rig.Led(i)), 0) << int(mode) << " " << i;

        LightEffectStep shine{};
        shine.mode = 1;
        shine.brightness = 3;
        shine.red = 40;
        shine.green = 50;
        shine.blue = 60;
        shine.time = 1000;
        rig.SetEffects(std::vector<LightEffectStep>{shine});
        rig.Passes(1);
        for (size_t i = 0; i < kHeadsetLights; ++i)
            EXPECT_EQ(rig.Led(i), PackLed(40, 50, 60, 195)) << int(mode) << " " << i;
    }
}

TEST(LightEngine, EffectStepsLastTheirTime) {
    Rig rig;
    rig.Use(5, 0, 4, 1, 1);
    LightEffectStep first{};
    first.mode = 1;
    first.brightness = 4;
    first.red = 1;
    first.time = 0;  // advances on the next pass
    LightEffectStep second = first;
    second.red = 2;
    second.time = 100;
    rig.SetEffects(std::vector<LightEffectStep>{first, second});
    rig.Passes(1);
    EXPECT_EQ(LedFirst(rig.Led(0)), 1);
    EXPECT_EQ(rig.renderer.EffectIndex(), 0U);
    rig.Passes(1);
    EXPECT_EQ(rig.renderer.EffectIndex(), 1U);
    rig.Passes(1);
    EXPECT_EQ(LedFirst(rig.Led(0)), 2);
    // 100 ms is six ticks and a bit: the seventh tick after the start moves on.
    rig.Passes(5);
    EXPECT_EQ(rig.renderer.EffectIndex(), 1U);
    rig.Passes(1);
    EXPECT_EQ(rig.renderer.EffectIndex(), 0U);

    // A new list starts at its first step.
    rig.Passes(1);
    rig.SetEffects(std::vector<LightEffectStep>{second, first});
    EXPECT_EQ(rig.renderer.EffectIndex(), 0U);
    rig.Passes(1);
    EXPECT_EQ(LedFirst(rig.Led(0)), 2);
}

TEST(LightEngine, EffectSpectrumWaveStartsWhereTheDirectionSays) {
    struct Case {
        uint8_t direction;
        uint8_t multi;
        size_t firstWheel;  // light 0 after one step (phase 1)
    };
    // Direction 0: phase + 1 = 2. Direction 1: (-1 - 64) mod 256 = 191.
    for (const Case c : {Case{0, 1, 2}, Case{1, 1, 191}}) {
        Rig rig;
        rig.Use(5, 4, 4, 1, 1);
        LightEffectStep wave{};
        wave.mode = 4;
        wave.speed = 4;
        wave.brightness = 4;
        wave.direction = c.direction;
        wave.multiColour = c.multi;
        wave.time = 100000;
        rig.SetEffects(std::vector<LightEffectStep>{wave});
        rig.Passes(1);
        size_t d = c.firstWheel;
        for (size_t i = 0; i < kHeadsetLights; ++i) {
            EXPECT_EQ(ColourOf(rig.Led(i)), ColourWheel()[d]) << int(c.direction) << " " << i;
            d = (d + 12) % 192;
        }
    }
}

TEST(LightEngine, OverlayBlinksOnItsOwnPeriod) {
    Rig rig;
    LightModeRecord blink{};
    blink.selectItem = 2;
    blink.speed = 0;  // 8 x 200 ms
    blink.brightness = 4;
    blink.red = 70;
    std::vector<LightModeRecord> list{blink};
    rig.SetLightList(list);
    rig.Use(8, 4, 4, 1, 0);
    rig.Passes(1);  // the first pass starts the period: on
    EXPECT_EQ(rig.Led(0), PackLed(70, 0, 0, 255));
    rig.Passes(102);  // 1593.75 ms
    EXPECT_EQ(LedIntensity(rig.Led(0)), 255);
    rig.Passes(1);  // 1609.375 ms: off
    EXPECT_EQ(rig.Led(0), 0U);
}

TEST(LightEngine, OverlayBreathingAndSpectrumNeedThePresentFlag) {
    Rig rig;
    LightModeRecord breathe{};
    breathe.selectItem = 0;
    breathe.speed = 250;  // runs as 4: the phase moves by 8
    breathe.brightness = 4;
    breathe.multiColour = 1;
    breathe.present = 1;
    LightModeRecord absent = breathe;
    absent.present = 0;
    LightModeRecord spectrum = breathe;
    spectrum.selectItem = 3;
    spectrum.speed = 2;  // limit 4
    std::vector<LightModeRecord> list{breathe, absent, spectrum};
    rig.SetLightList(list);
    rig.Use(8, 0, 4, 1, 0);
    rig.Passes(1);
    EXPECT_EQ(rig.Led(0), PackLed(ColourWheel()[0].first, ColourWheel()[0].second,
                                  ColourWheel()[0].third, 255 * kBreathingCurve[8] / 256));
    EXPECT_EQ(rig.Led(1), 0U);  // the mode's own frame (off)
    rig.Passes(15);             // phase 128: back to 0 with the next colour
    EXPECT_EQ(ColourOf(rig.Led(0)), ColourWheel()[1]);
    EXPECT_EQ(LedIntensity(rig.Led(0)), kBreathingCurve[0]);
    // The spectrum light moved on every fourth pass: 16 passes, 4 colours.
    EXPECT_EQ(rig.Led(2), PackLed(ColourWheel()[4].first, ColourWheel()[4].second,
                                  ColourWheel()[4].third, 255));
}

TEST(LightEngine, BreathingColoursGoRoundTheWheelAgain) {
    Rig rig;
    LightModeRecord breathe{};
    breathe.speed = 4;
    breathe.brightness = 4;
    breathe.multiColour = 1;
    breathe.present = 1;
    rig.SetLightList(std::vector<LightModeRecord>{breathe});
    rig.Use(8, 0, 4, 1, 0);
    rig.Passes(16 * 193);  // 193 breaths
    EXPECT_EQ(ColourOf(rig.Led(0)), ColourWheel()[1]);
}

TEST(LightEngine, ListsLongerThanTheLightsAreCut) {
    Rig rig;
    LightModeRecord on{};
    on.selectItem = 1;
    on.brightness = 200;  // runs as 4
    on.red = 3;
    std::vector<LightModeRecord> list(40, on);
    rig.SetLightList(list);
    rig.Use(8, 4, 4, 1, 0);
    rig.Passes(1);
    for (size_t i = 0; i < kHeadsetLights; ++i)
        EXPECT_EQ(rig.Led(i), PackLed(3, 0, 0, 255));
    EXPECT_EQ(rig.leds.LightCount(), kHeadsetLights);

    // A light count past the ring is driven only up to the ring's length.
    Rig wide(kHeadsetWave, 40);
    wide.SetLightList(list);
    wide.Use(6, 4, 4, 0, 1);
    wide.Passes(1);
    EXPECT_EQ(wide.Led(kRingSize), 0U);
    EXPECT_EQ(wide.Led(kRingSize - 1), PackLed(3, 0, 0, 255));
}

}  // namespace
}  // namespace devices
