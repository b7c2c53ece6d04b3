#pragma once

// The one reader of JSON documents, for every JSON file the program keeps.
// It never throws (jsoncpp throws on nesting deeper than its stack limit),
// never waits on a special file and reads at most kMaxJsonBytes, which is
// also the most any of our writers puts into a file, so whatever we write
// can be read back.

#include <json/value.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

inline constexpr size_t kMaxJsonBytes = 16u << 20;

enum class JsonState {
    Missing,     // no such file
    Unreadable,  // there, but not readable as a file (not a regular file, too large, refused)
    Empty,       // nothing but white space
    Malformed,   // content that does not parse (nesting too deep included)
    Parsed,
};

struct JsonDocument {
    Json::Value value;  // null unless parsed
    JsonState state = JsonState::Missing;
    std::string error;  // why it did not parse
};

enum class JsonComments { Drop, Keep };

JsonDocument ParseJson(std::string_view text, JsonComments comments = JsonComments::Drop);
JsonDocument ReadJsonFile(const std::filesystem::path& path,
                          JsonComments comments = JsonComments::Drop);

// Text above kMaxJsonBytes could not be read back: writers refuse it.
Status CheckJsonSize(std::string_view text, const std::filesystem::path& path);

}  // namespace platform
