/*
 * Renders the keyboard lighting preview into a frame of packed LED colours, one per light, with
 * all state guarded by one mutex. Publish stores new settings and flags a restart, and Pass,
 * called once per tick with the current time, runs Start when flagged. Pass then either advances
 * the mode's renderer every TicksPerFrame ticks or plays the profile's effect-step list, overlays
 * the light list's per-light effects, and hands the frame to the engine. Key events and audio
 * levels arrive through OnKeyEvent and OnAudioLevels and change the same levels, hues and ripple
 * bits the renderers read. A ripple is a set of bit columns: Stamp plants them, Spread moves them
 * one column, and LightRipple turns them into full-level lights that DrawLevels then fades.
 */
#include "lighting/keyboard_preview.h"

#include <algorithm>
#include <numeric>

namespace lighting {

using devices::BrightnessValue;
using devices::ColourWheel;
using devices::PreviewLighting;
using devices::Rgb;
using devices::StepPhase;

namespace {

constexpr int kWheel = static_cast<int>(devices::kColourWheelSize);  // 192
constexpr int kWave = static_cast<int>(devices::kWaveCurve.size());  // 96

// Ticks per rendered frame, indexed by speed 0..4: speed 0 renders every tenth pass and speed 4
// every pass.
constexpr std::array<int, 5> kCommonPace = {10, 8, 5, 3, 1};
// A pace of 0 still renders every pass, because the tick count is always at least 0; so the quick
// modes render on every pass at every speed.
constexpr std::array<int, 5> kQuickPace = {1, 0, 0, 0, 0};
constexpr int kSteadyPace = 3;  // modes 16 and 18, at any speed
constexpr int kAudioPace = 2;   // mode 29: every second tick

// Where the scripted sequence and the beats start their ripples, and the
// light whose fading ends the scripted sequence's ripple.
constexpr uint8_t kRippleStartLight = 49;
constexpr uint8_t kScriptEndLight = 124;
// The column the repeating ripple starts from (a key in the middle).
constexpr size_t kLoopColumn = 10;
// The bounce travels between column 1 and the last column, 22.
constexpr size_t kBounceLeft = 1;
constexpr size_t kBounceRight = kGridColumns - 1;
// A scripted ripple that never reaches its end light gives up after this.
constexpr size_t kScriptRippleFrames = 96;

// Mode 10 lights this many random keys per rendered frame.
constexpr size_t kSparklesPerFrame = 6;
// The twinkle modes cycle a light's level through 0..191 and use it as an index into kFlashCurve.
constexpr int kTwinkleTop = 192;
// OnAudioLevels starts a ripple once m_beatTotal reaches this.
constexpr int kBeatThreshold = 71;

// The static hue of each ZZCC mode (anything else: the last entry).
constexpr std::array<uint8_t, 4> kZzccHues = {174, 25, 70, 95};

// Remainder that is never negative, for hues stepped backwards: Wrap(-8, 192) = (-8 + 192) % 192 =
// 184.
int Wrap(int value, int limit) {
    return ((value % limit) + limit) % limit;
}

// Scales value by by/256, so Scale(200, 128) = 100 and Scale(255, 255) = 254.
uint8_t Scale(unsigned value, unsigned by) {
    return static_cast<uint8_t>(value * by / 256);
}

int Speed(const PreviewLighting& light) {
    return std::min<int>(light.speed, 4);
}

// The height of a band level: louder is lower. The bar renderers keep a
// clipped level at 500.
int Height(int32_t level, bool clip) {
    // Each level unit lowers the height by 0.3: level 0 gives 600, level 1000 gives 300, level
    // 2000 gives 0. Without clip, level 4000 gives -600; with clip, anything past level 2000 (v >
    // 600) returns 500.
    const int64_t v = static_cast<int64_t>(level) * 600 / 2000;
    if (clip && v > 600)
        return 500;
    // The clamp keeps the 64-bit result within int range.
    return static_cast<int>(std::clamp<int64_t>(600 - v, -60000, 60000));
}

}  // namespace

// Modes listed here are drawn by RenderMode; any other mode plays the profile's effect steps
// instead.
bool HasRenderer(int mode) {
    return (mode >= 1 && mode <= 21) || mode == 25 || mode == 26 || mode == 27 || mode == 29 ||
           mode == 30 || mode == 32 || mode == 33 || mode == 34;
}

// For example mode 5 at speed 2 gives kCommonPace[2] = 5, so it renders on every fifth pass. Speed
// is clamped to 0..4 before indexing the tables.
int TicksPerFrame(int mode, int speed) {
    const auto s = static_cast<size_t>(std::clamp(speed, 0, 4));
    // Zero tells callers the mode has no renderer.
    if (!HasRenderer(mode))
        return 0;
    if (mode == 16 || mode == 18)
        return kSteadyPace;
    if (mode == preview_mode::kAudio)
        return kAudioPace;
    if (mode == 27 || mode == 30 || mode == 32 || mode == 33 || mode == 34)
        return kQuickPace[s];
    return kCommonPace[s];
}

// xorshift keeps a zero state at zero forever, so a zero seed is replaced by a fixed nonzero one.
KeyboardPreview::KeyboardPreview(uint32_t seed) : m_random(seed != 0 ? seed : 0x9E3779B9u) {
    m_settings.customColours.fill({});
}

uint32_t KeyboardPreview::Random() {
    // xorshift32: cheap, allocation-free and repeatable from a seed.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    return m_random;
}

// The mode and step list are compared before the move, while m_settings still holds the old
// values. The restart is only flagged here; Start runs on the next Pass, under the same lock.
void KeyboardPreview::Publish(devices::PreviewSettings settings, bool restart) {
    platform::ScopedLock lock(m_mutex);
    const bool modeChanged = settings.mode != m_settings.mode;
    const bool stepsChanged = settings.effectSteps != m_settings.effectSteps;
    m_settings = std::move(settings);
    // Custom mode restarts on every publish, so each publish runs Start again.
    if (restart || modeChanged || m_settings.mode == preview_mode::kCustom)
        m_restart = true;
    // A changed step list makes PlayEffectSteps begin again at step 0.
    if (stepsChanged)
        m_effectStepRunning = false;
}

// Each reader takes the mutex and returns a value, so it never sees a half-rendered pass.
uint8_t KeyboardPreview::Phase() const {
    platform::ScopedLock lock(m_mutex);
    return m_phase;
}
uint8_t KeyboardPreview::Level(size_t light) const {
    platform::ScopedLock lock(m_mutex);
    // An index past the last light reads as 0 rather than faulting.
    return light < kLights ? m_level[light] : 0;
}
uint8_t KeyboardPreview::Hue(size_t light) const {
    platform::ScopedLock lock(m_mutex);
    return light < kLights ? m_hue[light] : 0;
}
std::array<uint8_t, kGridColumns> KeyboardPreview::RippleRow(size_t row) const {
    platform::ScopedLock lock(m_mutex);
    // A row past the ripple rows comes back all zero.
    return row < kRippleRows ? m_ripple[row] : std::array<uint8_t, kGridColumns>{};
}
int KeyboardPreview::BeatTotal() const {
    platform::ScopedLock lock(m_mutex);
    return m_beatTotal;
}

// ---- Mode start

void KeyboardPreview::Start() {
    // Resets every per-mode value, then sets the mode's starting pattern. It is only called from
    // Pass with the mutex held, so it must not lock again.
    const int mode = m_settings.mode;
    m_phase = 0;
    m_phase2 = 0;
    m_ticks = 0;
    m_level.fill(0);
    m_hue.fill(0);
    m_keyState.fill(0);
    m_peak.fill(false);
    for (auto& row : m_ripple)
        row.fill(0);
    m_blinkOn = false;
    m_colourIndex = 0;
    m_scriptStage = 0;
    m_scriptStep = 0;
    m_scriptLitEnd = false;
    m_frame.fill(0);
    // A new random hue per light on each restart; modes 15, 33 and 32 read these.
    for (uint8_t& hue : m_randomHue)
        hue = static_cast<uint8_t>(Random() % kWheel);
    const KeyboardLightLayout& layout = KeyboardLayout();
    switch (mode) {
        case preview_mode::kRippleLoop:
            // The repeating ripple begins at once from the middle column, heading both ways.
            Stamp(kLoopColumn, true, true);
            break;
        case 15:
            // Staggered along the light order, so the keys do not twinkle in step.
            for (size_t k = 0; k < layout.orderCount; ++k) {
                const uint8_t light = layout.order[k];
                // For example k = 8 gives 184 and k = 9 gives 207 % 192 = 15, so neighbours in the
                // order sit 23 steps apart in their cycles.
                m_level[light] = static_cast<uint8_t>(k * 23 % kTwinkleTop);
                m_hue[light] = m_randomHue[light];
            }
            break;
        case 33:
            // Column by column, each 8 steps behind the one on its left.
            for (size_t light = 0; light < kLights; ++light) {
                if (layout.column[light] == kNoPlace)
                    continue;
                // Column 3 starts at Wrap(-24, 192) = 168, and column 0 starts at 0.
                m_level[light] = static_cast<uint8_t>(
                    Wrap(-8 * static_cast<int>(layout.column[light]), kTwinkleTop));
                m_hue[light] = m_randomHue[light];
            }
            break;
        case preview_mode::kBounce:
            // Only the rightward rows are stamped, so the bounce starts from the left edge heading
            // right.
            Stamp(kBounceLeft, false, true);
            break;
        case preview_mode::kCustom:
            break;  // the custom colours came with the settings
        default: {
            // A rising hue per light: neighbours in the list differ by a third of a segment.
            int hue = 0;
            // For example light 5 gets 165 and light 6 gets 198 % 192 = 6.
            for (uint8_t& h : m_hue) {
                h = static_cast<uint8_t>(hue);
                hue = (hue + 33) % kWheel;
            }
            break;
        }
    }
}

// ---- The pass

void KeyboardPreview::Pass(devices::LightPreviewEngine& leds, uint32_t nowMs) {
    // The lock is held for the whole pass, so Start, the renderers and the light effects all see
    // one consistent set of settings.
    platform::ScopedLock lock(m_mutex);
    if (m_restart) {
        m_restart = false;
        Start();
    }
    const int mode = m_settings.mode;
    if (HasRenderer(mode)) {
        // On passes where the renderer does not run, the previous frame is republished unchanged,
        // apart from the light-list effects.
        if (++m_ticks >= TicksPerFrame(mode, Speed(m_settings.light))) {
            m_ticks = 0;
            RenderMode(mode, m_settings.light, nowMs);
        }
    } else {
        // Effect steps keep their own timing, so they are not gated by m_ticks here.
        PlayEffectSteps(nowMs);
    }
    // The light list is applied after the mode, so its records override those lights on every
    // pass.
    RunLightEffects(nowMs);
    leds.Publish(m_frame);
}

void KeyboardPreview::Fill(Rgb colour, uint8_t alpha) {
    const devices::LedColour packed =
        devices::PackLed(colour.first, colour.second, colour.third, alpha);
    m_frame.fill(packed);
}

void KeyboardPreview::Set(size_t light, Rgb colour, uint8_t alpha) {
    // Indices of kLights or more are ignored.
    if (light < kLights)
        m_frame[light] = devices::PackLed(colour.first, colour.second, colour.third, alpha);
}

Rgb KeyboardPreview::ColourOf(const PreviewLighting& light, int hue) const {
    // In colourful mode the hue is wrapped onto the wheel, so -5 picks entry 187. In single-colour
    // mode the hue is ignored.
    return light.colourful != 0 ? ColourWheel()[static_cast<size_t>(Wrap(hue, kWheel))]
                                : light.colour;
}

// Every light at its level, in its hue's colour; then the levels fade.
void KeyboardPreview::DrawLevels(const PreviewLighting& light, int decayKind) {
    // Drawing comes before the decay, so a light set to 255 this frame shows at full brightness
    // once. The decay rule depends on decayKind: callers pass either the mode or 0.
    const uint8_t bright = BrightnessValue(light.brightness);
    for (size_t i = 0; i < kLights; ++i) {
        Set(i, ColourOf(light, m_hue[i]), Scale(bright, m_level[i]));
        m_level[i] = devices::DecayStep(m_level[i], decayKind);
    }
}

void KeyboardPreview::Blink(const PreviewLighting& light, uint32_t nowMs, bool fourColours) {
    // The on/off state flips once per blink period. Between flips, each call redraws the same
    // state.
    if (nowMs - m_lastBlinkMs >= devices::BlinkPeriodMs(light.speed)) {
        m_lastBlinkMs = nowMs;
        m_blinkOn = !m_blinkOn;
        // The four-colour blink moves to the next fixed colour on each flip.
        if (fourColours)
            m_colourIndex =
                static_cast<uint8_t>((m_colourIndex + 1) % devices::kFixedColours.size());
        else
            m_phase = static_cast<uint8_t>(m_phase + 16 >= kWheel ? 0 : m_phase + 16);
    }
    if (!m_blinkOn) {
        // The off half of the blink is a dark frame at alpha 0.
        Fill({}, 0);
        return;
    }
    const Rgb colour =
        fourColours ? devices::kFixedColours[m_colourIndex] : ColourOf(light, m_phase);
    Fill(colour, BrightnessValue(light.brightness));
}

// Draws one frame of a mode. light comes either from the settings or from an effect step, so the
// renderer must read speed, colour and direction from it, not from m_settings.light.
void KeyboardPreview::RenderMode(int mode, const PreviewLighting& light, uint32_t nowMs) {
    const KeyboardLightLayout& layout = KeyboardLayout();
    const uint8_t bright = BrightnessValue(light.brightness);
    const int dir = light.direction;
    const bool multi = light.colourful != 0;
    const auto& wheel = ColourWheel();
    // Visits grid cells column by column and skips extra positions and kNoLight (both are at least
    // kFirstExtraLight). A light found in more than one cell is drawn each time.
    auto eachGridLight = [&](auto&& draw) REQUIRES(m_mutex) {
        for (size_t c = 0; c < kGridColumns; ++c) {
            for (size_t r = 0; r < kGridRows; ++r) {
                const uint8_t l = kLightGrid[c][r];
                if (l < kFirstExtraLight)
                    draw(static_cast<size_t>(l), c, r);
            }
        }
    };
    switch (mode) {
        case 1:
        case 2: {
            // A wave across the columns: hues in colour, the curve alone in one colour.
            const bool wide = mode == 1;
            if (multi) {
                m_phase = StepPhase(dir, kWheel, m_phase, 1);
                // For example mode 1 with m_phase 10 gives column 3 the hue 11 + 3 * 7 = 32, while
                // mode 2 steps only 2 hues per column.
                const int first = wide ? (m_phase + 1) % kWheel : m_phase;
                eachGridLight([&](size_t l, size_t c, size_t) REQUIRES(m_mutex) {
                    const int hue = first + static_cast<int>(c) * (wide ? 7 : 2);
                    Set(l, wheel[static_cast<size_t>(hue % kWheel)], bright);
                });
            } else {
                // In single colour, mode 1 runs along kWaveCurve (96 entries) and mode 2 along the
                // first 128 entries of kFlashCurve. Either way, each column sits 7 entries further
                // on.
                const int limit = wide ? kWave : 128;
                m_phase = StepPhase(dir, limit, m_phase, 1);
                const int first = wide ? (m_phase + 1) % kWave : m_phase;
                eachGridLight([&](size_t l, size_t c, size_t) REQUIRES(m_mutex) {
                    const auto index =
                        static_cast<size_t>((first + 7 * static_cast<int>(c)) % limit);
                    const uint8_t curve =
                        wide ? devices::kWaveCurve[index] : devices::kFlashCurve[index];
                    Set(l, light.colour, Scale(bright, curve));
                });
            }
            break;
        }
        case 3:
            // The same wave, along the light order.
            if (multi) {
                m_phase = StepPhase(dir, kWheel, m_phase, 1);
                for (size_t k = 0; k < layout.orderCount; ++k)
                    Set(layout.order[k], wheel[(m_phase + 5 * k) % kWheel], bright);
            } else {
                m_phase = StepPhase(dir, kWave, m_phase, 1);
                for (size_t k = 0; k < layout.orderCount; ++k)
                    Set(layout.order[k], light.colour,
                        Scale(bright, devices::kWaveCurve[(m_phase + 5 * k) % kWave]));
            }
            break;
        case 4:
            m_phase = StepPhase(dir, kWheel, m_phase, 1);
            Fill(wheel[m_phase], bright);
            break;
        case 5: {
            // Breathing ignores direction: the phase always counts 0..127 and wraps to 0.
            m_phase = static_cast<uint8_t>(m_phase + 1 >= 128 ? 0 : m_phase + 1);
            const uint8_t alpha = Scale(bright, devices::kBreathingCurve[m_phase]);
            if (multi)
                eachGridLight([&](size_t l, size_t c, size_t)
                                  REQUIRES(m_mutex) { Set(l, wheel[(c * 7) % kWheel], alpha); });
            else
                Fill(light.colour, alpha);
            break;
        }
        case 6:
            if (multi)
                eachGridLight([&](size_t l, size_t, size_t) REQUIRES(m_mutex) {
                    // Band 0 at the top left gets hue 138 and band 11 at the bottom right gets 138
                    // - 132 = 6.
                    Set(l, wheel[static_cast<size_t>(Wrap(138 - 12 * layout.diagonal[l], kWheel))],
                        bright);
                });
            else
                Fill(light.colour, bright);
            break;
        case preview_mode::kReactive:
        case preview_mode::kReactiveToo:
            // OnKeyEvent sets a pressed key to 255, and the +15 keeps a held key there. A released
            // key loses 5 per frame (255 reaches 0 in 51 frames), and its state is then cleared so
            // it stays dark.
            for (size_t i = 0; i < kLights; ++i) {
                if (m_keyState[i] == devices::kKeyPressed) {
                    m_level[i] = static_cast<uint8_t>(std::min(255, m_level[i] + 15));
                } else if (m_keyState[i] == devices::kKeyReleased) {
                    m_level[i] = static_cast<uint8_t>(std::max(0, m_level[i] - 5));
                    if (m_level[i] == 0)
                        m_keyState[i] = 0;
                }
                Set(i, ColourOf(light, m_hue[i]), Scale(bright, m_level[i]));
            }
            break;
        case preview_mode::kRipple:
        case preview_mode::kRippleFixed:
            // The current ripple columns are lit first, then moved, so the next frame lights the
            // next column out.
            LightRipple();
            Spread();
            // Only multicolour kRipple drifts every hue by 7 per frame; kRippleFixed keeps its
            // hues.
            if (mode == preview_mode::kRipple && multi) {
                for (uint8_t& hue : m_hue)
                    hue = static_cast<uint8_t>((hue + 7) % kWheel);
            }
            DrawLevels(light, mode);
            break;
        case 10:
            // The orderCount check avoids a modulo by zero. The same light can be picked twice in
            // one frame.
            for (size_t n = 0; n < kSparklesPerFrame && layout.orderCount > 0; ++n) {
                const uint8_t l = layout.order[Random() % layout.orderCount];
                m_level[l] = 255;
                m_hue[l] = static_cast<uint8_t>(Random() % kWheel);
            }
            DrawLevels(light, 0);
            break;
        case 11:
            for (size_t i = 0; i < kLights; ++i) {
                // Each light keeps its own hue, which Start spaced 33 apart, and steps it by one
                // per frame.
                m_hue[i] = StepPhase(dir, kWheel, m_hue[i], 1);
                Set(i, wheel[m_hue[i]], bright);
            }
            break;
        case 12:
            m_phase = StepPhase(dir, kWheel, m_phase, 1);
            eachGridLight([&](size_t l, size_t, size_t r) REQUIRES(m_mutex) {
                // Rows differ by 24 hues, so the bands run horizontally.
                Set(l, wheel[(m_phase + 24 * r) % kWheel], bright);
            });
            break;
        case preview_mode::kRippleLoop:
            LightRipple();
            // m_phase2 toggles 0/1, so the ripple lights on every frame but moves only on every
            // second frame.
            m_phase2 = static_cast<uint8_t>(m_phase2 ^ 1);
            if (m_phase2 != 0)
                Spread();
            // This is also true once the ripple has gone, so a new one starts from the middle as
            // soon as the old one reaches, or passes, the outer columns.
            if (RippleOnlyAtEdges())
                Stamp(kLoopColumn, true, true);
            if (multi) {
                for (uint8_t& hue : m_hue)
                    hue = static_cast<uint8_t>((hue + 7) % kWheel);
            }
            DrawLevels(light, 0);
            break;
        case 14:
            if (m_scriptStage == 0) {
                // Pairs from both ends of the light order, meeting in the middle.
                const size_t k = m_scriptStep++;
                if (k < layout.orderCount / 2) {
                    for (const uint8_t l :
                         {layout.order[k], layout.order[layout.orderCount - 1 - k]}) {
                        m_level[l] = 255;
                        m_hue[l] = static_cast<uint8_t>(Random() % kWheel);
                    }
                } else {
                    m_scriptStage = 1;
                    m_scriptStep = 0;
                    m_scriptLitEnd = false;
                    // Stamp ignores a column of kNoPlace, which would leave stage 1 running until
                    // the frame limit.
                    Stamp(layout.column[kRippleStartLight], true, true);
                }
            } else {
                LightRipple();
                Spread();
                // Once the end light has lit, this stays true, so the stage ends on the first
                // frame that light has faded to 0.
                m_scriptLitEnd = m_scriptLitEnd || m_level[kScriptEndLight] != 0;
                if ((m_scriptLitEnd && m_level[kScriptEndLight] == 0) ||
                    ++m_scriptStep > kScriptRippleFrames) {
                    m_scriptStage = 0;
                    m_scriptStep = 0;
                }
            }
            DrawLevels(light, 0);
            break;
        case 15:
        case 33: {
            // Mode 15 climbs 2 per frame (96 frames per cycle) and mode 33 climbs 1 (192 frames).
            // Each wrap to 0 picks the light a new hue.
            const int step = mode == 15 ? 2 : 1;
            for (size_t k = 0; k < layout.orderCount; ++k) {
                const uint8_t l = layout.order[k];
                int level = m_level[l] + step;
                if (level >= kTwinkleTop) {
                    level = 0;
                    m_hue[l] = static_cast<uint8_t>(Random() % kWheel);
                }
                m_level[l] = static_cast<uint8_t>(level);
                Set(l, ColourOf(light, m_hue[l]), Scale(bright, devices::kFlashCurve[m_level[l]]));
            }
            break;
        }
        case preview_mode::kBounce:
            LightRipple();
            Spread();
            // A rightward ripple that has reached only the last column is cleared and replaced by
            // a leftward one there. A leftward one at column 1 turns back the same way.
            if (RippleOnlyAt(kBounceRight, false)) {
                for (const size_t r : {size_t{1}, size_t{2}})
                    m_ripple[r].fill(0);
                Stamp(kBounceRight, true, false);
            } else if (RippleOnlyAt(kBounceLeft, true)) {
                for (const size_t r : {size_t{0}, size_t{3}})
                    m_ripple[r].fill(0);
                Stamp(kBounceLeft, false, true);
            } else if (RippleEmpty()) {
                Stamp(kBounceLeft, false, true);
            }
            DrawLevels(light, 0);
            break;
        case 17: {
            // A zzccMode past the table falls back to its first hue.
            const size_t zzcc = m_settings.zzccMode < kZzccHues.size() ? m_settings.zzccMode : 0;
            Fill(wheel[kZzccHues[zzcc]], bright);
            break;
        }
        case 18:
            // Rings from the middle outwards.
            m_phase = StepPhase(dir, kWheel, m_phase, 1);
            eachGridLight([&](size_t l, size_t, size_t) REQUIRES(m_mutex) {
                const int ring = layout.ring[l];
                if (multi)
                    Set(l, wheel[static_cast<size_t>((m_phase + 7 * ring) % kWheel)], bright);
                else
                    Set(l, light.colour,
                        Scale(bright, devices::kWaveCurve[static_cast<size_t>(
                                          (m_phase / 2 + 8 * ring) % kWave)]));
            });
            break;
        case preview_mode::kCustom:
            // Each light keeps its own published colour, and all share one brightness.
            for (size_t i = 0; i < kLights; ++i)
                Set(i, m_settings.customColours[i], bright);
            break;
        case preview_mode::kDark:
            Fill({}, 0);
            break;
        case 21:
            // The beam steps through the 52 sweep positions, one per frame.
            m_phase = StepPhase(dir, static_cast<int>(kSweepSteps), m_phase, 1);
            for (size_t i = 0; i < kLights; ++i) {
                // Lights at the beam's position turn full and hue 0. Every other light loses 5 a
                // frame while its hue drifts 3, so the trail changes colour as it fades. Extra
                // positions never light, but they still fade.
                if (layout.sweep[i] == m_phase && i < kFirstExtraLight) {
                    m_level[i] = 255;
                    m_hue[i] = 0;
                } else {
                    m_level[i] = static_cast<uint8_t>(std::max(0, m_level[i] - 5));
                    m_hue[i] = static_cast<uint8_t>((m_hue[i] + 3) % kWheel);
                }
                Set(i, ColourOf(light, m_hue[i]), Scale(bright, m_level[i]));
            }
            break;
        case 26: {
            m_phase = static_cast<uint8_t>(m_phase + 1 >= 128 ? 0 : m_phase + 1);
            // Each time the breath wraps to 0, the fill moves on to the next fixed colour.
            if (m_phase == 0)
                m_colourIndex =
                    static_cast<uint8_t>((m_colourIndex + 1) % devices::kFixedColours.size());
            Fill(devices::kFixedColours[m_colourIndex],
                 Scale(bright, devices::kBreathingCurve[m_phase]));
            break;
        }
        case preview_mode::kFourColourBlink:
            Blink(light, nowMs, true);
            break;
        case preview_mode::kBlink:
            Blink(light, nowMs, false);
            break;
        case preview_mode::kAudio:
            RenderAudio();
            break;
        case preview_mode::kHostColour:
            Fill(m_settings.hostColour, bright);
            break;
        case 32: {
            // Rain along the light order.
            const int count = static_cast<int>(layout.orderCount);
            // The phase runs over count + 1 steps. On the last one no light is struck, so each
            // pass of the rain has a gap frame.
            m_phase = StepPhase(dir, count + 1, m_phase, 1);
            // A struck light fades 254, 222, 190 … 30, 0, so the trail is 8 lights long.
            for (uint8_t& level : m_level)
                level = static_cast<uint8_t>(std::max(0, level - 32));
            if (m_phase < count)
                m_level[layout.order[m_phase]] = 254;
            for (size_t i = 0; i < kLights; ++i)
                Set(i, multi ? wheel[m_randomHue[i]] : light.colour, Scale(bright, m_level[i]));
            break;
        }
        default:
            // An unknown mode draws a dark frame.
            Fill({}, 0);
            break;
    }
}

// ---- Effect steps: the modes the keyboard plays from the profile's list

void KeyboardPreview::PlayEffectSteps(uint32_t nowMs) {
    // Steps advance by wall-clock time, not by ticks. An empty list draws a dark frame.
    const auto& steps = m_settings.effectSteps;
    if (steps.empty()) {
        Fill({}, 0);
        return;
    }
    bool fresh = false;
    // The list also starts over from step 0 when the stored index lies past its end.
    if (!m_effectStepRunning || m_effectStep >= steps.size()) {
        m_effectStepRunning = true;
        m_effectStep = 0;
        m_effectStepStartMs = nowMs;
        fresh = true;
    } else if (static_cast<int64_t>(nowMs - m_effectStepStartMs) >=
               std::max(0, steps[m_effectStep].time)) {
        m_effectStep = (m_effectStep + 1) % steps.size();
        m_effectStepStartMs = nowMs;
        fresh = true;
    }
    const profiles::LightEffectStep& step = steps[m_effectStep];
    PreviewLighting light;
    // The step's values are clamped into the ranges the renderers read, with direction and colour
    // reduced to 0 or 1.
    light.brightness = std::min<uint8_t>(step.brightness, 4);
    light.speed = std::min<uint8_t>(step.speed, 4);
    light.direction = step.direction != 0 ? 1 : 0;
    light.colourful = step.multiColour != 0 ? 1 : 0;
    light.colour = {step.red, step.green, step.blue};
    // Each step mode borrows the renderer of the light mode it looks like.
    static constexpr std::array<int, 6> kStepRenderer = {5, 6, preview_mode::kBlink, 0, 1, 4};
    // For example step mode 2 borrows the kBlink renderer. Step mode 3, or any mode past the
    // table, draws a dark frame.
    const int renderer = step.mode < kStepRenderer.size() ? kStepRenderer[step.mode] : 0;
    if (renderer == 0) {
        Fill({}, 0);
        return;
    }
    // A step shows at once; then it moves at its own pace.
    if (fresh || ++m_ticks >= TicksPerFrame(renderer, light.speed)) {
        m_ticks = 0;
        RenderMode(renderer, light, nowMs);
    }
}

// ---- Per-light effects of the profile's light list

void KeyboardPreview::RunLightEffects(uint32_t nowMs) {
    // Record i belongs to light i, and records past kLights are ignored. These effects run on
    // every pass, unpaced by TicksPerFrame, so they move at the tick rate.
    const auto& list = m_settings.lightList;
    const size_t count = std::min(list.size(), kLights);
    for (size_t i = 0; i < count; ++i) {
        const profiles::LightModeRecord& record = list[i];
        // A record that is not present leaves the mode's colour on that light.
        if (record.present == 0)
            continue;
        const uint8_t bright = BrightnessValue(record.brightness);
        const Rgb own{record.red, record.green, record.blue};
        const bool multi = record.multiColour != 0;
        switch (record.selectItem) {
            case 0: {
                // Per-light breathing: the phase gains speed + 1 per pass, so at speed 4 it wraps
                // after about 26 passes. In colour, each wrap moves the hue 16 on.
                const int next = m_effectPhase[i] + std::min<int>(record.speed, 4) + 1;
                if (next >= 128)
                    m_effectColour[i] = static_cast<uint8_t>((m_effectColour[i] + 16) % kWheel);
                m_effectPhase[i] = static_cast<uint8_t>(next % 128);
                Set(i, multi ? ColourWheel()[m_effectColour[i]] : own,
                    Scale(bright, devices::kBreathingCurve[m_effectPhase[i]]));
                break;
            }
            case 2:
                // Each light has its own blink timer, and its colour moves 16 hues on every
                // toggle.
                if (nowMs - m_effectBlinkMs[i] >= devices::BlinkPeriodMs(record.speed)) {
                    m_effectBlinkMs[i] = nowMs;
                    m_effectBlinkOn[i] = !m_effectBlinkOn[i];
                    m_effectColour[i] = static_cast<uint8_t>((m_effectColour[i] + 16) % kWheel);
                }
                Set(i, multi ? ColourWheel()[m_effectColour[i]] : own,
                    m_effectBlinkOn[i] ? bright : uint8_t{0});
                break;
            case 3:
                // This record always cycles the wheel one hue per pass, whatever its multicolour
                // flag.
                m_effectColour[i] = static_cast<uint8_t>((m_effectColour[i] + 1) % kWheel);
                Set(i, ColourWheel()[m_effectColour[i]], bright);
                break;
            default:
                break;
        }
    }
}

// ---- Key presses

void KeyboardPreview::OnKeyEvent(int position, int state) {
    // Out-of-range positions and other states are dropped before the mutex is taken.
    if (position < 0 || position >= static_cast<int>(kLights) ||
        (state != devices::kKeyPressed && state != devices::kKeyReleased))
        return;
    const auto p = static_cast<size_t>(position);
    platform::ScopedLock lock(m_mutex);
    switch (m_settings.mode) {
        case preview_mode::kReactive:
        case preview_mode::kReactiveToo:
            // The reactive renderer reads the stored state to keep a held key lit or fade a
            // released one.
            m_keyState[p] = static_cast<uint8_t>(state);
            if (state == devices::kKeyPressed) {
                m_level[p] = 255;
                // A press lights the key at once with a random hue, ahead of the next rendered
                // frame.
                m_hue[p] = static_cast<uint8_t>(Random() % kWheel);
            }
            break;
        case preview_mode::kRipple:
        case preview_mode::kRippleFixed: {
            const uint8_t column = KeyboardLayout().column[p];
            // A press on a key with no grid cell starts no ripple.
            if (state == devices::kKeyPressed && column != kNoPlace)
                Stamp(column, true, true);
            break;
        }
        default:
            break;
    }
}

// ---- Ripples

void KeyboardPreview::Stamp(size_t column, bool leftward, bool rightward) {
    // Each ripple row is 23 bytes, one per grid column, and each byte is a bitmask of grid rows.
    // Rows 0 and 3 carry leftward ripples; rows 1 and 2 carry rightward ones. Columns past the
    // grid, kNoPlace among them, are ignored.
    if (column >= kGridColumns)
        return;
    // (1 << 6) - 1 = 63: one bit for each of the six grid rows.
    constexpr uint8_t kAllRows = (1u << kGridRows) - 1;
    if (leftward) {
        m_ripple[0][column] |= kAllRows;
        m_ripple[3][column] |= kAllRows;
    }
    if (rightward) {
        m_ripple[1][column] |= kAllRows;
        m_ripple[2][column] |= kAllRows;
    }
}

// The leftward rows move toward column 0 and the rightward rows toward column 22. A bit leaving
// the end is dropped, and the vacated end is zeroed. For example, a bit at column 10 in row 1
// moves to 11.
void KeyboardPreview::Spread() {
    for (const size_t r : {size_t{0}, size_t{3}}) {
        std::copy(m_ripple[r].begin() + 1, m_ripple[r].end(), m_ripple[r].begin());
        m_ripple[r].back() = 0;
    }
    for (const size_t r : {size_t{1}, size_t{2}}) {
        std::copy_backward(m_ripple[r].begin(), m_ripple[r].end() - 1, m_ripple[r].end());
        m_ripple[r].front() = 0;
    }
}

void KeyboardPreview::LightRipple() {
    for (size_t c = 0; c < kGridColumns; ++c) {
        // All four rows are ORed together, so a column lights whichever direction its ripple runs.
        const unsigned bits = m_ripple[0][c] | m_ripple[1][c] | m_ripple[2][c] | m_ripple[3][c];
        for (size_t r = 0; r < kGridRows; ++r) {
            const uint8_t l = kLightGrid[c][r];
            // Bit r lights the key in grid row r. Extra positions and kNoLight are skipped.
            if ((bits >> r & 1u) != 0 && l < kFirstExtraLight)
                m_level[l] = 255;
        }
    }
}

bool KeyboardPreview::RippleOnlyAt(size_t column, bool leftward) const {
    // m_ripple.data() is row 0, so leftward checks rows 0 and 3 and rightward checks rows 1 and 2.
    const auto& rows = leftward ? std::array{m_ripple.data(), &m_ripple[3]}
                                : std::array{&m_ripple[1], &m_ripple[2]};
    bool found = false;
    for (const auto* row : rows) {
        for (size_t c = 0; c < kGridColumns; ++c) {
            if ((*row)[c] == 0)
                continue;
            if (c != column)
                return false;
            found = true;
        }
    }
    // The result is true only if the chosen direction has bits and all of them lie in this column,
    // so empty rows give false.
    return found;
}

bool KeyboardPreview::RippleOnlyAtEdges() const {
    for (const auto& row : m_ripple) {
        // Columns 0 and 22 are skipped, so empty rows also count as only at the edges.
        for (size_t c = 1; c + 1 < kGridColumns; ++c) {
            if (row[c] != 0)
                return false;
        }
    }
    return true;
}

bool KeyboardPreview::RippleEmpty() const {
    return std::all_of(m_ripple.begin(), m_ripple.end(), [](const auto& row) {
        return std::all_of(row.begin(), row.end(), [](uint8_t b) { return b == 0; });
    });
}

// ---- Audio

void KeyboardPreview::OnAudioLevels(std::span<const int32_t> levels) {
    platform::ScopedLock lock(m_mutex);
    // Levels are stored in every mode, so RenderAudio has them for the next frame. Extra levels
    // are dropped, and missing ones keep their old values.
    const size_t n = std::min(levels.size(), m_bands.size());
    std::copy_n(levels.begin(), n, m_bands.begin());
    // Beat detection runs only in audio mode with audioMode 2.
    if (m_settings.mode != preview_mode::kAudio || m_settings.audio.audioMode != 2)
        return;
    // The beat detector: loud bands are low; enough quietness lost in a row is a beat.
    int64_t sum = 0;
    for (const int32_t band : m_bands)
        sum += Height(band, true);
    // The levels are cleared after use, so the ripple-mode frame does not reuse them.
    m_bands.fill(0);
    // The average height adds 25 - average / 24 to the total. Silence (600) adds 0, while 300 adds
    // 25 - 12 = 13, so six such calls (78) reach the threshold.
    const int64_t average = sum / static_cast<int64_t>(kAudioBandLevels);
    m_beatTotal += static_cast<int>(25 - average * 25 / 600);
    if (m_beatTotal >= kBeatThreshold) {
        m_beatTotal = 0;
        // A beat starts a ripple both ways from the column of the ripple start light, which
        // audioMode 2 of RenderAudio then spreads.
        Stamp(KeyboardLayout().column[kRippleStartLight], true, true);
    }
}

void KeyboardPreview::SetAudioBands(std::span<const int32_t> values) {
    platform::ScopedLock lock(m_mutex);
    // Values past the array's size are dropped, and missing ones keep their old values.
    const size_t n = std::min(values.size(), m_audioBands.size());
    std::copy_n(values.begin(), n, m_audioBands.begin());
}

void KeyboardPreview::RenderAudio() {
    const PreviewLighting& light = m_settings.light;
    const profiles::AudioLightRecord& audio = m_settings.audio;
    const uint8_t bright = BrightnessValue(light.brightness);
    const auto& wheel = ColourWheel();
    const int dir = light.direction;
    std::array<int32_t, kAudioBandLevels> bands = m_bands;
    // The local copy is used for this frame.
    m_bands.fill(0);  // a frame without new levels is silence
    const Rgb foreground{audio.foregroundRed, audio.foregroundGreen, audio.foregroundBlue};
    const Rgb background{audio.backgroundRed, audio.backgroundGreen, audio.backgroundBlue};
    // A light above level 9 shows the foreground (or the wheel, in seven-colour mode) scaled by
    // its level. Any other light shows the background at full brightness, so a faded light turns
    // to background.
    auto paint = [&](uint8_t l, int hue) REQUIRES(m_mutex) {
        if (m_level[l] > 9)
            Set(l,
                audio.sevenColour != 0 ? wheel[static_cast<size_t>(Wrap(hue, kWheel))] : foreground,
                Scale(bright, m_level[l]));
        else
            Set(l, background, bright);
    };
    auto lightUp = [&](uint8_t l, int hue) REQUIRES(m_mutex) {
        m_level[l] = 255;
        paint(l, hue);
    };
    // Cells outside the grid come back from LightAt as kNoLight and, like extra positions, read as
    // -1.
    auto levelOf = [&](size_t c, size_t r) REQUIRES(m_mutex) -> int {
        const uint8_t l = LightAt(c, r);
        return l < kFirstExtraLight ? m_level[l] : -1;  // -1: no light there
    };
    // A bar's lights: lit ones light up, the others fade from the bar's far end inwards.
    auto bar = [&](size_t r, size_t c, bool lit, bool fadeHere, int hue) REQUIRES(m_mutex) {
        const uint8_t l = kLightGrid[c][r];
        if (l >= kFirstExtraLight)
            return;
        if (lit) {
            lightUp(l, hue);
            return;
        }
        // fadeHere is true only when the outer neighbour is below 10 or at an edge, so a bar
        // shrinks one light at a time from its far end.
        if (fadeHere)
            m_level[l] = devices::DecayStep(m_level[l], 29);
        paint(l, hue);
    };
    // Sums consecutive bands into up to six groups, with sizes[g] bands in group g, and divides
    // each sum by 3. It stops early if the bands run out.
    auto groups = [&](std::span<const int> sizes) REQUIRES(m_mutex) {
        std::array<int64_t, 6> values{};
        size_t b = 0;
        for (size_t g = 0; g < sizes.size() && g < values.size(); ++g) {
            for (int k = 0; k < sizes[g] && b < bands.size(); ++k)
                values[g] += bands[b++];
            values[g] /= 3;
        }
        return values;
    };
    switch (audio.audioMode) {
        case 1:
            m_phase = StepPhase(dir, kWheel, m_phase, 1);
            m_phase2 = StepPhase(dir, 25, m_phase2, 1);
            for (size_t r = 0; r < kGridRows; ++r) {
                // The left bar (columns 0..8) is lit from column a to 8; a height of 0 gives a = 2
                // and a height of 600 gives 14, which lights nothing. The right bar is lit from
                // column 9 to 21 - b, so a height of 0 lights 9..19.
                const int a =
                    (Height(bands[(m_phase2 + 3 * (r + 1)) % 25], true) * 12 + 1200) / 600;
                const int b = (Height(bands[11 + r], true) * 12 + 1200) / 600;
                for (size_t c = 0; c < kGridColumns; ++c) {
                    const int ci = static_cast<int>(c);
                    const bool left = c <= 8;
                    const bool lit = left ? ci >= a : ci - 9 <= 12 - b;
                    // Each half fades from its outer end: the left half checks the column to its
                    // left and the right half the column to its right.
                    const int outer = left ? (c > 0 ? levelOf(c - 1, r) : -1) : levelOf(c + 1, r);
                    bar(r, c, lit, c >= 21 || outer < 10, m_phase + 7 * ci);
                }
            }
            break;
        case 2:
            LightRipple();
            Spread();
            for (size_t i = 0; i < kLights; ++i) {
                // The decay here uses the mode itself as the decay kind, and hues drift 9 per
                // frame.
                m_level[i] = devices::DecayStep(m_level[i], m_settings.mode);
                m_hue[i] = static_cast<uint8_t>((m_hue[i] + 9) % kWheel);
                paint(static_cast<uint8_t>(i), m_hue[i]);
            }
            break;
        case 3: {
            int64_t sum = 0;
            for (const int32_t level : bands)
                sum += Height(level, true);
            // t is the summed height divided by 25 and scaled so that 600 maps to 20, clamped to
            // 0..20. For example, a quotient of 300 gives t = 10.
            const int t = static_cast<int>(std::clamp<int64_t>(sum / 25 * 20 / 600, 0, 20));
            m_phase = StepPhase(dir, kWheel, m_phase, t);
            const KeyboardLightLayout& layout = KeyboardLayout();
            for (size_t k = 0; k < layout.orderCount; ++k) {
                const uint8_t l = layout.order[k];
                const int band = layout.diagonal[l];
                const int hue = (m_phase + 9 * (band + 1)) % kWheel;
                // With t = 10, diagonal bands 0..9 light. At t = 20 (silence) no band lights, and
                // the rest decay.
                if (band < 20 - t) {
                    m_level[l] = 255;
                    m_hue[l] = static_cast<uint8_t>(hue);
                } else {
                    m_level[l] = devices::DecayStep(m_level[l], 0);
                }
                Set(l, wheel[m_hue[l]], Scale(bright, m_level[l]));
            }
            break;
        }
        case 5: {
            static constexpr std::array<int, 6> kSizes = {2, 3, 3, 4, 5, 7};
            const auto values = groups(kSizes);
            m_phase = StepPhase(dir, kWheel, m_phase, 1);
            m_phase2 = StepPhase(dir, 8, m_phase2, 1);
            for (size_t r = 0; r < kGridRows; ++r) {
                // Row r reads group 5 - r, so the top row gets the largest group.
                const int h = Height(static_cast<int32_t>(values[5 - r]), true);
                // A height of 0 gives n = 23 - 3 = 20, lighting columns 0..20. A height of 300
                // gives 23 - 15 = 8, and 600 gives -3, which lights nothing.
                const int n = 23 - (h * 23 + 2300) / 600;
                for (size_t c = 0; c < kGridColumns; ++c) {
                    const int ci = static_cast<int>(c);
                    bar(r, c, ci <= n, c >= 21 || levelOf(c + 1, r) < 10, m_phase + 3 * ci);
                }
            }
            break;
        }
        case 6: {
            static constexpr std::array<int, 6> kSizes = {2, 2, 3, 4, 5, 5};
            const auto values = groups(kSizes);
            m_phase = StepPhase(dir, kWheel, m_phase, 1);
            m_phase2 = StepPhase(dir, 25, m_phase2, 1);
            for (size_t r = 0; r < kGridRows; ++r) {
                // n is the height scaled to 0..23. Odd rows fill from the left up to column 23 -
                // n; even rows fill from the right, starting at column n. A height of 0 lights
                // every column in both.
                const int n = Height(static_cast<int32_t>(values[r]), true) * 23 / 600;
                for (size_t c = 0; c < kGridColumns; ++c) {
                    const int ci = static_cast<int>(c);
                    const int hue = m_phase + 3 * static_cast<int>(r) + 2 * ci;
                    if (r % 2 == 1)
                        bar(r, c, ci <= 23 - n, c >= 21 || levelOf(c + 1, r) < 10, hue);
                    else
                        bar(r, c, ci >= n, c <= 1 || (c > 0 ? levelOf(c - 1, r) : -1) < 10, hue);
                }
            }
            break;
        }
        default: {
            // 0 and 4: falling peaks per column.
            for (size_t c = 0; c < kGridColumns; ++c) {
                // The height is not clipped, so loud bands can go negative. x = (h + 100) * 6 /
                // 600: a height of 0 gives 1, and 600 gives 7, which is past every row.
                const int h = Height(bands[(m_phase2 + 1 + c) % 25], false);
                const int x = (h + 100) * 6 / 600;
                // The column may drop a new peak only after its bottom light has faded below 10.
                if (levelOf(c, kGridRows - 1) < 10)
                    m_peak[c] = false;
                for (size_t r = 0; r < kGridRows; ++r) {
                    const uint8_t l = kLightGrid[c][r];
                    if (l >= kNoLight)
                        continue;
                    // The top row always decays, and each lower row decays only once the light
                    // above it is below 5, so the fade runs downward.
                    if (r == 0 || levelOf(c, r - 1) < 5)
                        m_level[l] = devices::DecayStep(m_level[l], 29);
                    paint(l, m_hue[l]);
                    // The first row at or below x gets the peak. It is painted at its old level
                    // first, so it shows at full brightness on the next frame.
                    if (static_cast<int>(r) >= x && !m_peak[c]) {
                        m_level[l] = 255;
                        m_peak[c] = true;
                    }
                }
            }
            break;
        }
    }
}

}  // namespace lighting
