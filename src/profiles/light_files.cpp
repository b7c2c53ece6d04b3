/*
 * Pulls light mode and light area lists out of light JSON documents, and installs the default
 * light configuration into a profile folder. Under each key a document holds one list per device
 * type; TypeList picks the type's list and the readers cap each list at kMaxListEntries.
 * EnsureLightConfig copies every effect file named by a Guid before it writes the definition
 * itself.
 */
#include "profiles/light_files.h"

#include <algorithm>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "profiles/json_access.h"
#include "profiles/json_file.h"
#include "profiles/profile_paths.h"

namespace profiles {

namespace {

// Upper bound on the entries read from any one list, and on the types and modes walked while
// installing.
constexpr uint32_t kMaxListEntries = 256;

// The list of one type, or null when it is absent or not a list.
const Json::Value& TypeList(const Json::Value& document, const char* key, int typeIndex) {
    // A negative type index yields a shared static null value, which fails the isArray checks of
    // the callers.
    if (typeIndex < 0) {
        static const Json::Value kNull;
        return kNull;
    }
    return json::At(json::Get(document, key), static_cast<uint64_t>(typeIndex));
}

std::optional<std::vector<std::string>> Names(const Json::Value& list) {
    if (!list.isArray()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    // A longer list is cut: with 300 entries only the first 256 names are returned.
    const uint32_t count = std::min(json::Size(list), kMaxListEntries);
    for (uint32_t i = 0; i < count; ++i) {
        names.push_back(json::Text(json::Get(json::At(list, i), "LightName")));
    }
    return names;
}

}  // namespace

std::optional<std::vector<DefaultLightMode>> DefaultLightModes(const Json::Value& document,
                                                               int typeIndex) {
    const Json::Value& list = TypeList(document, "DefaultLightName", typeIndex);
    if (!list.isArray()) {
        return std::nullopt;
    }
    std::vector<DefaultLightMode> modes;
    const uint32_t count = std::min(json::Size(list), kMaxListEntries);
    for (uint32_t i = 0; i < count; ++i) {
        const Json::Value& mode = json::At(list, i);
        modes.push_back(DefaultLightMode{
            .name = json::Text(json::Get(mode, "LightName")),
            .visible = json::Bool(json::Get(mode, "visible")),
            .value = static_cast<int32_t>(json::Int(json::Get(mode, "value"))),
        });
    }
    return modes;
}

std::optional<std::vector<std::string>> LightAreaNames(const Json::Value& document, int typeIndex) {
    return Names(TypeList(document, "AreaLightName", typeIndex));
}

std::optional<std::vector<std::string>> LightDefinitionNames(const Json::Value& definition,
                                                             int typeIndex) {
    return Names(TypeList(definition, "LightInfo", typeIndex));
}

}  // namespace profiles

namespace profiles {

bool EnsureLightConfig(const std::filesystem::path& profileFolder,
                       const std::filesystem::path& defaultDataFolder) {
    const std::filesystem::path target = profileFolder / std::string(kLightConfigName);
    std::error_code ec;
    // An existing definition ends the work even if some effect files are absent; an error from
    // exists counts as not existing, so the install goes ahead.
    if (std::filesystem::exists(target, ec)) {
        return true;
    }
    const std::filesystem::path source = defaultDataFolder / std::string(kLightConfigName);
    const std::optional<std::string> text = platform::ReadFile(source);
    // Without the default definition nothing is written and false is returned.
    if (!text) {
        return false;
    }
    // The text is parsed only to find the Guids; the file written at the end is this same text,
    // unchanged.
    const Json::Value definition = CJsonFile::Parse(*text).value;
    const Json::Value& lists = json::Get(definition, "LightInfo");
    for (uint32_t type = 0; type < std::min(json::Size(lists), kMaxListEntries); ++type) {
        const Json::Value& modes = json::At(lists, type);
        for (uint32_t i = 0; i < std::min(json::Size(modes), kMaxListEntries); ++i) {
            const std::string guid = json::Text(json::Get(json::At(modes, i), "Guid"));
            const std::string name = guid + std::string(kLightEffectExtension);
            // An entry is skipped when it has no Guid, when Guid plus the effect extension is not
            // a safe file name, or when that effect already exists in the profile folder, so
            // existing effects are never overwritten.
            if (guid.empty() || !platform::IsSafeFileName(name) ||
                std::filesystem::exists(profileFolder / name, ec)) {
                continue;
            }
            // An effect that the default folder lacks is passed over silently; only a failed write
            // stops the install.
            if (const std::optional<std::string> effect =
                    platform::ReadFile(defaultDataFolder / name)) {
                // Without the definition the next start installs the missing effects again.
                if (const platform::Status written =
                        platform::WriteFileAtomic(profileFolder / name, *effect);
                    !written) {
                    platform::Trace("profiles: " + written.error().message);
                    return false;
                }
            }
        }
    }
    // The definition goes last: while it is missing, the next start tries again.
    return platform::WriteFileAtomic(target, *text).ok();
}

}  // namespace profiles
