#pragma once

// The handlers of the headset's equaliser, microphone and voice changer
// panels. The headset device builds one over its two panels, its audio
// library wrapper and its profile data, forwards the panels' notifications
// (Notify) and the two equaliser buttons (SaveCustomEq, DeleteCustomEq), and
// lets it load, take over and show the headset values. Each handler sends the
// change through the wrapper and stores it in the profile when the headset
// took it; a change the headset refused is taken back on the panel.

#include <functional>
#include <string>
#include <vector>

#include "audio/headset_audio.h"
#include "audio/panels/eq_presets.h"
#include "profiles/do6533_profiledata.h"
#include "profiles/profile_records.h"

namespace ui {
struct TNotifyUI;
}

namespace audio::panels {

class CMagicControlUI;
class CVoice6533ControlUI;

// What SaveCustomEq came to.
inline constexpr int kSaveNothing = -1;   // full list, or no name and no selection
inline constexpr int kSaveDuplicate = 0;  // the name is taken: tell the user
inline constexpr int kSaveDone = 1;

// The headset values the panels show and change.
struct HeadsetAudioValues {
    profiles::HeadsetSystemRecord system;
    BandValues bands{};  // the band values now applied
    std::vector<std::string> customNames;
    int micMute = 0;      // 1 = muted, as the library says it
    int monitorMute = 0;  // 1 = muted
};

class HeadsetAudioPanels {
public:
    // Writes the profile file; by default the profile data's own Save.
    using SaveFn = std::function<void()>;

    // Either panel may be missing (null): its controls are then left alone.
    HeadsetAudioPanels(CVoice6533ControlUI* voice, CMagicControlUI* magic, CHeadsetAudio& audio,
                       profiles::CDo6533Profiledata& profile, SaveFn save = {});
    HeadsetAudioPanels(const HeadsetAudioPanels&) = delete;
    HeadsetAudioPanels& operator=(const HeadsetAudioPanels&) = delete;

    // Takes the headset values of the profile just loaded: the record, the
    // bands of its equaliser type, the custom names. Until the headset says
    // otherwise, the mute flags follow the record's switches.
    void LoadFromProfile();
    // Takes what the headset reported over the values (not saved).
    void TakeAudioState(const AudioState& state);
    // Shows the values on both panels.
    void ShowValues();

    const HeadsetAudioValues& Values() const { return m_values; }

    // Routes a notification of the panels to its handler; false when it is
    // none of theirs (the two equaliser buttons are the window's commands).
    bool Notify(const ui::TNotifyUI& msg);

    // ---- Handlers ----
    void ApplyEqPreset(int n);
    void SetBandLive(int band);
    void ApplyCustomEq();
    // kSaveNothing, kSaveDuplicate (the window shows "message_text_5") or kSaveDone.
    int SaveCustomEq();
    void DeleteCustomEq();
    void ToggleMicIn();
    void SetMicInVolume();
    void ToggleMonitor();
    void SetMonitorVolume();
    void ToggleMagicVoice();
    void SelectMagicVoice(int n);

private:
    void StoreRecord();
    void Save();
    // Shows the bands and sends them to the headset's equaliser.
    void ApplyBands(const BandValues& bands, bool showOnPanel);
    void ShowBands(const BandValues& bands);
    BandValues BandsOnPanel();
    static BandValues FromList(const std::vector<int>& list);

    CVoice6533ControlUI* m_voice;
    CMagicControlUI* m_magic;
    CHeadsetAudio& m_audio;
    profiles::CDo6533Profiledata& m_profile;
    SaveFn m_save;
    HeadsetAudioValues m_values;
};

// The number after the last '_' of a control name; 0 when there is none.
int NumberAfterLastUnderscore(std::string_view name);

}  // namespace audio::panels
