/*
 * Keeps one device kind's macros as a JSON index (a "MacroInfo" array of MacroName and Guid pairs)
 * plus one event file per macro, named by its id. No method caches anything: each one calls List
 * to read the index from disk, changes the vector and writes the whole document back through
 * IndexDocument, so a macro's number is simply its place in that array. Append is the shared path
 * for Add and Import, and it gets a fresh id from NewId, which consults the injected clock and the
 * folder. The free functions at the end move key assignments, whose parameter 1 is such a place,
 * when a macro leaves the list.
 */
#include "macros/macro_store.h"

#include <algorithm>
#include <cctype>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "profiles/json_access.h"
#include "profiles/json_file.h"

namespace macros {

namespace {

namespace fs = std::filesystem;
namespace json = profiles::json;

// The sizes are compared first, so the byte-wise loop never reads past b. Each byte goes through
// unsigned char because std::tolower on a negative char is undefined. "Fire" and "FIRE" match;
// bytes outside ASCII are compared as the C locale maps them.
bool SameNameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Case is ignored and the whole list is searched, so Rename refuses "fire" for the macro already
// called "Fire", because its own entry counts.
bool NameTaken(const std::vector<MacroInfo>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const MacroInfo& m) { return SameNameNoCase(m.name, name); });
}

// all_of over an empty range is true, so "" counts as blank just like "  \t".
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// The array is written in the vector's order, and key assignments refer to macros by that order,
// so it must be kept as the list was read.
Json::Value IndexDocument(const std::vector<MacroInfo>& list) {
    Json::Value doc(Json::objectValue);
    Json::Value& info = doc["MacroInfo"];
    info = Json::Value(Json::arrayValue);
    for (const MacroInfo& m : list) {
        Json::Value element(Json::objectValue);
        element["MacroName"] = m.name;
        element["Guid"] = m.id;
        info.append(element);
    }
    return doc;
}

// Called with no events, this builds a document with an empty "Events" array. Export falls back to
// it, and IsMacroDocument accepts it, so such a file imports again.
Json::Value EventDocument(const MacroInfo& macro, std::span<const MacroEvent> events) {
    Json::Value doc(Json::objectValue);
    Json::Value& list = doc["Events"];
    list = Json::Value(Json::arrayValue);
    for (const MacroEvent& e : events)
        list.append(e.ToJson());
    doc["Guid"] = macro.id;
    doc["MacroName"] = macro.name;
    doc["Version"] = kEventFileVersion;
    return doc;
}

// Whether a document may stand as a macro's event file.
bool IsMacroDocument(const Json::Value& doc) {
    // Only an object can carry "Events"; a top-level array or scalar fails. A null "Events" passes
    // as well as an array, and any other type makes Import refuse the file.
    if (!doc.isObject())
        return false;
    const Json::Value& events = json::Get(doc, "Events");
    return events.isNull() || events.isArray();
}

}  // namespace

// The clock is injected so that NewId can be driven by a fixed time source instead of
// LocalTimeNow.
MacroStore::MacroStore(fs::path folder, platform::LocalTimeSource now)
    : m_folder(std::move(folder)), m_now(std::move(now)) {}

std::vector<MacroInfo> MacroStore::List() const {
    // The index is read on every call, with no cache, so each operation sees the last write,
    // whoever made it.
    const Json::Value doc = profiles::CJsonFile().Read(m_folder / kIndexFileName);
    const Json::Value& info = json::Get(doc, "MacroInfo");
    std::vector<MacroInfo> list;
    for (uint32_t i = 0; i < json::Size(info); ++i) {
        const Json::Value& element = json::At(info, i);
        list.push_back(
            {json::Text(json::Get(element, "MacroName")), json::Text(json::Get(element, "Guid"))});
    }
    return list;
}

