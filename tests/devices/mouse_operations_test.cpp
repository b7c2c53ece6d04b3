// The mouse's operations against the simulated mouse, on its cable and
// through its receiver: what reaches its memory, in which frames, and what a
// failure leaves behind.

#include "devices/mouse/mouse_operations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sim/simulated_device.h"
#include "support/temp_env.h"

namespace devices::mouse {
namespace {

using sim::Fault;
using sim::Link;
using sim::Region;

// Command codes as the mouse knows them, written out.
constexpr uint8_t kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kReadSettings = 0x05,
                  kWriteSettings = 0x06, kReadKeys = 0x07, kWriteKeys = 0x09, kWriteMacros = 0x15,
                  kStatus = 0x1A, kLinkCheck = 0xAA;

// Each test runs twice, once over the cable and once through the receiver, against a fresh
// simulated mouse served in a temporary folder.
class MouseOperationsTest : public ::testing::TestWithParam<Link> {
protected:
    // A failed ASSERT here stops the test before its body runs, so the bodies can use mouse
    // without a null check.
    void SetUp() override {
        std::filesystem::create_directories(folder);
        auto served = sim::SimulatedDevice::ServeBothLinks(sim::MouseModel(), folder / "ms.sock",
                                                           folder / "rx.sock");
        ASSERT_TRUE(served) << served.error().message;
        mouse = std::move(*served);
        const bool receiver = GetParam() == Link::Receiver;
        ASSERT_TRUE(protocol.Connect(
            receiver ? transport::ConnectionMode::Receiver : transport::ConnectionMode::Cable,
            mouse->CommandPath(GetParam())));
    }
    // The commands, without the receiver's link checks and with runs of the
    // same command folded into one.
    std::vector<uint8_t> Sequence() {
        // Dropping link checks lets one expected list hold for both links; folding turns, say,
        // Begin, Info, ReadKeys, ReadKeys, End into {Begin, Info, ReadKeys, End}, so a table sent
        // in several frames still counts once.
        std::vector<uint8_t> codes;
        for (const sim::LoggedFrame& f : mouse->Core().ReceivedFrames()) {
            if (f.Command() != kLinkCheck && (codes.empty() || codes.back() != f.Command()))
                codes.push_back(f.Command());
        }
        return codes;
    }
    // Each logged violation becomes its own non-fatal failure, so the test goes on and reports all
    // of them.
    void ExpectNoViolations() {
        for (const sim::Violation& v : mouse->Core().Violations())
            ADD_FAILURE() << sim::BreachName(v.breach) << " command " << int(v.command);
    }
    // Reads n bytes at offset at straight from the simulator's settings memory, not through the
    // protocol.
    std::vector<uint8_t> Settings(size_t at, size_t n) {
        return mouse->Core().ReadRegion(Region::Settings, at, n);
    }

    // folder is built from dir, so dir must stay declared above it.
    testsupport::TempDir dir;
    std::filesystem::path folder = dir.Path() / "vhid";
    std::unique_ptr<sim::SimulatedDevice> mouse;
    transport::CDeviceProtocol protocol;
};

// A result of 1 means success; ReadDeviceLimits fills both the limits and the key table from the
// mouse.
TEST_P(MouseOperationsTest, LimitsAndKeyTableAreReadInOneTransfer) {
    DeviceTables tables;
    ASSERT_EQ(ReadDeviceLimits(protocol, tables), 1);
    EXPECT_EQ(tables.Limits(), (DeviceLimits{12, 2048, 0x3325, 50, 63, 100}));
    const std::vector<uint8_t>& wired = mouse->Model().keyMatrix;
    EXPECT_TRUE(std::equal(wired.begin(), wired.end(), tables.keyTable.begin()));
    EXPECT_EQ(tables.keyTable[wired.size()], 0) << "nothing past the key count";
    // The expected map is in order except that entries 3 and 4 are swapped.
    EXPECT_EQ(MapButtons(tables.keyTable, tables.KeyCount()),
              (ButtonMap{0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10}));
    // Both reads share one Begin…End transfer.
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kInfo, kReadKeys, kEnd}));
    EXPECT_FALSE(mouse->Core().TransferOpen());
    ExpectNoViolations();
}

