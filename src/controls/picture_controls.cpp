/*
 * Keeps the five device picture control classes in one constant table. Each entry holds the class
 * name, the tag and the creator. The table is handed out as a read-only view, or passed whole to
 * the control factory's registration.
 */
#include "controls/picture_controls.h"

#include <array>

#include "controls/device_picture.h"
#include "controls/hand_image_buttons.h"

namespace controls {
namespace {

constexpr std::array<ui::ControlClass, 5> kPictureControls = {{
    {"CSelectPanelUI", "SelectPanel", &ui::CreateControlOf<ui::CSelectPanelUI>},
    {"CDeviceKeyButtonUI", "DeviceKeyButton", &ui::CreateControlOf<ui::CDeviceKeyButtonUI>},
    {"CHandImgButtonUI", "HandImgButton", &ui::CreateControlOf<ui::CHandImgButtonUI>},
    {"CHandImgSelectButtonUI", "HandImgSelectButton",
     &ui::CreateControlOf<ui::CHandImgSelectButtonUI>},
    {"CRedioMacroButtonUI", "RedioMacroButton", &ui::CreateControlOf<ui::CRedioMacroButtonUI>},
}};

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const ui::ControlClass> PictureControlClasses() {
    return kPictureControls;
}

void RegisterPictureControls() {
    ui::RegisterControlClasses(kPictureControls);
}

}  // namespace controls
