/*
 * Lists the three panel controls for the layout builder, each pairing a class name and a layout
 * tag with a factory that makes the control.
 */
#include "audio/panels/panel_classes.h"

#include <array>

#include "audio/panels/eq_curve.h"
#include "audio/panels/magic_control.h"
#include "audio/panels/voice6533_control.h"

namespace audio::panels {

namespace {

constexpr std::array<ui::ControlClass, 3> kClasses = {{
    {"CVoice6533ControlUI", kVoice6533ControlTag, &ui::CreateControlOf<CVoice6533ControlUI>},
    {"CMagicControlUI", kMagicControlTag, &ui::CreateControlOf<CMagicControlUI>},
    {"CEqCurveUI", kEqCurveTag, &ui::CreateControlOf<CEqCurveUI>},
}};

}  // namespace

// The span views a static table, so it stays valid for the whole program.
std::span<const ui::ControlClass> AudioPanelClasses() {
    return kClasses;
}

}  // namespace audio::panels
