/*
 * Exercises MessageBus and BusEndpoint end to end. The fixture opens the bus for the current user
 * inside a TempEnv and registers an Inbox with a MessageLoop, and Serve publishes that window
 * under a name so that Send, Post, SendCopyData and Broadcast can reach it. Blocking calls run on
 * a worker through FromOtherThread while the test thread pumps the loop, because a send completes
 * only once the window's handler has run there. Other tests write raw SEQPACKET packets to an
 * endpoint's socket, spawn BUS_PEER_PATH helper processes, or switch users, to check how endpoints
 * filter, drop and survive what peers send.
 */
#include "platform/message_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "platform/bus_packet.h"
#include "platform/registered_messages.h"
#include "platform/trace.h"
#include "support/child_process.h"
#include "support/temp_env.h"

namespace platform {
namespace {

using testsupport::ChildProcess;

// Window target that records every message it handles so tests can check what crossed the bus.
// Copy-data is stored in copies, apart from all other messages.
class Inbox : public IMessageTarget {
public:
    intptr_t HandleMessage(uint32_t msg, uintptr_t w, intptr_t l) override {
        // For copy-data the lParam is the address of a CopyDataBlock. The bytes are copied into a
        // vector, so checks made after the call do not read through lpData.
        if (msg == kMsgCopyData) {
            const auto* block = reinterpret_cast<const CopyDataBlock*>(l);
            const auto* bytes = static_cast<const uint8_t*>(block->lpData);
            copies.emplace_back(block->dwData, std::vector<uint8_t>(bytes, bytes + block->cbData));
            // Returning cbData lets the sender see how many bytes were delivered: 1024 in
            // CopyDataArrivesWhole.
            return static_cast<intptr_t>(block->cbData);
        }
        messages.push_back({msg, w, l});
        // Adding 100 marks the reply as this handler's, so a Send with lParam 4 must return 104.
        return l + 100;
    }
    struct Message {
        uint32_t msg;
        uintptr_t w;
        intptr_t l;
    };
    std::vector<Message> messages;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> copies;
};

class BusTest : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before bus is used if the per-user bus cannot be opened,
    // and the error message is printed with the failure.
    void SetUp() override {
        Result<MessageBus> b = MessageBus::ForCurrentUser();
        ASSERT_TRUE(b) << b.error().message;
        bus.emplace(*b);
    }
    // The test window takes two numbered messages from the bus.
    static constexpr BusNumberedMessage kNumbered[] = {{kMsgUser}, {kMsgUser + 1}};
    // Publishes handle under name with the two kNumbered messages. The peer uid defaults to this
    // process's uid, and passing another uid makes the endpoint refuse this process's packets. On
    // failure the error is recorded and nullptr is returned.
    std::unique_ptr<BusEndpoint> Serve(const std::string& name, uid_t peer = ::getuid()) {
        auto endpoint = BusEndpoint::Open(*bus, name, loop, handle, kNumbered, peer);
        EXPECT_TRUE(endpoint) << endpoint.error().message;
        return endpoint ? std::move(*endpoint) : nullptr;
    }
    // Sends from a thread while this thread runs the loop, as the UI thread would.
    template <class F>
    auto FromOtherThread(F f) {
        // result must be default-constructible. The worker writes it and this thread reads it only
        // after join, which orders the two accesses.
        decltype(f()) result{};
        std::atomic<bool> done{false};
        std::thread t([&] {
            result = f();
            done = true;
        });
        // This thread pumps the loop because a blocking send from the worker waits for the handler
        // to run on this loop; without pumping, the send would sit until its own timeout. The
        // 10-second limit keeps a stuck send from hanging the test before join.
        loop.PumpUntil([&] { return done.load(); }, Millis(10000));
        t.join();
        return result;
    }
    testsupport::TempEnv env;
    std::optional<MessageBus> bus;
    MessageLoop loop;
    Inbox inbox;
    // Declared after loop and inbox because it is initialized from both, and members are
    // initialized in declaration order.
    WindowHandle handle = loop.Register(&inbox);
};

TEST_F(BusTest, SendReturnsTheHandlersResultAndMessagesTravelByName) {
    auto endpoint = Serve("Quillon");
    // The number comes from the name registry, so the endpoint must accept it by name; it is not
    // listed in kNumbered.
    const uint32_t msg = RegisterWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF18}");
    EXPECT_TRUE(bus->Exists("Quillon"));
    EXPECT_FALSE(bus->Exists("DaruVivo"));
    // The worker blocks until Inbox returns 4 + 100, and the handler's wParam 3 is checked below.
    auto result = FromOtherThread([&] { return bus->Send("Quillon", msg, 3, 4); });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 104);
    ASSERT_EQ(inbox.messages.size(), 1u);
    EXPECT_EQ(inbox.messages[0].msg, msg);
    EXPECT_EQ(inbox.messages[0].w, 3u);
}

