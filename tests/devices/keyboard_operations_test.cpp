// The keyboard's operations against the simulated keyboard: what reaches its
// memory, in which frames, and what a failure leaves behind.

#include "devices/keyboard/keyboard_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "sim/simulated_device.h"
#include "support/temp_env.h"

namespace devices::keyboard {
namespace {

using sim::Fault;
using sim::Region;

// Command codes as the keyboard knows them, written out.
constexpr uint8_t kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kReadSettings = 0x05,
                  kWriteSettings = 0x06, kReadMatrix = 0x07, kWriteKeys = 0x09, kReadPage = 0x0A,
                  kWritePage = 0x0B, kLive = 0x12, kWriteMacros = 0x15, kStatus = 0x1A,
                  kReadLeds = 0x1B, kWriteFnKeys = 0x27;

class KeyboardOperationsTest : public ::testing::Test {
protected:
    // Serves a fresh simulated keyboard on a socket inside the temporary folder and connects over
    // the cable path; a failed ASSERT here stops the test before its body runs, so no test ever
    // runs against a half-built keyboard.
    void SetUp() override {
        std::filesystem::create_directories(folder);
        auto served = sim::SimulatedDevice::Serve(sim::KeyboardModel(), folder / "kb.sock");
        ASSERT_TRUE(served) << served.error().message;
        keyboard = std::move(*served);
        ASSERT_TRUE(protocol.Connect(transport::ConnectionMode::Cable, keyboard->CommandPath()));
    }
    // Lists the command byte of every frame the simulated keyboard received, in arrival order,
    // repeats included, so a test can check the exact last command.
    std::vector<uint8_t> Commands() {
        std::vector<uint8_t> codes;
        for (const sim::LoggedFrame& f : keyboard->Core().ReceivedFrames())
            codes.push_back(f.Command());
        return codes;
    }
    // The commands, with runs of the same command folded into one.
    std::vector<uint8_t> Sequence() {
        std::vector<uint8_t> codes = Commands();
        // std::unique drops only adjacent repeats, so {Begin, Info, ReadMatrix, ReadMatrix,
        // ReadLeds, End} becomes {Begin, Info, ReadMatrix, ReadLeds, End}; a multi-frame read
        // counts once, while a command that comes back later still shows twice.
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        return codes;
    }
    // Adds one non-fatal failure for each protocol breach the simulator logged, so every breach is
    // listed and the test carries on.
    void ExpectNoViolations() {
        for (const sim::Violation& v : keyboard->Core().Violations())
            ADD_FAILURE() << sim::BreachName(v.breach) << " command " << int(v.command);
    }

    testsupport::TempDir dir;
    // Built from dir, which is declared first and so initialised first; swapping the two members
    // would read an unconstructed TempDir.
    std::filesystem::path folder = dir.Path() / "vhid";
    std::unique_ptr<sim::SimulatedDevice> keyboard;
    transport::CDeviceProtocol protocol;
};

TEST_F(KeyboardOperationsTest, TablesAreReadInOneTransfer) {
    DeviceTables tables;
    // A result of 1 is success; the failure checks below accept anything under 1.
    ASSERT_EQ(ReadDeviceTables(protocol, tables), 1);
    const sim::DeviceModel& model = keyboard->Model();
    EXPECT_EQ(tables.KeyCount(), model.KeyCount());
    EXPECT_EQ(tables.MacroCapacity(), model.MacroCapacity());
    EXPECT_TRUE(
        std::equal(model.keyMatrix.begin(), model.keyMatrix.end(), tables.keyMatrix.begin()));
    EXPECT_TRUE(std::equal(model.ledTable.begin(), model.ledTable.end(), tables.ledTable.begin()));
    // The entry right after the model's matrix must stay zero, so the read copies only the keys
    // the keyboard reports.
    EXPECT_EQ(tables.keyMatrix[model.keyMatrix.size()], 0) << "nothing past the key count";
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kInfo, kReadMatrix, kReadLeds, kEnd}));
    ExpectNoViolations();
}

