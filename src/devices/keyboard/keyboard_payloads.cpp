/*
 * Converts between the program's profile data and the keyboard's byte layouts: the configuration
 * record, maps from key positions to device keys and LED slots, the two key-layer tables with
 * their macro numbering, per-key colour tables, and event codes. BuildPositionMaps matches each
 * position's key code against the device's key matrix, and the key-table, macro and colour
 * builders place their bytes through its deviceKey and ledSlot maps. Macros are numbered by first
 * use over the mapped positions, normal layer before fn. Speed is stored inverted between the
 * profile and the record.
 */
#include "devices/keyboard/keyboard_payloads.h"

#include <algorithm>

namespace devices::keyboard {

namespace ro = record_offset;

// ---- Configuration record ----

ConfigRecord EncodeConfigRecord(const ConfigRecord& lastRead, uint8_t slotByte,
                                const profiles::LightModeRecord& light,
                                const profiles::KeyboardSystemRecord& system,
                                std::span<const int32_t> modeValues) {
    // Starts from the record last read, so bytes this function does not set keep the keyboard's
    // values.
    ConfigRecord r = lastRead;
    r[ro::kSlot] = slotByte;
    // selectItem indexes the device's list of mode values; when it is out of range, the mode byte
    // stays as last read.
    if (light.selectItem < modeValues.size()) {
        const int32_t value = modeValues[light.selectItem];
        // Both host-driven modes are written as the one kHostDrivenModeValue.
        r[ro::kMode] = value == kHostDrivenModeA || value == kHostDrivenModeB
                           ? kHostDrivenModeValue
                           : static_cast<uint8_t>(value);
    }
    r[ro::kBrightness] = light.brightness;
    // Inverted and clamped: with kMaxSpeed as M, profile speed s becomes M − s, and any s above M
    // becomes 0.
    r[ro::kSpeed] = static_cast<uint8_t>(kMaxSpeed - std::min<uint8_t>(light.speed, kMaxSpeed));
    r[ro::kDirection] = light.direction;
    r[ro::kMultiColour] = light.multiColour;
    r[ro::kRed] = KeyboardRed(light.red);
    r[ro::kGreen] = light.green;
    r[ro::kBlue] = light.blue;
    r[ro::kZero] = 0;
    r[ro::kZzccMode] = light.zzccLedMode;
    r[ro::kWinKey] = static_cast<uint8_t>(system.winKeyFlag);
    r[ro::kSixKey] = static_cast<uint8_t>(system.sixKeyFlag);
    r[ro::kWinLock] = static_cast<uint8_t>(system.winLockFlag);
    r[ro::kPollingRate] = static_cast<uint8_t>(system.pollingRate);
    r[ro::kCustomGroup] = light.customGroup;
    return r;
}

// Also rewrites the caller's record: the mode byte becomes the mode's index in modeValues when it
// is found there, and the kZero byte is cleared.
RecordState DecodeConfigRecord(ConfigRecord& record, std::span<const int32_t> modeValues) {
    RecordState s;
    s.activeSlot = record[ro::kSlot];
    const uint8_t mode = record[ro::kMode];
    // An index above 255 cannot fit the byte, so the mode byte is then left raw.
    const auto found = std::find(modeValues.begin(), modeValues.end(), mode);
    if (found != modeValues.end() && found - modeValues.begin() <= 0xFF)
        record[ro::kMode] = static_cast<uint8_t>(found - modeValues.begin());
    record[ro::kZero] = 0;
    // Tested on the raw byte read, so for the host-driven value modeIndex keeps RecordState's
    // default, because that byte stands for two modes.
    if (mode != kHostDrivenModeValue)
        s.modeIndex = record[ro::kMode];
    s.brightness = record[ro::kBrightness];
    // A speed byte beyond the device's range reads as the slowest.
    s.speed = static_cast<uint8_t>(kMaxSpeed - std::min<uint8_t>(record[ro::kSpeed], kMaxSpeed));
    s.direction = record[ro::kDirection];
    s.multiColour = record[ro::kMultiColour];
    s.red = record[ro::kRed];
    s.green = record[ro::kGreen];
    s.blue = record[ro::kBlue];
    s.zzccMode = record[ro::kZzccMode];
    s.customGroup = record[ro::kCustomGroup];
    s.winKey = record[ro::kWinKey];
    s.sixKey = record[ro::kSixKey];
    s.winLock = record[ro::kWinLock];
    return s;
}

// ---- Position maps ----

PositionMaps BuildPositionMaps(std::span<const uint8_t> keyMatrix, size_t keyCount,
                               std::span<const uint8_t> ledTable) {
    PositionMaps maps{};
    // kNoIndex marks a position with no device key or LED slot, and the builders skip those
    // positions.
    maps.deviceKey.fill(kNoIndex);
    maps.ledSlot.fill(kNoIndex);
    // Only as many keys as the count, kMaxKeyCount and the whole 3-byte entries of the matrix all
    // allow.
    const size_t keys = std::min({keyCount, kMaxKeyCount, keyMatrix.size() / 3});
    for (size_t p = 0; p < kKeyPositions; ++p) {
        const KeyCodeBytes& code = KeyPositionTable()[p].code;
        // The first device key whose three bytes equal the position's code wins, and the search
        // stops there.
        for (size_t k = 0; k < keys; ++k) {
            if (keyMatrix[k * 3] != code.type || keyMatrix[k * 3 + 1] != code.param1 ||
                keyMatrix[k * 3 + 2] != code.param2)
                continue;
            maps.deviceKey[p] = static_cast<uint8_t>(k);
            // A LED byte above kMaxLedSlot, or one past the table, leaves the position without a
            // slot while it stays mapped to its key.
            if (k < ledTable.size() && ledTable[k] <= kMaxLedSlot)
                maps.ledSlot[p] = ledTable[k];
            break;
        }
    }
    return maps;
}

// ---- Key tables ----

namespace {

bool IsMacroKey(const profiles::KeyCode& code) {
    return code.type == kMacroKeyType || code.type == kMacroKeyTypeRepeat;
}

// The positions whose keys go to the device, in order.
template <class F>
void ForEachMappedKey(std::span<const profiles::KeyAssignEntry> keys, const PositionMaps& maps,
                      F f) {
    // Only the first kNamedPositions entries count, and only those mapped to a device key.
    const size_t count = std::min(keys.size(), kNamedPositions);
    for (size_t p = 0; p < count; ++p) {
        if (maps.deviceKey[p] != kNoIndex)
            f(keys[p], maps.deviceKey[p]);
    }
}

// The image index of macro `number`, appended to `order` when new.
uint8_t ImageIndex(std::vector<uint8_t>& order, uint8_t number) {
    // With order {7,3}, number 3 returns 1, while number 9 is appended and returns 2.
    const auto found = std::find(order.begin(), order.end(), number);
    if (found != order.end())
        return static_cast<uint8_t>(found - order.begin());
    order.push_back(number);
    return static_cast<uint8_t>(order.size() - 1);
}

void PutCode(std::array<uint8_t, kTableBytes>& table, size_t k, uint8_t type, uint8_t p1,
             uint8_t p2) {
    table[k * 3] = type;
    table[k * 3 + 1] = p1;
    table[k * 3 + 2] = p2;
}

}  // namespace

std::vector<uint8_t> MacrosInUse(std::span<const profiles::KeyAssignEntry> keys,
                                 const PositionMaps& maps, size_t macroCount) {
    // Lists each macro number below macroCount once, in first-use order over the mapped positions,
    // with normal checked before fn on each key.
    std::vector<uint8_t> order;
    ForEachMappedKey(keys, maps, [&](const profiles::KeyAssignEntry& key, uint8_t) {
        for (const profiles::KeyCode* code : {&key.normal, &key.fn}) {
            if (IsMacroKey(*code) && code->param1 < macroCount)
                ImageIndex(order, code->param1);
        }
    });
    return order;
}

KeyTables BuildKeyTables(std::span<const profiles::KeyAssignEntry> keys, const PositionMaps& maps,
                         std::span<const uint8_t> keyMatrix, size_t keyCount, size_t macroCount) {
    KeyTables tables;
    const size_t count = std::min(keyCount, kMaxKeyCount);
    // Three bytes per device key on each layer, so 104 keys give 312 bytes, the size that
    // WriteKeyTables sets as the block size.
    tables.bytes = count * 3;
    // Device keys without a position keep their own code on both layers.
    const size_t own = std::min(tables.bytes, keyMatrix.size());
    std::copy_n(keyMatrix.begin(), own, tables.normal.begin());
    std::copy_n(keyMatrix.begin(), own, tables.fn.begin());
    std::vector<uint8_t> order;
    ForEachMappedKey(keys, maps, [&](const profiles::KeyAssignEntry& key, uint8_t k) {
        // Positions mapped to device keys past the count are left out.
        if (k >= count)
            return;
        profiles::KeyCode normal = key.normal;
        profiles::KeyCode fn = key.fn;
        // A macro key gets its index in the image. On the normal layer a number at or above
        // macroCount falls back to the key's default code.
        if (IsMacroKey(normal)) {
            if (normal.param1 < macroCount)
                normal.param1 = ImageIndex(order, normal.param1);
            else
                normal = key.defaultCode;
        }
        // On the fn layer an unknown macro becomes all zeros instead.
        if (IsMacroKey(fn)) {
            if (fn.param1 < macroCount) {
                fn.param1 = ImageIndex(order, fn.param1);
            } else {
                fn.type = 0;
                fn.param1 = 0;
                fn.param2 = 0;
            }
        }
        // An fn code equal to the key's default is stored as zeros, so the fn layer carries only
        // codes that differ from the default.
        const bool fnIsDefault = fn.type == key.defaultCode.type &&
                                 fn.param1 == key.defaultCode.param1 &&
                                 fn.param2 == key.defaultCode.param2;
        if (fnIsDefault)
            PutCode(tables.fn, k, 0, 0, 0);
        else
            PutCode(tables.fn, k, fn.type, fn.param1, fn.param2);
        PutCode(tables.normal, k, normal.type, normal.param1, normal.param2);
    });
    return tables;
}

// ---- Colour tables ----

void FillColourTable(ColourTable& table, std::span<const LightColour> lights,
                     const PositionMaps& maps, size_t keyCount, bool scaleByAlpha) {
    // Cleared first, so LED slots that no light maps to stay black.
    table.bytes.fill(0);
    table.size = std::min(keyCount, kMaxKeyCount) * 3;
    const size_t count = std::min(lights.size(), kKeyPositions);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t slot = maps.ledSlot[i];
        if (slot > kMaxLedSlot)
            continue;
        const LightColour& c = lights[i];
        auto scaled = [&](uint8_t v) {
            // Divides by 256: value 200 with alpha 255 gives 199, and with alpha 128 gives 100.
            return scaleByAlpha ? static_cast<uint8_t>(v * c.alpha / 256) : v;
        };
        // Placed at the position's LED slot, not at its device key.
        table.bytes[size_t{slot} * 3] = KeyboardRed(scaled(c.red));
        table.bytes[size_t{slot} * 3 + 1] = scaled(c.green);
        table.bytes[size_t{slot} * 3 + 2] = scaled(c.blue);
    }
}

