#include "transport/hid_channel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "support/temp_env.h"
#include "transport/fake_sysfs.h"
#include "transport/hid_change_watch.h"
#include "transport/hid_test_descriptors.h"
#include "transport/virtual_hid.h"

namespace transport {
namespace {

using namespace std::chrono_literals;

// The enumeration test expects these three fields to appear as vid_320f, pid_5055 and mi_01 in
// every path, and the open test reads them back as vendor, product and interface number 1.
constexpr VirtualHidIdentity kKeyboard{0x320F, 0x5055, 1};

// A virtual keyboard interface in a temporary folder; it answers every output
// report with the same bytes as an input report, and records what it got.
class VirtualHidTest : public ::testing::Test {
protected:
    // The folder exists before the roots name it. Turning hidraw off keeps the machine's own nodes
    // out, so every path a test lists comes from this folder.
    void SetUp() override {
        m_folder = m_dir.Path() / "vhid";
        std::filesystem::create_directories(m_folder);
        HidRoots roots;
        roots.hidraw = false;
        roots.virtualFolder = m_folder;
        SetHidRoots(roots);
    }
    void TearDown() override {
        // Resetting here rather than in member destruction matters. m_mutex and m_received are
        // declared after m_endpoint, so they would be destroyed first while the endpoint's handler
        // can still touch them. The default roots are restored only after the endpoint stops.
        m_endpoint.reset();
        SetHidRoots(HidRoots{});
    }

    // Every call serves on the same kb.sock name. The handler copies each output report into
    // m_received under the lock, then, while m_echo is set, sends the same bytes back as an input
    // report; that echo is the answer round-trip tests read. EXPECT_TRUE is used because gtest's
    // ASSERT macros only work in functions returning void.
    VirtualHidEndpoint& Serve(std::span<const uint8_t> descriptor,
                              VirtualHidIdentity identity = kKeyboard) {
        auto made = VirtualHidEndpoint::Create(
            identity, testdata::Bytes(descriptor), m_folder / "kb.sock",
            [this](std::span<const uint8_t> report) {
                {
                    std::lock_guard lock(m_mutex);
                    m_received.emplace_back(report.begin(), report.end());
                }
                if (m_echo) {
                    (void)m_endpoint->SendInputReport(report);
                }
            });
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
        m_endpoint = std::move(*made);
        return *m_endpoint;
    }

    // Returns a copy taken under the lock, so the test thread can inspect it while the endpoint's
    // thread may still be appending.
    std::vector<std::vector<uint8_t>> Received() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

