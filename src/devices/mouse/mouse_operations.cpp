/*
 * Runs each mouse operation over a CDeviceProtocol. Reachable gates every call. InTransfer wraps
 * the writes and the limits read in a BeginTransfer/EndTransfer pair. The single reads
 * (information block, active block, status) go straight to the protocol after the reachability
 * check. Reads that fill caller state work on a local copy and store it only when the read
 * succeeds.
 */
#include "devices/mouse/mouse_operations.h"

namespace devices::mouse {

namespace {

using transport::CDeviceProtocol;
constexpr int kDone = transport::rc::kSuccess;

// Runs `body` inside BeginTransfer/EndTransfer once the mouse is reachable;
// the transfer is closed also when the body failed, so the mouse is never
// left waiting in one.
template <class Body>
int InTransfer(CDeviceProtocol& protocol, Body body) {
    if (const int reachable = Reachable(protocol); reachable != kDone)
        return reachable;
    if (const int begun = protocol.BeginTransfer(); begun != kDone)
        return begun;
    const int result = body();
    const int ended = protocol.EndTransfer();
    // A failing body's code wins over EndTransfer's. With a good body the result is whatever
    // EndTransfer returned, so a transfer that did not close is not reported done.
    return result != kDone ? result : ended;
}

}  // namespace

int Reachable(CDeviceProtocol& protocol) {
    // A closed protocol gives kNoAnswer; an open one whose link check fails gives kOutOfReach.
    if (!protocol.IsOpen())
        return transport::rc::kNoAnswer;
    return protocol.CheckLink() ? kDone : transport::rc::kOutOfReach;
}

int ReadDeviceLimits(CDeviceProtocol& protocol, DeviceTables& tables) {
    // Working on a copy leaves `tables` untouched when any step fails, including a good
    // information block followed by a failed key table read.
    DeviceTables fresh = tables;
    const int result = InTransfer(protocol, [&] {
        if (const int info = protocol.ReadDeviceInfo(fresh.info); info != kDone)
            return info;
        // More keys than a block holds would not fit the table either.
        if (fresh.KeyCount() > kMaxKeyCount ||
            !protocol.SetBlockSize(static_cast<unsigned>(fresh.KeyCount() * 3)))
            return transport::rc::kNoAnswer;
        // Cleared first so any bytes the table read does not set are zero rather than left from
        // the previous table.
        fresh.keyTable.fill(0);
        return protocol.ReadKeyTable(fresh.keyTable);
    });
    if (result == kDone)
        tables = fresh;
    return result;
}

int ReadDeviceInfo(CDeviceProtocol& protocol, DeviceTables& tables) {
    if (const int reachable = Reachable(protocol); reachable != kDone)
        return reachable;
    std::array<uint8_t, kInfoSize> info{};
    const int read = protocol.ReadDeviceInfo(info);
    if (read == kDone)
        tables.info = info;
    return read;
}

std::optional<ActiveBlock> ReadActiveBlock(CDeviceProtocol& protocol) {
    if (Reachable(protocol) != kDone)
        return std::nullopt;
    std::array<uint8_t, 1> slot{};
    if (protocol.ReadSettings(slot, 0) != kDone)
        return std::nullopt;
    ActiveBlock active;
    active.slot = slot[0];
    // Slot blocks lie kSlotStride bytes apart, so slot 2 is read from offset 256.
    if (protocol.ReadSettings(active.block, static_cast<uint16_t>(slot[0] * kSlotStride)) != kDone)
        return std::nullopt;
    return active;
}

int WriteSettingsBlock(CDeviceProtocol& protocol, const SettingsBlock& block, uint8_t slot) {
    return InTransfer(protocol, [&] {
        return protocol.WriteSettings(block, static_cast<uint16_t>(slot * kSlotStride));
    });
}

int WriteButtonTable(CDeviceProtocol& protocol, const KeyTable& table, int page) {
    // The size check and SetBlockSize run before the transfer begins, so a failure here returns
    // kNoAnswer without any BeginTransfer.
    if (table.size > kTableBytes || !protocol.SetBlockSize(static_cast<unsigned>(table.size)))
        return transport::rc::kNoAnswer;
    return InTransfer(protocol, [&] { return protocol.WriteKeyTable(table.bytes, page); });
}

int WriteMacroImage(CDeviceProtocol& protocol, std::span<const uint8_t> image) {
    return InTransfer(protocol, [&] { return protocol.WriteMacroData(image); });
}

int ReadStatus(CDeviceProtocol& protocol, std::span<uint8_t, kStatusBytes> out) {
    if (const int reachable = Reachable(protocol); reachable != kDone)
        return reachable;
    return protocol.ReadStatus(out, 0);
}

}  // namespace devices::mouse
