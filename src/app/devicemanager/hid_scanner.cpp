/*
 * Implements discovery's scanner over one reused HID channel. Enumeration takes the channel's path
 * list and frees it. The ids come from parsing the path string alone. Describe opens the interface
 * shared for reading, copies its ids, usages and identity, and closes it again. Presence is asked
 * of the channel class itself, and openability is checked on the node file with access().
 */
#include "app/devicemanager/hid_scanner.h"

#include <unistd.h>

#include "transport/hid_path.h"

namespace devicemanager {

// Paths are taken into the caller's vector before FreePaths releases the channel's list; on
// failure `paths` is left as it was.
bool ChannelHidScanner::Enumerate(std::vector<std::string>& paths) {
    if (!m_channel.EnumeratePaths()) {
        return false;
    }
    paths = m_channel.Paths();
    m_channel.FreePaths();
    return true;
}

void ChannelHidScanner::PathIds(const std::string& path, uint16_t& vendorId, uint16_t& productId,
                                uint16_t& interfaceNumber, uint16_t& collection) {
    const transport::HidPathIds ids = transport::ParseInterfacePath(path);
    vendorId = ids.vendorId;
    productId = ids.productId;
    interfaceNumber = ids.interfaceNumber;
    collection = ids.collectionNumber;
}

std::optional<InterfaceDescription> ChannelHidScanner::Describe(const std::string& path) {
    if (!m_channel.Open(path, transport::HidAccess::Read, transport::HidSharing::Shared)) {
        return std::nullopt;
    }
    InterfaceDescription d{m_channel.VendorId(), m_channel.ProductId(), m_channel.UsagePage(),
                           m_channel.Usage(), m_channel.OpenedIdentity()};
    m_channel.Close();
    return d;
}

// A path with no node part counts as openable; otherwise the user needs both read and write
// permission on the node, although Describe opens only for reading.
bool ChannelHidScanner::MayOpen(const std::string& path) {
    const transport::HidPathLocation where = transport::ParsePathLocation(path);
    return where.node.empty() || ::access(where.node.c_str(), R_OK | W_OK) == 0;
}

bool ChannelHidScanner::Present(const std::string& path, const std::string& identity) {
    return transport::CHidChannel::PathPresent(path, identity);
}

}  // namespace devicemanager
