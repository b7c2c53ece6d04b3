#pragma once

// The window's copy of the supported-device table, with what is attached.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/device_catalog.h"

namespace devicemanager {

using catalog::DeviceEntry;

// What an opened interface says about itself.
struct InterfaceDescription {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    // Who was behind the path when it was opened (opaque; empty when unknown).
    std::string identity;
};

// The discovery thread claims and releases entries while the UI thread reads
// them, so every access takes the list's lock and readers get copies.
class DeviceList {
public:
    DeviceList();

    std::vector<DeviceEntry> Entries() const;
    // A copy of the entry; an empty entry outside the list.
    DeviceEntry Entry(size_t index) const;
    size_t Size() const { return m_entries.size(); }

    bool HasUnclaimed() const;
    // Whether an interface with these ids could belong to an unclaimed entry;
    // checked from the path alone, before anything is opened.
    bool ClaimCheck(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber,
                    uint16_t collection) const;
    // Claims the unclaimed entry that matches every id of the opened interface;
    // its index, or nothing.
    std::optional<size_t> FullMatch(uint16_t interfaceNumber, uint16_t collection,
                                    const InterfaceDescription& opened, std::string_view path);
    // Marks an entry unclaimed again (its interface went away).
    void Release(size_t index);

    // Test and tool helper: claims by index.
    void MarkAttached(size_t index, std::string path);

private:
    mutable std::mutex m_mutex;
    std::vector<DeviceEntry> m_entries;  // the size never changes after construction
};

}  // namespace devicemanager
