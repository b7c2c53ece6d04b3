/*
 * Builds the colour tables the previews share (the breathing, flash and wave curves and the colour
 * wheel) and the helpers for brightness, blink periods, phase counters and reactive fading.
 * LightPreviewEngine keeps the packed LED colour list: SetLightCount sizes it, the Step methods
 * and SetLedColour write it, and BuildFrame and Snapshot read it. The step methods share m_step,
 * m_colourIndex and the blink fields, so ResetAnimation clears them before a new mode. Only the
 * methods that touch the LED list take the lock; the counters, reactive levels and ring are used
 * without it, and LightEngine calls them while holding its own lock.
 */
#include "devices/light_preview.h"

#include <algorithm>

namespace devices {

namespace {

constexpr std::array<uint8_t, 64> kBreathingRise = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

// Entry i and entry 127 - i are equal, so the curve rises over its first half and falls back over
// the second, with entries 63 and 64 both at the peak.
constexpr std::array<uint8_t, 128> MakeBreathingCurve() {
    std::array<uint8_t, 128> curve{};
    for (size_t i = 0; i < 64; ++i) {
        curve[i] = kBreathingRise[i];
        curve[127 - i] = kBreathingRise[i];
    }
    return curve;
}

// The wheel's edges: a rise that starts slowly, as the eye is most sensitive
// to small amounts of a second colour, and its own fall, which is not the rise
// reversed.
constexpr std::array<uint8_t, 32> kWheelRise = {
    1,  3,  5,  7,   10,  14,  18,  22,  26,  32,  38,  44,  50,  57,  65,  73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
constexpr std::array<uint8_t, 32> kWheelFall = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0};

// The 25 rising and 64 falling entries fill entries 0 to 88; the rest stay 0 from the
// zero-initialised array, so the flash stays dark for the rest of the curve.
constexpr std::array<uint8_t, 192> MakeFlashCurve() {
    constexpr std::array<uint8_t, 25> rise = {0,   4,   8,   14,  22,  33,  45,  61,  77,
                                              84,  100, 110, 120, 130, 140, 150, 158, 166,
                                              175, 182, 191, 204, 220, 234, 255};
    constexpr std::array<uint8_t, 64> fall = {
        248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182, 176, 170, 164, 158, 152,
        146, 140, 134, 129, 124, 119, 114, 109, 104, 99,  94,  89,  85,  81,  77,  73,
        69,  65,  61,  57,  53,  49,  45,  42,  39,  36,  33,  30,  27,  24,  22,  20,
        18,  16,  14,  12,  10,  9,   8,   7,   6,   5,   4,   3,   2,   2,   1,   0};
    std::array<uint8_t, 192> curve{};
    for (size_t i = 0; i < rise.size(); ++i)
        curve[i] = rise[i];
    for (size_t i = 0; i < fall.size(); ++i)
        curve[rise.size() + i] = fall[i];
    return curve;
}

constexpr std::array<uint8_t, 96> MakeWaveCurve() {
    // The breathing curve from 22 up to its peak and back.
    std::array<uint8_t, 96> curve{};
    // Entries 47 and 48 both read the rise's peak, and entry i mirrors entry 95 - i.
    for (size_t i = 0; i < 48; ++i) {
        curve[i] = kBreathingRise[16 + i];
        curve[95 - i] = kBreathingRise[16 + i];
    }
    return curve;
}

// Each of the six 32-entry sections keeps one channel full and the third at 0 while the second
// rises or falls, so neighbouring entries differ in a single channel. The extra entries past
// kColourWheelSize repeat the first ones, so reads a little past the end see the start of the
// wheel.
std::array<Rgb, kColourWheelSize + kColourWheelRepeat> MakeWheel() {
    const auto& rise = kWheelRise;
    const auto& fall = kWheelFall;
    std::array<Rgb, kColourWheelSize + kColourWheelRepeat> wheel{};
    for (size_t k = 0; k < 32; ++k) {
        wheel[k] = {255, rise[k], 0};        // red, green rising
        wheel[32 + k] = {fall[k], 255, 0};   // green, red falling
        wheel[64 + k] = {0, 255, rise[k]};   // green, blue rising
        wheel[96 + k] = {0, fall[k], 255};   // blue, green falling
        wheel[128 + k] = {rise[k], 0, 255};  // blue, red rising
        wheel[160 + k] = {255, 0, fall[k]};  // red, blue falling
    }
    for (size_t k = 0; k < kColourWheelRepeat; ++k) {
        wheel[kColourWheelSize + k] = wheel[k];
    }
    return wheel;
}

}  // namespace

const std::array<uint8_t, 128> kBreathingCurve = MakeBreathingCurve();
const std::array<uint8_t, 192> kFlashCurve = MakeFlashCurve();
const std::array<uint8_t, 96> kWaveCurve = MakeWaveCurve();

const std::array<Rgb, kColourWheelSize + kColourWheelRepeat>& ColourWheel() {
    // The function-local static is built once, on first call.
    static const auto wheel = MakeWheel();
    return wheel;
}

uint8_t BrightnessValue(uint8_t level) {
    return kBrightnessLevels[std::min<size_t>(level, kBrightnessLevels.size() - 1)];
}

// The speed's pass count times 200 ms: a pass count of 3 would give 600 ms.
uint32_t BlinkPeriodMs(uint8_t speedLevel) {
    return kSpeedPasses[std::min<size_t>(speedLevel, kSpeedPasses.size() - 1)] * 200u;
}

// Counting back is done in a byte: from phase 0 with step 1 and limit 128 the result wraps to 255,
// which is at least the limit, so 127 is returned.
uint8_t StepPhase(int direction, int limit, uint8_t phase, int step) {
    if (direction != 0) {
        const int next = phase + step;
        return next >= limit ? 0 : static_cast<uint8_t>(next);
    }
    const auto next = static_cast<uint8_t>(phase - step);
    return next >= limit ? static_cast<uint8_t>(limit - step) : next;
}

// The amount taken off grows with the high bits set in the level, so bright lights fade fast and
// dim ones slowly. With kind 0 a full 255 goes 215, 175, 135, 95, 65, 35, 20, 12, then down by one
// to 0.
uint8_t DecayStep(uint8_t level, int kind) {
    const uint8_t v = level;
    auto any = [v](unsigned bits) { return (v & bits) != 0; };
    int minus = 0;
    if (kind == 0) {
        minus = any(0x80) ? 40 : any(0x40) ? 30 : any(0x20) ? 15 : v > 16 ? 8 : v > 0 ? 1 : 0;
    } else if (kind == 29) {
        minus = any(0x90)   ? 45
                : any(0x70) ? 35
                : any(0x60) ? 30
                : any(0x50) ? 25
                : any(0x40) ? 20
                : any(0x20) ? 10
                : v > 16    ? 5
                : v > 0     ? 1
                            : 0;
    } else {
        minus = any(0x80) ? 40 : any(0x40) ? 30 : any(0x20) ? 10 : v > 16 ? 8 : v > 0 ? 1 : 0;
    }
    // A step larger than what is left ends at dark instead of wrapping to bright.
    return static_cast<uint8_t>(v > minus ? v - minus : 0);
}

// Only a direction of exactly 1 counts up; any other value counts down. Up wraps to 0 at the
// limit; down below 0 goes to limit - step, so limit 192, step 1 and value 0 give 191.
int CyclicCounter(int direction, int limit, int value, int step) {
    if (direction == 1) {
        const int next = value + step;
        return next >= limit ? 0 : next;
    }
    const int next = value - step;
    return next < 0 ? limit - step : next;
}

void LightPreviewEngine::SetLightCount(size_t count) {
    platform::ScopedLock lock(m_mutex);
    // Any earlier colours are discarded; every light starts dark.
    m_leds.assign(count, 0);
}

size_t LightPreviewEngine::LightCount() const {
    platform::ScopedLock lock(m_mutex);
    return m_leds.size();
}

void LightPreviewEngine::SetLedColour(size_t index, LedColour colour) {
    platform::ScopedLock lock(m_mutex);
    // Indexes past the list are dropped; GetLedColour reads them as 0.
    if (index < m_leds.size()) {
        m_leds[index] = colour;
    }
}

LedColour LightPreviewEngine::GetLedColour(size_t index) const {
    platform::ScopedLock lock(m_mutex);
    return index < m_leds.size() ? m_leds[index] : 0;
}

void LightPreviewEngine::Publish(std::span<const LedColour> frame) {
    platform::ScopedLock lock(m_mutex);
    // Extra frame entries are ignored, and lights past the frame keep their colours.
    std::copy_n(frame.begin(), std::min(frame.size(), m_leds.size()), m_leds.begin());
}

size_t LightPreviewEngine::Snapshot(std::span<LedColour> out) const {
    platform::ScopedLock lock(m_mutex);
    const size_t n = std::min(out.size(), m_leds.size());
    std::copy_n(m_leds.begin(), n, out.begin());
    return n;
}

void LightPreviewEngine::FillAll(Rgb colour, uint8_t intensity) {
    // Packed before locking, so the lock covers only the fill.
    const LedColour packed = PackLed(colour.first, colour.second, colour.third, intensity);
    platform::ScopedLock lock(m_mutex);
    std::fill(m_leds.begin(), m_leds.end(), packed);
}

void LightPreviewEngine::ResetAnimation() {
    // Takes no lock and leaves the LED colours as they are.
    m_step = 0;
    m_colourIndex = 0;
    m_blinkPhase = 0;
    m_lastBlinkMs = 0;
}

// One curve entry per call; when the step comes back to 0, a full breath has passed and the wheel
// colour moves 16 entries on, starting again at 0 once past the wheel's size. The intensity is the
// curve times the brightness over 256.
void LightPreviewEngine::StepBreathing(const PreviewLighting& p) {
    m_step = static_cast<uint8_t>(CyclicCounter(p.direction, 128, m_step, 1));
    if (m_step == 0) {
        m_colourIndex = static_cast<uint8_t>(m_colourIndex + 16);
        if (m_colourIndex > kColourWheelSize) {
            m_colourIndex = 0;
        }
    }
    const Rgb colour = p.colourful != 0 ? ColourWheel()[m_colourIndex] : p.colour;
    FillAll(colour,
            static_cast<uint8_t>(kBreathingCurve[m_step] * BrightnessValue(p.brightness) / 256));
}

void LightPreviewEngine::StepBreathing4(const PreviewLighting& p) {
    m_step = static_cast<uint8_t>(CyclicCounter(p.direction, 128, m_step, 1));
    if (m_step == 0) {
        ++m_colourIndex;
    }
    // Checked on every call, so an index left high by another mode still reads one of the four
    // colours.
    if (m_colourIndex > 3) {
        m_colourIndex = 0;
    }
    FillAll(kFixedColours[m_colourIndex],
            static_cast<uint8_t>(kBreathingCurve[m_step] * BrightnessValue(p.brightness) / 256));
}

void LightPreviewEngine::StepStatic(const PreviewLighting& p) {
    FillAll(p.colour, BrightnessValue(p.brightness));
}

void LightPreviewEngine::StepSpectrum(const PreviewLighting& p) {
    m_step = static_cast<uint8_t>(CyclicCounter(p.direction, kColourWheelSize, m_step, 1));
    FillAll(ColourWheel()[m_step], BrightnessValue(p.brightness));
}

void LightPreviewEngine::StepFlashWith(const PreviewLighting& p, uint32_t nowMs, bool fourColours) {
    // The unsigned difference measures elapsed time across a clock wrap; after a reset the first
    // toggle comes once the clock reaches one period. Each toggle moves the colour: through four
    // fixed colours, or 16 wheel entries at a time.
    if (nowMs - m_lastBlinkMs >= BlinkPeriodMs(p.speed)) {
        m_blinkPhase = m_blinkPhase != 0 ? 0 : 1;
        m_lastBlinkMs = nowMs;
        if (fourColours) {
            m_step = static_cast<uint8_t>(m_step + 1 > 3 ? 0 : m_step + 1);
        } else {
            m_step = static_cast<uint8_t>(m_step + 16u >= kColourWheelSize ? 0 : m_step + 16);
        }
    }
    if (m_blinkPhase == 0) {
        FillAll({}, 0);
        return;
    }
    Rgb colour = p.colour;
    if (fourColours) {
        // Capped because m_step may still hold another mode's value before the first toggle.
        colour = kFixedColours[std::min<size_t>(m_step, 3)];
    } else if (p.colourful != 0) {
        colour = ColourWheel()[m_step];
    }
    FillAll(colour, BrightnessValue(p.brightness));
}

void LightPreviewEngine::StepFlash(const PreviewLighting& p, uint32_t nowMs) {
    StepFlashWith(p, nowMs, false);
}

void LightPreviewEngine::StepFlash4(const PreviewLighting& p, uint32_t nowMs) {
    StepFlashWith(p, nowMs, true);
}

void LightPreviewEngine::StepOff() {
    FillAll({}, 0);
}

size_t LightPreviewEngine::BuildFrame(std::span<uint8_t> out) const {
    platform::ScopedLock lock(m_mutex);
    // Capped by the list, the reactive light count and the room in `out` at three bytes per light.
    const size_t lights = std::min({m_leds.size(), kReactiveLights, out.size() / 3});
    for (size_t i = 0; i < lights; ++i) {
        const LedColour c = m_leds[i];
        const unsigned intensity = LedIntensity(c);
        // Each channel is scaled by the packed intensity: channel 255 at intensity 128 gives 127.
        out[3 * i] = static_cast<uint8_t>(LedFirst(c) * intensity / 256);
        out[3 * i + 1] = static_cast<uint8_t>(LedSecond(c) * intensity / 256);
        out[3 * i + 2] = static_cast<uint8_t>(LedThird(c) * intensity / 256);
    }
    return 3 * lights;
}

uint32_t LightPreviewEngine::ButtonColour(LedColour led) {
    // Repacked with the first channel in the low byte and the intensity in the top byte.
    return static_cast<uint32_t>(LedFirst(led)) | static_cast<uint32_t>(LedSecond(led)) << 8 |
           static_cast<uint32_t>(LedThird(led)) << 16 |
           static_cast<uint32_t>(LedIntensity(led)) << 24;
}

void LightPreviewEngine::DecayLight(size_t index, int kind) {
    if (index < m_reactive.size())
        m_reactive[index] = DecayStep(m_reactive[index], kind);
}

void LightPreviewEngine::MarkPressedLights(size_t lights) {
    // Each set ring place lights its reactive slot fully; only the first `lights` places, and
    // never past the ring, are looked at.
    for (size_t i = 0; i < std::min(lights, kRingSize); ++i) {
        if (m_ring[i] != 0) {
            m_reactive[i] = 255;
        }
    }
}

void LightPreviewEngine::RotateRing(int direction) {
    if (direction != 0) {
        // Turned through reverse iterators, every place moves one towards the end and the last
        // wraps to the first; direction 0 moves them one towards the start.
        std::rotate(m_ring.rbegin(), m_ring.rbegin() + 1, m_ring.rend());
    } else {
        std::rotate(m_ring.begin(), m_ring.begin() + 1, m_ring.end());
    }
}

void LightPreviewEngine::ClearReactive() {
    // With the ring empty, SeedRing sets its first place on the next reactive step.
    m_reactive.fill(0);
    m_ring.fill(0);
}

}  // namespace devices
