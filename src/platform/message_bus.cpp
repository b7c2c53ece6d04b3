/*
 * Connects windows of different processes owned by one user through SOCK_SEQPACKET sockets in a
 * private folder, one socket file per open endpoint, named from the encoded window name, '@', the
 * pid and a per-process counter. Senders find endpoints by scanning that folder, probing each file
 * and deleting those whose owner is gone, then connect once per message, send one packet and, when
 * a reply is wanted, wait for a header-sized Reply packet. Each BusEndpoint runs a server thread
 * that accepts one connection at a time, checks the peer's uid, decodes the packet and hands it to
 * its MessageLoop by Post or Send, answering with the handler's result.
 */
#include "platform/message_bus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/bus_packet.h"
#include "platform/paths.h"
#include "platform/registered_messages.h"
#include "platform/trace.h"

namespace platform {

namespace {

// The server thread handles one connection at a time, so this bounds how long a peer that connects
// and stays silent can hold it.
constexpr Millis kPeerReadTimeout{1000};

// A window name as a file name: letters, digits, '_' and '-' stay, the rest is %XX.
std::string EncodeName(std::string_view window) {
    // Every byte outside the kept set becomes three characters, e.g. a space gives %20 and '@'
    // gives %40, so an encoded name never holds '@' and the first '@' in a file name ends the
    // window part.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : window) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

bool MakeAddress(const std::filesystem::path& path, sockaddr_un* addr) {
    const std::string s = path.string();
    if (s.size() >= sizeof(addr->sun_path)) {
        return false;
    }
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, s.c_str(), s.size() + 1);
    return true;
}

std::optional<uid_t> PeerUid(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return std::nullopt;
    }
    return cred.uid;
}

// Connects to an endpoint; a refused connection means its owner is gone.
UniqueFd Connect(const std::filesystem::path& path, bool* stale) {
    *stale = false;
    sockaddr_un addr{};
    if (!MakeAddress(path, &addr)) {
        return {};
    }
    // A failed connect below marks the file stale only for ECONNREFUSED (a file with no listener)
    // or ENOENT (the file is gone); other errors leave it alone.
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!fd) {
        return {};
    }
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        *stale = errno == ECONNREFUSED || errno == ENOENT;
        return {};
    }
    // A socket in our folder served by another user's process is neither used nor reported stale.
    std::optional<uid_t> peer = PeerUid(fd.Get());
    if (!peer || *peer != ::getuid()) {
        Trace("bus: endpoint " + path.string() + " belongs to another user; ignored");
        return {};
    }
    return fd;
}

bool WaitReadable(int fd, int wakeFd, Millis timeout) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    int n = 0;
    do {
        n = ::poll(fds, count, static_cast<int>(timeout.count()));
    } while (n < 0 && errno == EINTR);
    // True only when the socket is readable or hung up and the wake fd has not fired; a time-out,
    // a poll error or a wake give false. POLLHUP counts so a peer that closed without sending lets
    // recv return 0 at once.
    return n > 0 && (fds[0].revents & (POLLIN | POLLHUP)) != 0 &&
           (count == 1 || (fds[1].revents & POLLIN) == 0);
}

bool SendPacket(int fd, const BusPacket& p) {
    const std::vector<uint8_t> bytes = EncodeBusPacket(p);
    ssize_t n = 0;
    do {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of SIGPIPE; a seqpacket
        // send is whole or nothing, so any other count is failure.
        n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(bytes.size());
}

// Turns a message number into what travels: its registered name, or the number.
bool Describe(uint32_t msg, BusPacket* p) {
    // Registered messages travel by name and the receiver maps the name to its own number, so the
    // numbers need not match across processes; an unresolvable name or one over kMaxBusNameBytes
    // stops the message, as does number 0, which the receiver would read as an unknown name.
    if (msg >= kFirstRegisteredMessage) {
        std::optional<std::string> name = RegisteredMessageName(msg);
        if (!name || name->size() > kMaxBusNameBytes) {
            return false;
        }
        p->name = *name;
        p->msg = 0;
        return true;
    }
    if (msg == 0) {
        return false;
    }
    p->msg = msg;
    return true;
}

std::optional<intptr_t> Exchange(const std::filesystem::path& endpoint, const BusPacket& p,
                                 Millis timeout) {
    bool stale = false;
    UniqueFd fd = Connect(endpoint, &stale);
    if (!fd || !SendPacket(fd.Get(), p)) {
        return std::nullopt;
    }
    if (!WaitReadable(fd.Get(), -1, timeout)) {
        return std::nullopt;
    }
    std::array<uint8_t, kBusHeaderSize> buffer{};
    // MSG_TRUNC makes recv report the full packet length, so a reply longer than a header shows up
    // as n above kBusHeaderSize and is refused, as is a hang-up (0) or an error (-1).
    const ssize_t n = ::recv(fd.Get(), buffer.data(), buffer.size(), MSG_TRUNC);
    if (n != static_cast<ssize_t>(kBusHeaderSize)) {
        return std::nullopt;
    }
    std::optional<BusPacket> reply = DecodeBusPacket(buffer);
    if (!reply || reply->kind != BusPacketKind::Reply) {
        return std::nullopt;
    }
    return static_cast<intptr_t>(reply->lParam);
}

}  // namespace

