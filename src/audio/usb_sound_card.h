#pragma once

// Finds the headset's USB sound card in sysfs. Card numbers change when the
// headset is plugged in again, so the card is looked up by its USB id each
// time; with two such headsets, the card that shares its USB device with the
// headset's HID interface is the one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace audio {

struct UsbId {
    uint16_t vendor = 0;
    uint16_t product = 0;
};

// The headset's audio chip.
inline constexpr UsbId kHeadsetAudioUsbId{0x0C76, 0x1630};

// The USB device folder (the one with idVendor and idProduct) that holds a
// sysfs node; empty when there is none.
std::filesystem::path UsbDeviceOf(const std::filesystem::path& node);

// The USB device of a hidraw node, given as "/dev/hidraw3", "hidraw3" or an
// interface path "/dev/hidraw3#vid_..."; empty for anything else.
std::filesystem::path UsbDeviceOfHidNode(const std::filesystem::path& sysfsRoot,
                                         std::string_view hidNode);

// The number of the sound card with the USB id; with `hidNode` naming a
// hidraw node of a USB device, only a card of that device. The lowest number
// wins when several fit.
std::optional<int> FindUsbSoundCard(const std::filesystem::path& sysfsRoot, UsbId id,
                                    std::string_view hidNode = {});

}  // namespace audio
