#include "sim/device_model.h"

#include <algorithm>

namespace sim {

namespace {

namespace io = info_offset;

constexpr uint16_t kVendor = 0x320F;

// HID usage ids of the keys a full-size board reports, after the eight modifiers.
constexpr uint8_t kFirstUsage = 0x04;  // A
constexpr uint8_t kLastUsage = 0x63;   // keypad .

void PutLe16(std::array<uint8_t, kDeviceInfoSize>& info, std::size_t at, uint16_t v) {
    info[at] = static_cast<uint8_t>(v & 0xFF);
    info[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Wireless devices have a product id on their cable and another on their
// receiver; the information block names the device by its cable's.
DeviceModel BaseModel(std::string_view kind, uint16_t cablePid, uint16_t receiverPid, bool receiver,
                      uint8_t deviceClass) {
    DeviceModel m;
    m.kind = kind;
    m.vendorId = kVendor;
    m.productId = receiver ? receiverPid : cablePid;
    m.receiver = receiver;
    m.cableProductId = cablePid;
    m.receiverProductId = receiverPid;
    PutLe16(m.info, io::kProductLow, cablePid);
    m.info[io::kFirmwareMajor] = 1;
    m.info[io::kFirmwareMinor] = 7;
    m.info[io::kDeviceClass] = deviceClass;
    m.info[io::kProfileSlots] = 4;
    return m;
}

// The keyboard's key matrix as its firmware holds it: the default code of each
// device key (type, parameter 1, parameter 2). Keyboard keys (type 0x20) carry
// a modifier bit in parameter 1 or a HID usage in parameter 2; then the
// international keys, the media keys (0x30, consumer usage little-endian),
// Fn and game mode (0xA0) and the macro keys M1..M5 (0xD0 0xA2 n). The LED of
// device key k is slot k.
void FillKeyboardKeys(DeviceModel& m) {
    for (int bit = 0; bit < 8; ++bit) {
        m.keyMatrix.insert(m.keyMatrix.end(), {0x20, static_cast<uint8_t>(1u << bit), 0x00});
    }
    for (int usage = kFirstUsage; usage <= kLastUsage; ++usage) {
        m.keyMatrix.insert(m.keyMatrix.end(), {0x20, 0x00, static_cast<uint8_t>(usage)});
    }
    for (uint8_t usage : {0x64, 0x65, 0x85, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x90, 0x91}) {
        m.keyMatrix.insert(m.keyMatrix.end(), {0x20, 0x00, usage});
    }
    m.keyMatrix.insert(m.keyMatrix.end(), {
                                              0x30, 0xE2, 0x00,  // mute
                                              0x30, 0xEA, 0x00,  // volume down
                                              0x30, 0xE9, 0x00,  // volume up
                                              0x30, 0x92, 0x01,  // calculator
                                              0xA0, 0x01, 0x00,  // Fn
                                              0xA0, 0x1B, 0x00,  // game mode
                                          });
    for (uint8_t n = 1; n <= 5; ++n) {
        m.keyMatrix.insert(m.keyMatrix.end(), {0xD0, 0xA2, n});
    }
    const auto keys = static_cast<uint8_t>(m.keyMatrix.size() / 3);
    m.info[io::kKeyCount] = keys;
    m.info[io::kLedCount] = keys;
    m.ledTable.resize(keys);
    for (uint8_t k = 0; k < keys; ++k) {
        m.ledTable[k] = k;
    }
}

DeviceModel Keyboard(std::string_view kind, bool receiver) {
    DeviceModel m = BaseModel(kind, 0x5055, 0x5088, receiver, 1);
    FillKeyboardKeys(m);
    m.info[io::kMacroCapacity] = 32;  // 4 KiB of macros
    // Slot 0 active; record 0: mode 1, full brightness, middle speed, white.
    // The bytes the host carries unchanged hold values of the keyboard's own,
    // so a host that drops them is seen to.
    m.settings = {0x00, 0x01, 0x04, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0xFF};
    m.settings.resize(39, 0);
    for (std::size_t at : {9,  10, 11, 12, 13, 14, 15, 17, 23, 24, 26, 27,
                           28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38}) {
        m.settings[at] = static_cast<uint8_t>(0x40 + at);
    }
    m.status = {0x64, 0x00, 0x00, 0x00, 0x00, 0x00};  // 100 %, powered
    return m;
}

// The mouse's key table holds the default code of each of its buttons (type,
// parameter 1, parameter 2), in the order of its own wiring: back comes
// before forward, and a volume key the program has no place for comes last.
constexpr uint8_t kMouseKeys[] = {
    0x10, 0x01, 0x00,                    // left button
    0x10, 0x02, 0x00,                    // right button
    0x10, 0x04, 0x00,                    // middle button
    0x10, 0x08, 0x00,                    // back
    0x10, 0x10, 0x00,                    // forward
    0x13, 0x01, 0x00,                    // DPI up
    0x13, 0x02, 0x00,                    // DPI down
    0x13, 0x03, 0x00,                    // DPI cycle
    0xA0, 0x1B, 0x00,                    // game-mode key
    0x16, 0x90, 0x01, 0x14, 0x78, 0x02,  // fire key
    0x30, 0xE9, 0x00,                    // volume up
};

// Slot 0's block as the mouse leaves the factory: mode value 2, brightness 3,
// speed byte 1, red; report rate stage 3, stage 1 active; five stages of
// 400, 800, 1600, 3300 and 5300 DPI (slider 6, 14, 30, 52, 62 with Y apart),
// each with its own colour; the screen size and the correction bytes the
// mouse keeps are its own.
void FillMouseSettings(DeviceModel& m) {
    namespace mb = mouse_block;
    m.settings.assign(mb::kSize, 0);
    const uint8_t head[] = {0x00, 0x02, 0x03, 0x01, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x5A, 0x00};
    std::copy(std::begin(head), std::end(head), m.settings.begin());
    m.settings[mb::kReportRate] = 3;
    m.settings[mb::kActiveStage] = 1;
    // enabled, X/Y apart, X low, high, Y low, high, red, green, blue
    const uint8_t stages[5][9] = {
        {1, 0, 6, 0, 6, 0, 0xFF, 0x00, 0x00},   {1, 0, 14, 0, 14, 0, 0x00, 0xFF, 0x00},
        {1, 0, 30, 0, 30, 0, 0x00, 0x00, 0xFF}, {1, 0, 52, 0, 52, 0, 0xFF, 0xFF, 0x00},
        {0, 1, 62, 0, 61, 0, 0xFF, 0x00, 0xFF},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        std::copy(std::begin(stages[i]), std::end(stages[i]),
                  m.settings.begin() + static_cast<std::ptrdiff_t>(mb::kStages + i * 9));
    }
    m.settings[mb::kFlag] = 1;
    m.settings[60] = 0x80;  // 1920 × 1080
    m.settings[61] = 0x07;
    m.settings[62] = 0x38;
    m.settings[63] = 0x04;
    m.settings[64] = 0x11;
    m.settings[65] = 0x22;
}

DeviceModel Mouse(std::string_view kind, bool receiver) {
    DeviceModel m = BaseModel(kind, 0x50EF, 0x221D, receiver, 2);
    m.keyMatrix.assign(std::begin(kMouseKeys), std::end(kMouseKeys));
    m.info[io::kKeyCount] = static_cast<uint8_t>(m.keyMatrix.size() / 3);
    m.info[io::kLedCount] = 1;
    m.info[io::kMacroCapacity] = 16;
    PutLe16(m.info, io::kSensorLow, 0x3325);
    m.info[io::kDpiStep] = 50;
    PutLe16(m.info, io::kDpiSliderMaxLow, 63);  // 48 steps of 50, then steps of 200
    PutLe16(m.info, io::kMinDpiLow, 100);
    m.ledTable = {0};
    FillMouseSettings(m);
    m.status = {0x50, 0x01, 0x00, 0x00, 0x00, 0x00};  // 80 %, charging
    return m;
}

// The mousepad keeps the headset's lighting record: breathing, brightness 3,
// speed byte 1, direction 1, multi-colour, a colour, and bytes of its own
// after the colour, so a host that drops them is seen to. It takes no colour
// data: its lights run on their own.
DeviceModel Mousepad() {
    namespace mem = mousepad_memory;
    DeviceModel m = BaseModel("mousepad", 0x1004, 0, false, 3);
    m.info[io::kKeyCount] = 0;
    m.info[io::kLedCount] = 15;
    m.settings = {0x00, 0x02, 0x03, 0x01, 0x01, 0x01, 0x40, 0x50, 0x60};
    m.settings.resize(mem::kSlotStride - 1, 0);
    for (std::size_t at = mem::kOwnFrom; at < mem::kRecordBytes; ++at)
        m.settings[at] = static_cast<uint8_t>(0x70 + at);
    // A phone of the second kind lies on the pad. Byte 3 says "wireless" on
    // purpose: the mousepad has no radio and the host must not take it.
    m.status = {0x00, 0x00, 0x00, 0x01, 0x00, 0x02};
    return m;
}

// The headset: C-Media's vendor id, its lighting record in slot 0 (static
// mode, full brightness, speed byte 2, direction 1, a colour), and bytes of
// its own after the colour, so a host that drops them is seen to.
DeviceModel Headset() {
    DeviceModel m;
    m.kind = "headset";
    m.vendorId = 0x0C76;
    m.productId = 0x1630;
    m.cableProductId = 0x1630;
    m.interfaceNumber = 3;
    m.commandCollection = 0;
    m.eventCollection = 0;
    m.ledReports = true;
    m.info[io::kProductLow] = 0x30;
    m.info[io::kProductHigh] = 0x16;
    m.info[io::kLedCount] = 13;
    m.settings = {0x00, 0x03, 0x04, 0x02, 0x01, 0x00, 0x10, 0x20, 0x30};
    m.settings.resize(headset_memory::kSlotStride - 1, 0);
    for (std::size_t at = headset_memory::kOwnFrom; at < headset_memory::kRecordBytes; ++at)
        m.settings[at] = static_cast<uint8_t>(0x60 + at);
    // Byte 3 says "wireless" on purpose: the host must not take it.
    m.status = {0x01, 0x00, 0x00, 0x01, 0x00, 0x00};
    return m;
}

constexpr std::string_view kKinds[] = {"keyboard",       "keyboard-receiver", "mouse",
                                       "mouse-receiver", "mousepad",          "headset"};

// clang-format off
constexpr uint8_t kVendorInterfaceDescriptor[] = {
    // Collection 1: boot-style keyboard, report id 1.
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x06,        // Usage (Keyboard)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x05, 0x07,        //   Usage Page (Keyboard/Keypad)
    0x19, 0xE0,        //   Usage Minimum (Left Control)
    0x29, 0xE7,        //   Usage Maximum (Right GUI)
    0x15, 0x00,        //   Logical Minimum (0)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x08,        //   Report Count (8)
    0x81, 0x02,        //   Input (Data, Variable, Absolute): modifier bits
    0x95, 0x01,        //   Report Count (1)
    0x75, 0x08,        //   Report Size (8)
    0x81, 0x01,        //   Input (Constant): reserved byte
    0x95, 0x06,        //   Report Count (6)
    0x75, 0x08,        //   Report Size (8)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x05, 0x07,        //   Usage Page (Keyboard/Keypad)
    0x19, 0x00,        //   Usage Minimum (0)
    0x2A, 0xFF, 0x00,  //   Usage Maximum (255)
    0x81, 0x00,        //   Input (Data, Array): six key slots
    0xC0,              // End Collection
    // Collection 2: system control, report id 2.
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x80,        // Usage (System Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x02,        //   Report ID (2)
    0x19, 0x81,        //   Usage Minimum (System Power Down)
    0x29, 0x83,        //   Usage Maximum (System Wake Up)
    0x15, 0x00,        //   Logical Minimum (0)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x03,        //   Report Count (3)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x95, 0x05,        //   Report Count (5)
    0x81, 0x01,        //   Input (Constant): padding
    0xC0,              // End Collection
    // Collection 3: consumer control (the event collection), report id 3.
    0x05, 0x0C,        // Usage Page (Consumer)
    0x09, 0x01,        // Usage (Consumer Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x03,        //   Report ID (3)
    0x15, 0x00,        //   Logical Minimum (0)
    // Any 16-bit code: the media keys, and the device's own event codes
    // (0x401 re-read, 0x5kk/0x6kk keys, 0x10ss/0x11ts slots, 0x8000 up).
    0x27, 0xFF, 0xFF, 0x00, 0x00,  //   Logical Maximum (65535)
    0x19, 0x00,                    //   Usage Minimum (0)
    0x2A, 0xFF, 0xFF,              //   Usage Maximum (65535)
    0x75, 0x10,        //   Report Size (16)
    0x95, 0x01,        //   Report Count (1)
    0x81, 0x00,        //   Input (Data, Array)
    0xC0,              // End Collection
    // Collection 4: vendor command collection, report id 4, 63 data bytes each way.
    0x06, 0x1C, 0xFF,  // Usage Page (Vendor 0xFF1C)
    0x09, 0x92,        // Usage (0x92)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x04,        //   Report ID (4)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x3F,        //   Report Count (63)
    0x09, 0x01,        //   Usage (1)
    0x81, 0x02,        //   Input (Data, Variable, Absolute): answer frame
    0x09, 0x02,        //   Usage (2)
    0x91, 0x02,        //   Output (Data, Variable, Absolute): command frame
    0xC0,              // End Collection
};

constexpr uint8_t kHeadsetInterfaceDescriptor[] = {
    0x05, 0x0C,        // Usage Page (Consumer)
    0x09, 0x01,        // Usage (Consumer Control)
    0xA1, 0x01,        // Collection (Application)
    // Report id 3: the device's events, one 16-bit code.
    0x85, 0x03,        //   Report ID (3)
    0x15, 0x00,        //   Logical Minimum (0)
    0x27, 0xFF, 0xFF, 0x00, 0x00,  //   Logical Maximum (65535)
    0x19, 0x00,        //   Usage Minimum (0)
    0x2A, 0xFF, 0xFF,  //   Usage Maximum (65535)
    0x75, 0x10,        //   Report Size (16)
    0x95, 0x01,        //   Report Count (1)
    0x81, 0x00,        //   Input (Data, Array)
    // Report id 4: command frames, 63 data bytes each way.
    0x85, 0x04,        //   Report ID (4)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x3F,        //   Report Count (63)
    0x09, 0x02,        //   Usage (2)
    0x81, 0x02,        //   Input (Data, Variable, Absolute): answer frame
    0x09, 0x03,        //   Usage (3)
    0x91, 0x02,        //   Output (Data, Variable, Absolute): command frame
    // Report id 0xFF: LED colours, 16 data bytes.
    0x85, 0xFF,        //   Report ID (255)
    0x95, 0x10,        //   Report Count (16)
    0x09, 0x04,        //   Usage (4)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0xC0,              // End Collection
};
// clang-format on

}  // namespace

DeviceModel KeyboardModel() {
    return Keyboard("keyboard", false);
}
DeviceModel KeyboardReceiverModel() {
    return Keyboard("keyboard-receiver", true);
}
DeviceModel MouseModel() {
    return Mouse("mouse", false);
}
DeviceModel MouseReceiverModel() {
    return Mouse("mouse-receiver", true);
}
DeviceModel MousepadModel() {
    return Mousepad();
}
DeviceModel HeadsetModel() {
    DeviceModel m = Headset();
    m.descriptor = kHeadsetInterfaceDescriptor;
    return m;
}

std::optional<DeviceModel> ModelByKind(std::string_view kind) {
    if (kind == "keyboard")
        return KeyboardModel();
    if (kind == "keyboard-receiver")
        return KeyboardReceiverModel();
    if (kind == "mouse")
        return MouseModel();
    if (kind == "mouse-receiver")
        return MouseReceiverModel();
    if (kind == "mousepad")
        return MousepadModel();
    if (kind == "headset")
        return HeadsetModel();
    return std::nullopt;
}

std::span<const std::string_view> Kinds() {
    return kKinds;
}

std::span<const uint8_t> VendorInterfaceDescriptor() {
    return kVendorInterfaceDescriptor;
}

std::span<const uint8_t> HeadsetInterfaceDescriptor() {
    return kHeadsetInterfaceDescriptor;
}

}  // namespace sim
