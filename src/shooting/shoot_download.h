#pragma once

// Sending the four guns to the mouse: the gun files are read once, the image
// is built from what was read, and the whole group (BeginTransfer, the
// image, EndTransfer) goes out under the protocol's command lock, so no
// other thread's command (synchronised lighting, a status poll) lands
// between its frames.

#include <json/value.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>

#include "shooting/shoot_data.h"
#include "transport/device_protocol.h"

namespace shooting {

enum class ShootSend {
    Sent,
    NotConnected,  // the protocol is not open: nothing was sent
    OutOfReach,    // through the receiver, the mouse did not answer the link check
    TooLarge,      // the guns hold more events than the image can carry: nothing was sent
    Failed,        // a command failed; `code` says how (transport::rc)
};

struct ShootSendResult {
    ShootSend outcome = ShootSend::NotConnected;
    int code = 0;  // the failed command's return code
    size_t imageLength = 0;
};

// The four gun documents of the folder, each read once.
std::array<Json::Value, kGunCount> ReadGuns(const std::filesystem::path& folder);

// Sends the guns of `folder` to the mouse. `deviceInfo` receives the device
// information block read before the transfer.
ShootSendResult DownloadShootData(transport::CDeviceProtocol& protocol,
                                  const std::filesystem::path& folder,
                                  std::span<uint8_t, transport::kDeviceInfoBlockSize> deviceInfo);
// The same with documents already read.
ShootSendResult SendShootData(transport::CDeviceProtocol& protocol,
                              std::span<const Json::Value, kGunCount> guns,
                              std::span<uint8_t, transport::kDeviceInfoBlockSize> deviceInfo);

}  // namespace shooting
