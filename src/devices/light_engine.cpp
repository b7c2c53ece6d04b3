/*
 * Computes the light colours of the headset and the mousepad on the host, one pass per timer tick.
 * Publish stores the settings from the UI thread and only flags what must restart; Pass, under the
 * same lock, runs any pending restart, steps the record's mode once its speed's pass count is
 * reached (or plays the effect steps in modes 5 and above 8), and then applies the per-light list
 * on top. The wave, the reactive wave and the pair ripple are computed here; the other modes call
 * LightPreviewEngine's step methods. m_step, the pass counters, the overlays and the effect player
 * persist across passes until a restart or a matching change in Publish resets them.
 */
#include "light_engine.h"

#include <algorithm>

namespace devices {

namespace {

constexpr size_t kWheel = kColourWheelSize;
// Phases of the effect player's breathing: one per entry of the 128-entry kBreathingCurve.
constexpr uint8_t kBreathingPhases = 128;

// Levels and speeds come from the device or a profile: anything past the
// table reads its last entry.
uint8_t SpeedPasses(uint8_t speed) {
    // For example, a speed of 200 reads the table's last entry instead of past its end.
    return kSpeedPasses[std::min<size_t>(speed, kSpeedPasses.size() - 1)];
}

// The product is taken in int, so it cannot overflow a byte; for example, level 200 with curve 128
// gives 100, and curve 255 leaves a little less than the level.
uint8_t Scaled(uint8_t level, uint8_t curve) {
    return static_cast<uint8_t>(level * curve / 256);
}

// The modulo lets callers pass any index; with the 192-entry wheel, index 200 reads entry 8.
const Rgb& Wheel(size_t index) {
    return ColourWheel()[index % kWheel];
}

// A colour-wheel index that goes up by `by` and starts again at 0 past 191.
uint8_t NextWheelIndex(uint8_t index, int by) {
    // Computed in int so the sum cannot wrap in a byte; the result drops to 0 instead of keeping
    // the remainder, e.g. 185 + 14 = 199 gives 0, not 7.
    const int next = index + by;
    return static_cast<uint8_t>(next > static_cast<int>(kWheel) - 1 ? 0 : next);
}

}  // namespace

// Index 0 reads breathing entry 16; the bound keeps every read inside the 128-entry curve.
uint8_t WaveCurve(size_t index) {
    constexpr size_t kFirst = 16;
    return index < kWaveCurveSize ? kBreathingCurve[kFirst + index] : 0;
}

LightEngine::LightEngine(LightWaveConstants wave) : m_wave(wave) {}

// New and old settings are compared before the move, so each change is seen. A restart needs the
// LED object, so it is only flagged here and runs in the next Pass; the per-light overlays need
// nothing more and restart at once, and new effect steps start from the first step with a fresh
// player.
void LightEngine::Publish(PreviewSettings settings, bool restart) {
    platform::ScopedLock lock(m_mutex);
    const bool modeChanged = settings.recordMode != m_settings.recordMode;
    const bool listChanged = settings.lightList != m_settings.lightList;
    const bool stepsChanged = settings.effectSteps != m_settings.effectSteps;
    m_settings = std::move(settings);
    if (restart || modeChanged)
        m_restart = true;
    if (listChanged)
        RestartOverlay();
    if (stepsChanged) {
        m_effectIndex = 0;
        m_player = {};
    }
}

uint8_t LightEngine::Step() const {
    platform::ScopedLock lock(m_mutex);
    return m_step;
}

size_t LightEngine::EffectIndex() const {
    platform::ScopedLock lock(m_mutex);
    return m_effectIndex;
}

// Every overlay slot is reset, not only the lights driven now; slots with a list entry take their
// blink period and spectrum pass count from the entry's speed, and the others keep a period of 0
// and a limit of 1.
void LightEngine::RestartOverlay() {
    const std::vector<profiles::LightModeRecord>& list = m_settings.lightList;
    for (size_t i = 0; i < m_overlay.size(); ++i) {
        Overlay restarted;
        if (i < list.size()) {
            restarted.blinkPeriod = BlinkPeriodMs(list[i].speed);
            restarted.spectrumLimit = SpeedPasses(list[i].speed);
        }
        m_overlay[i] = restarted;
    }
}

// Called from Pass with the lock held, so it does not lock again. It clears the engine's counters
// and, through `leds`, the shared animation counters, the reactive levels and the ring, then
// restarts the overlays and the effect player.
void LightEngine::Start(LightPreviewEngine& leds) {
    m_step = 0;
    m_pass = 0;
    m_ownPass = 0;
    leds.ResetAnimation();
    leds.ClearReactive();
    RestartOverlay();
    m_effectIndex = 0;
    m_player = {};
}

// Lights past the count of this pass are dropped, so the pair ripple's higher lights vanish on
// devices with fewer lights.
void LightEngine::SetLight(LightPreviewEngine& leds, size_t light, Rgb colour,
                           uint8_t intensity) const {
    if (light < m_lightCount)
        leds.SetLedColour(light, PackLed(colour.first, colour.second, colour.third, intensity));
}

void LightEngine::Fill(LightPreviewEngine& leds, Rgb colour, uint8_t intensity) const {
    for (size_t i = 0; i < m_lightCount; ++i)
        SetLight(leds, i, colour, intensity);
}

void LightEngine::Pass(LightPreviewEngine& leds, uint32_t nowMs) {
    platform::ScopedLock lock(m_mutex);
    // Read each pass and capped at the ring's length, so the overlay and ring arrays are never
    // indexed past their end.
    m_lightCount = std::min(leds.LightCount(), kMaxEngineLights);
    if (m_restart) {
        m_restart = false;
        Start(leds);
    }
    // Saturates rather than wraps, so a large speed threshold is still reached.
    if (m_pass < 255)
        ++m_pass;
    const uint8_t mode = m_settings.recordMode;
    const PreviewLighting& lighting = m_settings.light;
    // The effect modes run on every pass and keep their own speed counting; the other modes step
    // only when the record speed's pass count is reached.
    if (mode == 5 || mode > 8) {
        PlayEffects(leds, nowMs);
    } else if (m_pass >= SpeedPasses(m_settings.recordSpeed)) {
        m_pass = 0;
        switch (mode) {
            case 0:
                ColourWave(leds, lighting);
                break;
            case 1:
                leds.StepSpectrum(lighting);
                break;
            case 2:
                leds.StepBreathing(lighting);
                break;
            case 3:
                leds.StepStatic(lighting);
                break;
            case 4:
                leds.StepFlash(lighting, nowMs);
                break;
            case 6:
                ReactiveWave(leds);
                break;
            case 7:
                PairRipple(leds);
                break;
            // Only mode 8 arrives here, since 5 and anything above 8 went to the effect player.
            default:  // 8
                leds.StepOff();
                break;
        }
    }
    // Runs on every pass and after the mode, so the per-light list wins on its lights.
    ApplyOverlay(leds, nowMs);
}

// The direction is folded to 0 or 1 because CyclicCounter counts up only for exactly 1.
// Multi-colour: the step walks the wheel by one and each light sits colourStride further on, so a
// headset at step 10 shows wheel entries 11, 27, 43 and so on. Single colour: the step walks the
// wave by singleStep, and each light reads the wave waveStride further on; a mousepad at step 5
// reads wave entries 6, 13, 20.
void LightEngine::ColourWave(LightPreviewEngine& leds, const PreviewLighting& p) {
    const int direction = p.direction != 0 ? 1 : 0;
    const uint8_t level = BrightnessValue(p.brightness);
    if (p.colourful != 0) {
        m_step = static_cast<uint8_t>(CyclicCounter(direction, kWheel, m_step, 1));
        size_t index = (m_step + 1u) % kWheel;
        for (size_t i = 0; i < m_lightCount; ++i) {
            SetLight(leds, i, Wheel(index), level);
            index = (index + m_wave.colourStride) % kWheel;
        }
        return;
    }
    m_step =
        static_cast<uint8_t>(CyclicCounter(direction, kWaveCurveSize, m_step, m_wave.singleStep));
    // A step left high by another mode reads 0 until the next light wraps.
    size_t index = m_step + size_t{m_wave.firstOffset};
    for (size_t i = 0; i < m_lightCount; ++i) {
        SetLight(leds, i, p.colour, Scaled(level, WaveCurve(index)));
        index = (index + m_wave.waveStride) % kWaveCurveSize;
    }
}

// Multi-colour lights take their colour from the wheel, 12 places after m_step; m_step moves on
// every call, so lights of one pass get colours 12 apart. The end light is the first when counting
// forward and the last otherwise; callers return early on no lights, so the last index never
// underflows.
Rgb LightEngine::ReactiveColour(LightPreviewEngine& leds, const PreviewLighting& p,
                                size_t ownLight) {
    if (p.colourful == 0)
        return p.colour;
    // While the end light ahead still glows, the lights keep their colours.
    const size_t endLight = p.direction != 0 ? 0 : m_lightCount - 1;
    if (leds.ReactiveIntensities()[endLight] != 0) {
        const LedColour now = leds.GetLedColour(ownLight);
        return {LedFirst(now), LedSecond(now), LedThird(now)};
    }
    m_step = static_cast<uint8_t>(m_step + 12);
    // m_step is at most 255, so one subtraction of the 192-entry wheel is enough: 197 reads entry
    // 5.
    return Wheel(m_step >= kWheel ? m_step - kWheel : m_step);
}

void LightEngine::SeedRing(LightPreviewEngine& leds, size_t places) {
    // Nothing presses a headset's or a mousepad's lights: a ring left empty
    // would keep these modes dark. One place set goes round for ever.
    auto& ring = leds.Ring();
    // Only the first `places` places are checked; any set one leaves the ring as it is.
    const size_t count = std::min(places, ring.size());
    for (size_t i = 0; i < count; ++i) {
        if (ring[i] != 0)
            return;
    }
    ring[0] = 1;
}

// Seven reactive slots drive fourteen lights: slot n lights both lights of pair n, in the colour
// chosen for the pair's first light. The ring moves on the third call after a start and then on
// every second call; it is seeded, its set places light their reactive slots fully, and its first
// eight places turn by one. Every call, each slot fades by the record's select item, so a pressed
// light dims over the following passes.
void LightEngine::PairRipple(LightPreviewEngine& leds) {
    if (m_lightCount == 0)
        return;
    const PreviewLighting& p = m_settings.light;
    const int direction = p.direction != 0 ? 1 : 0;
    m_step = static_cast<uint8_t>(CyclicCounter(direction, kWheel, m_step, 1));
    if (m_ownPass > 1) {
        m_ownPass = 0;
        constexpr size_t kRippleRing = 8;
        SeedRing(leds, kRippleRing);
        leds.MarkPressedLights(kRippleRing);
        auto& ring = leds.Ring();
        if (direction == 0)  // one place towards the end
            std::rotate(ring.begin(), ring.begin() + (kRippleRing - 1), ring.begin() + kRippleRing);
        else  // one place towards the start
            std::rotate(ring.begin(), ring.begin() + 1, ring.begin() + kRippleRing);
    }
    ++m_ownPass;
    const uint8_t level = BrightnessValue(p.brightness);
    for (size_t pair = 0; pair < kLightPairs.size(); ++pair) {
        leds.DecayLight(pair, m_settings.selectItem);
        const Rgb colour = ReactiveColour(leds, p, kLightPairs[pair][0]);
        const uint8_t intensity = Scaled(level, leds.ReactiveIntensities()[pair]);
        for (const uint8_t light : kLightPairs[pair])
            SetLight(leds, light, colour, intensity);
    }
}

// Works like the pair ripple but with one reactive slot per light: the ring spans every driven
// light and RotateRing turns the whole ring, with direction 0 moving places towards the start.
void LightEngine::ReactiveWave(LightPreviewEngine& leds) {
    if (m_lightCount == 0)
        return;
    const PreviewLighting& p = m_settings.light;
    const int direction = p.direction != 0 ? 1 : 0;
    m_step = static_cast<uint8_t>(CyclicCounter(direction, kWheel, m_step, 1));
    if (m_ownPass > 1) {
        m_ownPass = 0;
        SeedRing(leds, m_lightCount);
        leds.MarkPressedLights(m_lightCount);
        leds.RotateRing(direction);
    }
    ++m_ownPass;
    const uint8_t level = BrightnessValue(p.brightness);
    for (size_t i = 0; i < m_lightCount; ++i) {
        leds.DecayLight(i, m_settings.selectItem);
        const Rgb colour = ReactiveColour(leds, p, i);
        SetLight(leds, i, colour, Scaled(level, leds.ReactiveIntensities()[i]));
    }
}

void LightEngine::PlayEffects(LightPreviewEngine& leds, uint32_t nowMs) {
    Player& s = m_player;
    if (!s.started) {
        s.started = true;
        s.stepStart = nowMs;
    }
    const std::vector<profiles::LightEffectStep>& steps = m_settings.effectSteps;
    // The list may have shrunk since the index was set.
    if (m_effectIndex >= steps.size())
        m_effectIndex = 0;
    if (steps.empty()) {
        leds.StepOff();
        return;
    }
    const profiles::LightEffectStep& step = steps[m_effectIndex];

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
            Fill(leds, multi ? Wheel(0) : own, Scaled(level, kBreathingCurve[s.phase]));
            break;
        case 1:  // static
            if (s.pass >= threshold) {
                s.phase = static_cast<uint8_t>(s.phase + 1 >= 9 ? 0 : s.phase + 1);
                s.pass = 0;
            }
            Fill(leds, own, level);
            break;
        case 2:  // blink
            s.phase = static_cast<uint8_t>(s.phase + 1 >= kBreathingPhases ? 0 : s.phase + 1);
            if (s.pass >= threshold)
                s.pass = 0;
            // The blink period comes from the record lighting's speed, not from the step's;
            // blinkTime starts at 0, so after a reset the first toggle waits until the clock
            // reaches one period.
            if (nowMs - s.blinkTime >= BlinkPeriodMs(m_settings.light.speed)) {
                s.blinkPhase = s.blinkPhase != 0 ? 0 : 1;
                s.blinkTime = nowMs;
                s.blinkColour = static_cast<uint8_t>(s.phase + 14);
            }
            if (s.blinkPhase == 0)
                Fill(leds, {}, 0);
            else
                Fill(leds, multi ? Wheel(s.blinkColour) : own, level);
            break;
        case 4: {  // spectrum wave
            if (s.pass >= threshold) {
                s.phase = static_cast<uint8_t>(s.phase + 1u >= kWheel ? 0 : s.phase + 1);
                s.pass = 0;
            }
            // Counting backwards, the start index is the phase mirrored through a byte and capped
            // at 191: phase 10 gives 182, and phase 0 gives 192, read as 191.
            size_t d = step.direction == 0
                           ? (s.phase + 1u >= kWheel ? 0u : s.phase + 1u)
                           : std::min<size_t>(static_cast<uint8_t>(-s.phase - 64), kWheel - 1);
            for (size_t i = 0; i < m_lightCount; ++i) {
                if (multi) {
                    SetLight(leds, i, Wheel(d), level);
                    d = (d + 12) % kWheel;
                } else {
                    // Here the index moves before its first use, so the first light reads 12 wave
                    // entries past the start.
                    d = (d + 12) % kWaveCurveSize;
                    SetLight(leds, i, own, Scaled(level, WaveCurve(d)));
                }
            }
            break;
        }
        case 5:  // colour cycle
            // The speed is capped at the table's last index, 4.
            if (s.pass >= kColourCyclePasses[std::min<size_t>(step.speed, 4)]) {
                s.phase = static_cast<uint8_t>(s.phase + 1u >= kWheel ? 0 : s.phase + 1);
                s.pass = 0;
            }
            Fill(leds, Wheel(s.phase), level);
            break;
        default:  // 3 and unknown modes show nothing new
            break;
    }
    // Keeps the byte counter from wrapping; in mode 3 and unknown modes this is the only reset.
    if (s.pass == 255)
        s.pass = 0;

