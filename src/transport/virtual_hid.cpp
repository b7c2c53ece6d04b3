/*
 * Serves a simulated HID device over a Unix SOCK_SEQPACKET socket and lets a host connect to one.
 * The handshake encoder and decoder build and check an 18-byte little-endian header followed by
 * the descriptor; ConnectVirtualHid is the host side that waits for that message and decodes it.
 * VirtualHidEndpoint::Create binds the socket, then starts a loop thread that polls an eventfd,
 * the listening socket and every host. That thread accepts hosts, hands each output report to the
 * handler and closes descriptors when asked. All shared Impl state sits under one mutex; Unplug
 * and Replug change it, bump the generation and wake the loop so it rebuilds its poll set.
 */
#include "transport/virtual_hid.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/paths.h"
#include "platform/trace.h"
#include "platform/unique_fd.h"
#include "transport/hid_descriptor.h"
#include "transport/hid_path.h"

namespace transport {

namespace fs = std::filesystem;
using platform::ErrnoError;
using platform::Error;
using platform::UniqueFd;

namespace {

// Writes v little-endian, e.g. 0x1234 gives out[at] = 0x34 and out[at + 1] = 0x12; out must
// already be large enough.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Inverse of Put16 with no bounds check; callers check the size first.
uint16_t Get16(std::span<const uint8_t> in, size_t at) {
    return static_cast<uint16_t>(in[at] | (in[at + 1] << 8));
}

// The path must be non-empty and fit in sun_path together with its terminating NUL, which the
// memcpy below copies too.
platform::Result<sockaddr_un> SocketAddress(const fs::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string& s = path.native();
    if (s.empty() || s.size() >= sizeof addr.sun_path) {
        return Error{"socket path too long: " + s, ENAMETOOLONG};
    }
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return addr;
}

}  // namespace

std::vector<uint8_t> EncodeVirtualHidHandshake(const VirtualHidIdentity& id,
                                               std::span<const uint8_t> descriptor) {
    // A descriptor longer than the maximum is cut silently, and the length field at offset 16
    // records the cut size n.
    const size_t n = std::min(descriptor.size(), kHidMaxDescriptorSize);
    std::vector<uint8_t> out(kVirtualHidHeaderSize + n);
    std::memcpy(out.data(), kVirtualHidMagic, sizeof kVirtualHidMagic);
    Put16(out, 6, id.bus);
    Put16(out, 8, id.vendorId);
    Put16(out, 10, id.productId);
    Put16(out, 12, id.versionNumber);
    Put16(out, 14, id.interfaceNumber);
    Put16(out, 16, static_cast<uint16_t>(n));
    std::copy_n(descriptor.begin(), n, out.begin() + kVirtualHidHeaderSize);
    return out;
}

// The message size must equal the header plus the stated length exactly, so both trailing bytes
// and a short descriptor fail with EPROTO.
platform::Result<VirtualHidHandshake> DecodeVirtualHidHandshake(std::span<const uint8_t> m) {
    if (m.size() < kVirtualHidHeaderSize ||
        std::memcmp(m.data(), kVirtualHidMagic, sizeof kVirtualHidMagic) != 0) {
        return Error{"not a virtual HID handshake", EPROTO};
    }
    const uint16_t n = Get16(m, 16);
    if (n > kHidMaxDescriptorSize || m.size() != kVirtualHidHeaderSize + n) {
        return Error{"virtual HID handshake has a bad descriptor length", EPROTO};
    }
    VirtualHidHandshake h;
    h.identity.bus = Get16(m, 6);
    h.identity.vendorId = Get16(m, 8);
    h.identity.productId = Get16(m, 10);
    h.identity.versionNumber = Get16(m, 12);
    h.identity.interfaceNumber = Get16(m, 14);
    h.descriptor.assign(m.begin() + kVirtualHidHeaderSize, m.end());
    return h;
}

platform::Result<VirtualHidConnection> ConnectVirtualHid(const fs::path& socketPath,
                                                         int timeoutMs) {
    auto addr = SocketAddress(socketPath);
    if (!addr) {
        return addr.error();
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!fd) {
        return ErrnoError("socket", errno);
    }
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
        return ErrnoError("connect " + socketPath.string(), errno);
    }
    // The socket stays blocking; poll bounds the wait for the handshake. An EINTR retry restarts
    // the full timeout.
    pollfd p{fd.Get(), POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    // r == 0 is a timeout, reported as ETIMEDOUT; a negative r keeps poll's errno.
    if (r <= 0) {
        return Error{"no handshake from " + socketPath.string(), r == 0 ? ETIMEDOUT : errno};
    }
    // One byte more than the largest valid handshake, so an oversized message yields an n that
    // decoding rejects instead of arriving cut to a valid-looking size.
    std::vector<uint8_t> buf(kVirtualHidHeaderSize + kHidMaxDescriptorSize + 1);
    const ssize_t n = ::recv(fd.Get(), buf.data(), buf.size(), MSG_DONTWAIT);
    if (n <= 0) {
        return Error{"no handshake from " + socketPath.string(), n == 0 ? ECONNRESET : errno};
    }
    auto h = DecodeVirtualHidHandshake(std::span<const uint8_t>(buf.data(), size_t(n)));
    if (!h) {
        return h.error();
    }
    VirtualHidConnection c;
    c.fd = std::move(fd);
    c.handshake = std::move(*h);
    return c;
}

// State the loop thread shares with callers. Everything below the mutex is guarded by it.
struct VirtualHidEndpoint::Impl {
    VirtualHidIdentity identity;
    std::vector<uint8_t> descriptor;
    std::vector<uint8_t> handshake;
    fs::path socketPath;
    OutputHandler onOutput;

