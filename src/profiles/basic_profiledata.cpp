/*
 * Reads and writes one device's entry in a JSON profile file, whose "Device" array holds one
 * object per device index. m_document (main) or m_auxDocument (aux) holds the entry for
 * m_deviceIndex while it is edited. A load falls back to the default profile's entry and writes it
 * back into the file. A save re-reads the file, sets it aside under a .corrupt name if its
 * contents can't take the entry, then replaces only this device's slot. Getters decode sections of
 * the entry into records and cache them; setters encode records into the in-memory entry, which
 * Save or SaveAux then write.
 */
#include "profiles/basic_profiledata.h"

#include <string>
#include <system_error>

#include "platform/paths.h"
#include "platform/trace.h"
#include "profiles/json_access.h"
#include "profiles/profile_paths.h"

namespace profiles {

namespace fs = std::filesystem;

namespace {

// Turns any JSON truthiness (a boolean or a nonzero number) into 0 or 1.
uint8_t Flag(const Json::Value& value) {
    return json::Bool(value) ? 1 : 0;
}

// A missing or non-array KeyList gives an empty list, and at most kMaxKeyPositions entries are
// read. A non-object element reads as 0 for all three codes. Each code is unpacked together with
// its position index.
std::vector<KeyAssignEntry> ReadKeyList(const Json::Value& entry) {
    const Json::Value& keys = json::Get(entry, "KeyList");
    const uint32_t count = std::min(json::Size(keys), kMaxKeyPositions);
    std::vector<KeyAssignEntry> list;
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Json::Value& key = json::At(keys, i);
        const auto position = static_cast<uint16_t>(i);
        list.push_back(KeyAssignEntry{
            .fn = KeyCode::Unpack(json::Int(json::Get(key, "FnAssignment")), position),
            .normal = KeyCode::Unpack(json::Int(json::Get(key, "Assignment")), position),
            .defaultCode =
                KeyCode::Unpack(json::Int(json::Get(key, "DefaultAssignment")), position),
        });
    }
    return list;
}

// Only Assignment and FnAssignment are written; a DefaultAssignment already in the file stays as
// it is. Element grows the array and AsObject replaces a non-object slot, so a 3-entry list
// written to an empty entry creates three objects. File elements beyond the list's length are left
// untouched.
void WriteKeyList(Json::Value& entry, const std::vector<KeyAssignEntry>& list) {
    Json::Value& keys = json::Member(entry, "KeyList");
    const auto count = static_cast<uint32_t>(std::min<size_t>(list.size(), kMaxKeyPositions));
    for (uint32_t i = 0; i < count; ++i) {
        Json::Value& key = json::AsObject(json::Element(keys, i));
        key["Assignment"] = Json::Int64(list[i].normal.Packed());
        key["FnAssignment"] = Json::Int64(list[i].fn.Packed());
    }
}

}  // namespace

// Returns a copy of Device[deviceIndex], or null when the document, the array or that slot is
// missing or the slot is not an object. A negative index cast to uint64_t is far out of range and
// also gives null.
Json::Value DeviceEntry(const Json::Value& document, int deviceIndex) {
    const Json::Value& entry =
        json::At(json::Get(document, "Device"), static_cast<uint64_t>(deviceIndex));
    return entry.isObject() ? entry : Json::Value();
}

// True when writing this device's entry would lose or misread what the file holds: it is
// unreadable or malformed, its top level is not an object, Device is not an array, or this
// device's slot is neither null nor an object. A missing or empty file, or one without Device, is
// fine, because the write simply creates the missing parts.
bool HoldsUnusableProfile(const JsonFileContent& content, int deviceIndex) {
    switch (content.state) {
        case JsonFileState::kMissing:
        case JsonFileState::kEmpty:
            return false;
        case JsonFileState::kUnreadable:
        case JsonFileState::kMalformed:
            return true;
        case JsonFileState::kParsed:
            break;
    }
    const Json::Value& document = content.value;
    if (!document.isObject()) {
        return true;
    }
    const Json::Value& devices = json::Get(document, "Device");
    if (devices.isNull()) {
        return false;
    }
    if (!devices.isArray()) {
        return true;
    }
    // Only the slot this write replaces is checked. A bad slot at another index does not make the
    // file unusable.
    const Json::Value& entry = json::At(devices, static_cast<uint64_t>(deviceIndex));
    return !entry.isNull() && !entry.isObject();
}

