#include "shooting/shoot_download.h"

#include <mutex>
#include <optional>
#include <vector>

#include "platform/trace.h"
#include "profiles/json_file.h"

namespace shooting {

namespace {

namespace rc = transport::rc;

// The mouse can be talked to now: the protocol is open and, through the
// receiver, the mouse answers.
bool Usable(transport::CDeviceProtocol& protocol) {
    return protocol.IsOpen() && protocol.CheckLink();
}

}  // namespace

std::array<Json::Value, kGunCount> ReadGuns(const std::filesystem::path& folder) {
    std::array<Json::Value, kGunCount> guns;
    const profiles::CJsonFile file;
    for (int g = 0; g < kGunCount; ++g)
        guns[g] = file.Read(GunFilePath(folder, g));
    return guns;
}

ShootSendResult DownloadShootData(transport::CDeviceProtocol& protocol,
                                  const std::filesystem::path& folder,
                                  std::span<uint8_t, transport::kDeviceInfoBlockSize> deviceInfo) {
    const std::array<Json::Value, kGunCount> guns = ReadGuns(folder);
    return SendShootData(protocol, guns, deviceInfo);
}

ShootSendResult SendShootData(transport::CDeviceProtocol& protocol,
                              std::span<const Json::Value, kGunCount> guns,
                              std::span<uint8_t, transport::kDeviceInfoBlockSize> deviceInfo) {
    ShootSendResult result;
    const std::optional<std::vector<uint8_t>> image = BuildShootImage(guns);
    if (!image) {
        platform::Trace("SHOOT the guns hold too many events for the mouse's image");
        result.outcome = ShootSend::TooLarge;
        return result;
    }
    result.imageLength = image->size();
    if (!protocol.IsOpen()) {
        result.outcome = ShootSend::NotConnected;
        return result;
    }
    // One group on the device: nothing of another thread's may come between.
    std::lock_guard group(protocol.CommandLock());
    if (!Usable(protocol)) {
        result.outcome = ShootSend::OutOfReach;
        return result;
    }
    // The information block is the device's to keep; a failed read changes
    // nothing here.
    (void)protocol.ReadDeviceInfo(deviceInfo);
    if (!Usable(protocol)) {
        result.outcome = ShootSend::OutOfReach;
        return result;
    }
    int code = protocol.BeginTransfer();
    if (code == rc::kSuccess) {
        code = Usable(protocol) ? protocol.WriteShootData(*image) : rc::kOutOfReach;
        // The open transfer is closed whatever happened inside it, when the
        // mouse can hear it.
        const bool closeable = !protocol.IsReceiver() || Usable(protocol);
        const int closed = closeable ? protocol.EndTransfer() : rc::kOutOfReach;
        if (code == rc::kSuccess)
            code = closed;
    }
    result.code = code;
    result.outcome = code == rc::kSuccess ? ShootSend::Sent : ShootSend::Failed;
    if (code != rc::kSuccess)
        platform::TraceF("SHOOT sending the guns failed (%d)", code);
    return result;
}

}  // namespace shooting
