// The keyboard's lighting preview, pass by pass: the tables every effect is
// drawn from, the pace of each mode, and what key presses, audio levels,
// effect steps and per-light effects do to the frame.

#include "lighting/keyboard_preview.h"

#include <gtest/gtest.h>

#include <set>

namespace lighting {
namespace {

using devices::LedColour;
using devices::LedIntensity;
using devices::PreviewSettings;
using devices::Rgb;

TEST(PreviewTables, StepPhaseCountsInBytesWithoutModulo) {
    struct Case {
        int direction, limit, phase, step, expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1, 192, 191, 1, 0},
             {0, 192, 0, 1, 191},
             {0, 52, 0, 1, 51},
             {1, 192, 10, 16, 26},
             {0, 192, 5, 16, 176},   // below 0 goes on from limit - step
             {0, 128, 200, 1, 127},  // beyond the limit already: limit - step
             {1, 128, 200, 1, 0},
             {0, 96, 1, 1, 0},
         }) {
        EXPECT_EQ(devices::StepPhase(c.direction, c.limit, static_cast<uint8_t>(c.phase), c.step),
                  c.expected)
            << c.direction << " " << c.limit << " " << c.phase << " " << c.step;
    }
}

TEST(PreviewTables, CurvesWheelAndScalesHaveTheirNumbers) {
    const auto& wheel = devices::ColourWheel();
    EXPECT_EQ(wheel[0], (Rgb{255, 1, 0}));
    EXPECT_EQ(wheel[4], (Rgb{255, 10, 0}));
    EXPECT_EQ(wheel[31], (Rgb{255, 255, 0}));
    EXPECT_EQ(wheel[32], (Rgb{248, 255, 0}));
    EXPECT_EQ(wheel[63], (Rgb{0, 255, 0}));
    EXPECT_EQ(wheel[127], (Rgb{0, 0, 255}));
    EXPECT_EQ(wheel[191], (Rgb{255, 0, 0}));
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(wheel[192 + i], wheel[i]) << i;

    EXPECT_EQ(devices::kBreathingCurve[0], 0);
    EXPECT_EQ(devices::kBreathingCurve[63], 255);
    EXPECT_EQ(devices::kBreathingCurve[64], 255);
    EXPECT_EQ(devices::kBreathingCurve[127], 0);
    EXPECT_EQ(devices::kFlashCurve[0], 0);
    EXPECT_EQ(devices::kFlashCurve[24], 255);
    EXPECT_EQ(devices::kFlashCurve[25], 248);
    EXPECT_EQ(devices::kFlashCurve[88], 0);
    EXPECT_EQ(devices::kFlashCurve[191], 0);
    EXPECT_EQ(devices::kWaveCurve[0], 22);
    EXPECT_EQ(devices::kWaveCurve[47], 255);
    EXPECT_EQ(devices::kWaveCurve[48], 255);
    EXPECT_EQ(devices::kWaveCurve[95], 22);

    const std::array<int, 5> alpha = {0, 80, 135, 195, 255};
    const std::array<uint32_t, 5> blink = {1600, 1200, 800, 400, 200};
    for (uint8_t s = 0; s < 5; ++s) {
        EXPECT_EQ(devices::BrightnessValue(s), alpha[s]);
        EXPECT_EQ(devices::BlinkPeriodMs(s), blink[s]);
    }
}

TEST(PreviewTables, EachModeRendersAtItsOwnPace) {
    struct Case {
        std::vector<int> modes;
        std::array<int, 5> ticks;  // by speed 0..4
    };
    for (const Case& c : std::initializer_list<Case>{
             {{1, 5, 10, 15, 17, 19, 21, 25, 26}, {10, 8, 5, 3, 1}},
             {{16, 18}, {3, 3, 3, 3, 3}},
             {{27, 30, 32, 33, 34}, {1, 0, 0, 0, 0}},
             {{29}, {2, 2, 2, 2, 2}},
             {{0, 22, 23, 24, 28, 31, 35, 200}, {0, 0, 0, 0, 0}},  // effect steps instead
         }) {
        for (const int mode : c.modes) {
            for (int s = 0; s < 5; ++s)
                EXPECT_EQ(TicksPerFrame(mode, s), c.ticks[static_cast<size_t>(s)])
                    << "mode " << mode << " speed " << s;
        }
    }
}