TEST_F(KeyboardOperationsTest, AFailedTableReadKeepsWhatWasThereAndClosesTheTransfer) {
    DeviceTables tables;
    // Seeds values the keyboard does not hold, so any overwrite by a failed read shows up.
    tables.info[info_byte::kKeyCount] = 3;
    tables.keyMatrix[0] = 0x77;
    keyboard->Core().InjectFault({.fault = Fault::StatusError, .command = kReadMatrix});
    EXPECT_LT(ReadDeviceTables(protocol, tables), 1);
    EXPECT_EQ(tables.KeyCount(), 3u);
    EXPECT_EQ(tables.keyMatrix[0], 0x77);
    // Even when ReadMatrix is refused, the last frame sent is End and the simulator holds no open
    // transfer.
    EXPECT_EQ(Commands().back(), kEnd);
    EXPECT_FALSE(keyboard->Core().TransferOpen());

    // More keys than a block holds: only the information block is read.
    keyboard->Core().ClearLog();
    // Only the first 34 bytes are read, changed and written back, so just the key count moves.
    std::vector<uint8_t> info = keyboard->Core().ReadRegion(Region::Info, 0, 34);
    info[info_byte::kKeyCount] = 200;
    keyboard->Core().WriteRegion(Region::Info, 0, info);
    EXPECT_LT(ReadDeviceTables(protocol, tables), 1);
    EXPECT_EQ(tables.KeyCount(), 3u);
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kInfo, kEnd}));
}

// Slot 2 record lives at Settings offset 80, 40 bytes per slot with 39 record bytes; offset 0
// holds the active slot number.
TEST_F(KeyboardOperationsTest, TheActiveRecordIsReadAndWrittenAtItsSlot) {
    const std::vector<uint8_t> slotTwo = {0x02};
    keyboard->Core().WriteRegion(Region::Settings, 0, slotTwo);
    std::vector<uint8_t> stored(39);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<uint8_t>(0x80 + i);
    keyboard->Core().WriteRegion(Region::Settings, 80, stored);

    const std::optional<ActiveRecord> active = ReadActiveRecord(protocol);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->slot, 2);
    // Byte 0 reads as the slot, 2, not the stored 0x80; bytes 1 and 38 carry 0x80+1 and 0x80+38.
    EXPECT_EQ(active->record[0], 2);
    EXPECT_EQ(active->record[1], 0x81);
    EXPECT_EQ(active->record[38], 0xA6);
    // A single read needs no Begin/End around it.
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kReadSettings}));

    keyboard->Core().ClearLog();
    ConfigRecord record = active->record;
    record[1] = 0x05;
    ASSERT_EQ(WriteRecord(protocol, record, 2), 1);
    // Reads 40 bytes so the slot's last byte, which the write must leave alone, is checked too.
    const std::vector<uint8_t> written = keyboard->Core().ReadRegion(Region::Settings, 80, 40);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), written.begin()));
    EXPECT_EQ(written[39], 0) << "the 40th byte of the slot is the keyboard's";
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kWriteSettings, kEnd}));
    ExpectNoViolations();
}

TEST_F(KeyboardOperationsTest, FailuresAreReportedNotHidden) {
    struct Case {
        const char* what;
        uint8_t command;
        std::function<int()> run;
        bool closed = true;  // whether the transfer ends closed (a refused close cannot)
    };
    ConfigRecord record{};
    KeyTables tables;
    // Three bytes per key, the size the keyboard's key tables take.
    tables.bytes = keyboard->Model().KeyCount() * 3;
    const std::vector<uint8_t> image(40, 0);
    const std::vector<Case> cases = {
        {"record: begin refused", kBegin, [&] { return WriteRecord(protocol, record, 0); }},
        {"record: write refused", kWriteSettings, [&] { return WriteRecord(protocol, record, 0); }},
        {"record: end refused", kEnd, [&] { return WriteRecord(protocol, record, 0); }, false},
        {"keys: Fn table refused", kWriteFnKeys, [&] { return WriteKeyTables(protocol, tables); }},
        {"macros refused", kWriteMacros, [&] { return WriteMacroImage(protocol, image); }},
    };
    for (const Case& c : cases) {
        // Clears the previous case's fault so that only one command is refused at a time.
        keyboard->Core().ClearFaults();
        keyboard->Core().InjectFault({.fault = Fault::StatusError, .command = c.command});
        EXPECT_LT(c.run(), 1) << c.what;
        EXPECT_EQ(keyboard->Core().TransferOpen(), !c.closed) << c.what;
        if (!c.closed) {
            // A refused End leaves the transfer open; closing it here keeps the next case from
            // starting inside it.
            EXPECT_EQ(protocol.EndTransfer(), 1);
        }
    }
    keyboard->Core().ClearFaults();
    // With no answer to the read, ReadActiveRecord gives an empty optional rather than a record.
    keyboard->Core().InjectFault({.fault = Fault::NoAnswer, .command = kReadSettings});
    EXPECT_FALSE(ReadActiveRecord(protocol));
    protocol.Disconnect();
    EXPECT_FALSE(ReadActiveRecord(protocol));
    // Once disconnected, the write returns exactly 0, not just something under 1.
    EXPECT_EQ(WriteRecord(protocol, record, 0), 0);
}

