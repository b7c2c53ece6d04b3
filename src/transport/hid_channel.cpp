/*
 * Opens one HID top-level collection, either through a Linux hidraw node or through a
 * virtual-endpoint socket, and moves whole reports in and out of it. Open resolves the path to a
 * node and checks the node's vendor and product against the path. It then picks the collection and
 * sizes the read, write and per-kind report buffers from its capabilities. Read and Write bracket
 * each transfer with BeginIo/EndIo and wait with poll on the device and an eventfd; Close signals
 * that eventfd so every waiting call returns before the descriptor is closed. A process-wide list
 * of identities that failed with ENODEV lets PathPresent refuse a node whose device is gone.
 */
#include "transport/hid_channel.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "transport/virtual_hid.h"

namespace transport {

namespace fs = std::filesystem;
using platform::ErrnoError;
using platform::Error;

namespace {

// Bounds only the handshake with a virtual endpoint; hidraw nodes are opened without waiting.
constexpr int kVirtualConnectTimeoutMs = 1000;

bool Has(HidAccess access, HidAccess bit) {
    return (static_cast<unsigned>(access) & static_cast<unsigned>(bit)) != 0;
}

// The descriptor and ids of an open hidraw node, asked of the kernel.
platform::Result<HidNodeInfo> AskHidraw(int fd, const std::string& node) {
    HidNodeInfo info;
    info.node = node;
    hidraw_devinfo devinfo{};
    if (::ioctl(fd, HIDIOCGRAWINFO, &devinfo) != 0) {
        return ErrnoError("HIDIOCGRAWINFO " + node, errno);
    }
    info.bus = static_cast<uint16_t>(devinfo.bustype);
    info.vendorId = static_cast<uint16_t>(devinfo.vendor);
    info.productId = static_cast<uint16_t>(devinfo.product);
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) != 0) {
        return ErrnoError("HIDIOCGRDESCSIZE " + node, errno);
    }
    hidraw_report_descriptor desc{};
    // The kernel's size is clamped to the fixed array inside hidraw_report_descriptor, so
    // HIDIOCGRDESC never asks for more than it holds; a negative size becomes 0.
    desc.size = static_cast<uint32_t>(std::clamp(size, 0, HID_MAX_DESCRIPTOR_SIZE));
    if (::ioctl(fd, HIDIOCGRDESC, &desc) != 0) {
        return ErrnoError("HIDIOCGRDESC " + node, errno);
    }
    auto parsed = HidDescriptorCache::Shared().Parse(std::span(desc.value, desc.size));
    if (!parsed) {
        return parsed.error();
    }
    info.descriptor = std::move(*parsed);
    return info;
}

