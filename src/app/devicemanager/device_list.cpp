/*
 * Keeps the supported-device table as a list of entries that discovery claims and releases, each
 * claimed entry holding the path it was found at. A cheap ClaimCheck on ids taken from the path
 * comes first; then FullMatch, which also compares usage page and usage, claims the entry. Release
 * and MarkAttached change one entry by index. Every method takes the one mutex, and readers get
 * copies.
 */
#include "app/devicemanager/device_list.h"

namespace devicemanager {

DeviceList::DeviceList() {
    // Every entry starts unclaimed with no path.
    m_entries.reserve(catalog::kSupportedDevices.size());
    for (const catalog::DeviceIdentity& id : catalog::kSupportedDevices) {
        m_entries.push_back(DeviceEntry{id, 0, {}});
    }
}

std::vector<DeviceEntry> DeviceList::Entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

DeviceEntry DeviceList::Entry(size_t index) const {
    std::lock_guard lock(m_mutex);
    return index < m_entries.size() ? m_entries[index] : DeviceEntry{};
}

bool DeviceList::HasUnclaimed() const {
    std::lock_guard lock(m_mutex);
    for (const DeviceEntry& e : m_entries) {
        if (e.attached == 0) {
            return true;
        }
    }
    return false;
}

// This only answers and claims nothing, so a true result can still end in no FullMatch when the
// usage differs or another claim comes between.
bool DeviceList::ClaimCheck(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber,
                            uint16_t collection) const {
    std::lock_guard lock(m_mutex);
    // The list is a copy of the fixed table, so an unclaimed list entry with these
    // ids is also a table entry.
    for (const DeviceEntry& e : m_entries) {
        if (e.attached == 0 && e.path.empty() && e.vendorId == vendorId &&
            e.productId == productId && e.interfaceNumber == interfaceNumber &&
            e.collection == collection) {
            return true;
        }
    }
    return false;
}

std::optional<size_t> DeviceList::FullMatch(uint16_t interfaceNumber, uint16_t collection,
                                            const InterfaceDescription& opened,
                                            std::string_view path) {
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        DeviceEntry& e = m_entries[i];
        // The first unclaimed entry that matches, in table order, is claimed under the same lock
        // as the search, so two callers cannot claim one entry.
        if (e.attached == 0 && e.path.empty() && e.vendorId == opened.vendorId &&
            e.productId == opened.productId && e.interfaceNumber == interfaceNumber &&
            e.collection == collection && e.usagePage == opened.usagePage &&
            e.usage == opened.usage) {
            e.attached = 1;
            e.path = std::string(path);
            return i;
        }
    }
    return std::nullopt;
}

void DeviceList::Release(size_t index) {
    std::lock_guard lock(m_mutex);
    // Indexes outside the list are ignored here and in MarkAttached, which also overwrites the
    // path of an entry already claimed.
    if (index < m_entries.size()) {
        m_entries[index].attached = 0;
        m_entries[index].path.clear();
    }
}

void DeviceList::MarkAttached(size_t index, std::string path) {
    std::lock_guard lock(m_mutex);
    if (index < m_entries.size()) {
        m_entries[index].attached = 1;
        m_entries[index].path = std::move(path);
    }
}

}  // namespace devicemanager