// Renames the file to path.corrupt, or to path.corrupt.1 through path.corrupt.999 when earlier
// names are taken, and returns the new name. For example, with profile.json.corrupt and
// profile.json.corrupt.1 present, the file becomes profile.json.corrupt.2. symlink_status counts a
// symlink itself, even a dangling one, as a taken name.
platform::Result<fs::path> SetAside(const fs::path& path) {
    std::error_code ec;
    for (int n = 0; n < 1000; ++n) {
        fs::path aside = path;
        aside += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        if (fs::exists(fs::symlink_status(aside, ec))) {
            continue;
        }
        fs::rename(path, aside, ec);
        if (ec) {
            return platform::Error{"cannot keep " + path.string() + " aside: " + ec.message(),
                                   ec.value()};
        }
        platform::Trace("profiles: unusable " + path.string() + " kept as " + aside.string());
        return aside;
    }
    return platform::Error{"no free name to keep " + path.string() + " aside", EEXIST};
}

// --- files ---------------------------------------------------------------

platform::Status CBasicProfiledata::Save() {
    // Writes m_document as this device's entry into m_profilePath, with every check
    // WriteDeviceEntry makes.
    return WriteDeviceEntry(m_document, m_profilePath);
}

// Read-modify-write: the whole file is re-read so that other devices' entries and other top-level
// members survive, and only Device[m_deviceIndex] is replaced. With index 2 and a Device array of
// one element, Element grows the array to three and leaves index 1 null.
platform::Status CBasicProfiledata::WriteDeviceEntry(const Json::Value& entry,
                                                     const fs::path& path) {
    if (path.empty()) {
        return platform::Error{"no profile file", ENOENT};
    }
    // This is checked before the file is read, so the default profile is never set aside or
    // rewritten, even when its contents look unusable.
    if (IsDefaultProfile(path)) {
        return platform::Error{"the default profile is never written", EPERM};
    }
    const JsonFileContent content = m_jsonFile.ReadContent(path);
    if (HoldsUnusableProfile(content, m_deviceIndex)) {
        const auto aside = SetAside(path);
        // If the file cannot be moved aside, the write is abandoned rather than overwriting
        // contents that were not kept.
        if (!aside) {
            return aside.error();
        }
    }
    // After a set-aside, the parsed value is still reused when it is an object (for example, when
    // Device was not an array). Element then replaces Device with an empty array, and the old
    // value survives only in the set-aside copy. Otherwise the write starts from an empty object.
    Json::Value document =
        content.value.isObject() ? content.value : Json::Value(Json::objectValue);
    json::Element(document["Device"], static_cast<uint32_t>(m_deviceIndex)) = entry;
    return m_jsonFile.Write(path, document);
}

// Writes m_auxDocument into the given path, at the same device index as the main entry.
platform::Status CBasicProfiledata::SaveAux(const fs::path& path) {
    return WriteDeviceEntry(m_auxDocument, path);
}

// Replaces the file's whole content with the document as given. Unlike WriteDeviceEntry, it
// neither refuses the default profile nor sets an unusable file aside.
platform::Status CBasicProfiledata::WriteDocument(const Json::Value& document,
                                                  const fs::path& path) {
    return m_jsonFile.Write(path, document);
}

void CBasicProfiledata::SetProfilePath(const fs::path& path) {
    // An empty path is ignored, and the previous one stays.
    if (!path.empty()) {
        m_profilePath = path;
    }
}

void CBasicProfiledata::SetDefaultProfilePath(const fs::path& path) {
    if (!path.empty()) {
        m_defaultProfilePath = path;
    }
}