int PollTimeout(Millis timeout, std::chrono::steady_clock::time_point deadline) {
    // A negative time-out means wait indefinitely, which is poll's -1. Otherwise poll gets what is
    // left of a deadline shared by every retry, floored at 0. For example, with a 100 ms time-out
    // and 70 ms spent, poll gets 30; with 120 ms spent it gets 0 and returns at once.
    if (timeout.count() < 0) {
        return -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Waits until the device is ready for `events` (POLLIN or POLLOUT); an error
// when the time-out passes, the channel is closed or the device goes away.
std::optional<Error> WaitReady(int deviceFd, int cancelFd, short events, Millis timeout,
                               std::chrono::steady_clock::time_point deadline,
                               const char* timedOut) {
    for (;;) {
        // Rebuilt on each pass because poll writes revents into the array.
        pollfd fds[2] = {{deviceFd, events, 0}, {cancelFd, POLLIN, 0}};
        const int r = ::poll(fds, 2, PollTimeout(timeout, deadline));
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ErrnoError("poll", errno);
        }
        if (r == 0) {
            return Error{timedOut, ETIMEDOUT};
        }
        // The cancel descriptor is checked first, so a Close wins even when the device is ready at
        // the same moment.
        if (fds[1].revents != 0) {
            return Error{"the channel was closed", ECANCELED};
        }
        // Poll returned with only error or hang-up bits set on the device, and this is taken as
        // removal.
        if ((fds[0].revents & events) == 0) {
            return Error{"the device went away", ENODEV};
        }
        return std::nullopt;
    }
}

// Identities of devices a channel saw go away. A new plug has a new identity,
// so only the last few are kept.
class GoneDevices {
public:
    void Mark(const std::string& identity) {
        // An empty identity, from a node that could not be stat'ed at open, is never recorded.
        if (identity.empty()) {
            return;
        }
        std::lock_guard lock(m_mutex);
        if (std::find(m_gone.begin(), m_gone.end(), identity) != m_gone.end()) {
            return;
        }
        // The vector is in insertion order, so once 64 are held the oldest goes first.
        if (m_gone.size() >= kKept) {
            m_gone.erase(m_gone.begin());
        }
        m_gone.push_back(identity);
    }
    bool Contains(std::string_view identity) const {
        std::lock_guard lock(m_mutex);
        return std::find(m_gone.begin(), m_gone.end(), identity) != m_gone.end();
    }
    static GoneDevices& Shared() {
        static GoneDevices gone;
        return gone;
    }

private:
    static constexpr size_t kKept = 64;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_gone;
};

int64_t ChangedNs(const struct stat& st) {
    // Change time in nanoseconds, part of the virtual identity, so a socket bound again at a
    // reused inode counts as a new endpoint.
    return int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
}

// A virtual endpoint is its socket file: a server that comes back binds a new one.
std::string VirtualIdentity(const struct stat& st) {
    return "vhid:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(ChangedNs(st));
}

// A hidraw node is its file and the HID device behind it: the kernel names each
// plugged HID device anew ("0003:320F:5055.000A", the last part counting up),
// while node numbers and even inodes come back. The change time is left out:
// udev changes a node's access rights when the session changes.
std::string HidrawIdentity(const struct stat& st, const std::string& node) {
    std::string kernelName;
    std::error_code ec;
    // Resolves the node's sysfs "device" link. On failure kernelName stays empty, and the identity
    // rests on the device, inode and rdev numbers alone.
    const fs::path device =
        fs::canonical(CurrentHidRoots().sysfsHidraw / fs::path(node).filename() / "device", ec);
    if (!ec) {
        kernelName = device.filename().string();
    }
    return "hidraw:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_rdev) + ":" + kernelName;
}

}  // namespace

CHidChannel::CHidChannel() : m_cancelFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CHidChannel::~CHidChannel() {
    Close();
}

// --- Path list -------------------------------------------------------------

bool CHidChannel::EnumeratePaths() {
    // The old list and cursor are dropped first, so a failed enumeration leaves an empty list. The
    // enumerator is rebuilt only when the current roots differ from the ones it was made with.
    FreePaths();
    if (!m_enumerator || !(m_enumerator->Roots() == CurrentHidRoots())) {
        m_enumerator = std::make_unique<HidEnumerator>(CurrentHidRoots());
    }
    auto interfaces = m_enumerator->Interfaces();
    if (!interfaces) {
        return false;
    }
    m_paths.reserve(interfaces->size());
    for (HidInterfaceInfo& info : *interfaces) {
        m_paths.push_back(std::move(info.path));
    }
    return true;
}

const std::string* CHidChannel::NextPath() {
    // Returned pointers point into m_paths and stay valid until EnumeratePaths or FreePaths clears
    // it.
    if (m_cursor >= m_paths.size()) {
        return nullptr;
    }
    return &m_paths[m_cursor++];
}

void CHidChannel::FreePaths() {
    m_paths.clear();
    m_cursor = 0;
}

