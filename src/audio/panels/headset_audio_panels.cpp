/*
 * Links the voice and voice-changer panels to the headset audio device and to the stored profile.
 * LoadFromProfile fills m_values from the profile, TakeAudioState overwrites only the fields the
 * device reported, and ShowValues pushes the result onto the panels. From then on, Notify sends UI
 * events to handlers chosen by the sender's name. A handler sends the change to m_audio, updates
 * m_values.system, copies it into the profile with StoreRecord and persists it through Save.
 * Either panel pointer may be null and is checked before it is used.
 */
#include "audio/panels/headset_audio_panels.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "audio/audio_properties.h"
#include "audio/panels/magic_control.h"
#include "audio/panels/voice6533_control.h"
#include "platform/trace.h"
#include "ui/event.h"

namespace audio::panels {

namespace {

// The monitoring level in decibels is read from channel 1.
constexpr int32_t kMonitorReadChannel = 1;

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator std::equal returns false when the lengths differ, and the unsigned char
    // cast keeps tolower defined for bytes above 127.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// Returns 0 when there is no underscore, or when the suffix is empty, has trailing characters, is
// negative or overflows; "x_7" gives 7 and "x_7b" gives 0. Preset and voice handlers treat 0 as
// out of range.
int NumberAfterLastUnderscore(std::string_view name) {
    const size_t at = name.rfind('_');
    if (at == std::string_view::npos)
        return 0;
    const std::string_view digits = name.substr(at + 1);
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 0)
        return 0;
    return n;
}

HeadsetAudioPanels::HeadsetAudioPanels(CVoice6533ControlUI* voice, CMagicControlUI* magic,
                                       CHeadsetAudio& audio, profiles::CDo6533Profiledata& profile,
                                       SaveFn save)
    : m_voice(voice), m_magic(magic), m_audio(audio), m_profile(profile), m_save(std::move(save)) {}

BandValues HeadsetAudioPanels::FromList(const std::vector<int>& list) {
    BandValues bands{};
    // At most ten values are copied: a shorter list leaves the remaining bands at 0, and extra
    // values are ignored.
    std::copy_n(list.begin(), std::min(list.size(), bands.size()), bands.begin());
    return bands;
}

void HeadsetAudioPanels::LoadFromProfile() {
    m_values.system = m_profile.GetHeadsetSystem();
    const profiles::HeadsetSystemRecord& r = m_values.system;
    m_values.bands =
        FromList(r.eqType == kCustomEqOption ? m_profile.GetCustomEq(r.customEqSelectIndex)
                                             : m_profile.GetEqPreset(r.eqType));
    m_values.customNames = m_profile.GetCustomEqNames();
    // A select of 1 means the microphone is on; every other value counts as muted.
    m_values.micMute = r.micInSelect == 1 ? 0 : 1;
    m_values.monitorMute = r.micMonitorSelect == 1 ? 0 : 1;
}

void HeadsetAudioPanels::TakeAudioState(const AudioState& state) {
    profiles::HeadsetSystemRecord& r = m_values.system;
    // Only the fields the device reported are overwritten; the others keep what LoadFromProfile
    // read.
    auto take = [](const std::optional<int>& from, int32_t& to) {
        if (from)
            to = *from;
    };
    take(state.micMute, m_values.micMute);
    take(state.micInSelect, r.micInSelect);
    take(state.micInValue, r.micInValue);
    take(state.monitorMute, m_values.monitorMute);
    take(state.monitorSelect, r.micMonitorSelect);
    take(state.monitorValue, r.micMonitorValue);
    take(state.magicEnable, r.magicEnable);
    take(state.magicType, r.magicType);
}

void HeadsetAudioPanels::ShowValues() {
    const profiles::HeadsetSystemRecord& r = m_values.system;
    if (m_magic != nullptr) {
        m_magic->SetMagicEnable(r.magicEnable != 0);
        m_magic->SelectMagicType(r.magicType);
    }
    if (m_voice == nullptr)
        return;
    m_voice->SetMicInSelect(r.micInSelect == 1);
    m_voice->SetMicInLevel(r.micInValue);
    m_voice->SetMonitorSelect(r.micMonitorSelect == 1);
    m_voice->SetMonitorLevel(r.micMonitorValue);
    m_voice->SelectEqOption(r.eqType);
    // Names are cleared before they are added again, so repeated calls do not duplicate them.
    m_voice->ClearCustomEqNames();
    for (const std::string& name : m_values.customNames)
        m_voice->AddCustomEqName(name);
    m_voice->SelectCustomEq(r.customEqSelectIndex);
    m_voice->SetCustomLayoutEnabled(r.eqType == kCustomEqOption);
    ShowBands(m_values.bands);
}

bool HeadsetAudioPanels::Notify(const ui::TNotifyUI& msg) {
    // Returns true only when the event was handled here, so the caller can pass unhandled events
    // on.
    if (msg.pSender == nullptr)
        return false;
    const std::string& sender = msg.pSender->GetName();
    if (msg.sType == ui::notify::kSelectChanged) {
        if (StartsWith(sender, name::kEqOptionPrefix)) {
            ApplyEqPreset(NumberAfterLastUnderscore(sender));
        } else if (sender == name::kMicInOption) {
            ToggleMicIn();
        } else if (sender == name::kMonitorOption) {
            ToggleMonitor();
        } else if (sender == name::kMagicEnableOption) {
            ToggleMagicVoice();
        } else if (StartsWith(sender, name::kMagicOptionPrefix)) {
            SelectMagicVoice(NumberAfterLastUnderscore(sender));
        } else {
            return false;
        }
        return true;
    }
    if (msg.sType == ui::notify::kValueChanged) {
        if (StartsWith(sender, name::kBandSliderPrefix)) {
            SetBandLive(NumberAfterLastUnderscore(sender));
        } else if (sender == name::kMicInSlider) {
            SetMicInVolume();
        } else if (sender == name::kMonitorSlider) {
            SetMonitorVolume();
        } else {
            return false;
        }
        return true;
    }
    if (msg.sType == ui::notify::kMoveValueChanged) {
        // While a slider is dragged only the panel follows it; the headset
        // gets the value when it is let go.
        if (m_voice == nullptr)
            return false;
        if (StartsWith(sender, name::kBandSliderPrefix)) {
            m_voice->RefreshCurve();
        } else if (sender == name::kMicInSlider || sender == name::kMonitorSlider) {
            m_voice->ShowLevels();
        } else {
            return false;
        }
        return true;
    }
    // Choosing a name in the custom combo loads and applies that equaliser at once.
    if (msg.sType == ui::notify::kItemSelect && sender == name::kCustomNameCombo) {
        ApplyCustomEq();
        return true;
    }
    return false;
}

void HeadsetAudioPanels::StoreRecord() {
    m_profile.SetHeadsetSystem(m_values.system);
}

void HeadsetAudioPanels::Save() {
    // An injected save function replaces the profile's own Save entirely; a failure of the latter
    // is only traced.
    if (m_save) {
        m_save();
        return;
    }
    if (const platform::Status st = m_profile.Save(); !st)
        platform::TraceF("headset: the profile was not saved: %s", st.error().message.c_str());
}

void HeadsetAudioPanels::ShowBands(const BandValues& bands) {
    if (m_voice == nullptr)
        return;
    for (int j = 0; j < kBandCount; ++j)
        m_voice->SetBandValue(j, bands[static_cast<size_t>(j)]);
}

void HeadsetAudioPanels::ApplyBands(const BandValues& bands, bool showOnPanel) {
    // The equaliser's results are not examined: the values are kept either
    // way, and the next change sends them all again.
    (void)m_audio.SetEqualiserEnabled(true);
    if (showOnPanel)
        ShowBands(bands);
    for (int j = 0; j < kBandCount; ++j)
        (void)m_audio.SetEqualiserBand(j, bands[static_cast<size_t>(j)]);
}

BandValues HeadsetAudioPanels::BandsOnPanel() {
    // Starts from the stored bands, so any band the panel lacks keeps its stored value.
    BandValues bands = m_values.bands;
    if (m_voice == nullptr)
        return bands;
    for (int j = 0; j < kBandCount; ++j) {
        if (m_voice->HasBand(j))
            bands[static_cast<size_t>(j)] = m_voice->GetBandValue(j);
    }
    return bands;
}

void HeadsetAudioPanels::ApplyEqPreset(int n) {
    // Options 1..12 are the presets and 13 the custom equalisers; anything else, including 0 from
    // a malformed name, is ignored.
    if (n < 1 || n > kCustomEqOption)
        return;
    if (n == kCustomEqOption) {
        m_values.system.eqType = kCustomEqOption;
        if (m_voice != nullptr) {
            m_voice->SelectEqOption(kCustomEqOption);
            m_voice->SetCustomLayoutEnabled(true);
        }
        // ApplyCustomEq stores and saves on its own; it does nothing when no custom equaliser is
        // selected, and the Save after it still persists the type change.
        ApplyCustomEq();
        Save();
        return;
    }
    // n is 1..12 here, so PresetBands always has a value.
    const BandValues bands = *PresetBands(n);
    m_values.bands = bands;
    ApplyBands(bands, true);
    m_values.system.eqType = n;
    if (m_voice != nullptr) {
        m_voice->SelectEqOption(n);
        m_voice->SetCustomLayoutEnabled(false);
    }
    StoreRecord();
    // The preset slot in the profile is overwritten with the built-in table's bands.
    m_profile.SetEqPreset(n, std::vector<int>(bands.begin(), bands.end()));
    Save();
}

void HeadsetAudioPanels::SetBandLive(int band) {
    if (m_voice == nullptr || !m_voice->HasBand(band))
        return;
    if (m_values.system.eqType != kCustomEqOption) {
        // Moving a band makes the sound the user's own: a custom equaliser
        // that is not saved yet.
        m_values.system.eqType = kCustomEqOption;
        m_voice->SelectEqOption(kCustomEqOption);
        m_voice->SelectCustomEq(-1);
        m_voice->SetCustomLayoutEnabled(true);
    }
    m_voice->RefreshCurve();
    (void)m_audio.SetEqualiserBand(band, m_voice->GetBandValue(band));
}

void HeadsetAudioPanels::ApplyCustomEq() {
    if (m_voice == nullptr)
        return;
    // A negative index means no custom equaliser is selected.
    const int i = m_voice->GetSelectedCustomEq();
    if (i < 0)
        return;
    m_values.bands = FromList(m_profile.GetCustomEq(i));
    ApplyBands(m_values.bands, true);
    m_values.system.customEqSelectIndex = i;
    StoreRecord();
    Save();
}

int HeadsetAudioPanels::SaveCustomEq() {
    if (m_voice == nullptr)
        return kSaveNothing;
    const std::string name = m_voice->GetCustomName();
    // Returns kSaveNothing, kSaveDuplicate or kSaveDone so the caller can tell the user which
    // happened.
    if (name.empty()) {
        // No name: the selected custom equaliser takes the sliders' values.
        const int i = m_voice->GetSelectedCustomEq();
        if (i < 0)
            return kSaveNothing;
        m_values.bands = BandsOnPanel();
        m_values.system.customEqSelectIndex = i;
        StoreRecord();
        m_profile.SetCustomEq(i, std::vector<int>(m_values.bands.begin(), m_values.bands.end()));
        Save();
        return kSaveDone;
    }
    const int count = m_voice->GetCustomEqCount();
    if (count >= profiles::kMaxCustomEqualisers)
        return kSaveNothing;
    for (int i = 0; i < count; ++i) {
        // Names are compared without case, so "Bass" and "bass" count as the same equaliser.
        if (EqualIgnoringCase(m_voice->GetCustomEqNameAt(i), name))
            return kSaveDuplicate;
    }
    m_voice->AddCustomEqName(name);
    m_values.customNames.push_back(name);
    m_values.bands = BandsOnPanel();
    // The new name was appended last, so its slot is the final index.
    const int k = m_voice->GetCustomEqCount() - 1;
    m_values.system.customEqSelectIndex = k;
    m_voice->SelectCustomEq(k);
    StoreRecord();
    m_profile.SetCustomEq(k, std::vector<int>(m_values.bands.begin(), m_values.bands.end()));
    m_profile.SetCustomEqNames(m_values.customNames);
    Save();
    return kSaveDone;
}

void HeadsetAudioPanels::DeleteCustomEq() {
    if (m_voice == nullptr)
        return;
    const int i = m_voice->GetSelectedCustomEq();
    if (i < 0)
        return;
    const int before = m_voice->GetCustomEqCount();
    m_voice->RemoveCustomEqAt(i);
    // The equalisers after the deleted one move down a place with their values.
    for (int k = i; k + 1 < before; ++k)
        m_profile.SetCustomEq(k, m_profile.GetCustomEq(k + 1));

    const int left = m_voice->GetCustomEqCount();
    m_values.customNames.clear();
    if (left == 0) {
        // Back to the first preset; no custom equaliser is selected any more.
        m_voice->SelectEqOption(1);
        m_values.system.eqType = 1;
        m_values.system.customEqSelectIndex = -1;
        StoreRecord();
        m_values.bands = FromList(m_profile.GetEqPreset(1));
        m_voice->SetCustomLayoutEnabled(false);
    } else {
        for (int k = 0; k < left; ++k)
            m_values.customNames.push_back(m_voice->GetCustomEqNameAt(k));
        m_values.system.customEqSelectIndex = 0;
        m_voice->SelectCustomEq(0);
        StoreRecord();
        m_values.bands = FromList(m_profile.GetCustomEq(0));
    }
    // The headset plays what the panel now shows, not the deleted setting.
    ApplyBands(m_values.bands, true);
    m_profile.SetCustomEqNames(m_values.customNames);
    Save();
}

void HeadsetAudioPanels::ToggleMicIn() {
    const int oldMute = m_values.micMute;
    const int newMute = oldMute != 0 ? 0 : 1;
    // The switch moves before the headset answers and moves back if the headset refuses; m_values
    // changes only on success.
    if (m_voice != nullptr)
        m_voice->SetMicInSelect(newMute == 0);
    if (!CountsAsDone(m_audio.SetMicrophoneMuted(newMute != 0))) {
        // The headset kept its state: so does the switch.
        if (m_voice != nullptr)
            m_voice->SetMicInSelect(oldMute == 0);
        return;
    }
    m_values.micMute = newMute;
    m_values.system.micInSelect = newMute == 0 ? 1 : 0;
    StoreRecord();
    Save();
}

void HeadsetAudioPanels::SetMicInVolume() {
    if (m_voice == nullptr)
        return;
    const int v = m_voice->GetMicInLevel();
    // A negative level is ignored without contacting the headset.
    if (v < 0)
        return;
    if (!CountsAsDone(m_audio.SetMicrophoneLevel(v))) {
        // On failure the slider returns to the last level the headset accepted.
        m_voice->SetMicInLevel(m_values.system.micInValue);
        return;
    }
    // The level in decibels is read back but not shown.
    const ParamBlock channel = ParamBlock::Channel(prop::kMicChannel);
    (void)m_audio.Get(Endpoint::Capture, prop::kVolumeControl, &channel);
    m_values.system.micInValue = v;
    m_voice->ShowLevels();
    StoreRecord();
    Save();
}

void HeadsetAudioPanels::ToggleMonitor() {
    const int oldMute = m_values.monitorMute;
    const int newMute = oldMute != 0 ? 0 : 1;
    if (m_voice != nullptr)
        m_voice->SetMonitorSelect(newMute == 0);
    if (!CountsAsDone(m_audio.SetMonitoringMuted(newMute != 0))) {
        if (m_voice != nullptr)
            m_voice->SetMonitorSelect(oldMute == 0);
        return;
    }
    m_values.monitorMute = newMute;
    m_values.system.micMonitorSelect = newMute == 0 ? 1 : 0;
    StoreRecord();
    Save();
}

void HeadsetAudioPanels::SetMonitorVolume() {
    if (m_voice == nullptr)
        return;
    const int v = m_voice->GetMonitorLevel();
    if (v < 0)
        return;
    if (!CountsAsDone(m_audio.SetMonitoringLevel(v))) {
        m_voice->SetMonitorLevel(m_values.system.micMonitorValue);
        return;
    }
    const ParamBlock channel = ParamBlock::Channel(kMonitorReadChannel);
    (void)m_audio.Get(Endpoint::Capture, prop::kAAVolumeControl, &channel);
    m_values.system.micMonitorValue = v;
    m_voice->ShowLevels();
    StoreRecord();
    Save();
}

void HeadsetAudioPanels::ToggleMagicVoice() {
    if (m_magic == nullptr)
        return;
    // The check box has already changed when this runs, so its current state is the new one.
    const bool on = m_magic->IsMagicEnabled();
    m_magic->SetOptionLayoutEnabled(on);
    (void)m_audio.SetVoiceChangerEnabled(on);
    // Turning the voice changer on also turns microphone echo off, while turning it off leaves
    // echo as it is.
    if (on)
        (void)m_audio.SetMicrophoneEcho(false);
    m_values.system.magicEnable = on ? 1 : 0;
    StoreRecord();
    Save();
}

void HeadsetAudioPanels::SelectMagicVoice(int n) {
    // Voice types are 1..4, and 0 from a malformed name is ignored.
    if (n < 1 || n > kVoiceTypeCount)
        return;
    (void)m_audio.SetVoiceType(n);
    m_values.system.magicType = n;
    if (m_magic != nullptr)
        m_magic->SelectMagicType(n);
    StoreRecord();
    Save();
}

}  // namespace audio::panels
