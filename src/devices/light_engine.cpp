#include "light_engine.h"

#include <algorithm>

namespace devices {

namespace {

constexpr size_t kWheel = kColourWheelSize;
constexpr uint8_t kBreathingPhases = 128;

// Levels and speeds come from the device or a profile: anything past the
// table reads its last entry.
uint8_t SpeedPasses(uint8_t speed) {
    return kSpeedPasses[std::min<size_t>(speed, kSpeedPasses.size() - 1)];
}

uint8_t Scaled(uint8_t level, uint8_t curve) {
    return static_cast<uint8_t>(level * curve / 256);
}

const Rgb& Wheel(size_t index) {
    return ColourWheel()[index % kWheel];
}

// A colour-wheel index that goes up by `by` and starts again at 0 past 191.
uint8_t NextWheelIndex(uint8_t index, int by) {
    const int next = index + by;
    return static_cast<uint8_t>(next > static_cast<int>(kWheel) - 1 ? 0 : next);
}

}  // namespace

uint8_t WaveCurve(size_t index) {
    constexpr size_t kFirst = 16;
    return index < kWaveCurveSize ? kBreathingCurve[kFirst + index] : 0;
}

LightEngine::LightEngine(LightPreviewEngine& leds, LightWaveConstants wave, size_t lightCount)
    : m_leds(leds), m_wave(wave), m_lightCount(std::min(lightCount, kMaxEngineLights)) {}

void LightEngine::SetLightList(std::span<const profiles::LightModeRecord> list) {
    std::lock_guard lock(m_listMutex);
    m_listSize = std::min(list.size(), m_lightCount);
    std::copy_n(list.begin(), m_listSize, m_list.begin());
    for (size_t i = 0; i < m_overlay.size(); ++i) {
        Overlay restarted;
        if (i < m_listSize) {
            restarted.blinkPeriod = BlinkPeriodMs(m_list[i].speed);
            restarted.spectrumLimit = SpeedPasses(m_list[i].speed);
        }
        m_overlay[i] = restarted;
    }
}

void LightEngine::SetEffects(std::span<const profiles::LightEffectStep> steps) {
    std::lock_guard lock(m_effectMutex);
    m_effects.assign(steps.begin(), steps.end());
    m_effectIndex = 0;
}

size_t LightEngine::EffectIndex() const {
    std::lock_guard lock(m_effectMutex);
    return m_effectIndex;
}

void LightEngine::SetLight(size_t light, Rgb colour, uint8_t intensity) {
    if (light < m_lightCount)
        m_leds.SetLedColour(light, PackLed(colour.first, colour.second, colour.third, intensity));
}

void LightEngine::Fill(Rgb colour, uint8_t intensity) {
    for (size_t i = 0; i < m_lightCount; ++i)
        SetLight(i, colour, intensity);
}

void LightEngine::Pass(const LightEngineInput& input, uint32_t nowMs) {
    if (m_pass < 255)
        ++m_pass;
    if (input.mode == 5 || input.mode > 8) {
        PlayEffects(input, nowMs);
    } else if (m_pass >= SpeedPasses(input.speed)) {
        m_pass = 0;
        switch (input.mode) {
            case 0:
                ColourWave(input.lighting);
                break;
            case 1:
                m_leds.StepSpectrum(input.lighting);
                break;
            case 2:
                m_leds.StepBreathing(input.lighting);
                break;
            case 3:
                m_leds.StepStatic(input.lighting);
                break;
            case 4:
                m_leds.StepFlash(input.lighting, nowMs);
                break;
            case 6:
                ReactiveWave(input);
                break;
            case 7:
                PairRipple(input);
                break;
            default:  // 8
                m_leds.StepOff();
                break;
        }
    }
    ApplyOverlay(nowMs);
}

void LightEngine::ColourWave(const PreviewLighting& p) {
    const int direction = p.direction != 0 ? 1 : 0;
    const uint8_t level = BrightnessValue(p.brightness);
    if (p.colourful != 0) {
        m_step = static_cast<uint8_t>(CyclicCounter(direction, kWheel, m_step, 1));
        size_t index = (m_step + 1u) % kWheel;
        for (size_t i = 0; i < m_lightCount; ++i) {
            SetLight(i, Wheel(index), level);
            index = (index + m_wave.colourStride) % kWheel;
        }
        return;
    }
    m_step =
        static_cast<uint8_t>(CyclicCounter(direction, kWaveCurveSize, m_step, m_wave.singleStep));
    // A step left high by another mode reads 0 until the next light wraps.
    size_t index = m_step + size_t{m_wave.firstOffset};
    for (size_t i = 0; i < m_lightCount; ++i) {
        SetLight(i, p.colour, Scaled(level, WaveCurve(index)));
        index = (index + m_wave.waveStride) % kWaveCurveSize;
    }
}

Rgb LightEngine::ReactiveColour(const PreviewLighting& p, size_t ownLight) {
    if (p.colourful == 0)
        return p.colour;
    // While the end light ahead still glows, the lights keep their colours.
    const size_t endLight = p.direction != 0 ? 0 : m_lightCount - 1;
    if (m_leds.ReactiveIntensities()[endLight] != 0) {
        const LedColour now = m_leds.GetLedColour(ownLight);
        return {LedFirst(now), LedSecond(now), LedThird(now)};
    }
    m_step = static_cast<uint8_t>(m_step + 12);
    return Wheel(m_step >= kWheel ? m_step - kWheel : m_step);
}

void LightEngine::PairRipple(const LightEngineInput& input) {
    if (m_lightCount == 0)
        return;
    const PreviewLighting& p = input.lighting;
    const int direction = p.direction != 0 ? 1 : 0;
    m_step = static_cast<uint8_t>(CyclicCounter(direction, kWheel, m_step, 1));
    if (m_ownPass > 1) {
        m_ownPass = 0;
        m_leds.MarkPressedLights();
        auto& ring = m_leds.Ring();
        constexpr size_t kRippleRing = 8;
        if (direction == 0)  // one place towards the end
            std::rotate(ring.begin(), ring.begin() + (kRippleRing - 1), ring.begin() + kRippleRing);
        else  // one place towards the start
            std::rotate(ring.begin(), ring.begin() + 1, ring.begin() + kRippleRing);
    }
    ++m_ownPass;
    const uint8_t level = BrightnessValue(p.brightness);
    for (size_t pair = 0; pair < kLightPairs.size(); ++pair) {
        m_leds.DecayLight(pair, input.selectItem);
        const Rgb colour = ReactiveColour(p, kLightPairs[pair][0]);
        const uint8_t intensity = Scaled(level, m_leds.ReactiveIntensities()[pair]);
        for (const uint8_t light : kLightPairs[pair])
            SetLight(light, colour, intensity);
    }
}

void LightEngine::ReactiveWave(const LightEngineInput& input) {
    if (m_lightCount == 0)
        return;
    const PreviewLighting& p = input.lighting;
    const int direction = p.direction != 0 ? 1 : 0;
    m_step = static_cast<uint8_t>(CyclicCounter(direction, kWheel, m_step, 1));
    if (m_ownPass > 1) {
        m_ownPass = 0;
        m_leds.MarkPressedLights();
        m_leds.RotateRing(direction);
    }
    ++m_ownPass;
    const uint8_t level = BrightnessValue(p.brightness);
    for (size_t i = 0; i < m_lightCount; ++i) {
        m_leds.DecayLight(i, input.selectItem);
        const Rgb colour = ReactiveColour(p, i);
        SetLight(i, colour, Scaled(level, m_leds.ReactiveIntensities()[i]));
    }
}

void LightEngine::PlayEffects(const LightEngineInput& input, uint32_t nowMs) {
    Player& s = m_player;
    if (!s.started) {
        s.started = true;
        s.stepStart = nowMs;
    }
    profiles::LightEffectStep step;
    size_t stepCount = 0;
    {
        std::lock_guard lock(m_effectMutex);
        stepCount = m_effects.size();
        if (m_effectIndex >= stepCount)
            m_effectIndex = 0;
        if (stepCount == 0) {
            m_leds.StepOff();
            return;
        }
        step = m_effects[m_effectIndex];
    }

    ++s.pass;
    const uint8_t threshold = SpeedPasses(step.speed);
    const uint8_t level = BrightnessValue(step.brightness);
    const Rgb own{step.red, step.green, step.blue};
    const bool multi = step.multiColour != 0;
    switch (step.mode) {
        case 0:  // breathing
            if (s.pass >= threshold) {
                ++s.phase;
                s.pass = 0;
            }
            if (s.phase >= kBreathingPhases)
                s.phase = 0;
            Fill(multi ? Wheel(0) : own, Scaled(level, kBreathingCurve[s.phase]));
            break;
        case 1:  // static
            if (s.pass >= threshold) {
                s.phase = static_cast<uint8_t>(s.phase + 1 >= 9 ? 0 : s.phase + 1);
                s.pass = 0;
            }
            Fill(own, level);
            break;
        case 2:  // blink
            s.phase = static_cast<uint8_t>(s.phase + 1 >= kBreathingPhases ? 0 : s.phase + 1);
            if (s.pass >= threshold)
                s.pass = 0;
            if (nowMs - s.blinkTime >= BlinkPeriodMs(input.lighting.speed)) {
                s.blinkPhase = s.blinkPhase != 0 ? 0 : 1;
                s.blinkTime = nowMs;
                s.blinkColour = static_cast<uint8_t>(s.phase + 14);
            }
            if (s.blinkPhase == 0)
                Fill({}, 0);
            else
                Fill(multi ? Wheel(s.blinkColour) : own, level);
            break;
        case 4: {  // spectrum wave
            if (s.pass >= threshold) {
                s.phase = static_cast<uint8_t>(s.phase + 1u >= kWheel ? 0 : s.phase + 1);
                s.pass = 0;
            }
            size_t d = step.direction == 0
                           ? (s.phase + 1u >= kWheel ? 0u : s.phase + 1u)
                           : std::min<size_t>(static_cast<uint8_t>(-s.phase - 64), kWheel - 1);
            for (size_t i = 0; i < m_lightCount; ++i) {
                if (multi) {
                    SetLight(i, Wheel(d), level);
                    d = (d + 12) % kWheel;
                } else {
                    d = (d + 12) % kWaveCurveSize;
                    SetLight(i, own, Scaled(level, WaveCurve(d)));
                }
            }
            break;
        }
        case 5:  // colour cycle
            if (s.pass >= kColourCyclePasses[std::min<size_t>(step.speed, 4)]) {
                s.phase = static_cast<uint8_t>(s.phase + 1u >= kWheel ? 0 : s.phase + 1);
                s.pass = 0;
            }
            Fill(Wheel(s.phase), level);
            break;
        default:  // 3 and unknown modes show nothing new
            break;
    }
    if (s.pass == 255)
        s.pass = 0;

    const uint32_t stepTime = step.time > 0 ? static_cast<uint32_t>(step.time) : 0;
    if (nowMs - s.stepStart > stepTime) {
        std::lock_guard lock(m_effectMutex);
        if (!m_effects.empty())
            m_effectIndex = (m_effectIndex + 1) % m_effects.size();
        s.stepStart = nowMs;
    }
}

void LightEngine::ApplyOverlay(uint32_t nowMs) {
    std::lock_guard lock(m_listMutex);
    for (size_t i = 0; i < m_listSize; ++i) {
        const profiles::LightModeRecord& e = m_list[i];
        Overlay& o = m_overlay[i];
        if (nowMs - o.blinkTime >= o.blinkPeriod) {
            o.blinkPhase = o.blinkPhase != 0 ? 0 : 1;
            o.blinkTime = nowMs;
            o.blinkColour = NextWheelIndex(o.blinkColour, 14);
        }
        const uint8_t level = BrightnessValue(e.brightness);
        const Rgb own{e.red, e.green, e.blue};
        const bool multi = e.multiColour != 0;
        switch (e.selectItem) {
            case 0:  // breathing
                if (e.present == 0)
                    break;
                o.breathPhase =
                    static_cast<uint8_t>(o.breathPhase + std::min<uint8_t>(e.speed, 4) + 4);
                if (o.breathPhase >= kBreathingPhases) {
                    o.breathPhase = 0;
                    // Round the wheel again rather than stop at its end.
                    o.breathColour = NextWheelIndex(o.breathColour, 1);
                }
                SetLight(i, multi ? Wheel(o.breathColour) : own,
                         Scaled(level, kBreathingCurve[o.breathPhase]));
                break;
            case 1:  // static
                SetLight(i, own, level);
                break;
            case 2:  // blink
                if (o.blinkPhase == 0)
                    SetLight(i, {}, 0);
                else
                    SetLight(i, multi ? Wheel(o.blinkColour) : own, level);
                break;
            case 3:  // spectrum
                if (e.present == 0)
                    break;
                if (++o.spectrumCount >= o.spectrumLimit) {
                    o.spectrumCount = 0;
                    o.spectrumColour = NextWheelIndex(o.spectrumColour, 1);
                }
                SetLight(i, Wheel(o.spectrumColour), level);
                break;
            case 4:  // off
                SetLight(i, {}, 0);
                break;
            default:
                break;
        }
    }
}

}  // namespace devices
