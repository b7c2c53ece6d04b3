#pragma once

// The device vocabulary as data: the device type codes, the supported HID
// interfaces and one row per device kind. Discovery, the device pages, the
// simulators and the packaging all read these tables; a new kind is a new row
// here, not a new branch somewhere else. Nothing in this folder knows the UI.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace catalog {

// Device type codes, as devices and files know them.
enum class DeviceType : uint16_t {
    None = 0,
    KeyboardCable = 1,
    MouseCable = 2,
    MousePad = 3,
    MouseReceiver = 6,
    Headset = 7,
    KeyboardReceiver = 9,
};

constexpr uint16_t TypeCode(DeviceType type) {
    return static_cast<uint16_t>(type);
}

// What a supported interface is for: commands on the vendor page, or device
// events on the consumer page.
enum class InterfaceRole : uint16_t { Command = 0, Event = 255 };

// The fixed part of a supported interface.
struct DeviceIdentity {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t interfaceNumber = 0;
    uint16_t collection = 0;
    DeviceType type = DeviceType::None;
    InterfaceRole role = InterfaceRole::Command;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t paired = 0;       // 1: the same device is also reached through another entry
    uint16_t pairedIndex = 0;  // that entry
};

// One row of a device list: a supported interface and whether it is attached.
struct DeviceEntry : DeviceIdentity {
    uint16_t attached = 0;
    std::string path;  // empty while not attached

    // Same interface of the same device: the attached flag, the pairing and the
    // path do not count.
    bool SameInterface(const DeviceEntry& other) const;
    bool IsCommand() const { return role == InterfaceRole::Command; }
};

// Every interface the program claims. Each device is reached through a
// command interface and an event interface; a wireless device has a second
// pair for its receiver, paired with the cable's.
inline constexpr std::array<DeviceIdentity, 11> kSupportedDevices = {{
    {0x320F, 0x5055, 1, 4, DeviceType::KeyboardCable, InterfaceRole::Command, 0xFF1C, 0x92, 1, 2},
    {0x320F, 0x5055, 1, 3, DeviceType::KeyboardCable, InterfaceRole::Event, 0x000C, 0x01, 1, 3},
    {0x320F, 0x5088, 1, 4, DeviceType::KeyboardReceiver, InterfaceRole::Command, 0xFF1C, 0x92, 1,
     0},
    {0x320F, 0x5088, 1, 3, DeviceType::KeyboardReceiver, InterfaceRole::Event, 0x000C, 0x01, 1, 1},
    {0x320F, 0x50EF, 1, 4, DeviceType::MouseCable, InterfaceRole::Command, 0xFF1C, 0x92, 1, 6},
    {0x320F, 0x50EF, 1, 3, DeviceType::MouseCable, InterfaceRole::Event, 0x000C, 0x01, 1, 7},
    {0x320F, 0x221D, 1, 4, DeviceType::MouseReceiver, InterfaceRole::Command, 0xFF1C, 0x92, 1, 4},
    {0x320F, 0x221D, 1, 3, DeviceType::MouseReceiver, InterfaceRole::Event, 0x000C, 0x01, 1, 5},
    {0x320F, 0x1004, 1, 4, DeviceType::MousePad, InterfaceRole::Command, 0xFF1C, 0x92, 0, 0},
    {0x320F, 0x1004, 1, 3, DeviceType::MousePad, InterfaceRole::Event, 0x000C, 0x01, 0, 0},
    {0x0C76, 0x1630, 3, 0, DeviceType::Headset, InterfaceRole::Command, 0x000C, 0x01, 0, 0},
}};

// The device kinds the window shows, in the order of their rows.
enum class DeviceKind : uint8_t { Mouse = 0, Keyboard = 1, MousePad = 2, Headset = 3 };
inline constexpr std::size_t kKindCount = 4;

constexpr std::size_t KindIndex(DeviceKind kind) {
    return static_cast<std::size_t>(kind);
}

// What draws a kind's lights: the keyboard's grid of keys, the mouse's own
// effects, or the light engine with the headset's or the mousepad's wave.
enum class LightRenderer : uint8_t { KeyboardGrid, MouseEffects, HeadsetEngine, MousepadEngine };

inline constexpr const char* kSelectorLayout = "XML\\CustomControlXML\\DeviceOption.xml";
inline constexpr const char* kPowerItemLayout = "XML\\CustomControlXML\\MpDevicePower.xml";
inline constexpr const char* kTabHeader = "tab_header_device";
inline constexpr const char* kPowerSwitch = "device_power_switch";

