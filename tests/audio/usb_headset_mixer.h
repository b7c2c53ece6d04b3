#pragma once

// The mixer a USB headset of this kind shows to ALSA: the speaker, the
// microphone heard in the headset ("Mic" playback) and the microphone itself
// ("Mic" capture), and an automatic gain switch.

#include "audio/mixer_mapping.h"

namespace audiotest {

inline audio::MixerDescription UsbHeadsetMixer() {
    audio::MixerDescription mixer;
    audio::MixerElement speaker{"Speaker"};
    speaker.playback = {true, true, 0, 151, std::pair(-2837L, 0L)};
    audio::MixerElement mic{"Mic"};
    mic.playback = {true, true, 0, 32, std::pair(-2300L, 800L)};
    mic.capture = {true, true, 0, 16, std::pair(0L, 2370L)};
    audio::MixerElement agc{"Auto Gain Control"};
    agc.playback = {false, true};
    mixer.elements = {speaker, mic, agc};
    return mixer;
}

inline constexpr size_t kMicElement = 1;

}  // namespace audiotest