void CBasicProfiledata::SetDeviceIndex(int index) {
    // An index outside 0 to kMaxDeviceIndex is ignored, and the previous index stays.
    if (index >= 0 && index <= kMaxDeviceIndex) {
        m_deviceIndex = index;
    }
}

// First compares the files on disk, which catches links and different spellings of one file. When
// a path can't be resolved, equivalent returns false, and the lexical comparison still catches a
// default path that is not on disk.
bool CBasicProfiledata::IsDefaultProfile(const fs::path& path) const {
    if (m_defaultProfilePath.empty()) {
        return false;
    }
    std::error_code ec;
    if (fs::equivalent(path, m_defaultProfilePath, ec)) {
        return true;
    }
    return path.lexically_normal() == m_defaultProfilePath.lexically_normal();
}

Json::Value CBasicProfiledata::LoadProfile(const fs::path& path) {
    return LoadInto(path, m_document);
}

Json::Value CBasicProfiledata::LoadAuxProfile(const fs::path& path) {
    return LoadInto(path, m_auxDocument);
}

// Fills target with this device's entry from path; if there is none, it takes the default
// profile's entry for the same index. It returns a copy of target.
Json::Value CBasicProfiledata::LoadInto(const fs::path& path, Json::Value& target) {
    target = DeviceEntry(m_jsonFile.Read(path), m_deviceIndex);
    if (target.isNull()) {
        target = DeviceEntry(m_jsonFile.Read(m_defaultProfilePath), m_deviceIndex);
        // The file gets the default entry now, so it holds the device from
        // here on; WriteDeviceEntry keeps anything unusable aside first.
        if (!path.empty() && !IsDefaultProfile(path)) {
            // The entry still serves this session; the next load tries the write again.
            if (const platform::Status written = WriteDeviceEntry(target, path); !written) {
                platform::Trace("profiles: cannot give " + path.string() +
                                " the default entry: " + written.error().message);
            }
        }
    }
    return target;
}

// --- lighting --------------------------------------------------------------

LightModeRecord CBasicProfiledata::GetLightInfo() {
    // A missing or non-object LightInfo yields m_fallbackLightInfo, which is also cached as the
    // current light info.
    const Json::Value& info = json::Get(m_document, "LightInfo");
    if (!info.isObject()) {
        m_lightInfo = m_fallbackLightInfo;
        return m_lightInfo;
    }
    LightModeRecord r;
    r.selectItem = json::U8(json::Get(info, "SelectItem"));
    r.brightness = json::U8(json::Get(info, "Light"));
    r.speed = json::U8(json::Get(info, "Speed"));
    r.direction = json::U8(json::Get(info, "Fx"));
    r.multiColour = Flag(json::Get(info, "MultiColor"));
    r.red = json::U8(json::Get(info, "Red"));
    r.green = json::U8(json::Get(info, "Green"));
    r.blue = json::U8(json::Get(info, "Blue"));
    r.zzccLedMode = json::U8(json::Get(info, "ZZCCLedMode"));
    r.customGroup = json::U8(json::Get(info, "CustomGroup"));
    r.oldLedMode = json::U8(json::Get(info, "OldLedmode"));
    // These keys must match SetLightInfo's spelling letter for letter. A mismatched key reads as
    // whatever json::U8 makes of null.
    r.voiceLedModeSwitch = json::U8(json::Get(info, "byVoiceLedmodeSwith"));
    r.voiceLedMode = json::U8(json::Get(info, "byVoiceLedmode"));
    r.voiceSensitivity = json::U8(json::Get(info, "byVoiceSensitivity"));
    m_lightInfo = r;
    return r;
}

