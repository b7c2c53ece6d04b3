// Sending the guns to the simulated mouse, by cable and through its
// receiver: the frames it sees, the image it keeps, what is refused before
// anything is sent, and that no other thread's command can get between the
// frames of the transfer.

#include "shooting/shoot_download.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "profiles/json_file.h"
#include "sim/device_model.h"
#include "sim/firmware.h"
#include "sim/simulated_device.h"
#include "support/temp_env.h"
#include "transport/command_frame.h"
#include "transport/virtual_hid.h"

namespace shooting {
namespace {

namespace fs = std::filesystem;
using transport::CDeviceProtocol;
using transport::ConnectionMode;

// One frame as the mouse saw it.
struct Seen {
    // Command byte, offset and length of one logged frame, compared as a whole.
    uint8_t command;
    uint16_t offset;
    uint8_t length;
    bool operator==(const Seen&) const = default;
};
// Prints the command in hex, so a failing comparison shows it the way the expected tables write
// it.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{0x" << std::hex << int{s.command} << std::dec << ", " << s.offset << ", "
              << int{s.length} << "}";
}

// Guns of the given numbers of bullets, each bullet b moving b + g.
std::array<Json::Value, kGunCount> Guns(std::array<int, kGunCount> bullets) {
    // Bullet b of gun g moves x = b + g, so the guns' images differ even at equal bullet counts. A
    // negative count leaves the gun null, which Store skips, and a count of zero gives an empty
    // Events list.
    std::array<Json::Value, kGunCount> guns;
    for (int g = 0; g < kGunCount; ++g) {
        if (bullets[g] < 0)
            continue;  // no file
        guns[g] = Json::Value(Json::objectValue);
        guns[g]["Events"] = Json::Value(Json::arrayValue);
        for (int b = 0; b < bullets[g]; ++b)
            WriteBullet(guns[g], b, {.x = b + g, .y = b, .pauseMs = 90});
    }
    return guns;
}

class ShootDownloadTest : public ::testing::Test {
protected:
    // Sockets go under the runtime folder and gun files under the data home's Quillon/mouse
    // folder, both inside the temporary environment. Both folders are created before anything is
    // served or stored.
    void SetUp() override {
        sockets = env.RuntimeDir() / "vhid";
        fs::create_directories(sockets);
        folder = env.DataHome() / "Quillon" / "mouse";
        fs::create_directories(folder);
    }
    sim::SimulatedDevice& Serve(ConnectionMode link) {
        // Cable serves the mouse model and Receiver the receiver model, each on its own socket,
        // and the protocol connects to the served device's command interface.
        auto served = sim::SimulatedDevice::Serve(
            link == ConnectionMode::Cable ? sim::MouseModel() : sim::MouseReceiverModel(),
            sockets / (link == ConnectionMode::Cable ? "mouse.sock" : "rx.sock"));
        EXPECT_TRUE(served) << served.error().message;
        mouse = std::move(*served);
        EXPECT_TRUE(protocol.Connect(link, mouse->CommandPath()));
        // Clears the frames sent while connecting, so each test sees only what the download sends.
        mouse->Core().ClearLog();
        return *mouse;
    }
    void Store(const std::array<Json::Value, kGunCount>& guns) {
        for (int g = 0; g < kGunCount; ++g) {
            // A null gun gets no file.
            if (!guns[g].isNull()) {
                ASSERT_TRUE(profiles::CJsonFile().Write(GunFilePath(folder, g), guns[g]));
            }
        }
    }
    std::vector<Seen> Frames() const {
        std::vector<Seen> out;
        for (const sim::LoggedFrame& f : mouse->Core().ReceivedFrames()) {
            // Each frame the download sends must carry a valid checksum.
            EXPECT_TRUE(f.checksumOk);
            out.push_back({f.Command(), f.Offset(), f.Length()});
        }
        return out;
    }

