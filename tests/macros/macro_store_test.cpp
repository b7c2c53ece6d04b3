// The macro files and the device's macro image: bytes written out by hand,
// the store's operations on a temporary folder, and what hostile or broken
// files do to it.

#include "macros/macro_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/file_io.h"
#include "profiles/json_file.h"
#include "support/temp_env.h"

namespace macros {
namespace {

namespace fs = std::filesystem;

MacroEvent Step(const char* action, uint8_t type, uint8_t button, uint16_t delay) {
    // The aggregate order is action, button, type, delay, so the parameters are reordered here.
    return MacroEvent{action, button, type, delay};
}

TEST(MacroImage, TwoMacrosByteForByte) {
    // "a" down (HID 0x04), 20 ms; left button press, 300 ms; move left 5, 0 ms.
    const std::vector<std::vector<MacroEvent>> macros = {
        {Step("down", 10, 0x04, 20), Step("down", 1, 0x01, 300), Step("down", 4, 5, 0)},
        {},
    };
    // The image has a 16-byte header (magic, 16-bit length, 16-bit count, 10 reserved bytes), then
    // one 16-bit offset per macro, then each record as a 32-bit event count plus 4 bytes per
    // event. Here the first record starts at 16 + 2 × 2 = 20, the second at 20 + 4 + 3 × 4 = 36,
    // and the whole image is 36 + 4 = 40 bytes.
    const std::optional<std::vector<uint8_t>> image = BuildMacroImage(macros);
    ASSERT_TRUE(image);
    // Each event is its delay low byte first, then the type with 0x80 added for a press (10
    // becomes 0x8A), then the button. So 300 ms becomes 0x2C, 0x01.
    const std::vector<uint8_t> expected = {
        0xAA, 0x55, 0x28, 0x00, 0x02, 0x00,              // magic, length 40, two macros
        0,    0,    0,    0,    0,    0,    0, 0, 0, 0,  // reserved
        0x14, 0x00, 0x24, 0x00,                          // records at 20 and 36
        0x03, 0x00, 0x00, 0x00,                          // three events
        0x14, 0x00, 0x8A, 0x04,                          // 20 ms, key down, A
        0x2C, 0x01, 0x81, 0x01,                          // 300 ms, left button down
        0x00, 0x00, 0x84, 0x05,                          // 0 ms, move left, 5
        0x00, 0x00, 0x00, 0x00,                          // no events
    };
    EXPECT_EQ(*image, expected);
    // The length comes from event counts alone: {3, 0} gives 40, and no macros gives just the
    // 16-byte header.
    EXPECT_EQ(MacroImageLength(std::vector<size_t>{3, 0}), 40u);
    EXPECT_EQ(MacroImageLength({}), 16u);
}

TEST(MacroImage, EventsAndOverflow) {
    struct Case {
        MacroEvent event;
        std::array<uint8_t, 4> bytes;
    };
    // Only the exact action "down" sets the 0x80 bit. "Down" and "" encode as releases, so type 9
    // stays 0x09, and the delay 0x1234 goes out as 0x34, 0x12.
    const Case cases[] = {
        {Step("down", 1, 0x01, 0), {0x00, 0x00, 0x81, 0x01}},
        {Step("up", 1, 0x01, 0x1234), {0x34, 0x12, 0x01, 0x01}},
        {Step("Down", 9, 0x80, 65535), {0xFF, 0xFF, 0x09, 0x80}},  // only "down" presses
        {Step("", 5, 0xFF, 1), {0x01, 0x00, 0x05, 0xFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeMacroEvent(c.event), c.bytes) << c.event.action;

    struct Fit {
        size_t length, capacity;
        int overflow;
    };
    // MacroOverflow is 0 while the length fits, up to and including equality. Past that the shown
    // pairs apply: 129 over 128 gives 1, 132 gives 2, and 140 with no capacity gives 36.
    for (const Fit& f : {Fit{100, 128, 0}, Fit{128, 128, 0}, Fit{129, 128, 1}, Fit{132, 128, 2},
                         Fit{140, 0, 36}}) {
        EXPECT_EQ(MacroOverflow(f.length, f.capacity), f.overflow) << f.length;
    }
    // An image whose length would not fit its 16-bit length field is refused.
    std::vector<std::vector<MacroEvent>> huge(1, std::vector<MacroEvent>(20000));
    EXPECT_FALSE(BuildMacroImage(huge));
}

TEST(MacroEventFile, DelaysButtonsAndTypesReadWithinRange) {
    struct Case {
        const char* json;
        uint16_t delay;
        uint8_t button;
        uint8_t type;
    };
    // The delay is read from a number, or from text by its leading digits ("12ms" is 12, "x12" is
    // 0). It clamps at 65535 even for a 20-digit string and takes negatives as 0. Button clamps
    // 300 to 255 and Type -1 gives 0. Values of the wrong JSON type, and a document that is not an
    // object, give 0.
    const Case cases[] = {
        {R"({"Action":"down","Button":4,"Type":10,"Delay":0})", 0, 4, 10},
        {R"({"Action":"down","Button":4,"Type":10,"Delay":"0"})", 0, 4, 10},
        {R"({"Delay":"70000"})", 65535, 0, 0},
        {R"({"Delay":"65534"})", 65534, 0, 0},
        {R"({"Delay":"12ms"})", 12, 0, 0},
        {R"({"Delay":"x12"})", 0, 0, 0},
        {R"({"Delay":"99999999999999999999"})", 65535, 0, 0},
        {R"({"Delay":-5,"Button":300,"Type":-1})", 0, 255, 0},
        {R"({"Delay":[1],"Button":"7","Type":{}})", 0, 0, 0},
        {R"([1,2,3])", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const profiles::JsonFileContent doc = profiles::CJsonFile::Parse(c.json);
        const MacroEvent e = MacroEvent::FromJson(doc.value);
        EXPECT_EQ(e.delayMs, c.delay) << c.json;
        EXPECT_EQ(e.button, c.button) << c.json;
        EXPECT_EQ(e.type, c.type) << c.json;
    }
    // Written back, the delay is text.
    const Json::Value element = Step("down", 10, 4, 7).ToJson();
    // ToJson writes the delay as a string, and FromJson reads it back to the same event.
    EXPECT_EQ(element["Delay"], Json::Value("7"));
    EXPECT_EQ(MacroEvent::FromJson(element), Step("down", 10, 4, 7));
}

class MacroStoreTest : public ::testing::Test {
protected:
    MacroStore Store() {
        // Each call makes a fresh store on the folder. The clock lambda returns the fixture's time
        // when it is called, so changing time before an Add changes the new id.
        return MacroStore(folder, [this] { return time; });
    }
    std::vector<std::string> Names() {
        // A fresh store reads the index from disk, so the names show what was written, not what
        // one store holds in memory.
        std::vector<std::string> names;
        for (const MacroInfo& m : Store().List())
            names.push_back(m.name);
        return names;
    }
    std::string Read(const fs::path& path) { return platform::ReadFile(path).value_or("<none>"); }
    fs::path Index() const { return folder / "macro.config"; }
    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    testsupport::TempDir dir;
    fs::path folder = dir.Path() / "keyboard";
    // The fields run from year to millisecond; ids join them with underscores, with the
    // millisecond in three digits.
    platform::LocalTime time{2024, 3, 5, 14, 7, 9, 42};
};

TEST_F(MacroStoreTest, AddTakesTheSmallestFreeNumberAndAnIdOfItsMoment) {
    MacroStore store = Store();
    const std::optional<MacroInfo> first = store.Add();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "macro_1");
    EXPECT_EQ(first->id, "2024_03_05_14_07_09_042");
    const Json::Value index = profiles::CJsonFile().Read(Index());
    EXPECT_EQ(index["MacroInfo"][0]["MacroName"], Json::Value("macro_1"));
    EXPECT_EQ(index["MacroInfo"][0]["Guid"], Json::Value("2024_03_05_14_07_09_042"));
    EXPECT_FALSE(fs::exists(folder / "2024_03_05_14_07_09_042.mac"));  // nothing saved yet

    // Within the same millisecond the next macro still gets an id of its own.
    const std::optional<MacroInfo> second = store.Add();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "macro_2");
    EXPECT_NE(second->id, first->id);

    // Deleting macro_1 frees its number. The next Add is named macro_1 again but goes at the end
    // of the list, and the new second gives it a new id.
    EXPECT_TRUE(store.Delete(0));
    time.second = 10;
    ASSERT_TRUE(store.Add());
    EXPECT_EQ(Names(), (std::vector<std::string>{"macro_2", "macro_1"}));
}

TEST_F(MacroStoreTest, AFullStoreRefusesAddAndImportAndChangesNothing) {
    MacroStore store = Store();
    for (size_t i = 0; i < kMaxMacros; ++i) {
        // Each Add gets its own millisecond, so all the ids differ.
        time.millisecond = static_cast<int>(i);
        ASSERT_TRUE(store.Add()) << i;
    }
    const fs::path source = dir.Path() / "fire.mac";
    Write(source, R"({"Events":[]})");
    const std::string before = Read(Index());
    EXPECT_FALSE(store.Add());
    EXPECT_FALSE(store.Import(source));
    EXPECT_EQ(Read(Index()), before);
    // Only the index file is in the folder: Add writes no events file, and the refused import
    // copied none.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(MacroStoreTest, ImportedNamesFollowTheFileAndDodgeTakenOnes) {
    MacroStore store = Store();
    // The lambda writes the source file and yields its path in place.
    ASSERT_TRUE(store.Import([&] {
        Write(dir.Path() / "in" / "fire.mac",
              R"({"Events":[{"Action":"down","Type":10,"Button":9,"Delay":"5"}]})");
        return dir.Path() / "in" / "fire.mac";
    }()));
    const fs::path upper = dir.Path() / "Fire.mac";
    Write(upper, R"({"Events":[],"Version":64})");
    time.millisecond = 100;
    // The stem "Fire" clashes with "fire" ignoring case, so "_1" is added. The next import clashes
    // with "Fire_1" and becomes "Fire_1_2", with the suffix added to the candidate that clashed.
    EXPECT_EQ(store.Import(upper)->name, "Fire_1");
    time.millisecond = 200;
    EXPECT_EQ(store.Import(upper)->name, "Fire_1_2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"fire", "Fire_1", "Fire_1_2"}));
    // The file came over unchanged.
    EXPECT_EQ(store.Events(0), (std::vector<MacroEvent>{Step("down", 10, 9, 5)}));
    // The imported events file equals the source byte for byte.
    EXPECT_EQ(Read(*store.EventFile(store.List()[1])), Read(upper));
}

TEST_F(MacroStoreTest, ImportRefusesWhatIsNoMacroBeforeWritingAnything) {
    MacroStore store = Store();
    ASSERT_TRUE(store.Add());
    const std::string before = Read(Index());
    // Each of these files is not an object, not valid JSON, empty, or has Events that is not an
    // array. All are refused, and nothing is written.
    const std::pair<const char*, const char*> files[] = {
        {"array.mac", "[1,2,3]"},
        {"number.mac", "42"},
        {"broken.mac", "{\"Events\": ["},
        {"empty.mac", ""},
        {"events.mac", R"({"Events":{"a":1}})"},
    };
    for (const auto& [name, text] : files) {
        Write(dir.Path() / name, text);
        EXPECT_FALSE(store.Import(dir.Path() / name)) << name;
    }
    const fs::path fifo = dir.Path() / "fifo.mac";
    // mkfifo makes a named pipe; opening one for reading blocks until a writer appears.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(store.Import(fifo));  // refused at once, never waited on
    EXPECT_FALSE(store.Import(dir.Path() / "missing.mac"));
    EXPECT_EQ(Read(Index()), before);
    EXPECT_EQ(Names(), (std::vector<std::string>{"macro_1"}));
}

TEST_F(MacroStoreTest, RenameKeepsNamesUniqueAndIgnoresBlanks) {
    MacroStore store = Store();
    ASSERT_TRUE(store.Add());
    time.millisecond = 1;
    ASSERT_TRUE(store.Add());
    // A macro's own name counts as taken and case is ignored. Empty and whitespace-only names are
    // blank, an index past the list is NoMacro, and spaces around a name are kept.
    EXPECT_EQ(store.Rename(0, "macro_1"), RenameResult::Taken);  // its own name too
    EXPECT_EQ(store.Rename(0, "MACRO_2"), RenameResult::Taken);
    EXPECT_EQ(store.Rename(0, "   "), RenameResult::Blank);
    EXPECT_EQ(store.Rename(0, ""), RenameResult::Blank);
    EXPECT_EQ(store.Rename(7, "x"), RenameResult::NoMacro);
    EXPECT_EQ(store.Rename(1, " dash "), RenameResult::Renamed);
    EXPECT_EQ(Names(), (std::vector<std::string>{"macro_1", " dash "}));
}

TEST_F(MacroStoreTest, EventsSaveAndReadBackAndExportImportsAgain) {
    MacroStore store = Store();
    ASSERT_TRUE(store.Add());
    const fs::path unsaved = dir.Path() / "out" / "unsaved.mac";
    // A macro never saved still exports, and it imports back as an empty macro.
    ASSERT_TRUE(store.Export(0, unsaved).ok());  // never saved: an empty macro
    time.millisecond = 500;
    const std::optional<MacroInfo> back = store.Import(unsaved);
    ASSERT_TRUE(back);
    EXPECT_TRUE(store.Events(1).empty());

    const std::vector<MacroEvent> events = {Step("down", 9, 0x01, 0), Step("up", 9, 0x01, 65535)};
    // The saved document carries Version 64 and the macro's name, with each delay as text.
    ASSERT_TRUE(store.SaveEvents(0, events).ok());
    EXPECT_EQ(store.Events(0), events);
    const Json::Value doc = profiles::CJsonFile().Read(*store.EventFile(store.List()[0]));
    EXPECT_EQ(doc["Version"], Json::Value(64));
    EXPECT_EQ(doc["MacroName"], Json::Value("macro_1"));
    EXPECT_EQ(doc["Events"][1]["Delay"], Json::Value("65535"));
    const fs::path exported = dir.Path() / "out" / "saved.mac";
    // Export copies the events file exactly, and an index past the list fails.
    ASSERT_TRUE(store.Export(0, exported).ok());
    EXPECT_EQ(Read(exported), Read(*store.EventFile(store.List()[0])));
    EXPECT_FALSE(store.Export(9, exported).ok());
}

TEST_F(MacroStoreTest, ADevicesMacrosAreReadByTheirPlacesInTheList) {
    MacroStore store = Store();
    const uint8_t places[] = {1, 0, 7};
    // Each place is a list index: 1 picks the second macro, 0 the first, and 7 is past the end and
    // gives an empty list. With no macro at all there is no result.
    EXPECT_FALSE(store.EventsAt(places));  // no macro at all: nothing to write
    ASSERT_TRUE(store.Add());
    time.millisecond = 500;
    ASSERT_TRUE(store.Add());
    const std::vector<MacroEvent> first = {Step("down", 4, 0x01, 10)};
    const std::vector<MacroEvent> second = {Step("down", 5, 0x01, 20), Step("up", 5, 0x01, 0)};
    ASSERT_TRUE(store.SaveEvents(0, first).ok());
    ASSERT_TRUE(store.SaveEvents(1, second).ok());
    const auto events = store.EventsAt(places);
    ASSERT_TRUE(events);
    EXPECT_EQ(*events, (std::vector<std::vector<MacroEvent>>{second, first, {}}));
}

TEST_F(MacroStoreTest, IdsThatWouldLeaveTheFolderNameNoFile) {
    // A list edited by hand (or by something hostile).
    const fs::path victim = dir.Path() / "victim.mac";
    Write(victim, R"({"Events":[{"Type":10,"Button":4}]})");
    Write(Index(), R"({"MacroInfo":[{"MacroName":"a","Guid":"../victim"},
                                    {"MacroName":"b","Guid":"x/../../victim"},
                                    {"MacroName":"c","Guid":""}]})");
    MacroStore store = Store();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(store.Events(i).empty()) << i;
        EXPECT_FALSE(store.SaveEvents(i, {}).ok()) << i;
    }
    // Two deletes at place 0 remove "a" and then "b".
    EXPECT_TRUE(store.Delete(0));
    EXPECT_TRUE(store.Delete(0));
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_EQ(Names(), (std::vector<std::string>{"c"}));
}

TEST_F(MacroStoreTest, ABrokenListReadsAsEmptyAndIsReplacedOnAdd) {
    // An empty file, text that is not JSON, an array, or MacroInfo that is not an array all read
    // as an empty list; Add then writes a new index.
    for (const char* text : {"", "not json", "[]", R"({"MacroInfo":7})"}) {
        Write(Index(), text);
        EXPECT_TRUE(Store().List().empty()) << text;
    }
    ASSERT_TRUE(Store().Add());
    EXPECT_EQ(Names(), (std::vector<std::string>{"macro_1"}));
}

TEST(MacroKeys, DeletingAMacroRenumbersTheKeysOnLaterOnes) {
    auto code = [](uint8_t type, uint8_t param1) {
        profiles::KeyCode c;
        c.type = type;
        c.param1 = param1;
        return c;
    };
    auto key = [&](profiles::KeyCode normal, profiles::KeyCode fn) {
        profiles::KeyAssignEntry e;
        e.normal = normal;
        e.fn = fn;
        // Every entry defaults to type 0x20 with parameter 0x04, which is where a reset key lands.
        e.defaultCode = code(0x20, 0x04);
        return e;
    };
    // Keys on macros 1, 2 and 4 (0x70 and 0x71 both name a macro), one Fn key
    // on macro 2, and a key of another type whose parameter looks like one.
    std::vector<profiles::KeyAssignEntry> keys = {
        key(code(0x70, 1), code(0, 0)),
        key(code(0x71, 2), code(0, 0)),
        key(code(0x70, 4), code(0x70, 2)),
        key(code(0x20, 2), code(0, 0)),
    };
    // True because a macro code names macro 2; no code in either layer names macro 3.
    EXPECT_TRUE(AnyKeyOnMacro(keys, 2, false));
    EXPECT_FALSE(AnyKeyOnMacro(keys, 3, true));
    // For macro 2, codes of type 0x70 or 0x71 that name 2 go back to the entry's default, 4
    // becomes 3, and 1 stays. Type 0x20 with parameter 2 is untouched. The call returns true here,
    // and false for 9, where nothing changes.
    EXPECT_TRUE(RenumberMacroKeys(keys, 2, true));
    EXPECT_EQ(keys[0].normal, code(0x70, 1));
    EXPECT_EQ(keys[1].normal, code(0x20, 0x04));  // back to its default
    EXPECT_EQ(keys[2].normal, code(0x70, 3));
    EXPECT_EQ(keys[2].fn, code(0x20, 0x04));
    EXPECT_EQ(keys[3].normal, code(0x20, 2));
    EXPECT_FALSE(RenumberMacroKeys(keys, 9, true));

    // Without the Fn layer (the mouse), its codes stay.
    std::vector<profiles::KeyAssignEntry> mouse = {key(code(0x70, 5), code(0x70, 5))};
    // Without the Fn layer only the normal code drops from 5 to 4; the fn code keeps 5.
    EXPECT_TRUE(RenumberMacroKeys(mouse, 0, false));
    EXPECT_EQ(mouse[0].normal, code(0x70, 4));
    EXPECT_EQ(mouse[0].fn, code(0x70, 5));
}

}  // namespace
}  // namespace macros