TEST(PreviewTables, TheLayoutPlacesEveryKeyLightOnce) {
    const KeyboardLightLayout& layout = KeyboardLayout();
    std::set<uint8_t> seen;
    for (size_t k = 0; k < layout.orderCount; ++k) {
        const uint8_t light = layout.order[k];
        EXPECT_LT(light, kFirstExtraLight);
        EXPECT_TRUE(seen.insert(light).second) << int{light};
        EXPECT_LT(layout.diagonal[light], kBands);
        EXPECT_LT(layout.ring[light], kBands);
        EXPECT_LT(layout.sweep[light], kSweepSteps);
    }
    EXPECT_EQ(layout.order[layout.orderCount], kNoLight);
    EXPECT_EQ(layout.column[49], 8);
    EXPECT_EQ(layout.row[49], 2);
    EXPECT_EQ(layout.column[124], 0);
    // Left to right: the first light of the order is in the first column.
    EXPECT_EQ(layout.column[layout.order[0]], 0);
    EXPECT_EQ(layout.column[layout.order[layout.orderCount - 1]], kGridColumns - 1);
    EXPECT_EQ(LightAt(kGridColumns, 0), kNoLight);
}

// ---- The renderer

class KeyboardPreviewTest : public ::testing::Test {
protected:
    void SetUp() override { leds.SetLightCount(kLights); }

    void Show(int mode, uint8_t brightness = 4, uint8_t speed = 4, bool multi = false,
              Rgb colour = {200, 100, 50}) {
        settings.mode = mode;
        settings.light.brightness = brightness;
        settings.light.speed = speed;
        settings.light.colourful = multi ? 1 : 0;
        settings.light.colour = colour;
        settings.light.direction = 1;
        preview.Publish(settings, false);
    }
    void Passes(int n) {
        for (int i = 0; i < n; ++i) {
            nowMs += 16;
            preview.Pass(leds, nowMs);
        }
    }
    LedColour Led(size_t light) const { return leds.GetLedColour(light); }

    KeyboardPreview preview{12345};
    devices::LightPreviewEngine leds;
    PreviewSettings settings;
    uint32_t nowMs = 1000;
};

TEST_F(KeyboardPreviewTest, SpeedSetsHowOftenTheWaveMoves) {
    Show(1, 4, 4);
    Passes(1);
    const uint8_t first = preview.Phase();
    Passes(3);
    EXPECT_EQ(preview.Phase(), (first + 3) % 96);  // every tick

    Show(1, 4, 0);
    const uint8_t slow = preview.Phase();
    Passes(9);
    EXPECT_EQ(preview.Phase(), slow);  // nine ticks: not yet
    Passes(1);
    EXPECT_EQ(preview.Phase(), (slow + 1) % 96);  // the tenth
}

TEST_F(KeyboardPreviewTest, BrightnessZeroDarkensEveryMode) {
    for (int mode = 0; mode <= 35; ++mode) {
        for (const bool multi : {false, true}) {
            Show(mode, 0, 4, multi);
            Passes(40);
            for (size_t i = 0; i < kLights; ++i)
                ASSERT_EQ(LedIntensity(Led(i)), 0) << "mode " << mode << " light " << i;
        }
    }
}

TEST_F(KeyboardPreviewTest, StaticModesShowTheirColours) {
    Show(6, 4, 4, false, {10, 20, 30});
    Passes(1);
    EXPECT_EQ(Led(0), devices::PackLed(10, 20, 30, 255));

    settings.zzccMode = 2;
    Show(17, 2);
    Passes(1);
    const Rgb zone = devices::ColourWheel()[70];
    EXPECT_EQ(Led(49), devices::PackLed(zone.first, zone.second, zone.third, 135));

    settings.customColours[5] = {1, 2, 3};
    Show(19, 3);
    Passes(1);
    EXPECT_EQ(Led(5), devices::PackLed(1, 2, 3, 195));

    settings.hostColour = {7, 8, 9};
    Show(30, 1);
    Passes(1);
    EXPECT_EQ(Led(100), devices::PackLed(7, 8, 9, 80));

    Show(20);
    Passes(1);
    EXPECT_EQ(Led(0), 0u);
}