TEST_P(MouseOperationsTest, AFailedReadOfTheLimitsEndsTheTransferAndKeepsTheOldOnes) {
    DeviceTables tables;
    // Stale values that a failed read must leave in place.
    tables.info[info_byte::kDpiStep] = 7;
    tables.keyTable[0] = 0x77;
    for (uint8_t failing : {kInfo, kReadKeys}) {
        // The log is cleared each round, so Sequence shows only that round's frames.
        mouse->Core().ClearLog();
        mouse->Core().InjectFault({.fault = Fault::StatusError, .command = failing});
        // Any result below 1 is a failure.
        EXPECT_LT(ReadDeviceLimits(protocol, tables), 1);
        EXPECT_EQ(tables.info[info_byte::kDpiStep], 7);
        EXPECT_EQ(tables.keyTable[0], 0x77);
        // Even when the info or key read fails, End is still sent last.
        EXPECT_EQ(Sequence().back(), kEnd) << int(failing);
        EXPECT_FALSE(mouse->Core().TransferOpen());
        ExpectNoViolations();
    }
}

TEST_P(MouseOperationsTest, AKeyCountBeyondABlockIsNotRead) {
    const uint8_t keys = 171;  // 513 bytes
    mouse->Core().WriteRegion(Region::Info, info_byte::kKeyCount, std::span(&keys, 1));
    DeviceTables tables;
    // The read stops after Info: no ReadKeys frame goes out and the tables keep a key count of 0.
    EXPECT_NE(ReadDeviceLimits(protocol, tables), 1);
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kInfo, kEnd}));
    EXPECT_EQ(tables.KeyCount(), 0u);
}

TEST_P(MouseOperationsTest, TheCurrentSlotsBlockIsRead) {
    const uint8_t slot = 2;
    std::vector<uint8_t> block(kBlockSize);
    // Numbered bytes, so a block read from the wrong place does not compare equal.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i + 1);
    // Settings byte 0 holds the current slot; slot 2's block sits at offset 256.
    mouse->Core().WriteRegion(Region::Settings, 0, std::span(&slot, 1));
    mouse->Core().WriteRegion(Region::Settings, 256, block);
    const std::optional<ActiveBlock> active = ReadActiveBlock(protocol);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->slot, 2);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), active->block.begin()));
    // Reading the active block uses only ReadSettings frames, with no Begin or End around them.
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kReadSettings}));
    for (const sim::LoggedFrame& f : mouse->Core().ReceivedFrames()) {
        // Frames longer than one byte are the block reads, and each must start inside slot 2's
        // block.
        if (f.Command() == kReadSettings && f.Length() > 1) {
            EXPECT_GE(f.Offset(), 256);
            EXPECT_LT(f.Offset(), 256 + kBlockSize);
        }
    }
}

TEST_P(MouseOperationsTest, AFailedBlockReadGivesNothing) {
    mouse->Core().InjectFault({.fault = Fault::NoAnswer, .command = kReadSettings, .skip = 1});
    // When the mouse gives no answer, the result is an empty optional rather than a partly filled
    // block.
    EXPECT_FALSE(ReadActiveBlock(protocol).has_value());
}

TEST_P(MouseOperationsTest, TheBlockLandsAtItsSlot) {
    SettingsBlock block{};
    block[1] = 0x42;
    block[70] = 0x99;
    // Slot 1's block is written at offset 128.
    ASSERT_EQ(WriteSettingsBlock(protocol, block, 1), 1);
    EXPECT_EQ(Settings(128, kBlockSize), std::vector<uint8_t>(block.begin(), block.end()));
    // The byte after the block stays 0, so the write did not run past its slot.
    EXPECT_EQ(Settings(128 + kBlockSize, 1), std::vector<uint8_t>{0}) << "nothing beyond";
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kWriteSettings, kEnd}));
    ExpectNoViolations();
}

