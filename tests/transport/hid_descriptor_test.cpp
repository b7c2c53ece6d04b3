/*
 * Tests for parsing HID report descriptors into per-collection capabilities and for turning those
 * capabilities into report items that raw reports are then unpacked into. Each test follows the
 * same path: ParseReportDescriptor (through ParseOk when success is expected), then
 * BuildReportItems for one report kind, then UnpackReport over a byte buffer whose first byte is
 * the report id slot. The expected numbers come from descriptors in hid_test_descriptors.h or from
 * inline byte arrays. The checks cover refused malformed or oversized descriptors and a seeded
 * truncation and mutation run.
 */
#include "transport/hid_descriptor.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "transport/hid_test_descriptors.h"

namespace transport {
namespace {

using testdata::Bytes;

// Returns an empty descriptor when parsing fails. The test has already been marked failed with the
// parser's message, and its later checks on collections then fail as well.
HidReportDescriptor ParseOk(std::span<const uint8_t> bytes) {
    auto parsed = ParseReportDescriptor(bytes);
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
    return parsed.ok() ? *parsed : HidReportDescriptor{};
}

// The usages of a button item's list up to its terminating 0.
std::vector<uint16_t> Usages(const HidReportItem& item) {
    std::vector<uint16_t> out;
    for (uint16_t u : item.usageList) {
        // usageList has a fixed size, and UnpackReport ends the filled part with a 0 entry.
        // Entries after the first 0 are unused room, so they are not returned.
        if (u == 0) {
            break;
        }
        out.push_back(u);
    }
    return out;
}

TEST(HidDescriptor, BootKeyboard) {
    const HidReportDescriptor d = ParseOk(testdata::kBootKeyboard);
    ASSERT_EQ(d.collections.size(), 1u);
    EXPECT_FALSE(d.usesReportIds);
    const HidCollection& c = d.collections[0];
    EXPECT_EQ(c.caps.usagePage, 0x01);
    EXPECT_EQ(c.caps.usage, 0x06);
    EXPECT_EQ(c.caps.inputReportByteLength, 9);   // 8 bytes and the id byte
    EXPECT_EQ(c.caps.outputReportByteLength, 2);  // 5 LED bits padded to a byte
    EXPECT_EQ(c.caps.featureReportByteLength, 0);
    EXPECT_EQ(c.caps.numberButtonCaps[0], 2);  // modifiers, key array
    EXPECT_EQ(c.caps.numberValueCaps[0], 0);
    EXPECT_EQ(c.caps.numberButtonCaps[1], 1);  // LEDs

    const auto& mods = c.buttonCaps[0][0];
    EXPECT_EQ(mods.usagePage, 0x07);
    EXPECT_TRUE(mods.isRange);
    EXPECT_EQ(mods.usageMin, 0xE0);
    EXPECT_EQ(mods.usageMax, 0xE7);
    const auto& leds = c.buttonCaps[1][0];
    EXPECT_EQ(leds.usagePage, 0x08);
    EXPECT_EQ(leds.usageMin, 1);
    EXPECT_EQ(leds.usageMax, 5);

    // The two input items are the modifier bits and the key array, in the order given by
    // numberButtonCaps[0].
    std::vector<HidReportItem> items = BuildReportItems(c, HidReportKind::Input);
    ASSERT_EQ(items.size(), 2u);
    // Room for every key usage a report can hold: 8 modifier bits and 6 keys.
    EXPECT_EQ(items[0].usageList.size(), 14u);

    // Left Shift held with A and B.
    const uint8_t report[] = {0x00, 0x02, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00};
    // The leading 0x00 fills the id slot, since this descriptor uses no ids. The modifier byte
    // 0x02 has only bit 1 set, which gives 0xE0 + 1 = 0xE1 (Left Shift). The key bytes 0x04 and
    // 0x05 follow, and the zero bytes after them end the key list.
    ASSERT_TRUE(UnpackReport(c, HidReportKind::Input, report, items));
    EXPECT_TRUE(items[0].isSet);
    EXPECT_EQ(Usages(items[0]), (std::vector<uint16_t>{0xE1}));
    EXPECT_EQ(Usages(items[1]), (std::vector<uint16_t>{0x04, 0x05}));
}

TEST(HidDescriptor, WheelMouseValuesAreSignedAndScaled) {
    const HidReportDescriptor d = ParseOk(testdata::kWheelMouse);
    ASSERT_EQ(d.collections.size(), 1u);  // the physical collection is nested
    const HidCollection& c = d.collections[0];
    EXPECT_EQ(c.caps.usage, 0x02);
    EXPECT_EQ(c.caps.inputReportByteLength, 5);
    ASSERT_EQ(c.valueCaps[0].size(), 3u);  // X, Y, Wheel: one usage each
    EXPECT_EQ(c.valueCaps[0][2].usageMin, 0x38);
    EXPECT_EQ(c.valueCaps[0][0].logicalMin, -127);

    std::vector<HidReportItem> items = BuildReportItems(c, HidReportKind::Input);
    ASSERT_EQ(items.size(), 4u);  // buttons, X, Y, Wheel
    // 0x05 sets bits 0 and 2, so buttons 1 and 3 are pressed. As signed 8-bit values, 0xFE is -2
    // and 0x03 is 3. 0x81 is -127, which equals the logical minimum checked above, so the Wheel
    // still reports Success.
    const uint8_t report[] = {0x00, 0x05, 0xFE, 0x03, 0x81};
    ASSERT_TRUE(UnpackReport(c, HidReportKind::Input, report, items));
    EXPECT_EQ(Usages(items[0]), (std::vector<uint16_t>{1, 3}));
    EXPECT_EQ(items[1].usage, 0x30);
    EXPECT_EQ(items[1].rawValue, 0xFEu);
    EXPECT_EQ(items[1].scaledValue, -2);
    EXPECT_EQ(items[2].scaledValue, 3);
    EXPECT_EQ(items[3].scaledValue, -127);
    EXPECT_EQ(items[3].status, HidStatus::Success);
}

TEST(HidDescriptor, ShortReportStopsAtTheFirstMissingValue) {
    const HidCollection c = ParseOk(testdata::kWheelMouse).collections.at(0);
    std::vector<HidReportItem> items = BuildReportItems(c, HidReportKind::Input);
    // Y and Wheel lie past the end of this buffer. UnpackReport fills items in order, marks Y as
    // ReportTooShort and stops, so the Wheel is never set and the call returns false.
    const uint8_t report[] = {0x00, 0x01, 0x05};  // buttons and X only
    EXPECT_FALSE(UnpackReport(c, HidReportKind::Input, report, items));
    EXPECT_EQ(items[1].scaledValue, 5);
    EXPECT_EQ(items[2].status, HidStatus::ReportTooShort);
    EXPECT_FALSE(items[3].isSet);
}

TEST(HidDescriptor, CompositeInterfaceSplitsIntoCollections) {
    const HidReportDescriptor d = ParseOk(testdata::kCompositeInterface);
    EXPECT_TRUE(d.usesReportIds);
    ASSERT_EQ(d.collections.size(), 4u);
    // Expected per-collection values. The lengths in and out include the id byte, and id is the
    // collection's only input report id.
    struct Expect {
        uint16_t page, usage, in, out;
        uint8_t id;
    };
    // Each length rounds the data bits up to whole bytes and adds one id byte. For example, 112
    // key bits make 14 bytes, plus 1 gives 15, and a 16-bit code makes 2 bytes, plus 1 gives 3.
    const Expect expect[] = {
        {0x0001, 0x06, 15, 0, 1},   // 112 key bits
        {0x0001, 0x80, 2, 0, 2},    // 3 bits and padding
        {0x000C, 0x01, 3, 0, 3},    // one 16-bit code
        {0xFF1C, 0x92, 64, 64, 4},  // 63 bytes and the id byte
    };
    for (size_t i = 0; i < 4; ++i) {
        const HidCollection& c = d.collections[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.caps.usagePage, expect[i].page);
        EXPECT_EQ(c.caps.usage, expect[i].usage);
        EXPECT_EQ(c.caps.inputReportByteLength, expect[i].in);
        EXPECT_EQ(c.caps.outputReportByteLength, expect[i].out);
        EXPECT_EQ(c.reportIds[0], std::vector<uint8_t>{expect[i].id});
    }
}

TEST(HidDescriptor, ConsumerCodeIsTheFirstUsageOfTheFirstItem) {
    // Collection 2 is the consumer control with report id 3. Its single array item spans usages 0
    // to 0x0FFF.
    const HidCollection c = ParseOk(testdata::kCompositeInterface).collections.at(2);
    std::vector<HidReportItem> items = BuildReportItems(c, HidReportKind::Input);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].isButton);
    EXPECT_EQ(items[0].usageMin, 0);
    EXPECT_EQ(items[0].usageMax, 0x0FFF);

