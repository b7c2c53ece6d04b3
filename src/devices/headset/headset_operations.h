#pragma once

// What the headset (and the mousepad) is asked and told over its command
// protocol, and the LED colour reports on the same collection. Every result
// is a return code of the protocol (1 done; 0 not sent or not answered;
// negative: refused), the first that was not a success; nothing is reported
// done that was not.

#include <array>
#include <cstdint>
#include <span>

#include "devices/headset/headset_payloads.h"
#include "transport/device_protocol.h"

namespace devices::headset {

// The active slot (byte 0 of the settings memory) and that slot's block.
// On any failure `slot` and `block` are left as they were.
int ReadLightBlock(transport::CDeviceProtocol& protocol, uint8_t& slot, SettingsBlock& block);

// The 21 record bytes at slot × 64, between BeginTransfer and EndTransfer.
// The transfer is closed even when the write failed.
int WriteLightState(transport::CDeviceProtocol& protocol, const LightStateBytes& bytes,
                    uint8_t slot);

// The six status bytes; `out` is left as it was on a failure.
int ReadStatusBytes(transport::CDeviceProtocol& protocol, std::span<uint8_t, kStatusSize> out);

// The twelve reports of one LED frame, written to the command collection
// (channel 1) one by one under the protocol's I/O lock, so that they never
// meet a command frame half written. No command lock is taken: a frame may
// go out between the frames of a configuration transfer. False when the
// collection is not open or a report was not taken (the rest are still sent).
bool SendLedReports(transport::CDeviceProtocol& protocol, const LedReports& reports);

}  // namespace devices::headset