Result<MessageBus> MessageBus::ForCurrentUser() {
    Result<std::filesystem::path> runtime = RuntimeFolder();
    if (!runtime) {
        return runtime.error();
    }
    const std::filesystem::path folder = *runtime / "bus";
    // EEXIST is accepted so all processes of the user share one folder; an existing folder goes
    // through the same CheckPrivateFolder as a new one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return ErrnoError("cannot create " + folder.string(), errno);
    }
    Status checked = CheckPrivateFolder(folder, ::getuid());
    if (!checked) {
        return checked.error();
    }
    return MessageBus(folder);
}

MessageBus::MessageBus(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::vector<std::filesystem::path> MessageBus::Endpoints(std::string_view window) const {
    std::vector<std::filesystem::path> found;
    // The trailing '@' keeps "ab" from matching "abc": prefix "ab@" fits "ab@12-0.sock" but not
    // "abc@12-0.sock". An empty window leaves the prefix empty, and every socket file with an '@'
    // passes.
    const std::string prefix = window.empty() ? std::string() : EncodeName(window) + "@";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (!file.ends_with(".sock") || file.find('@') == std::string::npos ||
            (!prefix.empty() && !file.starts_with(prefix))) {
            continue;
        }
        bool stale = false;
        // Each candidate is probed with a real connection; the serving thread sees it hang up
        // without a packet and goes back to accepting. Refused files are deleted; those failing
        // otherwise (another user's, too long a path) are skipped but kept.
        UniqueFd probe = Connect(entry.path(), &stale);
        if (stale) {
            std::filesystem::remove(entry.path(), ec);
            continue;
        }
        if (probe) {
            found.push_back(entry.path());
        }
    }
    // Post and Send take endpoints in this order; it is string order, so "w@100-0.sock" comes
    // before "w@99-0.sock".
    std::sort(found.begin(), found.end());
    return found;
}

bool MessageBus::Exists(std::string_view window) const {
    return !Endpoints(window).empty();
}

Status MessageBus::Post(std::string_view window, uint32_t msg, uintptr_t wParam,
                        intptr_t lParam) const {
    BusPacket p;
    if (!Describe(msg, &p)) {
        return Error{"message cannot travel on the bus", EINVAL};
    }
    p.wParam = wParam;
    p.lParam = lParam;
    for (const auto& endpoint : Endpoints(window)) {
        bool stale = false;
        UniqueFd fd = Connect(endpoint, &stale);
        if (fd && SendPacket(fd.Get(), p)) {
            return {};
        }
    }
    return Error{"no window named " + std::string(window), ENOENT};
}

std::optional<intptr_t> MessageBus::Send(std::string_view window, uint32_t msg, uintptr_t wParam,
                                         intptr_t lParam, Millis timeout) const {
    BusPacket p;
    if (!Describe(msg, &p)) {
        return std::nullopt;
    }
    p.flags = kBusWantsReply;
    p.wParam = wParam;
    p.lParam = lParam;
    // Only the first endpoint is tried: the loop returns on its first pass whatever Exchange
    // yields, and an empty list falls through to nullopt.
    for (const auto& endpoint : Endpoints(window)) {
        return Exchange(endpoint, p, timeout);
    }
    return std::nullopt;
}

