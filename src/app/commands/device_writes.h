#pragma once

// What the profile and key commands share: storing the keys' macros on the
// device, telling the user when they do not fit or did not arrive, and texts
// that carry a number.

#include <string>
#include <string_view>

#include "routing/window_part.h"

namespace devices {
class IMacroImage;
}

namespace commands {

// The localised text of `id` with its "%d" replaced by `number`. The language
// file is data: its text is never used as a format.
std::string TextWithNumber(std::string_view id, int number);

// Writes the macros the keys use. Too long: the user is told by how much at
// once and the result says so (nothing is sent). When the device does not
// take them, the user is told as it answers.
int WriteMacrosTellingUser(routing::IWindowContext& window, devices::IMacroImage& macros);

// Whether WriteMacrosTellingUser found the macros too long (nothing was sent).
inline bool MacrosOverflowed(int result) {
    return result != 0;
}

}  // namespace commands
