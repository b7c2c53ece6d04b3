#pragma once
// Each device kind's page classes as layouts name them, for the program's
// control registry: the one thing outside a kind's folder that names its page.
#include <span>

#include "ui/builder.h"

namespace devices::keyboard {
std::span<const ui::ControlClass> KeyboardControlClasses();
}  // namespace devices::keyboard

namespace devices::mouse {
std::span<const ui::ControlClass> MouseControlClasses();
}  // namespace devices::mouse

namespace devices::headset {
std::span<const ui::ControlClass> HeadsetControlClasses();
}  // namespace devices::headset

namespace devices::mousepad {
std::span<const ui::ControlClass> MousePadControlClasses();
}  // namespace devices::mousepad