std::optional<intptr_t> MessageBus::SendCopyData(std::string_view window, uintptr_t wParam,
                                                 uint64_t dwData, std::span<const uint8_t> data,
                                                 Millis timeout) const {
    if (data.size() > kMaxCopyDataBytes) {
        Trace("bus: copy-data block too large; not sent");
        return std::nullopt;
    }
    BusPacket p;
    // Copy-data skips Describe: it carries no message number, and the receiver hands it on as
    // kMsgCopyData.
    p.kind = BusPacketKind::CopyData;
    p.flags = kBusWantsReply;
    p.wParam = wParam;
    p.dwData = dwData;
    p.data = data;
    for (const auto& endpoint : Endpoints(window)) {
        return Exchange(endpoint, p, timeout);
    }
    return std::nullopt;
}

size_t MessageBus::Broadcast(uint32_t msg, uintptr_t wParam, intptr_t lParam) const {
    BusPacket p;
    if (!Describe(msg, &p)) {
        return 0;
    }
    p.wParam = wParam;
    p.lParam = lParam;
    size_t reached = 0;
    for (const auto& endpoint : Endpoints({})) {
        bool stale = false;
        UniqueFd fd = Connect(endpoint, &stale);
        if (fd && SendPacket(fd.Get(), p)) {
            ++reached;
        }
    }
    return reached;
}

Result<std::unique_ptr<BusEndpoint>> BusEndpoint::Open(const MessageBus& bus,
                                                       const std::string& window, MessageLoop& loop,
                                                       WindowHandle target,
                                                       std::span<const BusNumberedMessage> numbered,
                                                       uid_t allowedPeer) {
    if (window.empty() || window.size() > kMaxBusNameBytes) {
        return Error{"bad window name", EINVAL};
    }
    for (const BusNumberedMessage& m : numbered) {
        // Refused because the server could not treat them as plain values: 0 reads as an unknown
        // name, kMsgCopyData's lParam is a pointer on the receiving side, and registered numbers
        // travel by name.
        if (m.msg == 0 || m.msg == kMsgCopyData || m.msg >= kFirstRegisteredMessage) {
            return Error{"message " + std::to_string(m.msg) + " cannot be taken by number", EINVAL};
        }
    }
    // The pid separates processes and the counter separates endpoints of one process, even with
    // the same name, e.g. "main@4321-0.sock" then "main@4321-1.sock"; it is atomic so concurrent
    // Opens cannot draw the same number.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path path =
        bus.Folder() / (EncodeName(window) + "@" + std::to_string(::getpid()) + "-" +
                        std::to_string(counter.fetch_add(1)) + ".sock");
    sockaddr_un addr{};
    if (!MakeAddress(path, &addr)) {
        return Error{"socket path too long: " + path.string(), ENAMETOOLONG};
    }
    UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener) {
        return ErrnoError("cannot create socket", errno);
    }
    ::unlink(path.c_str());
    // A file left at this path would make bind fail with EADDRINUSE, hence the unlink just before.
    if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        return ErrnoError("cannot bind " + path.string(), errno);
    }
    // The socket file takes the umask's mode; only our user may connect, whatever
    // the folder's mode. Nobody can connect before listen, so there is no gap.
    if (::chmod(path.c_str(), 0600) != 0) {
        const int err = errno;
        ::unlink(path.c_str());
        return ErrnoError("cannot restrict " + path.string(), err);
    }
    if (::listen(listener.Get(), 16) != 0) {
        const int err = errno;
        ::unlink(path.c_str());
        return ErrnoError("cannot listen on " + path.string(), err);
    }
    std::unique_ptr<BusEndpoint> endpoint(new BusEndpoint(
        path, std::move(listener), loop, target,
        std::vector<BusNumberedMessage>(numbered.begin(), numbered.end()), allowedPeer));
    if (!endpoint->m_wake) {
        return ErrnoError("cannot create eventfd", errno);
    }
    BusEndpoint* self = endpoint.get();
    // The raw pointer stays valid because the destructor joins this thread before any member is
    // destroyed.
    endpoint->m_thread.Start("bus-endpoint", [self](Event& stop) { self->Serve(stop); });
    return endpoint;
}

BusEndpoint::BusEndpoint(std::filesystem::path path, UniqueFd listener, MessageLoop& loop,
                         WindowHandle target, std::vector<BusNumberedMessage> numbered,
                         uid_t allowedPeer)
    : m_path(std::move(path)),
      m_listener(std::move(listener)),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_loop(loop),
      m_target(target),
      m_numbered(std::move(numbered)),
      m_allowedPeer(allowedPeer) {}