    // The report id is 3, and the 16-bit code follows in little-endian order: 0x01, 0x04 gives
    // 0x0401.
    const uint8_t event[] = {0x03, 0x01, 0x04};
    ASSERT_TRUE(UnpackReport(c, HidReportKind::Input, event, items));
    EXPECT_EQ(items[0].usageList.at(0), 0x0401);

    // No key: the list is empty (ends at once).
    const uint8_t none[] = {0x03, 0x00, 0x00};
    // A code of 0 counts as no key, so the list's first entry is its terminator.
    ASSERT_TRUE(UnpackReport(c, HidReportKind::Input, none, items));
    EXPECT_EQ(items[0].usageList.at(0), 0);
}

TEST(HidDescriptor, ReportsOfOtherIdsLeaveItemsUntouched) {
    const HidCollection c = ParseOk(testdata::kCompositeInterface).collections.at(3);
    std::vector<HidReportItem> items = BuildReportItems(c, HidReportKind::Input);
    ASSERT_EQ(items.size(), 1u);  // one value usage (a 63-byte value array)
    EXPECT_FALSE(items[0].isButton);
    EXPECT_EQ(c.valueCaps[0].at(0).reportCount, 63);

    // Id 3 belongs to a different collection. The call still succeeds, but it writes nothing, so
    // isSet stays false from BuildReportItems.
    const uint8_t foreign[] = {0x03, 0x01, 0x04};
    EXPECT_TRUE(UnpackReport(c, HidReportKind::Input, foreign, items));
    EXPECT_FALSE(items[0].isSet);

    // 64 bytes are the id byte plus the 63-byte value array. rawValue shows the array's first
    // byte, 0xAB.
    std::vector<uint8_t> frame(64, 0);
    frame[0] = 0x04;
    frame[1] = 0xAB;
    EXPECT_TRUE(UnpackReport(c, HidReportKind::Input, frame, items));
    EXPECT_TRUE(items[0].isSet);
    EXPECT_EQ(items[0].rawValue, 0xABu);
}

