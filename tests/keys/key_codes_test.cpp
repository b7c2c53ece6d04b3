// The key code vocabulary: the value tables against the codes written out,
// and codes shown on the panel's values and read back from them.

#include "keys/key_codes.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "keys/linux_keys.h"

namespace keys {
namespace {

using Kind = catalog::DeviceKind;
using Bytes = std::tuple<int, int, int>;

// Builds a key code from its three bytes, with a position that defaults to 7 so the encoding tests
// can check that the position passes through unchanged.
profiles::KeyCode Code(uint8_t type, uint8_t p1, uint8_t p2, uint16_t position = 7) {
    profiles::KeyCode c;
    c.position = position;
    c.type = type;
    c.param1 = p1;
    c.param2 = p2;
    return c;
}
// Reduces a code to a tuple of its three bytes, leaving out the position, so codes compare with
// EXPECT_EQ and print as numbers on failure.
Bytes BytesOf(const profiles::KeyCode& c) {
    return {c.type, c.param1, c.param2};
}
Bytes BytesOf(const CodeRow& r) {
    return {r.type, r.param1, r.param2};
}

// Each table must hold exactly the listed codes, in the listed order, because the panel's combo
// indices are positions in these rows.
TEST(KeyTables, RowsGiveTheirCodesInItemOrder) {
    struct Case {
        const char* table;
        std::span<const CodeRow> rows;
        std::vector<Bytes> codes;
    };
    const std::vector<Case> cases = {
        {"mouse buttons",
         MouseButtonRows(),
         {{0x10, 0x01, 0}, {0x10, 0x04, 0}, {0x10, 0x02, 0}, {0x10, 0x10, 0}, {0x10, 0x08, 0}}},
        {"dpi", DpiRows(), {{0x13, 1, 0}, {0x13, 2, 0}, {0x13, 3, 0}}},
        {"system", SystemRows(), {{0x40, 1, 0}, {0x40, 2, 0}, {0x40, 4, 0}}},
        {"media",
         MediaRows(),
         {{0x30, 0x83, 0x01},
          {0x30, 0xCD, 0},
          {0x30, 0xB7, 0},
          {0x30, 0xB6, 0},
          {0x30, 0xB5, 0},
          {0x30, 0xEA, 0},
          {0x30, 0xE9, 0},
          {0x30, 0xE2, 0},
          {0x30, 0x23, 2},
          {0x30, 0x27, 2},
          {0x30, 0x26, 2},
          {0x30, 0x24, 2},
          {0x30, 0x25, 2},
          {0x30, 0x2A, 2},
          {0x30, 0x21, 2},
          {0x30, 0x94, 1},
          {0x30, 0x92, 1},
          {0x30, 0x8A, 1}}},
        {"shortcuts",
         ShortcutRows(),
         {{0x20, 0x10, 0x12},
          {0x20, 0x10, 0x11},
          {0x20, 0x10, 0x1D},
          {0x20, 0x10, 0x16},
          {0x20, 0x10, 0x06},
          {0x20, 0x10, 0x1B},
          {0x20, 0x10, 0x19},
          {0x20, 0x10, 0x09},
          {0x20, 0x10, 0x04},
          {0x20, 0x10, 0x2D},
          {0x20, 0x10, 0x2E}}},
    };
    // The size is asserted first so that the index loop never reads past the end of the expected
    // list.
    for (const Case& c : cases) {
        ASSERT_EQ(c.rows.size(), c.codes.size()) << c.table;
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(BytesOf(c.rows[i]), c.codes[i]) << c.table << " item " << i;
    }
}

// Checks the picker table's length, then spot-checks single rows; 104, 115 and 125 all give the
// bytes 0x20, 0, 0.
TEST(KeyTables, PickerKeysGiveTheirKeys) {
    ASSERT_EQ(PickerRows().size(), kPickerKeys);
    const std::vector<std::pair<int, Bytes>> spots = {
        {0, {0x20, 0, 0x29}},   {16, {0x20, 0, 0x35}},  {50, {0x20, 0, 0x31}},
        {74, {0x20, 0x02, 0}},  {91, {0x20, 0x01, 0}},  {96, {0xA0, 0x01, 0}},
        {104, {0x20, 0, 0}},    {105, {0x20, 0x80, 0}}, {106, {0xD0, 0xA2, 1}},
        {110, {0xD0, 0xA2, 5}}, {114, {0x20, 0, 0x85}}, {115, {0x20, 0, 0}},
        {125, {0x20, 0, 0}},
    };
    for (const auto& [index, bytes] : spots)
        EXPECT_EQ(BytesOf(PickerRows()[static_cast<size_t>(index)]), bytes) << index;
    EXPECT_EQ(PickerRows()[58].textId, "keyboard_key_A");
    // Row 104 carries no text id, so it shows no name on the panel.
    EXPECT_TRUE(PickerRows()[104].textId.empty());
}

// Stored and default codes are both the A key (0x20, 0, 0x04), so the cases that keep the code
// cannot be told apart by which of the two was kept; the macro count passed below is 3.
TEST(KeyCodec, PanelValuesEncodeAsTheKeyExpects) {
    const profiles::KeyCode stored = Code(0x20, 0, 0x04);
    const profiles::KeyCode def = Code(0x20, 0, 0x04);
    struct Case {
        const char* what;
        PanelValues values;
        Kind kind;
        Bytes expected;
    };
    // Makes panel values with only the page and the fields set by the lambda changed, leaving
    // every other field at its default.
    auto with = [](KeyPage page, auto change) {
        PanelValues v;
        v.page = page;
        change(v);
        return v;
    };
    const std::vector<Case> cases = {
        {"swing: 17 repetitions keep their low bits",
         with(KeyPage::Swing,
              [](PanelValues& v) {
                  // Expected 0x13 equals 0x10 + 3, matching 17's low four bits (1) above delay 3;
                  // 0x94 equals 0x80 + 20 for direction 1 and speed 20.
                  v.swingRepeats = "17";
                  v.swingDelay = "3";
                  v.swingSpeed = "20";
                  v.swingDirection = 1;
              }),
         Kind::Mouse,
         {0x11, 0x13, 0x94}},
        {"wheel down at speed 20",
         with(KeyPage::Wheel,
              [](PanelValues& v) {
                  // Expected 0xEC is 256 - 20, the byte of -20, so the downward direction negates
                  // the speed.
                  v.wheelSpeed = "20";
                  v.wheelDirection = 1;
              }),
         Kind::Mouse,
         {0x12, 0x00, 0xEC}},
        {"wheel up at speed 200 keeps 7 bits",
         with(KeyPage::Wheel, [](PanelValues& v) { v.wheelSpeed = "200"; }),
         Kind::Mouse,
         {0x12, 0x00, 200 & 0x7F}},
        {"macro repeated",
         with(KeyPage::Macro,
              [](PanelValues& v) {
                  v.macro = 2;
                  // The repeat run mode gives type 0x71 with the repeat count in the third byte,
                  // where run mode 1 gives type 0x70 with the mode there.
                  v.runMode = kRepeatRunMode;
                  v.macroRepeat = "3";
              }),
         Kind::Keyboard,
         {0x71, 2, 3}},
        {"macro run mode 1",
         with(KeyPage::Macro,
              [](PanelValues& v) {
                  v.macro = 2;
                  v.runMode = 1;
              }),
         Kind::Keyboard,
         {0x70, 2, 1}},
        {"macro at the item count is no macro: the code stays",
         with(KeyPage::Macro, [](PanelValues& v) { v.macro = 3; }),
         Kind::Keyboard,
         {0x20, 0, 0x04}},
        {"shortcut copy",
         with(KeyPage::Shortcut, [](PanelValues& v) { v.shortcut = 4; }),
         Kind::Keyboard,
         {0x20, 0x10, 0x06}},
        {"fire keeps 8 bits",
         with(KeyPage::Fire,
              [](PanelValues& v) {
                  // 300 & 0xFF is 44, and "abc" has no leading digits, so the shots read as 0.
                  v.fireInterval = "300";
                  v.fireShots = "abc";
              }),
         Kind::Mouse,
         {0x14, 300 & 0xFF, 0}},
        {"picker key without a name",
         with(KeyPage::Keyboard, [](PanelValues& v) { v.pickerKey = 104; }),
         Kind::Keyboard,
         {0x20, 0, 0}},
        {"picker with nothing picked keeps the code",
         with(KeyPage::Keyboard, [](PanelValues&) {}),
         Kind::Keyboard,
         {0x20, 0, 0x04}},
        {"mouse keyboard page: Shift with the stored key",
         with(KeyPage::Keyboard,
              [](PanelValues& v) {
                  // On a mouse the modifier is taken from the combo and the key from the edit
                  // text, so "A" gives 0x04 and an empty edit gives 0.
                  v.modifier = 2;
                  v.keyboardText = "A";
              }),
         Kind::Mouse,
         {0x20, 0x02, 0x04}},
        {"mouse keyboard page: an empty edit drops the key",
         with(KeyPage::Keyboard, [](PanelValues& v) { v.modifier = 1; }),
         Kind::Mouse,
         {0x20, 0x01, 0}},
        {"gun key",
         with(KeyPage::GunKey, [](PanelValues& v) { v.gunKey = 3; }),
         Kind::Mouse,
         {0x72, 3, 0}},
        {"media next",
         with(KeyPage::Media, [](PanelValues& v) { v.media = 4; }),
         Kind::Keyboard,
         {0x30, 0xB5, 0}},
        {"page 0 is the default",
         with(KeyPage::None, [](PanelValues&) {}),
         Kind::Keyboard,
         {0x20, 0, 0x04}},
    };
    // Every case also checks that the stored code's position, 7, is carried into the result.
    for (const Case& c : cases) {
        const profiles::KeyCode code = EncodeCode(c.values, stored, def, c.kind, 3);
        EXPECT_EQ(BytesOf(code), c.expected) << c.what;
        EXPECT_EQ(code.position, stored.position) << c.what;
    }
}

// Round trip: ShowCode fills panel values from a code, and EncodeCode must rebuild the same three
// bytes; the default is 0x29 so that none of these codes matches it and shows as unassigned.
TEST(KeyCodec, CodesShowOnTheirPageAndReadBackTheSame) {
    const profiles::KeyCode def = Code(0x20, 0, 0x29);
    struct Case {
        profiles::KeyCode code;
        KeyPage page;
    };
    const std::vector<Case> cases = {
        {Code(0x10, 0x08, 0), KeyPage::MouseButton},
        {Code(0x11, 0x13, 0x94), KeyPage::Swing},
        {Code(0x11, 0xF0, 0x05), KeyPage::Swing},
        {Code(0x12, 0x21, 0xEC), KeyPage::Wheel},
        {Code(0x12, 0x00, 0x80), KeyPage::Wheel},
        {Code(0x12, 0x00, 0x7F), KeyPage::Wheel},
        {Code(0x13, 3, 0), KeyPage::Dpi},
        {Code(0x14, 50, 2), KeyPage::Fire},
        {Code(0x20, 0, 0x04), KeyPage::Keyboard},
        {Code(0x20, 0x02, 0x3E), KeyPage::Keyboard},  // Shift+F5: both kept
        {Code(0x20, 0x04, 0x1D), KeyPage::Keyboard},  // Alt+Z
        {Code(0x20, 0x10, 0x06), KeyPage::Shortcut},
        {Code(0x30, 0x23, 2), KeyPage::Media},
        {Code(0x40, 4, 0), KeyPage::System},
        {Code(0x70, 1, 3), KeyPage::Macro},
        {Code(0x71, 2, 9), KeyPage::Macro},
        {Code(0x72, 5, 0), KeyPage::GunKey},
    };
    for (const Case& c : cases) {
        PanelValues v;
        ShowCode(v, c.code, def, 3);
        EXPECT_EQ(v.page, c.page) << int(c.code.type) << "," << int(c.code.param2);
        // The default is passed as the stored code too, so any page that fell back to the stored
        // code would give 0x29 and fail the comparison.
        const profiles::KeyCode back = EncodeCode(v, def, def, Kind::Keyboard, 3);
        EXPECT_EQ(BytesOf(back), BytesOf(c.code)) << int(c.code.type) << "," << int(c.code.param2);
    }
}

TEST(KeyCodec, SpecialCasesOfShowing) {
    const profiles::KeyCode def = Code(0x20, 0, 0x29);
    PanelValues v;
    v.page = KeyPage::Media;
    // The page is set to Media first, to show that a code equal to the default resets it to None.
    ShowCode(v, def, def, 3);
    EXPECT_EQ(v.page, KeyPage::None) << "the default code is nothing assigned";

    // A macro number at the item count selects no macro and no run mode.
    v = PanelValues{};
    // Macro number 3 equals the count of 3, so both the macro and the run mode become -1.
    ShowCode(v, Code(0x70, 3, 1), def, 3);
    EXPECT_EQ(v.macro, -1);
    EXPECT_EQ(v.runMode, -1);
    v = PanelValues{};
    // For type 0x71 the run mode is still set to the repeat mode, but with no valid macro the
    // repeat count is not shown.
    ShowCode(v, Code(0x71, 3, 1), def, 3);
    EXPECT_EQ(v.macro, -1);
    EXPECT_FALSE(v.macroRepeatShown);
    EXPECT_EQ(v.runMode, kRepeatRunMode);
    // The values are not reset here, so this checks that a valid macro turns the repeat field on
    // and fills it with the third byte as text.
    ShowCode(v, Code(0x71, 2, 7), def, 3);
    EXPECT_TRUE(v.macroRepeatShown);
    EXPECT_EQ(v.macroRepeat, "7");

    // A row that is not in its table leaves the combo as it was.
    v = PanelValues{};
    v.media = 5;
    // 0x30, 0x01, 0x01 matches no media row: the page still switches to Media, but the combo keeps
    // its earlier index 5.
    ShowCode(v, Code(0x30, 0x01, 0x01), def, 3);
    EXPECT_EQ(v.page, KeyPage::Media);
    EXPECT_EQ(v.media, 5);

    // Fn and M keys have no page of their own.
    ShowCode(v, Code(0xA0, 0x01, 0), def, 3);
    EXPECT_EQ(v.page, KeyPage::None);
    // Type 0xB0 lands on the shortcut page with no shortcut selected.
    ShowCode(v, Code(0xB0, 0, 0), def, 3);
    EXPECT_EQ(v.page, KeyPage::Shortcut);
    EXPECT_EQ(v.shortcut, -1);
}

TEST(KeyCodec, NumbersReadAsTheirLeadingDigits) {
    EXPECT_EQ(ParseNumber("17"), 17u);
    EXPECT_EQ(ParseNumber("12ab"), 12u);
    EXPECT_EQ(ParseNumber(""), 0u);
    EXPECT_EQ(ParseNumber("-5"), 0u);
    // 4294967297 is 2^32 + 1, so keeping the low 32 bits leaves 1; "12ab" stops at the first
    // non-digit and "-5" starts with one.
    EXPECT_EQ(ParseNumber("4294967297"), 1u) << "the low 32 bits";
}

// Swing types 0x11 and 0x12 get different names for the same third byte with and without 0x80
// (0x85 against 0x05); a plain key, a macro and type 0xA0 have no name id.
TEST(KeyNames, TypesNamedByThePanelsTables) {
    struct Case {
        profiles::KeyCode code;
        std::optional<std::string_view> id;
    };
    const std::vector<Case> cases = {
        {Code(0x10, 0x04, 0), "mouse_key_middle"},
        {Code(0x11, 0, 0x85), "mouse_key_right_Swing"},
        {Code(0x11, 0, 0x05), "mouse_key_left_Swing"},
        {Code(0x12, 0, 0x85), "mouse_key_down_Swing"},
        {Code(0x12, 0, 0x05), "mouse_key_up_Swing"},
        {Code(0x13, 2, 0), "mouse_key_DPI_sub"},
        {Code(0x14, 9, 9), "mouse_key_fire_key"},
        {Code(0x20, 0x10, 0x19), "custem_paste"},
        {Code(0x20, 0x00, 0x04), std::nullopt},
        {Code(0x30, 0xE2, 0), "media_mute"},
        {Code(0x40, 2, 0), "system_sleep"},
        {Code(0x70, 0, 0), std::nullopt},
        {Code(0xA0, 1, 0), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayNameId(c.code), c.id) << int(c.code.type);
}

TEST(LinuxKeys, KeysAreNamedAsTheKeyTablesNameThem) {
    struct Case {
        uint16_t code;
        uint16_t vk;
        uint16_t scan;
        bool extended;
    };
    // Kernel input codes written out: 30 A, 96 keypad Enter, 28 Enter,
    // 97 right Ctrl, 106 right arrow, 125 left meta, 43 backslash, 86 the 102nd key.
    for (const Case& c :
         {Case{30, 0x41, 0x1E, false}, Case{96, 0x0D, 0x1C, true}, Case{28, 0x0D, 0x1C, false},
          Case{97, 0xA3, 0x1D, true}, Case{106, 0x27, 0x4D, true}, Case{125, 0x5B, 0x5B, true},
          Case{43, 0xDC, 0x2B, false}, Case{86, 0xE2, 0x56, false}}) {
        // Keypad Enter (96) and Enter (28) map to the same virtual key and scan code and differ
        // only in the extended flag.
        const std::optional<WindowsKey> key = FromLinuxKey(c.code);
        ASSERT_TRUE(key) << c.code;
        EXPECT_EQ(key->virtualKey, c.vk) << c.code;
        EXPECT_EQ(key->scanCode, c.scan) << c.code;
        EXPECT_EQ(key->extended, c.extended) << c.code;
    }
    // Code 0 and 194 both give no key, so callers must handle an empty result.
    EXPECT_FALSE(FromLinuxKey(0));
    EXPECT_FALSE(FromLinuxKey(194)) << "F24: no key of the tables";
}

}  // namespace
}  // namespace keys
