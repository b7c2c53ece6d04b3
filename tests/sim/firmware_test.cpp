// The firmware core in-process: frames in, answers out, memory and faults.

#include "sim/firmware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "transport/command_frame.h"

namespace {

using sim::Fault;
using sim::Firmware;
using sim::Region;
using transport::BuildFrame;
using transport::Command;
namespace fo = transport::frame_offset;

// Views a built frame as the byte span HandleOutputReport takes.
std::span<const uint8_t> Bytes(const transport::CommandFrame& f) {
    return f;
}

TEST(SimFirmware, AnswersReadsFromItsMemoryAndEchoesTheCommand) {
    Firmware fw(sim::KeyboardModel());
    // Asks for 34 bytes at offset 0, the whole information block.
    const auto reply = fw.HandleOutputReport(Bytes(BuildFrame(Command::ReadDeviceInfo, 34, 0)));
    ASSERT_EQ(reply.count, 1u);
    const auto& a = reply.reports[0];
    // The answer is a full 64-byte report that echoes the command with status 0.
    EXPECT_EQ(a.length, 64u);
    EXPECT_EQ(a.bytes[fo::kReportId], 0x04);
    EXPECT_EQ(a.bytes[fo::kCommand], 0x03);
    EXPECT_EQ(a.bytes[fo::kStatus], 0x00);
    EXPECT_EQ(a.bytes[fo::kPayload + sim::info_offset::kKeyCount], 125);  // the keyboard's keys
    EXPECT_EQ(a.bytes[fo::kPayload + sim::info_offset::kMacroCapacity], 32);
}

TEST(SimFirmware, WritesLandInTheirRegion) {
    Firmware fw(sim::KeyboardModel());
    const std::vector<uint8_t> data{1, 2, 3, 4};
    // Writes four bytes at offset 300 of the second key table.
    fw.HandleOutputReport(Bytes(BuildFrame(Command::WriteKeyTable2, 4, 300, data)));
    EXPECT_EQ(fw.ReadRegion(Region::KeyTable2, 300, 4), data);
    // KeyTable and KeyMatrix read the same bytes at the same offset.
    EXPECT_EQ(fw.ReadRegion(Region::KeyTable, 300, 4), fw.ReadRegion(Region::KeyMatrix, 300, 4));
}

TEST(SimFirmware, RefusesBadChecksumAndOutOfRangeAccess) {
    Firmware fw(sim::KeyboardModel());
    auto frame = BuildFrame(Command::WriteSettings, 2, 0, std::vector<uint8_t>{9, 9});
    // Flipping one checksum bit makes the frame invalid.
    frame[fo::kChecksumLow] ^= 1;
    auto reply = fw.HandleOutputReport(Bytes(frame));
    ASSERT_EQ(reply.count, 1u);
    EXPECT_EQ(reply.reports[0].bytes[fo::kCommand], 0xFF);
    // The write did not happen, yet the log keeps the frame, marked with checksumOk false.
    EXPECT_EQ(fw.ReadRegion(Region::Settings, 0, 1)[0], 0x00);
    EXPECT_FALSE(fw.ReceivedFrames().back().checksumOk);

    reply = fw.HandleOutputReport(Bytes(BuildFrame(Command::ReadDeviceInfo, 24, 24)));
    EXPECT_EQ(reply.reports[0].bytes[fo::kStatus], 0xFF);  // 24 + 24 > 34
}

TEST(SimFirmware, ReceiverAnswersOutOfReachAndLinkState) {
    Firmware fw(sim::KeyboardReceiverModel());
    // The receiver answers a link check itself with 0xAA, carrying payload 0xFF in reach and 0x00
    // out of reach.
    auto reply = fw.HandleOutputReport(Bytes(BuildFrame(Command::CheckLink)));
    EXPECT_EQ(reply.reports[0].bytes[fo::kCommand], 0xAA);
    EXPECT_EQ(reply.reports[0].bytes[fo::kPayload], 0xFF);
    fw.SetInReach(false);
    reply = fw.HandleOutputReport(Bytes(BuildFrame(Command::CheckLink)));
    EXPECT_EQ(reply.reports[0].bytes[fo::kPayload], 0x00);
    // Out of reach, other commands get the same 0xAA answer and reach nothing, so no transfer
    // opens.
    reply = fw.HandleOutputReport(Bytes(BuildFrame(Command::BeginTransfer)));
    EXPECT_EQ(reply.reports[0].bytes[fo::kCommand], 0xAA);
    EXPECT_FALSE(fw.TransferOpen());
}

TEST(SimFirmware, FaultRulesSkipAndCountMatchingFrames) {
    Firmware fw(sim::KeyboardModel());
    // Only WriteSettings frames match. The first is let through, the next two get no answer, and
    // then the rule is spent; the BeginTransfer does not count against it.
    fw.InjectFault({.fault = Fault::NoAnswer, .command = 0x06, .skip = 1, .count = 2});
    const auto frame = BuildFrame(Command::WriteSettings, 1, 0, std::vector<uint8_t>{1});
    const auto write = Bytes(frame);
    EXPECT_EQ(fw.HandleOutputReport(Bytes(BuildFrame(Command::BeginTransfer))).count, 1u);
    EXPECT_EQ(fw.HandleOutputReport(write).count, 1u);  // skipped
    EXPECT_EQ(fw.HandleOutputReport(write).count, 0u);
    EXPECT_EQ(fw.HandleOutputReport(write).count, 0u);
    EXPECT_EQ(fw.HandleOutputReport(write).count, 1u);  // rule used up
    // All five frames are counted, whether answered or not.
    EXPECT_EQ(fw.ReceivedCount(), 5u);
}

TEST(SimFirmware, LogKeepsTheLatestFramesAndCountsAll) {
    Firmware fw(sim::KeyboardModel());
    // Sends ten more frames than the log holds.
    const std::size_t total = Firmware::kLogCapacity + 10;
    for (std::size_t i = 0; i < total; ++i) {
        // Offsets run i % 400, so each frame can be told apart by its offset.
        const auto frame = BuildFrame(Command::StreamLightFrame, 3, static_cast<uint16_t>(i % 400),
                                      std::vector<uint8_t>{1, 2, 3});
        fw.HandleOutputReport(Bytes(frame));
    }
    const auto frames = fw.ReceivedFrames();
    EXPECT_EQ(fw.ReceivedCount(), total);
    ASSERT_EQ(frames.size(), Firmware::kLogCapacity);
    // The log keeps only the last kLogCapacity frames, so the oldest one kept is frame 10 after
    // ten were dropped, while the count covers all of them.
    EXPECT_EQ(frames.back().Offset(), (total - 1) % 400);
    EXPECT_EQ(frames.front().Offset(), 10u);
}

TEST(SimFirmware, IgnoresReportsThatAreNotFrames) {
    Firmware fw(sim::KeyboardModel());
    // Neither a report shorter than a frame nor a frame with a different report id is answered.
    const std::vector<uint8_t> shortReport{0x04, 0, 0, 0x01};
    EXPECT_EQ(fw.HandleOutputReport(shortReport).count, 0u);
    auto foreign = BuildFrame(Command::BeginTransfer);
    foreign[0] = 0x01;
    EXPECT_EQ(fw.HandleOutputReport(Bytes(foreign)).count, 0u);
}

// ---- What the device holds the host to

using sim::Breach;
using sim::Link;
using sim::Violation;

// The verdict byte of the only answer to a report.
uint8_t Verdict(const sim::Reply& reply) {
    // 0xEE stands for anything other than exactly one answer, so such a case fails the comparison.
    return reply.count == 1 ? reply.reports[0].bytes[fo::kStatus] : 0xEE;
}
uint8_t Echo(const sim::Reply& reply) {
    return reply.count == 1 ? reply.reports[0].bytes[fo::kCommand] : 0xEE;
}

// Only the kind of each violation, in logged order.
std::vector<Breach> Breaches(const Firmware& fw) {
    std::vector<Breach> out;
    for (const Violation& v : fw.Violations()) {
        out.push_back(v.breach);
    }
    return out;
}

TEST(SimFirmware, PiecesLongerThanTheLinkCarriesAreRefused) {
    Firmware fw(sim::KeyboardModel());
    // Opens a transfer so the writes below are not also logged as outside one.
    fw.HandleOutputReport(Link::Cable, Bytes(BuildFrame(Command::BeginTransfer)));
    const std::vector<uint8_t> data(56, 0x5A);
    struct Row {
        const char* what;
        Link link;
        Command command;
        uint8_t length;
        uint8_t verdict;
    };
    // A piece may be up to 56 bytes on the cable and up to 24 through the receiver. Shooting data
    // and status take a whole 56-byte report even through the receiver.
    const Row rows[] = {
        {"a whole report on the cable", Link::Cable, Command::WriteSettings, 56, 0x00},
        {"more than a report on the cable", Link::Cable, Command::WriteSettings, 57, 0xFF},
        {"24 bytes through the receiver", Link::Receiver, Command::WriteSettings, 24, 0x00},
        {"25 bytes through the receiver", Link::Receiver, Command::WriteSettings, 25, 0xFF},
        {"a 25-byte read through the receiver", Link::Receiver, Command::ReadDeviceInfo, 25, 0xFF},
        {"shooting patterns in whole reports", Link::Receiver, Command::WriteShootData, 56, 0x00},
        {"status in one report of its own", Link::Receiver, Command::ReadStatus, 56, 0x00},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears frames and violations, so each row's count is its own.
        fw.ClearLog();
        const bool reading =
            row.command == Command::ReadDeviceInfo || row.command == Command::ReadStatus;
        // Reads send no data. Writes send at most the 56 bytes held, so the 57-byte row claims
        // more than it carries.
        const auto frame = BuildFrame(
            row.command, row.length, 0,
            reading ? std::span<const uint8_t>{}
                    : std::span(data).first(std::min<std::size_t>(row.length, data.size())));
        const auto reply = fw.HandleOutputReport(row.link, Bytes(frame));
        EXPECT_EQ(Verdict(reply), row.verdict);
        const bool refused = row.verdict == 0xFF;
        EXPECT_EQ(Breaches(fw).size(), refused ? 1u : 0u);
        if (refused) {
            // A refusal is logged with its link, command byte, offset 0 and the claimed length.
            EXPECT_EQ(fw.Violations()[0],
                      (Violation{Breach::PieceTooLong, row.link, static_cast<uint8_t>(row.command),
                                 0, row.length}));
        }
    }
}

TEST(SimFirmware, KeyTablesEndAtTheirBlockAndMacrosAtTheirCapacity) {
    Firmware keyboard(sim::KeyboardModel());
    Firmware mouse(sim::MouseModel());
    for (Firmware* fw : {&keyboard, &mouse}) {
        // Opens a transfer on each device, so only out-of-memory breaches get logged.
        fw->HandleOutputReport(Link::Cable, Bytes(BuildFrame(Command::BeginTransfer)));
    }
    const std::vector<uint8_t> data(24, 0x33);
    struct Row {
        const char* what;
        Firmware& fw;
        Command command;
        uint8_t length;
        uint16_t offset;
        uint8_t verdict;
    };
    // Offset plus length must stay within the region. 488 + 24 = 512 fits the key block but 489 +
    // 24 does not. LED slots end at 170, a third of 512 rounded down. Keyboard macros end at 4096
    // = 4090 + 6, the mouse's at 2048. The information block ends at 34 = 24 + 10, and the
    // settings at 0x400 = 0x3FC + 4.
    const Row rows[] = {
        {"the key block's last bytes", keyboard, Command::WriteKeyTable, 24, 488, 0x00},
        {"past the 512-byte key block", keyboard, Command::WriteKeyTable2, 24, 489, 0xFF},
        {"past the third layer's block", keyboard, Command::WriteKeyTable3, 1, 512, 0xFF},
        {"LED slots up to a third of the block", keyboard, Command::ReadKeyTableShort, 10, 160,
         0x00},
        {"LED slots past a third of the block", keyboard, Command::ReadKeyTableShort, 11, 160,
         0xFF},
        {"keyboard macros up to 32 x 128 bytes", keyboard, Command::WriteMacroData, 6, 4090, 0x00},
        {"keyboard macros past them", keyboard, Command::WriteMacroData, 7, 4090, 0xFF},
        {"mouse macros past 16 x 128 bytes", mouse, Command::WriteMacroData, 1, 2048, 0xFF},
        {"the information block's 34 bytes", keyboard, Command::ReadDeviceInfo, 10, 24, 0x00},
        {"past the information block", keyboard, Command::ReadDeviceInfo, 11, 24, 0xFF},
        {"offsets are 16 bits, low byte first", keyboard, Command::WriteSettings, 4, 0x03FC, 0x00},
        {"past the settings", keyboard, Command::WriteSettings, 4, 0x03FD, 0xFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.fw.ClearLog();
        const bool reading =
            row.command == Command::ReadKeyTableShort || row.command == Command::ReadDeviceInfo;
        const auto frame =
            BuildFrame(row.command, row.length, row.offset,
                       reading ? std::span<const uint8_t>{} : std::span(data).first(row.length));
        EXPECT_EQ(Verdict(row.fw.HandleOutputReport(Link::Cable, Bytes(frame))), row.verdict);
        EXPECT_EQ(Breaches(row.fw), row.verdict == 0xFF ? std::vector<Breach>{Breach::OutsideMemory}
                                                        : std::vector<Breach>{});
    }
    // The accepted writes landed at their offsets.
    EXPECT_EQ(keyboard.ReadRegion(Region::KeyTable, 488, 24), data);
    EXPECT_EQ(keyboard.ReadRegion(Region::Settings, 0x03FC, 4), std::vector<uint8_t>(4, 0x33));
}

TEST(SimFirmware, FramesThatAreNotWellFormedAreRefused) {
    Firmware fw(sim::KeyboardModel());
    struct Row {
        const char* what;
        transport::CommandFrame frame;
        Breach breach;
    };
    // Changes one byte and reseals the frame, so its checksum holds and only the changed byte is
    // at fault.
    auto withByte = [](transport::CommandFrame f, std::size_t at, uint8_t value) {
        f[at] = value;
        transport::SealFrame(f);
        return f;
    };
    auto badCheckWord = BuildFrame(Command::BeginTransfer);
    // The check word is changed without resealing, so it no longer matches the frame.
    badCheckWord[fo::kChecksumHigh] = 0x01;
    const std::vector<uint8_t> four{1, 2, 3, 4};
    const Row rows[] = {
        {"a check word that does not add up", badCheckWord, Breach::BadCheckWord},
        {"a command the device does not know",
         withByte(BuildFrame(Command::BeginTransfer), 3, 0x04), Breach::UnknownCommand},
        {"byte 7 set in a request", withByte(BuildFrame(Command::ReadStatus, 6), 7, 0x01),
         Breach::Malformed},
        {"a length on a command without data",
         withByte(BuildFrame(Command::EndTransfer), fo::kLength, 0x01), Breach::Malformed},
        {"bytes past the piece", withByte(BuildFrame(Command::WriteSettings, 4, 0, four), 12, 0x05),
         Breach::Malformed},
        {"data in a read request", withByte(BuildFrame(Command::ReadSettings, 4), 8, 0x01),
         Breach::Malformed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fw.ClearLog();
        const auto reply = fw.HandleOutputReport(Link::Cable, Bytes(row.frame));
        // Each malformed frame is refused with echo 0xFF and logs exactly one breach of its own
        // kind.
        EXPECT_EQ(Echo(reply), 0xFF);
        EXPECT_EQ(Breaches(fw), std::vector<Breach>{row.breach});
    }
    // The refused BeginTransfer frames opened nothing, and the settings do not hold the refused
    // write's 1, 2, 3, 4.
    EXPECT_FALSE(fw.TransferOpen());
    EXPECT_EQ(fw.ReadRegion(Region::Settings, 0, 4),
              (std::vector<uint8_t>{0x00, 0x01, 0x04, 0x02}));
}

TEST(SimFirmware, WritesOutsideTheTransferBracketAreLogged) {
    Firmware fw(sim::KeyboardModel());
    const std::vector<uint8_t> data(20, 0x11);
    auto send = [&](Command c, uint8_t length = 0, uint16_t offset = 0) {
        // Only Begin and End carry no data; every other command sends the first length bytes of
        // data.
        const bool writing = c != Command::BeginTransfer && c != Command::EndTransfer;
        return fw.HandleOutputReport(Link::Cable,
                                     Bytes(BuildFrame(c, length, offset,
                                                      writing ? std::span(data).first(length)
                                                              : std::span<const uint8_t>{})));
    };
    // A balanced group of writes: nothing to say.
    send(Command::BeginTransfer);
    send(Command::WriteSettings, 20);
    send(Command::WriteKeyTable, 20);
    send(Command::WriteKeyTable2, 20);
    send(Command::WriteKeyTable3, 20);
    send(Command::WriteMacroData, 20);
    send(Command::WriteShootData, 20);
    send(Command::EndTransfer);
    EXPECT_TRUE(fw.Violations().empty());
    // Lighting goes any time.
    send(Command::StreamLightFrame, 20);
    // A paged block at offset 512 also needs no transfer.
    send(Command::WritePagedBlock, 20, 512);
    EXPECT_TRUE(fw.Violations().empty());

    // Unbalanced: each is taken, and written down.
    EXPECT_EQ(Verdict(send(Command::WriteSettings, 20)), 0x00);
    send(Command::EndTransfer);
    send(Command::BeginTransfer);
    send(Command::BeginTransfer);
    EXPECT_TRUE(fw.TransferOpen());
    EXPECT_EQ(fw.Violations(),
              (std::vector<Violation>{{Breach::WriteOutsideTransfer, Link::Cable, 0x06, 0, 20},
                                      {Breach::NoTransferToClose, Link::Cable, 0x02, 0, 0},
                                      {Breach::TransferAlreadyOpen, Link::Cable, 0x01, 0, 0}}));
    // ClearLog also empties the violations.
    fw.ClearLog();
    EXPECT_TRUE(fw.Violations().empty());
}

TEST(SimFirmware, OnlyTheLastPieceOfATransferMayBeShort) {
    Firmware fw(sim::KeyboardModel());
    const std::vector<uint8_t> data(56, 0x22);
    auto piece = [&](Link link, uint8_t length, uint16_t offset) {
        fw.HandleOutputReport(link, Bytes(BuildFrame(Command::StreamLightFrame, length, offset,
                                                     std::span(data).first(length))));
    };
    // On each link, a piece shorter than the link's most is allowed only as the last one: 56, 56,
    // 10 on the cable and 24, 6 through the receiver.
    piece(Link::Cable, 56, 0);
    piece(Link::Cable, 56, 56);
    piece(Link::Cable, 10, 112);
    piece(Link::Receiver, 24, 0);
    piece(Link::Receiver, 6, 24);
    EXPECT_TRUE(fw.Violations().empty());
    piece(Link::Cable, 24, 0);   // a receiver's piece on the cable...
    piece(Link::Cable, 24, 24);  // ...continued
    // 24 bytes is short on the cable, so continuing at offset 24 is a breach, and the violation
    // names the continuing piece.
    EXPECT_EQ(fw.Violations(),
              (std::vector<Violation>{{Breach::ShortPieceInside, Link::Cable, 0x12, 24, 24}}));
}

TEST(SimFirmware, TheSameMemoryAnswersOnEitherLink) {
    Firmware fw(sim::KeyboardModel());
    // The keyboard's home link is the cable.
    EXPECT_EQ(fw.HomeLink(), Link::Cable);
    const std::vector<uint8_t> record{9, 8, 7};
    fw.HandleOutputReport(Link::Cable, Bytes(BuildFrame(Command::WriteSettings, 3, 40, record)));
    // Written over the cable and read through the receiver, the record shows both links share one
    // memory. The log tags each frame with its link and reply.
    const auto reply =
        fw.HandleOutputReport(Link::Receiver, Bytes(BuildFrame(Command::ReadSettings, 3, 40)));
    ASSERT_EQ(reply.count, 1u);
    EXPECT_EQ(reply.reports[0].bytes[fo::kPayload], 9);
    EXPECT_EQ(reply.reports[0].bytes[fo::kPayload + 2], 7);
    const auto frames = fw.ReceivedFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].link, Link::Cable);
    EXPECT_EQ(frames[1].link, Link::Receiver);
    EXPECT_EQ(frames[1].reply.count, 1u);

    // Out of reach, the receiver speaks for itself; the cable still reaches the
    // device.
    fw.SetInReach(false);
    EXPECT_EQ(Echo(fw.HandleOutputReport(Link::Receiver,
                                         Bytes(BuildFrame(Command::ReadSettings, 3, 40)))),
              0xAA);
    EXPECT_EQ(
        Echo(fw.HandleOutputReport(Link::Cable, Bytes(BuildFrame(Command::ReadSettings, 3, 40)))),
        0x05);
}

TEST(SimFirmware, FaultsCanBeAimedAtOneLink) {
    Firmware fw(sim::MouseModel());
    // The rule is aimed at the receiver only. The cable's Begin is answered, the receiver's first
    // Begin is rejected with 0xFF, and its second is answered once the rule is used up.
    fw.InjectFault({.fault = Fault::Rejected, .link = Link::Receiver});
    const auto begin = BuildFrame(Command::BeginTransfer);
    EXPECT_EQ(Echo(fw.HandleOutputReport(Link::Cable, Bytes(begin))), 0x01);
    EXPECT_EQ(Echo(fw.HandleOutputReport(Link::Receiver, Bytes(begin))), 0xFF);
    EXPECT_EQ(Echo(fw.HandleOutputReport(Link::Receiver, Bytes(begin))), 0x01);
}

TEST(SimFirmware, ALateAnswerIsComposedAndHeldBack) {
    Firmware fw(sim::KeyboardModel());
    fw.InjectFault({.fault = Fault::LateAnswer, .command = 0x06});
    const std::vector<uint8_t> record{1, 2, 3};
    const auto reply =
        fw.HandleOutputReport(Bytes(BuildFrame(Command::WriteSettings, 3, 80, record)));
    // The reply is composed and flagged late instead of being dropped.
    EXPECT_TRUE(reply.late);
    ASSERT_EQ(reply.count, 1u);
    EXPECT_EQ(reply.reports[0].bytes[fo::kCommand], 0x06);
    // The device did its work; only its answer is late.
    EXPECT_EQ(fw.ReadRegion(Region::Settings, 80, 3), record);
}

}  // namespace
