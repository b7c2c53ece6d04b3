/*
 * Answers lookups over the kind table kKinds by linear scan and returns the first row that
 * matches; it also gives a fixed wording for each device type. A receiver type leads to the kind
 * whose row lists it, while FindKind compares only a row's cable type.
 */
#include "catalog/device_catalog.h"

namespace catalog {

bool DeviceEntry::SameInterface(const DeviceEntry& other) const {
    // All eight fields must agree. For example, the keyboard's command and event entries share
    // vendor, product and interface but differ in collection, role and usage, so they never count
    // as the same.
    return vendorId == other.vendorId && productId == other.productId &&
           interfaceNumber == other.interfaceNumber && collection == other.collection &&
           type == other.type && role == other.role && usagePage == other.usagePage &&
           usage == other.usage;
}

std::optional<DeviceKind> KindOfType(DeviceType type) {
    // None is refused first because rows without a receiver hold None as receiverType, so the
    // mousepad row would otherwise match.
    if (type == DeviceType::None)
        return std::nullopt;
    for (const KindRow& row : kKinds) {
        if (row.cableType == type || row.receiverType == type)
            return row.kind;
    }
    return std::nullopt;
}

std::optional<DeviceKind> FindKind(uint16_t vendorId, uint16_t productId, DeviceType type,
                                   int32_t variant) {
    // Only cableType is compared, so a receiver type never finds a row here; the rows shown leave
    // variant at 0.
    for (const KindRow& row : kKinds) {
        if (row.vendorId == vendorId && row.productId == productId && row.cableType == type &&
            row.variant == variant)
            return row.kind;
    }
    return std::nullopt;
}

bool IsReceiverType(DeviceType type) {
    // This is the same guard as in KindOfType; without it None would count as a receiver, because
    // the mousepad and headset rows hold None there.
    if (type == DeviceType::None)
        return false;
    for (const KindRow& row : kKinds) {
        if (row.receiverType == type)
            return true;
    }
    return false;
}

std::string_view TypeName(DeviceType type) {
    switch (type) {
        case DeviceType::KeyboardCable:
            return "keyboard";
        case DeviceType::KeyboardReceiver:
            return "keyboard receiver";
        case DeviceType::MouseCable:
            return "mouse";
        case DeviceType::MouseReceiver:
            return "mouse receiver";
        case DeviceType::MousePad:
            return "mousepad";
        case DeviceType::Headset:
            return "headset";
        case DeviceType::None:
            break;
    }
    // None, and any code outside the named enumerators, falls through the switch to "device".
    return "device";
}

std::optional<DeviceKind> KindOfFolder(std::string_view folderName) {
    // The comparison is exact and case-sensitive: "MousePad" finds its row, but "mousepad" finds
    // nothing.
    for (const KindRow& row : kKinds) {
        if (folderName == row.folderName)
            return row.kind;
    }
    return std::nullopt;
}

}  // namespace catalog
