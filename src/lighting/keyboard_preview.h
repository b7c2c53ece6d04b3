#pragma once

// The keyboard's lighting preview: a software model of every light mode the
// keyboard runs, drawn on its picture and, in the host-driven modes, sent to
// the keyboard as its live colours.
//
// The light thread calls Pass once per timer tick; each mode renders when its
// pace (ticks per frame by speed) is reached. Everything here is fixed-size:
// a pass allocates nothing. One lock guards the whole state, since settings,
// key presses and audio levels arrive from the UI thread.

#include <array>
#include <cstdint>
#include <span>

#include "devices/light_renderer.h"
#include "lighting/keyboard_light_layout.h"
#include "platform/sync.h"

namespace lighting {

inline constexpr size_t kAudioBandLevels = 25;
inline constexpr size_t kRippleRows = 4;

// Light mode numbers the preview gives a meaning of its own.
namespace preview_mode {
inline constexpr int kColumnWave = 1;
inline constexpr int kReactive = 7;
inline constexpr int kRipple = 8;
inline constexpr int kRippleFixed = 9;
inline constexpr int kRippleLoop = 13;
inline constexpr int kBounce = 16;
inline constexpr int kCustom = 19;
inline constexpr int kDark = 20;
inline constexpr int kReactiveToo = 25;
inline constexpr int kFourColourBlink = 27;
inline constexpr int kAudio = 29;
inline constexpr int kHostColour = 30;
inline constexpr int kBlink = 34;
}  // namespace preview_mode

// Timer ticks per rendered frame of `mode` at speed level `speed` (0..4);
// 0 for modes without a renderer of their own (they play effect steps on
// every pass).
int TicksPerFrame(int mode, int speed);
bool HasRenderer(int mode);

class KeyboardPreview final : public devices::ILightRenderer {
public:
    // `seed` starts the random hues and sparkles; tests pass their own.
    explicit KeyboardPreview(uint32_t seed);

    void Publish(devices::PreviewSettings settings, bool restart) override;
    void Pass(devices::LightPreviewEngine& leds, uint32_t nowMs) override;
    void OnKeyEvent(int position, int state) override;
    void OnAudioLevels(std::span<const int32_t> levels) override;
    void SetAudioBands(std::span<const int32_t> values) override;

    // Test access to the animation state (under the lock).
    uint8_t Phase() const;
    uint8_t Level(size_t light) const;
    uint8_t Hue(size_t light) const;
    std::array<uint8_t, kGridColumns> RippleRow(size_t row) const;
    int BeatTotal() const;

private:
    using Frame = std::array<devices::LedColour, kLights>;
    using Ripple = std::array<std::array<uint8_t, kGridColumns>, kRippleRows>;

    void Start() REQUIRES(m_mutex);
    void RenderMode(int mode, const devices::PreviewLighting& light, uint32_t nowMs)
        REQUIRES(m_mutex);
    void PlayEffectSteps(uint32_t nowMs) REQUIRES(m_mutex);
    void RunLightEffects(uint32_t nowMs) REQUIRES(m_mutex);
    void RenderAudio() REQUIRES(m_mutex);

    // Drawing helpers.
    void Fill(devices::Rgb colour, uint8_t alpha) REQUIRES(m_mutex);
    void Set(size_t light, devices::Rgb colour, uint8_t alpha) REQUIRES(m_mutex);
    devices::Rgb ColourOf(const devices::PreviewLighting& light, int hue) const REQUIRES(m_mutex);
    void DrawLevels(const devices::PreviewLighting& light, int decayKind) REQUIRES(m_mutex);
    void Blink(const devices::PreviewLighting& light, uint32_t nowMs, bool fourColours)
        REQUIRES(m_mutex);

    // Ripples: columns of lit grid rows that spread one column a step, rows
    // 0 and 3 to the left, 1 and 2 to the right.
    void Stamp(size_t column, bool leftward, bool rightward) REQUIRES(m_mutex);
    void Spread() REQUIRES(m_mutex);
    void LightRipple() REQUIRES(m_mutex);
    bool RippleOnlyAt(size_t column, bool leftward) const REQUIRES(m_mutex);
    bool RippleEmpty() const REQUIRES(m_mutex);
    // Nothing left but what stands in the first or last column (or nothing at all).
    bool RippleOnlyAtEdges() const REQUIRES(m_mutex);

    uint32_t Random() REQUIRES(m_mutex);

    mutable platform::Mutex m_mutex;  // guards everything below
    devices::PreviewSettings m_settings GUARDED_BY(m_mutex);
    bool m_restart GUARDED_BY(m_mutex) = true;

    uint8_t m_phase GUARDED_BY(m_mutex) = 0;
    uint8_t m_phase2 GUARDED_BY(m_mutex) = 0;
    int m_ticks GUARDED_BY(m_mutex) = 0;
    std::array<uint8_t, kLights> m_level GUARDED_BY(m_mutex){};
    std::array<uint8_t, kLights> m_hue GUARDED_BY(m_mutex){};
    std::array<uint8_t, kLights> m_randomHue GUARDED_BY(m_mutex){};
    std::array<uint8_t, kLights> m_keyState GUARDED_BY(m_mutex){};
    Ripple m_ripple GUARDED_BY(m_mutex){};
    Frame m_frame GUARDED_BY(m_mutex){};

    bool m_blinkOn GUARDED_BY(m_mutex) = false;
    uint32_t m_lastBlinkMs GUARDED_BY(m_mutex) = 0;
    uint8_t m_colourIndex GUARDED_BY(m_mutex) = 0;
    int m_scriptStage GUARDED_BY(m_mutex) = 0;
    size_t m_scriptStep GUARDED_BY(m_mutex) = 0;
    bool m_scriptLitEnd GUARDED_BY(m_mutex) = false;

    size_t m_effectStep GUARDED_BY(m_mutex) = 0;
    uint32_t m_effectStepStartMs GUARDED_BY(m_mutex) = 0;
    bool m_effectStepRunning GUARDED_BY(m_mutex) = false;

    std::array<uint8_t, kLights> m_effectPhase GUARDED_BY(m_mutex){};
    std::array<uint8_t, kLights> m_effectColour GUARDED_BY(m_mutex){};
    std::array<uint32_t, kLights> m_effectBlinkMs GUARDED_BY(m_mutex){};
    std::array<bool, kLights> m_effectBlinkOn GUARDED_BY(m_mutex){};

    std::array<int32_t, kAudioBandLevels> m_bands GUARDED_BY(m_mutex){};
    std::array<int32_t, 6> m_audioBands GUARDED_BY(m_mutex){};
    std::array<bool, kGridColumns> m_peak GUARDED_BY(m_mutex){};
    int m_beatTotal GUARDED_BY(m_mutex) = 0;

    uint32_t m_random GUARDED_BY(m_mutex);
};

}  // namespace lighting