TEST(HidDescriptor, KindWithoutCapabilitiesHasNoItems) {
    const HidCollection c = ParseOk(testdata::kWheelMouse).collections.at(0);
    // The mouse declares only input fields, so the other two kinds yield no items.
    EXPECT_TRUE(BuildReportItems(c, HidReportKind::Output).empty());
    EXPECT_TRUE(BuildReportItems(c, HidReportKind::Feature).empty());
}

TEST(HidDescriptor, PaddingOnlyKindKeepsItsLength) {
    const uint8_t bytes[] = {
        0x06, 0x00, 0xFF,  // Usage Page (Vendor 0xFF00)
        0x09, 0x01,        // Usage (0x01)
        0xA1, 0x01,        // Collection (Application)
        0x75, 0x08,        //   Report Size (8)
        0x95, 0x08,        //   Report Count (8)
        0xB1, 0x01,        //   Feature (Constant): reserved bytes only
        0xC0,              // End Collection
    };
    const HidCollection c = ParseOk(bytes).collections.at(0);
    // 8 constant fields of 8 bits make 8 bytes, plus the id byte gives 9. Constant fields count
    // toward the length but produce no items.
    EXPECT_EQ(c.caps.featureReportByteLength, 9);
    EXPECT_TRUE(BuildReportItems(c, HidReportKind::Feature).empty());
}

