/*
 * Turns a backend name, or the QUILLON_AUDIO variable, into an AudioBackend and builds the
 * matching configuration library.
 */
#include "conf_lib_factory.h"

#include <cstdlib>
#include <utility>

#include "audio/simulated_conf_lib.h"
#include "platform/trace.h"

namespace audio {

std::optional<AudioBackend> AudioBackendNamed(std::string_view name) {
    if (name == "none")
        return AudioBackend::Absent;
    if (name == "sim")
        return AudioBackend::Simulated;
    if (name == "alsa")
        return AudioBackend::Alsa;
    return std::nullopt;
}

AudioBackend AudioBackendFromEnvironment() {
    const char* forced = std::getenv("QUILLON_AUDIO");
    // An unset or empty variable selects the ALSA mixer.
    if (forced == nullptr || *forced == '\0')
        return AudioBackend::Alsa;
    if (const std::optional<AudioBackend> backend = AudioBackendNamed(forced))
        return *backend;
    // An unrecognised value is traced rather than rejected, and start-up goes on with ALSA.
    platform::TraceF("audio: QUILLON_AUDIO=%s is not none, sim or alsa; using alsa", forced);
    return AudioBackend::Alsa;
}

std::unique_ptr<IAudioConfLib> MakeAudioConfLib(AudioBackend backend, AlsaConfLibOptions alsa) {
    switch (backend) {
        case AudioBackend::Absent:
            return std::make_unique<AbsentConfLib>();
        case AudioBackend::Simulated:
            return SimulatedConfLib::Headset();
        case AudioBackend::Alsa:
            // Breaking out lets the single return after the switch serve the Alsa case, so the
            // function also returns for any other enum value.
            break;
    }
    return std::make_unique<AlsaConfLib>(std::move(alsa));
}

}  // namespace audio
