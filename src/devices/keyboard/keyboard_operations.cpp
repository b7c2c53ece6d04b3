/*
 * Carries out each keyboard operation as calls on CDeviceProtocol: it reads the information block,
 * the key tables, the active record, colour pages and status, and it writes the record, the key
 * tables, the macro image and colour pages. Steps that the keyboard wants bracketed run inside
 * InTransfer, which opens a transfer, runs the steps and closes it even after a failure, then
 * returns the first failing code. Reads that fill caller state work on a copy and commit it only
 * on success. Colour pages and live frames go out as the first `size` bytes of a ColourTable.
 */
#include "devices/keyboard/keyboard_operations.h"

#include <algorithm>

namespace devices::keyboard {

namespace {

using transport::CDeviceProtocol;
// Every step is compared to this success code, and any other value is passed back unchanged.
constexpr int kDone = transport::rc::kSuccess;

// Runs `body` inside BeginTransfer/EndTransfer; the transfer is closed also
// when the body failed, so the keyboard is never left waiting in one.
template <class Body>
int InTransfer(CDeviceProtocol& protocol, Body body) {
    // A failed BeginTransfer returns at once without EndTransfer, since no transfer was opened.
    if (const int begun = protocol.BeginTransfer(); begun != kDone)
        return begun;
    const int result = body();
    const int ended = protocol.EndTransfer();
    // A body failure wins over an EndTransfer failure: body 0 with end 1 gives 0, and body 1 with
    // end -2 gives -2.
    return result != kDone ? result : ended;
}

}  // namespace

int ReadDeviceInfo(CDeviceProtocol& protocol, DeviceTables& tables) {
    std::array<uint8_t, transport::kDeviceInfoBlockSize> info{};
    // Reads into a local, so a failed read leaves no partial block in tables.info.
    const int read = protocol.ReadDeviceInfo(info);
    if (read == kDone)
        tables.info = info;
    return read;
}

int ReadDeviceTables(CDeviceProtocol& protocol, DeviceTables& tables) {
    // Works on a copy, so `tables` is overwritten only when every step succeeded.
    DeviceTables fresh = tables;
    const int result = InTransfer(protocol, [&] {
        if (const int info = protocol.ReadDeviceInfo(fresh.info); info != kDone)
            return info;
        // The block is key count × 3 bytes, so 104 keys give 312. Returning here still runs
        // EndTransfer, because it happens inside the body.
        if (!protocol.SetBlockSize(static_cast<unsigned>(fresh.KeyCount() * 3)))
            return transport::rc::kNoAnswer;  // more keys than a block holds
        // Cleared before reading, so bytes past the key count are zeros rather than leftovers from
        // the previous tables.
        fresh.keyMatrix.fill(0);
        fresh.ledTable.fill(0);
        if (const int matrix = protocol.ReadKeyTable(fresh.keyMatrix); matrix != kDone)
            return matrix;
        return protocol.ReadKeyTableShort(fresh.ledTable);
    });
    if (result == kDone)
        tables = fresh;
    return result;
}

std::optional<ActiveRecord> ReadActiveRecord(CDeviceProtocol& protocol) {
    if (!protocol.IsOpen())
        return std::nullopt;
    std::array<uint8_t, 1> slot{};
    // Offset 0 of the settings holds the active slot, and that slot's record then sits at slot ×
    // kRecordStride.
    if (protocol.ReadSettings(slot, 0) != kDone)
        return std::nullopt;
    ActiveRecord active;
    active.slot = slot[0];
    if (protocol.ReadSettings(active.record, static_cast<uint16_t>(slot[0] * kRecordStride)) !=
        kDone)
        return std::nullopt;
    // The copy's slot byte is set from the slot that was read, so the record names the slot it
    // came from.
    active.record[record_offset::kSlot] = slot[0];
    return active;
}

int WriteRecord(CDeviceProtocol& protocol, const ConfigRecord& record, uint8_t slot) {
    return InTransfer(protocol, [&] {
        return protocol.WriteSettings(record, static_cast<uint16_t>(slot * kRecordStride));
    });
}

int WriteKeyTables(CDeviceProtocol& protocol, const KeyTables& tables) {
    // Checked before any transfer opens: an oversized table, or a size the protocol refuses,
    // returns kNoAnswer without touching the keyboard.
    if (tables.bytes > kTableBytes || !protocol.SetBlockSize(static_cast<unsigned>(tables.bytes)))
        return transport::rc::kNoAnswer;
    return InTransfer(protocol, [&] {
        if (const int normal = protocol.WriteKeyTable(tables.normal, 0); normal != kDone)
            return normal;
        // The fn layer is written only after the normal layer succeeded.
        return protocol.WriteKeyTable2(tables.fn, 0);
    });
}

int WriteMacroImage(CDeviceProtocol& protocol, std::span<const uint8_t> image) {
    return InTransfer(protocol, [&] { return protocol.WriteMacroData(image); });
}

int ReadColourPage(CDeviceProtocol& protocol, uint8_t group, std::span<uint8_t> out) {
    return protocol.ReadPagedBlock(out, group, kColourPageSize);
}

int WriteColourPage(CDeviceProtocol& protocol, uint8_t group, const ColourTable& table) {
    return protocol.WritePagedBlock(std::span(table.bytes).first(table.size), group,
                                    kColourPageSize);
}

int StreamColours(CDeviceProtocol& protocol, const ColourTable& table) {
    return protocol.StreamLightFrame(std::span(table.bytes).first(table.size));
}

int ReadStatus(CDeviceProtocol& protocol, std::span<uint8_t, kStatusBytes> out) {
    return protocol.ReadStatus(out, 0);
}

}  // namespace devices::keyboard