TEST(HidDescriptor, PushAndPopRestoreGlobals) {
    const uint8_t bytes[] = {
        0x05, 0x01,  // Usage Page (Generic Desktop)
        0x09, 0x00,  // Usage (Undefined)
        0xA1, 0x01,  // Collection (Application)
        0x75, 0x08,  //   Report Size (8)
        0x95, 0x01,  //   Report Count (1)
        0x15, 0x00,  //   Logical Minimum (0)
        0x25, 0x64,  //   Logical Maximum (100)
        0xA4,        //   Push
        0x05, 0x09,  //   Usage Page (Button)
        0x75, 0x10,  //   Report Size (16)
        0x09, 0x07,  //   Usage (Button 7)
        0x81, 0x02,  //   Input (Data, Variable): 16-bit value on the button page
        0xB4,        //   Pop
        0x09, 0x30,  //   Usage (X): generic desktop again, 8 bits
        0x81, 0x02,  //   Input (Data, Variable)
        0xC0,        // End Collection
    };
    // Push saves the page, the size and the logical range, and Pop restores them. So X is read on
    // the generic desktop page at 8 bits, while the value declared between them used the button
    // page at 16 bits.
    const HidCollection c = ParseOk(bytes).collections.at(0);
    ASSERT_EQ(c.valueCaps[0].size(), 2u);
    EXPECT_EQ(c.valueCaps[0][0].usagePage, 0x09);
    EXPECT_EQ(c.valueCaps[0][0].bitSize, 16);
    EXPECT_EQ(c.valueCaps[0][1].usagePage, 0x01);
    EXPECT_EQ(c.valueCaps[0][1].bitSize, 8);
    // 1 id byte, plus 2 bytes for the 16-bit value, plus 1 byte for X, gives 4.
    EXPECT_EQ(c.caps.inputReportByteLength, 4);
}

TEST(HidDescriptor, MalformedDescriptorsGiveErrors) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // 65 nested collection openings go past the parser's nesting limit.
    std::vector<uint8_t> deep;
    for (int i = 0; i < 65; ++i) {
        deep.insert(deep.end(), {0xA1, 0x00});
    }
    // 17 Push items with no Pop go past the push depth the parser allows.
    std::vector<uint8_t> pushes(17, 0xA4);
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"truncated short item", {0x05, 0x01, 0x09}, "truncated item"},
        {"truncated four-byte item", {0x27, 0xFF, 0xFF}, "truncated item"},
        {"truncated long item", {0xFE, 0x05, 0x00, 0x01}, "truncated long item"},
        {"pop without push", {0xB4}, "pop without push"},
        {"push too deep", pushes, "push nested too deeply"},
        {"huge report count", {0x96, 0xFF, 0xFF}, "report count 65535"},
        {"huge report size", {0x77, 0x00, 0x00, 0x01, 0x00}, "report size 65536"},
        {"report longer than any buffer",
         {0xA1, 0x01, 0x75, 0xFF, 0x96, 0x00, 0x30, 0x81, 0x02, 0xC0},
         "longer than 16384"},
        {"report id 0", {0x85, 0x00}, "invalid report id 0"},
        {"report id above 255", {0x86, 0x00, 0x01}, "invalid report id 256"},
        {"end without collection", {0xC0}, "end collection without collection"},
        {"collection never closed", {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01}, "not closed"},
        {"no collection", {0x05, 0x01, 0x09, 0x06}, "no top-level collection"},
        {"usage maximum below minimum", {0x19, 0x10, 0x29, 0x05}, "below minimum"},
        {"usage maximum alone", {0x29, 0x05}, "without minimum"},
        {"collections too deep", deep, "nested too deeply"},
        {"too long", std::vector<uint8_t>(kHidMaxDescriptorSize + 1, 0), "longer than 4096"},
    };
    // Error texts are matched by substring, so a case fixes only the key phrase of the message.
    for (const Case& c : cases) {
        auto parsed = ParseReportDescriptor(c.bytes);
        ASSERT_FALSE(parsed.ok()) << c.name;
        EXPECT_NE(parsed.error().message.find(c.error), std::string::npos)
            << c.name << ": " << parsed.error().message;
    }
}

