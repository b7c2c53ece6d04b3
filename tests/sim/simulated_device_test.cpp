// Simulated devices as the program sees them: enumerated next to hidraw
// nodes, with the ids and collections of the real devices, unplugged and
// plugged back, and sending media keys on their event collection.

#include "sim/simulated_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_env.h"
#include "transport/device_protocol.h"
#include "transport/hid_channel.h"
#include "transport/hid_enumerator.h"

namespace {

using sim::Link;
using transport::CDeviceProtocol;
using transport::CHidChannel;
using transport::ConnectionMode;
using transport::HidAccess;

// Sets up HID roots like the headset fixture, but serves nothing itself. Each test serves its own
// devices into m_folder, which enumeration then lists in place of hidraw nodes.
class SimulatedDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = transport::CurrentHidRoots();
        transport::HidRoots roots;
        roots.hidraw = false;
        roots.virtualFolder = m_env.RuntimeDir() / "vhid";
        std::filesystem::create_directories(roots.virtualFolder);
        transport::SetHidRoots(roots);
        m_folder = roots.virtualFolder;
    }
    void TearDown() override { transport::SetHidRoots(m_saved); }

    // Enumerates afresh on each call. A failed enumeration returns false just as an absent path
    // does, so a false result alone does not show that the device was hidden.
    static bool Listed(const std::string& path) {
        CHidChannel lister;
        if (!lister.EnumeratePaths()) {
            return false;
        }
        const auto& paths = lister.Paths();
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    }

    testsupport::TempEnv m_env;
    transport::HidRoots m_saved;
    std::filesystem::path m_folder;
};

TEST_F(SimulatedDeviceTest, EnumeratesWithTheRealIdsAndCollections) {
    struct Row {
        sim::DeviceModel model;
        uint16_t productId;
    };
    // Every model shares vendor 0x320F and differs only in product id, which both the parsed path
    // and the opened channel must report.
    const Row rows[] = {{sim::KeyboardModel(), 0x5055},
                        {sim::KeyboardReceiverModel(), 0x5088},
                        {sim::MouseModel(), 0x50EF},
                        {sim::MouseReceiverModel(), 0x221D},
                        {sim::MousepadModel(), 0x1004}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.model.kind));
        // Each iteration reuses dev.sock; by then the device from the iteration before has gone
        // out of scope.
        auto device = sim::SimulatedDevice::Serve(row.model, m_folder / "dev.sock");
        ASSERT_TRUE(device) << device.error().message;
        const std::string command = (*device)->CommandPath();
        EXPECT_TRUE(Listed(command));
        EXPECT_TRUE(Listed((*device)->EventPath()));

        // Ids are read twice, once from the path text alone and once from the opened channel
        // below, so path naming and what the channel reports are checked separately.
        const transport::HidPathIds ids = transport::ParseInterfacePath(command);
        EXPECT_EQ(ids.vendorId, 0x320F);
        EXPECT_EQ(ids.productId, row.productId);
        EXPECT_EQ(ids.interfaceNumber, 1);
        EXPECT_EQ(ids.collectionNumber, 4);

        CHidChannel channel;
        ASSERT_TRUE(channel.Open(command, HidAccess::ReadWrite)) << channel.OpenError().message;
        EXPECT_EQ(channel.VendorId(), 0x320F);
        EXPECT_EQ(channel.ProductId(), row.productId);
        // The command collection is on a vendor page with 64-byte reports both ways, while the
        // event collection opened below is on the consumer page.
        EXPECT_EQ(channel.UsagePage(), 0xFF1C);
        EXPECT_EQ(channel.Usage(), 0x92);
        EXPECT_EQ(channel.InputReportLength(), 64);
        EXPECT_EQ(channel.OutputReportLength(), 64);

        CHidChannel events;
        ASSERT_TRUE(events.Open((*device)->EventPath(), HidAccess::Read));
        EXPECT_EQ(events.UsagePage(), 0x000C);
        EXPECT_EQ(events.Usage(), 0x01);
    }
}

