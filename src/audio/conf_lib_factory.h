#pragma once

// Which configuration library the headset uses.

#include <memory>
#include <optional>
#include <string_view>

#include "audio/alsa_conf_lib.h"
#include "audio/conf_lib.h"

namespace audio {

enum class AudioBackend { Absent, Simulated, Alsa };

// "none", "sim" or "alsa"; nothing for any other text.
std::optional<AudioBackend> AudioBackendNamed(std::string_view name);

// The backend QUILLON_AUDIO names; the ALSA mixer when it is unset or unknown.
AudioBackend AudioBackendFromEnvironment();

std::unique_ptr<IAudioConfLib> MakeAudioConfLib(AudioBackend backend, AlsaConfLibOptions alsa = {});

}  // namespace audio