TEST_F(KeyboardPreviewTest, ReactiveKeysRiseWhileHeldAndFadeAfterRelease) {
    Show(7);
    Passes(1);
    preview.OnKeyEvent(49, 1);
    EXPECT_EQ(preview.Level(49), 255);
    Passes(3);
    EXPECT_EQ(LedIntensity(Led(49)), 255 * 255 / 256);
    preview.OnKeyEvent(49, 2);
    Passes(2);
    EXPECT_EQ(preview.Level(49), 245);
    EXPECT_EQ(preview.Level(50), 0);  // the neighbour never lit

    // Positions outside the picture and unknown states change nothing.
    preview.OnKeyEvent(-1, 1);
    preview.OnKeyEvent(170, 1);
    preview.OnKeyEvent(50, 3);
    EXPECT_EQ(preview.Level(50), 0);
}

TEST_F(KeyboardPreviewTest, ARippleSpreadsBothWaysFromThePressedColumn) {
    Show(8);
    Passes(1);
    preview.OnKeyEvent(49, 1);  // column 8
    EXPECT_NE(preview.RippleRow(0)[8], 0);
    Passes(1);
    EXPECT_EQ(preview.RippleRow(0)[8], 0);
    EXPECT_NE(preview.RippleRow(0)[7], 0);  // rows 0 and 3 to the left
    EXPECT_NE(preview.RippleRow(3)[7], 0);
    EXPECT_NE(preview.RippleRow(1)[9], 0);  // rows 1 and 2 to the right
    EXPECT_NE(preview.RippleRow(2)[9], 0);
    // The column's lights lit, and fading.
    for (const uint8_t light : {5, 28, 49, 70, 90}) {
        EXPECT_GT(preview.Level(light), 0) << int{light};
        EXPECT_LT(preview.Level(light), 255) << int{light};
    }
    EXPECT_EQ(preview.Level(kLightGrid[12][2]), 0);  // not reached yet

    // In other modes a key press starts nothing.
    Show(4);
    Passes(1);
    preview.OnKeyEvent(49, 1);
    EXPECT_EQ(preview.RippleRow(0)[8], 0);
}

TEST_F(KeyboardPreviewTest, TheCentreRippleStartsAgainWhenItReachesTheEdges) {
    Show(13);
    Passes(1);
    EXPECT_NE(preview.RippleRow(1)[11], 0);  // stamped at the start, spread once
    bool again = false;
    for (int i = 0; i < 40 && !again; ++i) {
        Passes(1);
        again = preview.RippleRow(0)[10] != 0 || preview.RippleRow(0)[9] != 0;
    }
    EXPECT_TRUE(again);
}

TEST_F(KeyboardPreviewTest, BlinkTogglesAtItsIntervalThroughTheFourColours) {
    Show(27, 4, 4);  // every 200 ms
    Passes(1);
    const LedColour first = Led(0);
    ASSERT_NE(LedIntensity(first), 0);  // the first change turns it on
    Passes(12);                         // 192 ms
    EXPECT_EQ(Led(0), first);
    Passes(1);
    EXPECT_EQ(Led(0), 0u);
    Passes(13);
    EXPECT_NE(Led(0), first);  // on again, in the next colour
    EXPECT_NE(LedIntensity(Led(0)), 0);
}

TEST_F(KeyboardPreviewTest, ModesWithoutARendererPlayTheEffectSteps) {
    Show(22);
    Passes(1);
    EXPECT_EQ(Led(0), 0u);  // no steps: dark

    profiles::LightEffectStep still;
    still.mode = 1;
    still.brightness = 4;
    still.red = 9;
    still.time = 100;
    profiles::LightEffectStep cycle;
    cycle.mode = 5;
    cycle.brightness = 2;
    cycle.speed = 4;
    cycle.time = 100;
    settings.effectSteps = {still, cycle};
    Show(22);
    Passes(1);
    EXPECT_EQ(Led(0), devices::PackLed(9, 0, 0, 255));
    Passes(7);  // past 100 ms: the second step
    EXPECT_EQ(LedIntensity(Led(0)), 135);
    Passes(7);  // and back to the first
    EXPECT_EQ(Led(0), devices::PackLed(9, 0, 0, 255));
}

