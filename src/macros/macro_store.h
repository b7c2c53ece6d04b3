#pragma once

// The macros of one device kind, on disk: "macro.config" lists them (name and
// id, in list order) and each macro's steps are in "<id>.mac" beside it. Every
// operation reads the index, changes it and writes it back whole, so what is
// on disk is always the truth. A macro added but never saved has no event
// file and reads as empty.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "macros/macro_event.h"
#include "platform/local_time.h"
#include "platform/result.h"
#include "profiles/profile_records.h"

namespace macros {

inline constexpr std::string_view kIndexFileName = "macro.config";
inline constexpr std::string_view kEventFileExtension = ".mac";
inline constexpr size_t kMaxMacros = 50;
inline constexpr int kEventFileVersion = 64;
// An imported event file larger than this is no macro.
inline constexpr size_t kMaxImportBytes = 16u << 20;

// The two key types whose parameter 1 is a macro's place in the list.
inline constexpr uint8_t kMacroKeyType = 0x70;
inline constexpr uint8_t kMacroKeyTypeRepeat = 0x71;

struct MacroInfo {
    std::string name;
    std::string id;
    bool operator==(const MacroInfo&) const = default;
};

enum class RenameResult {
    Renamed,
    NoMacro,   // no macro at that place
    Blank,     // the new name is empty or white space
    Taken,     // some macro, this one included, has that name (case ignored)
    NotSaved,  // the index could not be written
};

class MacroStore {
public:
    explicit MacroStore(std::filesystem::path folder,
                        platform::LocalTimeSource now = platform::LocalTimeNow);

    const std::filesystem::path& Folder() const { return m_folder; }

    // The macros in list order. An entry whose id could not name a file in
    // the folder ("..", a separator) is listed, but its events read as empty
    // and nothing is ever written or deleted under its id.
    std::vector<MacroInfo> List() const;
    // Their names, in list order (a key's macro number is its place here).
    std::vector<std::string> Names() const;

    // A new, empty macro at the end, named "macro_<n>" with the smallest free
    // n; nothing when the store is full or the index cannot be written.
    std::optional<MacroInfo> Add();
    // An imported event file becomes a new macro named after the file (with
    // "_1", "_2" ... appended while the name is taken). The file is checked
    // first: it must be a regular file holding a JSON object whose "Events",
    // if any, is an array; otherwise, or when the store is full, nothing
    // changes.
    std::optional<MacroInfo> Import(const std::filesystem::path& source);
    // Copies the macro's event file to `target`; an unsaved macro exports as
    // an empty macro document, so that it imports again.
    platform::Status Export(size_t index, const std::filesystem::path& target) const;

    RenameResult Rename(size_t index, std::string_view newName);
    // Removes the macro and its event file; false when there is none.
    bool Delete(size_t index);

    std::vector<MacroEvent> Events(size_t index) const;
    // The events of the macros at these places of the list, in this order (a
    // device's macro image); a place beyond the list reads as an empty macro.
    // Nothing when the folder holds no macro.
    std::optional<std::vector<std::vector<MacroEvent>>> EventsAt(
        std::span<const uint8_t> places) const;
    std::vector<MacroEvent> EventsOf(const MacroInfo& macro) const;
    // The image of the macros at these places for a device holding `capacity`
    // bytes. No image with `over` 0: the folder holds no macro; with `over`
    // above 0: the image is that many bytes too long; below 0: it could not
    // be built.
    struct DeviceImage {
        std::optional<std::vector<uint8_t>> image;
        int over = 0;
    };
    DeviceImage ImageAt(std::span<const uint8_t> places, size_t capacity) const;
    platform::Status SaveEvents(size_t index, std::span<const MacroEvent> events);

    // The event file of a macro; nothing when its id cannot name a file here.
    std::optional<std::filesystem::path> EventFile(const MacroInfo& macro) const;

private:
    std::optional<MacroInfo> Append(std::string name);
    std::string NewId(const std::vector<MacroInfo>& taken) const;

    std::filesystem::path m_folder;
    platform::LocalTimeSource m_now;
};

// After macro `deleted` left the list: keys on it go back to their default,
// keys on later macros move down by one. `fnLayerToo` for the keyboard, whose
// Fn layer may hold macros as well. Whether anything changed.
bool RenumberMacroKeys(std::span<profiles::KeyAssignEntry> keys, size_t deleted, bool fnLayerToo);
// Whether any key is on macro `index`.
bool AnyKeyOnMacro(std::span<const profiles::KeyAssignEntry> keys, size_t index, bool fnLayerToo);

}  // namespace macros
