/*
 * Lists HID devices from two sources: hidraw nodes found under a sysfs folder, and virtual
 * endpoints that are Unix sockets in a runtime folder. A hidraw node gets its bus, vendor and
 * product from the uevent file and its interface number and bcdDevice from the USB parents, and
 * its report descriptor is read from sysfs. A virtual endpoint is connected to, and its handshake
 * supplies the same data. Both kinds of descriptor go through one shared cache keyed by the
 * descriptor bytes. HidEnumerator remembers stat data between passes so that unchanged nodes are
 * not read again, and Interfaces turns each node into one entry per top-level collection.
 */
#include "transport/hid_enumerator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"
#include "transport/virtual_hid.h"

namespace transport {

namespace fs = std::filesystem;
using platform::Error;

namespace {

// Guards the process-wide roots; readers get a copy under the lock, so no caller keeps a reference
// into the shared value.
std::mutex g_rootsMutex;
HidRoots& RootsStorage() {
    static HidRoots roots;
    return roots;
}

// Size limit for the small sysfs attribute files we read.
constexpr size_t kMaxAttributeSize = 8192;

// Reads a whole small file with one open; false when missing or unreadable.
bool ReadSmallFile(const fs::path& path, std::string& out, size_t limit = kMaxAttributeSize) {
    // Anything past limit is cut off without notice, so a caller that must detect an oversized
    // file passes one byte more than it accepts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    platform::UniqueFd guard(fd);
    // Sizes the string to the full limit so read fills it in place; it is shrunk to the bytes
    // actually read at the end.
    out.resize(limit);
    size_t have = 0;
    while (have < limit) {
        const ssize_t n = ::read(fd, out.data() + have, limit - have);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            break;
        }
        have += static_cast<size_t>(n);
    }
    out.resize(have);
    return true;
}

// Takes one to eight hex digits with no prefix, sign or spaces, so the result always fits in 32
// bits; "320F" gives 0x320F.
bool ParseHex(std::string_view text, uint32_t& value) {
    if (text.empty() || text.size() > 8) {
        return false;
    }
    value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return false;
        }
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return true;
}

// "HID_ID=0003:0000320F:00005055" in a uevent file.
bool ParseHidId(std::string_view uevent, uint16_t& bus, uint16_t& vendor, uint16_t& product) {
    // Only the first HID_ID line counts: if it is malformed the function fails instead of looking
    // further. "0003:0000320F:00005055" gives c1 = 4 and c2 = 13, which means bus 3, vendor 0x320F
    // and product 0x5055.
    size_t pos = 0;
    while (pos < uevent.size()) {
        size_t end = uevent.find('\n', pos);
        if (end == std::string_view::npos) {
            end = uevent.size();
        }
        std::string_view line = uevent.substr(pos, end - pos);
        pos = end + 1;
        constexpr std::string_view kKey = "HID_ID=";
        if (line.substr(0, kKey.size()) != kKey) {
            continue;
        }
        line.remove_prefix(kKey.size());
        const size_t c1 = line.find(':');
        // When the first colon is missing, c2 stays npos, so the single check below rejects either
        // missing colon.
        const size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
        uint32_t b = 0;
        uint32_t v = 0;
        uint32_t p = 0;
        if (c2 == std::string_view::npos || !ParseHex(line.substr(0, c1), b) ||
            !ParseHex(line.substr(c1 + 1, c2 - c1 - 1), v) || !ParseHex(line.substr(c2 + 1), p) ||
            v > 0xFFFF || p > 0xFFFF) {
            return false;
        }
        bus = static_cast<uint16_t>(b);
        vendor = static_cast<uint16_t>(v);
        product = static_cast<uint16_t>(p);
        return true;
    }
    return false;
}

