/*
 * Moves macro steps between the event files' JSON elements and the device's byte form. FromJson
 * reads each field with clamping, and ToJson writes it back with the delay as text.
 * EncodeMacroEvent packs one step into 4 bytes. BuildMacroImage sizes the whole image with
 * MacroImageLength, then lays out the header, the offset table and each macro's record in order.
 */
#include "macros/macro_event.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "profiles/json_access.h"

namespace macros {

namespace {

namespace json = profiles::json;

// Only leading digits count: "250ms" gives 250, "-5" and "" give 0, and "70000" clamps to 65535.
uint16_t DelayOf(const Json::Value& value) {
    // The first step of a fresh recording holds the number 0; saved steps
    // hold decimal text.
    int64_t delay = 0;
    if (value.isString()) {
        const std::string text = value.asString();
        size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        // More digits than fit are larger than any delay.
        if (digits > 9)
            return kMaxDelayMs;
        // At most nine digits reach this point, and those always fit the int64, so from_chars
        // cannot overflow; 999999999 still clamps to 65535 below.
        std::from_chars(text.data(), text.data() + digits, delay);
    } else {
        delay = json::Int(value);
    }
    return static_cast<uint16_t>(std::clamp<int64_t>(delay, 0, kMaxDelayMs));
}

uint8_t ByteOf(const Json::Value& value) {
    // Values outside one byte clamp: 300 gives 255 and -1 gives 0.
    return static_cast<uint8_t>(std::clamp<int64_t>(json::Int(value), 0, 0xFF));
}

void PutU16(std::vector<uint8_t>& out, size_t at, size_t value) {
    // The value is stored little-endian, low byte first. Bits above 16 are dropped, so callers
    // must check the range first.
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

MacroEvent MacroEvent::FromJson(const Json::Value& element) {
    MacroEvent event;
    event.action = json::Text(json::Get(element, "Action"));
    event.button = ByteOf(json::Get(element, "Button"));
    event.type = ByteOf(json::Get(element, "Type"));
    event.delayMs = DelayOf(json::Get(element, "Delay"));
    return event;
}

Json::Value MacroEvent::ToJson() const {
    Json::Value element(Json::objectValue);
    element["Action"] = action;
    element["Button"] = button;
    element["Type"] = type;
    element["Delay"] = std::to_string(delayMs);
    return element;
}

std::array<uint8_t, 4> EncodeMacroEvent(const MacroEvent& event) {
    // For example, a down Key step (type 10) on button 0x04 with a 300 ms delay encodes as 2C 01
    // 8A 04.
    return {static_cast<uint8_t>(event.delayMs), static_cast<uint8_t>(event.delayMs >> 8),
            static_cast<uint8_t>(event.type | (event.IsDown() ? 0x80 : 0x00)), event.button};
}

size_t MacroImageLength(std::span<const size_t> eventCounts) {
    // Each macro costs a 2-byte offset, a 4-byte record header and 4 bytes per event, so counts
    // {3, 0} give 16 + 18 + 6 = 40.
    size_t length = kImageHeaderSize;
    for (size_t count : eventCounts)
        length += 2 + kImageRecordHeaderSize + kImageEventSize * count;
    return length;
}

int MacroOverflow(size_t imageLength, size_t capacity) {
    if (imageLength <= capacity)
        return 0;
    // For example, a 40-byte image against 32 bytes of room gives 8 / 4 + 1 = 3.
    const size_t over = (imageLength - capacity) / kImageEventSize + 1;
    return static_cast<int>(std::min<size_t>(over, std::numeric_limits<int>::max()));
}

std::optional<std::vector<uint8_t>> BuildMacroImage(
    std::span<const std::vector<MacroEvent>> macros) {
    std::vector<size_t> counts;
    counts.reserve(macros.size());
    for (const std::vector<MacroEvent>& events : macros)
        counts.push_back(events.size());
    const size_t length = MacroImageLength(counts);
    if (length > 0xFFFF || macros.size() > 0xFFFF)
        return std::nullopt;
    std::vector<uint8_t> image(length, 0);
    PutU16(image, 0, kImageMagic);
    PutU16(image, 2, length);
    PutU16(image, 4, macros.size());
    // Records start right after the offset table. With counts {3, 0}, the offsets sit at 16 and
    // 18, the first record at 20 with its events from 24, and the second record at 36.
    size_t record = kImageHeaderSize + 2 * macros.size();
    for (size_t m = 0; m < macros.size(); ++m) {
        PutU16(image, kImageHeaderSize + 2 * m, record);
        PutU16(image, record, macros[m].size());
        size_t at = record + kImageRecordHeaderSize;
        for (const MacroEvent& event : macros[m]) {
            const std::array<uint8_t, 4> bytes = EncodeMacroEvent(event);
            std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<ptrdiff_t>(at));
            at += kImageEventSize;
        }
        record = at;
    }
    return image;
}

}  // namespace macros
