/*
 * Exercises the platform file layer and the settings store built on it. WriteFileAtomic is the
 * only way these tests put content on disk, and ReadFile, ReadFileHead and ReadJsonFile read it
 * back, so each read check also checks a write. SettingsStore keeps its values in a JSON file
 * under the configuration folder that TempEnv redirects, writing through the same atomic path and
 * reading through the same JSON reader. ScopedWriteFault makes writes fail while it is in scope,
 * and TraceCapture collects trace lines so tests can check what the code reported.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_io.h"
#include "platform/json_document.h"
#include "platform/paths.h"
#include "platform/settings_store.h"
#include "platform/trace.h"
#include "support/fifo_reader.h"
#include "support/temp_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(AtomicWrite, CreatesFoldersAndReplacesContent) {
    testsupport::TempDir dir;
    // Neither a nor b exists yet, so the write has to create both folders first.
    const fs::path file = dir.Path() / "a" / "b" / "profile.Json";
    ASSERT_TRUE(WriteFileAtomic(file, "first"));
    ASSERT_TRUE(WriteFileAtomic(file, "second"));
    EXPECT_EQ(ReadFile(file).value_or(""), "second");
    // A count of one shows that the temporary file used for the write is gone after each
    // replacement.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST(AtomicWrite, FailureHalfwayKeepsTheOldContent) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "data.json";
    ASSERT_TRUE(WriteFileAtomic(file, "old content"));
    {
        // While the fault is in scope the write fails with ENOSPC partway through.
        ScopedWriteFault fault(4);
        Status s = WriteFileAtomic(file, "new content that is longer");
        EXPECT_FALSE(s);
        EXPECT_EQ(s.error().code, ENOSPC);
    }
    EXPECT_EQ(ReadFile(file).value_or(""), "old content");
    // Only data.json remains: the failed attempt left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, KeepsThePermissionsOfTheReplacedFile) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "f";
    ASSERT_TRUE(WriteFileAtomic(file, "x"));
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(WriteFileAtomic(file, "y"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The replacement keeps the old file's 0600 mode instead of taking a default mode for new
    // files.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ReadFile, RefusesWhatIsNotAReadableRegularFileWithinTheLimit) {
    testsupport::TempDir dir;
    ASSERT_TRUE(WriteFileAtomic(dir.Path() / "big", std::string(100, 'x')));
    EXPECT_FALSE(ReadFile(dir.Path() / "missing"));
    EXPECT_FALSE(ReadFile(dir.Path()));
    // The limit is inclusive: a 100-byte file is refused at 99 and read in full at 100.
    EXPECT_FALSE(ReadFile(dir.Path() / "big", 99));
    EXPECT_EQ(ReadFile(dir.Path() / "big", 100)->size(), 100u);
    ASSERT_TRUE(WriteFileAtomic(dir.Path() / "empty", ""));
    // An empty file reads as an empty string, not as a failure; the "?" fallback would show the
    // difference.
    EXPECT_EQ(ReadFile(dir.Path() / "empty").value_or("?"), "");
}

TEST(ReadFile, SpecialFilesAreRefusedAtOnceWithATraceLine) {
    testsupport::TempDir dir;
    const fs::path fifo = dir.Path() / "profile.Json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TraceCapture trace;
    // No process ever writes to the FIFO, so the check is that both reads return anyway, and that
    // the trace says what kind of file it was.
    EXPECT_TRUE(testsupport::EndsWithoutAWriter(fifo, [&] { EXPECT_FALSE(ReadFile(fifo)); }));
    EXPECT_TRUE(
        testsupport::EndsWithoutAWriter(fifo, [&] { EXPECT_FALSE(ReadFileHead(fifo, 16)); }));
    EXPECT_TRUE(trace.Contains("file: " + fifo.string() + " is a FIFO, not a file; not read"));
    EXPECT_FALSE(ReadFile(dir.Path()));
    EXPECT_TRUE(trace.Contains("is a folder"));
    EXPECT_FALSE(ReadFile("/dev/null"));
    EXPECT_TRUE(trace.Contains("/dev/null is a device"));
}

TEST(ReadFile, HeadIsAtMostWhatWasAskedFor) {
    testsupport::TempDir dir;
    ASSERT_TRUE(WriteFileAtomic(dir.Path() / "f", "0123456789"));
    // Gives the first n bytes, or the whole file when it is shorter than n.
    EXPECT_EQ(ReadFileHead(dir.Path() / "f", 4).value_or(""), "0123");
    EXPECT_EQ(ReadFileHead(dir.Path() / "f", 100).value_or(""), "0123456789");
    EXPECT_FALSE(ReadFileHead(dir.Path() / "missing", 4));
}

TEST(StaleTempFiles, OnlyOursOfWritersThatAreGoneAreRemoved) {
    testsupport::TempDir dir;
    const std::string self = std::to_string(::getpid());
    struct Case {
        fs::path file;
        bool removed;
    };
    // Names take the form base.tmp.pid.counter. One folder down is cleaned, while one four folders
    // below the top is not. A name is also kept when its pid is this process, its counter is
    // missing or not all digits, or its base name is empty.
    const Case cases[] = {
        {"registry.json.tmp.99999999.0", true},
        {"keyboard/Profile/a.Json.tmp.99999999.12", true},
        {"keyboard/Profile/deep/er/b.Json.tmp.99999999.1", false},  // below the depth
        {"registry.json.tmp." + self + ".3", false},                // its writer still runs
        {"notes.tmp", false},
        {"x.tmp.99999999", false},
        {"x.tmp.99999999.1a", false},
        {".tmp.99999999.1", false},
    };
    // WriteFileAtomic creates the nested folders these cases need.
    for (const Case& c : cases)
        ASSERT_TRUE(WriteFileAtomic(dir.Path() / c.file, "x"));
    fs::create_directories(dir.Path() / "folder.tmp.99999999.0");
    // Only the first two cases qualify, and the folder with a matching name is kept, since only
    // files are removed.
    EXPECT_EQ(RemoveStaleTempFiles(dir.Path()), 2u);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir.Path() / c.file), !c.removed) << c.file;
    EXPECT_TRUE(fs::exists(dir.Path() / "folder.tmp.99999999.0"));
}

class SettingsStoreTest : public ::testing::Test {
protected:
    // Declared before store, so the store is built inside the temporary environment and its file
    // lands under env.ConfigHome().
    testsupport::TempEnv env;
    SettingsStore store;
};

TEST_F(SettingsStoreTest, LivesInTheConfigFolderAndIsCreatedOnFirstWrite) {
    EXPECT_EQ(store.File(), env.ConfigHome() / "Quillon" / "registry.json");
    // Reading does not create the file; only the first write does.
    EXPECT_FALSE(fs::exists(store.File()));
    EXPECT_FALSE(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"));
    ASSERT_TRUE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 2));
    EXPECT_EQ(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"), 2u);
    // A fresh store reads the value from the file, not from the first store's memory.
    EXPECT_EQ(SettingsStore().GetDword("SOFTWARE\\Quillon", "LANGUAGE"), 2u)
        << "another store instance (or process) sees the value";
}

TEST_F(SettingsStoreTest, ValuesKeepTheirTypesAndKeysStaySeparate) {
    ASSERT_TRUE(store.SetString("SOFTWARE\\Quillon", "Skin", "dark"));
    ASSERT_TRUE(store.SetDword("SOFTWARE\\Other", "Skin", 5));
    EXPECT_EQ(store.GetString("SOFTWARE\\Quillon", "Skin"), "dark");
    // A value stored as a string reads as absent through GetDword, and the same value name under
    // another key is a separate value.
    EXPECT_FALSE(store.GetDword("SOFTWARE\\Quillon", "Skin"));
    EXPECT_FALSE(store.GetString("SOFTWARE\\Other", "Skin"));
    ASSERT_TRUE(store.DeleteValue("SOFTWARE\\Quillon", "Skin"));
    EXPECT_FALSE(store.GetString("SOFTWARE\\Quillon", "Skin"));
    EXPECT_EQ(store.GetDword("SOFTWARE\\Other", "Skin"), 5u);
}

TEST_F(SettingsStoreTest, FailedWriteKeepsTheOldContent) {
    ASSERT_TRUE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 1));
    {
        // A failed save leaves the earlier value in place.
        ScopedWriteFault fault(3);
        EXPECT_FALSE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 7));
    }
    EXPECT_EQ(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"), 1u);
}

TEST_F(SettingsStoreTest, WronglyShapedContentReadsAsAbsentAndIsKeptAside) {
    struct Case {
        const char* content;
        bool keptAside;  // unreadable as a whole, so kept rather than overwritten
    };
    // Content that is not a JSON object makes the whole file unreadable, so it is moved to .bad
    // before the write. A wrongly typed key or a negative value only makes that value absent, and
    // the file is rewritten without a copy.
    const Case cases[] = {{"not json", true},
                          {"[1,2]", true},
                          {"{\"SOFTWARE\\\\Quillon\": 5}", false},
                          {"{\"SOFTWARE\\\\Quillon\": {\"LANGUAGE\": -3}}", false}};
    const std::string aside = store.File().string() + ".bad";
    for (const Case& c : cases) {
        // Cleared each round so an earlier case's copy cannot satisfy this one.
        std::filesystem::remove(aside);
        ASSERT_TRUE(WriteFileAtomic(store.File(), c.content));
        EXPECT_FALSE(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE")) << c.content;
        EXPECT_TRUE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 3)) << c.content;
        EXPECT_EQ(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"), 3u) << c.content;
        EXPECT_EQ(ReadFile(aside).value_or(""), c.keptAside ? c.content : "") << c.content;
    }
}

TEST_F(SettingsStoreTest, EveryUnreadableFileIsKeptAsideUnderANameOfItsOwn) {
    TraceCapture trace;
    for (const char* broken : {"first broken", "second broken", "third broken"}) {
        ASSERT_TRUE(WriteFileAtomic(store.File(), broken));
        ASSERT_TRUE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 1)) << broken;
    }
    const std::string file = store.File().string();
    // Each further broken file goes to the next free name, .bad.1 and then .bad.2, so earlier
    // copies are never overwritten.
    EXPECT_EQ(ReadFile(file + ".bad").value_or(""), "first broken");
    EXPECT_EQ(ReadFile(file + ".bad.1").value_or(""), "second broken");
    EXPECT_EQ(ReadFile(file + ".bad.2").value_or(""), "third broken");
    EXPECT_TRUE(trace.Contains("kept an unreadable settings file aside as " + file + ".bad.2"));
}

TEST_F(SettingsStoreTest, NothingIsWrittenWhenTheBrokenFileCannotBeKeptAside) {
    ASSERT_TRUE(WriteFileAtomic(store.File(), "broken"));
    // Every name it could go to is taken.
    ASSERT_TRUE(WriteFileAtomic(store.File().string() + ".bad", "older"));
    // Filling .bad.1 to .bad.99 as well leaves no name free for the broken file.
    for (int n = 1; n < 100; ++n)
        ASSERT_TRUE(WriteFileAtomic(store.File().string() + ".bad." + std::to_string(n), "older"));
    TraceCapture trace;
    // The store refuses to save instead of overwriting, leaving the broken file and every older
    // copy as they were.
    EXPECT_FALSE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 1));
    EXPECT_EQ(ReadFile(store.File()).value_or(""), "broken");
    EXPECT_EQ(ReadFile(store.File().string() + ".bad").value_or(""), "older");
    EXPECT_FALSE(trace.Contains("kept an unreadable settings file aside"));
    EXPECT_TRUE(trace.Contains("the setting is not saved"));
}

TEST_F(SettingsStoreTest, DeeplyNestedContentReadsAsBrokenAndIsKeptAside) {
    // 2.2 KB of nested arrays: deeper than the JSON reader's stack limit.
    const std::string deep(2200, '[');
    ASSERT_TRUE(WriteFileAtomic(store.File(), deep));
    EXPECT_FALSE(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"));
    ASSERT_TRUE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 9));
    EXPECT_EQ(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"), 9u);
    EXPECT_EQ(ReadFile(store.File().string() + ".bad").value_or(""), deep);
}

TEST_F(SettingsStoreTest, WhatIsWrittenCanBeReadBackAndNothingLarger) {
    // 2u << 20 is 2 MiB, which saves and reads back. A value of kMaxJsonBytes alone would make the
    // file larger than the reader accepts, so it is refused before writing and the file keeps its
    // earlier content.
    const std::string large(2u << 20, 'v');
    ASSERT_TRUE(store.SetString("SOFTWARE\\Quillon", "Large", large));
    EXPECT_EQ(store.GetString("SOFTWARE\\Quillon", "Large"), large);
    TraceCapture trace;
    EXPECT_FALSE(store.SetString("SOFTWARE\\Quillon", "Huge", std::string(kMaxJsonBytes, 'h')));
    EXPECT_TRUE(trace.Contains("more than can be read back"));
    EXPECT_EQ(store.GetString("SOFTWARE\\Quillon", "Large"), large);
    EXPECT_FALSE(store.GetString("SOFTWARE\\Quillon", "Huge"));
}

TEST_F(SettingsStoreTest, AKeyOfTheWrongTypeIsReplacedWithATraceLine) {
    // The key holds an array instead of an object of values; saving replaces it and traces what it
    // held.
    ASSERT_TRUE(WriteFileAtomic(store.File(), "{\"SOFTWARE\\\\Quillon\": [1, 2]}"));
    TraceCapture trace;
    ASSERT_TRUE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 3));
    EXPECT_EQ(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"), 3u);
    EXPECT_TRUE(trace.Contains("settings: key SOFTWARE\\Quillon held no values but"));
}

TEST(JsonDocument, TheOneReaderTellsEveryKindOfFileApart) {
    testsupport::TempDir dir;
    const struct {
        const char* name;
        std::string text;
        JsonState state;
    } cases[] = {
        {"empty", "  \n", JsonState::Empty},
        {"broken", "{", JsonState::Malformed},
        {"deep", std::string(5000, '['), JsonState::Malformed},
        {"deep objects",
         [] {
             std::string t;
             for (int i = 0; i < 2000; ++i)
                 t += "{\"a\":";
             return t;
         }(),
         JsonState::Malformed},
        {"fine", "{\"a\": [1, 2]} // note", JsonState::Parsed},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileAtomic(dir.Path() / c.name, c.text));
        EXPECT_EQ(ReadJsonFile(dir.Path() / c.name).state, c.state) << c.name;
        // Reading from a file and parsing text must classify the same content the same way. A
        // trailing // comment still parses, while 2000 nested objects are malformed just like deep
        // arrays.
        EXPECT_EQ(ParseJson(c.text).state, c.state) << c.name;
    }
    EXPECT_EQ(ReadJsonFile(dir.Path() / "missing").state, JsonState::Missing);
    // A path that is absent is Missing, while a path that exists but is no file, such as a folder,
    // is Unreadable.
    EXPECT_EQ(ReadJsonFile(dir.Path()).state, JsonState::Unreadable);
}

TEST_F(SettingsStoreTest, AFifoInPlaceOfTheFileNeverHoldsTheProgram) {
    ASSERT_TRUE(EnsureFolder(store.File().parent_path()));
    ASSERT_EQ(::mkfifo(store.File().c_str(), 0600), 0);
    TraceCapture trace;
    EXPECT_TRUE(testsupport::EndsWithoutAWriter(store.File(), [&] {
        EXPECT_FALSE(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"));
        // A read with the FIFO in place gives no value, but the save still succeeds, and the value
        // saved is read back afterwards.
        EXPECT_TRUE(store.SetDword("SOFTWARE\\Quillon", "LANGUAGE", 4));
    }));
    EXPECT_TRUE(trace.Contains("is a FIFO"));
    EXPECT_EQ(store.GetDword("SOFTWARE\\Quillon", "LANGUAGE"), 4u);
}

}  // namespace
}  // namespace platform
