/*
 * Reads, parses and writes JSON files for profiles, keeping comments when parsing. A helper
 * translates the platform document states into JsonFileState. Reads trace unreadable or malformed
 * files, and writes pass a size check before an atomic file write.
 */
#include "profiles/json_file.h"

#include <json/writer.h>

#include "platform/file_io.h"
#include "platform/json_document.h"
#include "platform/trace.h"

namespace profiles {

namespace {

// Only the Parsed state moves a value out of the document; every other state leaves the content's
// value as it was constructed.
JsonFileContent FromDocument(platform::JsonDocument doc) {
    JsonFileContent content;
    switch (doc.state) {
        case platform::JsonState::Missing:
            content.state = JsonFileState::kMissing;
            break;
        case platform::JsonState::Unreadable:
            content.state = JsonFileState::kUnreadable;
            break;
        case platform::JsonState::Empty:
            content.state = JsonFileState::kEmpty;
            break;
        case platform::JsonState::Malformed:
            content.state = JsonFileState::kMalformed;
            break;
        case platform::JsonState::Parsed:
            content.state = JsonFileState::kParsed;
            content.value = std::move(doc.value);
            break;
    }
    return content;
}

}  // namespace

JsonFileContent CJsonFile::Parse(std::string_view text) {
    return FromDocument(platform::ParseJson(text, platform::JsonComments::Keep));
}

// Missing and Empty files come back without a trace; only Unreadable and Malformed ones are traced
// with their path.
JsonFileContent CJsonFile::ReadContent(const std::filesystem::path& path) const {
    JsonFileContent content =
        FromDocument(platform::ReadJsonFile(path, platform::JsonComments::Keep));
    if (content.state == JsonFileState::kUnreadable) {
        platform::Trace("json: cannot read " + path.string());
    } else if (content.state == JsonFileState::kMalformed) {
        platform::Trace("json: malformed " + path.string());
    }
    return content;
}

// Drops the state, so a caller cannot tell a missing file from a malformed one here.
Json::Value CJsonFile::Read(const std::filesystem::path& path) const {
    return ReadContent(path).value;
}

std::string CJsonFile::StyledText(const Json::Value& value) {
    // StyledWriter already ends its text with the one newline the file carries.
    Json::StyledWriter writer;
    return writer.write(value);
}

platform::Status CJsonFile::Write(const std::filesystem::path& path,
                                  const Json::Value& value) const {
    const std::string text = StyledText(value);
    platform::Status status = platform::CheckJsonSize(text, path);
    // The atomic write runs only when the size check passed; a failure from either step is traced
    // once below and returned.
    if (status)
        status = platform::WriteFileAtomic(path, text);
    if (!status) {
        platform::Trace("json: " + status.error().message);
    }
    return status;
}

}  // namespace profiles
