#pragma once

// Test helpers take a device's page or its model alike.

#include <type_traits>

#include "devices/device_model.h"

namespace testsupport {

template <typename Device>
auto& ModelOf(Device& device) {
    if constexpr (std::is_base_of_v<devices::DeviceModel, Device>)
        return device;
    else
        return device.Model();
}

}  // namespace testsupport