ColourTable BuildColourTable(std::span<const LightColour> lights, const PositionMaps& maps,
                             size_t keyCount, bool scaleByAlpha) {
    ColourTable table;
    FillColourTable(table, lights, maps, keyCount, scaleByAlpha);
    return table;
}

// ---- Event codes ----

DeviceEvent DecodeEventCode(uint16_t code) {
    // 0x0402 differs from 0x0401 only in the flag that the ResyncEvent carries.
    if (code == 0x0401 || code == 0x0402)
        return ResyncEvent{code == 0x0402};
    if (code == 0x0404)
        return HeartbeatEvent{};
    // The low byte is the key number, and the flag is true for 0x05xx and false for 0x06xx.
    if ((code & 0xFF00) == 0x0500 || (code & 0xFF00) == 0x0600)
        return KeyEvent{static_cast<uint8_t>(code & 0xFF), (code & 0xFF00) == 0x0500};
    // The low nibble is the slot. 0x10xx carries no sub-state, and 0x11xx takes it from bits 4–7,
    // so 0x1123 gives slot 3 and sub-state 2.
    if ((code & 0xFF00) == 0x1000)
        return SlotEvent{static_cast<uint8_t>(code & 0x0F), std::nullopt};
    if ((code & 0xFF00) == 0x1100)
        return SlotEvent{static_cast<uint8_t>(code & 0x0F),
                         static_cast<uint8_t>((code >> 4) & 0x0F)};
    // The slot is the high byte's low nibble. A sub-state comes only when bits 4–6 of the high
    // byte equal 2 and the low byte's top bit is clear, so 0xA305 gives slot 3 and sub-state 5.
    if (code >= 0x8000) {
        const uint8_t high = static_cast<uint8_t>(code >> 8);
        const uint8_t low = static_cast<uint8_t>(code);
        SlotEvent e{static_cast<uint8_t>(high & 0x0F), std::nullopt};
        if (((high >> 4) & 0x07) == 2 && (low & 0x80) == 0)
            e.subState = static_cast<uint8_t>(low & 0x7F);
        return e;
    }
    // Any other code decodes to an empty monostate.
    return std::monostate{};
}

}  // namespace devices::keyboard