bool BusEndpoint::Admits(uint32_t msg, uintptr_t wParam, intptr_t lParam) const {
    for (const BusNumberedMessage& m : m_numbered) {
        if (m.msg == msg) {
            // A listed number with no filter takes every wParam and lParam; the first entry with
            // that number decides, and an unlisted number is refused.
            return m.admits == nullptr || m.admits(wParam, lParam);
        }
    }
    return false;
}

BusEndpoint::~BusEndpoint() {
    // Order matters: stop is set first, then writing 1 to the eventfd makes any poll in Serve or
    // HandleConnection return, and the socket file is removed only after the join.
    m_thread.RequestStop();
    const uint64_t one = 1;
    (void)!::write(m_wake.Get(), &one, sizeof one);
    m_thread.Join();
    ::unlink(m_path.c_str());
}

void BusEndpoint::Serve(Event& stop) {
    while (!stop.IsSet()) {
        if (!WaitReadable(m_listener.Get(), m_wake.Get(), kInfinite)) {
            continue;
        }
        // The listener is non-blocking, so an accept that finds nothing queued fails and the loop
        // polls again instead of blocking past a stop.
        UniqueFd conn(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!conn) {
            continue;
        }
        HandleConnection(conn.Get(), stop);
    }
}

void BusEndpoint::HandleConnection(int fd, Event& stop) {
    std::optional<uid_t> peer = PeerUid(fd);
    if (!peer || *peer != m_allowedPeer) {
        TraceF("bus: dropped a message from uid %d", peer ? static_cast<int>(*peer) : -1);
        return;
    }
    if (!WaitReadable(fd, m_wake.Get(), kPeerReadTimeout)) {
        return;
    }
    std::vector<uint8_t> buffer(kMaxBusPacket);
    // MSG_TRUNC makes n the packet's full length, so a packet longer than kMaxBusPacket gives n
    // above the buffer size and is dropped below; n of 0 is a peer that hung up without sending,
    // as the probes in Endpoints do.
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT);
    if (n <= 0) {
        return;
    }
    if (static_cast<size_t>(n) > buffer.size()) {
        TraceF("bus: dropped an oversized packet of %zd bytes", n);
        return;
    }
    std::optional<BusPacket> packet =
        DecodeBusPacket(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
    // A Reply only belongs on a connection this side opened, so one arriving at the server is
    // treated as malformed.
    if (!packet || packet->kind == BusPacketKind::Reply) {
        TraceF("bus: dropped a malformed packet of %zd bytes", n);
        return;
    }
    const bool wantsReply = (packet->flags & kBusWantsReply) != 0;
    intptr_t result = 0;
    if (packet->kind == BusPacketKind::CopyData) {
        // The block points into packet->data, which lives until this function returns; Send either
        // waits for the handler or returns early once stop is set.
        CopyDataBlock block{packet->dwData, static_cast<uint32_t>(packet->data.size()),
                            packet->data.data()};
        result = m_loop.Send(m_target, kMsgCopyData, packet->wParam,
                             reinterpret_cast<intptr_t>(&block), &stop);
    } else {
        // A name this process never registered means nothing to it; registering
        // it here would let a peer use up the registered range.
        const uint32_t msg =
            packet->name.empty() ? packet->msg : FindRegisteredMessage(packet->name).value_or(0);
        // Zero means an unregistered name or a numbered packet carrying 0. Named messages then
        // skip Admits, since this process registered the name itself.
        if (msg == 0) {
            Trace("bus: dropped a message of an unknown name");
            return;
        }
        if (packet->name.empty() &&
            !Admits(msg, packet->wParam, static_cast<intptr_t>(packet->lParam))) {
            TraceF("bus: dropped message 0x%04X, which this window does not take from the bus",
                   msg);
            return;
        }
        // Only a waiting sender blocks this thread on the handler; otherwise the message is queued
        // and the next connection can be accepted at once.
        if (wantsReply) {
            result = m_loop.Send(m_target, msg, packet->wParam,
                                 static_cast<intptr_t>(packet->lParam), &stop);
        } else {
            m_loop.Post(m_target, msg, packet->wParam, static_cast<intptr_t>(packet->lParam));
        }
    }
    // The reply carries the handler's result, or 0 when the loop refused the Send (after Quit or
    // for an unregistered target); if sending it fails, the sender's Exchange simply returns
    // nothing.
    if (wantsReply) {
        BusPacket reply;
        reply.kind = BusPacketKind::Reply;
        reply.lParam = result;
        SendPacket(fd, reply);
    }
}

}  // namespace platform
