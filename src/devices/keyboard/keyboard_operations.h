#pragma once

// What the keyboard is asked and told over its command protocol: each
// operation is one transfer of the records of keyboard_payloads.h, bracketed
// where the keyboard wants it. Every result is a return code of the protocol
// (1 done; 0 not sent or not answered; negative: refused, out of reach, ...),
// the first that was not a success; nothing is reported done that was not.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "devices/keyboard/keyboard_payloads.h"
#include "transport/device_protocol.h"

namespace devices::keyboard {

namespace info_byte {
inline constexpr size_t kKeyCount = 5;
inline constexpr size_t kMacroCapacity = 6;  // in units of 128 bytes
}  // namespace info_byte
inline constexpr size_t kMacroCapacityUnit = 128;
inline constexpr size_t kStatusBytes = 6;
inline constexpr unsigned kColourPageSize = 512;

struct DeviceTables {
    std::array<uint8_t, transport::kDeviceInfoBlockSize> info{};
    std::array<uint8_t, kTableBytes> keyMatrix{};
    std::array<uint8_t, kTableBytes> ledTable{};

    size_t KeyCount() const { return info[info_byte::kKeyCount]; }
    size_t MacroCapacity() const { return info[info_byte::kMacroCapacity] * kMacroCapacityUnit; }
};

// The information block, the key matrix and the LED table. A key count whose
// tables would not fit a block stops after the information block; on any
// failure `tables` is left as it was.
int ReadDeviceTables(transport::CDeviceProtocol& protocol, DeviceTables& tables);
// The information block alone (the key count and the macro capacity may
// have changed since the tables were read).
int ReadDeviceInfo(transport::CDeviceProtocol& protocol, DeviceTables& tables);

struct ActiveRecord {
    uint8_t slot = 0;
    ConfigRecord record{};
};
// The active slot and its record; nothing when either read fails.
std::optional<ActiveRecord> ReadActiveRecord(transport::CDeviceProtocol& protocol);
// Writes record `slot`.
int WriteRecord(transport::CDeviceProtocol& protocol, const ConfigRecord& record, uint8_t slot);
// Both key layers, `tables.bytes` long each (the block size).
int WriteKeyTables(transport::CDeviceProtocol& protocol, const KeyTables& tables);
int WriteMacroImage(transport::CDeviceProtocol& protocol, std::span<const uint8_t> image);
// A custom colour group's page, key count × 3 bytes.
int ReadColourPage(transport::CDeviceProtocol& protocol, uint8_t group, std::span<uint8_t> out);
int WriteColourPage(transport::CDeviceProtocol& protocol, uint8_t group, const ColourTable& table);
// One frame of host-driven lighting; steps aside while a configuration
// transfer runs.
int StreamColours(transport::CDeviceProtocol& protocol, const ColourTable& table);
int ReadStatus(transport::CDeviceProtocol& protocol, std::span<uint8_t, kStatusBytes> out);

}  // namespace devices::keyboard