TEST_F(BusTest, CopyDataArrivesWhole) {
    auto endpoint = Serve("DaruVivo");
    std::vector<uint8_t> block(1024);
    for (size_t i = 0; i < block.size(); ++i) {
        // Each byte is i * 7 kept to its low byte; for example, i = 40 gives 280, stored as 24. A
        // shifted or truncated copy would therefore not compare equal.
        block[i] = static_cast<uint8_t>(i * 7);
    }
    // The 5 must come back as dwData, and the result is the handler's cbData.
    auto result = FromOtherThread([&] { return bus->SendCopyData("DaruVivo", 9, 5, block); });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 1024);
    ASSERT_EQ(inbox.copies.size(), 1u);
    EXPECT_EQ(inbox.copies[0].first, 5u);
    EXPECT_EQ(inbox.copies[0].second, block);
}

TEST_F(BusTest, OversizedCopyDataIsNotSent) {
    auto endpoint = Serve("DaruVivo");
    // One byte over kMaxCopyDataBytes must be refused by the sender. The 200 ms limit bounds the
    // call if it waited anyway.
    std::vector<uint8_t> block(kMaxCopyDataBytes + 1);
    EXPECT_FALSE(bus->SendCopyData("DaruVivo", 0, 1, block, Millis(200)));
    // Dispatches anything that did arrive, so an empty copies list means nothing was delivered
    // rather than not yet dispatched.
    loop.RunPending();
    EXPECT_TRUE(inbox.copies.empty());
}

TEST_F(BusTest, MessagesToNobodyFailQuietly) {
    EXPECT_FALSE(bus->Post("Nobody", kMsgUser, 0, 0));
    EXPECT_FALSE(bus->Send("Nobody", kMsgUser, 0, 0, Millis(100)));
    // Broadcast counts the endpoints it reached, so with none served it returns 0.
    EXPECT_EQ(bus->Broadcast(kMsgUser, 0, 0), 0u);
}

