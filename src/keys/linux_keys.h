#pragma once

// The keys Linux reports (input event codes, as the kernel numbers them), as
// the key tables name them: the Windows-style virtual-key code, the set-1
// scan code and the extended flag. Key capture reads keys through this one
// table, whichever way they reach the program.

#include <cstdint>
#include <optional>

namespace keys {

struct WindowsKey {
    uint16_t virtualKey = 0;
    uint16_t scanCode = 0;
    bool extended = false;
};

// Nothing for keys the tables do not name.
std::optional<WindowsKey> FromLinuxKey(uint16_t code);

}  // namespace keys
