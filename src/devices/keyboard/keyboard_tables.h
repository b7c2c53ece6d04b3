#pragma once

// The keyboard's fixed tables: what each of the 170 positions of its picture
// produces by default, the keys whose Fn functions the keyboard fixes, and
// the names of the keys (shared with the key assignment panel).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace devices::keyboard {

// The three code bytes of a key assignment: type, parameter 1, parameter 2.
struct KeyCodeBytes {
    uint8_t type = 0;
    uint8_t param1 = 0;
    uint8_t param2 = 0;
    bool operator==(const KeyCodeBytes&) const = default;
};

inline constexpr size_t kKeyPositions = 170;
// Position 104 and 126..169 produce nothing by default.
inline constexpr size_t kNamedPositions = 126;
// The Fn key's position; it is never reassigned on the key page.
inline constexpr size_t kFnKeyPosition = 110;

struct KeyPosition {
    KeyCodeBytes code;
    std::string_view textId;  // empty where the position shows no key
};

struct KeyName {
    uint16_t virtualKey;  // 0x0101: the keypad's Enter; 0: none
    KeyCodeBytes code;
    std::string_view textId;
};

const std::array<KeyPosition, kKeyPositions>& KeyPositionTable();
const std::array<KeyCodeBytes, 18>& FnReservedKeys();
const std::array<KeyName, 142>& KeyNameTable();

// The first position producing this code by default.
std::optional<size_t> PositionOfCode(const KeyCodeBytes& code);
// The first name row of this code.
const KeyName* NameOfCode(const KeyCodeBytes& code);

}  // namespace devices::keyboard
