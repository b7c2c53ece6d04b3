/*
 * Serves the audio configuration calls from the ALSA mixer of the headset's USB sound card.
 * PropertyControl first sorts a property by its meaning: chip effects are kept in memory,
 * properties the mixer cannot reach give no value, and the feature list is fixed text. Only the
 * rest finds the card and opens its mixer for that one call, to read or write one control. Kept
 * effects and the last written level per control outlive the calls.
 */
#include "alsa_conf_lib.h"

#include <utility>

#include "audio/audio_properties.h"
#include "audio/property_text.h"
#include "platform/trace.h"

namespace audio {

namespace {

// Only the two records GetDeviceById hands out map to a flow. Any other handle and type pair gives
// nothing, and PropertyControl then fails.
std::optional<Flow> FlowOf(const DeviceRecord& record) {
    if (record.handle == AlsaConfLib::kRenderHandle && record.type == kPlaybackTypes[0])
        return Flow::Playback;
    if (record.handle == AlsaConfLib::kCaptureHandle && record.type == kTypeRecording)
        return Flow::Recording;
    return std::nullopt;
}

}  // namespace

AlsaConfLib::AlsaConfLib(AlsaConfLibOptions options) : m_options(std::move(options)) {
    if (!m_options.openMixer)
        m_options.openMixer = OpenAlsaMixer;
}

// Each flow has just one endpoint, index 0.
std::optional<DeviceRecord> AlsaConfLib::GetDeviceById(Flow flow, uint32_t index) {
    if (index != 0)
        return std::nullopt;
    if (flow == Flow::Playback)
        return DeviceRecord{kRenderHandle, kPlaybackTypes[0], 0, kStateUsable};
    return DeviceRecord{kCaptureHandle, kTypeRecording, 0, kStateUsable};
}

// Set stores the value as normalised integer text and reports StoredOnly, since it never reaches
// the card; text that is not an integer fails. Get returns what was stored, or NoValue before any
// Set for that flow and property.
PropertyResult AlsaConfLib::KeepEffect(Flow flow, std::string_view property, std::span<char> value,
                                       PropertyOp op) {
    const std::pair<Flow, std::string> key(flow, std::string(property));
    if (op == PropertyOp::Set) {
        const std::optional<int32_t> v = ReadInteger(value);
        if (!v)
            return PropertyResult::Failed;
        m_kept[key] = FormatInteger(*v);
        return PropertyResult::StoredOnly;
    }
    const auto it = m_kept.find(key);
    if (it == m_kept.end())
        return PropertyResult::NoValue;
    return WriteText(value, it->second) ? PropertyResult::StoredOnly : PropertyResult::Failed;
}

PropertyResult AlsaConfLib::PropertyControl(const DeviceRecord& record, std::string_view property,
                                            std::span<char> value, const ParamBlock*,
                                            PropertyOp op) {
    // Empties the caller's buffer first, so a Get that ends early leaves no old text in it.
    if (op == PropertyOp::Get && !value.empty())
        value[0] = '\0';
    const std::optional<Flow> flow = FlowOf(record);
    if (!flow)
        return PropertyResult::Failed;

    // Which properties the mixer reaches does not depend on the card.
    const PropertyPlan kind = PlanProperty(MixerDescription{}, *flow, property);
    if (kind.meaning == MixerMeaning::ChipEffect)
        return KeepEffect(*flow, property, value, op);
    if (kind.meaning == MixerMeaning::NotHere)
        return PropertyResult::NoValue;
    if (kind.meaning == MixerMeaning::FeatureList) {
        if (op == PropertyOp::Set)
            return PropertyResult::NoValue;
        return WriteText(value, kNoFeatures) ? PropertyResult::Applied : PropertyResult::Failed;
    }

    // The card is looked up on every call. The HID node, when given, picks this headset's own
    // card.
    const std::string hidNode = m_options.hidNode ? m_options.hidNode() : std::string();
    const std::optional<int> card = FindUsbSoundCard(m_options.sysfsRoot, m_options.id, hidNode);
    if (!card)
        return PropertyResult::Failed;
    const std::unique_ptr<IMixer> mixer = m_options.openMixer(*card);
    if (!mixer) {
        platform::TraceF("audio: the mixer of card %d does not open", *card);
        return PropertyResult::Failed;
    }
    const MixerDescription& description = mixer->Description();
    const PropertyPlan plan = PlanProperty(description, *flow, property);
    if (!plan.control)
        return PropertyResult::NoValue;
    const MixerElement& element = description.elements[plan.control->element];
    const std::pair<std::string, MixerSide> levelKey(element.name, plan.control->side);

    if (op == PropertyOp::Set) {
        const std::optional<long> write = WriteValue(description, plan, value);
        if (!write)
            return PropertyResult::NoValue;
        if (!mixer->Write(*plan.control, *write))
            return PropertyResult::Failed;
        if (plan.meaning == MixerMeaning::Scalar)
            m_written[levelKey] = {*write, ReadFloat(value).value_or(0.0F)};
        return PropertyResult::Applied;
    }

    // reading stays 0 for plans that need nothing read from the card.
    long reading = 0;
    if (NeedsReading(plan)) {
        const std::optional<long> now = mixer->Read(*plan.control);
        if (!now)
            return PropertyResult::Failed;
        reading = *now;
    }
    std::optional<std::string> text;
    // The written scalar is reported only while the control still reads the raw step it became. So
    // 0.5 written to a coarse control reads back 0.5, but a control changed elsewhere is read from
    // the card.
    if (const auto it = m_written.find(levelKey);
        plan.meaning == MixerMeaning::Scalar && it != m_written.end() && it->second.raw == reading)
        text = FormatFloatExact(it->second.scalar);
    else
        text = ReadingText(description, plan, reading);
    if (!text)
        return PropertyResult::NoValue;
    return WriteText(value, *text) ? PropertyResult::Applied : PropertyResult::Failed;
}

// Checks, in order, that the card is found and its mixer opens, then for the recording volume
// control, then for the monitoring volume control. The first thing missing picks the text
// returned.
std::optional<std::string_view> AlsaConfLib::MicrophoneProblem() {
    const std::string hidNode = m_options.hidNode ? m_options.hidNode() : std::string();
    const std::optional<int> card = FindUsbSoundCard(m_options.sysfsRoot, m_options.id, hidNode);
    if (!card)
        return kNoSoundCardTextId;
    const std::unique_ptr<IMixer> mixer = m_options.openMixer(*card);
    if (!mixer)
        return kNoSoundCardTextId;
    const MixerDescription& description = mixer->Description();
    if (!PlanProperty(description, Flow::Recording, prop::kVolumeScalarControl).control)
        return kNoMicControlTextId;
    if (!PlanProperty(description, Flow::Recording, prop::kAAVolumeScalarControl).control)
        return kNoMonitorControlTextId;
    return std::nullopt;
}

}  // namespace audio
