// The mouse's records against bytes written out by hand from their tables.

#include "devices/mouse/mouse_payloads.h"

#include <gtest/gtest.h>

namespace devices::mouse {
namespace {

// Packs the three bytes of a key code in the order the tables list them: type, first parameter,
// second parameter.
profiles::KeyCode Code(uint8_t type, uint8_t p1, uint8_t p2) {
    profiles::KeyCode c;
    c.type = type;
    c.param1 = p1;
    c.param2 = p2;
    return c;
}

// Eleven buttons with their own codes as defaults and as assignments.
std::vector<profiles::KeyAssignEntry> DefaultButtons() {
    // Each position's default and normal code are both its identity code, so a test that changes
    // only normal shows exactly where the built table differs from the wired one.
    std::vector<profiles::KeyAssignEntry> keys(kButtonPositions);
    for (size_t p = 0; p < kButtonPositions; ++p) {
        const ButtonCode& b = ButtonIdentities()[p];
        keys[p].defaultCode = Code(b.type, b.param1, b.param2);
        keys[p].normal = keys[p].defaultCode;
    }
    return keys;
}

// A key table of a mouse wired in its own order: back before forward, a key
// without a position last.
std::vector<uint8_t> WiredTable() {
    // Twelve keys of three bytes, 36 in all; back and forward sit at device indices 3 and 4, the
    // reverse of their button positions, so mapping has to search by code rather than by order.
    return {0x10, 0x01, 0x00, 0x10, 0x02, 0x00, 0x10, 0x04, 0x00, 0x10, 0x08, 0x00,
            0x10, 0x10, 0x00, 0x13, 0x01, 0x00, 0x13, 0x02, 0x00, 0x13, 0x03, 0x00,
            0xA0, 0x1B, 0x00, 0x16, 0x90, 0x01, 0x14, 0x78, 0x02, 0x30, 0xE9, 0x00};
}

// Two-byte fields are read low byte first: bytes 9..10 give 0x3325, 12..13 give 63, 14..15 give
// 100; the macro byte counts 128-byte units, so 16 gives 2048.
TEST(MouseInfo, LimitsComeFromTheirBytes) {
    std::array<uint8_t, kInfoSize> info{};
    info[5] = 12;    // key count
    info[6] = 16;    // macro memory, × 128
    info[9] = 0x25;  // sensor 0x3325
    info[10] = 0x33;
    info[11] = 50;    // step
    info[12] = 0x3F;  // slider maximum 63
    info[13] = 0x00;
    info[14] = 0x64;  // minimum 100
    info[15] = 0x00;
    const DeviceLimits l = DecodeDeviceInfo(info);
    EXPECT_EQ(l, (DeviceLimits{12, 2048, 0x3325, 50, 63, 100}));
}

struct DpiCase {
    uint16_t sensor;
    int slider;
    int dpi;
};

// On sensor 0x3325 each slider step adds 50 up to slider 48 (100 + 48 × 50 = 2500), then 200 (63
// gives 2500 + 15 × 200 = 5500); other sensors keep 50 throughout, so slider 50 gives 2600.
TEST(MouseDpi, SliderToDpiOnBothSensors) {
    const DpiCase cases[] = {
        {0x3325, 0, 100},   {0x3325, 48, 2500}, {0x3325, 49, 2700}, {0x3325, 50, 2900},
        {0x3325, 63, 5500}, {0x1234, 50, 2600}, {0x1234, 0, 100},
    };
    for (const DpiCase& c : cases) {
        const DeviceLimits l{0, 0, c.sensor, 50, 63, 100};
        EXPECT_EQ(SliderToDpi(l, c.slider), c.dpi) << c.sensor << " slider " << c.slider;
    }
}

TEST(MouseDpi, TypedDpiGivesTheSliderWhoseDpiIsShown) {
    // The typed value comes back as the largest DPI the slider reaches
    // without going over it, on either range of the coarse sensor.
    struct TypedCase {
        uint16_t sensor;
        int dpi;
        int slider;
    };
    // Typed values round down to a shown DPI: 2699 and 2550 lie between 2500 (48) and 2700 (49)
    // and give 48; below the minimum or negative gives 0, past the top gives 63; on 0x1234, 2649
    // is under 2650 and gives 50.
    const TypedCase cases[] = {
        {0x3325, 5400, 62},  // 5300 shown, not 2700
        {0x3325, 5300, 62}, {0x3325, 2700, 49},  {0x3325, 2500, 48}, {0x3325, 2699, 48},
        {0x3325, 2550, 48}, {0x3325, 9999, 63},  {0x3325, 75, 0},    {0x1234, 75, 0},
        {0x1234, 2649, 50}, {0x1234, 99999, 63}, {0x1234, -5, 0},
    };
    for (const TypedCase& c : cases) {
        const DeviceLimits l{0, 0, c.sensor, 50, 63, 100};
        EXPECT_EQ(DpiToSlider(l, c.dpi), c.slider) << c.sensor << " dpi " << c.dpi;
    }
    // Every one of the 64 slider positions must survive the round trip, both sides of the change
    // in step between 48 and 49 included.
    const DeviceLimits coarse{0, 0, 0x3325, 50, 63, 100};
    for (int b = 0; b <= 63; ++b)
        EXPECT_EQ(DpiToSlider(coarse, SliderToDpi(coarse, b)), b) << b;
}

// With step 0 every slider shows the minimum, 100, and any typed DPI maps back to slider 0.
TEST(MouseDpi, AStepOfZeroGivesTheFirstSlider) {
    const DeviceLimits l{0, 0, 0x1234, 0, 63, 100};
    EXPECT_EQ(DpiToSlider(l, 800), 0);
    EXPECT_EQ(SliderToDpi(l, 5), 100);
}

// MaxDpi is the DPI of the slider maximum, 63: 5500 on the coarse sensor, 100 + 63 × 50 = 3250 on
// the other.
TEST(MouseDpi, TheEditReachesTheSlidersEnd) {
    EXPECT_EQ(MaxDpi({0, 0, 0x3325, 50, 63, 100}), 5500);
    EXPECT_EQ(MaxDpi({0, 0, 0x1234, 50, 63, 100}), 3250);
}

// Fixed values for everything but stages, modes and corrections; in the encoded block the screen
// size appears low byte first, 1920 as 0x80 0x07 and 1080 as 0x38 0x04.
SettingsInput SampleInput(const std::vector<profiles::DpiStageRecord>& stages,
                          const std::vector<int32_t>& modes,
                          const std::vector<profiles::CorrectionPreset>& corrections) {
    SettingsInput in;
    in.firstByte = 0;
    in.flagByte = 1;
    in.screenWidth = 1920;
    in.screenHeight = 1080;
    in.light.selectItem = 2;
    in.light.brightness = 4;
    in.light.speed = 1;
    in.light.direction = 1;
    in.light.multiColour = 0;
    in.light.red = 0x12;
    in.light.green = 0x34;
    in.light.blue = 0x56;
    in.modeValues = modes;
    in.stages = stages;
    in.activeStage = 2;
    in.system.reportStage = 0x0103;
    in.corrections = corrections;
    return in;
}

// Stages take nine bytes each from byte 14: two flag bytes, two 16-bit values low byte first
// (0x0130 as 0x30 0x01), then red, green, blue; stages 3 and 4, missing from the list, stay zero.
// Byte 1 holds modes[2] = 7, not the index, and speed 1 goes out as 3.
TEST(MouseBlock, ThreeStagesLeaveTheOtherTwoZero) {
    const std::vector<profiles::DpiStageRecord> stages = {
        {1, 0, 0x0006, 0x0006, 0xFF, 0x00, 0x00},
        {1, 1, 0x0130, 0x0031, 0x00, 0xFF, 0x00},
        {0, 0, 0x0040, 0x0040, 0x00, 0x00, 0xFF},
    };
    const std::vector<int32_t> modes = {0, 1, 7, 3};
    const std::vector<profiles::CorrectionPreset> corrections = {
        {5, 6, 0, "off"}, {0x21, 0x42, 1, "on"}, {7, 8, 1, "later"}};
    // clang-format off
    const SettingsBlock expected = {
        0x00, 0x07, 0x04, 0x03, 0x01, 0x00, 0x12, 0x34, 0x56, 0x00,  // 0..9
        0x00, 0x03, 0x02, 0x00,                                      // 10..13
        0x01, 0x00, 0x06, 0x00, 0x06, 0x00, 0xFF, 0x00, 0x00,        // stage 0
        0x01, 0x01, 0x30, 0x01, 0x31, 0x00, 0x00, 0xFF, 0x00,        // stage 1
        0x00, 0x00, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00, 0xFF,        // stage 2
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // stage 3
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // stage 4
        0x01, 0x80, 0x07, 0x38, 0x04, 0x42, 0x21,                    // 59..65
        0x00, 0x00, 0x00, 0x00, 0x00,                                // 66..70
    };
    // clang-format on
    EXPECT_EQ(EncodeSettingsBlock(SampleInput(stages, modes, corrections)), expected);
}

// An item above 11 sends the first value, 9; a missing entry or a value over 255 sends 0, not the
// first value, as the {4, 300} case shows.
TEST(MouseBlock, ModesBeyondTheBlockOrTheListSendTheFirstModesValue) {
    const std::vector<int32_t> modes = {9, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13};
    struct Case {
        uint8_t item;
        std::vector<int32_t> values;
        uint8_t sent;
    };
    const Case cases[] = {
        {12, modes, 9},    // above 11 counts as item 0
        {11, modes, 12},   // the last item the block carries
        {5, {0, 1}, 0},    // no value for it: 0, never what lies beyond the list
        {1, {4, 300}, 0},  // a value no byte holds
        {1, {4, 6}, 6},
    };
    for (const Case& c : cases) {
        SettingsInput in = SampleInput({}, c.values, {});
        in.light.selectItem = c.item;
        EXPECT_EQ(EncodeSettingsBlock(in)[block_offset::kMode], c.sent) << int(c.item);
    }
}

// The block carries stages 0..4, so 7 falls back to 0 while 4, the last, goes through.
TEST(MouseBlock, AnActiveStageTheMouseDoesNotHaveSendsTheFirst) {
    SettingsInput in = SampleInput({}, {}, {});
    in.activeStage = 7;
    EXPECT_EQ(EncodeSettingsBlock(in)[block_offset::kActiveStage], 0);
    in.activeStage = 4;
    EXPECT_EQ(EncodeSettingsBlock(in)[block_offset::kActiveStage], 4);
}

// The mode byte is mapped back to an index by its value: 7 stands at indices 2 and 3 and the
// first, 2, is taken. The caller's block is changed in place, byte 1 to that index and byte 9 to
// 0.
TEST(MouseBlock, ReadingTakesTheLightAndStageAndKeepsACleanCopy) {
    SettingsBlock block{};
    block[1] = 7;  // a mode value
    block[2] = 3;
    block[3] = 1;  // speed 3
    block[4] = 1;  // direction: not taken
    block[5] = 1;
    block[6] = 0xAA;
    block[7] = 0xBB;
    block[8] = 0xCC;
    block[9] = 0x5A;
    block[12] = 3;
    const std::vector<int32_t> modes = {0, 1, 7, 7};
    const BlockState s = DecodeSettingsBlock(block, modes);
    EXPECT_EQ(s.modeIndex, 2);
    EXPECT_EQ(block[1], 2);
    EXPECT_EQ(block[9], 0);
    EXPECT_EQ(s.brightness, 3);
    EXPECT_EQ(s.speed, 3);
    EXPECT_EQ(s.multiColour, 1);
    EXPECT_EQ((std::array{s.red, s.green, s.blue}), (std::array<uint8_t, 3>{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(s.activeStage, 3);

    // Decoding, unlike encoding, keeps an unknown mode value as the index, so modeIndex can fall
    // outside the list.
    SettingsBlock odd{};
    odd[1] = 42;  // no such value: kept
    odd[3] = 9;   // beyond the range: slowest
    odd[12] = 5;  // no such stage
    const BlockState t = DecodeSettingsBlock(odd, modes);
    EXPECT_EQ(t.modeIndex, 42);
    EXPECT_EQ(t.speed, 0);
    EXPECT_FALSE(t.activeStage.has_value());
}

// Each of the eleven positions gets the device index whose table code equals its default code;
// device index 11, the twelfth key, belongs to no position.
TEST(MouseButtons, PositionsFindTheirDeviceKeysByDefaultCode) {
    const std::vector<uint8_t> table = WiredTable();
    const ButtonMap map = MapButtons(table, 12);
    EXPECT_EQ(map, (ButtonMap{0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10}));
    // A shorter key count hides the later keys.
    const ButtonMap cut = MapButtons(table, 4);
    EXPECT_EQ(cut, (ButtonMap{0, 1, 2, 170, 3, 170, 170, 170, 170, 170, 170}));
}

TEST(MouseButtons, AKeyCountBeyondTheTableReadsOnlyTheTable) {
    // A count of 255 is held to the 170 keys a table holds: index 169 is still found and the built
    // table is 170 × 3 = 510 bytes.
    std::vector<uint8_t> table(kTableBytes, 0);
    table[169 * 3] = 0x10;  // left button as the last key a table holds
    table[169 * 3 + 1] = 0x01;
    const ButtonMap map = MapButtons(table, 255);
    EXPECT_EQ(map[0], 169);
    const KeyTable built = BuildKeyTable(DefaultButtons(), map, table, 255, 0);
    EXPECT_EQ(built.size, 510u);
}

// The built table starts as the device's own and each position's normal code is written at its
// mapped device index, so forward's new code lands at index 4 and right's at index 1.
TEST(MouseButtons, TheTableCarriesEachButtonsCodeAtItsDeviceIndex) {
    const std::vector<uint8_t> table = WiredTable();
    const ButtonMap map = MapButtons(table, 12);
    std::vector<profiles::KeyAssignEntry> keys = DefaultButtons();
    keys[3].normal = Code(0x20, 0x00, 0x04);  // forward becomes A
    keys[1].normal = Code(0x10, 0x04, 0x00);  // right becomes middle
    const KeyTable built = BuildKeyTable(keys, map, table, 12, 0);
    std::vector<uint8_t> expected = WiredTable();
    expected[1 * 3 + 1] = 0x04;
    expected[4 * 3] = 0x20;  // forward lies at device index 4
    expected[4 * 3 + 1] = 0x00;
    expected[4 * 3 + 2] = 0x04;
    // 12 keys × 3 bytes; the byte after them must stay 0, so nothing is written past the size.
    ASSERT_EQ(built.size, 36u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), built.bytes.begin()));
    EXPECT_EQ(built.bytes[36], 0);
}

TEST(MouseButtons, MacroButtonsCarryTheirPlaceInTheImage) {
    const std::vector<uint8_t> table = WiredTable();
    const ButtonMap map = MapButtons(table, 12);
    std::vector<profiles::KeyAssignEntry> keys = DefaultButtons();
    keys[2].normal = Code(0x70, 4, 1);  // macro 4 first, at the middle button
    keys[4].normal = Code(0x71, 1, 0);  // macro 1 at back (device index 3)
    keys[3].normal = Code(0x70, 4, 2);  // macro 4 again at forward (device index 4)
    keys[6].normal = Code(0x70, 9, 0);  // no macro 9: the default goes
    const size_t macroCount = 5;
    // Each macro in use is named once; macro 9 is not below the count of 5 and is left out.
    const std::vector<uint8_t> image = MacrosInUse(keys, map, macroCount);
    EXPECT_EQ(image, (std::vector<uint8_t>{4, 1}));
    // Building replaces a macro's number, the second byte, with its place in the image (macro 4 →
    // 0, macro 1 → 1), keeping the type and third byte; the button naming macro 9 keeps its
    // default code.
    const KeyTable built = BuildKeyTable(keys, map, table, 12, macroCount);
    auto at = [&](size_t k) {
        return std::array{built.bytes[k * 3], built.bytes[k * 3 + 1], built.bytes[k * 3 + 2]};
    };
    EXPECT_EQ(at(2), (std::array<uint8_t, 3>{0x70, 0, 1}));
    EXPECT_EQ(at(4), (std::array<uint8_t, 3>{0x70, 0, 2}));  // image index 0 = macro 4
    EXPECT_EQ(at(3), (std::array<uint8_t, 3>{0x71, 1, 0}));  // image index 1 = macro 1
    EXPECT_EQ(at(6), (std::array<uint8_t, 3>{0x13, 2, 0}));
    // Every image index names the macro the image holds at that place.
    for (size_t k : {2u, 3u, 4u}) {
        const uint8_t index = at(k)[1];
        ASSERT_LT(index, image.size());
    }
    EXPECT_EQ(image[at(2)[1]], 4);
    EXPECT_EQ(image[at(3)[1]], 1);
}

// Only 10 is Off; 11 and 255 fall to EffectPlayer like 9. The pass count depends on mode and
// speed: chase runs 16 at speed 0 and 2 at speed 4, spectrum 1 even at speed 9, EffectPlayer none.
TEST(MousePreview, ModesAndTheirSpeedRows) {
    EXPECT_EQ(PreviewOf(0), PreviewMode::Wave);
    EXPECT_EQ(PreviewOf(5), PreviewMode::Chase);
    EXPECT_EQ(PreviewOf(9), PreviewMode::EffectPlayer);
    EXPECT_EQ(PreviewOf(10), PreviewMode::Off);
    EXPECT_EQ(PreviewOf(11), PreviewMode::EffectPlayer);
    EXPECT_EQ(PreviewOf(255), PreviewMode::EffectPlayer);
    EXPECT_EQ(PreviewPasses(PreviewMode::Chase, 0), 16);
    EXPECT_EQ(PreviewPasses(PreviewMode::Chase, 4), 2);
    EXPECT_EQ(PreviewPasses(PreviewMode::Spectrum, 9), 1);
    EXPECT_EQ(PreviewPasses(PreviewMode::EffectPlayer, 2), 0);
}

// 0x0401 over the cable and 0x0402 over the receiver ask for a refresh, 0x0403 is a press only
// over the cable, and codes such as the media key 0x00E9 or 0x1225 decode to nothing.
TEST(MouseEvents, CodesAndWhatTheyMean) {
    using L = EventLink;
    EXPECT_TRUE(std::holds_alternative<RefreshEvent>(DecodeEventCode(0x0401, L::Cable)));
    EXPECT_TRUE(std::holds_alternative<RefreshEvent>(DecodeEventCode(0x0402, L::Receiver)));
    EXPECT_TRUE(std::holds_alternative<PressEvent>(DecodeEventCode(0x0403, L::Cable)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(DecodeEventCode(0x0403, L::Receiver)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(DecodeEventCode(0x00E9, L::Cable)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(DecodeEventCode(0x1225, L::Cable)));

    // In 0x11xx codes the low nibble is the slot and the one above it the active stage: 0x1125
    // gives slot 5, stage 2; a 0x10xx code carries the slot alone.
    const auto stage = std::get<SlotEvent>(DecodeEventCode(0x1125, L::Receiver));
    EXPECT_EQ(stage.slot, 5);
    EXPECT_EQ(stage.activeStage, 2);
    const auto slot = std::get<SlotEvent>(DecodeEventCode(0x1007, L::Cable));
    EXPECT_EQ(slot.slot, 7);
    EXPECT_FALSE(slot.activeStage.has_value());
    // Stage nibbles the mouse does not have move the slot only.
    const auto wild = std::get<SlotEvent>(DecodeEventCode(0x11F3, L::Cable));
    EXPECT_EQ(wild.slot, 3);
    EXPECT_FALSE(wild.activeStage.has_value());
    EXPECT_EQ(std::get<SlotEvent>(DecodeEventCode(0x1140, L::Cable)).activeStage, 4);
}

}  // namespace
}  // namespace devices::mouse
