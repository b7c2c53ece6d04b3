// The keyboard's tables against what must agree with them: cells written out
// by hand, the language files and the keyboard picture of the skin.

#include "devices/keyboard/keyboard_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "keys/key_codes.h"

namespace devices::keyboard {
namespace {

// Checks sample cells of the position table and three rows of the name table against values
// written out by hand; each cell pairs three code bytes with a text id, and the cells with an
// empty id carry the code 0x20, 0x00, 0x00.
TEST(KeyboardTables, CellsWrittenOut) {
    struct Cell {
        size_t position;
        KeyCodeBytes code;
        const char* textId;
    };
    const Cell cells[] = {
        {0, {0x20, 0x00, 0x29}, "keyboard_key_Esc"},
        {16, {0xA0, 0x1B, 0x00}, "keyboard_key_GM"},
        {17, {0x30, 0x92, 0x01}, "keyboard_key_Launch App2"},
        {55, {0x20, 0x00, 0x31}, "keyboard_key_xiegang"},
        {84, {0x20, 0x02, 0x00}, "keyboard_key_LShift"},
        {104, {0x20, 0x00, 0x00}, ""},
        {110, {0xA0, 0x01, 0x00}, "keyboard_key_FN"},
        {120, {0xD0, 0xA2, 0x01}, "keyboard_key_M1"},
        {125, {0x20, 0x80, 0x00}, "keyboard_key_RWin"},
        {126, {0x20, 0x00, 0x00}, ""},
        {169, {0x20, 0x00, 0x00}, ""},
    };
    for (const Cell& c : cells) {
        // The position is streamed into the message so that a failing cell names itself.
        EXPECT_EQ(KeyPositionTable()[c.position].code, c.code) << c.position;
        EXPECT_EQ(KeyPositionTable()[c.position].textId, c.textId) << c.position;
    }
    // Row 91 of the name table holds a virtual key as well as the three code bytes and the text id
    // that the position table uses.
    const KeyName& enter = KeyNameTable()[91];
    EXPECT_EQ(enter.virtualKey, 0x0101);
    EXPECT_EQ(enter.code, (KeyCodeBytes{0x20, 0x00, 0x58}));
    EXPECT_EQ(KeyNameTable()[130].textId, "wed_stop");
    EXPECT_EQ(KeyNameTable()[141].code, (KeyCodeBytes{0xA0, 0x1B, 0x00}));
}

// Each code in FnReservedKeys must map back to a position through PositionOfCode, and the
// positions found must be exactly the eighteen listed.
TEST(KeyboardTables, FnReservedKeysAreTheKeysTheKeyboardFixes) {
    // Esc, F1..F4, Tab, left Win, M, H, Space, L, Backspace, backslash,
    // Enter and the four arrows.
    const std::set<size_t> expected = {0,   1,  2,  3,  4,  42, 106, 91,  69,
                                       108, 72, 34, 55, 75, 96, 114, 113, 115};
    // A set is compared, so the order of the reserved list does not matter, and a code listed
    // twice would count once.
    std::set<size_t> found;
    for (const KeyCodeBytes& code : FnReservedKeys()) {
        const std::optional<size_t> position = PositionOfCode(code);
        // A fatal assert, because the next line dereferences the optional.
        ASSERT_TRUE(position);
        found.insert(*position);
    }
    EXPECT_EQ(found, expected);
}

// Each position below kNamedPositions that has a text id must find its name row through its code,
// and that row must carry the same text id.
TEST(KeyboardTables, EveryPositionsKeyHasItsNameRow) {
    for (size_t p = 0; p < kNamedPositions; ++p) {
        const KeyPosition& position = KeyPositionTable()[p];
        if (position.textId.empty())
            continue;
        const KeyName* name = NameOfCode(position.code);
        ASSERT_NE(name, nullptr) << p;
        EXPECT_EQ(name->textId, position.textId) << p;
    }
    // The code that the empty cells share has no name row, so NameOfCode returns null for it.
    EXPECT_EQ(NameOfCode({0x20, 0x00, 0x00}), nullptr);
}

// Every name row's text id must be defined in both language files. Then, for each DeviceKeyButton
// named "key_<n>" that has a tooltip, the tooltip must be the text id of position n.
TEST(KeyboardTables, EveryNameIsInBothLanguagesAndThePictureAgrees) {
    for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((std::string(QUILLON_SKIN_DIR "/") + file).c_str())) << file;
        std::set<std::string> known;
        for (pugi::xml_node text : doc.child("Language").children("Text"))
            known.insert(text.attribute("id").value());
        for (const KeyName& row : KeyNameTable())
            EXPECT_TRUE(known.count(std::string(row.textId))) << file << ": " << row.textId;
    }
    // The picture's key n carries the name of position n as its tooltip.
    pugi::xml_document picture;
    ASSERT_TRUE(picture.load_file(QUILLON_SKIN_DIR "/XML/DeviceXml/keyboarddevice.xml"));
    size_t checked = 0;
    for (pugi::xpath_node found : picture.select_nodes("//DeviceKeyButton")) {
        const std::string name = found.node().attribute("name").value();
        const std::string tip = found.node().attribute("tooltip").value();
        // rfind with start 0 only matches at the front, so this is a prefix test; buttons without
        // the prefix or without a tooltip are skipped.
        if (name.rfind("key_", 0) != 0 || tip.empty())
            continue;
        // substr(4) drops "key_", so "key_55" gives 55; stoul throws if no digits follow the
        // prefix.
        const size_t position = std::stoul(name.substr(4));
        // Checked before indexing the table with a number taken from the file.
        ASSERT_LT(position, kKeyPositions) << name;
        EXPECT_EQ(tip, KeyPositionTable()[position].textId) << name;
        ++checked;
    }
    // Without this bound, a picture in which almost nothing matched would pass the loop unchecked.
    EXPECT_GT(checked, 100u);
}

