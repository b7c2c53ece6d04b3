#pragma once

// What the profile and key commands share: storing the keys' macros on the
// device, telling the user when they do not fit or did not arrive, and texts
// that carry a number.

#include <string>
#include <string_view>

#include "routing/window_part.h"

namespace devices {
class CNorvalisUSBDevice;
}

namespace commands {

// WriteMacros' answer for a failed transfer; any other non-zero answer is the
// overflow in events, plus one.
inline constexpr int kMacrosFailed = -1;

// The localised text of `id` with its "%d" replaced by `number`. The language
// file is data: its text is never used as a format.
std::string TextWithNumber(std::string_view id, int number);

// Writes the macros the keys use. Too long: the user is told by how much and
// the result says so (nothing was sent). Failed: the user is told.
int WriteMacrosTellingUser(routing::IWindowContext& window, devices::CNorvalisUSBDevice& device);

inline bool MacrosOverflowed(int result) {
    return result != 0 && result != kMacrosFailed;
}

}  // namespace commands