// Replaces the whole LightInfo object, so any member other than these fourteen is dropped. Nothing
// reaches the file until Save.
void CBasicProfiledata::SetLightInfo(const LightModeRecord& r) {
    Json::Value info(Json::objectValue);
    info["SelectItem"] = r.selectItem;
    info["Light"] = r.brightness;
    info["Speed"] = r.speed;
    info["Fx"] = r.direction;
    info["MultiColor"] = r.multiColour;
    info["Red"] = r.red;
    info["Green"] = r.green;
    info["Blue"] = r.blue;
    info["ZZCCLedMode"] = r.zzccLedMode;
    info["CustomGroup"] = r.customGroup;
    info["OldLedmode"] = r.oldLedMode;
    info["byVoiceLedmodeSwith"] = r.voiceLedModeSwitch;
    info["byVoiceLedmode"] = r.voiceLedMode;
    info["byVoiceSensitivity"] = r.voiceSensitivity;
    json::Member(m_document, "LightInfo") = std::move(info);
    m_lightInfo = r;
}

// Unlike GetLightInfo, a missing section gives a default-constructed record, not a fallback, and
// that default is cached too.
AudioLightRecord CBasicProfiledata::GetAudioLightInfo() {
    const Json::Value& info = json::Get(m_document, "AudioLightInfo");
    AudioLightRecord r;
    if (info.isObject()) {
        r.audioMode = json::U8(json::Get(info, "AudioMode"));
        r.backgroundRed = json::U8(json::Get(info, "BkColorR"));
        r.backgroundGreen = json::U8(json::Get(info, "BkColorG"));
        r.backgroundBlue = json::U8(json::Get(info, "BkColorB"));
        r.foregroundRed = json::U8(json::Get(info, "FgColorR"));
        r.foregroundGreen = json::U8(json::Get(info, "FgColorG"));
        r.foregroundBlue = json::U8(json::Get(info, "FgColorB"));
        r.sevenColour = Flag(json::Get(info, "7ColorFlags"));
        r.colourType = Flag(json::Get(info, "ColorTypeFlags"));
    }
    m_audioLightInfo = r;
    return r;
}

void CBasicProfiledata::SetAudioLightInfo(const AudioLightRecord& r) {
    Json::Value info(Json::objectValue);
    info["AudioMode"] = r.audioMode;
    info["BkColorR"] = r.backgroundRed;
    info["BkColorG"] = r.backgroundGreen;
    info["BkColorB"] = r.backgroundBlue;
    info["FgColorR"] = r.foregroundRed;
    info["FgColorG"] = r.foregroundGreen;
    info["FgColorB"] = r.foregroundBlue;
    info["7ColorFlags"] = r.sevenColour;
    info["ColorTypeFlags"] = r.colourType;
    json::Member(m_document, "AudioLightInfo") = std::move(info);
    m_audioLightInfo = r;
}

// Returns one record per element, up to kMaxLightListEntries. A non-object element keeps the
// record's default values, including present. A readable element gets present = 1, so callers can
// tell the two apart.
std::vector<LightModeRecord> CBasicProfiledata::GetLightList() {
    const Json::Value& lights = json::Get(m_document, "LightList");
    const uint32_t count = std::min(json::Size(lights), kMaxLightListEntries);
    std::vector<LightModeRecord> list;
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Json::Value& light = json::At(lights, i);
        LightModeRecord r;
        if (light.isObject()) {
            r.selectItem = json::U8(json::Get(light, "LEDREGMode"));
            r.brightness = json::U8(json::Get(light, "LEDBrightness"));
            r.speed = json::U8(json::Get(light, "LEDSpeed"));
            // Here direction passes through Flag, so any nonzero value becomes 1. GetLightInfo
            // keeps Fx as a full byte.
            r.direction = Flag(json::Get(light, "LEDDirection"));
            r.multiColour = Flag(json::Get(light, "LEDMultiColor"));
            r.red = json::U8(json::Get(light, "red"));
            r.green = json::U8(json::Get(light, "green"));
            r.blue = json::U8(json::Get(light, "blue"));
            r.present = 1;
        }
        list.push_back(r);
    }
    m_lightList = list;
    return list;
}

void CBasicProfiledata::SetLightConfigPath(const fs::path& path) {
    m_lightConfigPath = path;
}

// The folder is kept because GetLightEffectList looks for effect files beside the definition file.
Json::Value CBasicProfiledata::LoadLightConfig(const fs::path& path) {
    m_lightDefinition = m_jsonFile.Read(path);
    m_lightDefinitionFolder = path.parent_path();
    return m_lightDefinition;
}