TEST_F(SimulatedDeviceTest, UnplugHidesTheDeviceAndReplugKeepsItsMemory) {
    auto device = sim::SimulatedDevice::Serve(sim::KeyboardModel(), m_folder / "kb.sock");
    ASSERT_TRUE(device);
    sim::SimulatedDevice& d = **device;
    const std::array<uint8_t, 3> written{7, 8, 9};
    // Three bytes go straight into the device core at settings offset 40, bypassing the protocol,
    // so the check after Replug shows what unplugging kept.
    d.Core().WriteRegion(sim::Region::Settings, 40, written);

    // After Unplug the command path must be gone from enumeration, from PathPresent and from Open
    // alike.
    d.Unplug();
    EXPECT_FALSE(d.IsPlugged());
    EXPECT_FALSE(Listed(d.CommandPath()));
    EXPECT_FALSE(CHidChannel::PathPresent(d.CommandPath()));
    CHidChannel channel;
    EXPECT_FALSE(channel.Open(d.CommandPath(), HidAccess::ReadWrite));

    ASSERT_TRUE(d.Replug());
    EXPECT_TRUE(Listed(d.CommandPath()));
    EXPECT_EQ(d.Core().ReadRegion(sim::Region::Settings, 40, 3),
              std::vector<uint8_t>(written.begin(), written.end()));
}

TEST_F(SimulatedDeviceTest, MediaKeysArriveOnTheEventCollectionOnly) {
    auto device = sim::SimulatedDevice::Serve(sim::KeyboardModel(), m_folder / "kb.sock");
    ASSERT_TRUE(device);
    CHidChannel events;
    CHidChannel commands;
    ASSERT_TRUE(events.Open((*device)->EventPath(), HidAccess::Read));
    ASSERT_TRUE(commands.Open((*device)->CommandPath(), HidAccess::ReadWrite));
    // One key press yields two event reports. The first is 3 bytes long and carries the key's low
    // byte, 0xE9, at byte 1; the second has byte 1 back at zero.
    ASSERT_TRUE((*device)->SendConsumerKey(0x00E9));

    std::array<uint8_t, 64> buffer{};
    size_t got = 0;
    ASSERT_TRUE(events.Read(buffer, got, transport::Millis{2000}));
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(buffer[1], 0xE9);
    ASSERT_TRUE(events.Read(buffer, got, transport::Millis{2000}));
    EXPECT_EQ(buffer[1], 0x00);
    // The command collection never sees them.
    EXPECT_FALSE(commands.Read(buffer, got, transport::Millis{50}));
}

// ---- One device, two links

TEST_F(SimulatedDeviceTest, ADeviceOnBothLinksIsListedUnderEachLinksIds) {
    // Each row gives the product id one model shows on its cable link and on its receiver link.
    struct Row {
        sim::DeviceModel model;
        uint16_t cable;
        uint16_t receiver;
    };
    const Row rows[] = {{sim::KeyboardModel(), 0x5055, 0x5088},
                        {sim::MouseReceiverModel(), 0x50EF, 0x221D}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.model.kind));
        // Two sockets, one per link, both served by one device.
        auto device = sim::SimulatedDevice::ServeBothLinks(row.model, m_folder / "c.sock",
                                                           m_folder / "r.sock");
        ASSERT_TRUE(device) << device.error().message;
        sim::SimulatedDevice& d = **device;
        // A device served on both links reports the cable as its home link.
        EXPECT_EQ(d.HomeLink(), Link::Cable);
        for (const auto& [link, pid] :
             {std::pair{Link::Cable, row.cable}, std::pair{Link::Receiver, row.receiver}}) {
            ASSERT_TRUE(d.HasLink(link));
            EXPECT_TRUE(Listed(d.CommandPath(link)));
            EXPECT_TRUE(Listed(d.EventPath(link)));
            EXPECT_EQ(transport::ParseInterfacePath(d.CommandPath(link)).productId, pid);
        }
    }
    // A device without a receiver cannot be served through one.
    EXPECT_FALSE(sim::SimulatedDevice::ServeBothLinks(sim::MousepadModel(), m_folder / "c.sock",
                                                      m_folder / "r.sock"));
}

