#pragma once

// The light engine of the headset and the mousepad: their light colours are
// computed on the host. Each pass (one timer tick of the light thread) steps
// the current light mode when its speed's pass count is reached, plays the
// light effect list in the effect modes, and then lets the profile's per-light
// settings override their own lights. The colours go to the device's LED
// colour list in its preview engine.
//
// The two devices differ only in the constants of the colour wave.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "devices/light_preview.h"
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

// What a pass needs of the device.
struct LightEngineInput {
    uint8_t mode = 0;   // the lighting state's mode index
    uint8_t speed = 0;  // the lighting state's speed level 0..4
    PreviewLighting lighting;
    uint8_t selectItem = 0;  // the base's select item, for the reactive decay
};

class LightEngine {
public:
    // `lightCount` is the kind's light count (at most kMaxEngineLights are driven).
    LightEngine(LightPreviewEngine& leds, LightWaveConstants wave, size_t lightCount);
    LightEngine(const LightEngine&) = delete;
    LightEngine& operator=(const LightEngine&) = delete;

    size_t LightCount() const { return m_lightCount; }

    // Replaces the per-light settings (element i for light i; those past the
    // light count are dropped) and restarts their animation.
    void SetLightList(std::span<const profiles::LightModeRecord> list);
    // Replaces the light effect list; the step playing goes back to the first.
    void SetEffects(std::span<const profiles::LightEffectStep> steps);
    size_t EffectIndex() const;

    // One pass at tick count `nowMs`.
    void Pass(const LightEngineInput& input, uint32_t nowMs);

    uint8_t Step() const { return m_step; }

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

    void ColourWave(const PreviewLighting& p);
    void ReactiveWave(const LightEngineInput& input);
    void PairRipple(const LightEngineInput& input);
    Rgb ReactiveColour(const PreviewLighting& p, size_t ownLight);
    void PlayEffects(const LightEngineInput& input, uint32_t nowMs);
    void ApplyOverlay(uint32_t nowMs);
    void Fill(Rgb colour, uint8_t intensity);
    void SetLight(size_t light, Rgb colour, uint8_t intensity);

    LightPreviewEngine& m_leds;
    const LightWaveConstants m_wave;
    const size_t m_lightCount;

    uint8_t m_step = 0;     // the animation step of the wave and the ripples
    uint8_t m_pass = 0;     // passes since the mode last stepped
    uint8_t m_ownPass = 0;  // steps since the ring last moved

    mutable std::mutex m_listMutex;  // guards m_list, m_listSize and m_overlay
    std::array<profiles::LightModeRecord, kMaxEngineLights> m_list{};
    size_t m_listSize = 0;
    std::array<Overlay, kMaxEngineLights> m_overlay{};

    mutable std::mutex m_effectMutex;  // guards m_effects and m_effectIndex
    std::vector<profiles::LightEffectStep> m_effects;
    size_t m_effectIndex = 0;
    Player m_player;
};

}  // namespace devices
