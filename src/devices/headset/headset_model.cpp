/*
 * Gives the headset model its profile data, its host-computed LED stream and its audio wrapper.
 * The constructor points the profile at the kind's default profile path and light-definition
 * index. The light thread calls BuildLightFrame to copy the preview's current colours into a byte
 * frame. The command queue calls SendLightFrame to turn that frame back into colours and twelve
 * LED reports. The audio wrapper is made on first use by Audio() over the environment's backend,
 * or is replaced by UseAudioLibrary; either way its notices are recorded, shown to the user and
 * traced.
 */
#include "devices/headset/headset_model.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "audio/alsa_conf_lib.h"
#include "audio/conf_lib_factory.h"
#include "devices/headset/headset_operations.h"
#include "platform/trace.h"
#include "profiles/profile_paths.h"

namespace devices::headset {

HeadsetModel::HeadsetModel() : LightRecordModel(catalog::DeviceKind::Headset) {
    m_profile.SetDefaultProfilePath(profiles::DefaultProfilePath(Row().folderName));
    // Effects are named in the headset's own list of the light definitions.
    m_profile.SetLightDefinitionIndex(Row().fileIndex);
}

HeadsetModel::~HeadsetModel() {
    // Stopped here, while this class's overrides the threads call still exist.
    StopThreads();
}

size_t HeadsetModel::BuildLightFrame(std::span<uint8_t> out) {
    const size_t n = Preview().Snapshot(m_streamLeds);
    // The result counts bytes, not lights, and never exceeds the size of `out`.
    const size_t bytes = std::min(n * sizeof(LedColour), out.size());
    std::memcpy(out.data(), m_streamLeds.data(), bytes);
    return bytes;
}

bool HeadsetModel::SendLightFrame(transport::CDeviceProtocol& protocol,
                                  std::span<const uint8_t> frame) {
    // Trailing bytes that don't make a whole colour are dropped, and a short frame leaves the rest
    // of m_sendLeds as it was; only the first n colours reach the reports.
    const size_t n = std::min(frame.size() / sizeof(LedColour), m_sendLeds.size());
    std::memcpy(m_sendLeds.data(), frame.data(), n * sizeof(LedColour));
    BuildLedReports(std::span(m_sendLeds).first(n), m_streamReports);
    return SendLedReports(protocol, m_streamReports);
}

// ---- Audio

audio::AlsaConfLibOptions HeadsetModel::AudioOptions() {
    audio::AlsaConfLibOptions options;
    // The card of the headset whose HID interface the model reaches now.
    options.hidNode = [this] { return GetIdentity().path; };
    return options;
}

void HeadsetModel::MakeAudio(std::unique_ptr<audio::IAudioConfLib> library) {
    m_audio = std::make_unique<audio::CHeadsetAudio>(
        std::move(library), [this](audio::AudioNotice notice) {
            // The notice is stored before the user is told, so LastAudioNotice already returns it.
            m_lastNotice = notice;
            NoticeForUser(std::string(audio::NoticeTextId(notice)));
            platform::Trace("headset: audio notice " + std::string(audio::NoticeTextId(notice)));
        });
}

audio::CHeadsetAudio& HeadsetModel::Audio() {
    if (!m_audio)
        MakeAudio(audio::MakeAudioConfLib(audio::AudioBackendFromEnvironment(), AudioOptions()));
    return *m_audio;
}

void HeadsetModel::InitAudio() {
    Audio().InitAudio();
}

void HeadsetModel::UseAudioLibrary(std::unique_ptr<audio::IAudioConfLib> library) {
    if (!library)
        return;
    MakeAudio(std::move(library));
    // The replacement is started at once, unlike the wrapper Audio() makes, which waits for
    // InitAudio.
    m_audio->InitAudio();
}

}  // namespace devices::headset
