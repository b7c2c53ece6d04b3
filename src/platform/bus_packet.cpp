/*
 * Turns a BusPacket into the 40-byte little-endian header followed by the name and data bytes, and
 * parses such bytes back. Encoding writes fields unchecked, while decoding rejects bad kinds,
 * lengths or naming. A decoded packet's data is a view into the input, so the input buffer must
 * outlive it.
 */
#include "platform/bus_packet.h"

#include <cstring>

#include "platform/messages.h"

namespace platform {

namespace {

constexpr uint32_t kMagic = 0x31424C51;  // "QLB1"

// Writes the bytes lowest first; signed values go through uint64_t, so -1 as int64_t becomes eight
// 0xFF bytes.
template <class T>
void Put(std::vector<uint8_t>& out, size_t offset, T value) {
    for (size_t i = 0; i < sizeof(T); ++i) {
        out[offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
}

template <class T>
T Get(std::span<const uint8_t> in, size_t offset) {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        v |= static_cast<uint64_t>(in[offset + i]) << (8 * i);
    }
    return static_cast<T>(v);
}

}  // namespace

std::vector<uint8_t> EncodeBusPacket(const BusPacket& p) {
    std::vector<uint8_t> out(kBusHeaderSize + p.name.size() + p.data.size());
    Put<uint32_t>(out, 0, kMagic);
    out[4] = static_cast<uint8_t>(p.kind);
    out[5] = p.flags;
    Put<uint16_t>(out, 6, static_cast<uint16_t>(p.name.size()));
    Put<uint32_t>(out, 8, p.msg);
    Put<uint64_t>(out, 12, p.wParam);
    Put<int64_t>(out, 20, p.lParam);
    Put<uint64_t>(out, 28, p.dwData);
    Put<uint32_t>(out, 36, static_cast<uint32_t>(p.data.size()));
    std::memcpy(out.data() + kBusHeaderSize, p.name.data(), p.name.size());
    // The guard matters because an empty span's data() may be null, and memcpy with a null pointer
    // is undefined even for zero bytes.
    if (!p.data.empty()) {
        std::memcpy(out.data() + kBusHeaderSize + p.name.size(), p.data.data(), p.data.size());
    }
    return out;
}

std::optional<BusPacket> DecodeBusPacket(std::span<const uint8_t> in) {
    // The size check comes first so neither the magic nor any header field is read past the end.
    if (in.size() < kBusHeaderSize || Get<uint32_t>(in, 0) != kMagic) {
        return std::nullopt;
    }
    BusPacket p;
    const uint8_t kind = in[4];
    if (kind < 1 || kind > 3) {
        return std::nullopt;
    }
    p.kind = static_cast<BusPacketKind>(kind);
    p.flags = in[5];
    const size_t nameLen = Get<uint16_t>(in, 6);
    p.msg = Get<uint32_t>(in, 8);
    p.wParam = Get<uint64_t>(in, 12);
    p.lParam = Get<int64_t>(in, 20);
    p.dwData = Get<uint64_t>(in, 28);
    const size_t dataLen = Get<uint32_t>(in, 36);
    // The total must match exactly: nameLen 5 and dataLen 10 need 55 bytes, and one extra trailing
    // byte rejects the packet.
    if (nameLen > kMaxBusNameBytes || dataLen > kMaxCopyDataBytes ||
        in.size() != kBusHeaderSize + nameLen + dataLen) {
        return std::nullopt;
    }
    p.name.assign(reinterpret_cast<const char*>(in.data() + kBusHeaderSize), nameLen);
    p.data = in.subspan(kBusHeaderSize + nameLen, dataLen);
    if (p.kind == BusPacketKind::Message) {
        const bool named = nameLen > 0;
        // A message carries exactly one of a name or a number: a name with msg 0, or no name and a
        // msg below kFirstRegisteredMessage. An empty name with msg 0 fails, as does any name
        // holding a NUL.
        if (named == (p.msg != 0) || (!named && p.msg >= kFirstRegisteredMessage) ||
            p.name.find('\0') != std::string::npos) {
            return std::nullopt;
        }
    }
    return p;
}

}  // namespace platform
