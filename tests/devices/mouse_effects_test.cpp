// The mouse's light renderer on its fifteen lights, one timer tick at a time
// on a virtual clock: the pace of each mode, the wave and the chase over the
// groups of lights, the rise a button press starts, and the effect player.

#include "devices/mouse/mouse_effects.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/clock.h"
#include "renderer_rig.h"

namespace devices::mouse {
namespace {

constexpr size_t kMouseLights = 15;

// The lighting panel's mode indices of the mouse.
constexpr uint8_t kWaveMode = 0, kBreathingMode = 2, kStaticMode = 3, kChaseMode = 5,
                  kReactiveMode = 6, kEffectMode = 9;

using devicetest::ColourOf;

// The effects as the mouse's page publishes to them and its picture passes them.
struct Rig : devicetest::RendererRig<MouseEffects> {
    Rig() : RendererRig(kMouseLights) {}
    // The lighting panel's mode index and the lighting.
    void Use(uint8_t mode, uint8_t speed, uint8_t brightness, uint8_t direction, uint8_t multi,
             Rgb colour = {10, 20, 30}) {
        settings.selectItem = mode;
        settings.light = {brightness, speed, direction, multi, colour};
        Publish();
    }
};

TEST(MouseEffects, EachModeStepsAtItsOwnPace) {
    struct Case {
        uint8_t mode;
        uint8_t speed;
        int passes;  // per step
    };
    const Case cases[] = {
        {kBreathingMode, 0, 8}, {kBreathingMode, 2, 4}, {kBreathingMode, 4, 1},
        {kChaseMode, 0, 16},    {kChaseMode, 3, 4},     {kChaseMode, 4, 2},
        {kWaveMode, 1, 6},      {kWaveMode, 9, 1},  // a speed past the levels runs as the top one
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.Use(c.mode, c.speed, 4, 1, 1);
        auto frame = [&rig] {
            std::array<LedColour, kMouseLights> lights{};
            rig.leds.Snapshot(lights);
            return lights;
        };
        std::vector<int> stepsAt;
        for (int pass = 1; pass <= 3 * c.passes; ++pass) {
            const uint8_t stepBefore = rig.leds.Step();
            const auto before = frame();
            rig.Passes(1);
            if (rig.leds.Step() != stepBefore || frame() != before)
                stepsAt.push_back(pass);
        }
        EXPECT_EQ(stepsAt, (std::vector<int>{c.passes, 2 * c.passes, 3 * c.passes}))
            << "mode " << int(c.mode) << " speed " << int(c.speed);
    }
}

TEST(MouseEffects, TheWaveSpreadsTheWheelOverGroupsOfThreeLights) {
    for (const uint8_t direction : {0, 1}) {
        Rig rig;
        rig.Use(kWaveMode, 4, 3, direction, 1);
        rig.Passes(3);
        // Two wheel places a step: up or down from 0.
        const size_t step = direction == 1 ? 6 : kColourWheelSize - 6;
        for (size_t light = 0; light < kMouseLights; ++light) {
            const size_t group = light / 3;
            EXPECT_EQ(ColourOf(rig.Led(light)), ColourWheel()[(step + 16 * group) % 192])
                << int(direction) << " light " << light;
            EXPECT_EQ(LedIntensity(rig.Led(light)), 195) << light;
        }
    }
    // In one colour every light shows it.
    Rig rig;
    rig.Use(kWaveMode, 4, 4, 1, 0, {1, 2, 3});
    rig.Passes(1);
    for (size_t light = 0; light < kMouseLights; ++light)
        EXPECT_EQ(rig.Led(light), PackLed(1, 2, 3, 255)) << light;
}

TEST(MouseEffects, TheChaseLightsOneGroupBrightAndTheOthersDimmed) {
    Rig rig;
    rig.Use(kChaseMode, 4, 4, 1, 0, {100, 100, 100});
    // Round the seven groups and on: group 0 after group 6, which the mouse
    // does not have.
    for (size_t step = 1; step <= 8; ++step) {
        rig.Passes(2);
        const size_t bright = step % kLightGroups;
        for (size_t light = 0; light < kMouseLights; ++light) {
            const bool inBright = light / kLightsPerGroup == bright;
            EXPECT_EQ(rig.Led(light), PackLed(100, 100, 100, inBright ? 255 : 63))
                << "step " << step << " light " << light;
        }
    }
}

TEST(MouseEffects, APressInTheReactiveModeMakesEveryLightRiseAndFall) {
    Rig rig;
    rig.Use(kReactiveMode, 4, 4, 1, 0);
    rig.Passes(1);
    EXPECT_EQ(LedIntensity(rig.Led(0)), 0) << "dark until a button is pressed";
    rig.renderer.OnKeyEvent(kAnyKey, kKeyReleased);
    rig.Passes(1);
    EXPECT_EQ(LedIntensity(rig.Led(0)), 0) << "a release starts nothing";

    rig.renderer.OnKeyEvent(kAnyKey, kKeyPressed);
    std::vector<int> levels;
    for (int pass = 0; pass < 36; ++pass) {
        rig.Passes(1);
        levels.push_back(LedIntensity(rig.Led(kMouseLights - 1)));
    }
    // Up by 15 a step to the top, then down by 15 to dark, and dark it stays.
    EXPECT_EQ(levels[0], 15);
    EXPECT_EQ(levels[16], 255);
    EXPECT_EQ(levels[17], 240);
    EXPECT_EQ(levels[33], 0);
    EXPECT_EQ(levels[35], 0);
    for (size_t i = 0; i < kMouseLights; ++i)
        EXPECT_EQ(LedIntensity(rig.Led(i)), 0) << i;
}

TEST(MouseEffects, APressOutsideTheReactiveModeOrBeforeANewModeIsForgotten) {
    Rig rig;
    rig.Use(kStaticMode, 4, 4, 1, 0);
    rig.Passes(1);
    rig.renderer.OnKeyEvent(kAnyKey, kKeyPressed);  // not the reactive mode
    rig.Use(kReactiveMode, 4, 4, 1, 0);
    rig.Passes(3);
    EXPECT_EQ(LedIntensity(rig.Led(0)), 0);

    // Lights still rising go dark when another mode comes.
    rig.renderer.OnKeyEvent(kAnyKey, kKeyPressed);
    rig.Passes(4);
    ASSERT_EQ(LedIntensity(rig.Led(0)), 60);
    rig.Use(kWaveMode, 4, 4, 1, 0);
    rig.Use(kReactiveMode, 4, 4, 1, 0);
    rig.Passes(1);
    EXPECT_EQ(LedIntensity(rig.Led(0)), 0);
}

TEST(MouseEffects, TheEffectModesPlayTheStepsForTheirTimeAndAnEmptyListIsDark) {
    Rig rig;
    rig.Use(kEffectMode, 0, 4, 1, 0);
    for (size_t i = 0; i < kMouseLights; ++i)
        rig.leds.SetLedColour(i, PackLed(5, 5, 5, 5));
    rig.Passes(1);
    for (size_t i = 0; i < kMouseLights; ++i)
        EXPECT_EQ(rig.Led(i), 0U) << i;

    profiles::LightEffectStep wave{};
    wave.mode = 0;  // the colour wave, in one colour: a step every pass
    wave.speed = 4;
    wave.brightness = 4;
    wave.red = 7;
    wave.time = 100;  // six ticks and a bit
    profiles::LightEffectStep chase = wave;
    chase.mode = 5;  // a step every second pass
    chase.red = 9;
    chase.time = 40;
    rig.SetEffects({wave, chase});
    rig.Passes(1);
    EXPECT_EQ(rig.Led(0), PackLed(7, 0, 0, 255));
    rig.Passes(7);  // the eighth pass is past 100 ms: the chase comes after it
    EXPECT_EQ(rig.Led(0), PackLed(7, 0, 0, 255));
    rig.Passes(2);
    EXPECT_EQ(rig.Led(0), PackLed(9, 0, 0, 63)) << "the chase's first step lights group 1";
    rig.Passes(2);  // past 40 ms: the wave again, after the last
    EXPECT_EQ(rig.Led(0), PackLed(7, 0, 0, 255));
}

}  // namespace
}  // namespace devices::mouse