// Sizes derived from a descriptor are bounded as Linux's hid-core bounds them:
// a small descriptor must not make the decoder allocate without limit.
TEST(HidDescriptor, DerivedSizesBeyondTheLimitsAreRefused) {
    // 255 report ids, each one array of 12288 one-bit keys: about 2 KB that
    // would ask for hundreds of millions of usage-list entries.
    std::vector<uint8_t> manyArrays = {0x05, 0x07, 0x09, 0x06, 0xA1, 0x01, 0x75, 0x01,
                                       0x96, 0x00, 0x30, 0x15, 0x00, 0x25, 0x01};
    // Each id adds another 12288-key array to the same collection. The usage-list room summed over
    // all of them is what exceeds 262144.
    for (int id = 1; id <= 255; ++id) {
        manyArrays.insert(manyArrays.end(),
                          {0x85, static_cast<uint8_t>(id), 0x19, 0x00, 0x29, 0x01, 0x81, 0x00});
    }
    manyArrays.push_back(0xC0);
    // 257 data items in one report.
    std::vector<uint8_t> manyFields = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,
                                       0x75, 0x01, 0x95, 0x01, 0x09, 0x30};
    // Each Input item re-uses the same global size and count, so every pair adds one more field to
    // report 0.
    for (int i = 0; i < 257; ++i) {
        manyFields.insert(manyFields.end(), {0x81, 0x02});
    }
    manyFields.push_back(0xC0);
    // Thousands of two-bit values, each its own report item.
    std::vector<uint8_t> manyValues = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x75, 0x02,
                                       0x96, 0x00, 0x30, 0x15, 0x00, 0x25, 0x03};
    // The 12288 two-bit values from the same count, declared under three ids, make 36864 report
    // items, past 16384.
    for (int id = 1; id <= 3; ++id) {
        manyValues.insert(manyValues.end(), {0x85, static_cast<uint8_t>(id), 0x19, 0x01, 0x2A, 0x00,
                                             0x30, 0x81, 0x02});
    }
    manyValues.push_back(0xC0);
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        const char* error;
    };
    const Case cases[] = {
        {"usage lists", manyArrays, "button usage lists longer than 262144"},
        {"fields", manyFields, "more than 256 fields in report 0"},
        {"items", manyValues, "more than 16384 report items"},
    };
    for (const Case& c : cases) {
        auto parsed = ParseReportDescriptor(c.bytes);
        ASSERT_FALSE(parsed.ok()) << c.name;
        EXPECT_NE(parsed.error().message.find(c.error), std::string::npos)
            << c.name << ": " << parsed.error().message;
    }
}

// A range is kept as a range: an array naming every usage of its page (as a
// consumer control may) costs nothing per usage.
TEST(HidDescriptor, AnArrayOverAWholePageIsAcceptedAndStaysSmall) {
    const std::vector<uint8_t> wholePage = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x15,
                                            0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00, 0x19, 0x00, 0x2A,
                                            0xFF, 0xFF, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0};
    // The array's range covers the whole 16-bit usage range. It is accepted because its usages are
    // kept as a range and not listed one by one.
    const HidReportDescriptor d = ParseOk(wholePage);
    ASSERT_EQ(d.collections.size(), 1u);
    std::vector<HidReportItem> items = BuildReportItems(d.collections[0], HidReportKind::Input);
    ASSERT_EQ(items.size(), 1u);
    // The list is sized by the report count of 1, not by the 65536 usages in the range.
    EXPECT_EQ(items[0].usageList.size(), 1u);
    // Id 3, then the code in little-endian order: 0x00, 0x80 gives 0x8000.
    const uint8_t report[] = {0x03, 0x00, 0x80};  // code 0x8000
    ASSERT_TRUE(UnpackReport(d.collections[0], HidReportKind::Input, report, items));
    EXPECT_EQ(Usages(items[0]), (std::vector<uint16_t>{0x8000}));
}

// A report carries one id, so a button item needs room for what one report holds.
TEST(HidDescriptor, UsageListRoomIsWhatOneReportHolds) {
    // Three report ids, each with an array of six 8-bit keys.
    std::vector<uint8_t> bytes = {0x05, 0x07, 0x09, 0x06, 0xA1, 0x01, 0x75,
                                  0x08, 0x95, 0x06, 0x15, 0x00, 0x25, 0x65};
    for (uint8_t id : {1, 2, 3}) {
        bytes.insert(bytes.end(), {0x85, id, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00});
    }
    bytes.push_back(0xC0);
    const HidReportDescriptor d = ParseOk(bytes);
    ASSERT_EQ(d.collections.size(), 1u);
    std::vector<HidReportItem> items = BuildReportItems(d.collections[0], HidReportKind::Input);
    ASSERT_EQ(items.size(), 3u);
    // The list holds 6 entries, not 18, because only one id's array can arrive in a single report.
    EXPECT_EQ(items[0].usageList.size(), 6u);
    // Id 2 selects the second item. The six key bytes 4 to 9 fill its list completely, with no 0
    // terminator needed.
    const uint8_t report[] = {0x02, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    ASSERT_TRUE(UnpackReport(d.collections[0], HidReportKind::Input, report, items));
    EXPECT_EQ(Usages(items[1]), (std::vector<uint16_t>{4, 5, 6, 7, 8, 9}));
}

// 32-bit logical and physical ranges: the scaling product needs more than 64 bits.
TEST(HidDescriptor, ThirtyTwoBitRangesScaleWithoutOverflow) {
    // The logical and physical ranges are the same full 32-bit span, so each scaled value must
    // equal its raw value. The product of (value - min) and a span of about 2^32 reaches about
    // 2^64, which overflows int64.
    const std::vector<uint8_t> bytes = {
        0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x09, 0x30,              // X
        0x17, 0x00, 0x00, 0x00, 0x80, 0x27, 0xFF, 0xFF, 0xFF, 0x7F,  // logical
        0x37, 0x00, 0x00, 0x00, 0x80, 0x47, 0xFF, 0xFF, 0xFF, 0x7F,  // physical
        0x75, 0x20, 0x95, 0x01, 0x81, 0x02, 0xC0};
    const HidReportDescriptor d = ParseOk(bytes);
    ASSERT_EQ(d.collections.size(), 1u);
    const HidCollection& c = d.collections[0];
    std::vector<HidReportItem> items = BuildReportItems(c, HidReportKind::Input);
    ASSERT_EQ(items.size(), 1u);
    for (int32_t value : {INT32_MIN, -1, 0, 1, 123456789, INT32_MAX}) {
        const auto raw = static_cast<uint32_t>(value);
        // The id slot is 0, followed by the raw 32-bit value least-significant byte first.
        const uint8_t report[] = {0x00, static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8),
                                  static_cast<uint8_t>(raw >> 16), static_cast<uint8_t>(raw >> 24)};
        ASSERT_TRUE(UnpackReport(c, HidReportKind::Input, report, items));
        EXPECT_EQ(items[0].status, HidStatus::Success) << value;
        EXPECT_EQ(items[0].scaledValue, value);
    }
}

