#pragma once
// What a Part may ask of a device beyond what every device does: each a small
// interface that a kind's model (DeviceModel) offers or not. A Part asks
// `model.As<IKeyTables>()` and does nothing where the answer is null; no Part
// names a kind's own class.

#include <cstdint>
#include <span>
#include <vector>

#include "devices/command_queue.h"
#include "profiles/profile_records.h"

namespace devices {

// Keys (or buttons) the user may give other functions, kept in the profile
// and written to the device as its key tables.
class IKeyTables {
public:
    virtual ~IKeyTables() = default;
    // The keys of the profile in use.
    virtual const std::vector<profiles::KeyAssignEntry>& GetKeyList() const = 0;
    // Stores the keys, also into the profile.
    virtual void SetKeyList(const std::vector<profiles::KeyAssignEntry>& keys) = 0;
    // Gives each key bound to a macro the list no longer has its default back
    // (into the profile); true when any key changed.
    virtual bool ForgetMissingMacros() = 0;
    // Writes the profile's keys, on the command queue; `done` hears the
    // protocol's return code on the UI thread.
    virtual void WriteKeyLayer(int page, CommandQueue::Done done = {}) = 0;
};

// Macros the keys play, written to the device as its macro image.
class IMacroImage {
public:
    virtual ~IMacroImage() = default;
    // The macros the keys use, by their number in the macro list, in the
    // order they go into the image.
    virtual std::vector<uint8_t> GetMacroList() = 0;
    // The macro image of `macros`. At once: 0 when it fits (or there is
    // nothing to send), else how many events too long it is, plus one (then
    // nothing is sent). The image goes to the device on the command queue.
    virtual int WriteMacros(std::span<const uint8_t> macros, CommandQueue::Done done = {}) = 0;
};

// Per-key colours, in groups the device keeps pages of.
class ICustomColours {
public:
    virtual ~ICustomColours() = default;
    // Whether the light mode in use is the per-key one.
    virtual bool InCustomMode() const = 0;
    // Stores the group in the lighting and the profile.
    virtual void SelectCustomGroup(int group) = 0;
    // The lights take the profile's colours of its group, which are written.
    virtual void ReloadCustomGroup() = 0;
    // Every key takes the current colour (on) or black (off).
    virtual void FillCustomColours(bool on) = 0;
    // In the per-key mode: the light of `position` takes the current colour,
    // which is stored, saved and written.
    virtual void PaintCustomKey(int position) = 0;
    // The lights' colours (red, green, blue, alpha each).
    virtual const std::vector<profiles::CustomColourRecord>& CustomColours() const = 0;
};

// The DPI stages of a mouse.
class IDpiStages {
public:
    virtual ~IDpiStages() = default;
    // How many stages the device has.
    virtual int StageCount() const = 0;
    virtual const std::vector<profiles::DpiStageRecord>& GetDpiStages() const = 0;
    // Stores the list, also into the profile.
    virtual void SetDpiStages(const std::vector<profiles::DpiStageRecord>& stages) = 0;
    virtual int GetActiveStage() const = 0;
    // The colour of a stage as 0xRRGGBB; stored, saved and written.
    virtual void SetStageColour(int stage, uint32_t rgb) = 0;
    virtual uint32_t GetStageColour(int stage) const = 0;
};

}  // namespace devices