    testsupport::TempEnv env;
    fs::path sockets;
    fs::path folder;
    CDeviceProtocol protocol;
    std::unique_ptr<sim::SimulatedDevice> mouse;
    // The download fills this with the device information block it reads first.
    std::array<uint8_t, transport::kDeviceInfoBlockSize> info{};
};

TEST_F(ShootDownloadTest, TheMouseKeepsTheImageOfTheFilesByCable) {
    Serve(ConnectionMode::Cable);
    const auto guns = Guns({30, 30, 30, 30});
    Store(guns);
    const ShootSendResult sent = DownloadShootData(protocol, folder, info);
    EXPECT_EQ(sent.outcome, ShootSend::Sent);
    // With 180 events per gun, the image is 24 + 4 × (4 + 720) = 2920 bytes.
    ASSERT_EQ(sent.imageLength, 2920u);
    const std::vector<uint8_t> image = *BuildShootImage(guns);
    EXPECT_EQ(mouse->Core().ReadRegion(sim::Region::Shoot, 0, image.size()), image);
    // The device information block, then one bracketed group of 56-byte pieces.
    std::vector<Seen> expected = {{0x03, 0, 34}, {0x01, 0, 0}};
    // 2920 bytes in 56-byte pieces make 52 full pieces and a last one of 2920 − 2912 = 8 bytes,
    // each at its running offset.
    for (uint16_t at = 0; at < 2920; at += 56)
        expected.push_back({0x17, at, static_cast<uint8_t>(std::min(56, 2920 - at))});
    expected.push_back({0x02, 0, 0});
    EXPECT_EQ(Frames(), expected);
    EXPECT_TRUE(mouse->Core().Violations().empty());
    // The information block read at the start lands in info.
    EXPECT_EQ(info[sim::info_offset::kDeviceClass], 2);
}

TEST_F(ShootDownloadTest, ThroughTheReceiverTheLinkIsCheckedAndPiecesStayWhole) {
    Serve(ConnectionMode::Receiver);
    // Gun 0 has 12 events, gun 1 no file, gun 2 six and gun 3 none: 18 events, so the image is 24
    // + 4 × 4 + 4 × 18 = 112 bytes.
    const auto guns = Guns({2, -1, 1, 0});
    Store(guns);
    const ShootSendResult sent = DownloadShootData(protocol, folder, info);
    EXPECT_EQ(sent.outcome, ShootSend::Sent);
    const std::vector<uint8_t> image = *BuildShootImage(guns);
    ASSERT_EQ(image.size(), 40u + 4 * 18);
    EXPECT_EQ(mouse->Core().ReadRegion(sim::Region::Shoot, 0, image.size()), image);
    // Through the receiver a link check goes before each group. The 34-byte information block
    // comes in a 24-byte piece and a 10-byte piece, while the shooting pieces stay at 56 bytes,
    // two of them here.
    const std::vector<Seen> expected = {
        {0xAA, 0, 0}, {0x03, 0, 24}, {0x03, 24, 10}, {0xAA, 0, 0}, {0x01, 0, 0},
        {0xAA, 0, 0}, {0x17, 0, 56}, {0x17, 56, 56}, {0xAA, 0, 0}, {0x02, 0, 0},
    };
    EXPECT_EQ(Frames(), expected);
    EXPECT_TRUE(mouse->Core().Violations().empty());
}

TEST_F(ShootDownloadTest, AMouseOutOfReachGetsNothing) {
    Serve(ConnectionMode::Receiver);
    Store(Guns({30, 30, 30, 30}));
    // With the mouse out of reach only link checks may get to it, and the shooting memory keeps
    // its zeros.
    mouse->Core().SetInReach(false);
    EXPECT_EQ(DownloadShootData(protocol, folder, info).outcome, ShootSend::OutOfReach);
    for (const Seen& s : Frames())
        EXPECT_EQ(s.command, 0xAA);
    EXPECT_EQ(mouse->Core().ReadRegion(sim::Region::Shoot, 0, 4), std::vector<uint8_t>(4, 0));
}

TEST_F(ShootDownloadTest, TooManyEventsAreRefusedBeforeAnythingIsSent) {
    Serve(ConnectionMode::Cable);
    auto guns = Guns({30, 30, 30, 30});
    // 16,400 events: the image's sixteen-bit length would wrap.
    guns[2]["Events"].resize(16400);
    Store(guns);
    const ShootSendResult sent = DownloadShootData(protocol, folder, info);
    EXPECT_EQ(sent.outcome, ShootSend::TooLarge);
    // When the image is too large, not even the information block is read.
    EXPECT_TRUE(Frames().empty());
}

TEST_F(ShootDownloadTest, AFailedPieceIsReportedAndTheTransferClosed) {
    Serve(ConnectionMode::Cable);
    Store(Guns({30, 30, 30, 30}));
    // Three shooting pieces pass and the fourth is rejected.
    mouse->Core().InjectFault({.fault = sim::Fault::Rejected, .command = 0x17, .skip = 3});
    const ShootSendResult sent = DownloadShootData(protocol, folder, info);
    EXPECT_EQ(sent.outcome, ShootSend::Failed);
    EXPECT_EQ(sent.code, transport::rc::kRejected);
    const std::vector<Seen> frames = Frames();
    ASSERT_FALSE(frames.empty());
    // After the failure an end frame still closes the transfer, so the mouse is left with no
    // transfer open.
    EXPECT_EQ(frames.back(), (Seen{0x02, 0, 0}));
    EXPECT_FALSE(mouse->Core().TransferOpen());
}

TEST_F(ShootDownloadTest, NothingIsSentWhileTheProtocolIsClosed) {
    Store(Guns({30, 30, 30, 30}));
    // No device is served and the protocol never connected.
    EXPECT_EQ(DownloadShootData(protocol, folder, info).outcome, ShootSend::NotConnected);
}

// A mouse whose every answer says whether the host held its command lock
// while the frame was on its way: the endpoint's thread tries to take it.
class LockProbe {
public:
    // Serves a mouse's vendor interface on the socket. Every output report goes to Answer on the
    // endpoint's thread.
    explicit LockProbe(const fs::path& socket) {
        const sim::DeviceModel model = sim::MouseModel();
        auto endpoint = transport::VirtualHidEndpoint::Create(
            {.vendorId = model.vendorId, .productId = model.productId, .interfaceNumber = 1},
            std::vector<uint8_t>(sim::VendorInterfaceDescriptor().begin(),
                                 sim::VendorInterfaceDescriptor().end()),
            socket, [this](std::span<const uint8_t> report) { Answer(report); });
        EXPECT_TRUE(endpoint) << endpoint.error().message;
        m_endpoint = std::move(*endpoint);
        m_commandCollection = model.commandCollection;
    }
    std::string Path() const { return m_endpoint->InterfacePath(m_commandCollection); }
    // Called after Connect, so the frames sent while connecting are not counted.
    void Watch(CDeviceProtocol& protocol) { m_protocol = &protocol; }
    // Commands of the frames that came while the lock was free.
    std::vector<uint8_t> Unguarded() {
        std::lock_guard lock(m_mutex);
        return m_unguarded;
    }
    size_t Count() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    uint16_t m_commandCollection = 0;
    // Runs on the endpoint's thread. If try_lock succeeds, the host was not holding its command
    // lock while this frame was in flight. The lock is released at once so the host is not blocked
    // by the probe.
    void Answer(std::span<const uint8_t> report) {
        if (report.size() < 8)
            return;
        const uint8_t command = report[3];
        if (m_protocol != nullptr) {
            const bool free = m_protocol->CommandLock().try_lock();
            if (free)
                m_protocol->CommandLock().unlock();
            std::lock_guard lock(m_mutex);
            ++m_count;
            if (free)
                m_unguarded.push_back(command);
        }
        // Each frame of eight bytes or more gets an answer echoing its command.
        std::array<uint8_t, 64> answer{};
        answer[0] = transport::kCommandReportId;
        answer[3] = command;
        answer[8] = 0xFF;  // a link check's "in reach"
        (void)m_endpoint->SendInputReport(answer);
    }