TEST_F(BusTest, StaleSocketsOfDeadProcessesAreSweptAway) {
    // A socket file whose server is gone, as a crashed process leaves it.
    const std::filesystem::path stale = bus->Folder() / "Quillon@99999-0.sock";
    {
        // The socket is bound and then closed without listening, so the file exists but nothing
        // accepts connections on it.
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, stale.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    // Exists must treat the unreachable socket as absent and remove its file, which the next check
    // confirms.
    EXPECT_FALSE(bus->Exists("Quillon"));
    EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST_F(BusTest, PeerOfAnotherUserIsRefused) {
    TraceCapture trace;
    // The endpoint accepts only the uid one above ours, so every packet from this process comes
    // from the wrong user.
    auto endpoint = Serve("Quillon", ::getuid() + 1);
    auto result =
        FromOtherThread([&] { return bus->Send("Quillon", kMsgUser, 0, 0, Millis(500)); });
    // The send must fail within its 500 ms limit instead of being answered.
    EXPECT_FALSE(result);
    // Dispatching pending work shows the refused message was not merely queued.
    loop.RunPending();
    EXPECT_TRUE(inbox.messages.empty());
    EXPECT_TRUE(trace.Contains("bus: dropped a message from uid"));
}

// Raw packets straight to the endpoint's socket, as a hostile peer would send them.
TEST_F(BusTest, MalformedAndOversizedPacketsAreDropped) {
    TraceCapture trace;
    auto endpoint = Serve("Quillon");
    // Each raw packet goes on a fresh connection. Waiting in recv until the endpoint closes
    // ensures it has finished with one packet before the next is sent.
    auto sendRaw = [&](const std::vector<uint8_t>& bytes) {
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, endpoint->SocketPath().c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char reply[64];
        ::recv(fd, reply, sizeof reply, 0);  // the endpoint closes without answering
        ::close(fd);
    };
    // A 40-byte header: the magic value is in bytes 0 to 3 and the message number is little-endian
    // in bytes 8 and 9. Bytes not set here stay zero, including the data length at byte 36, so
    // unaltered it is a well-formed packet with no data.
    std::vector<uint8_t> header(40, 0);
    const uint32_t magic = 0x31424C51;
    std::memcpy(header.data(), &magic, 4);
    header[4] = 1;
    header[8] = 0x01;
    header[9] = 0x04;  // message 0x0401, unnamed

    // Only the first 20 of the 40 header bytes.
    std::vector<uint8_t> shortPacket(header.begin(), header.begin() + 20);
    std::vector<uint8_t> lyingLength = header;
    lyingLength[36] = 10;  // claims 10 data bytes it does not carry
    std::vector<uint8_t> badMagic = header;
    badMagic[0] = 'X';
    // Starts with the well-formed header but is 1000 bytes longer than kMaxCopyDataBytes in total.
    std::vector<uint8_t> oversized(kMaxCopyDataBytes + 1000, 0);
    std::memcpy(oversized.data(), header.data(), header.size());
    for (const auto& packet : {shortPacket, lyingLength, badMagic, oversized}) {
        sendRaw(packet);
    }
    sendRaw(header);  // a well-formed one still gets through afterwards
    // Pumping lets the endpoint hand the accepted message to Inbox. The size check then proves
    // none of the four bad packets got through.
    ASSERT_TRUE(loop.PumpUntil([&] { return !inbox.messages.empty(); }, Millis(5000)));
    ASSERT_EQ(inbox.messages.size(), 1u);
    EXPECT_EQ(inbox.messages[0].msg, 0x0401u);
    EXPECT_TRUE(trace.Contains("dropped a malformed packet"));
    EXPECT_TRUE(trace.Contains("dropped an oversized packet"));
}

TEST_F(BusTest, EndpointClosesWhileASendIsBlockedInTheLoop) {
    auto endpoint = Serve("Quillon");
    // A bare thread rather than FromOtherThread, so nothing pumps the loop.
    std::thread sender([&] { bus->Send("Quillon", kMsgUser, 0, 0, Millis(5000)); });
    // Nobody runs the loop: the endpoint's thread is stuck handing the message over.
    std::this_thread::sleep_for(Millis(50));
    endpoint.reset();  // must not hang
    sender.join();
}

TEST_F(BusTest, ReplyComesBackFromAnotherProcess) {
    // A child process serves "Peer". Reading "ready" first ensures its endpoint exists before any
    // send.
    ChildProcess peer({BUS_PEER_PATH, "serve", "Peer"});
    ASSERT_EQ(peer.ReadLine(), "ready");
    const uint32_t echo = RegisterWindowMessage("Test.Echo");
    // The answer comes from the handler in the peer process, across the process boundary.
    EXPECT_EQ(bus->Send("Peer", echo, 1, 41), 42);
    const std::vector<uint8_t> bytes = {1, 2, 3, 4};
    EXPECT_EQ(bus->SendCopyData("Peer", 0, 2, bytes), 10);
    // The peer reports what it received on its output, which is read after the calls have
    // returned.
    EXPECT_EQ(peer.ReadLine(), "got Test.Echo 1 41");
    EXPECT_EQ(peer.ReadLine(), "copydata 2 4");
    // The peer exits on this message, and Wait then requires exit status 0.
    ASSERT_TRUE(bus->Post("Peer", RegisterWindowMessage("Test.Quit"), 0, 0));
    EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(BusTest, BroadcastReachesEveryEndpoint) {
    ChildProcess a({BUS_PEER_PATH, "serve", "A"});
    ChildProcess b({BUS_PEER_PATH, "serve", "B"});
    ASSERT_EQ(a.ReadLine(), "ready");
    ASSERT_EQ(b.ReadLine(), "ready");
    // Served after both children are ready, so all three endpoints exist when Broadcast runs.
    auto local = Serve("Local");
    const uint32_t msg = RegisterWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF16}");
    // 3 counts A, B and Local.
    EXPECT_EQ(bus->Broadcast(msg, 1, 1), 3u);
    EXPECT_EQ(a.ReadLine(), "got {4695579F-999A-41d4-9FAF-EFFCE93EBF16} 1 1");
    EXPECT_EQ(b.ReadLine(), "got {4695579F-999A-41d4-9FAF-EFFCE93EBF16} 1 1");
    // The Local copy reaches Inbox only when this thread pumps the loop.
    ASSERT_TRUE(loop.PumpUntil([&] { return !inbox.messages.empty(); }, Millis(5000)));
    EXPECT_EQ(inbox.messages[0].msg, msg);
}

TEST_F(BusTest, SecondInstanceActivatesTheFirst) {
    // The first instance prints "first" and then "ready". The second must print "second 1" and
    // exit 0, after which the first prints what it received and exits 0 too.
    ChildProcess first({BUS_PEER_PATH, "instance"});
    ASSERT_EQ(first.ReadLine(), "first");
    ASSERT_EQ(first.ReadLine(), "ready");
    ChildProcess second({BUS_PEER_PATH, "instance"});
    EXPECT_EQ(second.ReadLine(), "second 1");
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(first.ReadLine(), "got Quillon 0 1");
    EXPECT_EQ(first.Wait(), 0);
}

// One packet on its own connection, as any process of the user can send it.
void SendRawPacket(const std::filesystem::path& socket, const BusPacket& packet) {
    // Encoded with EncodeBusPacket, so the packet is well-formed and only its message, name and
    // flags decide whether it reaches the window.
    const std::vector<uint8_t> bytes = EncodeBusPacket(packet);
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket.c_str());
    // An ASSERT inside a void helper returns only from the helper, not from the calling test.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char reply[64];
    ::recv(fd, reply, sizeof reply, 0);  // a reply, or the endpoint closing
    ::close(fd);
}

TEST_F(BusTest, OnlyListedNumbersAndKnownNamesReachTheWindow) {
    TraceCapture trace;
    auto endpoint = Serve("Quillon");
    const uint32_t known = RegisterWindowMessage("Test.Known");
    // Its address goes into lParam of every packet, and none of them may end up in copies.
    int local = 7;
    struct Case {
        uint32_t msg;
        std::string name;
        bool arrives;
    };
    // Each case is sent twice below, once plain and once with kBusWantsReply, so both paths are
    // filtered. Only the two cases marked true arrive, which gives four messages.
    const Case cases[] = {
        // Copy-data by number would hand the window a peer's lParam as a pointer.
        {kMsgCopyData, "", false},
        {kMsgClose, "", false},
        {kMsgDestroy, "", false},
        {kMsgQuit, "", false},
        {kMsgTimer, "", false},
        {kMsgUser + 2, "", false},
        {0, "Test.NeverRegistered", false},
        {kMsgUser, "", true},
        {0, "Test.Known", true},
    };
    // Runs on a worker because a packet sent with kBusWantsReply waits for a reply that needs this
    // thread pumping the loop.
    FromOtherThread([&] {
        for (const Case& c : cases) {
            BusPacket p;
            p.msg = c.msg;
            p.name = c.name;
            p.lParam = reinterpret_cast<intptr_t>(&local);
            SendRawPacket(endpoint->SocketPath(), p);
            p.flags = kBusWantsReply;
            SendRawPacket(endpoint->SocketPath(), p);
        }
        return true;
    });
    // Waits for the four expected messages. RunPending then dispatches anything still queued, so
    // an extra message would show up in the exact comparison.
    ASSERT_TRUE(loop.PumpUntil([&] { return inbox.messages.size() >= 4; }, Millis(5000)));
    loop.RunPending();
    EXPECT_TRUE(inbox.copies.empty());
    std::vector<uint32_t> arrived;
    for (const auto& m : inbox.messages) {
        arrived.push_back(m.msg);
    }
    // Each accepted case appears twice, in send order.
    EXPECT_EQ(arrived, (std::vector<uint32_t>{kMsgUser, kMsgUser, known, known}));
    // A peer cannot fill the registered range with names of its own.
    EXPECT_FALSE(FindRegisteredMessage("Test.NeverRegistered"));
    // The trace must name a dropped number in hex and record the drop of the unknown name.
    EXPECT_TRUE(trace.Contains("bus: dropped message 0x004A"));
    EXPECT_TRUE(trace.Contains("bus: dropped a message of an unknown name"));
}

TEST_F(BusTest, AWindowCanTakeANumberOnlyForSomeParameters) {
    // The predicate receives wParam and lParam, and only an odd wParam passes.
    static constexpr BusNumberedMessage kOnlyOdd[] = {
        {kMsgUser, [](uintptr_t w, intptr_t) { return (w & 1) != 0; }}};
    auto endpoint = BusEndpoint::Open(*bus, "Quillon", loop, handle, kOnlyOdd);
    ASSERT_TRUE(endpoint);
    // Posting 2, 3, 4 and 5 leaves 3 and 5 for the window, in that order.
    for (uintptr_t w : {2u, 3u, 4u, 5u}) {
        ASSERT_TRUE(bus->Post("Quillon", kMsgUser, w, 0));
    }
    // Once two have arrived, RunPending flushes the rest, so the size check catches any even value
    // that got through.
    ASSERT_TRUE(loop.PumpUntil([&] { return inbox.messages.size() >= 2; }, Millis(5000)));
    loop.RunPending();
    ASSERT_EQ(inbox.messages.size(), 2u);
    EXPECT_EQ(inbox.messages[0].w, 3u);
    EXPECT_EQ(inbox.messages[1].w, 5u);
}

TEST_F(BusTest, NumbersThatCarryPointersCannotBeListed) {
    // Open must fail for a list holding any one of these three numbers; the streamed msg
    // identifies a failing one.
    for (uint32_t msg : {0u, kMsgCopyData, kFirstRegisteredMessage}) {
        const BusNumberedMessage list[] = {{msg}};
        EXPECT_FALSE(BusEndpoint::Open(*bus, "Quillon", loop, handle, list)) << msg;
    }
}

TEST_F(BusTest, EndpointSocketIsForItsOwnerOnly) {
    // umask 0 removes the mask, so a 0600 result shows the endpoint sets the mode itself and does
    // not rely on the process mask. The old mask is restored right after.
    const mode_t old = ::umask(0);
    auto endpoint = Serve("Quillon");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(endpoint->SocketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(BusTest, AnotherUserCannotEvenReachTheFolder) {
    // Switching to another uid needs root, so the test skips otherwise.
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    auto endpoint = Serve("Quillon");
    const pid_t child = ::fork();
    if (child == 0) {
        // setgid comes before setuid because once the uid is dropped the process can no longer
        // change its gid. Exit code 2 marks a failed drop.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        // The child exits with 1 if connect succeeds and 0 if it is refused. _exit skips the
        // cleanup of the forked test process.
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, endpoint->SocketPath().c_str());
        ::_exit(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 1 : 0);
    }
    // The parent requires a normal exit with code 0, meaning the other user could not connect.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "connect must fail for another user";
}

}  // namespace
}  // namespace platform
