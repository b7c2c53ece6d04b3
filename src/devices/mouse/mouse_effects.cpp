/*
 * Drives the mouse's light preview. Publish stores the settings under the lock and OnKeyEvent
 * flags presses. Each timer Pass counts ticks until the mode's pace is reached, then Step either
 * draws a mode of this class's own (wave, chase, reactive rise, effect player) or calls the LED
 * engine's shared step. A restart request waits for the next pass, since only a pass has the
 * engine that Start resets.
 */
#include "devices/mouse/mouse_effects.h"

#include <algorithm>
#include <vector>

namespace devices::mouse {

namespace {

// The renderings of an effect step's mode; any other mode shows nothing new.
constexpr std::array<PreviewMode, 6> kStepRenderings = {
    PreviewMode::Wave, PreviewMode::Spectrum, PreviewMode::Breathing,
    PreviewMode::Off,  PreviewMode::Flash,    PreviewMode::Chase};

// The colour bytes go into the entry in their order and the intensity into its top byte; the
// engine drops an index beyond its list.
void SetLight(LightPreviewEngine& leds, size_t light, Rgb colour, uint8_t intensity) {
    leds.SetLedColour(light, PackLed(colour.first, colour.second, colour.third, intensity));
}

// Paints every light of every group (those the picture has), by its group.
template <typename Paint>
void ForGroups(size_t lights, Paint paint) {
    // Lights are numbered group by group (light = group * 3 + k), so group 2 covers lights 6 to 8
    // and the seven groups reach light 20; lights past the picture's count are skipped, and lights
    // from 21 on are never painted here.
    for (size_t group = 0; group < kLightGroups; ++group) {
        for (size_t k = 0; k < kLightsPerGroup; ++k) {
            const size_t light = group * kLightsPerGroup + k;
            if (light < lights)
                paint(group, light);
        }
    }
}

}  // namespace

// Both comparisons run against the old settings, before the move. A new select item or an explicit
// restart only sets m_restart, because Start needs the engine that only Pass holds; new effect
// steps rewind the effect player without resetting the other modes' state.
void MouseEffects::Publish(PreviewSettings settings, bool restart) {
    platform::ScopedLock lock(m_mutex);
    const bool modeChanged = settings.selectItem != m_settings.selectItem;
    const bool stepsChanged = settings.effectSteps != m_settings.effectSteps;
    m_settings = std::move(settings);
    if (restart || modeChanged)
        m_restart = true;
    if (stepsChanged) {
        m_effectIndex = 0;
        m_effectStarted = false;
        m_effectPasses = 0;
    }
}

void MouseEffects::OnKeyEvent(int /*position*/, int state) {
    // Releases are dropped before the lock is taken; a press outside the reactive mode is not
    // remembered, so switching to that mode later starts with no rise pending.
    if (state != kKeyPressed)
        return;
    platform::ScopedLock lock(m_mutex);
    if (PreviewOf(m_settings.selectItem) == PreviewMode::Reactive)
        m_pressed = true;
}

void MouseEffects::Start(LightPreviewEngine& leds) {
    leds.ResetAnimation();
    m_pressed = false;
    m_passes = 0;
    m_waveStep = 0;
    m_chaseGroup = 0;
    m_level.fill(0);
    m_hue.fill(0);
    m_rising.fill(false);
    m_effectIndex = 0;
    m_effectStarted = false;
    m_effectPasses = 0;
}

void MouseEffects::Pass(LightPreviewEngine& leds, uint32_t nowMs) {
    platform::ScopedLock lock(m_mutex);
    if (m_restart) {
        m_restart = false;
        Start(leds);
    }
    const PreviewMode mode = PreviewOf(m_settings.selectItem);
    // The effect player has no pace of its own: it runs on every pass.
    const int passes = std::max(PreviewPasses(mode, m_settings.light.speed), 1);
    // With a pace of 3 the mode steps on the 3rd, 6th and 9th pass; a pace of 0 or below is raised
    // to 1. The counter is shared by all modes and cleared by Start.
    if (++m_passes < passes)
        return;
    m_passes = 0;
    Step(mode, leds, m_settings.light, nowMs);
}

void MouseEffects::Step(PreviewMode mode, LightPreviewEngine& leds, const PreviewLighting& p,
                        uint32_t nowMs) {
    switch (mode) {
        case PreviewMode::Wave:
            Wave(leds, p);
            break;
        case PreviewMode::Spectrum:
            leds.StepSpectrum(p);
            break;
        case PreviewMode::Breathing:
            leds.StepBreathing(p);
            break;
        case PreviewMode::Static:
            leds.StepStatic(p);
            break;
        case PreviewMode::Flash:
            leds.StepFlash(p, nowMs);
            break;
        case PreviewMode::Chase:
            Chase(leds, p);
            break;
        case PreviewMode::Reactive:
            ReactiveRise(leds, nowMs);
            break;
        case PreviewMode::Breathing4:
            leds.StepBreathing4(p);
            break;
        case PreviewMode::Flash4:
            leds.StepFlash4(p, nowMs);
            break;
        case PreviewMode::Off:
            leds.StepOff();
            break;
        case PreviewMode::EffectPlayer:
            PlayEffects(leds, nowMs);
            break;
    }
}

void MouseEffects::Wave(LightPreviewEngine& leds, const PreviewLighting& p) {
    // Moves two wheel entries per step: direction 1 runs 0, 2, ... 190 and back to 0, while
    // direction 0 goes from 0 straight to 190.
    m_waveStep = CyclicCounter(p.direction, static_cast<int>(kColourWheelSize), m_waveStep, 2);
    const uint8_t intensity = BrightnessValue(p.brightness);
    const auto step = static_cast<size_t>(m_waveStep);
    ForGroups(leds.LightCount(), [&](size_t group, size_t light) {
        // Each group sits 16 entries further round the wheel; at step 180, group 1 reads entry
        // (180 + 16) % 192 = 4.
        const size_t at = (step + group * 16) % kColourWheelSize;
        SetLight(leds, light, p.colourful != 0 ? ColourWheel()[at] : p.colour, intensity);
    });
}

void MouseEffects::Chase(LightPreviewEngine& leds, const PreviewLighting& p) {
    // The lit group cycles through 0..6, and direction 0 wraps from 0 to 6.
    m_chaseGroup = static_cast<size_t>(CyclicCounter(p.direction, static_cast<int>(kLightGroups),
                                                     static_cast<int>(m_chaseGroup), 1));
    const uint8_t top = BrightnessValue(p.brightness);
    const size_t chased = m_chaseGroup;
    ForGroups(leds.LightCount(), [&](size_t group, size_t light) {
        // Group colours are 27 wheel entries apart (group 6 reads entry 162); the chased group
        // shows full brightness and the others a quarter of it, so 255 gives 63.
        const Rgb colour = p.colourful != 0 ? ColourWheel()[group * 27] : p.colour;
        SetLight(leds, light, colour, group == chased ? top : static_cast<uint8_t>(top / 4));
    });
}

void MouseEffects::ReactiveRise(LightPreviewEngine& leds, uint32_t nowMs) {
    const size_t lights = std::min(leds.LightCount(), kReactiveLights);
    if (m_pressed) {
        m_pressed = false;
        // Each light rises again, in a colour of its own.
        for (size_t i = 0; i < lights; ++i) {
            m_rising[i] = true;
            // The 64-bit product holds any 32-bit tick times this constant; the light number
            // spreads the hues of one press over the 192 wheel entries.
            const uint64_t mixed = uint64_t{nowMs} * 2654435761u + uint64_t{i} * 40503u;
            m_hue[i] = static_cast<uint8_t>(mixed % kColourWheelSize);
        }
    }
    for (size_t i = 0; i < lights; ++i) {
        if (m_rising[i]) {
            // Each step moves a light by 15 and caps it at 255, where it turns to falling, so a
            // rise from 0 takes 17 steps up and 17 down. A light pressed again while fading rises
            // from its current level.
            m_level[i] = static_cast<uint8_t>(std::min(m_level[i] + kReactiveStep, 255));
            if (m_level[i] == 255)
                m_rising[i] = false;
        } else {
            m_level[i] = static_cast<uint8_t>(std::max(m_level[i] - kReactiveStep, 0));
        }
        SetLight(leds, i, ColourWheel()[m_hue[i]], m_level[i]);
    }
}

void MouseEffects::PlayEffects(LightPreviewEngine& leds, uint32_t nowMs) {
    const std::vector<profiles::LightEffectStep>& steps = m_settings.effectSteps;
    if (steps.empty()) {
        leds.StepOff();
        return;
    }
    if (!m_effectStarted) {
        m_effectStarted = true;
        m_effectSinceMs = nowMs;
    }
    // Guards against an index left past the end of a shorter list.
    if (m_effectIndex >= steps.size())
        m_effectIndex = 0;
    const profiles::LightEffectStep& step = steps[m_effectIndex];
    const PreviewLighting p = LightingOf(step);
    // Each rendering keeps its own pace.
    const PreviewMode mode =
        step.mode < kStepRenderings.size() ? kStepRenderings[step.mode] : PreviewMode::Off;
    // A step whose mode maps to Off, or whose mode is unknown, keeps the last drawn frame. The
    // pass count carries over when the player moves to the next step.
    if (mode != PreviewMode::Off && ++m_effectPasses >= PreviewPasses(mode, step.speed)) {
        m_effectPasses = 0;
        Step(mode, leds, p, nowMs);
    }
    // A negative time holds the current step for good, and a time of 0 moves on at every pass. The
    // unsigned difference stays right when the tick count wraps, and the last step wraps to the
    // first.
    if (step.time >= 0 && nowMs - m_effectSinceMs >= static_cast<uint32_t>(step.time)) {
        m_effectSinceMs = nowMs;
        m_effectIndex = (m_effectIndex + 1) % steps.size();
    }
}

}  // namespace devices::mouse
