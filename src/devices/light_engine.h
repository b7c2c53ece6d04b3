#pragma once

// The light engine of the headset and the mousepad: their light colours are
// computed on the host. Each pass (one timer tick) steps the lighting
// record's mode when its speed's pass count is reached, plays the light
// effect list in the effect modes, and then lets the profile's per-light
// settings override their own lights. The colours go to the device's LED
// colour list.
//
// The two devices differ only in the constants of the colour wave. One lock
// guards the whole state, since the settings arrive from the UI thread; a
// pass allocates nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "devices/light_preview.h"
#include "devices/light_renderer.h"
#include "platform/sync.h"
#include "profiles/profile_records.h"

namespace devices {

// The colour wave's constants of one device kind.
struct LightWaveConstants {
    uint8_t colourStride;  // wheel steps from one light to the next (multi-colour)
    uint8_t singleStep;    // wave steps per step (single colour)
    uint8_t firstOffset;   // wave index of the first light past the step
    uint8_t waveStride;    // wave steps from one light to the next
};
inline constexpr LightWaveConstants kHeadsetWave = {16, 3, 0, 10};
inline constexpr LightWaveConstants kMousepadWave = {7, 1, 1, 7};

// The most lights the engine drives: the reactive ring's length.
inline constexpr size_t kMaxEngineLights = kRingSize;

// The single-colour wave: the breathing curve's entries 16 to 111; index 96
// and beyond read 0.
uint8_t WaveCurve(size_t index);
inline constexpr size_t kWaveCurveSize = 96;
// The light pairs of the pair ripple.
inline constexpr std::array<std::array<uint8_t, 2>, 7> kLightPairs = {
    {{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}}};
// Pass counts of the effect player's colour cycle, by speed level.
inline constexpr std::array<uint8_t, 5> kColourCyclePasses = {10, 8, 5, 3, 1};

// It runs the record's mode (recordMode) at the record's speed (recordSpeed)
// with the lighting of `light`; the select item chooses how the reactive
// modes fade. A new per-light list restarts its lights' animation; new effect
// steps play from the first; a new mode starts everything over.
class LightEngine final : public ILightRenderer {
public:
    explicit LightEngine(LightWaveConstants wave);

    void Publish(PreviewSettings settings, bool restart) override;
    // Drives the lights of `leds`, at most kMaxEngineLights of them.
    void Pass(LightPreviewEngine& leds, uint32_t nowMs) override;

    // Test access (under the lock): the animation step of the wave and the
    // ripples, and the effect step playing.
    uint8_t Step() const;
    size_t EffectIndex() const;

private:
    struct Overlay {
        uint8_t breathPhase = 0;
        uint8_t breathColour = 0;
        uint8_t blinkPhase = 0;
        uint32_t blinkTime = 0;
        uint32_t blinkPeriod = 0;
        uint8_t blinkColour = 0;
        uint8_t spectrumCount = 0;
        uint8_t spectrumLimit = 1;
        uint8_t spectrumColour = 0;
    };
    struct Player {
        bool started = false;
        uint8_t pass = 0;
        uint8_t phase = 0;
        uint8_t blinkPhase = 0;
        uint32_t blinkTime = 0;
        uint8_t blinkColour = 0;
        uint32_t stepStart = 0;
    };

    void Start(LightPreviewEngine& leds) REQUIRES(m_mutex);
    void RestartOverlay() REQUIRES(m_mutex);
    void ColourWave(LightPreviewEngine& leds, const PreviewLighting& p) REQUIRES(m_mutex);
    void ReactiveWave(LightPreviewEngine& leds) REQUIRES(m_mutex);
    void PairRipple(LightPreviewEngine& leds) REQUIRES(m_mutex);
    // Sets the ring's first place when none of its first `places` is set.
    static void SeedRing(LightPreviewEngine& leds, size_t places);
    Rgb ReactiveColour(LightPreviewEngine& leds, const PreviewLighting& p, size_t ownLight)
        REQUIRES(m_mutex);
    void PlayEffects(LightPreviewEngine& leds, uint32_t nowMs) REQUIRES(m_mutex);
    void ApplyOverlay(LightPreviewEngine& leds, uint32_t nowMs) REQUIRES(m_mutex);
    void Fill(LightPreviewEngine& leds, Rgb colour, uint8_t intensity) const REQUIRES(m_mutex);
    void SetLight(LightPreviewEngine& leds, size_t light, Rgb colour, uint8_t intensity) const
        REQUIRES(m_mutex);

    const LightWaveConstants m_wave;

    mutable platform::Mutex m_mutex;  // guards everything below
    PreviewSettings m_settings GUARDED_BY(m_mutex);
    bool m_restart GUARDED_BY(m_mutex) = true;
    size_t m_lightCount GUARDED_BY(m_mutex) = 0;  // the lights driven in this pass

    uint8_t m_step GUARDED_BY(m_mutex) = 0;     // the animation step of the wave and the ripples
    uint8_t m_pass GUARDED_BY(m_mutex) = 0;     // passes since the mode last stepped
    uint8_t m_ownPass GUARDED_BY(m_mutex) = 0;  // steps since the ring last moved

    std::array<Overlay, kMaxEngineLights> m_overlay GUARDED_BY(m_mutex){};
    size_t m_effectIndex GUARDED_BY(m_mutex) = 0;
    Player m_player GUARDED_BY(m_mutex);
};

}  // namespace devices