    UniqueFd wakeFd;
    std::thread thread;
    // Lets Unplug detect a call from the handler on the loop thread, where waiting for the loop
    // would never end.
    std::thread::id loopId;

    mutable std::mutex mutex;
    std::condition_variable changed;
    UniqueFd listenFd;       // valid while plugged
    std::vector<int> hosts;  // owned; closed only on the loop thread or after it ends
    bool plugged = false;
    bool stopping = false;
    uint64_t generation = 0;     // bumped by every unplug and replug
    uint64_t closeRequests = 0;  // unplugs waiting for the loop to close their fds
    // Set by the loop to closeRequests after it runs CloseAll; Unplug waits until it reaches its
    // own request number.
    uint64_t closesDone = 0;

    ~Impl() { CloseAll(); }

    // Adds 1 to the eventfd counter so a blocked poll returns; the result is ignored because any
    // count already pending makes the eventfd readable.
    void Wake() {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t r = ::write(wakeFd.Get(), &one, sizeof one);
    }

    // An existing socket file counts as stale only when a probe connect to it fails; then it is
    // unlinked. A file that is not a socket is never removed.
    platform::Status Listen() {
        auto addr = SocketAddress(socketPath);
        if (!addr) {
            return addr.error();
        }
        struct stat st {};
        if (::lstat(socketPath.c_str(), &st) == 0) {
            if (!S_ISSOCK(st.st_mode)) {
                return Error{socketPath.string() + " exists and is not a socket", EEXIST};
            }
            UniqueFd probe(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
            if (probe && ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&*addr),
                                   sizeof *addr) == 0) {
                return Error{socketPath.string() + " is served by another process", EADDRINUSE};
            }
            ::unlink(socketPath.c_str());  // left behind by a server that died
        }
        // Non-blocking, so accept4 in the loop returns at once if the pending connection has gone.
        UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd) {
            return ErrnoError("socket", errno);
        }
        if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
            return ErrnoError("bind " + socketPath.string(), errno);
        }
        ::chmod(socketPath.c_str(), 0600);
        // The bound file is removed on failure because fd closes when this returns.
        if (::listen(fd.Get(), 16) != 0) {
            const int err = errno;
            ::unlink(socketPath.c_str());
            return ErrnoError("listen " + socketPath.string(), err);
        }
        listenFd = std::move(fd);
        return {};
    }

    // With the mutex held.
    void CloseAll() {
        for (int fd : hosts) {
            ::close(fd);
        }
        hosts.clear();
        listenFd.Reset();
    }

    // A peer whose uid differs from this process's effective uid is dropped, and so is one whose
    // handshake send is not complete. In both cases UniqueFd closes it. Only afterwards does the
    // descriptor move into hosts as a raw int.
    void Accept() {
        UniqueFd fd(::accept4(listenFd.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) {
            return;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
            cred.uid != ::geteuid()) {
            platform::Trace("vhid: refused a host of another user");
            return;
        }
        if (::send(fd.Get(), handshake.data(), handshake.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(handshake.size())) {
            return;
        }
        hosts.push_back(fd.Release());
    }

    // Closes only descriptors still listed, so a number already closed by CloseAll and possibly
    // reused is not closed twice.
    void CloseHost(int fd) {
        auto it = std::find(hosts.begin(), hosts.end(), fd);
        if (it != hosts.end()) {
            ::close(fd);
            hosts.erase(it);
        }
    }

    // Each pass snapshots the generation and the descriptor set under the mutex, then polls
    // without it.
    void Loop() {
        std::vector<pollfd> fds;
        std::vector<uint8_t> buf(kHidMaxReportBytes);
        for (;;) {
            uint64_t gen;
            {
                std::lock_guard lock(mutex);
                if (stopping) {
                    return;
                }
                // Pending unplugs are served here, on the polling thread, so no descriptor is
                // closed while poll holds it. All pending requests are covered in one go.
                if (closesDone != closeRequests) {
                    CloseAll();
                    closesDone = closeRequests;
                    changed.notify_all();
                }
                gen = generation;
                fds.clear();
                // Index 0 is always the eventfd; the wake check below relies on it.
                fds.push_back({wakeFd.Get(), POLLIN, 0});
                if (listenFd) {
                    fds.push_back({listenFd.Get(), POLLIN, 0});
                }
                for (int h : hosts) {
                    fds.push_back({h, POLLIN, 0});
                }
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                platform::Trace("vhid: poll failed: " + std::generic_category().message(errno));
                return;
            }
            // Reading resets the counter. Other descriptors that were ready stay readable and show
            // up again on the next poll.
            if (fds[0].revents & POLLIN) {
                uint64_t v;
                [[maybe_unused]] ssize_t r = ::read(wakeFd.Get(), &v, sizeof v);
                continue;  // state changed: start over
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0) {
                    continue;
                }
                std::unique_lock lock(mutex);
                // A changed generation means Unplug or Replug ran after the snapshot. Descriptors
                // in fds may then be closed or reused, so the rest of the pass is dropped.
                if (generation != gen || stopping) {
                    break;
                }
                if (listenFd && fds[i].fd == listenFd.Get()) {
                    Accept();
                    continue;
                }
                if (std::find(hosts.begin(), hosts.end(), fds[i].fd) == hosts.end()) {
                    continue;
                }
                // MSG_TRUNC makes recv return the real message length, so a message longer than
                // buf gives n > buf.size() and is discarded below.
                const ssize_t n =
                    ::recv(fds[i].fd, buf.data(), buf.size(), MSG_DONTWAIT | MSG_TRUNC);
                // n == 0 is an orderly close by the host, or the shutdown done by Unplug.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    CloseHost(fds[i].fd);
                    continue;
                }
                if (n <= 0 || static_cast<size_t>(n) > buf.size()) {
                    continue;  // nothing, or a report larger than any HID report
                }
                // The handler is copied before unlocking so it can call SendInputReport, Unplug or
                // Replug, which take the mutex. Its span points into buf and is valid only during
                // the call.
                OutputHandler handler = onOutput;
                lock.unlock();
                if (handler) {
                    handler(std::span<const uint8_t>(buf.data(), static_cast<size_t>(n)));
                }
            }
        }
    }
};

