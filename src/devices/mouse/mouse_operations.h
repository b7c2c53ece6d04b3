#pragma once

// What the mouse is asked and told over its command protocol: each operation
// is one transfer of the records of mouse_payloads.h. Through the receiver a
// transfer starts only while the receiver says its mouse answers. Every
// result is a return code of the protocol (1 done; 0 not sent or not
// answered; negative: refused, out of reach, ...), the first that was not a
// success; nothing is reported done that was not, and a transfer that was
// begun is always ended.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "devices/mouse/mouse_payloads.h"
#include "transport/device_protocol.h"

namespace devices::mouse {

static_assert(kInfoSize == transport::kDeviceInfoBlockSize);

struct DeviceTables {
    std::array<uint8_t, kInfoSize> info{};
    std::array<uint8_t, kTableBytes> keyTable{};

    DeviceLimits Limits() const { return DecodeDeviceInfo(info); }
    size_t KeyCount() const { return info[info_byte::kKeyCount]; }
};

// Whether a transfer may start: the protocol is open and, through the
// receiver, the mouse answers. 1 when it may; 0 or -101 otherwise.
int Reachable(transport::CDeviceProtocol& protocol);

// The information block and the key table, in one transfer. A key count
// whose table would not fit a block stops after the information block; on
// any failure `tables` is left as it was.
int ReadDeviceLimits(transport::CDeviceProtocol& protocol, DeviceTables& tables);
// The information block alone (the key count and the macro capacity may
// have changed since the limits were read).
int ReadDeviceInfo(transport::CDeviceProtocol& protocol, DeviceTables& tables);

struct ActiveBlock {
    uint8_t slot = 0;
    SettingsBlock block{};
};
// The current slot and its settings block; nothing when either read fails.
std::optional<ActiveBlock> ReadActiveBlock(transport::CDeviceProtocol& protocol);
int WriteSettingsBlock(transport::CDeviceProtocol& protocol, const SettingsBlock& block,
                       uint8_t slot);
// The button table, `table.size` bytes (the block size), as page `page`.
int WriteButtonTable(transport::CDeviceProtocol& protocol, const KeyTable& table, int page);
int WriteMacroImage(transport::CDeviceProtocol& protocol, std::span<const uint8_t> image);
int ReadStatus(transport::CDeviceProtocol& protocol, std::span<uint8_t, kStatusBytes> out);

}  // namespace devices::mouse
