#pragma once

// What draws a device kind's lights: the light modes it animates on its
// picture and, where the device takes the host's colours, on the device
// itself. Every kind has one: the keyboard its grid of keys, the mouse its
// own effects, the headset and the mousepad the light engine. The device
// makes one pass per timer tick and hands each pass its LED colour list; what
// the pass draws comes from the settings the device last published.
//
// Threads: the light thread (or the UI thread presenting a frame) calls Pass;
// the UI thread publishes settings; an event thread or the UI thread hands
// over key presses; the audio feed hands over levels. A renderer guards its
// own state, so every call may come from any of them, and a pass allocates
// nothing.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "devices/light_preview.h"
#include "profiles/profile_records.h"

namespace devices {

// What a renderer draws from, as the device last published it.
struct PreviewSettings {
    int mode = 0;  // the device's own number of its light mode (its mode value)
    // The lighting panel's index of the light mode (the select item), which
    // is what the mouse's effects go by, and what the reactive fades of the
    // light engine take as their kind.
    uint8_t selectItem = 0;
    // The headset's and the mousepad's lighting record: its mode index and
    // its speed level, as the light engine runs them.
    uint8_t recordMode = 0;
    uint8_t recordSpeed = 0;
    PreviewLighting light;
    uint8_t zzccMode = 0;
    profiles::AudioLightRecord audio;
    Rgb hostColour;                                  // modes the host colours
    std::array<Rgb, kReactiveLights> customColours;  // per light, custom mode
    std::vector<profiles::LightEffectStep> effectSteps;
    std::vector<profiles::LightModeRecord> lightList;  // per light effects
};

// The states a key event carries.
inline constexpr int kKeyPressed = 1;
inline constexpr int kKeyReleased = 2;
// The position of a press the device reports without saying which key.
inline constexpr int kAnyKey = -1;

class ILightRenderer {
public:
    virtual ~ILightRenderer() = default;

    // New settings; with `restart` the animation starts over at the next pass
    // (as it does by itself when the mode changes).
    virtual void Publish(PreviewSettings settings, bool restart) = 0;
    // One timer tick: renders when the mode's pace says so and writes the
    // frame into `leds`. `nowMs` is the tick count.
    virtual void Pass(LightPreviewEngine& leds, uint32_t nowMs) = 0;
    // A key at a picture position went down (kKeyPressed) or up (kKeyReleased).
    virtual void OnKeyEvent(int /*position*/, int /*state*/) {}
    // Band levels of the audio-reactive modes (the first 25 are kept), and
    // the recorder's six band values. Kinds without those modes ignore them.
    virtual void OnAudioLevels(std::span<const int32_t> /*levels*/) {}
    virtual void SetAudioBands(std::span<const int32_t> /*values*/) {}
};

}  // namespace devices
