#include "profiles/profile_list.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <utility>

#include "platform/paths.h"
#include "platform/trace.h"
#include "profiles/profile_paths.h"

namespace profiles {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kList = "profilelist";
constexpr std::string_view kSelect = "profileselect";
constexpr std::string_view kName = "profilename";
constexpr std::string_view kId = "profileUUID";
constexpr std::string_view kIsLink = "profileislink";
constexpr std::string_view kLinkName = "profilelinkmame";
constexpr std::string_view kDevice = "Device";

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool Blank(std::string_view name) {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// One millisecond later, carried into the seconds, minutes and on.
platform::LocalTime NextMillisecond(platform::LocalTime t) {
    if (++t.millisecond < 1000)
        return t;
    t.millisecond = 0;
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second + 1;
    tm.tm_isdst = -1;
    std::mktime(&tm);
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

Json::Value Entry(const std::string& name, const std::string& id) {
    Json::Value e(Json::objectValue);
    e[std::string(kName)] = name;
    e[std::string(kId)] = id;
    e[std::string(kIsLink)] = 0;
    e[std::string(kLinkName)] = "";
    return e;
}

// Whatever a profile file holds, as a profile document: an object.
Json::Value AsProfile(Json::Value doc) {
    return doc.isObject() ? std::move(doc) : Json::Value(Json::objectValue);
}

}  // namespace

ProfileList::ProfileList(fs::path folder, fs::path defaultProfile, platform::LocalTimeSource clock)
    : m_folder(std::move(folder)),
      m_defaultProfile(std::move(defaultProfile)),
      m_clock(std::move(clock)) {}

fs::path ProfileList::ListPath() const {
    return m_folder / std::string(kProfileListName);
}

Json::Value ProfileList::ReadList() const {
    Json::Value doc = m_json.Read(ListPath());
    return doc.isObject() ? doc : Json::Value(Json::objectValue);
}

void ProfileList::TakeList(const Json::Value& doc) {
    m_entries.clear();
    const Json::Value& list = doc[std::string(kList)];
    if (list.isArray()) {
        for (const Json::Value& e : list) {
            if (!e.isObject())
                continue;
            const Json::Value& name = e[std::string(kName)];
            const Json::Value& id = e[std::string(kId)];
            m_entries.push_back({name.isString() ? name.asString() : std::string(),
                                 id.isString() ? id.asString() : std::string()});
        }
    }
    // A hand-edited selection outside the list falls back into it.
    const Json::Value& select = doc[std::string(kSelect)];
    const Json::Int64 stored = select.isIntegral() ? select.asInt64() : 0;
    m_selected = m_entries.empty() ? 0
                                   : static_cast<size_t>(std::clamp<Json::Int64>(
                                         stored, 0, Json::Int64(m_entries.size()) - 1));
}

// Callers may go on without the result: the failure is traced here, the list in
// memory stays right for this session, and the next change writes it whole again.
platform::Status ProfileList::WriteList(Json::Value doc) {
    Json::Value list(Json::arrayValue);
    for (const ProfileEntry& e : m_entries)
        list.append(Entry(e.name, e.id));
    doc[std::string(kList)] = list;
    doc[std::string(kSelect)] = static_cast<Json::UInt64>(m_selected);
    platform::Status written = m_json.Write(ListPath(), doc);
    if (!written)
        platform::Trace("profiles: the profile list was not written: " + written.error().message);
    return written;
}

std::string ProfileList::NewId() const {
    platform::LocalTime t = m_clock();
    std::string id = platform::FormatTimeId(t);
    // Two profiles made in one millisecond still get two ids (and two files).
    auto taken = [&](const std::string& candidate) {
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [&](const ProfileEntry& e) { return e.id == candidate; });
    };
    while (taken(id)) {
        t = NextMillisecond(t);
        id = platform::FormatTimeId(t);
    }
    return id;
}

std::optional<fs::path> ProfileList::FileOf(size_t index) const {
    if (index >= m_entries.size())
        return std::nullopt;
    // The id comes from a file anyone can edit: it must name one file here.
    const std::string& id = m_entries[index].id;
    if (id.empty() || id.find("..") != std::string::npos)
        return std::nullopt;
    const std::string file = id + std::string(kProfileExtension);
    if (!platform::IsSafeFileName(file))
        return std::nullopt;
    return m_folder / file;
}

bool ProfileList::NameTaken(std::string_view name, std::optional<size_t> except) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (except && *except == i)
            continue;
        if (SameNoCase(m_entries[i].name, name))
            return true;
    }
    return false;
}

// Callers may go on without the result: the failure is traced here, and a listed
// profile without its file gets the default entry when it is first loaded.
platform::Status ProfileList::WriteProfile(Json::Value doc, const std::string& name,
                                           const std::string& id) const {
    doc = AsProfile(std::move(doc));
    doc[std::string(kName)] = name;
    doc[std::string(kId)] = id;
    const std::string file = id + std::string(kProfileExtension);
    if (!platform::IsSafeFileName(file))
        return platform::Error{"profile id '" + id + "' is not a file name"};
    platform::Status written = m_json.Write(m_folder / file, doc);
    if (!written)
        platform::Trace("profiles: profile " + id + " was not written: " + written.error().message);
    return written;
}

void ProfileList::Load() {
    const Json::Value doc = ReadList();
    TakeList(doc);
    if (!m_entries.empty())
        return;
    const std::string id = NewId();
    m_entries.push_back({std::string(kFirstProfileName), id});
    m_selected = 0;
    static_cast<void>(WriteList(doc));  // traced; see WriteList
    static_cast<void>(WriteProfile(m_json.Read(m_defaultProfile), std::string(kFirstProfileName),
                                   id));  // traced; see WriteProfile
}