bool CHidChannel::PathPresent(std::string_view path) {
    const HidPathLocation loc = ParsePathLocation(path);
    const HidPathIds ids = ParseInterfacePath(path);
    if (loc.kind == HidNodeKind::Virtual) {
        // A virtual endpoint is probed over its socket, and the ids it reports must match those in
        // the path.
        auto node = VirtualEndpointProbes::Shared().Probe(loc.node);
        return node && node->vendorId == ids.vendorId && node->productId == ids.productId;
    }
    struct stat st {};
    if (loc.node.empty() || ::stat(loc.node.c_str(), &st) != 0) {
        return false;
    }
    // A node number can be taken over by another device: check who it is now.
    const HidRoots roots = CurrentHidRoots();
    auto info = ReadHidrawNode(roots, fs::path(loc.node).filename().string());
    if (!info) {
        std::error_code ec;
        // When there is no sysfs hidraw folder at all, a node that stats is taken as present. When
        // the folder exists but the node cannot be read, the path counts as absent.
        return !fs::exists(roots.sysfsHidraw, ec);  // no sysfs to ask: trust the node
    }
    return info->vendorId == ids.vendorId && info->productId == ids.productId;
}

std::string CHidChannel::NodeIdentity(std::string_view path) {
    const HidPathLocation loc = ParsePathLocation(path);
    struct stat st {};
    if (loc.node.empty() || ::stat(loc.node.c_str(), &st) != 0) {
        return {};
    }
    // Empty when the node cannot be stat'ed.
    return loc.kind == HidNodeKind::Virtual ? VirtualIdentity(st) : HidrawIdentity(st, loc.node);
}

bool CHidChannel::PathPresent(std::string_view path, std::string_view identity) {
    if (!PathPresent(path)) {
        return false;
    }
    // An empty identity means the caller recorded none, so presence alone decides.
    if (identity.empty()) {
        return true;
    }
    // Refused when this identity has been marked gone, and also when the node now has a different
    // identity.
    return !GoneDevices::Shared().Contains(identity) && NodeIdentity(path) == identity;
}

// --- Open and close --------------------------------------------------------

bool CHidChannel::Fail(platform::Error& slot, platform::Error error) {
    // Errors are stored under the mutex so OpenError, ReadError and WriteError can read them from
    // other threads.
    std::lock_guard lock(m_mutex);
    slot = std::move(error);
    return false;
}

bool CHidChannel::FailIo(platform::Error& slot, platform::Error error) {
    // Only ENODEV marks the device gone; time-outs and other errors leave it trusted.
    if (error.code == ENODEV) {
        // Discovery asks before it trusts the node again: this device is gone,
        // whatever comes to the same node next.
        std::string identity;
        {
            std::lock_guard lock(m_mutex);
            identity = m_identity;
        }
        GoneDevices::Shared().Mark(identity);
    }
    return Fail(slot, std::move(error));
}