// The eventfd and listening socket exist before the thread starts, so Loop begins plugged. The
// thread holds a raw Impl pointer, which stays valid because the destructor calls Stop and joins
// first.
platform::Result<std::unique_ptr<VirtualHidEndpoint>> VirtualHidEndpoint::Create(
    VirtualHidIdentity identity, std::vector<uint8_t> descriptor, fs::path socketPath,
    OutputHandler onOutput) {
    if (descriptor.empty() || descriptor.size() > kHidMaxDescriptorSize) {
        return Error{"virtual HID descriptor must hold 1 to 4096 bytes", EINVAL};
    }
    // '#' separates the socket from the rest of an interface path ("vhid:<socket>#vid_...").
    if (socketPath.native().find('#') != std::string::npos) {
        return Error{"a virtual HID socket path may not contain '#'", EINVAL};
    }
    auto impl = std::make_unique<Impl>();
    impl->identity = identity;
    impl->handshake = EncodeVirtualHidHandshake(identity, descriptor);
    impl->descriptor = std::move(descriptor);
    impl->socketPath = std::move(socketPath);
    impl->onOutput = std::move(onOutput);
    impl->wakeFd.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!impl->wakeFd) {
        return ErrnoError("eventfd", errno);
    }
    if (platform::Status st = impl->Listen(); !st) {
        return st.error();
    }
    impl->plugged = true;
    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->Loop(); });
    impl->loopId = impl->thread.get_id();
    return std::unique_ptr<VirtualHidEndpoint>(new VirtualHidEndpoint(std::move(impl)));
}

