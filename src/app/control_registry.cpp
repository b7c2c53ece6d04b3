/*
 * Collects every module's control classes into one list in a fixed module order. The list is
 * registered with the UI library, followed by the menu's own controls, and the number of classes
 * is traced and returned.
 */
#include "app/control_registry.h"

#include "app/devicemanager/device_option_ui.h"
#include "audio/panels/panel_classes.h"
#include "controls/picture_controls.h"
#include "devices/norvalis_usb_device.h"
#include "devices/page_classes.h"
#include "keys/key_set_control.h"
#include "lighting/light_control.h"
#include "macros/panel/macro_control.h"
#include "platform/trace.h"
#include "profiles/panel/device_profile_ui.h"
#include "shooting/shoot_control.h"
#include "ui/menu.h"

namespace app {

std::vector<ui::ControlClass> ProgramControlClasses() {
    std::vector<ui::ControlClass> classes;
    // Each module's span is appended in this order; duplicate classes across modules are not
    // removed here.
    for (std::span<const ui::ControlClass> module :
         {controls::PictureControlClasses(), devicemanager::SelectorControlClasses(),
          devices::DeviceControlClasses(), devices::keyboard::KeyboardControlClasses(),
          devices::mouse::MouseControlClasses(), devices::headset::HeadsetControlClasses(),
          devices::mousepad::MousePadControlClasses(), keys::KeySetControlClasses(),
          lighting::LightControlClasses(), macros::MacroControlClasses(),
          profiles::DeviceProfileClasses(), shooting::ShootControlClasses(),
          audio::panels::AudioPanelClasses()}) {
        classes.insert(classes.end(), module.begin(), module.end());
    }
    return classes;
}

int RegisterControlClasses() {
    const std::vector<ui::ControlClass> classes = ProgramControlClasses();
    ui::RegisterControlClasses(classes);
    ui::CMenuWnd::RegisterControls();
    // The count covers only the collected classes, not the controls that
    // CMenuWnd::RegisterControls adds.
    platform::TraceF("registered %zu control classes", classes.size());
    return static_cast<int>(classes.size());
}

}  // namespace app
