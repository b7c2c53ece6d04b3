// The alsa-lib side of the ALSA configuration library: opening a card's
// simple mixer, describing its elements, reading and writing one control.
// What a property means on the mixer is decided in mixer_mapping.cpp.

#include <alsa/asoundlib.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/alsa_conf_lib.h"
#include "platform/trace.h"

namespace audio {

namespace {

// Closes the mixer when a MixerHandle goes; element pointers taken from that mixer are valid only
// until then.
struct MixerCloser {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using MixerHandle = std::unique_ptr<snd_mixer_t, MixerCloser>;

// Describes one side of an element: whether it has a switch and a volume, the volume's raw range,
// and its range in 0.01 dB when the driver gives a non-empty one. A volume whose range cannot be
// read counts as no volume.
MixerSideInfo DescribeSide(snd_mixer_elem_t* e, MixerSide side) {
    MixerSideInfo info;
    long min = 0;
    long max = 0;
    if (side == MixerSide::Capture) {
        info.hasSwitch = snd_mixer_selem_has_capture_switch(e) != 0;
        info.hasVolume = snd_mixer_selem_has_capture_volume(e) != 0 &&
                         snd_mixer_selem_get_capture_volume_range(e, &min, &max) == 0;
        if (info.hasVolume) {
            info.min = min;
            info.max = max;
            // min and max are reused for the dB range only after the raw range is stored. A range
            // whose max is not above its min leaves centiDb unset.
            if (snd_mixer_selem_get_capture_dB_range(e, &min, &max) == 0 && max > min)
                info.centiDb = {min, max};
        }
    } else {
        info.hasSwitch = snd_mixer_selem_has_playback_switch(e) != 0;
        info.hasVolume = snd_mixer_selem_has_playback_volume(e) != 0 &&
                         snd_mixer_selem_get_playback_volume_range(e, &min, &max) == 0;
        if (info.hasVolume) {
            info.min = min;
            info.max = max;
            if (snd_mixer_selem_get_playback_dB_range(e, &min, &max) == 0 && max > min)
                info.centiDb = {min, max};
        }
    }
    return info;
}

// The first channel the element has on that side (mono elements have channel 0).
snd_mixer_selem_channel_id_t FirstChannel(snd_mixer_elem_t* e, MixerSide side) {
    // Scans every channel id from the first. An element with no channel on that side falls back to
    // mono.
    for (int ch = 0; ch <= SND_MIXER_SCHN_LAST; ++ch) {
        const auto id = static_cast<snd_mixer_selem_channel_id_t>(ch);
        const int has = side == MixerSide::Capture ? snd_mixer_selem_has_capture_channel(e, id)
                                                   : snd_mixer_selem_has_playback_channel(e, id);
        if (has != 0)
            return id;
    }
    return SND_MIXER_SCHN_MONO;
}

// Owns the opened mixer together with the active elements and their description, both kept in the
// same order, so a control's element number indexes both.
class AlsaMixer final : public IMixer {
public:
    AlsaMixer(MixerHandle mixer, std::vector<snd_mixer_elem_t*> elements,
              MixerDescription description)
        : m_mixer(std::move(mixer)),
          m_elements(std::move(elements)),
          m_description(std::move(description)) {}

    const MixerDescription& Description() const override { return m_description; }

