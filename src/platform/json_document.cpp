/*
 * Turns JSON text or a file into a JsonDocument whose state tells apart a missing file, an
 * unreadable one, blank text, text that fails to parse and a parsed value. ReadJsonFile reads at
 * most kMaxJsonBytes and hands the text to ParseJson, which catches reader exceptions so callers
 * see Malformed instead; CheckJsonSize lets writers refuse text above that same limit.
 */
#include "platform/json_document.h"

#include <json/reader.h>

#include <exception>
#include <memory>
#include <system_error>

#include "platform/file_io.h"

namespace platform {

namespace {

bool IsBlank(std::string_view text) {
    // Only space, tab, CR and LF count as blank; an empty string is blank too, because
    // find_first_not_of then returns npos.
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

JsonDocument ParseJson(std::string_view text, JsonComments comments) {
    JsonDocument doc;
    if (IsBlank(text)) {
        doc.state = JsonState::Empty;
        return doc;
    }
    Json::CharReaderBuilder builder;
    builder["collectComments"] = comments == JsonComments::Keep;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    bool parsed = false;
    try {
        // The reader throws instead of reporting for some inputs (nesting
        // deeper than its stack limit).
        parsed = reader->parse(text.data(), text.data() + text.size(), &value, &doc.error);
    } catch (const std::exception& e) {
        doc.error = e.what();
    }
    if (!parsed) {
        doc.state = JsonState::Malformed;
        return doc;
    }
    doc.value = std::move(value);
    doc.state = JsonState::Parsed;
    return doc;
}

JsonDocument ReadJsonFile(const std::filesystem::path& path, JsonComments comments) {
    const std::optional<std::string> text = ReadFile(path, kMaxJsonBytes);
    if (!text) {
        JsonDocument doc;
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as present and becomes
        // Unreadable; if no status can be taken, exists is false and the state stays Missing.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
            doc.state = JsonState::Unreadable;
        }
        return doc;
    }
    return ParseJson(*text, comments);
}

Status CheckJsonSize(std::string_view text, const std::filesystem::path& path) {
    if (text.size() > kMaxJsonBytes) {
        return Error{path.string() + " would hold " + std::to_string(text.size()) +
                         " bytes, more than can be read back",
                     EFBIG};
    }
    return {};
}

}  // namespace platform
