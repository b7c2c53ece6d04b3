#pragma once

// What the mouse and the program exchange, as plain records with their byte
// layouts: the information block's limits, the 71-byte settings block, the
// button table with the macros it uses, the DPI conversion of the sensor, the
// preview modes and the event codes. Pure functions: no device, no file, no
// control.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "profiles/profile_records.h"

namespace devices::mouse {

// ---- Information block ----

inline constexpr size_t kInfoSize = 34;

namespace info_byte {
inline constexpr size_t kKeyCount = 5;
inline constexpr size_t kMacroCapacity = 6;  // in units of 128 bytes
inline constexpr size_t kSensorLow = 9;      // 16-bit little-endian
inline constexpr size_t kDpiStep = 11;
inline constexpr size_t kSliderMaxLow = 12;  // 16-bit little-endian
inline constexpr size_t kMinDpiLow = 14;     // 16-bit little-endian
}  // namespace info_byte
inline constexpr size_t kMacroCapacityUnit = 128;

// The sensor whose upper slider range moves in steps of 200 DPI.
inline constexpr uint16_t kCoarseSensor = 0x3325;
inline constexpr int kCoarseFrom = 48;  // slider units at the fine step before the coarse range
inline constexpr int kCoarseStep = 200;

struct DeviceLimits {
    uint8_t keyCount = 0;
    size_t macroCapacity = 0;  // bytes
    uint16_t sensor = 0;
    uint8_t dpiStep = 0;
    uint16_t sliderMax = 0;
    uint16_t minDpi = 0;