bool CHidChannel::Open(std::string_view path, HidAccess access, HidSharing sharing) {
    // Reopening first releases the old descriptor, waiting for any calls still in flight.
    Close();
    m_access = access;
    m_sharing = sharing;
    m_path = std::string(path);
    // The eventfd is made in the constructor and may have failed; without it no wait could be
    // cancelled, so the open is refused.
    if (!m_cancelFd) {
        return Fail(m_openError, Error{"no cancel event for the channel", EMFILE});
    }

    const HidPathLocation loc = ParsePathLocation(path);
    const HidPathIds ids = ParseInterfacePath(path);
    HidNodeInfo node;
    platform::UniqueFd fd;
    std::string identity;
    if (loc.kind == HidNodeKind::Virtual) {
        // Before connecting: a replug in between gives an identity that is
        // already stale, so the device is found again, never lost.
        identity = NodeIdentity(path);
        auto conn = ConnectVirtualHid(loc.node, kVirtualConnectTimeoutMs);
        if (!conn) {
            return Fail(m_openError, conn.error());
        }
        auto parsed = HidDescriptorCache::Shared().Parse(conn->handshake.descriptor);
        if (!parsed) {
            return Fail(m_openError, parsed.error());
        }
        const VirtualHidIdentity& id = conn->handshake.identity;
        node.kind = HidNodeKind::Virtual;
        node.node = loc.node;
        node.bus = id.bus;
        node.vendorId = id.vendorId;
        node.productId = id.productId;
        node.versionNumber = id.versionNumber;
        node.interfaceNumber = id.interfaceNumber;
        node.descriptor = std::move(*parsed);
        fd = std::move(conn->fd);
    } else {
        // O_NONBLOCK makes reads and writes return EAGAIN instead of blocking, and all waiting
        // goes through poll with the cancel descriptor. HidAccess::None uses O_PATH, which gives a
        // descriptor that only identifies the node.
        int flags = O_CLOEXEC | O_NONBLOCK;
        switch (access) {
            case HidAccess::None:
                flags |= O_PATH;
                break;
            case HidAccess::Read:
                flags |= O_RDONLY;
                break;
            case HidAccess::Write:
                flags |= O_WRONLY;
                break;
            case HidAccess::ReadWrite:
                flags |= O_RDWR;
                break;
        }
        fd.Reset(::open(loc.node.c_str(), flags));
        if (!fd) {
            return Fail(m_openError, ErrnoError("open " + loc.node, errno));
        }
        // LOCK_NB makes a conflicting advisory lock fail at once instead of blocking. An exclusive
        // lock conflicts with any other, a shared one only with an exclusive one. O_PATH
        // descriptors are not locked.
        if (access != HidAccess::None &&
            ::flock(fd.Get(), (sharing == HidSharing::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) !=
                0) {
            return Fail(m_openError, Error{loc.node + " is held exclusively elsewhere", EBUSY});
        }
        // The sysfs description is preferred; the kernel is asked through ioctls only when sysfs
        // cannot be read or has no descriptor.
        auto sysfs = ReadHidrawNode(CurrentHidRoots(), fs::path(loc.node).filename().string());
        if (sysfs && sysfs->descriptor) {
            node = std::move(*sysfs);
            node.node = loc.node;
        } else {
            auto asked = AskHidraw(fd.Get(), loc.node);
            if (!asked) {
                return Fail(m_openError, asked.error());
            }
            node = std::move(*asked);
        }
        node.kind = HidNodeKind::Hidraw;
        struct stat st {};
        // fstat on the open descriptor ties the identity to the node actually opened; when it
        // fails the identity stays empty.
        if (::fstat(fd.Get(), &st) == 0) {
            identity = HidrawIdentity(st, loc.node);
        }
    }
    if (node.vendorId != ids.vendorId || node.productId != ids.productId) {
        return Fail(m_openError,
                    Error{"the device at " + loc.node + " is not the one the path names", ENODEV});
    }
    const std::vector<HidCollection>& collections = node.descriptor->collections;
    size_t index = 0;
    // Collection number 0 is accepted only when the descriptor has exactly one collection.
    // Otherwise numbers are 1-based: collection 2 gives index 1, and collection 3 on a
    // two-collection descriptor gives ENOENT.
    if (ids.collectionNumber == 0) {
        if (collections.size() != 1) {
            return Fail(m_openError, Error{"the path names no collection of " + loc.node, ENOENT});
        }
    } else if (ids.collectionNumber > collections.size()) {
        return Fail(m_openError, Error{"no collection " + std::to_string(ids.collectionNumber) +
                                           " on " + loc.node,
                                       ENOENT});
    } else {
        index = ids.collectionNumber - 1;
    }

    // Up to here only locals were filled, so a failed open publishes nothing; the new state is
    // published in one locked step.
    std::lock_guard lock(m_mutex);
    m_nodeKind = node.kind;
    m_identity = std::move(identity);
    m_fd = std::move(fd);
    m_descriptor = node.descriptor;
    // Points into the descriptor that m_descriptor holds, so it stays valid while m_descriptor is
    // held; Close resets both.
    m_collection = &m_descriptor->collections[index];
    // When the descriptor declares no report ids, hidraw delivers reports without an id byte.
    // Reads then store data from index 1 and put 0 at index 0, so callers always see a leading id.
    m_prefixReportId = m_nodeKind == HidNodeKind::Hidraw && !m_descriptor->usesReportIds;
    m_caps = m_collection->caps;
    m_attributes = {node.vendorId, node.productId, node.versionNumber};
    m_interfaceNumber = ids.interfaceNumber;
    m_collectionNumber = ids.collectionNumber;
    // k counts input, output and feature in HidReportKind's value order, matching the order of
    // lengths.
    for (int k = 0; k < kHidReportKinds; ++k) {
        const auto kind = static_cast<HidReportKind>(k);
        const uint16_t lengths[kHidReportKinds] = {m_caps.inputReportByteLength,
                                                   m_caps.outputReportByteLength,
                                                   m_caps.featureReportByteLength};
        m_buffers[k].assign(lengths[k], 0);
        m_items[k] = BuildReportItems(*m_collection, kind);
    }
    // Reports of every collection of the interface arrive; room for the longest.
    size_t longest = 2;
    for (const HidCollection& c : collections) {
        longest = std::max<size_t>(longest, c.caps.inputReportByteLength);
    }
    m_readBuffer.assign(longest, 0);
    // At least 1 byte even for a collection without output reports; Write refuses such a
    // collection before it touches the buffer.
    m_writeBuffer.assign(std::max<size_t>(m_caps.outputReportByteLength, 1), 0);
    m_open = true;
    m_openError = {};
    return true;
}

void CHidChannel::Close() {
    std::unique_lock lock(m_mutex);
    if (!m_open) {
        return;
    }
    // Release every waiting call, then wait until they have left.
    m_closing = true;
    const uint64_t one = 1;
    // A nonzero eventfd counter makes every poll in WaitReady return with the cancel descriptor
    // readable.
    [[maybe_unused]] ssize_t w = ::write(m_cancelFd.Get(), &one, sizeof one);
    // The wait releases m_mutex so calls in flight can reach EndIo and bring m_busy to 0.
    m_idle.wait(lock, [this] { return m_busy == 0; });
    uint64_t drained;
    // Reading resets the eventfd counter to 0, so waits after the next Open are not cancelled at
    // once.
    [[maybe_unused]] ssize_t r = ::read(m_cancelFd.Get(), &drained, sizeof drained);
    m_fd.Reset();
    m_open = false;
    m_closing = false;
    m_collection = nullptr;
    m_descriptor.reset();
    for (int k = 0; k < kHidReportKinds; ++k) {
        m_buffers[k].clear();
        m_items[k].clear();
    }
    m_caps = {};
    m_attributes = {};
    m_interfaceNumber = 0;
    m_collectionNumber = 0;
}

bool CHidChannel::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

// --- Report I/O --------------------------------------------------------------

bool CHidChannel::BeginIo(bool reading) {
    // Each true return must be paired with EndIo, or Close waits forever; the reason for a refusal
    // goes into the read or write error slot.
    std::lock_guard lock(m_mutex);
    platform::Error& slot = reading ? m_readError : m_writeError;
    if (!m_open || m_closing) {
        slot = Error{"the channel is not open", EBADF};
        return false;
    }
    if (!Has(m_access, reading ? HidAccess::Read : HidAccess::Write)) {
        slot = Error{reading ? "the channel was not opened for reading"
                             : "the channel was not opened for writing",
                     EBADF};
        return false;
    }
    ++m_busy;
    (reading ? m_readPending : m_writePending) = true;
    return true;
}

void CHidChannel::EndIo(bool reading) {
    std::lock_guard lock(m_mutex);
    (reading ? m_readPending : m_writePending) = false;
    // The last transfer to leave wakes a Close that waits on m_idle.
    if (--m_busy == 0) {
        m_idle.notify_all();
    }
}

bool CHidChannel::AcceptInputReport(std::span<const uint8_t> report) const {
    // The node also carries the reports of its other collections; only those whose first byte is
    // an input report id of this collection are kept.
    return !report.empty() && m_collection->HasReportId(HidReportKind::Input, report[0]);
}

bool CHidChannel::Read(std::span<uint8_t> buffer, size_t& transferred, Millis timeout) {
    transferred = 0;
    if (buffer.empty()) {
        return Fail(m_readError, Error{"read into an empty buffer", EINVAL});
    }
    if (!BeginIo(true)) {
        return false;
    }
    // One deadline covers the whole call, so skipped reports of other collections do not extend
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const size_t skip = m_prefixReportId ? 1 : 0;
    Error error;
    bool ok = false;
    for (;;) {
        if (auto failed = WaitReady(m_fd.Get(), m_cancelFd.Get(), POLLIN, timeout, deadline,
                                    "no report within the time-out")) {
            error = std::move(*failed);
            break;
        }
        // Virtual endpoints are sockets read one message at a time with recv; hidraw data lands
        // after the id slot when one is in use.
        const ssize_t n =
            m_nodeKind == HidNodeKind::Virtual
                ? ::recv(m_fd.Get(), m_readBuffer.data(), m_readBuffer.size(), MSG_DONTWAIT)
                : ::read(m_fd.Get(), m_readBuffer.data() + skip, m_readBuffer.size() - skip);
        // Nothing to read after all: back to poll within the same deadline.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            // hidraw answers EIO (older kernels ENODEV) once its device is gone.
            error = n == 0 || errno == EIO || errno == ENODEV
                        ? Error{"the device went away", ENODEV}
                        : ErrnoError("read " + m_path, errno);
            break;
        }
        if (skip != 0) {
            m_readBuffer[0] = 0;
        }
        // For example, with the id prefix in use a 64-byte hidraw read becomes a 65-byte report
        // that starts with id 0.
        const size_t length = static_cast<size_t>(n) + skip;
        const std::span<const uint8_t> report(m_readBuffer.data(), length);
        if (!AcceptInputReport(report)) {
            continue;  // another collection's report
        }
        // A report longer than the caller's buffer is cut to fit, and transferred says how much
        // was copied.
        transferred = std::min(length, buffer.size());
        std::copy_n(report.begin(), transferred, buffer.begin());
        ok = true;
        break;
    }
    EndIo(true);
    // Only failures go through FailIo, which marks the device gone on ENODEV.
    return ok ? true : FailIo(m_readError, std::move(error));
}

