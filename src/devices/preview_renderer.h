#pragma once

// A device kind's own lighting preview: the light modes it animates on its
// picture and, in the host-driven modes, on the device itself. The renderers
// belong to the lighting Part above the devices; a device gets its renderer
// from the factory the program installs at start, and runs without one (the
// base's shared effect steps) where none is installed, as in a bare test.
//
// Threads: the light thread calls Pass; the UI thread publishes settings and
// hands over key events; the audio feed hands over levels. A renderer guards
// its own state, so every call may come from any of them.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "catalog/device_catalog.h"
#include "devices/light_preview.h"
#include "profiles/profile_records.h"

namespace devices {

// What a renderer draws from, as the UI thread last published it.
struct PreviewSettings {
    int mode = 0;  // the device's own light mode number
    PreviewLighting light;
    uint8_t zzccMode = 0;
    profiles::AudioLightRecord audio;
    Rgb hostColour;                                  // modes the host colours
    std::array<Rgb, kReactiveLights> customColours;  // per light, custom mode
    std::vector<profiles::LightEffectStep> effectSteps;
    std::vector<profiles::LightModeRecord> lightList;  // per light effects
};

class IPreviewRenderer {
public:
    virtual ~IPreviewRenderer() = default;

    // New settings; with `restart` the animation starts over at the next pass
    // (a mode change, or the custom mode whose colours were loaded again).
    virtual void Publish(PreviewSettings settings, bool restart) = 0;
    // One timer tick of the light thread: renders when the mode's pace says
    // so and writes the frame into `leds`. `nowMs` is the tick count.
    virtual void Pass(LightPreviewEngine& leds, uint32_t nowMs) = 0;
    // A key at a picture position went down (1) or up (2).
    virtual void OnKeyEvent(int position, int state) = 0;
    // Band levels of the audio-reactive modes (the first 25 are kept), and
    // the recorder's six band values.
    virtual void OnAudioLevels(std::span<const int32_t> levels) = 0;
    virtual void SetAudioBands(std::span<const int32_t> values) = 0;
};

using PreviewRendererFactory = std::unique_ptr<IPreviewRenderer> (*)(catalog::DeviceKind kind);
// Installed once at start; a factory may return null for a kind it does not animate.
void SetPreviewRendererFactory(PreviewRendererFactory factory);
std::unique_ptr<IPreviewRenderer> MakePreviewRenderer(catalog::DeviceKind kind);

}  // namespace devices