TEST_P(MouseOperationsTest, ARefusedWriteIsAFailureAndTheTransferStillEnds) {
    mouse->Core().InjectFault({.fault = Fault::Rejected, .command = kWriteSettings});
    // The mouse's refusal comes back as rc::kRejected.
    EXPECT_EQ(WriteSettingsBlock(protocol, SettingsBlock{}, 0), transport::rc::kRejected);
    EXPECT_EQ(Sequence().back(), kEnd);
    EXPECT_FALSE(mouse->Core().TransferOpen());
}

TEST_P(MouseOperationsTest, TheButtonTableReplacesTheMousesTable) {
    DeviceTables tables;
    ASSERT_EQ(ReadDeviceLimits(protocol, tables), 1);
    KeyTable table;
    // Three bytes for each key.
    table.size = tables.KeyCount() * 3;
    std::copy_n(tables.keyTable.begin(), table.size, table.bytes.begin());
    table.bytes[0] = 0x70;  // left button plays macro 0
    table.bytes[1] = 0x00;
    // Clears the reads above from the log, so Sequence holds only the write.
    mouse->Core().ClearLog();
    ASSERT_EQ(WriteButtonTable(protocol, table, 0), 1);
    const std::vector<uint8_t> written = mouse->Core().ReadRegion(Region::KeyTable, 0, table.size);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), table.bytes.begin()));
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kWriteKeys, kEnd}));
    ExpectNoViolations();
    // Page 1 is refused with kBadPage, and no transfer is left open.
    EXPECT_EQ(WriteButtonTable(protocol, table, 1), transport::rc::kBadPage);
    EXPECT_FALSE(mouse->Core().TransferOpen());
}

TEST_P(MouseOperationsTest, MacrosAndStatus) {
    const std::vector<uint8_t> image = {0xAA, 0x55, 0x10, 0x00, 0x00, 0x00};
    ASSERT_EQ(WriteMacroImage(protocol, image), 1);
    EXPECT_EQ(mouse->Core().ReadRegion(Region::Macro, 0, image.size()), image);
    std::array<uint8_t, kStatusBytes> status{};
    ASSERT_EQ(ReadStatus(protocol, status), 1);
    // Battery and power bytes as the simulated model reports them.
    EXPECT_EQ(status[status_byte::kBattery], 0x50);
    EXPECT_EQ(status[status_byte::kPower], 0x01);
    // The status read comes after End, outside any transfer.
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kWriteMacros, kEnd, kStatus}));
}

TEST_P(MouseOperationsTest, NothingIsSentWhileTheProtocolIsClosed) {
    // While the protocol is closed, reads return 0 or nothing and no frame reaches the mouse.
    protocol.SetOpen(false);
    DeviceTables tables;
    EXPECT_EQ(ReadDeviceLimits(protocol, tables), 0);
    EXPECT_EQ(WriteSettingsBlock(protocol, SettingsBlock{}, 0), 0);
    EXPECT_FALSE(ReadActiveBlock(protocol).has_value());
    EXPECT_EQ(mouse->Core().ReceivedCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, MouseOperationsTest,
                         ::testing::Values(Link::Cable, Link::Receiver), [](const auto& info) {
                             return info.param == Link::Cable ? "Cable" : "Receiver";
                         });

// Through the receiver, a mouse that is away is not asked at all.
class MouseAwayTest : public MouseOperationsTest {};

TEST_P(MouseAwayTest, AnAbsentMouseGetsNoTransfer) {
    // Only link checks may reach a mouse that is out of reach; every call gives kOutOfReach or
    // nothing.
    mouse->Core().SetInReach(false);
    DeviceTables tables;
    EXPECT_EQ(ReadDeviceLimits(protocol, tables), transport::rc::kOutOfReach);
    EXPECT_EQ(WriteSettingsBlock(protocol, SettingsBlock{}, 0), transport::rc::kOutOfReach);
    EXPECT_FALSE(ReadActiveBlock(protocol).has_value());
    for (const sim::LoggedFrame& f : mouse->Core().ReceivedFrames())
        EXPECT_EQ(f.Command(), kLinkCheck);
    EXPECT_FALSE(mouse->Core().TransferOpen());
}

// Runs through the receiver only.
INSTANTIATE_TEST_SUITE_P(Receiver, MouseAwayTest, ::testing::Values(Link::Receiver));

}  // namespace
}  // namespace devices::mouse
