/*
 * Builds the mousepad page on the shared light-record page with a MousePadModel. It lists the page
 * for registration under both a factory name and its class tag.
 */
#include "devices/mousepad/norvalis_mousepad_device.h"

#include <array>
#include <memory>

#include "devices/page_classes.h"

namespace devices::mousepad {

CNorvalisMousePadDevice::CNorvalisMousePadDevice()
    : CLightRecordPage(std::make_unique<MousePadModel>()) {}

// ---- Registration

namespace {

constexpr std::array<ui::ControlClass, 1> kMousePadClasses = {{
    {"CNorvalisMousePadDevice", kMousePadClass, &ui::CreateControlOf<CNorvalisMousePadDevice>},
}};

}  // namespace

std::span<const ui::ControlClass> MousePadControlClasses() {
    return kMousePadClasses;
}

}  // namespace devices::mousepad
