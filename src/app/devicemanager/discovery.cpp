#include "app/devicemanager/discovery.h"

#include "platform/trace.h"

namespace devicemanager {

bool Discovery::RunPass() {
    m_presentNodes.clear();
    m_retrySoon = false;
    if (m_list.HasUnclaimed()) {
        m_paths.clear();
        if (!m_scanner.Enumerate(m_paths)) {
            platform::Trace("discovery: cannot list HID interfaces; device discovery ends");
            // The window waits for the first pass to show itself: without
            // devices it must still come up.
            if (!m_firstPassDone) {
                m_firstPassDone = true;
                m_sink.OnFirstPass();
            }
            return false;
        }
        bool blocked = false;
        for (const std::string& path : m_paths) {
            uint16_t vendorId = 0;
            uint16_t productId = 0;
            uint16_t interfaceNumber = 0;
            uint16_t collection = 0;
            m_scanner.PathIds(path, vendorId, productId, interfaceNumber, collection);
            if (!m_list.ClaimCheck(vendorId, productId, interfaceNumber, collection)) {
                continue;
            }
            // An interface that cannot be opened now is tried again next pass.
            std::optional<InterfaceDescription> opened = m_scanner.Describe(path);
            if (!opened) {
                m_retrySoon = true;
                blocked = blocked || !m_scanner.MayOpen(path);
                continue;
            }
            std::optional<size_t> index =
                m_list.FullMatch(interfaceNumber, collection, *opened, path);
            if (index) {
                if (m_identities.size() <= *index)
                    m_identities.resize(*index + 1);
                m_identities[*index] = opened->identity;
                m_sink.OnAttach(*index);
            }
        }
        if (blocked != m_accessBlocked) {
            m_accessBlocked = blocked;
            platform::Trace(blocked ? "discovery: a supported device is there but may not be opened"
                                    : "discovery: no supported device is kept from us");
            m_sink.OnAccessBlocked(blocked);
        }
        if (!m_firstPassDone) {
            m_firstPassDone = true;
            m_sink.OnFirstPass();
        }
    }
    // A device's interfaces share one node: it is asked at most once per pass.
    const std::vector<DeviceEntry> entries = m_list.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].attached == 0)
            continue;
        const std::string identity = i < m_identities.size() ? m_identities[i] : std::string();
        if (!NodePresent(entries[i].path, identity)) {
            m_list.Release(i);
            if (i < m_identities.size())
                m_identities[i].clear();
            m_sink.OnDetach(i);
        }
    }
    return true;
}

namespace {

// The node and the device's ids, without the interface and collection: a node
// number taken over by another device gives another key.
std::string_view NodeKey(const std::string& path) {
    return std::string_view(path).substr(0, path.find("&mi_"));
}

}  // namespace

bool Discovery::NodePresent(const std::string& path, const std::string& identity) {
    std::string key(NodeKey(path));
    key += '\n';
    key += identity;
    for (const auto& [known, present] : m_presentNodes) {
        if (known == key)
            return present;
    }
    const bool present = m_scanner.Present(path, identity);
    m_presentNodes.emplace_back(std::move(key), present);
    return present;
}

void Discovery::Run(platform::Event& stop) {
    const std::vector<int> fds = m_changes != nullptr ? m_changes->Fds() : std::vector<int>();
    if (fds.empty())
        platform::Trace("discovery: nothing tells of hot-plugging; looking every 100 ms");
    // One wait per pass: the pause between passes is also where a stop is seen.
    while (!stop.IsSet()) {
        if (!RunPass())
            return;
        if (fds.empty()) {
            if (stop.Wait(kPassInterval))
                break;
            continue;
        }
        const platform::Millis pause = m_retrySoon ? kPassInterval : m_safetyNet;
        const int woken = platform::WaitForEventOrReadable(stop, fds, pause);
        if (woken == 0)
            break;
        // A plug makes a burst of events; one pass takes them all.
        m_changes->Drain();
    }
    platform::Trace("discovery: thread ends");
}

}  // namespace devicemanager