TEST_F(SimulatedDeviceTest, WhatTheCableWritesTheReceiverReads) {
    auto device = sim::SimulatedDevice::ServeBothLinks(sim::MouseModel(), m_folder / "ms.sock",
                                                       m_folder / "rx.sock");
    ASSERT_TRUE(device) << device.error().message;
    sim::SimulatedDevice& d = **device;
    CDeviceProtocol cable;
    CDeviceProtocol receiver;
    ASSERT_TRUE(cable.Connect(ConnectionMode::Cable, d.CommandPath(Link::Cable)));
    ASSERT_TRUE(receiver.Connect(ConnectionMode::Receiver, d.CommandPath(Link::Receiver)));

    // 71 bytes with values 0x30 to 0x76 need several frames on either link. Each byte differs from
    // the others, so a misplaced one shows in the comparison.
    std::vector<uint8_t> record(71);
    for (std::size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<uint8_t>(0x30 + i);
    }
    // Writes are bracketed by BeginTransfer and EndTransfer while reads are not, and the frame
    // counts below reflect this.
    EXPECT_EQ(cable.BeginTransfer(), 1);
    EXPECT_EQ(cable.WriteSettings(record, 128), 1);
    EXPECT_EQ(cable.EndTransfer(), 1);
    std::vector<uint8_t> back(record.size());
    EXPECT_EQ(receiver.ReadSettings(back, 128), 1);
    EXPECT_EQ(back, record);
    // And the other way round.
    std::reverse(record.begin(), record.end());
    EXPECT_EQ(receiver.BeginTransfer(), 1);
    EXPECT_EQ(receiver.WriteSettings(record, 128), 1);
    EXPECT_EQ(receiver.EndTransfer(), 1);
    EXPECT_EQ(cable.ReadSettings(back, 128), 1);
    EXPECT_EQ(back, record);
    // Neither link's traffic broke any rule the device core checks.
    EXPECT_TRUE(d.Core().Violations().empty());

    // Counts each logged frame by the link it came in on. The expected totals fit frames of up to
    // 56 data bytes on the cable and 24 on the receiver.
    std::size_t viaCable = 0;
    std::size_t viaReceiver = 0;
    for (const sim::LoggedFrame& f : d.Core().ReceivedFrames()) {
        (f.link == Link::Cable ? viaCable : viaReceiver) += 1;
    }
    EXPECT_EQ(viaCable, 2u + 2u + 2u);     // begin, 56 + 15, end; 56 + 15
    EXPECT_EQ(viaReceiver, 3u + 2u + 3u);  // 24 + 24 + 23; begin, 24 + 24 + 23, end
}

TEST_F(SimulatedDeviceTest, PullingTheCableLeavesTheReceiverServing) {
    auto device = sim::SimulatedDevice::ServeBothLinks(sim::KeyboardModel(), m_folder / "kb.sock",
                                                       m_folder / "kbrx.sock");
    ASSERT_TRUE(device);
    sim::SimulatedDevice& d = **device;
    // Pulling only the cable leaves the device plugged as a whole: IsPlugged without a link is
    // true while the receiver stays plugged.
    d.Unplug(Link::Cable);
    EXPECT_FALSE(d.IsPlugged(Link::Cable));
    EXPECT_TRUE(d.IsPlugged(Link::Receiver));
    EXPECT_TRUE(d.IsPlugged());
    EXPECT_FALSE(Listed(d.CommandPath(Link::Cable)));
    EXPECT_TRUE(Listed(d.CommandPath(Link::Receiver)));

    // Media keys come through the receiver now.
    CHidChannel events;
    ASSERT_TRUE(events.Open(d.EventPath(Link::Receiver), HidAccess::Read));
    // With the cable gone, the key arrives on the receiver's event collection.
    ASSERT_TRUE(d.SendConsumerKey(0x00E2));
    std::array<uint8_t, 64> buffer{};
    size_t got = 0;
    ASSERT_TRUE(events.Read(buffer, got, transport::Millis{2000}));
    EXPECT_EQ(buffer[1], 0xE2);

    ASSERT_TRUE(d.Replug(Link::Cable));
    EXPECT_TRUE(Listed(d.CommandPath(Link::Cable)));
    // Unplug and Replug without a link act on both links at once.
    d.Unplug();
    EXPECT_FALSE(d.IsPlugged());
    ASSERT_TRUE(d.Replug());
    EXPECT_TRUE(d.IsPlugged(Link::Cable));
    EXPECT_TRUE(d.IsPlugged(Link::Receiver));
}