std::vector<std::string> MacroStore::Names() const {
    std::vector<std::string> names;
    // List returns a temporary, so the names are moved out of it, not copied.
    for (MacroInfo& macro : List())
        names.push_back(std::move(macro.name));
    return names;
}

std::optional<fs::path> MacroStore::EventFile(const MacroInfo& macro) const {
    const std::string file = macro.id + std::string(kEventFileExtension);
    // An empty id would give the bare name ".mac", so it is refused outright. Any other id whose
    // file name IsSafeFileName rejects also yields nothing, and each caller then skips reading,
    // writing or deleting.
    if (macro.id.empty() || !platform::IsSafeFileName(file))
        return std::nullopt;
    return m_folder / file;
}

// An id must be free both in the index and on disk: a stray "<id>.mac" left by an earlier Delete
// would otherwise be adopted as the new macro's steps.
std::string MacroStore::NewId(const std::vector<MacroInfo>& taken) const {
    // Two macros made within one millisecond would share an event file: the
    // later one takes the next free millisecond.
    platform::LocalTime time = m_now();
    for (;;) {
        std::string id = platform::FormatTimeId(time);
        const bool used =
            std::any_of(taken.begin(), taken.end(), [&](const MacroInfo& m) { return m.id == id; });
        if (!used && !fs::exists(m_folder / (id + std::string(kEventFileExtension))))
            return id;
        ++time.millisecond;
    }
}

// The limit is checked again here, on a fresh read, because Add and Import each read the list
// before building the name. Only the index is written; the event file first appears when
// SaveEvents or Import writes it, and until then EventsOf reads the macro as empty.
std::optional<MacroInfo> MacroStore::Append(std::string name) {
    std::vector<MacroInfo> list = List();
    if (list.size() >= kMaxMacros)
        return std::nullopt;
    MacroInfo macro{std::move(name), NewId(list)};
    list.push_back(macro);
    if (platform::Status saved =
            profiles::CJsonFile().Write(m_folder / kIndexFileName, IndexDocument(list));
        !saved) {
        platform::Trace("MACROS cannot write the macro list: " + saved.error().message);
        return std::nullopt;
    }
    return macro;
}

// The smallest free number wins: with macro_1 and macro_3 present, n stops at 2. A "Macro_1" also
// blocks 1, because the comparison ignores case.
std::optional<MacroInfo> MacroStore::Add() {
    const std::vector<MacroInfo> list = List();
    if (list.size() >= kMaxMacros)
        return std::nullopt;
    int n = 1;
    while (NameTaken(list, "macro_" + std::to_string(n)))
        ++n;
    return Append("macro_" + std::to_string(n));
}

std::optional<MacroInfo> MacroStore::Import(const fs::path& source) {
    const std::vector<MacroInfo> list = List();
    if (list.size() >= kMaxMacros)
        return std::nullopt;
    // The read is capped at kMaxImportBytes before any parsing, so an oversized file is refused
    // without being loaded whole.
    const std::optional<std::string> text = platform::ReadFile(source, kMaxImportBytes);
    if (!text) {
        platform::Trace("MACROS cannot read " + source.string());
        return std::nullopt;
    }
    const profiles::JsonFileContent content = profiles::CJsonFile::Parse(*text);
    if (content.state != profiles::JsonFileState::kParsed || !IsMacroDocument(content.value)) {
        platform::Trace("MACROS " + source.string() + " holds no macro");
        return std::nullopt;
    }
    // Named after the file; "fire" taken gives "fire_1", then "fire_1_2".
    std::string name = source.stem().string();
    for (int suffix = 1; NameTaken(list, name); ++suffix)
        name += "_" + std::to_string(suffix);
    // The index is written before the event file, so that the id exists in the list; a failed copy
    // below is undone by removing that entry again.
    std::optional<MacroInfo> macro = Append(std::move(name));
    if (!macro)
        return std::nullopt;
    const std::optional<fs::path> file = EventFile(*macro);
    // The source text is copied verbatim, not re-serialized, so its own Guid and MacroName stay as
    // they were. EventsOf only reads "Events", so they do no harm.
    if (platform::Status copied = file ? platform::WriteFileAtomic(*file, *text)
                                       : platform::Status(platform::Error{"no file name"});
        !copied) {
        platform::Trace("MACROS cannot keep the imported macro: " + copied.error().message);
        std::vector<MacroInfo> back = List();
        // The entry is removed only while it is still the last one and equal to the one just
        // added, so a list changed in between is not cut wrongly.
        if (!back.empty() && back.back() == *macro)
            back.pop_back();
        // Best effort: Write traces its own failure, and the import has failed already.
        (void)profiles::CJsonFile().Write(m_folder / kIndexFileName, IndexDocument(back));
        return std::nullopt;
    }
    return macro;
}