void ProfileList::Select(size_t index) {
    Json::Value doc = ReadList();
    TakeList(doc);
    if (m_entries.empty())
        return;
    m_selected = std::min(index, m_entries.size() - 1);
    static_cast<void>(WriteList(doc));  // traced; see WriteList
}

std::optional<size_t> ProfileList::Append(Json::Value profile, const std::string& name,
                                          const std::string& id) {
    // The file first, then the list: a profile is listed only once its file
    // is there, and a list that cannot be written takes the file back.
    if (!WriteProfile(std::move(profile), name, id))
        return std::nullopt;
    Json::Value doc = ReadList();
    TakeList(doc);
    m_entries.push_back({name, id});
    if (!WriteList(doc)) {
        m_entries.pop_back();
        std::error_code ec;
        fs::remove(m_folder / (id + std::string(kProfileExtension)), ec);
        return std::nullopt;
    }
    return m_entries.size() - 1;
}

std::optional<size_t> ProfileList::New() {
    TakeList(ReadList());
    if (m_entries.size() >= kMaxNewProfiles)
        return std::nullopt;
    int n = 1;
    while (NameTaken("profile" + std::to_string(n)))
        ++n;
    // The new profile is not the one in use: the stored selection stays, so
    // that the next start comes back to the profile the device holds.
    return Append(m_json.Read(m_defaultProfile), "profile" + std::to_string(n), NewId());
}

std::optional<size_t> ProfileList::Copy(size_t source) {
    TakeList(ReadList());
    if (source >= m_entries.size())
        return std::nullopt;
    std::string name = m_entries[source].name + " copy";
    while (NameTaken(name))
        name += " copy";
    const std::optional<fs::path> from = FileOf(source);
    return Append(from ? m_json.Read(*from) : Json::Value(), name, NewId());
}

platform::Result<size_t> ProfileList::Import(const fs::path& path) {
    Json::Value doc = m_json.Read(path);
    // Only a profile is taken: an object that names itself and has an id, as
    // every exported profile does. Anything else (an array, a number, a cut
    // or emptied file) is refused with nothing written.
    const auto named = [&doc](std::string_view key) {
        return doc.isObject() && doc[std::string(key)].isString();
    };
    if (!named(kName) || !named(kId))
        return platform::Error{"'" + path.string() + "' does not hold a profile"};
    if (doc.isObject() && doc.isMember(std::string(kDevice)) &&
        !doc[std::string(kDevice)].isArray())
        return platform::Error{"'" + path.string() + "' holds no device list"};
    TakeList(ReadList());
    std::string name = path.stem().string();
    for (int k = 1; NameTaken(name); ++k)
        name += "(" + std::to_string(k) + ")";
    const std::optional<size_t> index = Append(std::move(doc), name, NewId());
    if (!index)
        return platform::Error{"the imported profile could not be written"};
    // A device that loaded with no profile chosen left its settings here.
    std::error_code ec;
    fs::remove(m_folder / std::string(kProfileExtension), ec);
    return *index;
}

platform::Status ProfileList::Export(size_t index, const fs::path& path) const {
    const std::optional<fs::path> file = FileOf(index);
    if (!file)
        return platform::Error{"no such profile"};
    const Json::Value doc = m_json.Read(*file);
    if (doc.isNull())
        return platform::Error{"the profile's file '" + file->string() + "' cannot be read"};
    return m_json.Write(path, doc);
}

std::optional<size_t> ProfileList::Delete(size_t index) {
    Json::Value doc = ReadList();
    TakeList(doc);
    if (m_entries.size() <= 1 || index >= m_entries.size())
        return std::nullopt;
    const std::optional<fs::path> file = FileOf(index);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    m_selected = index == 0 ? 0 : index - 1;
    if (file) {
        std::error_code ec;
        fs::remove(*file, ec);
    }
    static_cast<void>(WriteList(doc));  // traced; see WriteList
    return m_selected;
}

platform::Status ProfileList::Reset(size_t index, const std::vector<std::string>& keepMembers) {
    TakeList(ReadList());
    const std::optional<fs::path> file = FileOf(index);
    if (!file)
        return platform::Error{"no such profile"};
    Json::Value doc = AsProfile(m_json.Read(m_defaultProfile));
    if (!keepMembers.empty()) {
        const Json::Value old = m_json.Read(*file);
        const Json::Value& oldDevice = old.isObject() ? old[std::string(kDevice)] : Json::Value();
        Json::Value& device = doc[std::string(kDevice)];
        if (oldDevice.isArray() && !oldDevice.empty() && oldDevice[0].isObject() &&
            device.isArray() && !device.empty() && device[0].isObject()) {
            for (const std::string& member : keepMembers)
                device[0][member] = oldDevice[0][member];
        }
    }
    return WriteProfile(doc, m_entries[index].name, m_entries[index].id);
}

RenameResult ProfileList::Rename(size_t index, std::string_view name) {
    if (Blank(name))
        return RenameResult::Blank;
    Json::Value doc = ReadList();
    TakeList(doc);
    if (index >= m_entries.size() || NameTaken(name, index))
        return RenameResult::NameTaken;
    const std::string before = m_entries[index].name;
    m_entries[index].name = name;
    if (!WriteList(doc)) {
        m_entries[index].name = before;
        return RenameResult::NotWritten;
    }
    if (const std::optional<fs::path> file = FileOf(index)) {
        Json::Value profile = m_json.Read(*file);
        if (profile.isObject()) {
            profile[std::string(kName)] = std::string(name);
            // Write traces a failure; the list, which the page shows, has the new name.
            static_cast<void>(m_json.Write(*file, profile));
        }
    }
    return RenameResult::Done;
}

}  // namespace profiles
