// The keyboard's records and tables, byte for byte, with the values written
// out by hand.

#include "devices/keyboard/keyboard_payloads.h"

#include <gtest/gtest.h>

namespace devices::keyboard {
namespace {

// A record as a keyboard might hold it: every byte different.
ConfigRecord Pattern() {
    ConfigRecord r{};
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<uint8_t>(0xA0 + i);
    return r;
}

// The default light list's values by index, as a profile names them.
const std::vector<int32_t> kModeValues = {0, 1, 2, 5, 19, 29, 30, 7};

TEST(KeyboardRecord, WrittenFromTheProfileOverWhatWasRead) {
    profiles::LightModeRecord light;
    light.selectItem = 3;  // value 5
    light.brightness = 2;
    light.speed = 0;  // the slowest: 4 on the device
    light.direction = 1;
    light.multiColour = 1;
    light.red = 0x12;
    light.green = 0x34;
    light.blue = 0x56;
    light.zzccLedMode = 9;
    light.customGroup = 4;
    profiles::KeyboardSystemRecord system;
    system.winKeyFlag = 1;
    system.sixKeyFlag = 0;
    system.winLockFlag = 1;
    system.pollingRate = 3;
    system.repeatRate = 77;  // not in the record
    const ConfigRecord r = EncodeConfigRecord(Pattern(), 0, light, system, kModeValues);
    const ConfigRecord expected = {
        0x00, 0x05, 0x02, 0x04, 0x01, 0x01, 0x12, 0x34, 0x56,  // 0..8
        0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,              // 9..15 carried
        0x00, 0xB1,                                            // 16 zero, 17 carried
        0x09, 0x01, 0x00, 0x01, 0x03,                          // 18..22
        0xB7, 0xB8,                                            // 23, 24 carried
        0x04,                                                  // 25 custom group
        0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2,  // 26..38 carried
        0xC3, 0xC4, 0xC5, 0xC6,
    };
    EXPECT_EQ(r, expected);

    // The host-driven modes are written as 0xFE; speed 4 as 0.
    for (uint8_t item : {5, 6}) {
        light.selectItem = item;
        light.speed = 4;
        const ConfigRecord host = EncodeConfigRecord(Pattern(), 0, light, system, kModeValues);
        EXPECT_EQ(host[1], 0xFE) << int(item);
        EXPECT_EQ(host[3], 0x00);
    }
    // An index the value list does not hold leaves the byte; a speed beyond
    // the range counts as the fastest.
    light.selectItem = 40;
    light.speed = 9;
    const ConfigRecord odd = EncodeConfigRecord(Pattern(), 2, light, system, {});
    EXPECT_EQ(odd[1], 0xA1);
    EXPECT_EQ(odd[0], 0x02);
    EXPECT_EQ(odd[3], 0x00);

    // A full red, from whatever profile, goes as the keyboard takes it.
    light.red = 0xFF;
    EXPECT_EQ(EncodeConfigRecord(Pattern(), 0, light, system, kModeValues)[6], 0xFE);
}

TEST(KeyboardRecord, ReadIntoTheState) {
    struct Case {
        uint8_t mode, speed;
        std::optional<uint8_t> index;
        uint8_t storedMode;
        uint8_t stateSpeed;
    };
    const Case cases[] = {
        {5, 1, 3, 3, 3},                   // value 5 is index 3; speed byte 1 reads as 3
        {19, 4, 4, 4, 0},                  // the custom mode
        {0xFE, 0, std::nullopt, 0xFE, 4},  // host-driven: the program keeps its mode
        {99, 9, 99, 99, 0},  // a value the list lacks stays; speed beyond range: slowest
    };
    for (const Case& c : cases) {
        ConfigRecord r = Pattern();
        r[1] = c.mode;
        r[3] = c.speed;
        const RecordState s = DecodeConfigRecord(r, kModeValues);
        EXPECT_EQ(s.modeIndex, c.index) << int(c.mode);
        EXPECT_EQ(r[1], c.storedMode) << int(c.mode);
        EXPECT_EQ(s.speed, c.stateSpeed) << int(c.mode);
        EXPECT_EQ(r[16], 0);
        EXPECT_EQ(r[17], 0xB1);
    }
    ConfigRecord r = Pattern();
    const RecordState s = DecodeConfigRecord(r, kModeValues);
    EXPECT_EQ(s.activeSlot, 0xA0);
    EXPECT_EQ(s.red, 0xA6);
    EXPECT_EQ(s.blue, 0xA8);
    EXPECT_EQ(s.zzccMode, 0xB2);
    EXPECT_EQ(s.winKey, 0xB3);
    EXPECT_EQ(s.sixKey, 0xB4);
    EXPECT_EQ(s.winLock, 0xB5);
    EXPECT_EQ(s.customGroup, 0xB9);
}

// A key matrix holding, at device key k, the default code of position p.
std::vector<uint8_t> MatrixOf(const std::vector<size_t>& positions) {
    std::vector<uint8_t> m;
    for (size_t p : positions) {
        const KeyCodeBytes& c = KeyPositionTable()[p].code;
        m.insert(m.end(), {c.type, c.param1, c.param2});
    }
    return m;
}

TEST(KeyboardMaps, PositionsFindTheirDeviceKeysAndLeds) {
    // Device keys: Esc, A, a code no position has, Enter, A again.
    std::vector<uint8_t> matrix = MatrixOf({0, 64});
    matrix.insert(matrix.end(), {0x55, 0x66, 0x77});
    const std::vector<uint8_t> more = MatrixOf({75, 64});
    matrix.insert(matrix.end(), more.begin(), more.end());
    const std::vector<uint8_t> leds = {7, 170, 3, 169, 1};
    const PositionMaps maps = BuildPositionMaps(matrix, 5, leds);
    EXPECT_EQ(maps.deviceKey[0], 0);
    EXPECT_EQ(maps.ledSlot[0], 7);
    EXPECT_EQ(maps.deviceKey[64], 1);  // the first device key with the code
    EXPECT_EQ(maps.ledSlot[64], kNoIndex) << "slot 170 lies past a 512-byte table";
    EXPECT_EQ(maps.deviceKey[75], 3);
    EXPECT_EQ(maps.ledSlot[75], 169);
    EXPECT_EQ(maps.deviceKey[1], kNoIndex);
    // Position 104 and 126.. share (0x20, 0, 0) with no device key here.
    EXPECT_EQ(maps.deviceKey[104], kNoIndex);

    // A key count beyond the matrix or the tables reads only what is there.
    const PositionMaps big = BuildPositionMaps(matrix, 255, {});
    EXPECT_EQ(big.deviceKey[75], 3);
    EXPECT_EQ(big.ledSlot[75], kNoIndex);
}

profiles::KeyCode Code(uint8_t type, uint8_t p1, uint8_t p2) {
    profiles::KeyCode c;
    c.type = type;
    c.param1 = p1;
    c.param2 = p2;
    return c;
}

// A key list with every key on its default, on both layers.
std::vector<profiles::KeyAssignEntry> DefaultKeys() {
    std::vector<profiles::KeyAssignEntry> keys(kKeyPositions);
    for (size_t p = 0; p < kKeyPositions; ++p) {
        const KeyCodeBytes& c = KeyPositionTable()[p].code;
        keys[p].normal = keys[p].fn = keys[p].defaultCode = Code(c.type, c.param1, c.param2);
    }
    return keys;
}

TEST(KeyboardKeyTables, MacrosDefaultsAndTheFnLayer) {
    // Device keys 0..3: Esc, F1, A, and one no position has; 100 keys in all.
    std::vector<uint8_t> matrix = MatrixOf({0, 1, 64});
    matrix.insert(matrix.end(), {0x55, 0x66, 0x77});
    matrix.resize(300, 0x11);
    const PositionMaps maps = BuildPositionMaps(matrix, 100, {});
    std::vector<profiles::KeyAssignEntry> keys = DefaultKeys();
    keys[0].normal = Code(0x70, 5, 0x01);  // macro 5, first in position order
    keys[1].normal = Code(0x71, 2, 0x03);  // macro 2
    keys[1].fn = Code(0x70, 5, 0);         // macro 5 again, on the Fn layer
    keys[64].fn = Code(0x30, 0xE9, 0x00);  // Volume up on Fn+A

    EXPECT_EQ(MacrosInUse(keys, maps, 7), (std::vector<uint8_t>{5, 2}));
    const KeyTables t = BuildKeyTables(keys, maps, matrix, 100, 7);
    EXPECT_EQ(t.bytes, 300u);
    const std::vector<uint8_t> normal(t.normal.begin(), t.normal.begin() + 12);
    const std::vector<uint8_t> fn(t.fn.begin(), t.fn.begin() + 12);
    EXPECT_EQ(normal, (std::vector<uint8_t>{0x70, 0, 0x01,        // macro 5: image index 0
                                            0x71, 1, 0x03,        // macro 2: image index 1
                                            0x20, 0, 0x04,        // A as it is
                                            0x55, 0x66, 0x77}));  // no position: its own code
    EXPECT_EQ(fn, (std::vector<uint8_t>{0, 0, 0,                  // the default: nothing
                                        0x70, 0, 0x00,            // macro 5 again
                                        0x30, 0xE9, 0x00,         // volume up
                                        0x55, 0x66, 0x77}));
    EXPECT_EQ(t.normal[100 * 3], 0) << "nothing past the key count";

    // Macro number 7 when the list holds 7 macros: the normal layer sends the
    // default, the Fn layer nothing.
    keys[0].normal = Code(0x70, 7, 0);
    keys[0].fn = Code(0x70, 7, 0);
    EXPECT_TRUE(MacrosInUse(keys, maps, 7) == (std::vector<uint8_t>{2, 5}));
    const KeyTables u = BuildKeyTables(keys, maps, matrix, 100, 7);
    EXPECT_EQ(std::vector<uint8_t>(u.normal.begin(), u.normal.begin() + 3),
              (std::vector<uint8_t>{0x20, 0x00, 0x29}));
    EXPECT_EQ(std::vector<uint8_t>(u.fn.begin(), u.fn.begin() + 3),
              (std::vector<uint8_t>{0, 0, 0}));

    // More keys than a table holds are cut to it.
    EXPECT_EQ(BuildKeyTables(keys, maps, matrix, 255, 7).bytes, kMaxKeyCount * 3);
}

TEST(KeyboardColours, LightsGoToTheirLedSlots) {
    const std::vector<uint8_t> matrix = MatrixOf({0, 1, 2});
    const std::vector<uint8_t> leds = {2, 0, 170};
    const PositionMaps maps = BuildPositionMaps(matrix, 3, leds);
    std::vector<LightColour> lights(kKeyPositions);
    lights[0] = {0xFF, 0x80, 0x10, 128};
    lights[1] = {1, 2, 3, 255};
    lights[2] = {9, 9, 9, 255};  // on slot 170: no room for it
    const ColourTable plain = BuildColourTable(lights, maps, 3, false);
    EXPECT_EQ(plain.size, 9u);
    EXPECT_EQ(std::vector<uint8_t>(plain.bytes.begin(), plain.bytes.begin() + 9),
              (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0xFE, 0x80, 0x10}))
        << "a full red goes as 0xFE";
    const ColourTable scaled = BuildColourTable(lights, maps, 3, true);
    EXPECT_EQ(std::vector<uint8_t>(scaled.bytes.begin(), scaled.bytes.begin() + 9),
              (std::vector<uint8_t>{0, 1, 2, 0, 0, 0, 0x7F, 0x40, 0x08}));
    EXPECT_EQ(scaled.bytes[510], 0);
}

TEST(KeyboardEvents, CodesMeanWhatTheKeyboardSays) {
    auto slot = [](uint16_t code) { return std::get<SlotEvent>(DecodeEventCode(code)); };
    EXPECT_FALSE(std::get<ResyncEvent>(DecodeEventCode(0x0401)).profileChanged);
    EXPECT_TRUE(std::get<ResyncEvent>(DecodeEventCode(0x0402)).profileChanged);
    EXPECT_TRUE(std::holds_alternative<HeartbeatEvent>(DecodeEventCode(0x0404)));
    const KeyEvent pressed = std::get<KeyEvent>(DecodeEventCode(0x0503));
    EXPECT_EQ(pressed.deviceKey, 3);
    EXPECT_TRUE(pressed.pressed);
    EXPECT_FALSE(std::get<KeyEvent>(DecodeEventCode(0x06A9)).pressed);
    EXPECT_EQ(slot(0x1123).activeSlot, 3);
    EXPECT_EQ(slot(0x1123).subState, 2);
    EXPECT_EQ(slot(0x1045).activeSlot, 5);
    EXPECT_EQ(slot(0x1045).subState, std::nullopt);
    EXPECT_EQ(slot(0xA212).activeSlot, 2);  // (h >> 4) & 7 = 2, bit 7 of l clear
    EXPECT_EQ(slot(0xA212).subState, 0x12);
    EXPECT_EQ(slot(0xA292).subState, std::nullopt);
    EXPECT_EQ(slot(0x9312).subState, std::nullopt);
    EXPECT_EQ(slot(0x8000).activeSlot, 0);
    for (uint16_t ignored : {0x0000, 0x0403, 0x0700, 0x1200, 0x7FFF})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(DecodeEventCode(ignored))) << ignored;
}

}  // namespace
}  // namespace devices::keyboard