platform::Status MacroStore::Export(size_t index, const fs::path& target) const {
    const std::vector<MacroInfo> list = List();
    if (index >= list.size())
        return platform::Error{"no macro at that place"};
    const MacroInfo& macro = list[index];
    const std::optional<fs::path> file = EventFile(macro);
    std::optional<std::string> text;
    // A missing event file and a failed read both fall through to the empty document below, so
    // Export only fails when the target cannot be written.
    if (file && fs::exists(*file))
        text = platform::ReadFile(*file);
    if (!text)
        text = profiles::CJsonFile::StyledText(EventDocument(macro, {}));
    return platform::WriteFileAtomic(target, *text);
}

RenameResult MacroStore::Rename(size_t index, std::string_view newName) {
    std::vector<MacroInfo> list = List();
    if (index >= list.size())
        return RenameResult::NoMacro;
    // The checks run in this order, so a blank name for a missing index reports NoMacro, not
    // Blank.
    if (IsBlank(newName))
        return RenameResult::Blank;
    if (NameTaken(list, newName))
        return RenameResult::Taken;
    // Only the name changes; the id, and with it the event file, stays the same.
    list[index].name = std::string(newName);
    if (!profiles::CJsonFile().Write(m_folder / kIndexFileName, IndexDocument(list)))
        return RenameResult::NotSaved;
    return RenameResult::Renamed;
}

bool MacroStore::Delete(size_t index) {
    std::vector<MacroInfo> list = List();
    if (index >= list.size())
        return false;
    const MacroInfo gone = list[index];
    list.erase(list.begin() + static_cast<ptrdiff_t>(index));
    // The index is written first: if that fails, Delete returns false with nothing changed and the
    // event file still in place.
    if (platform::Status saved =
            profiles::CJsonFile().Write(m_folder / kIndexFileName, IndexDocument(list));
        !saved) {
        platform::Trace("MACROS cannot write the macro list: " + saved.error().message);
        return false;
    }
    // The list no longer names it; a file left behind harms nothing.
    if (const std::optional<fs::path> file = EventFile(gone)) {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing, and the failure is
        // ignored.
        fs::remove(*file, ec);
    }
    return true;
}

std::vector<MacroEvent> MacroStore::EventsOf(const MacroInfo& macro) const {
    std::vector<MacroEvent> events;
    const std::optional<fs::path> file = EventFile(macro);
    // An id that names no file gives an empty macro, just like one that was never saved.
    if (!file)
        return events;
    const Json::Value doc = profiles::CJsonFile().Read(*file);
    const Json::Value& list = json::Get(doc, "Events");
    for (uint32_t i = 0; i < json::Size(list); ++i)
        events.push_back(MacroEvent::FromJson(json::At(list, i)));
    return events;
}

std::vector<MacroEvent> MacroStore::Events(size_t index) const {
    const std::vector<MacroInfo> list = List();
    return index < list.size() ? EventsOf(list[index]) : std::vector<MacroEvent>{};
}

