#pragma once

// The control classes of the headset's audio panels, for the layouts.

#include <span>

#include "ui/builder.h"

namespace audio::panels {

// CVoice6533ControlUI ("Voice6533Control"), CMagicControlUI ("MagicControl")
// and the equaliser graph CEqCurveUI ("EqCurve").
std::span<const ui::ControlClass> AudioPanelClasses();

}  // namespace audio::panels
