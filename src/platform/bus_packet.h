#pragma once

// What travels on the message bus: one packet per connection, a fixed
// little-endian header, then the message name, then the data.
//
//   0  magic "QLB1"        4  kind (1 message, 2 copy-data, 3 reply)
//   5  flags (1 = wants a reply)                6  name length (16 bits)
//   8  message number      12 wParam (64 bits)  20 lParam (64 bits)
//   28 dwData (64 bits)    36 data length (32 bits)
//
// Decoding checks every length against the packet's real size; a decoded packet
// is only numbers, a name and a view of the bytes it came in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

inline constexpr size_t kMaxBusNameBytes = 255;
inline constexpr size_t kMaxCopyDataBytes = size_t{64} * 1024;
inline constexpr size_t kBusHeaderSize = 40;
inline constexpr size_t kMaxBusPacket = kBusHeaderSize + kMaxBusNameBytes + kMaxCopyDataBytes;
inline constexpr uint8_t kBusWantsReply = 1;

enum class BusPacketKind : uint8_t { Message = 1, CopyData = 2, Reply = 3 };

struct BusPacket {
    BusPacketKind kind = BusPacketKind::Message;
    uint8_t flags = 0;
    uint32_t msg = 0;  // numbers below the registered range; 0 when named
    uint64_t wParam = 0;
    int64_t lParam = 0;
    uint64_t dwData = 0;
    std::string name;
    std::span<const uint8_t> data;
};

// Writes whatever the packet holds, checked or not (tests write hostile ones).
std::vector<uint8_t> EncodeBusPacket(const BusPacket& p);
// Nothing unless the bytes are one well-formed packet.
std::optional<BusPacket> DecodeBusPacket(std::span<const uint8_t> in);

}  // namespace platform
