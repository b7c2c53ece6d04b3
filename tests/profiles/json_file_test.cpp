/*
 * Tests CJsonFile reading and writing and the json access helpers, using files in a temporary
 * folder. ReadContent classifies a file as missing, unreadable, empty, malformed or parsed, and
 * Read returns null for every state but parsed. Write is checked for its styled output, for
 * leaving the old file and no temporary behind when a write fault hits, and for refusing documents
 * larger than the reader accepts. json::Member and json::Element replace a value of the wrong type
 * and leave a trace line.
 */
#include "profiles/json_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/file_io.h"
#include "platform/json_document.h"
#include "platform/trace.h"
#include "profiles/json_access.h"
#include "support/temp_env.h"

namespace profiles {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes so the styled output can be compared exactly.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(CJsonFile, ReadsMissingEmptyAndMalformedFilesAsNull) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        JsonFileState state;
    };
    // Whitespace alone counts as empty, not malformed, and a // comment is accepted by the parser.
    const Case cases[] = {
        {"missing", nullptr, JsonFileState::kMissing},
        {"folder", nullptr, JsonFileState::kUnreadable},  // made a folder below
        {"empty", "", JsonFileState::kEmpty},
        {"blank", " \n\t ", JsonFileState::kEmpty},
        {"truncated", "{\"Device\":[{\"LightInfo\":", JsonFileState::kMalformed},
        {"garbage", "\x01\x02not json", JsonFileState::kMalformed},
        {"deep", nullptr, JsonFileState::kMalformed},  // filled below
        {"comment", "// kept\n{\"a\": 1}", JsonFileState::kParsed},
    };
    for (const Case& c : cases) {
        const fs::path path = dir.Path() / c.name;
        // The folder and deep cases have no content string and are built here.
        if (std::string(c.name) == "folder") {
            fs::create_directory(path);
        } else if (std::string(c.name) == "deep") {
            // Deeper than the reader's stack limit: it throws inside.
            Put(path, std::string(5000, '[') + std::string(5000, ']'));
        } else if (c.content != nullptr) {
            Put(path, c.content);
        }
        CJsonFile file;
        const JsonFileContent content = file.ReadContent(path);
        EXPECT_EQ(content.state, c.state) << c.name;
        EXPECT_EQ(file.Read(path).isNull(), c.state != JsonFileState::kParsed) << c.name;
    }
}

TEST(CJsonFile, WritesTheStyledForm) {
    testsupport::TempDir dir;
    Json::Value doc(Json::objectValue);
    doc["b"] = 1;
    doc["a"]["x"] = "text";
    doc["a"]["y"] = true;
    doc["list"].append(1);
    doc["list"].append(2);
    doc["objects"].append(Json::Value(Json::objectValue));
    doc["objects"][0]["value"] = -3;
    doc["empty"] = Json::Value(Json::arrayValue);
    doc["none"] = Json::Value();
    const fs::path path = dir.Path() / "styled.Json";
    ASSERT_TRUE(CJsonFile().Write(path, doc));
    // Members come out sorted by key with three-space indents; a short array of scalars stays on
    // one line, while an array of objects is spread out.
    const std::string expected =
        "{\n"
        "   \"a\" : {\n"
        "      \"x\" : \"text\",\n"
        "      \"y\" : true\n"
        "   },\n"
        "   \"b\" : 1,\n"
        "   \"empty\" : [],\n"
        "   \"list\" : [ 1, 2 ],\n"
        "   \"none\" : null,\n"
        "   \"objects\" : [\n"
        "      {\n"
        "         \"value\" : -3\n"
        "      }\n"
        "   ]\n"
        "}\n";
    EXPECT_EQ(Slurp(path), expected);
    EXPECT_EQ(CJsonFile().Read(path), doc);
}

TEST(CJsonFile, FailedWriteLeavesTheOldFile) {
    testsupport::TempDir dir;
    const fs::path path = dir.Path() / "profile.Json";
    Json::Value old(Json::objectValue);
    old["Device"].append(Json::Value(Json::objectValue));
    old["Device"][0]["LightInfo"]["Light"] = 3;
    ASSERT_TRUE(CJsonFile().Write(path, old));
    const std::string before = Slurp(path);

    Json::Value next = old;
    next["Device"][0]["LightInfo"]["Light"] = 4;
    // The 4096-byte padding puts the document far past the 100-byte fault limit.
    next["padding"] = std::string(4096, 'x');
    {
        platform::ScopedWriteFault fault(100);
        EXPECT_FALSE(CJsonFile().Write(path, next));
    }
    EXPECT_EQ(Slurp(path), before);
    // No temporary file is left behind either.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) {
        ++files;
    }
    // Only the original file remains, so the temporary was removed.
    EXPECT_EQ(files, 1u);
}

TEST(CJsonFile, WritesNothingItCouldNotReadBack) {
    testsupport::TempDir dir;
    const fs::path path = dir.Path() / "profile.Json";
    Json::Value small(Json::objectValue);
    small["a"] = 1;
    ASSERT_TRUE(CJsonFile().Write(path, small));
    Json::Value huge(Json::objectValue);
    // The padding alone is kMaxJsonBytes, so with quotes and braces the text exceeds what Read
    // accepts, and Write refuses it.
    huge["padding"] = std::string(platform::kMaxJsonBytes, 'x');
    EXPECT_FALSE(CJsonFile().Write(path, huge));
    EXPECT_EQ(CJsonFile().Read(path), small);
}

TEST(JsonAccess, AMemberOfTheWrongTypeIsReplacedWithATraceLine) {
    Json::Value doc(Json::objectValue);
    doc["Device"] = 5;
    doc["List"] = "text";
    platform::TraceCapture trace;
    // The number 5 is replaced by an object before the member is set, and the string by an array
    // before the element is set.
    json::Member(doc["Device"], "Light") = 1;
    json::Element(doc["List"], 0) = 2;
    EXPECT_EQ(doc["Device"]["Light"], 1);
    EXPECT_EQ(doc["List"][0], 2);
    EXPECT_TRUE(trace.Contains("json: a number stood where an object belongs"));
    EXPECT_TRUE(trace.Contains("json: a string stood where an array belongs"));
}

}  // namespace
}  // namespace profiles