    // A zero or negative time moves to the next step on the first pass after any time has passed.
    // The unsigned difference still measures elapsed time across a wrap of the clock; with a time
    // of 500 and a start at 1000, the step changes at 1501.
    const uint32_t stepTime = step.time > 0 ? static_cast<uint32_t>(step.time) : 0;
    if (nowMs - s.stepStart > stepTime) {
        m_effectIndex = (m_effectIndex + 1) % steps.size();
        s.stepStart = nowMs;
    }
}

// Only lights that have both a list entry and a driven light are touched. Each blink timer runs
// whatever the entry's mode, and its colour moves 14 wheel places at each toggle. Entries with
// `present` at 0 in breathing or spectrum, and unknown modes, leave the light as the mode set it.
void LightEngine::ApplyOverlay(LightPreviewEngine& leds, uint32_t nowMs) {
    const std::vector<profiles::LightModeRecord>& list = m_settings.lightList;
    const size_t count = std::min(list.size(), m_lightCount);
    for (size_t i = 0; i < count; ++i) {
        const profiles::LightModeRecord& e = list[i];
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
                // The phase moves the speed (capped at 4) plus 4 per pass: speed 2 moves 6 entries
                // of the 128-entry curve.
                o.breathPhase =
                    static_cast<uint8_t>(o.breathPhase + std::min<uint8_t>(e.speed, 4) + 4);
                if (o.breathPhase >= kBreathingPhases) {
                    o.breathPhase = 0;
                    // Round the wheel again rather than stop at its end.
                    o.breathColour = NextWheelIndex(o.breathColour, 1);
                }
                SetLight(leds, i, multi ? Wheel(o.breathColour) : own,
                         Scaled(level, kBreathingCurve[o.breathPhase]));
                break;
            case 1:  // static
                SetLight(leds, i, own, level);
                break;
            case 2:  // blink
                if (o.blinkPhase == 0)
                    SetLight(leds, i, {}, 0);
                else
                    SetLight(leds, i, multi ? Wheel(o.blinkColour) : own, level);
                break;
            case 3:  // spectrum
                if (e.present == 0)
                    break;
                // spectrumLimit comes from the entry's speed at the last overlay restart.
                if (++o.spectrumCount >= o.spectrumLimit) {
                    o.spectrumCount = 0;
                    o.spectrumColour = NextWheelIndex(o.spectrumColour, 1);
                }
                SetLight(leds, i, Wheel(o.spectrumColour), level);
                break;
            case 4:  // off
                SetLight(leds, i, {}, 0);
                break;
            default:
                break;
        }
    }
}

}  // namespace devices