// The limit is 64 bytes; trailing newlines and spaces are trimmed because sysfs values end in a
// newline.
bool ReadHexAttribute(const fs::path& path, uint32_t& value) {
    std::string text;
    if (!ReadSmallFile(path, text, 64)) {
        return false;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return ParseHex(text, value);
}

// Comparing length first orders numeric suffixes correctly only when the names share a prefix of
// equal length.
bool NameOrder(const std::string& a, const std::string& b) {
    // hidraw2 before hidraw10.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// When this is reached the whole cache is dropped instead of one entry, so the next insertion
// leaves it holding one.
constexpr size_t kMaxCacheEntries = 256;

}  // namespace

// Returns a copy, so later SetHidRoots calls do not change what the caller holds.
HidRoots CurrentHidRoots() {
    std::lock_guard lock(g_rootsMutex);
    return RootsStorage();
}

void SetHidRoots(HidRoots roots) {
    std::lock_guard lock(g_rootsMutex);
    RootsStorage() = std::move(roots);
}

// An explicit folder wins. Otherwise the folder is "vhid" under the runtime folder, and it is
// empty when that folder is unknown, which Nodes treats as no virtual endpoints.
fs::path VirtualHidFolder(const HidRoots& roots) {
    if (!roots.virtualFolder.empty()) {
        return roots.virtualFolder;
    }
    auto runtime = platform::RuntimeFolder();
    return runtime ? *runtime / "vhid" : fs::path();
}

// The key is the full descriptor, so identical descriptors share one parsed object. Failures are
// cached as well, so the same bad descriptor returns its error without being parsed again. Parsing
// runs under the mutex, so concurrent callers wait for each other.
platform::Result<std::shared_ptr<const HidReportDescriptor>> HidDescriptorCache::Parse(
    std::span<const uint8_t> bytes) {
    std::string key(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        if (m_entries.size() >= kMaxCacheEntries) {
            m_entries.clear();  // a churn of strange devices; start afresh
        }
        Entry e;
        auto parsed = ParseReportDescriptor(bytes);
        if (parsed) {
            e.descriptor = std::make_shared<const HidReportDescriptor>(std::move(*parsed));
        } else {
            e.error = parsed.error();
        }
        it = m_entries.emplace(std::move(key), std::move(e)).first;
    }
    if (!it->second.descriptor) {
        return it->second.error;
    }
    return it->second.descriptor;
}

size_t HidDescriptorCache::Size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

void HidDescriptorCache::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

HidDescriptorCache& HidDescriptorCache::Shared() {
    static HidDescriptorCache cache;
    return cache;
}

// Fails only when the uevent is unreadable (ENOENT) or lacks a usable HID_ID (EPROTO). An
// unreadable descriptor, a parse error or a missing node sets problem instead, so the node is
// still listed.
platform::Result<HidNodeInfo> ReadHidrawNode(const HidRoots& roots, const std::string& name) {
    HidNodeInfo info;
    info.kind = HidNodeKind::Hidraw;
    info.name = name;
    info.node = (roots.devFolder / name).string();
    const fs::path device = roots.sysfsHidraw / name / "device";
    std::string text;
    if (!ReadSmallFile(device / "uevent", text)) {
        return Error{"no HID device behind " + name, ENOENT};
    }
    if (!ParseHidId(text, info.bus, info.vendorId, info.productId)) {
        return Error{"no HID_ID in the uevent of " + name, EPROTO};
    }
    // The parent of the HID device is the USB interface; other buses have none.
    std::error_code ec;
    // Resolving the device link gives the real sysfs path, whose parent is the USB interface and
    // whose grandparent is the USB device. When it fails, interfaceNumber and versionNumber are
    // left as they were.
    const fs::path real = fs::canonical(device, ec);
    if (!ec) {
        uint32_t value;
        if (ReadHexAttribute(real.parent_path() / "bInterfaceNumber", value)) {
            info.interfaceNumber = static_cast<uint16_t>(value);
        }
        if (ReadHexAttribute(real.parent_path().parent_path() / "bcdDevice", value)) {
            info.versionNumber = static_cast<uint16_t>(value);
        }
    }
    // Reading one byte past the limit means an oversized descriptor reaches the parser longer than
    // kHidMaxDescriptorSize instead of being cut down to exactly that size.
    if (!ReadSmallFile(device / "report_descriptor", text, kHidMaxDescriptorSize + 1)) {
        info.problem = "its report descriptor cannot be read";
    } else {
        auto parsed = HidDescriptorCache::Shared().Parse(
            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        if (parsed) {
            info.descriptor = std::move(*parsed);
        } else {
            info.problem = parsed.error().message;
        }
    }
    // A missing node is reported only when no earlier problem was found; accessible requires both
    // read and write access.
    if (::access(info.node.c_str(), F_OK) != 0) {
        info.accessible = false;
        if (info.problem.empty()) {
            info.problem = "its device node " + info.node + " is missing";
        }
    } else {
        info.accessible = ::access(info.node.c_str(), R_OK | W_OK) == 0;
    }
    return info;
}

namespace {

// Caps the kept connections; at the cap all of them are dropped together.
constexpr size_t kMaxKeptProbes = 64;

// The identity comes from the handshake, and the descriptor goes through the same shared cache as
// hidraw descriptors.
HidNodeInfo VirtualNode(const fs::path& socket, const VirtualHidHandshake& handshake) {
    HidNodeInfo info;
    info.kind = HidNodeKind::Virtual;
    info.name = socket.filename().string();
    info.node = socket.string();
    const VirtualHidIdentity& id = handshake.identity;
    info.bus = id.bus;
    info.vendorId = id.vendorId;
    info.productId = id.productId;
    info.versionNumber = id.versionNumber;
    info.interfaceNumber = id.interfaceNumber;
    auto parsed = HidDescriptorCache::Shared().Parse(handshake.descriptor);
    if (parsed) {
        info.descriptor = std::move(*parsed);
    } else {
        info.problem = parsed.error().message;
    }
    return info;
}

// Whether the far end of a kept connection is still there. Reports it sends
// meanwhile stay unread: the server drops them once the small queue is full.
bool StillConnected(int fd) {
    // Asking for no events with a zero timeout means only POLLHUP, POLLERR or POLLNVAL can come
    // back; r == 0 means nothing is pending and the end is still open.
    pollfd p{fd, 0, 0};
    int r;
    do {
        r = ::poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r == 0 || (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0);
}

}  // namespace

// lstat does not follow a symlink, so only a real socket counts. Anything else drops the kept
// entry and returns ENOTSOCK, which Nodes skips. The mutex is held across the connect, so probes
// run one at a time.
platform::Result<HidNodeInfo> VirtualEndpointProbes::Probe(const fs::path& socket) {
    struct stat st {};
    std::lock_guard lock(m_mutex);
    if (::lstat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        m_kept.erase(socket.native());
        return Error{"no endpoint at " + socket.string(), ENOTSOCK};
    }
    // Change time in nanoseconds: 2 s and 5 ns give 2000000005. A socket recreated at the same
    // path differs in inode or change time, which forces a reconnect.
    const int64_t changedNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    auto it = m_kept.find(socket.native());
    if (it != m_kept.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
        it->second.changedNs == changedNs && StillConnected(it->second.connection.Get())) {
        // Reused only when device, inode and change time all match and the kept connection is
        // still alive.
        return it->second.info;
    }
    if (it != m_kept.end())
        m_kept.erase(it);
    auto conn = ConnectVirtualHid(socket, 200);
    if (!conn) {
        return conn.error();
    }
    HidNodeInfo info = VirtualNode(socket, conn->handshake);
    if (m_kept.size() >= kMaxKeptProbes) {
        m_kept.clear();  // endpoints that came and went; keep the fresh ones from now on
    }
    m_kept.emplace(socket.native(),
                   Kept{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                        changedNs, std::move(conn->fd), info});
    return info;
}

VirtualEndpointProbes& VirtualEndpointProbes::Shared() {
    static VirtualEndpointProbes probes;
    return probes;
}

// A node without a parsed descriptor adds nothing. collectionNumber is 0 for a single collection;
// otherwise it counts from 1 (three collections give 1, 2, 3), while collectionIndex always counts
// from 0.
void AppendInterfaces(const HidNodeInfo& node, std::vector<HidInterfaceInfo>& out) {
    if (!node.descriptor) {
        return;
    }
    const size_t n = node.descriptor->collections.size();
    for (size_t i = 0; i < n; ++i) {
        const HidCollection& c = node.descriptor->collections[i];
        HidInterfaceInfo info;
        info.kind = node.kind;
        info.node = node.node;
        info.bus = node.bus;
        info.vendorId = node.vendorId;
        info.productId = node.productId;
        info.versionNumber = node.versionNumber;
        info.interfaceNumber = node.interfaceNumber;
        info.collectionNumber = n == 1 ? 0 : static_cast<uint16_t>(i + 1);
        info.usagePage = c.caps.usagePage;
        info.usage = c.caps.usage;
        info.descriptor = node.descriptor;
        info.collectionIndex = i;
        info.path = MakeInterfacePath(node.kind, node.node, node.vendorId, node.productId,
                                      node.interfaceNumber, info.collectionNumber);
        out.push_back(std::move(info));
    }
}

HidEnumerator::HidEnumerator(HidRoots roots) : m_roots(std::move(roots)) {}

namespace {

// Names in a folder, sorted; false when the folder exists but cannot be read.
bool ListFolder(const fs::path& folder, std::vector<std::string>& names, bool& exists) {
    // A folder that does not exist counts as success with no names; an error from exists is
    // treated the same way. An iteration error returns false, and the caller then ignores the
    // names.
    names.clear();
    std::error_code ec;
    exists = fs::exists(folder, ec);
    if (!exists) {
        return true;
    }
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return false;
        }
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), NameOrder);
    return true;
}

}  // namespace

