/*
 * ReadDeviceInfoBlock reports the read's failure ahead of the transfer's end code. It fills a
 * local block, so `out` changes only when both the read and the end succeed.
 */
#include "devices/mousepad/mousepad_operations.h"

namespace devices::mousepad {

int ReadDeviceInfoBlock(transport::CDeviceProtocol& protocol, DeviceInfoBlock& out) {
    int rc = protocol.BeginTransfer();
    if (rc != transport::rc::kSuccess)
        return rc;
    DeviceInfoBlock block{};
    rc = protocol.ReadDeviceInfo(block);
    const int ended = protocol.EndTransfer();
    if (rc != transport::rc::kSuccess)
        return rc;
    if (ended != transport::rc::kSuccess)
        return ended;
    out = block;
    return rc;
}

}  // namespace devices::mousepad