std::optional<std::vector<std::vector<MacroEvent>>> MacroStore::EventsAt(
    std::span<const uint8_t> places) const {
    const std::vector<MacroInfo> list = List();
    // An empty index returns nothing rather than a row of empty macros, so a caller can tell "no
    // macros at all" from macros without steps.
    if (list.empty())
        return std::nullopt;
    std::vector<std::vector<MacroEvent>> events;
    events.reserve(places.size());
    // Places are bytes, so 0 to 255. A place past the end, say 7 in a list of 5, adds an empty
    // step list and keeps the result aligned with `places`.
    for (const uint8_t place : places)
        events.push_back(place < list.size() ? EventsOf(list[place]) : std::vector<MacroEvent>{});
    return events;
}

MacroStore::DeviceImage MacroStore::ImageAt(std::span<const uint8_t> places,
                                            size_t capacity) const {
    const std::optional<std::vector<std::vector<MacroEvent>>> found = EventsAt(places);
    if (!found)
        return {};
    std::vector<size_t> counts;
    counts.reserve(found->size());
    for (const std::vector<MacroEvent>& events : *found)
        counts.push_back(events.size());
    // The length is worked out from the step counts alone and checked against the capacity, so no
    // image is built for a device it would not fit.
    if (const int over = MacroOverflow(MacroImageLength(counts), capacity); over > 0)
        return {std::nullopt, over};
    std::optional<std::vector<uint8_t>> image = BuildMacroImage(*found);
    if (!image)
        return {std::nullopt, -1};
    return {std::move(image), 0};
}

platform::Status MacroStore::SaveEvents(size_t index, std::span<const MacroEvent> events) {
    const std::vector<MacroInfo> list = List();
    if (index >= list.size())
        return platform::Error{"no macro at that place"};
    const std::optional<fs::path> file = EventFile(list[index]);
    if (!file)
        return platform::Error{"the macro's id names no file: " + list[index].id};
    // The file is rewritten whole, carrying the macro's current id and name from the index beside
    // the events.
    return profiles::CJsonFile().Write(*file, EventDocument(list[index], events));
}

namespace {

bool IsMacroKey(const profiles::KeyCode& code) {
    // Both the plain and the repeat macro key types count.
    return code.type == kMacroKeyType || code.type == kMacroKeyTypeRepeat;
}

// Returns whether the code changed. Deleting macro 2: a key on 2 takes the fallback, but keeps its
// own position; a key on 5 becomes 4; a key on 1 is left alone.
bool Renumber(profiles::KeyCode& code, const profiles::KeyCode& fallback, size_t deleted) {
    if (!IsMacroKey(code))
        return false;
    if (code.param1 == deleted) {
        const uint16_t position = code.position;
        code = fallback;
        code.position = position;
        return true;
    }
    if (code.param1 > deleted) {
        --code.param1;
        return true;
    }
    return false;
}

}  // namespace

// The Fn layer is visited only when fnLayerToo is set. Both layers fall back to the same
// defaultCode.
bool RenumberMacroKeys(std::span<profiles::KeyAssignEntry> keys, size_t deleted, bool fnLayerToo) {
    bool changed = false;
    for (profiles::KeyAssignEntry& key : keys) {
        changed |= Renumber(key.normal, key.defaultCode, deleted);
        if (fnLayerToo)
            changed |= Renumber(key.fn, key.defaultCode, deleted);
    }
    return changed;
}

// The Fn layer counts only when fnLayerToo is set, as in RenumberMacroKeys.
bool AnyKeyOnMacro(std::span<const profiles::KeyAssignEntry> keys, size_t index, bool fnLayerToo) {
    return std::any_of(keys.begin(), keys.end(), [&](const profiles::KeyAssignEntry& key) {
        return (IsMacroKey(key.normal) && key.normal.param1 == index) ||
               (fnLayerToo && IsMacroKey(key.fn) && key.fn.param1 == index);
    });
}

}  // namespace macros
