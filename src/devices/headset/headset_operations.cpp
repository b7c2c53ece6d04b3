/*
 * Runs the headset's exchanges on the command protocol: the active slot and its settings block, a
 * lighting record written inside a transfer, the status bytes, and one frame of LED reports. Each
 * reader fills a local buffer and copies it to the caller only after every step succeeded.
 */
#include "devices/headset/headset_operations.h"

#include <algorithm>
#include <mutex>

namespace devices::headset {

namespace {

constexpr int kSuccess = transport::rc::kSuccess;
// A report that the collection does not take at once is not waited for: the
// next frame follows in 50 ms.
constexpr transport::Millis kLedWriteTimeout{20};

}  // namespace

int ReadLightBlock(transport::CDeviceProtocol& protocol, uint8_t& slot, SettingsBlock& block) {
    std::array<uint8_t, 1> active{};
    if (const int rc = protocol.ReadSettings(active, 0); rc != kSuccess)
        return rc;
    SettingsBlock read{};
    // The block is read at slot × 40; for example, active slot 2 reads from address 80.
    const auto base = static_cast<uint16_t>(active[0] * kReadStride);
    if (const int rc = protocol.ReadSettings(read, base); rc != kSuccess)
        return rc;
    slot = active[0];
    block = read;
    return kSuccess;
}

int WriteLightState(transport::CDeviceProtocol& protocol, const LightStateBytes& bytes,
                    uint8_t slot) {
    if (const int rc = protocol.BeginTransfer(); rc != kSuccess)
        return rc;
    const int written = protocol.WriteSettings(bytes, static_cast<uint16_t>(slot * kWriteStride));
    const int ended = protocol.EndTransfer();
    // A failed write's code wins over the end's; after a good write the end's code is returned.
    return written != kSuccess ? written : ended;
}

int ReadStatusBytes(transport::CDeviceProtocol& protocol, std::span<uint8_t, kStatusSize> out) {
    std::array<uint8_t, kStatusSize> read{};
    if (const int rc = protocol.ReadStatus(read, 0); rc != kSuccess)
        return rc;
    std::copy(read.begin(), read.end(), out.begin());
    return kSuccess;
}

bool SendLedReports(transport::CDeviceProtocol& protocol, const LedReports& reports) {
    if (!protocol.IsOpen())
        return false;
    bool all = true;
    transport::CHidChannel& channel = protocol.CableChannel();
    for (const LedReport& report : reports) {
        // The lock is taken per report, not for the whole frame, so command frames can go out
        // between reports.
        platform::ScopedLock io(protocol.IoLock());
        size_t written = 0;
        // The write comes before `&& all` so that one refused report doesn't skip the ones after
        // it.
        all = channel.Write(report, written, kLedWriteTimeout) && all;
    }
    return all;
}

}  // namespace devices::headset
