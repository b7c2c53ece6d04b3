// The headset's records against bytes written out by hand from its tables.

#include "devices/headset/headset_payloads.h"

#include <gtest/gtest.h>

#include <vector>

namespace devices::headset {
namespace {

// The headset's mode values: index 2 is stored as 5 (the table's own example).
const std::vector<int32_t> kValues = {0, 1, 5, 3, 4};

SettingsBlock Block(std::vector<uint8_t> head) {
    SettingsBlock b{};
    std::copy(head.begin(), head.end(), b.begin());
    for (size_t i = 9; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(0x80 + i);
    return b;
}

TEST(HeadsetRecordTest, ReadingTakesIndicesAndLevelsWithinTheirTables) {
    struct Case {
        const char* what;
        std::vector<uint8_t> head;  // bytes 0..8 as the headset holds them
        uint8_t mode, brightness, speed;
    };
    const std::vector<Case> cases = {
        {"value 5 is mode 2, speed byte 3 is level 1", {9, 5, 2, 3}, 2, 2, 1},
        {"a value no mode has stays", {0, 7, 4, 0}, 7, 4, 4},
        {"a speed byte past 4 is the slowest level", {0, 1, 4, 200}, 1, 4, 0},
        {"a brightness past 4 is the highest level", {0, 1, 9, 4}, 1, 4, 0},
    };
    for (const Case& c : cases) {
        const LightStateRecord r = DecodeLightState(6, Block(c.head), kValues);
        EXPECT_EQ(r.Slot(), 6) << c.what;  // the active slot, not the block's byte 0
        EXPECT_EQ(r.Mode(), c.mode) << c.what;
        EXPECT_EQ(r.Brightness(), c.brightness) << c.what;
        EXPECT_EQ(r.Speed(), c.speed) << c.what;
        EXPECT_EQ(r.bytes[20], 0x80 + 20) << c.what;
    }
}

TEST(HeadsetRecordTest, WritingStoresModeValuesAndDeviceSpeeds) {
    LightStateRecord r = DecodeLightState(0, Block({0, 0, 0, 0, 1}), kValues);
    r.bytes = {0, 2, 3, 1, 1, 1, 10, 20, 30};
    r.bytes[9] = 0x55;
    const LightStateBytes written = EncodeLightState(r, kValues);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 10),
              (std::vector<uint8_t>{0, 5, 3, 3, 1, 1, 10, 20, 30, 0x55}));
    EXPECT_EQ(r.Mode(), 2);  // the record keeps its index and level
    EXPECT_EQ(r.Speed(), 1);

    r.bytes[state_offset::kMode] = 9;  // no value for it
    r.bytes[state_offset::kSpeed] = 77;
    const LightStateBytes unknown = EncodeLightState(r, kValues);
    EXPECT_EQ(unknown[state_offset::kMode], 0);
    EXPECT_EQ(unknown[state_offset::kSpeed], 0);
}

TEST(HeadsetRecordTest, ProfileLightingLeavesTheDirectionAndTheDevicesBytes) {
    LightStateRecord r = DecodeLightState(1, Block({1, 0, 0, 0, 1}), kValues);
    profiles::LightModeRecord light;
    light.selectItem = 3;
    light.brightness = 12;
    light.speed = 9;
    light.direction = 0;
    light.multiColour = 1;
    light.red = 1;
    light.green = 2;
    light.blue = 3;
    ApplyLighting(r, light);
    EXPECT_EQ(std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + 10),
              (std::vector<uint8_t>{1, 3, 4, 4, 1, 1, 1, 2, 3, 0x89}));
}

TEST(HeadsetLedReportTest, TwelveReportsInTheHeadsetsOrderWithCappedValues) {
    std::vector<LedColour> leds(13, PackLed(0, 0, 0, 0));
    leds[0] = PackLed(255, 128, 2, 255);   // red 254 capped to 247, green 127, blue 1
    leds[7] = PackLed(100, 200, 50, 128);  // 50, 100, 25
    leds[12] = PackLed(255, 255, 255, 0);  // dark at intensity 0
    LedReports reports{};
    BuildLedReports(leds, reports);
    const uint8_t order[12][2] = {{0x22, 0xAA}, {0x22, 0xAD}, {0x44, 0xAA}, {0x44, 0xAD},
                                  {0x22, 0xAB}, {0x22, 0xAE}, {0x44, 0xAB}, {0x44, 0xAE},
                                  {0x22, 0xAC}, {0x22, 0xAF}, {0x44, 0xAC}, {0x44, 0xAF}};
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i][0], 0xFF) << i;
        EXPECT_EQ(reports[i][1], order[i][0]) << i;
        EXPECT_EQ(reports[i][2], order[i][1]) << i;
        EXPECT_EQ(reports[i][3], 0) << i;
        for (size_t b = 11; b < kLedReportSize; ++b)
            EXPECT_EQ(reports[i][b], 0) << i << " byte " << b;
    }
    EXPECT_EQ(reports[0][4], 247);  // red of light 0
    EXPECT_EQ(reports[4][4], 127);  // green of light 0
    EXPECT_EQ(reports[8][4], 1);    // blue of light 0
    EXPECT_EQ(reports[1][4], 50);   // red of light 7
    EXPECT_EQ(reports[5][4], 100);  // green of light 7
    EXPECT_EQ(reports[11][4], 25);  // blue of light 7, second controller
    EXPECT_EQ(reports[1][9], 0);    // light 12 at intensity 0
    EXPECT_EQ(reports[1][10], 0);   // the second group has six values
    EXPECT_EQ(reports[0], (LedReport{0xFF, 0x22, 0xAA, 0, 247}));
}

}  // namespace
}  // namespace devices::headset