    std::unique_ptr<transport::VirtualHidEndpoint> m_endpoint;
    CDeviceProtocol* m_protocol = nullptr;
    std::mutex m_mutex;
    std::vector<uint8_t> m_unguarded;
    size_t m_count = 0;
};

TEST_F(ShootDownloadTest, TheWholeTransferHoldsTheCommandLock) {
    LockProbe probe(sockets / "probe.sock");
    ASSERT_TRUE(protocol.Connect(ConnectionMode::Cable, probe.Path()));
    probe.Watch(protocol);
    // The image alone, as the protocol sends it.
    EXPECT_EQ(protocol.WriteShootData(std::vector<uint8_t>(200, 0x5A)), 1);
    // 200 bytes go as four pieces, 3 × 56 + 32, with no bracketing frames of their own.
    EXPECT_EQ(probe.Count(), 4u);
    EXPECT_TRUE(probe.Unguarded().empty());
    // And the whole group of the download.
    Store(Guns({30, 30, 30, 30}));
    EXPECT_EQ(DownloadShootData(protocol, folder, info).outcome, ShootSend::Sent);
    // The counts add up: the four pieces above, then the information read, the opening frame, 53
    // pieces of the 2920-byte image and the closing frame.
    EXPECT_EQ(probe.Count(), 4u + 1 + 1 + 53 + 1);
    EXPECT_TRUE(probe.Unguarded().empty());
}

}  // namespace
}  // namespace shooting