size_t CHidChannel::DiscardInput(size_t limit) {
    // Drops only what is already queued: poll with a zero time-out, stopping after limit reports
    // or when nothing more is readable. Reports of other collections are consumed too but are not
    // counted.
    if (!IsOpen() || !BeginIo(true)) {
        return 0;
    }
    const size_t skip = m_prefixReportId ? 1 : 0;
    size_t dropped = 0;
    for (size_t seen = 0; seen < limit; ++seen) {
        pollfd p{m_fd.Get(), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) {
            break;
        }
        const ssize_t n =
            m_nodeKind == HidNodeKind::Virtual
                ? ::recv(m_fd.Get(), m_readBuffer.data(), m_readBuffer.size(), MSG_DONTWAIT)
                : ::read(m_fd.Get(), m_readBuffer.data() + skip, m_readBuffer.size() - skip);
        if (n <= 0) {
            break;  // nothing after all, or the device went away: the next read says so
        }
        if (skip != 0) {
            m_readBuffer[0] = 0;
        }
        if (AcceptInputReport(
                std::span<const uint8_t>(m_readBuffer.data(), static_cast<size_t>(n) + skip))) {
            ++dropped;
        }
    }
    EndIo(true);
    return dropped;
}

bool CHidChannel::Write(std::span<const uint8_t> report, size_t& transferred, Millis timeout) {
    transferred = 0;
    if (!BeginIo(false)) {
        return false;
    }
    // Every write sends exactly outputReportByteLength bytes, padding a shorter report with zeros;
    // a 10-byte report to a 65-byte collection goes out with 55 zeros.
    const size_t length = m_caps.outputReportByteLength;
    Error error;
    bool ok = false;
    if (length == 0) {
        error = Error{"the collection has no output reports", EINVAL};
    } else if (report.empty() || report.size() > length) {
        error = Error{"output report of " + std::to_string(report.size()) +
                          " bytes; the collection takes " + std::to_string(length),
                      EINVAL};
    } else if (!m_collection->HasReportId(HidReportKind::Output, report[0])) {
        error = Error{"report id " + std::to_string(report[0]) +
                          " is not an output report of "
                          "the collection",
                      EINVAL};
    } else {
        std::copy(report.begin(), report.end(), m_writeBuffer.begin());
        std::fill(m_writeBuffer.begin() + static_cast<ptrdiff_t>(report.size()),
                  m_writeBuffer.begin() + static_cast<ptrdiff_t>(length), 0);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto failed = WaitReady(m_fd.Get(), m_cancelFd.Get(), POLLOUT, timeout, deadline,
                                        "the device took no report within the time-out")) {
                error = std::move(*failed);
                break;
            }
            const ssize_t n =
                m_nodeKind == HidNodeKind::Virtual
                    ? ::send(m_fd.Get(), m_writeBuffer.data(), length, MSG_DONTWAIT | MSG_NOSIGNAL)
                    : ::write(m_fd.Get(), m_writeBuffer.data(), length);
            // The device was not ready after all: retry until the deadline.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (n < 0) {
                // EPIPE and ECONNRESET from the socket and ENODEV from hidraw all become ENODEV,
                // so FailIo marks the device gone. MSG_NOSIGNAL keeps a closed socket from raising
                // SIGPIPE.
                error = errno == EPIPE || errno == ECONNRESET || errno == ENODEV
                            ? Error{"the device went away", ENODEV}
                            : ErrnoError("write " + m_path, errno);
                break;
            }
            // A short write counts as failed; the rest is not sent.
            if (static_cast<size_t>(n) != length) {
                error = Error{"the device took only part of the report", EIO};
                break;
            }
            transferred = length;
            ok = true;
            break;
        }
    }
    EndIo(false);
    return ok ? true : FailIo(m_writeError, std::move(error));
}