// Each pass builds a new known map from the names listed, so vanished nodes drop out; m_known is
// replaced only when the listing succeeded. A node whose read fails is still listed, with its
// problem.
std::vector<HidNodeInfo> HidEnumerator::Nodes() {
    std::vector<HidNodeInfo> nodes;
    std::vector<std::string> names;
    bool exists = false;
    if (m_roots.hidraw && ListFolder(m_roots.sysfsHidraw, names, exists)) {
        std::unordered_map<std::string, KnownNode> known;
        for (const std::string& name : names) {
            struct stat st {};
            // The stat follows the sysfs link, so device, inode and change time describe the
            // device entry itself.
            if (::stat((m_roots.sysfsHidraw / name).c_str(), &st) != 0) {
                continue;  // gone since the folder was listed
            }
            KnownNode k;
            k.device = st.st_dev;
            k.inode = st.st_ino;
            k.changedNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
            auto it = m_known.find(name);
            if (it != m_known.end() && it->second.device == k.device &&
                it->second.inode == k.inode && it->second.changedNs == k.changedNs) {
                k.info = std::move(it->second.info);
                // Permissions change when udev applies its rules after plugging.
                if (!k.info.node.empty() && k.info.descriptor) {
                    k.info.accessible = ::access(k.info.node.c_str(), R_OK | W_OK) == 0;
                }
            } else if (auto node = ReadHidrawNode(m_roots, name)) {
                k.info = std::move(*node);
            } else {
                k.info.name = name;
                k.info.node = (m_roots.devFolder / name).string();
                k.info.problem = node.error().message;
            }
            // The copy is pushed before k is moved into the map.
            nodes.push_back(k.info);
            known.emplace(name, std::move(k));
        }
        m_known = std::move(known);
    }
    if (m_roots.virtualEndpoints) {
        // Found once: asking again would create the runtime folder every pass.
        if (m_virtualFolder.empty()) {
            m_virtualFolder = VirtualHidFolder(m_roots);
        }
        const fs::path& folder = m_virtualFolder;
        // names is reused here and cleared by ListFolder.
        if (!folder.empty() && ListFolder(folder, names, exists)) {
            for (const std::string& name : names) {
                const fs::path socket = folder / name;
                auto node = VirtualEndpointProbes::Shared().Probe(socket);
                if (node) {
                    nodes.push_back(std::move(*node));
                } else if (node.error().code == ENOTSOCK) {
                    continue;  // not an endpoint, or gone since the listing
                } else {
                    HidNodeInfo broken;
                    broken.kind = HidNodeKind::Virtual;
                    broken.name = name;
                    broken.node = socket.string();
                    broken.problem = "not served: " + node.error().message;
                    nodes.push_back(std::move(broken));
                }
            }
        }
    }
    return nodes;
}

// Only an unreadable sysfs folder is an error; ENOENT passes. Each node then gives one interface
// per collection.
platform::Result<std::vector<HidInterfaceInfo>> HidEnumerator::Interfaces() {
    // A missing sysfs folder is a machine without hidraw, not an error.
    if (m_roots.hidraw && ::access(m_roots.sysfsHidraw.c_str(), R_OK | X_OK) != 0 &&
        errno != ENOENT) {
        return platform::ErrnoError("cannot read " + m_roots.sysfsHidraw.string(), errno);
    }
    std::vector<HidInterfaceInfo> out;
    for (const HidNodeInfo& node : Nodes()) {
        AppendInterfaces(node, out);
    }
    return out;
}

}  // namespace transport
