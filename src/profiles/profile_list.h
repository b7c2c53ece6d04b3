#pragma once

// A device kind's list of profiles, "ProfileList.ini" in its profile folder
// (a JSON document despite the name): the profiles in display order, each a
// name and an id that names its profile file, and the selected one. Every
// change reads the file again, changes it and writes it back at once.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_time.h"
#include "platform/result.h"
#include "profiles/json_file.h"

namespace profiles {

inline constexpr std::string_view kProfileListName = "ProfileList.ini";
inline constexpr std::string_view kFirstProfileName = "Profile1";
// New profiles stop here; copies and imports do not.
inline constexpr size_t kMaxNewProfiles = 50;

struct ProfileEntry {
    std::string name;
    std::string id;
};

enum class RenameResult : int { NameTaken = 0, Done = 1, Blank = 2, NotWritten = 3 };

class ProfileList {
public:
    ProfileList(std::filesystem::path folder, std::filesystem::path defaultProfile,
                platform::LocalTimeSource clock = platform::LocalTimeNow);

    // Reads the list; a missing, unreadable or empty one becomes a list of
    // one profile, "Profile1", made from the default profile.
    void Load();

    const std::vector<ProfileEntry>& Entries() const { return m_entries; }
    size_t Count() const { return m_entries.size(); }
    // The stored selection, always an index of the list.
    size_t Selected() const { return m_selected; }
    // The profile file of an entry; nothing for an index outside the list or
    // an id that would not stay one file inside the folder.
    std::optional<std::filesystem::path> FileOf(size_t index) const;
    // Names compare without regard to case.
    bool NameTaken(std::string_view name, std::optional<size_t> except = std::nullopt) const;

    // Stores `index` (clamped into the list) as the selected profile.
    void Select(size_t index);
    // "profile<n>" with the first free n; nothing at kMaxNewProfiles or when
    // its files cannot be written. The stored selection stays where it was.
    std::optional<size_t> New();
    // "<name> copy", with " copy" added while taken.
    std::optional<size_t> Copy(size_t source);
    // A profile file from elsewhere, named after the file. Only an object is
    // taken as a profile ("Device" an array when present); a file that does
    // not parse becomes a profile of the defaults.
    platform::Result<size_t> Import(const std::filesystem::path& path);
    // Writes the profile's file to `path`; fails when the profile file is gone.
    platform::Status Export(size_t index, const std::filesystem::path& path) const;
    // Removes the profile and its file; the selection moves to the one before
    // (or stays at 0). Nothing when it is the only profile.
    std::optional<size_t> Delete(size_t index);
    // The profile's file becomes the default profile again, with its own name
    // and id; `keepMembers` of "Device"[0] survive (a headset's equalisers).
    platform::Status Reset(size_t index, const std::vector<std::string>& keepMembers = {});
    RenameResult Rename(size_t index, std::string_view name);

private:
    std::filesystem::path ListPath() const;
    Json::Value ReadList() const;
    void TakeList(const Json::Value& doc);
    platform::Status WriteList(Json::Value doc);
    std::string NewId() const;
    // Writes the new profile's file, then lists it; nothing when either fails.
    std::optional<size_t> Append(Json::Value profile, const std::string& name,
                                 const std::string& id);
    platform::Status WriteProfile(Json::Value doc, const std::string& name,
                                  const std::string& id) const;

    std::filesystem::path m_folder;
    std::filesystem::path m_defaultProfile;
    platform::LocalTimeSource m_clock;
    CJsonFile m_json;
    std::vector<ProfileEntry> m_entries;
    size_t m_selected = 0;
};

}  // namespace profiles
