/*
 * Reads the shipped language list from a JSON file and keeps the user's choice as a numeric id in
 * a settings store. Each call to Languages, Entry or GetSavedLanguageIndex reads and parses the
 * file afresh. An entry that fails validation stays in the list as an empty slot, so list
 * positions remain the language indices the window uses.
 */
#include "app/language_settings.h"

#include <json/json.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/json_document.h"
#include "platform/trace.h"

namespace app {

namespace {

// Any state other than Parsed, a missing file included, gives nothing.
std::optional<Json::Value> ReadJson(const std::filesystem::path& file) {
    platform::JsonDocument doc = platform::ReadJsonFile(file);
    if (doc.state != platform::JsonState::Parsed)
        return std::nullopt;
    return std::move(doc.value);
}

std::optional<LanguageEntry> ReadEntry(const Json::Value& item) {
    if (!item.isObject())
        return std::nullopt;
    const Json::Value& id = item["Language_ID"];
    const Json::Value& name = item["Language_name"];
    const Json::Value& file = item["Language_file"];
    const Json::Value& text = item["Language_text"];
    // The id has to pass isUInt and both name and file have to be strings; a missing or non-string
    // Language_text falls back to the name.
    if (!id.isIntegral() || !id.isUInt() || !name.isString() || !file.isString())
        return std::nullopt;
    LanguageEntry entry;
    entry.id = id.asUInt();
    entry.name = name.asString();
    entry.file = file.asString();
    entry.text = text.isString() ? text.asString() : entry.name;
    // Checked after the copy, so empty strings are refused just like missing ones.
    if (entry.name.empty() || entry.file.empty())
        return std::nullopt;
    return entry;
}

}  // namespace

LanguageSettings::LanguageSettings(std::filesystem::path languageConfig,
                                   platform::SettingsStore store)
    : m_config(std::move(languageConfig)), m_store(std::move(store)) {}

std::vector<std::optional<LanguageEntry>> LanguageSettings::Languages() const {
    std::vector<std::optional<LanguageEntry>> list;
    std::optional<Json::Value> root = ReadJson(m_config);
    if (!root || !root->isObject())
        return list;
    const Json::Value& languages = (*root)["Language"];
    if (!languages.isArray())
        return list;
    for (const Json::Value& item : languages)
        list.push_back(ReadEntry(item));
    return list;
}

// A negative or past-the-end index gives nothing, and so does an index whose entry is a broken
// slot.
std::optional<LanguageEntry> LanguageSettings::Entry(int index) const {
    if (index < 0)
        return std::nullopt;
    const auto list = Languages();
    if (static_cast<size_t>(index) >= list.size())
        return std::nullopt;
    return list[static_cast<size_t>(index)];
}

uint32_t LanguageIdOfLocale(std::string_view locale) {
    // Only the prefix counts, so "zh_TW" and plain "zh" also give the Chinese id; an empty locale
    // gives the default.
    return locale.starts_with("zh") ? kChineseLanguageId : kDefaultLanguageId;
}

std::string UserMessagesLocale() {
    // The first variable that is set and non-empty wins, so an empty LC_ALL is passed over in
    // favour of LC_MESSAGES; none set gives an empty string.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

int LanguageSettings::GetSavedLanguageIndex() const {
    // The locale fallback applies only when the store has no readable value. A saved id that is
    // missing from the list gives index 0, and so does one whose only match is a broken slot.
    const uint32_t saved = m_store.GetDword(kLanguageKey, kLanguageValue)
                               .value_or(LanguageIdOfLocale(UserMessagesLocale()));
    const auto list = Languages();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] && list[i]->id == saved)
            return static_cast<int>(i);
    }
    return 0;
}

platform::Status LanguageSettings::SaveLanguageId(uint32_t id) {
    // The status is returned so callers may react to it; a failure is traced with the store's
    // error message.
    platform::Status status = m_store.SetDword(kLanguageKey, kLanguageValue, id);
    if (status)
        platform::Trace("写成功！");
    else
        platform::Trace("language: cannot save the choice: " + status.error().message);
    return status;
}

}  // namespace app