// The key panel's "Keyboard key" list names each key as the keyboard's own
// name table does, in both languages; its empty rows produce nothing.
TEST(KeyboardTables, ThePickersKeysAreNamedAsTheKeyboardNamesThem) {
    // One set of known ids per language file, indexed as files is.
    std::set<std::string> known[2];
    const char* files[] = {"lan_en.xml", "lan_cn.xml"};
    for (int f = 0; f < 2; ++f) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((std::string(QUILLON_SKIN_DIR "/") + files[f]).c_str()));
        for (pugi::xml_node text : doc.child("Language").children("Text"))
            known[f].insert(text.attribute("id").value());
    }
    // The picker list must have exactly kPickerKeys rows before each row is checked.
    ASSERT_EQ(keys::PickerRows().size(), keys::kPickerKeys);
    for (size_t i = 0; i < keys::PickerRows().size(); ++i) {
        const keys::CodeRow& row = keys::PickerRows()[i];
        if (row.textId.empty()) {
            // An empty row must carry no parameters; the OR is zero only when both are.
            EXPECT_EQ(row.param1 | row.param2, 0) << "row " << i;
            continue;
        }
        for (int f = 0; f < 2; ++f)
            EXPECT_TRUE(known[f].count(std::string(row.textId))) << files[f] << ": " << row.textId;
        // The picker row's type and two parameters form the same three bytes the keyboard's tables
        // hold.
        const KeyCodeBytes code{row.type, row.param1, row.param2};
        // The first name row with this code; its text id must be the picker row's own.
        const auto named = std::find_if(KeyNameTable().begin(), KeyNameTable().end(),
                                        [&](const KeyName& n) { return n.code == code; });
        ASSERT_NE(named, KeyNameTable().end()) << "row " << i << ": " << row.textId;
        EXPECT_EQ(row.textId, named->textId) << "row " << i;
    }
}

}  // namespace
}  // namespace devices::keyboard