TEST_F(KeyboardPreviewTest, PerLightEffectsRunOverTheModesFrame) {
    settings.lightList.resize(kLights);
    profiles::LightModeRecord& own = settings.lightList[3];
    own.present = 1;
    own.selectItem = 3;  // colour cycle
    own.brightness = 4;
    Show(6, 4, 4, false, {10, 20, 30});
    Passes(1);
    const LedColour a = Led(3);
    Passes(1);
    EXPECT_NE(Led(3), a);
    EXPECT_EQ(Led(4), devices::PackLed(10, 20, 30, 255));  // the others keep the mode's frame
}

TEST_F(KeyboardPreviewTest, LoudAudioMakesBeatsThatStartRipples) {
    settings.audio.audioMode = 2;
    Show(29);
    Passes(1);
    const std::array<int32_t, 25> loud = [] {
        std::array<int32_t, 25> v{};
        v.fill(2000);
        return v;
    }();
    const std::array<int32_t, 25> quiet{};
    preview.OnAudioLevels(quiet);
    EXPECT_EQ(preview.BeatTotal(), 0);
    preview.OnAudioLevels(loud);
    preview.OnAudioLevels(loud);
    EXPECT_EQ(preview.BeatTotal(), 50);
    preview.OnAudioLevels(loud);  // 75: a beat
    EXPECT_EQ(preview.BeatTotal(), 0);
    EXPECT_NE(preview.RippleRow(0)[8], 0);  // from light 49's column
}

TEST_F(KeyboardPreviewTest, AudioBarsFollowTheLevelsAndSilenceRetractsThem) {
    settings.audio.audioMode = 5;
    settings.audio.foregroundRed = 255;
    Show(29, 4, 4);
    // Each row's group of bands adds up to three times 2000: the loudest the
    // bars take before they clip.
    std::array<int32_t, 500> levels{};
    size_t band = 0;
    for (const int size : {2, 3, 3, 4, 5, 7}) {
        for (int k = 0; k < size; ++k)
            levels[band++] = 6000 / size;
    }
    preview.OnAudioLevels(levels);
    Passes(2);  // every second tick
    // Loud: columns 0..20 lit in every row, the last two not.
    EXPECT_EQ(preview.Level(kLightGrid[20][3]), 255);
    EXPECT_EQ(preview.Level(kLightGrid[0][3]), 255);
    EXPECT_EQ(preview.Level(kLightGrid[22][3]), 0);
    // The levels were taken: the next frame is silence, and the bar fades from its end.
    Passes(2);
    EXPECT_LT(preview.Level(kLightGrid[20][3]), 255);
}

TEST_F(KeyboardPreviewTest, ALoudLevelMeterLightsEveryRowAndHoldsTheColours) {
    settings.audio.audioMode = 3;
    Show(29);
    std::array<int32_t, 25> levels{};
    levels.fill(2000);
    preview.OnAudioLevels(levels);
    Passes(2);
    const uint8_t phase = preview.Phase();
    preview.OnAudioLevels(levels);
    Passes(2);
    EXPECT_EQ(preview.Phase(), phase);  // t = 0: the colours stand
    for (size_t k = 0; k < KeyboardLayout().orderCount; ++k)
        ASSERT_EQ(preview.Level(KeyboardLayout().order[k]), 255) << k;
}

TEST_F(KeyboardPreviewTest, ChangingTheModeStartsTheAnimationAgain) {
    Show(4);
    Passes(20);
    EXPECT_NE(preview.Phase(), 0);
    Show(12);
    Passes(1);
    EXPECT_EQ(preview.Phase(), 1);  // from 0, one step
    // The same mode again with other settings goes on where it was.
    Passes(4);
    Show(12, 3);
    Passes(1);
    EXPECT_EQ(preview.Phase(), 6);
}

}  // namespace
}  // namespace lighting