platform::Error CHidChannel::OpenError() const {
    std::lock_guard lock(m_mutex);
    return m_openError;
}

platform::Error CHidChannel::ReadError() const {
    std::lock_guard lock(m_mutex);
    return m_readError;
}

platform::Error CHidChannel::WriteError() const {
    std::lock_guard lock(m_mutex);
    return m_writeError;
}

// --- Description and decoding -------------------------------------------------

std::span<uint8_t> CHidChannel::ReportBuffer(HidReportKind kind) {
    // Indexed by the HidReportKind value and sized at open; empty after Close.
    return m_buffers[static_cast<size_t>(kind)];
}

std::span<const HidReportItem> CHidChannel::Items(HidReportKind kind) const {
    return m_items[static_cast<size_t>(kind)];
}

std::span<const HidButtonCaps> CHidChannel::ButtonCaps(HidReportKind kind) const {
    // Empty while closed, since m_collection is then null.
    if (m_collection == nullptr) {
        return {};
    }
    return m_collection->buttonCaps[static_cast<size_t>(kind)];
}

std::span<const HidValueCaps> CHidChannel::ValueCaps(HidReportKind kind) const {
    if (m_collection == nullptr) {
        return {};
    }
    return m_collection->valueCaps[static_cast<size_t>(kind)];
}

std::span<const uint16_t> CHidChannel::FirstInputUsageList() const {
    // Index 0 holds the input items, as Open built them.
    const std::vector<HidReportItem>& items = m_items[0];
    if (items.empty()) {
        return {};
    }
    return items.front().usageList;
}

bool CHidChannel::UnpackInputReport(std::span<const uint8_t> report) {
    // False while closed; otherwise decodes into the input items built at open.
    if (m_collection == nullptr) {
        return false;
    }
    return UnpackReport(*m_collection, HidReportKind::Input, report, m_items[0]);
}

}  // namespace transport
