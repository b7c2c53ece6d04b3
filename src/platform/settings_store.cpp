/*
 * Keeps settings in a JSON file as an object of sections, one per key, each holding named string
 * or unsigned values. There is no cache: every read loads and parses the whole file again, and
 * every change loads it, edits the tree, checks its size and rewrites it atomically through
 * Modify. A file that is present but not a JSON object reads as empty. Before the first write over
 * it, it is moved aside with a ".bad" suffix so its contents are kept.
 */
#include "platform/settings_store.h"

#include <json/json.h>

#include <memory>
#include <sstream>
#include <system_error>

#include "platform/file_io.h"
#include "platform/json_document.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace platform {

namespace {

// The document, or an empty object when the file is missing; `malformed`
// tells a broken file (or something else in its place) from a missing one.
Json::Value Load(const std::filesystem::path& file, bool* malformed) {
    // A missing file gives malformed = false and a file that parses as an array gives true; both
    // return an empty object.
    JsonDocument doc = ReadJsonFile(file);
    *malformed = doc.state != JsonState::Missing &&
                 (doc.state != JsonState::Parsed || !doc.value.isObject());
    if (doc.state != JsonState::Parsed || !doc.value.isObject()) {
        return Json::Value(Json::objectValue);
    }
    return std::move(doc.value);
}

const Json::Value* Find(const Json::Value& root, const std::string& key, const std::string& name) {
    // Returns null when the section is absent or is not an object, so a section holding a plain
    // value reads as having no names. The pointer refers into `root` and is valid only while
    // `root` lives.
    const Json::Value* section = root.find(key.data(), key.data() + key.size());
    if (section == nullptr || !section->isObject()) {
        return nullptr;
    }
    return section->find(name.data(), name.data() + name.size());
}

Json::Value& Section(Json::Value& root, const std::string& key) {
    // operator[] adds the key as null when absent. A null is replaced quietly; any other value is
    // traced (its first 40 characters) and then overwritten.
    Json::Value& section = root[key];
    if (!section.isObject()) {
        if (!section.isNull()) {
            Trace("settings: key " + key + " held no values but " +
                  Json::writeString(Json::StreamWriterBuilder(), section).substr(0, 40) +
                  "; replaced");
        }
        section = Json::Value(Json::objectValue);
    }
    return section;
}

template <class Change>
Status Modify(const std::filesystem::path& file, Change change) {
    bool malformed = false;
    Json::Value root = Load(file, &malformed);
    // Setting the bad file aside first means the rewrite below cannot destroy its contents. If
    // moving it fails, the change is abandoned.
    if (malformed) {
        // Keep the broken file aside rather than losing whatever it held; when
        // that fails, write nothing over it.
        Result<std::filesystem::path> aside = SetAside(file, ".bad");
        if (!aside) {
            Trace("settings: " + aside.error().message + "; the setting is not saved");
            return aside.error();
        }
        Trace("settings: kept an unreadable settings file aside as " + aside->string());
    }
    // The change is applied to the in-memory tree only; nothing reaches the disk until the size
    // check passes.
    change(root);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "   ";
    const std::string text = Json::writeString(writer, root) + "\n";
    if (Status fits = CheckJsonSize(text, file); !fits) {
        Trace("settings: " + fits.error().message + "; the setting is not saved");
        return fits;
    }
    // The whole file is rewritten on every change, even when the change left the tree as it was.
    return WriteFileAtomic(file, text);
}

}  // namespace

SettingsStore::SettingsStore() : m_file(ConfigFolder() / "registry.json") {}

SettingsStore::SettingsStore(std::filesystem::path file) : m_file(std::move(file)) {}

std::optional<std::string> SettingsStore::GetString(const std::string& key,
                                                    const std::string& name) const {
    bool malformed = false;
    // `malformed` is ignored on reads: a broken file reads as holding no values, and it is left
    // where it is.
    const Json::Value root = Load(m_file, &malformed);
    const Json::Value* v = Find(root, key, name);
    if (v == nullptr || !v->isString()) {
        return std::nullopt;
    }
    return v->asString();
}

std::optional<uint32_t> SettingsStore::GetDword(const std::string& key,
                                                const std::string& name) const {
    bool malformed = false;
    const Json::Value root = Load(m_file, &malformed);
    const Json::Value* v = Find(root, key, name);
    // Values that isUInt refuses, such as strings or negative numbers, read as absent rather than
    // as an error.
    if (v == nullptr || !v->isUInt()) {
        return std::nullopt;
    }
    return v->asUInt();
}

Status SettingsStore::SetString(const std::string& key, const std::string& name,
                                const std::string& value) {
    return Modify(m_file, [&](Json::Value& root) { Section(root, key)[name] = value; });
}

Status SettingsStore::SetDword(const std::string& key, const std::string& name, uint32_t value) {
    return Modify(m_file, [&](Json::Value& root) { Section(root, key)[name] = value; });
}

Status SettingsStore::DeleteValue(const std::string& key, const std::string& name) {
    return Modify(m_file, [&](Json::Value& root) {
        // isMember is checked before root[key] so a missing section is not created. The file is
        // still rewritten through Modify even when nothing was removed.
        if (root.isMember(key) && root[key].isObject()) {
            root[key].removeMember(name);
        }
    });
}

}  // namespace platform