// -1 means no override: GetLightEffectList then uses the device index to pick the definition list.
void CBasicProfiledata::SetLightDefinitionIndex(int index) {
    if (index >= -1 && index <= kMaxDeviceIndex) {
        m_lightDefinitionIndex = index;
    }
}

// The selected mode counts the built-in modes first, so the user-defined index is selectItem minus
// m_builtInLightModes. With 10 built-in modes and selectItem 12, it reads
// LightInfo[listIndex][2].Guid and loads that Guid plus kLightEffectExtension from the definition
// folder. It uses m_lightInfo, so GetLightInfo or SetLightInfo must run first.
std::vector<LightEffectStep> CBasicProfiledata::GetLightEffectList() {
    m_lightEffects.clear();
    const int item = static_cast<int>(m_lightInfo.selectItem) - m_builtInLightModes;
    // A built-in mode (a negative item) or no loaded definition gives an empty list.
    if (m_lightDefinition.isNull() || item < 0) {
        return m_lightEffects;
    }
    const int listIndex = m_lightDefinitionIndex >= 0 ? m_lightDefinitionIndex : m_deviceIndex;
    const Json::Value& modes =
        json::At(json::Get(m_lightDefinition, "LightInfo"), static_cast<uint64_t>(listIndex));
    const std::string guid =
        json::Text(json::Get(json::At(modes, static_cast<uint64_t>(item)), "Guid"));
    const std::string fileName = guid + std::string(kLightEffectExtension);
    // The Guid names a file beside the definition file; anything that is not a
    // plain name could reach files elsewhere.
    if (guid.empty() || !platform::IsSafeFileName(fileName)) {
        return m_lightEffects;
    }
    // A value read without an LEDEffectList array yields an empty list. At most kMaxEffectSteps
    // steps are read.
    const Json::Value effect = m_jsonFile.Read(m_lightDefinitionFolder / fileName);
    const Json::Value& steps = json::Get(effect, "LEDEffectList");
    const uint32_t count = std::min(json::Size(steps), kMaxEffectSteps);
    m_lightEffects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Json::Value& step = json::At(steps, i);
        LightEffectStep s;
        s.mode = json::U8(json::Get(step, "LEDREGMode"));
        s.direction = json::U8(json::Get(step, "LEDDirection"));
        s.brightness = json::U8(json::Get(step, "LEDBrightness"));
        s.speed = json::U8(json::Get(step, "LEDSpeed"));
        s.multiColour = json::U8(json::Get(step, "LEDMultiColor"));
        s.red = json::U8(json::Get(step, "red"));
        s.green = json::U8(json::Get(step, "green"));
        s.blue = json::U8(json::Get(step, "blue"));
        // Time and Cyle are narrowed to 32 bits by a plain cast, so values outside the int32 range
        // wrap.
        s.time = static_cast<int32_t>(json::Int(json::Get(step, "Time")));
        s.cycle = static_cast<int32_t>(json::Int(json::Get(step, "Cyle")));
        m_lightEffects.push_back(s);
    }
    return m_lightEffects;
}

// --- keys ------------------------------------------------------------------

std::vector<KeyAssignEntry> CBasicProfiledata::GetKeyList() {
    m_keyList = ReadKeyList(m_document);
    return m_keyList;
}

// The cache takes the whole list, but the document keeps only the first kMaxKeyPositions entries.
// m_keyList can therefore hold more than a reload returns.
void CBasicProfiledata::SetKeyList(const std::vector<KeyAssignEntry>& list) {
    WriteKeyList(m_document, list);
    m_keyList = list;
}

std::vector<KeyAssignEntry> CBasicProfiledata::GetAuxKeyList() {
    m_auxKeyList = ReadKeyList(m_auxDocument);
    return m_auxKeyList;
}

void CBasicProfiledata::SetAuxKeyList(const std::vector<KeyAssignEntry>& list) {
    WriteKeyList(m_auxDocument, list);
    m_auxKeyList = list;
}

}  // namespace profiles