// One device kind: how it is recognised, where its files live, how its page,
// selector item and power item are built, and how the window treats it.
struct KindRow {
    DeviceKind kind = DeviceKind::Mouse;
    // Names the kind's data folder and default profile; also shown in traces.
    const char* folderName = "";
    // Index of the kind's list in files that hold one list per kind.
    int fileIndex = 0;
    // The kind row's own identity: the device by cable, and its receiver
    // (None where the kind has no receiver).
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    DeviceType cableType = DeviceType::None;
    DeviceType receiverType = DeviceType::None;
    int32_t variant = 0;
    // The profile data's option value for the kind.
    int32_t optionValue = 0;
    // The device page: its layout (whose root tag names the page class), the
    // counts of key and light buttons on its picture and the light
    // configuration name.
    const char* pageLayout = "";
    int keyCount = 0;
    int lightCount = 0;
    const char* lightConfiguration = "korva_light";
    // What draws the lights of its picture (and of a device taking the
    // host's colours).
    LightRenderer lightRenderer = LightRenderer::KeyboardGrid;
    // The selector item and where it stands.
    const char* selectorLayout = kSelectorLayout;
    const char* tabHeader = kTabHeader;
    const char* powerSwitch = kPowerSwitch;
    // Reports battery and wireless state, and may be reached without a cable.
    bool wireless = false;
    // Its page is built while the window initialises, before any device;
    // otherwise when the first device of the kind attaches.
    bool builtAhead = false;
    // Hears the host-lighting flag and whether the window is active.
    bool followsHost = false;
    // Its power-status pause is cleared when the window is brought back.
    bool pausesPowerStatus = false;
    // Plugging in its cable while it is on its receiver moves it to the cable.
    bool prefersCable = false;
    // Charges a phone lying on it and says which.
    bool chargesPhone = false;
    // On its cable it is told by a command that the host drives its lights
    // (through its receiver it is not).
    bool tellsHostLighting = false;
    // On its cable its system settings have a page of their own; otherwise
    // they share the key panel's third page.
    bool ownSystemPage = false;
    // Its key table has a second layer (the Fn keys), which the macro
    // numbering walks too.
    bool fnLayer = false;
    // How long after a device event the page reads the device again.
    uint32_t eventRefreshDelayMs = 500;
};

inline constexpr std::array<KindRow, kKindCount> kKinds = {{
    {
        .kind = DeviceKind::Mouse,
        .folderName = "mouse",
        .fileIndex = 1,
        .vendorId = 0x320F,
        .productId = 0x50EF,
        .cableType = DeviceType::MouseCable,
        .receiverType = DeviceType::MouseReceiver,
        .optionValue = 1,
        .pageLayout = "XML\\DeviceXml\\mousedevice.xml",
        .keyCount = 11,
        .lightCount = 15,
        .lightRenderer = LightRenderer::MouseEffects,
        .wireless = true,
        .builtAhead = true,
        .followsHost = true,
        .pausesPowerStatus = true,
        .prefersCable = true,
        .ownSystemPage = true,
        .eventRefreshDelayMs = 50,
    },
    {
        .kind = DeviceKind::Keyboard,
        .folderName = "keyboard",
        .fileIndex = 0,
        .vendorId = 0x320F,
        .productId = 0x5055,
        .cableType = DeviceType::KeyboardCable,
        .receiverType = DeviceType::KeyboardReceiver,
        .optionValue = 0,
        .pageLayout = "XML\\DeviceXml\\keyboarddevice.xml",
        .keyCount = 170,
        .lightCount = 170,
        .lightRenderer = LightRenderer::KeyboardGrid,
        .wireless = true,
        .builtAhead = true,
        .followsHost = true,
        .pausesPowerStatus = true,
        .tellsHostLighting = true,
        .ownSystemPage = true,
        .fnLayer = true,
        .eventRefreshDelayMs = 50,
    },
    {
        .kind = DeviceKind::MousePad,
        .folderName = "MousePad",
        .fileIndex = 2,
        .vendorId = 0x320F,
        .productId = 0x1004,
        .cableType = DeviceType::MousePad,
        .optionValue = 2,
        .pageLayout = "XML\\DeviceXml\\mousepaddevice.xml",
        .lightCount = 15,
        .lightRenderer = LightRenderer::MousepadEngine,
        .builtAhead = true,
        .followsHost = true,
        .chargesPhone = true,
    },
    {
        .kind = DeviceKind::Headset,
        .folderName = "HD",
        .fileIndex = 3,
        .vendorId = 0x0C76,
        .productId = 0x1630,
        .cableType = DeviceType::Headset,
        .optionValue = 3,
        .pageLayout = "XML\\DeviceXml\\do6533device.xml",
        .lightCount = 13,
        .lightRenderer = LightRenderer::HeadsetEngine,
    },
}};

constexpr const KindRow& Kind(DeviceKind kind) {
    return kKinds[KindIndex(kind)];
}

// The kind a device type belongs to (a receiver to its device's kind).
std::optional<DeviceKind> KindOfType(DeviceType type);
// The kind row with these values, or nothing.
std::optional<DeviceKind> FindKind(uint16_t vendorId, uint16_t productId, DeviceType type,
                                   int32_t variant);
// Whether the type is a 2.4 GHz receiver standing in for its device.
bool IsReceiverType(DeviceType type);
// The type in words, for people ("keyboard receiver"); "device" for none.
// Always a literal, so its data() may be handed on as a C string.
std::string_view TypeName(DeviceType type);
// The kind whose data lives in this folder, or nothing.
std::optional<DeviceKind> KindOfFolder(std::string_view folderName);

}  // namespace catalog