// Creates only the last component; EEXIST is tolerated when another process creates it first. The
// mode of an existing folder is left as it is.
platform::Result<fs::path> VirtualHidEndpoint::DefaultFolder() {
    auto runtime = platform::RuntimeFolder();
    if (!runtime) {
        return runtime.error();
    }
    fs::path folder = *runtime / "vhid";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return ErrnoError("mkdir " + folder.string(), errno);
        }
    }
    return folder;
}

VirtualHidEndpoint::VirtualHidEndpoint(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

VirtualHidEndpoint::~VirtualHidEndpoint() {
    Stop();
}

// Unplugs first, then sets stopping and wakes the loop so it returns. Join is skipped on the loop
// thread itself, since a thread cannot join itself. A second call only wakes again and joins
// nothing.
void VirtualHidEndpoint::Stop() {
    Unplug();
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    m_impl->Wake();
    if (m_impl->thread.joinable() && m_impl->thread.get_id() != std::this_thread::get_id()) {
        m_impl->thread.join();
    }
}

const VirtualHidIdentity& VirtualHidEndpoint::Identity() const {
    return m_impl->identity;
}

const fs::path& VirtualHidEndpoint::SocketPath() const {
    return m_impl->socketPath;
}

std::string VirtualHidEndpoint::InterfacePath(uint16_t collectionNumber) const {
    return MakeInterfacePath(HidNodeKind::Virtual, m_impl->socketPath.native(),
                             m_impl->identity.vendorId, m_impl->identity.productId,
                             m_impl->identity.interfaceNumber, collectionNumber);
}

// Sends to every host under the mutex without blocking; per-host errors are ignored.
platform::Status VirtualHidEndpoint::SendInputReport(std::span<const uint8_t> report) {
    if (report.empty() || report.size() > kHidMaxReportBytes) {
        return Error{"input report must hold 1 to 16384 bytes", EINVAL};
    }
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->plugged) {
        return Error{"virtual HID device is unplugged", ENODEV};
    }
    for (int fd : m_impl->hosts) {
        // A full queue drops the report for that host only.
        [[maybe_unused]] ssize_t r =
            ::send(fd, report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    return {};
}

// Does nothing when already unplugged. On the loop thread, or with no running thread, it closes at
// once because nothing is polling. Otherwise it shuts hosts down so they see the end, then waits
// until the loop serves its close request or stops.
void VirtualHidEndpoint::Unplug() {
    Impl& d = *m_impl;
    std::unique_lock lock(d.mutex);
    if (!d.plugged) {
        return;
    }
    d.plugged = false;
    ++d.generation;
    ::unlink(d.socketPath.c_str());
    if (std::this_thread::get_id() == d.loopId || !d.thread.joinable()) {
        d.CloseAll();
        return;
    }
    // Hosts see the end at once; the loop closes the descriptors it polls.
    for (int fd : d.hosts) {
        ::shutdown(fd, SHUT_RDWR);
    }
    const uint64_t request = ++d.closeRequests;
    lock.unlock();
    d.Wake();
    lock.lock();
    // Stopping also ends the wait, because the loop returns on stopping without serving closes.
    d.changed.wait(lock, [&] { return d.closesDone >= request || d.stopping; });
}

// EBUSY while an earlier unplug's close is still unserved, since listenFd is still open. The
// generation bump makes the loop drop its stale snapshot.
platform::Status VirtualHidEndpoint::Replug() {
    Impl& d = *m_impl;
    {
        std::lock_guard lock(d.mutex);
        if (d.plugged) {
            return {};
        }
        if (d.listenFd) {
            return Error{"virtual HID device is still being unplugged", EBUSY};
        }
        if (platform::Status st = d.Listen(); !st) {
            return st;
        }
        d.plugged = true;
        ++d.generation;
    }
    d.Wake();
    return {};
}

bool VirtualHidEndpoint::IsPlugged() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->plugged;
}

// Counts every accepted descriptor still listed, including probes that connected only to read the
// handshake.
size_t VirtualHidEndpoint::HostCount() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->hosts.size();
}

}  // namespace transport