    std::optional<long> Read(const MixerControl& control) override {
        // An element number past the end of the list is rejected instead of being used as an
        // index.
        if (control.element >= m_elements.size())
            return std::nullopt;
        snd_mixer_elem_t* e = m_elements[control.element];
        const snd_mixer_selem_channel_id_t ch = FirstChannel(e, control.side);
        const bool capture = control.side == MixerSide::Capture;
        int err = 0;
        long value = 0;
        // A switch reading is normalised to 0 or 1. Volume is in raw steps, and Decibels is in
        // 0.01 dB, like the dB range in the description.
        switch (control.knob) {
            case MixerKnob::Switch: {
                int on = 0;
                err = capture ? snd_mixer_selem_get_capture_switch(e, ch, &on)
                              : snd_mixer_selem_get_playback_switch(e, ch, &on);
                value = on != 0 ? 1 : 0;
                break;
            }
            case MixerKnob::Volume:
                err = capture ? snd_mixer_selem_get_capture_volume(e, ch, &value)
                              : snd_mixer_selem_get_playback_volume(e, ch, &value);
                break;
            case MixerKnob::Decibels:
                err = capture ? snd_mixer_selem_get_capture_dB(e, ch, &value)
                              : snd_mixer_selem_get_playback_dB(e, ch, &value);
                break;
        }
        if (err < 0)
            return std::nullopt;
        return value;
    }

    bool Write(const MixerControl& control, long value) override {
        if (control.element >= m_elements.size())
            return false;
        snd_mixer_elem_t* e = m_elements[control.element];
        const bool capture = control.side == MixerSide::Capture;
        int err = 0;
        // Writes go to every channel, while reads use only the first.
        switch (control.knob) {
            case MixerKnob::Switch:
                err = capture ? snd_mixer_selem_set_capture_switch_all(e, value != 0 ? 1 : 0)
                              : snd_mixer_selem_set_playback_switch_all(e, value != 0 ? 1 : 0);
                break;
            case MixerKnob::Volume:
                err = capture ? snd_mixer_selem_set_capture_volume_all(e, value)
                              : snd_mixer_selem_set_playback_volume_all(e, value);
                break;
            case MixerKnob::Decibels:
                err = capture ? snd_mixer_selem_set_capture_dB_all(e, value, 0)
                              : snd_mixer_selem_set_playback_dB_all(e, value, 0);
                break;
        }
        // A failure is traced with alsa-lib's text and reported to the caller as false.
        if (err < 0)
            platform::TraceF("audio: mixer write failed: %s", snd_strerror(err));
        return err >= 0;
    }

private:
    MixerHandle m_mixer;
    std::vector<snd_mixer_elem_t*> m_elements;  // owned by m_mixer
    MixerDescription m_description;
};

}  // namespace

// Opens the simple mixer of hw:<card>. Any failure while attaching, registering or loading returns
// nothing, and the handle closes the mixer on the way out.
std::unique_ptr<IMixer> OpenAlsaMixer(int card) {
    snd_mixer_t* raw = nullptr;
    // raw is checked as well, so the handle never wraps a null pointer.
    if (snd_mixer_open(&raw, 0) < 0 || raw == nullptr)
        return nullptr;
    MixerHandle mixer(raw);
    const std::string name = "hw:" + std::to_string(card);
    if (snd_mixer_attach(mixer.get(), name.c_str()) < 0 ||
        snd_mixer_selem_register(mixer.get(), nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer.get()) < 0)
        return nullptr;

    std::vector<snd_mixer_elem_t*> elements;
    MixerDescription description;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer.get()); e != nullptr;
         e = snd_mixer_elem_next(e)) {
        // Inactive elements are left out of both lists, so element numbers in the description
        // count only active elements.
        if (snd_mixer_selem_is_active(e) == 0)
            continue;
        MixerElement element;
        const char* elementName = snd_mixer_selem_get_name(e);
        // A null name becomes empty text, so lookups by name never meet a null.
        element.name = elementName != nullptr ? elementName : "";
        element.index = snd_mixer_selem_get_index(e);
        element.capture = DescribeSide(e, MixerSide::Capture);
        element.playback = DescribeSide(e, MixerSide::Playback);
        elements.push_back(e);
        description.elements.push_back(std::move(element));
    }
    // The elements belong to the mixer, so both move into one object and stay valid for as long as
    // it lives.
    return std::make_unique<AlsaMixer>(std::move(mixer), std::move(elements),
                                       std::move(description));
}

}  // namespace audio
