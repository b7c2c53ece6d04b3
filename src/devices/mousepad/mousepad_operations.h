#pragma once

// What the mousepad is asked over its command protocol besides what it shares
// with the headset (its lighting record and status, devices/headset/): its
// device information block. The mousepad takes no colour data: its lights
// run on their own, and the host only draws them on the page.

#include <array>
#include <cstdint>

#include "transport/device_protocol.h"

namespace devices::mousepad {

using DeviceInfoBlock = std::array<uint8_t, transport::kDeviceInfoBlockSize>;

// The 34-byte information block, between BeginTransfer and EndTransfer (the
// transfer is closed even when the read failed). A return code of the
// protocol, the first that was not a success; `out` is left as it was on a
// failure.
int ReadDeviceInfoBlock(transport::CDeviceProtocol& protocol, DeviceInfoBlock& out);

}  // namespace devices::mousepad
