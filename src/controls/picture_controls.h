#pragma once
// The device picture controls as the layouts name them.
#include <span>

#include "ui/builder.h"

namespace controls {

// "CSelectPanelUI", "CDeviceKeyButtonUI", "CHandImgButtonUI",
// "CHandImgSelectButtonUI" and "CRedioMacroButtonUI", with their tags.
std::span<const ui::ControlClass> PictureControlClasses();
// Registers them with the control factory (by name and by tag).
void RegisterPictureControls();

}  // namespace controls
