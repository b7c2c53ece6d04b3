#pragma once

// What a simulated device is: its USB identity, the vendor collection it
// answers on, and the contents and sizes of its memory. Devices differ only in
// this data; the firmware core is the same for all of them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sim/firmware_protocol.h"

namespace sim {

inline constexpr std::size_t kDeviceInfoSize = 34;

// Byte positions inside the 34-byte device information block.
namespace info_offset {
inline constexpr std::size_t kProductLow = 0;  // product id, little-endian
inline constexpr std::size_t kProductHigh = 1;
inline constexpr std::size_t kFirmwareMajor = 2;
inline constexpr std::size_t kFirmwareMinor = 3;
inline constexpr std::size_t kDeviceClass = 4;    // 1 keyboard, 2 mouse, 3 mousepad
inline constexpr std::size_t kKeyCount = 5;       // entries of the key matrix
inline constexpr std::size_t kMacroCapacity = 6;  // macro memory in units of 128 bytes
inline constexpr std::size_t kProfileSlots = 7;
inline constexpr std::size_t kLedCount = 8;
inline constexpr std::size_t kSensorLow = 9;  // mouse: sensor code, little-endian
inline constexpr std::size_t kSensorHigh = 10;
inline constexpr std::size_t kDpiStep = 11;  // mouse: DPI per slider unit
inline constexpr std::size_t kDpiSliderMaxLow = 12;
inline constexpr std::size_t kDpiSliderMaxHigh = 13;
inline constexpr std::size_t kMinDpiLow = 14;
inline constexpr std::size_t kMinDpiHigh = 15;
}  // namespace info_offset

// The mouse's settings: one block per slot, 128 bytes apart; byte 0 of the
// area is the current slot (it is also byte 0 of slot 0's block).
namespace mouse_block {
inline constexpr std::size_t kSize = 71;
inline constexpr std::size_t kStride = 128;
inline constexpr std::size_t kReportRate = 11;
inline constexpr std::size_t kActiveStage = 12;
inline constexpr std::size_t kStages = 14;  // five stages of nine bytes
inline constexpr std::size_t kFlag = 59;
inline constexpr uint8_t kStageCount = 5;
}  // namespace mouse_block

// Sizes of the memory areas, in bytes.
struct MemoryLayout {
    std::size_t settings = 1024;  // profile slots (keyboard: 40 bytes each, mouse: 128)
    std::size_t keyTable = 512;   // key matrix, the three writable key tables, LED table
    std::size_t pagedBlocks = std::size_t{8} * 512;  // custom colour pages
    std::size_t liveFrame = 512;
    std::size_t shootData = 4096;
    std::size_t status = 64;
};

struct DeviceModel {
    std::string_view kind;  // name on the devsim command line
    uint16_t vendorId = 0;
    uint16_t productId = 0;  // of the link the model is served on
    uint8_t interfaceNumber = 1;
    bool receiver = false;  // served through the 2.4 GHz receiver standing in for the device
    // The ids the device has on each link; 0 where it has no such link.
    uint16_t cableProductId = 0;
    uint16_t receiverProductId = 0;
    MemoryLayout layout;
    std::array<uint8_t, kDeviceInfoSize> info{};
    std::vector<uint8_t> keyMatrix;  // default key code of each device key (3 bytes each)
    std::vector<uint8_t> ledTable;   // LED slot of each device key
    std::array<uint8_t, 6> status{};
    std::vector<uint8_t> settings;  // initial contents of the settings area (rest is 0)
    // The interface's report descriptor (empty: VendorInterfaceDescriptor) and
    // where the command and event collections are in it (0: the interface's
    // only collection).
    std::span<const uint8_t> descriptor;
    uint16_t commandCollection = 4;
    uint16_t eventCollection = 3;
    // Takes LED colour reports (report id 0xFF) for its lights.
    bool ledReports = false;

    uint16_t ProductIdOn(Link link) const {
        return link == Link::Receiver ? receiverProductId : cableProductId;
    }
    uint8_t KeyCount() const { return info[info_offset::kKeyCount]; }
    std::size_t MacroCapacity() const {
        return std::size_t{info[info_offset::kMacroCapacity]} * 128;
    }
};

DeviceModel KeyboardModel();          // 320f:5055, cable
DeviceModel KeyboardReceiverModel();  // 320f:5088, the keyboard's receiver
DeviceModel MouseModel();             // 320f:50ef, cable
DeviceModel MouseReceiverModel();     // 320f:221d, the mouse's receiver
DeviceModel MousepadModel();          // 320f:1004
DeviceModel HeadsetModel();           // 0c76:1630, interface 3

// The model of a devsim kind ("keyboard", "keyboard-receiver", "mouse",
// "mouse-receiver", "mousepad", "headset"), or nothing.
std::optional<DeviceModel> ModelByKind(std::string_view kind);
std::span<const std::string_view> Kinds();

// Report descriptor of interface 1 of every 320f device: keyboard, system
// control, consumer control, then the vendor command collection (usage page
// 0xFF1C, usage 0x92, report id 4, 64-byte reports with the id) as collection 4.
std::span<const uint8_t> VendorInterfaceDescriptor();

// Report descriptor of the headset's interface 3: one consumer-page
// collection (usage page 0x0C, usage 1) that carries the device's events
// (report id 3), the command frames (report id 4, 64-byte reports with the
// id) and the LED colour reports (report id 0xFF, 17 bytes with the id).
std::span<const uint8_t> HeadsetInterfaceDescriptor();

// The headset's lighting record in its settings memory: byte 0 the active
// slot, records 40 bytes apart, 21 bytes of lighting each.
namespace headset_memory {
inline constexpr std::size_t kSlotStride = 40;
inline constexpr std::size_t kRecordBytes = 21;
inline constexpr std::size_t kMode = 1;  // the device's own mode number
inline constexpr std::size_t kBrightness = 2;
inline constexpr std::size_t kSpeed = 3;  // 0 fastest .. 4 slowest
inline constexpr std::size_t kDirection = 4;
inline constexpr std::size_t kMultiColour = 5;
inline constexpr std::size_t kRed = 6;
inline constexpr std::size_t kGreen = 7;
inline constexpr std::size_t kBlue = 8;
inline constexpr std::size_t kOwnFrom = 9;  // bytes 9..20 are the device's own
}  // namespace headset_memory

// The mousepad keeps the same record in the same place.
namespace mousepad_memory = headset_memory;

// The mousepad's status: byte 5 tells what lies on its charging pad.
namespace mousepad_status {
inline constexpr std::size_t kPhone = 5;  // 0 nothing, 1 iPhone, 2 Samsung, 3 other
}

}  // namespace sim
