#pragma once

// CNorvalisMousePadDevice: the mousepad's page. It shows the mousepad's model
// (MousePadModel) on its picture, the profile panel and the lighting panel.

#include <span>
#include <string_view>

#include "devices/headset/light_record_page.h"
#include "devices/mousepad/mousepad_model.h"

namespace devices::mousepad {

inline constexpr std::string_view kMousePadClass = "NorvalisMousePadDevice";
// The container of the mousepad's picture.
inline constexpr std::string_view kPictureName = "mousepad_device_key_light";

class CNorvalisMousePadDevice : public headset::CLightRecordPage {
public:
    CNorvalisMousePadDevice();

    std::string_view GetClass() const override { return kMousePadClass; }
    MousePadModel& MousePad() { return static_cast<MousePadModel&>(Model()); }

    void InitDevicePage() override { InitLightingPage(kPictureName); }
};

}  // namespace devices::mousepad