TEST(HidDescriptor, LongItemsAndPushLeftOpenAreTolerated) {
    // A long item is skipped by its length byte, and a Push left without its Pop is not an error,
    // so the wheel mouse after them still parses.
    std::vector<uint8_t> bytes = {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0xA4};  // long item, push
    bytes.insert(bytes.end(), std::begin(testdata::kWheelMouse), std::end(testdata::kWheelMouse));
    EXPECT_TRUE(ParseReportDescriptor(bytes).ok());
}

// Every prefix and thousands of mutations of the real descriptors: the parser
// and the decoder either succeed or give an error, and never read out of
// bounds (the sanitizer builds check the latter).
TEST(HidDescriptor, SurvivesTruncationAndMutation) {
    const std::vector<std::vector<uint8_t>> seeds = {
        Bytes(testdata::kBootKeyboard), Bytes(testdata::kWheelMouse),
        Bytes(testdata::kCompositeInterface), Bytes(testdata::kVendorNoIds)};
    // The fixed seed makes every run use the same mutations and report bytes.
    std::mt19937 rng(1234);
    std::vector<uint8_t> report(80);
    auto exercise = [&](const std::vector<uint8_t>& bytes) {
        auto parsed = ParseReportDescriptor(bytes);
        if (!parsed.ok()) {
            return;
        }
        for (const HidCollection& c : parsed->collections) {
            for (int k = 0; k < kHidReportKinds; ++k) {
                const auto kind = static_cast<HidReportKind>(k);
                std::vector<HidReportItem> items = BuildReportItems(c, kind);
                // Lengths 1 and 3 make the decoder meet short reports, while 80 covers every
                // report in the seeds.
                for (size_t len : {size_t{1}, size_t{3}, report.size()}) {
                    for (uint8_t& b : report) {
                        b = static_cast<uint8_t>(rng());
                    }
                    // The first id of this kind goes into the id slot. Without it, most buffers
                    // would name a foreign id and be skipped before any field is read.
                    report[0] = c.reportIds[k].empty() ? 0 : c.reportIds[k][0];
                    UnpackReport(c, kind, std::span(report.data(), len), items);
                }
            }
        }
    };
    for (const auto& seed : seeds) {
        for (size_t n = 0; n <= seed.size(); ++n) {
            // Every prefix is tried, from the empty descriptor up to the full one.
            exercise(std::vector<uint8_t>(seed.begin(), seed.begin() + static_cast<ptrdiff_t>(n)));
        }
        for (int i = 0; i < 2000; ++i) {
            std::vector<uint8_t> m = seed;
            // Each of the 2000 mutants per seed has 1 to 3 random positions overwritten with
            // random bytes.
            for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0; --flips) {
                m[rng() % m.size()] = static_cast<uint8_t>(rng());
            }
            exercise(m);
        }
    }
}

}  // namespace
}  // namespace transport