    bool operator==(const DeviceLimits&) const = default;
};

DeviceLimits DecodeDeviceInfo(std::span<const uint8_t, kInfoSize> info);

// ---- DPI conversion ----

// Stages keep slider values; the page shows and takes DPI.
int SliderToDpi(const DeviceLimits& limits, int slider);
// The slider value whose DPI is the largest not above `dpi`: the inverse of
// SliderToDpi on both ranges of the coarse sensor, and 0..sliderMax always.
// A step of 0 (a device that says nothing) gives 0.
int DpiToSlider(const DeviceLimits& limits, int dpi);
// The DPI of the slider's end: what the edit may take.
int MaxDpi(const DeviceLimits& limits);

// ---- Settings block ----

inline constexpr size_t kBlockSize = 71;
// Blocks lie 128 bytes apart; byte 0 of the settings memory is the current slot.
inline constexpr size_t kSlotStride = 128;
inline constexpr size_t kDeviceStages = 5;
inline constexpr size_t kStageBytes = 9;
using SettingsBlock = std::array<uint8_t, kBlockSize>;

namespace block_offset {
inline constexpr size_t kFirst = 0;
inline constexpr size_t kMode = 1;
inline constexpr size_t kBrightness = 2;
inline constexpr size_t kSpeed = 3;  // stored as 4 - speed
inline constexpr size_t kDirection = 4;
inline constexpr size_t kMultiColour = 5;
inline constexpr size_t kRed = 6;
inline constexpr size_t kGreen = 7;
inline constexpr size_t kBlue = 8;
inline constexpr size_t kCleared = 9;  // cleared in the copy the program keeps
inline constexpr size_t kReportRate = 11;
inline constexpr size_t kActiveStage = 12;
inline constexpr size_t kStages = 14;
inline constexpr size_t kFlag = 59;
inline constexpr size_t kScreenWidth = 60;   // 16-bit little-endian
inline constexpr size_t kScreenHeight = 62;  // 16-bit little-endian
inline constexpr size_t kCorrectMinSq = 64;
inline constexpr size_t kCorrectPixThresh = 65;
}  // namespace block_offset
static_assert(block_offset::kStages + kDeviceStages * kStageBytes == block_offset::kFlag);
static_assert(sizeof(profiles::DpiStageRecord) == kStageBytes);

inline constexpr uint8_t kMaxSpeed = 4;
// Light modes the block carries; a selected item beyond counts as the first.
inline constexpr uint8_t kLastBlockMode = 11;

struct SettingsInput {
    uint8_t firstByte = 0;
    uint8_t flagByte = 1;
    int screenWidth = 0;
    int screenHeight = 0;
    profiles::LightModeRecord light;
    std::span<const int32_t> modeValues;  // device mode value of each light mode index
    std::span<const profiles::DpiStageRecord> stages;
    int activeStage = 0;
    profiles::MouseSystemRecord system;
    std::span<const profiles::CorrectionPreset> corrections;
};

SettingsBlock EncodeSettingsBlock(const SettingsInput& in);

// What the program takes from a block it read: the lighting and the active
// stage (stages, report rate and correction stay the profile's).
struct BlockState {
    uint8_t modeIndex = 0;
    uint8_t brightness = 0;
    uint8_t speed = 0;  // 0..4, larger is faster
    uint8_t multiColour = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    // Nothing when the mouse names a stage it does not have.
    std::optional<uint8_t> activeStage;
};

// `block` as read; the kept copy gets its mode as the index of the first
// equal mode value (unchanged when none is) and byte 9 cleared.
BlockState DecodeSettingsBlock(SettingsBlock& block, std::span<const int32_t> modeValues);

// ---- Buttons ----

inline constexpr size_t kButtonPositions = 11;
inline constexpr uint8_t kNoDeviceIndex = 170;
inline constexpr size_t kTableBytes = 512;
inline constexpr size_t kMaxKeyCount = kTableBytes / 3;  // 170

struct ButtonCode {
    uint8_t type;
    uint8_t param1;
    uint8_t param2;
};
// The default code that identifies each button position in the key table.
const std::array<ButtonCode, kButtonPositions>& ButtonIdentities();

// Device key index of each position; kNoDeviceIndex where none matches.
using ButtonMap = std::array<uint8_t, kButtonPositions>;
// A key count beyond a 512-byte table is cut to what the table holds.
ButtonMap MapButtons(std::span<const uint8_t> keyTable, size_t keyCount);

inline constexpr uint8_t kMacroKeyType = 0x70;
inline constexpr uint8_t kMacroKeyTypeRepeat = 0x71;

// The macros the buttons use (numbers below `macroCount`), in the order of
// first use over positions 0..10: the order of the device's macro image,
// and the image index each button carries.
std::vector<uint8_t> MacrosInUse(std::span<const profiles::KeyAssignEntry> keys,
                                 const ButtonMap& map, size_t macroCount);

struct KeyTable {
    std::array<uint8_t, kTableBytes> bytes{};
    size_t size = 0;  // key count × 3
};

// The table the mouse takes: its own table, with each mapped button's
// normal code; macro buttons carry their image index, and a macro number at
// or beyond `macroCount` sends the button's default code.
KeyTable BuildKeyTable(std::span<const profiles::KeyAssignEntry> keys, const ButtonMap& map,
                       std::span<const uint8_t> deviceTable, size_t keyCount, size_t macroCount);

// ---- Preview ----

enum class PreviewMode : uint8_t {
    Wave,
    Spectrum,
    Breathing,
    Static,
    Flash,
    Chase,
    Reactive,
    Breathing4,
    Flash4,
    Off,
    EffectPlayer,
};
// The preview of a light mode index; any index beyond the table plays effects.
PreviewMode PreviewOf(uint8_t mode);
// Ticks per step at a speed level (0..4, clamped); 0 for the effect player,
// which runs every pass.
int PreviewPasses(PreviewMode mode, uint8_t speed);

// ---- Events ----

enum class EventLink { Cable, Receiver };

struct RefreshEvent {};
struct PressEvent {};  // a button press, for the reactive preview
struct SlotEvent {
    uint8_t slot = 0;
    std::optional<uint8_t> activeStage;  // 0x11nn with a stage the mouse has
};
using DeviceEvent = std::variant<std::monostate, RefreshEvent, PressEvent, SlotEvent>;

DeviceEvent DecodeEventCode(uint16_t code, EventLink link);

// ---- Status ----

inline constexpr size_t kStatusBytes = 6;
namespace status_byte {
inline constexpr size_t kBattery = 0;
inline constexpr size_t kPower = 1;
inline constexpr size_t kWireless = 3;  // filled in by the program
}  // namespace status_byte

}  // namespace devices::mouse