TEST_F(KeyboardOperationsTest, KeyTablesMacrosColoursAndStatusReachTheirAreas) {
    const size_t bytes = keyboard->Model().KeyCount() * 3;
    KeyTables tables;
    tables.bytes = bytes;
    for (size_t i = 0; i < bytes; ++i) {
        tables.normal[i] = static_cast<uint8_t>(i);
        // The Fn pattern runs the other way from the normal one, so a swap of the two tables would
        // fail the checks.
        tables.fn[i] = static_cast<uint8_t>(255 - i % 256);
    }
    ASSERT_EQ(WriteKeyTables(protocol, tables), 1);
    const std::vector<uint8_t> normal = keyboard->Core().ReadRegion(Region::KeyTable, 0, bytes);
    const std::vector<uint8_t> fn = keyboard->Core().ReadRegion(Region::KeyTable2, 0, bytes);
    EXPECT_TRUE(std::equal(normal.begin(), normal.end(), tables.normal.begin()));
    EXPECT_TRUE(std::equal(fn.begin(), fn.end(), tables.fn.begin()));
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kWriteKeys, kWriteFnKeys, kEnd}));

    keyboard->Core().ClearLog();
    std::vector<uint8_t> image(60);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(WriteMacroImage(protocol, image), 1);
    // The macro image must land unchanged at the start of the macro area, all 60 bytes.
    EXPECT_EQ(keyboard->Core().ReadRegion(Region::Macro, 0, image.size()), image);
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kBegin, kWriteMacros, kEnd}));

    keyboard->Core().ClearLog();
    ColourTable colours;
    colours.size = bytes;
    colours.bytes[0] = 0x11;
    colours.bytes[bytes - 1] = 0x22;
    ASSERT_EQ(WriteColourPage(protocol, 3, colours), 1);
    std::vector<uint8_t> back(bytes);
    ASSERT_EQ(ReadColourPage(protocol, 3, back), 1);
    EXPECT_EQ(back[0], 0x11);
    EXPECT_EQ(back[bytes - 1], 0x22);
    // Page 3 starts at offset 3 * 512 of the paged area.
    EXPECT_EQ(keyboard->Core().ReadRegion(Region::Paged, 3 * 512, 1)[0], 0x11);
    // Page writes and reads go out on their own, with no Begin/End.
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kWritePage, kReadPage}));

    keyboard->Core().ClearLog();
    ASSERT_EQ(StreamColours(protocol, colours), 1);
    EXPECT_EQ(keyboard->Core().ReadRegion(Region::LiveFrame, 0, 1)[0], 0x11);
    // Streaming sends only the live command, and its first byte lands in the live frame area.
    EXPECT_EQ(Sequence(), (std::vector<uint8_t>{kLive}));

    std::array<uint8_t, kStatusBytes> status{};
    ASSERT_EQ(ReadStatus(protocol, status), 1);
    EXPECT_EQ(status[0], keyboard->Model().status[0]);
    // The log was not cleared after streaming, so only the last command is checked.
    EXPECT_EQ(Commands().back(), kStatus);
    ExpectNoViolations();
}

}  // namespace
}  // namespace devices::keyboard
