#pragma once

// The command frame protocol as the device's firmware reads it: where each
// field of a 64-byte report sits, what every command code asks of the device,
// how long a piece each link carries and how the device answers. The host's
// side is written separately; the two meet only on the wire, so a wrong byte
// on either side shows up as a disagreement instead of being shared.

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

// How the host reaches the device: over the device's own cable, or through
// the 2.4 GHz receiver that stands in for it.
enum class Link : uint8_t { Cable, Receiver };
inline constexpr std::size_t kLinkCount = 2;

// The memory areas the commands reach.
enum class Region : uint8_t {
    Info,       // device information block
    Settings,   // configuration records
    KeyMatrix,  // default key codes (read only)
    KeyTable,   // normal key layer
    KeyTable2,  // Fn key layer
    KeyTable3,  // third key layer
    LedTable,   // LED slot of each device key
    Paged,      // custom colour pages
    LiveFrame,  // colours streamed by the host
    Macro,      // macro image
    Shoot,      // shooting patterns
    Status,     // battery, power and link state
};
inline constexpr std::size_t kRegionCount = 12;

namespace wire {

inline constexpr std::size_t kReportSize = 64;
inline constexpr uint8_t kReportId = 0x04;

// Where the fields of a report sit. Requests and answers share them.
inline constexpr std::size_t kAtReportId = 0;
inline constexpr std::size_t kAtSumLow = 1;
inline constexpr std::size_t kAtSumHigh = 2;
inline constexpr std::size_t kAtCode = 3;   // the command; the echo in an answer
inline constexpr std::size_t kAtCount = 4;  // bytes carried by this piece
inline constexpr std::size_t kAtPlaceLow = 5;
inline constexpr std::size_t kAtPlaceHigh = 6;
inline constexpr std::size_t kAtState = 7;  // zero in a request, the verdict in an answer
inline constexpr std::size_t kAtData = 8;
inline constexpr std::size_t kDataRoom = kReportSize - kAtData;  // 56
// Bytes 3 up to the end are summed into the check word.
inline constexpr std::size_t kSummedFrom = 3;

static_assert(kDataRoom == 56);

using Report = std::array<uint8_t, kReportSize>;

// The check word: bytes 3..63 added as unsigned bytes, low 16 bits kept.
constexpr uint16_t CheckWord(const Report& r) {
    uint32_t sum = 0;
    for (std::size_t i = kSummedFrom; i < kReportSize; ++i) {
        sum += r[i];
    }
    return static_cast<uint16_t>(sum & 0xFFFFu);
}

constexpr bool CheckWordHolds(const Report& r) {
    const uint16_t stored = static_cast<uint16_t>(r[kAtSumLow] | (r[kAtSumHigh] << 8));
    return stored == CheckWord(r);
}

// Stores the check word, low byte first; the last thing done to an answer.
constexpr void PutCheckWord(Report& r) {
    const uint16_t sum = CheckWord(r);
    r[kAtSumLow] = static_cast<uint8_t>(sum & 0xFF);
    r[kAtSumHigh] = static_cast<uint8_t>(sum >> 8);
}

constexpr uint16_t Place(const Report& r) {
    return static_cast<uint16_t>(r[kAtPlaceLow] | (r[kAtPlaceHigh] << 8));
}

// The verdict in byte 7 of an answer, and what byte 3 says instead of the echo.
inline constexpr uint8_t kAccepted = 0x00;
inline constexpr uint8_t kVerdictRefused = 0xFF;
inline constexpr uint8_t kVerdictRefusedOtherwise = 0xFE;
inline constexpr uint8_t kEchoRefused = 0xFF;     // the frame itself was refused
inline constexpr uint8_t kEchoDeviceAway = 0xAA;  // receiver: its device did not answer
inline constexpr uint8_t kLinkAnswers = 0xFF;     // byte 8 of a link check: device in reach
inline constexpr uint8_t kLinkSilent = 0x00;

// Command codes.
namespace code {
inline constexpr uint8_t kOpenTransfer = 0x01;
inline constexpr uint8_t kCloseTransfer = 0x02;
inline constexpr uint8_t kReadInfo = 0x03;
inline constexpr uint8_t kReadSettings = 0x05;
inline constexpr uint8_t kWriteSettings = 0x06;
inline constexpr uint8_t kReadKeyMatrix = 0x07;
inline constexpr uint8_t kWriteKeys = 0x09;
inline constexpr uint8_t kReadPage = 0x0A;
inline constexpr uint8_t kWritePage = 0x0B;
inline constexpr uint8_t kLiveColours = 0x12;
inline constexpr uint8_t kWriteMacros = 0x15;
inline constexpr uint8_t kWriteShooting = 0x17;
inline constexpr uint8_t kReadStatus = 0x1A;
inline constexpr uint8_t kReadLedSlots = 0x1B;
inline constexpr uint8_t kHostLighting = 0x1C;
inline constexpr uint8_t kWriteFnKeys = 0x27;
inline constexpr uint8_t kWriteThirdKeys = 0x28;
inline constexpr uint8_t kLinkCheck = 0xAA;
}  // namespace code

// The longest piece a link carries: the cable fills a report, the receiver's
// radio takes 24 bytes; shooting patterns always travel in whole reports.
inline constexpr std::size_t kCablePiece = 56;
inline constexpr std::size_t kReceiverPiece = 24;

// The key tables are one block of at most 512 bytes, three bytes a key; the
// LED slots, one byte a key, take a third of it.
inline constexpr std::size_t kKeyBlock = 512;

// What a command does with the device.
enum class Action : uint8_t {
    OpenTransfer,
    CloseTransfer,
    HostLighting,
    LinkCheck,
    Read,
    Write,
};

// How the data of a command is cut into reports.
enum class Pieces : uint8_t {
    None,     // no data
    PerLink,  // the link's piece size
    Whole,    // 56 bytes on either link
    Single,   // one report of up to 56 bytes, never continued
};

struct CommandRule {
    uint8_t code;
    Action action;
    Region region;  // for Read and Write
    Pieces pieces;
    // Changes what the device keeps: the host brackets it with the transfer
    // commands.
    bool bracketed;
};

// clang-format off
inline constexpr std::array<CommandRule, 18> kCommandRules = {{
    {code::kOpenTransfer,    Action::OpenTransfer,  Region::Info,      Pieces::None,    false},
    {code::kCloseTransfer,   Action::CloseTransfer, Region::Info,      Pieces::None,    false},
    {code::kReadInfo,        Action::Read,          Region::Info,      Pieces::PerLink, false},
    {code::kReadSettings,    Action::Read,          Region::Settings,  Pieces::PerLink, false},
    {code::kWriteSettings,   Action::Write,         Region::Settings,  Pieces::PerLink, true},
    {code::kReadKeyMatrix,   Action::Read,          Region::KeyMatrix, Pieces::PerLink, false},
    {code::kWriteKeys,       Action::Write,         Region::KeyTable,  Pieces::PerLink, true},
    {code::kReadPage,        Action::Read,          Region::Paged,     Pieces::PerLink, false},
    {code::kWritePage,       Action::Write,         Region::Paged,     Pieces::PerLink, false},
    {code::kLiveColours,     Action::Write,         Region::LiveFrame, Pieces::PerLink, false},
    {code::kWriteMacros,     Action::Write,         Region::Macro,     Pieces::PerLink, true},
    {code::kWriteShooting,   Action::Write,         Region::Shoot,     Pieces::Whole,   true},
    {code::kReadStatus,      Action::Read,          Region::Status,    Pieces::Single,  false},
    {code::kReadLedSlots,    Action::Read,          Region::LedTable,  Pieces::PerLink, false},
    {code::kHostLighting,    Action::HostLighting,  Region::Info,      Pieces::None,    false},
    {code::kWriteFnKeys,     Action::Write,         Region::KeyTable2, Pieces::PerLink, true},
    {code::kWriteThirdKeys,  Action::Write,         Region::KeyTable3, Pieces::PerLink, true},
    {code::kLinkCheck,       Action::LinkCheck,     Region::Info,      Pieces::None,    false},
}};
// clang-format on

constexpr const CommandRule* RuleOf(uint8_t command) {
    for (const CommandRule& rule : kCommandRules) {
        if (rule.code == command) {
            return &rule;
        }
    }
    return nullptr;
}

// The longest piece of a command on a link.
constexpr std::size_t PieceLimit(Pieces pieces, Link link) {
    switch (pieces) {
        case Pieces::None:
            return 0;
        case Pieces::PerLink:
            return link == Link::Receiver ? kReceiverPiece : kCablePiece;
        case Pieces::Whole:
        case Pieces::Single:
            return kDataRoom;
    }
    return 0;
}

}  // namespace wire
}  // namespace sim