TEST_F(SimulatedDeviceTest, LateAnswersWaitUntilDelivered) {
    auto device = sim::SimulatedDevice::Serve(sim::KeyboardModel(), m_folder / "kb.sock");
    ASSERT_TRUE(device);
    sim::SimulatedDevice& d = **device;
    // A LateAnswer fault on command 0x1A holds that answer in the device until DeliverLateAnswers
    // is called with a time at or past its due time.
    d.Core().InjectFault({.fault = sim::Fault::LateAnswer, .command = 0x1A});
    CHidChannel channel;
    ASSERT_TRUE(channel.Open(d.CommandPath(), HidAccess::ReadWrite));
    std::array<uint8_t, 64> request{0x04, 0x20, 0x00, 0x1A, 0x06};  // status, six bytes
    size_t done = 0;
    // Taken before the write, so it is no later than the moment the device received the frame.
    const auto asked = sim::SimulatedDevice::Clock::now();
    ASSERT_TRUE(channel.Write(request, done, transport::Millis{1000}));
    // The write is handled on the endpoint's thread; wait until the device holds its answer.
    while (d.HeldAnswers() == 0) {
        std::this_thread::yield();
    }
    std::array<uint8_t, 65> answer{};
    // A zero-timeout read fails, showing that the answer was held rather than sent.
    EXPECT_FALSE(channel.Read(answer, done, transport::Millis{0}));
    // When the host has only just asked, nothing is due...
    EXPECT_EQ(d.DeliverLateAnswers(asked), 0u);
    // ...long after, it is.
    EXPECT_EQ(d.DeliverLateAnswers(sim::SimulatedDevice::Clock::now() + std::chrono::minutes(1)),
              1u);
    ASSERT_TRUE(channel.Read(answer, done, transport::Millis{2000}));
    // The answer fills 64 bytes of the 65-byte buffer, and byte 3 echoes the command 0x1A from the
    // request.
    EXPECT_EQ(done, 64u);
    EXPECT_EQ(answer[3], 0x1A);
    EXPECT_EQ(answer[8], 0x64);
    EXPECT_EQ(d.HeldAnswers(), 0u);
}

// A slow answer keeps only its own frame waiting: a frame written after it is
// answered first, and the slow one follows. The log says when each came.
TEST_F(SimulatedDeviceTest, ASlowAnswerComesAfterTheFramesBehindIt) {
    auto device = sim::SimulatedDevice::Serve(sim::KeyboardModel(), m_folder / "kb.sock");
    ASSERT_TRUE(device);
    sim::SimulatedDevice& d = **device;
    // SlowAnswer delays only the 0x1A answer, by 200 ms, without holding back frames written after
    // it.
    d.Core().InjectFault({.fault = sim::Fault::SlowAnswer,
                          .command = 0x1A,
                          .delay = std::chrono::milliseconds(200)});
    CHidChannel channel;
    ASSERT_TRUE(channel.Open(d.CommandPath(), HidAccess::ReadWrite));
    const std::array<uint8_t, 64> status{0x04, 0x20, 0x00, 0x1A, 0x06};  // six status bytes
    const std::array<uint8_t, 64> begin{0x04, 0x01, 0x00, 0x01};         // open a transfer
    size_t done = 0;
    ASSERT_TRUE(channel.Write(status, done, transport::Millis{1000}));
    // The begin frame is written second, but with the status answer delayed, its answer 0x01 is
    // read first.
    ASSERT_TRUE(channel.Write(begin, done, transport::Millis{1000}));
    std::array<uint8_t, 65> answer{};
    // A 5000 ms timeout leaves ample room over the 200 ms delay.
    ASSERT_TRUE(channel.Read(answer, done, transport::Millis{5000}));
    EXPECT_EQ(answer[3], 0x01);
    ASSERT_TRUE(channel.Read(answer, done, transport::Millis{5000}));
    EXPECT_EQ(answer[3], 0x1A);
    EXPECT_EQ(answer[8], 0x64);
    const std::vector<sim::LoggedFrame> frames = d.Core().ReceivedFrames();
    // The log keeps both frames in arrival order with non-decreasing times, whatever order their
    // answers left in.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_LE(frames[0].at, frames[1].at);
}

}  // namespace
