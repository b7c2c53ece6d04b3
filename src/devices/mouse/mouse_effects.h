#pragma once

// The mouse's light renderer: the preview of each light mode the mouse runs
// (by the lighting panel's mode index, PreviewOf), drawn on its picture. The
// colour wave and the chase run over seven groups of three lights; a button
// press starts the reactive rise of every light; the effect modes play the
// light effect list; the other modes are the LED list's shared steps. Each
// mode steps when the passes of its speed (PreviewPasses) are reached.
//
// One lock guards the whole state, since settings arrive from the UI thread
// and presses from an event thread; a pass allocates nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "devices/light_preview.h"
#include "devices/light_renderer.h"
#include "devices/mouse/mouse_payloads.h"
#include "platform/sync.h"

namespace devices::mouse {

// The wave and the chase light the picture in groups of lights.
inline constexpr size_t kLightGroups = 7;
inline constexpr size_t kLightsPerGroup = 3;
// How far a light of the reactive mode rises or falls in one step.
inline constexpr int kReactiveStep = 15;

// It runs the mode of the select item with the lighting of `light`, and the
// effect steps in the effect modes. A new mode starts everything over; new
// effect steps play from the first.
class MouseEffects final : public ILightRenderer {
public:
    void Publish(PreviewSettings settings, bool restart) override;
    void Pass(LightPreviewEngine& leds, uint32_t nowMs) override;
    // A button press (the mouse does not say which): in the reactive mode
    // every light rises again in a colour of its own.
    void OnKeyEvent(int position, int state) override;

private:
    void Start(LightPreviewEngine& leds) REQUIRES(m_mutex);
    void Step(PreviewMode mode, LightPreviewEngine& leds, const PreviewLighting& p, uint32_t nowMs)
        REQUIRES(m_mutex);
    void Wave(LightPreviewEngine& leds, const PreviewLighting& p) REQUIRES(m_mutex);
    void Chase(LightPreviewEngine& leds, const PreviewLighting& p) REQUIRES(m_mutex);
    void ReactiveRise(LightPreviewEngine& leds, uint32_t nowMs) REQUIRES(m_mutex);
    void PlayEffects(LightPreviewEngine& leds, uint32_t nowMs) REQUIRES(m_mutex);

    mutable platform::Mutex m_mutex;  // guards everything below
    PreviewSettings m_settings GUARDED_BY(m_mutex);
    bool m_restart GUARDED_BY(m_mutex) = true;
    bool m_pressed GUARDED_BY(m_mutex) = false;
    int m_passes GUARDED_BY(m_mutex) = 0;  // passes since the mode last stepped

    int m_waveStep GUARDED_BY(m_mutex) = 0;
    size_t m_chaseGroup GUARDED_BY(m_mutex) = 0;
    std::array<uint8_t, kReactiveLights> m_level GUARDED_BY(m_mutex){};
    std::array<uint8_t, kReactiveLights> m_hue GUARDED_BY(m_mutex){};
    std::array<bool, kReactiveLights> m_rising GUARDED_BY(m_mutex){};

    size_t m_effectIndex GUARDED_BY(m_mutex) = 0;
    bool m_effectStarted GUARDED_BY(m_mutex) = false;
    uint32_t m_effectSinceMs GUARDED_BY(m_mutex) = 0;
    int m_effectPasses GUARDED_BY(m_mutex) = 0;
};

}  // namespace devices::mouse
