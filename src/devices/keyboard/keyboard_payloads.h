#pragma once

// What the keyboard and the program exchange, as plain records with their
// byte layouts: the configuration record, the position maps that tie picture
// positions to device keys and LEDs, the two key tables with the macros they
// use, the colour tables, and the event codes. Pure functions: no device, no
// file, no control.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "devices/keyboard/keyboard_tables.h"
#include "profiles/profile_records.h"

namespace devices::keyboard {

// ---- Configuration record ----

inline constexpr size_t kRecordSize = 39;
// Records lie 40 bytes apart in the configuration area; byte 0 of the area
// is the active slot.
inline constexpr size_t kRecordStride = 40;
using ConfigRecord = std::array<uint8_t, kRecordSize>;

namespace record_offset {
inline constexpr size_t kSlot = 0;
inline constexpr size_t kMode = 1;
inline constexpr size_t kBrightness = 2;
inline constexpr size_t kSpeed = 3;  // stored as 4 - speed: 0 is fastest on the device
inline constexpr size_t kDirection = 4;
inline constexpr size_t kMultiColour = 5;
inline constexpr size_t kRed = 6;
inline constexpr size_t kGreen = 7;
inline constexpr size_t kBlue = 8;
inline constexpr size_t kZero = 16;      // always written 0
inline constexpr size_t kSubState = 17;  // the device's, moved by event codes
inline constexpr size_t kZzccMode = 18;
inline constexpr size_t kWinKey = 19;
inline constexpr size_t kSixKey = 20;
inline constexpr size_t kWinLock = 21;
inline constexpr size_t kPollingRate = 22;
inline constexpr size_t kCustomGroup = 25;
}  // namespace record_offset

// The mode value the keyboard keeps for the host-driven modes, whose own
// values it does not take.
inline constexpr uint8_t kHostDrivenModeValue = 0xFE;
inline constexpr uint8_t kCustomPerKeyMode = 19;
inline constexpr uint8_t kHostDrivenModeA = 29;
inline constexpr uint8_t kHostDrivenModeB = 30;
inline constexpr uint8_t kMaxSpeed = 4;

// The keyboard takes a full red as the end of its colour data: whatever the
// program sends (a record, a colour table), a red of 0xFF goes as 0xFE.
constexpr uint8_t KeyboardRed(uint8_t red) {
    return red == 0xFF ? uint8_t{0xFE} : red;
}

// The record the program writes: the last one read, with the profile's
// settings in their bytes. `modeValues` maps a light mode index to the value
// the keyboard stores; an index outside it leaves the byte as it was.
ConfigRecord EncodeConfigRecord(const ConfigRecord& lastRead, uint8_t slotByte,
                                const profiles::LightModeRecord& light,
                                const profiles::KeyboardSystemRecord& system,
                                std::span<const int32_t> modeValues);

// What the program takes from a record it read.
struct RecordState {
    uint8_t activeSlot = 0;
    // The light mode index, or nothing for the host-driven marker (the
    // program keeps its own mode then).
    std::optional<uint8_t> modeIndex;
    uint8_t brightness = 0;
    uint8_t speed = 0;  // 0..4, larger is faster
    uint8_t direction = 0;
    uint8_t multiColour = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t zzccMode = 0;
    uint8_t customGroup = 0;
    uint8_t winKey = 0;
    uint8_t sixKey = 0;
    uint8_t winLock = 0;
};

// `record` as read; the stored copy gets the mode as its index (when the
// value is in the list) and byte 16 cleared.
RecordState DecodeConfigRecord(ConfigRecord& record, std::span<const int32_t> modeValues);

// ---- Position maps ----

inline constexpr uint8_t kNoIndex = 255;
// Device key indices and LED slots below this are usable in a colour table
// of 512 bytes (LED slot × 3 + 2 < 512).
inline constexpr size_t kMaxLedSlot = 169;
inline constexpr size_t kTableBytes = 512;
inline constexpr size_t kMaxKeyCount = kTableBytes / 3;

struct PositionMaps {
    std::array<uint8_t, kKeyPositions> deviceKey;  // kNoIndex: none
    std::array<uint8_t, kKeyPositions> ledSlot;    // kNoIndex: none
};

// Ties each position to the first device key whose default code is the
// position's, and to that key's LED. A key count beyond what a table holds
// is cut to it; LED slots a colour table cannot hold count as none.
PositionMaps BuildPositionMaps(std::span<const uint8_t> keyMatrix, size_t keyCount,
                               std::span<const uint8_t> ledTable);

// ---- Key tables and the macros they use ----

// Macro key types: parameter 1 is the macro's number in the list (profile),
// or its index in the macro image (device).
inline constexpr uint8_t kMacroKeyType = 0x70;
inline constexpr uint8_t kMacroKeyTypeRepeat = 0x71;

// The macros the keys use, in first-use order (positions 0..125, normal
// layer before Fn layer), each a number below `macroCount`.
std::vector<uint8_t> MacrosInUse(std::span<const profiles::KeyAssignEntry> keys,
                                 const PositionMaps& maps, size_t macroCount);

struct KeyTables {
    std::array<uint8_t, kTableBytes> normal{};
    std::array<uint8_t, kTableBytes> fn{};
    size_t bytes = 0;  // key count × 3
};

// The normal and Fn tables of `keys` for a keyboard whose key matrix is
// `keyMatrix`: every device key starts with its own code on both layers;
// macro keys carry their macro's image index; a macro number at or beyond
// `macroCount` sends the key's default (normal) or nothing (Fn); an Fn code
// equal to the default is sent as 00 00 00.
KeyTables BuildKeyTables(std::span<const profiles::KeyAssignEntry> keys, const PositionMaps& maps,
                         std::span<const uint8_t> keyMatrix, size_t keyCount, size_t macroCount);

// ---- Colour tables ----

struct ColourTable {
    std::array<uint8_t, kTableBytes> bytes{};
    size_t size = 0;  // key count × 3
};

// Red, green, blue of light i at LED slot × 3, for lights with a slot. With
// `scaleByAlpha` each channel is first scaled by the light's fourth byte.
struct LightColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
};
ColourTable BuildColourTable(std::span<const LightColour> lights, const PositionMaps& maps,
                             size_t keyCount, bool scaleByAlpha);
// Writes into a caller's table: the per-frame path allocates nothing.
void FillColourTable(ColourTable& table, std::span<const LightColour> lights,
                     const PositionMaps& maps, size_t keyCount, bool scaleByAlpha);

// ---- Event codes ----

struct ResyncEvent {
    bool profileChanged = false;  // 0x0402
};
struct HeartbeatEvent {};
struct KeyEvent {
    uint8_t deviceKey = 0;
    bool pressed = false;
};
struct SlotEvent {
    uint8_t activeSlot = 0;
    std::optional<uint8_t> subState;  // the new record byte 17, when the code carries one
};
using DeviceEvent = std::variant<std::monostate, ResyncEvent, HeartbeatEvent, KeyEvent, SlotEvent>;

// What an event code means; monostate for codes the keyboard does not use.
DeviceEvent DecodeEventCode(uint16_t code);

}  // namespace devices::keyboard