    testsupport::TempDir m_dir;
    std::filesystem::path m_folder;
    std::unique_ptr<VirtualHidEndpoint> m_endpoint;
    // Atomic because the test thread writes it while the endpoint's thread reads it in the
    // handler.
    std::atomic<bool> m_echo{true};
    std::mutex m_mutex;
    std::vector<std::vector<uint8_t>> m_received;
};

// Builds a zero-filled report whose byte 0 is the report id and byte 1 the first payload byte.
// Frame(0x04, 0x5A) gives 64 bytes: 04 5A followed by 62 zeros. size must be at least 2.
std::vector<uint8_t> Frame(uint8_t id, uint8_t first, size_t size = 64) {
    std::vector<uint8_t> f(size, 0);
    f[0] = id;
    f[1] = first;
    return f;
}

// The composite descriptor yields one path per top-level collection, numbered col01 to col04 after
// the socket path and lowercase hex ids.
TEST_F(VirtualHidTest, EnumeratedLikeHidraw) {
    VirtualHidEndpoint& ep = Serve(testdata::kCompositeInterface);
    CHidChannel channel;
    ASSERT_TRUE(channel.EnumeratePaths());
    std::vector<std::string> paths;
    while (const std::string* p = channel.NextPath()) {
        paths.push_back(*p);
    }
    const std::string base = "vhid:" + (m_folder / "kb.sock").string();
    EXPECT_EQ(paths, (std::vector<std::string>{base + "#vid_320f&pid_5055&mi_01&col01",
                                               base + "#vid_320f&pid_5055&mi_01&col02",
                                               base + "#vid_320f&pid_5055&mi_01&col03",
                                               base + "#vid_320f&pid_5055&mi_01&col04"}));
    // InterfacePath counts collections from 1, so 4 matches paths[3], the col04 entry.
    EXPECT_EQ(ep.InterfacePath(4), paths[3]);
    EXPECT_TRUE(CHidChannel::PathPresent(paths[3]));
    ep.Unplug();
    EXPECT_FALSE(CHidChannel::PathPresent(paths[3]));
    ASSERT_TRUE(channel.EnumeratePaths());
    // Enumeration still reports success when nothing is found; the empty result shows as NextPath
    // returning null at once.
    EXPECT_EQ(channel.NextPath(), nullptr);
}

// A server made by hand: it answers exactly one connection with a handshake,
// and can then die with or without removing its socket file.
class OneHandshakeServer {
public:
    // addr is zero-initialised and strncpy copies at most one byte less than sun_path holds, so
    // the path stays terminated. A longer path would be cut short.
    explicit OneHandshakeServer(const std::filesystem::path& path) : m_path(path) {
        m_listen.Reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(m_listen.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(m_listen.Get(), 8), 0);
        // The thread accepts exactly once. A second client stays queued in the backlog of 8 and
        // never gets a handshake. The kVendorNoIds descriptor leads to a path without a colNN
        // suffix.
        m_thread = std::thread([this] {
            m_host.Reset(::accept4(m_listen.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            const std::vector<uint8_t> hello =
                EncodeVirtualHidHandshake(kKeyboard, testdata::Bytes(testdata::kVendorNoIds));
            (void)::send(m_host.Get(), hello.data(), hello.size(), MSG_NOSIGNAL);
        });
    }
    // Joining in the destructor keeps the thread from outliving m_listen and m_host, which it uses
    // and which are destroyed after this body runs.
    ~OneHandshakeServer() { Join(); }
    void Join() {
        if (m_thread.joinable())
            m_thread.join();
    }
    // The far end of the one connection goes; the socket file stays.
    void DropHost() { m_host.Reset(); }
    // Closes the listening socket while leaving its file on disk. A later connect then finds no
    // listener.
    void StopListening() { m_listen.Reset(); }

private:
    std::filesystem::path m_path;
    platform::UniqueFd m_listen;
    platform::UniqueFd m_host;
    std::thread m_thread;
};

// The server answers one connection only, so each later pass has to reuse what the first pass
// learned.
TEST_F(VirtualHidTest, EnumerationKeepsTheHandshakeUntilTheServerGoes) {
    const std::filesystem::path sock = m_folder / "kb.sock";
    OneHandshakeServer server(sock);
    const std::string path = "vhid:" + sock.string() + "#vid_320f&pid_5055&mi_01";
    auto listed = [] {
        CHidChannel channel;
        EXPECT_TRUE(channel.EnumeratePaths());
        return channel.Paths();
    };
    // The first listing connects and receives the handshake. Join then guarantees the thread has
    // sent it and finished.
    ASSERT_EQ(listed(), std::vector<std::string>{path});
    server.Join();
    // Later passes learn from the kept connection: this server would never
    // answer a second one.
    EXPECT_EQ(listed(), std::vector<std::string>{path});
    EXPECT_TRUE(CHidChannel::PathPresent(path));
    // A server that dies leaves its socket file behind: the endpoint is gone all the same.
    server.DropHost();
    // The socket file and the listener are both still there, yet presence is expected to fail once
    // the kept connection's far end has closed.
    EXPECT_FALSE(CHidChannel::PathPresent(path));
    server.StopListening();
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(CHidChannel::PathPresent(path));
    // The leftover file goes before Serve binds the same name. The following lines then expect a
    // fresh handshake, not the dead connection.
    std::filesystem::remove(sock);

    // A new server on the same path is asked again.
    VirtualHidEndpoint& ep = Serve(testdata::kCompositeInterface);
    EXPECT_EQ(listed().size(), 4u);
    EXPECT_TRUE(CHidChannel::PathPresent(ep.InterfacePath(1)));
    ep.Unplug();
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(CHidChannel::PathPresent(ep.InterfacePath(1)));
}

// Collection 4 of the composite descriptor is expected to report usage page 0xFF1C, usage 0x92,
// and 64-byte input and output reports. It has no feature report, so the feature buffer is empty
// while the input buffer matches the 64-byte input length.
TEST_F(VirtualHidTest, OpenDescribesTheCollection) {
    VirtualHidEndpoint& ep = Serve(testdata::kCompositeInterface);
    CHidChannel channel;
    ASSERT_TRUE(channel.Open(ep.InterfacePath(4), HidAccess::ReadWrite))
        << channel.OpenError().message;
    EXPECT_TRUE(channel.IsOpen());
    EXPECT_EQ(channel.VendorId(), 0x320F);
    EXPECT_EQ(channel.ProductId(), 0x5055);
    EXPECT_EQ(channel.UsagePage(), 0xFF1C);
    EXPECT_EQ(channel.Usage(), 0x92);
    EXPECT_EQ(channel.InputReportLength(), 64);
    EXPECT_EQ(channel.OutputReportLength(), 64);
    EXPECT_EQ(channel.InterfaceNumber(), 1);
    EXPECT_EQ(channel.CollectionNumber(), 4);
    EXPECT_EQ(channel.InputReportBuffer().size(), 64u);
    EXPECT_EQ(channel.ReportBuffer(HidReportKind::Feature).size(), 0u);
    channel.Close();
    EXPECT_FALSE(channel.IsOpen());
    channel.Close();  // harmless twice
}

// Each case opens on a fresh channel, so no earlier failure leaves state behind. Only a substring
// of the message is matched. The cases cover a missing collection, a path with no collection on a
// composite interface, a product id that differs from the endpoint's, and a socket file that does
// not exist.
TEST_F(VirtualHidTest, OpenFailures) {
    VirtualHidEndpoint& ep = Serve(testdata::kCompositeInterface);
    const std::string sock = "vhid:" + ep.SocketPath().string();
    struct Case {
        std::string path;
        const char* error;
    };
    const Case cases[] = {
        {sock + "#vid_320f&pid_5055&mi_01&col05", "no collection 5"},
        {sock + "#vid_320f&pid_5055&mi_01", "names no collection"},
        {sock + "#vid_320f&pid_5088&mi_01&col04", "not the one the path names"},
        {"vhid:" + (m_folder / "none.sock").string() + "#vid_320f&pid_5055&col04", "connect"},
    };
    for (const Case& c : cases) {
        CHidChannel channel;
        EXPECT_FALSE(channel.Open(c.path, HidAccess::ReadWrite)) << c.path;
        EXPECT_FALSE(channel.IsOpen());
        EXPECT_NE(channel.OpenError().message.find(c.error), std::string::npos)
            << c.path << ": " << channel.OpenError().message;
    }
}

// Two channels share one endpoint. Collection 4 is opened for reading and writing, collection 3
// for reading only, and each should see only reports carrying its own id.
TEST_F(VirtualHidTest, RoundTripDeliversOnlyTheCollectionsReports) {
    VirtualHidEndpoint& ep = Serve(testdata::kCompositeInterface);
    CHidChannel command;
    CHidChannel events;
    ASSERT_TRUE(command.Open(ep.InterfacePath(4), HidAccess::ReadWrite));
    ASSERT_TRUE(events.Open(ep.InterfacePath(3), HidAccess::Read));

    // An event report first: the command channel must skip it.
    const uint8_t event[] = {0x03, 0x01, 0x04};
    // The id-3 report is queued before the request, so the command channel's read has to pass over
    // it to reach its own echo.
    ASSERT_TRUE(ep.SendInputReport(event).ok());
    size_t n = 0;
    const std::vector<uint8_t> request = Frame(0x04, 0x5A);
    ASSERT_TRUE(command.Write(request, n, 1000ms)) << command.WriteError().message;
    // The write reports the full 64-byte output length.
    EXPECT_EQ(n, 64u);

    std::vector<uint8_t> answer(64);
    ASSERT_TRUE(command.Read(answer, n, 1000ms)) << command.ReadError().message;
    EXPECT_EQ(n, 64u);
    EXPECT_EQ(answer, request);

    std::vector<uint8_t> got(64);
    ASSERT_TRUE(events.Read(got, n, 1000ms)) << events.ReadError().message;
    // The events channel gets the 3-byte report at its own length, not padded to the 64-byte
    // buffer.
    ASSERT_EQ(n, 3u);
    ASSERT_TRUE(events.UnpackInputReport(std::span(got.data(), n)));
    ASSERT_FALSE(events.FirstInputUsageList().empty());
    EXPECT_EQ(events.FirstInputUsageList()[0], 0x0401);
    // The command echo is not the event channel's: nothing more arrives.
    EXPECT_FALSE(events.Read(got, n, 20ms));
    // A bounded wait that expires fails with ETIMEDOUT, not with a device error.
    EXPECT_EQ(events.ReadError().code, ETIMEDOUT);
}

// A closed channel returns 0 without touching anything. An open channel with an empty queue also
// drops nothing.
TEST_F(VirtualHidTest, DiscardInputDropsOnlyWhatIsAlreadyWaiting) {
    VirtualHidEndpoint& ep = Serve(testdata::kCompositeInterface);
    CHidChannel command;
    EXPECT_EQ(command.DiscardInput(8), 0u);  // closed: nothing to drop
    ASSERT_TRUE(command.Open(ep.InterfacePath(4), HidAccess::ReadWrite));
    EXPECT_EQ(command.DiscardInput(8), 0u);

    const uint8_t event[] = {0x03, 0x01, 0x04};
    ASSERT_TRUE(ep.SendInputReport(event).ok());
    for (uint8_t i = 1; i <= 3; ++i) {
        ASSERT_TRUE(ep.SendInputReport(Frame(0x04, i)).ok());
    }
    // The event report is not this collection's: three of ours, two at a time.
    EXPECT_EQ(command.DiscardInput(2), 1u);
    EXPECT_EQ(command.DiscardInput(8), 2u);
    std::vector<uint8_t> got(64);
    size_t n = 0;
    // A zero timeout only checks what is already waiting and does not block.
    EXPECT_FALSE(command.Read(got, n, 0ms));

    // What comes after is read as before.
    ASSERT_TRUE(ep.SendInputReport(Frame(0x04, 0x77)).ok());
    ASSERT_TRUE(command.Read(got, n, 1000ms));
    EXPECT_EQ(got[1], 0x77);
}

// Echo is off, so the only effect of a write is what the handler records in m_received.
TEST_F(VirtualHidTest, WriteChecksAndPadsTheReport) {
    VirtualHidEndpoint& ep = Serve(testdata::kCompositeInterface);
    m_echo = false;
    CHidChannel command;
    ASSERT_TRUE(command.Open(ep.InterfacePath(4), HidAccess::ReadWrite));
    size_t n = 0;
    EXPECT_FALSE(command.Write(Frame(0x03, 0x01), n, 100ms));  // not this collection's id
    EXPECT_NE(command.WriteError().message.find("report id 3"), std::string::npos);
    // The collection's output length is 64, so a 65-byte frame is refused. An empty frame is
    // refused as well.
    EXPECT_FALSE(command.Write(Frame(0x04, 0x01, 65), n, 100ms));  // too long
    EXPECT_FALSE(command.Write({}, n, 100ms));

    const uint8_t shortFrame[] = {0x04, 0x11, 0x22};
    ASSERT_TRUE(command.Write(shortFrame, n, 1000ms));
    // The 3-byte frame is accepted and the count reports the full 64 bytes, matching the
    // zero-padded report checked below.
    EXPECT_EQ(n, 64u);
    // The endpoint's thread hands the report over: wait until it has.
    for (int i = 0; i < 200 && Received().empty(); ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(Received().size(), 1u);
    std::vector<uint8_t> expect(64, 0);
    expect[0] = 0x04;
    expect[1] = 0x11;
    expect[2] = 0x22;
    EXPECT_EQ(Received()[0], expect);

    CHidChannel readOnly;
    ASSERT_TRUE(readOnly.Open(ep.InterfacePath(4), HidAccess::Read));
    // The frame is valid, so the refusal comes from the read-only access alone.
    EXPECT_FALSE(readOnly.Write(Frame(0x04, 0), n, 100ms));
    EXPECT_NE(readOnly.WriteError().message.find("not opened for writing"), std::string::npos);
}

// This descriptor declares no report ids. The request is a 9-byte frame with byte 0 set to zero,
// matching the reported input length of 9. The echo comes back byte for byte, including that zero.
TEST_F(VirtualHidTest, ReportsWithoutIdsCarryZero) {
    VirtualHidEndpoint& ep = Serve(testdata::kVendorNoIds, {0x320F, 0x1004, 1});
    CHidChannel channel;
    ASSERT_TRUE(channel.Open(ep.InterfacePath(0), HidAccess::ReadWrite))
        << channel.OpenError().message;
    EXPECT_EQ(channel.InputReportLength(), 9);
    size_t n = 0;
    const std::vector<uint8_t> request = Frame(0x00, 0x42, 9);
    ASSERT_TRUE(channel.Write(request, n, 1000ms));
    std::vector<uint8_t> answer(9);
    ASSERT_TRUE(channel.Read(answer, n, 1000ms));
    EXPECT_EQ(answer, request);
}

// The 20 ms sleep only makes it likely the read is already blocked. If Close wins the race, the
// read still fails at once, so result is 0 either way.
TEST_F(VirtualHidTest, CloseReleasesABlockedReadAtOnce) {
    VirtualHidEndpoint& ep = Serve(testdata::kCompositeInterface);
    CHidChannel channel;
    ASSERT_TRUE(channel.Open(ep.InterfacePath(3), HidAccess::Read));
    std::atomic<int> result{-1};
    std::thread reader([&] {
        std::vector<uint8_t> buf(64);
        size_t n = 0;
        result = channel.Read(buf, n, kInfinite) ? 1 : 0;
    });
    std::this_thread::sleep_for(20ms);  // let the read start waiting
    channel.Close();
    reader.join();  // would hang if the read were not released
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(channel.IsOpen());
    // A channel closed while idle, or closed before the read starts, fails at once.
    std::vector<uint8_t> buf(64);
    size_t n = 0;
    EXPECT_FALSE(channel.Read(buf, n, kInfinite));
    // The channel can be opened again afterwards.
    EXPECT_TRUE(channel.Open(ep.InterfacePath(3), HidAccess::Read));
}

// The unplug should wake the blocked read with ENODEV instead of leaving it waiting forever. After
// that, writes on the stale channel fail, and so do the endpoint's own input reports.
TEST_F(VirtualHidTest, UnplugEndsReadsAndWrites) {
    VirtualHidEndpoint& ep = Serve(testdata::kCompositeInterface);
    CHidChannel channel;
    ASSERT_TRUE(channel.Open(ep.InterfacePath(4), HidAccess::ReadWrite));
    std::atomic<int> result{-1};
    std::thread reader([&] {
        std::vector<uint8_t> buf(64);
        size_t n = 0;
        result = channel.Read(buf, n, kInfinite) ? 1 : 0;
    });
    std::this_thread::sleep_for(20ms);
    ep.Unplug();
    reader.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(channel.ReadError().code, ENODEV);
    size_t n = 0;
    EXPECT_FALSE(channel.Write(Frame(0x04, 1), n, 200ms));
    EXPECT_FALSE(ep.SendInputReport(Frame(0x04, 1)).ok());

    CHidChannel again;
    // The path stays unopenable until Replug; after that the same interface path opens and
    // round-trips again.
    EXPECT_FALSE(again.Open(ep.InterfacePath(4), HidAccess::ReadWrite));
    ASSERT_TRUE(ep.Replug().ok());
    ASSERT_TRUE(again.Open(ep.InterfacePath(4), HidAccess::ReadWrite)) << again.OpenError().message;
    ASSERT_TRUE(again.Write(Frame(0x04, 7), n, 1000ms));
    std::vector<uint8_t> answer(64);
    ASSERT_TRUE(again.Read(answer, n, 1000ms));
    EXPECT_EQ(answer[1], 7);
}

// The handler runs on the endpoint's thread. self is atomic because it is stored on the test
// thread after Create returns. It is set before any write, so the handler never sees null.
TEST_F(VirtualHidTest, UnplugFromTheHandlerInTheMiddleOfATransfer) {
    // The device drops off as the frame arrives, from the endpoint's own thread.
    std::atomic<VirtualHidEndpoint*> self{nullptr};
    auto made = VirtualHidEndpoint::Create(
        kKeyboard, testdata::Bytes(testdata::kCompositeInterface), m_folder / "drop.sock",
        [&](std::span<const uint8_t>) { self.load()->Unplug(); });
    ASSERT_TRUE(made.ok());
    std::unique_ptr<VirtualHidEndpoint> ep = std::move(*made);
    self = ep.get();
    CHidChannel channel;
    ASSERT_TRUE(channel.Open(ep->InterfacePath(4), HidAccess::ReadWrite));
    size_t n = 0;
    // The write still succeeds because the frame reaches the endpoint before the handler unplugs
    // it.
    ASSERT_TRUE(channel.Write(Frame(0x04, 1), n, 1000ms));
    std::vector<uint8_t> answer(64);
    // A device error is expected well inside the 5-second limit, not a timeout. The socket file is
    // gone afterwards.
    EXPECT_FALSE(channel.Read(answer, n, 5000ms));
    EXPECT_EQ(channel.ReadError().code, ENODEV);
    EXPECT_FALSE(ep->IsPlugged());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "drop.sock"));
}

TEST_F(VirtualHidTest, StaleSocketIsReplacedAndForeignFilesKept) {
    {
        // The braces only scope the reference; the endpoint stays alive in m_endpoint.
        VirtualHidEndpoint& ep = Serve(testdata::kBootKeyboard);
        (void)ep;
    }
    // A socket file left behind by a server that died is taken over.
    auto second = VirtualHidEndpoint::Create(kKeyboard, testdata::Bytes(testdata::kBootKeyboard),
                                             m_folder / "kb.sock", nullptr);
    EXPECT_FALSE(second.ok());  // still served by the first endpoint
    // Dropping the fixture's endpoint frees the name, so a third Create on kb.sock succeeds.
    m_endpoint.reset();
    auto third = VirtualHidEndpoint::Create(kKeyboard, testdata::Bytes(testdata::kBootKeyboard),
                                            m_folder / "kb.sock", nullptr);
    EXPECT_TRUE(third.ok());
    // A file that is not a socket is never removed.
    std::ofstream(m_folder / "notes.txt") << "mine";
    auto fourth = VirtualHidEndpoint::Create(kKeyboard, testdata::Bytes(testdata::kBootKeyboard),
                                             m_folder / "notes.txt", nullptr);
    EXPECT_FALSE(fourth.ok());
    EXPECT_TRUE(std::filesystem::exists(m_folder / "notes.txt"));
}

// The hidraw side against the fake sysfs: plain files stand in for the nodes.
TEST(HidrawChannel, OpensThroughSysfsAndHonoursExclusiveSharing) {
    // The fake sysfs registers node 5 with the keyboard's ids and the composite descriptor, and
    // the roots are pointed at it. There is no fixture here, so each test restores the default
    // roots itself.
    testsupport::TempDir dir;
    testdata::FakeSysfs sysfs(dir.Path());
    sysfs.Add(5, 0x320F, 0x5055, 1, testdata::kCompositeInterface);
    SetHidRoots(sysfs.Roots());
    const std::string path =
        (dir.Path() / "dev/hidraw5").string() + "#vid_320f&pid_5055&mi_01&col04";
    EXPECT_TRUE(CHidChannel::PathPresent(path));
    // Only the product id differs from the registered node, and that alone makes the path absent.
    EXPECT_FALSE(CHidChannel::PathPresent((dir.Path() / "dev/hidraw5").string() +
                                          "#vid_320f&pid_5088&mi_01&col04"));
    CHidChannel first;
    ASSERT_TRUE(first.Open(path, HidAccess::ReadWrite, HidSharing::Exclusive))
        << first.OpenError().message;
    EXPECT_EQ(first.UsagePage(), 0xFF1C);
    EXPECT_EQ(first.Attributes().versionNumber, 0x0105);
    CHidChannel second;
    // While the exclusive open holds the node, a shared read-only open is refused with EBUSY. It
    // succeeds once the first channel closes.
    EXPECT_FALSE(second.Open(path, HidAccess::Read));
    EXPECT_EQ(second.OpenError().code, EBUSY);
    first.Close();
    EXPECT_TRUE(second.Open(path, HidAccess::Read));
    SetHidRoots(HidRoots{});
}

// A quick unplug and replug: the same node number, vendor and product, but
// the kernel's name of the HID device is new.
TEST(HidrawChannel, ANodeTakenOverByANewPlugIsAnotherDevice) {
    testsupport::TempDir dir;
    testdata::FakeSysfs sysfs(dir.Path());
    sysfs.Add(5, 0x320F, 0x5055, 1, testdata::kCompositeInterface, true, 7);
    SetHidRoots(sysfs.Roots());
    const std::string path =
        (dir.Path() / "dev/hidraw5").string() + "#vid_320f&pid_5055&mi_01&col04";
    CHidChannel channel;
    ASSERT_TRUE(channel.Open(path, HidAccess::ReadWrite)) << channel.OpenError().message;
    // OpenedIdentity is captured at open and matches what NodeIdentity reads from sysfs for the
    // same path.
    const std::string identity = channel.OpenedIdentity();
    EXPECT_FALSE(identity.empty());
    EXPECT_EQ(CHidChannel::NodeIdentity(path), identity);
    EXPECT_TRUE(CHidChannel::PathPresent(path, identity));

    sysfs.Remove(5);
    sysfs.Add(5, 0x320F, 0x5055, 1, testdata::kCompositeInterface, true, 8);
    // Vendor, product and node number are unchanged, so a plain check still passes. A check
    // against the identity captured before the replug fails, while one against the current
    // identity passes.
    EXPECT_TRUE(CHidChannel::PathPresent(path));
    EXPECT_FALSE(CHidChannel::PathPresent(path, identity));
    EXPECT_TRUE(CHidChannel::PathPresent(path, CHidChannel::NodeIdentity(path)));
    EXPECT_TRUE(CHidChannel::PathPresent(path, ""));
    SetHidRoots(HidRoots{});
}

// A channel that sees its device go tells presence checks, even where nothing
// else about the node changed.
TEST(HidrawChannel, AChannelThatSawItsDeviceGoMakesItAbsent) {
    testsupport::TempDir dir;
    testdata::FakeSysfs sysfs(dir.Path());
    sysfs.Add(6, 0x320F, 0x5055, 1, testdata::kCompositeInterface);
    SetHidRoots(sysfs.Roots());
    const std::string path =
        (dir.Path() / "dev/hidraw6").string() + "#vid_320f&pid_5055&mi_01&col04";
    CHidChannel channel;
    ASSERT_TRUE(channel.Open(path, HidAccess::ReadWrite)) << channel.OpenError().message;
    const std::string identity = channel.OpenedIdentity();
    ASSERT_TRUE(CHidChannel::PathPresent(path, identity));
    // The stand-in node is an empty file: a read finds its end, as a socket
    // finds a server that hung up.
    std::vector<uint8_t> buffer(65);
    size_t got = 0;
    EXPECT_FALSE(channel.Read(buffer, got, Millis(100)));
    EXPECT_EQ(channel.ReadError().code, ENODEV);
    // The failed read marks that identity absent, while a check with no identity still finds the
    // node.
    EXPECT_FALSE(CHidChannel::PathPresent(path, identity));
    EXPECT_TRUE(CHidChannel::PathPresent(path));
    SetHidRoots(HidRoots{});
}

// Waits (bounded far above what the kernel takes) until the watch has news.
bool ChangeArrives(HidChangeWatch& watch) {
    // Polls every descriptor of the watch for up to 20 seconds. The result is true only when one
    // becomes readable and Drain reports a change; a timeout or a poll error gives false without
    // draining.
    std::vector<pollfd> fds;
    for (int fd : watch.Fds())
        fds.push_back({fd, POLLIN, 0});
    return ::poll(fds.data(), fds.size(), 20000) > 0 && watch.Drain();
}

TEST_F(VirtualHidTest, TheWatchHearsEndpointsComeAndGo) {
    HidChangeWatch watch;
    // Only the virtual folder is watched, so there is exactly one descriptor, and nothing is
    // pending before any endpoint is served.
    EXPECT_TRUE(watch.WatchesVirtual());
    EXPECT_FALSE(watch.WatchesHidraw());  // the machine's own nodes stay out of the test
    ASSERT_EQ(watch.Fds().size(), 1u);
    EXPECT_FALSE(watch.Drain());
    VirtualHidEndpoint& ep = Serve(testdata::kCompositeInterface);
    EXPECT_TRUE(ChangeArrives(watch));
    ep.Unplug();
    EXPECT_TRUE(ChangeArrives(watch));
    // A folder made anew is watched anew.
    std::filesystem::remove_all(m_folder);
    // Removing the folder is itself reported. The folder is expected to exist again afterwards.
    EXPECT_TRUE(ChangeArrives(watch));
    ASSERT_TRUE(std::filesystem::is_directory(m_folder));
    // The Replug in the recreated folder must also be heard, which shows the new folder is being
    // watched.
    ASSERT_TRUE(ep.Replug().ok());
    EXPECT_TRUE(ChangeArrives(watch));
}

// Virtual endpoints carry an identity too. After an unplug and replug the path is present again,
// but the identity captured by the earlier open no longer matches.
TEST_F(VirtualHidTest, AServerThatComesBackIsAnotherDevice) {
    VirtualHidEndpoint& ep = Serve(testdata::kCompositeInterface);
    const std::string path = ep.InterfacePath(4);
    CHidChannel channel;
    ASSERT_TRUE(channel.Open(path, HidAccess::ReadWrite)) << channel.OpenError().message;
    const std::string identity = channel.OpenedIdentity();
    EXPECT_TRUE(CHidChannel::PathPresent(path, identity));
    ep.Unplug();
    ASSERT_TRUE(ep.Replug().ok());
    EXPECT_TRUE(CHidChannel::PathPresent(path));
    EXPECT_FALSE(CHidChannel::PathPresent(path, identity));
}

}  // namespace
}  // namespace transport
