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
#include <mutex>
#include <span>

#include "devices/light_renderer.h"
#include "lighting/keyboard_light_layout.h"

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

    void Start();
    void RenderMode(int mode, const devices::PreviewLighting& light, uint32_t nowMs);
    void PlayEffectSteps(uint32_t nowMs);
    void RunLightEffects(uint32_t nowMs);
    void RenderAudio();

    // Drawing helpers.
    void Fill(devices::Rgb colour, uint8_t alpha);
    void Set(size_t light, devices::Rgb colour, uint8_t alpha);
    devices::Rgb ColourOf(const devices::PreviewLighting& light, int hue) const;
    void DrawLevels(const devices::PreviewLighting& light, int decayKind);
    void Blink(const devices::PreviewLighting& light, uint32_t nowMs, bool fourColours);

    // Ripples: columns of lit grid rows that spread one column a step, rows
    // 0 and 3 to the left, 1 and 2 to the right.
    void Stamp(size_t column, bool leftward, bool rightward);
    void Spread();
    void LightRipple();
    bool RippleOnlyAt(size_t column, bool leftward) const;
    bool RippleEmpty() const;
    // Nothing left but what stands in the first or last column (or nothing at all).
    bool RippleOnlyAtEdges() const;

    uint32_t Random();

    mutable std::mutex m_mutex;
    devices::PreviewSettings m_settings;
    bool m_restart = true;

    uint8_t m_phase = 0;
    uint8_t m_phase2 = 0;
    int m_ticks = 0;
    std::array<uint8_t, kLights> m_level{};
    std::array<uint8_t, kLights> m_hue{};
    std::array<uint8_t, kLights> m_randomHue{};
    std::array<uint8_t, kLights> m_keyState{};
    Ripple m_ripple{};
    Frame m_frame{};

    bool m_blinkOn = false;
    uint32_t m_lastBlinkMs = 0;
    uint8_t m_colourIndex = 0;
    int m_scriptStage = 0;
    size_t m_scriptStep = 0;
    bool m_scriptLitEnd = false;

    size_t m_effectStep = 0;
    uint32_t m_effectStepStartMs = 0;
    bool m_effectStepRunning = false;

    std::array<uint8_t, kLights> m_effectPhase{};
    std::array<uint8_t, kLights> m_effectColour{};
    std::array<uint32_t, kLights> m_effectBlinkMs{};
    std::array<bool, kLights> m_effectBlinkOn{};

    std::array<int32_t, kAudioBandLevels> m_bands{};
    std::array<int32_t, 6> m_audioBands{};
    std::array<bool, kGridColumns> m_peak{};
    int m_beatTotal = 0;

    uint32_t m_random;
};

}  // namespace lighting
