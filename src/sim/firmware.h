#pragma once

// The firmware side of a device's command collection: it takes one 64-byte
// output report from one of the device's links, checks it as the device does,
// applies it to the device's memory and composes the answer report. A device
// reachable by cable and through its receiver has one firmware and one
// memory; only the link a frame came through differs. Faults can be injected
// to make it misbehave the way real hardware does, and whatever the host did
// wrong is written to a log of violations. Thread-safe: each link's endpoint
// thread feeds it while a test inspects it.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/sync.h"
#include "sim/device_model.h"
#include "sim/firmware_protocol.h"

namespace sim {

enum class Fault {
    NoAnswer,        // the frame is swallowed, nothing comes back
    Rejected,        // answer byte 3 = 0xFF
    StatusError,     // answer byte 7 = 0xFF
    SecondError,     // answer byte 7 = 0xFE
    OutOfReach,      // answer byte 3 = 0xAA (what a receiver says when its device is away)
    WrongEcho,       // answer byte 3 is another command
    ShortReport,     // a 5-byte report
    LongReport,      // an 80-byte report (the answer followed by 16 more bytes)
    GarbageReport,   // 64 bytes of noise, report id 4
    ForeignReport,   // a well-formed answer under another report id
    EchoThenAnswer,  // an unrelated answer first, then the right one
    Unplug,          // the link goes away instead of answering
    LateAnswer,      // the device does its work, but answers only after the host gave up
    SlowAnswer,      // the device does its work and answers after the rule's delay; the
                     // frames that come meanwhile are answered as they come
};

// When an injected fault applies: to frames of one command (or any) on one
// link (or either), after skipping a number of matching frames, for a number
// of frames.
struct FaultRule {
    Fault fault = Fault::NoAnswer;
    std::optional<uint8_t> command;
    int skip = 0;
    int count = 1;
    std::optional<Link> link;
    // How long a SlowAnswer keeps its answer back.
    std::chrono::milliseconds delay{300};
};

// What the firmware does with one report: answer with zero or more input
// reports, possibly unplugging its link first, or hold the answer back.
struct Reply {
    struct Report {
        std::array<uint8_t, 80> bytes{};
        std::size_t length = 0;
        std::span<const uint8_t> View() const { return {bytes.data(), length}; }
    };
    std::array<Report, 2> reports{};
    std::size_t count = 0;
    bool unplug = false;
    // The answer is composed but goes out only after the host stopped waiting.
    bool late = false;
    // The answer is composed but goes out only after this long.
    std::chrono::milliseconds delay{0};
};

struct LoggedFrame {
    wire::Report bytes{};
    std::size_t length = 0;
    bool checksumOk = false;
    Link link = Link::Cable;
    Reply reply;  // what the device answered (a late answer included)
    // When the report arrived.
    std::chrono::steady_clock::time_point at{};

    uint8_t Command() const { return bytes[wire::kAtCode]; }
    uint16_t Offset() const { return wire::Place(bytes); }
    uint8_t Length() const { return bytes[wire::kAtCount]; }
};

// Something the host did that the device does not expect. The first kinds
// are refused; the rest are taken, but a careful host never sends them.
enum class Breach : uint8_t {
    BadCheckWord,          // refused: the check word does not match
    UnknownCommand,        // refused: no such command
    Malformed,             // refused: byte 7, or bytes past the piece, not zero
    PieceTooLong,          // refused: more bytes than the link or the command carries
    OutsideMemory,         // refused: the piece reaches past the area or its block
    TransferAlreadyOpen,   // a transfer was opened again before it was closed
    NoTransferToClose,     // a transfer was closed that was never opened
    WriteOutsideTransfer,  // a write the host brackets arrived outside a transfer
    ShortPieceInside,      // a piece shorter than the link's size was continued
};
std::string_view BreachName(Breach breach);

struct Violation {
    Breach breach;
    Link link;
    uint8_t command;
    uint16_t offset;
    uint8_t length;
    bool operator==(const Violation&) const = default;
};

class Firmware {
public:
    explicit Firmware(DeviceModel model);
    Firmware(const Firmware&) = delete;
    Firmware& operator=(const Firmware&) = delete;

    const DeviceModel& Model() const { return m_model; }
    // The link the model names: its receiver for a receiver model.
    Link HomeLink() const { return m_model.receiver ? Link::Receiver : Link::Cable; }

    // One output report in, the answer out.
    Reply HandleOutputReport(std::span<const uint8_t> report);
    Reply HandleOutputReport(Link link, std::span<const uint8_t> report);

    // Whether the wireless device is in reach of its receiver.
    void SetInReach(bool inReach);
    bool InReach() const;

    void InjectFault(FaultRule rule);
    void ClearFaults();

    // The most recent frames (at most kLogCapacity, oldest first), and how
    // many arrived since the last ClearLog. A devsim left streaming lighting
    // for days must not grow without bound.
    static constexpr std::size_t kLogCapacity = 8192;
    std::vector<LoggedFrame> ReceivedFrames() const;
    std::size_t ReceivedCount() const;
    // What the host did wrong, oldest first (the latest kLogCapacity).
    std::vector<Violation> Violations() const;
    // Empties both logs.
    void ClearLog();

    // Test access to the memory.
    std::vector<uint8_t> ReadRegion(Region region, std::size_t offset, std::size_t length) const;
    void WriteRegion(Region region, std::size_t offset, std::span<const uint8_t> data);
    std::size_t RegionSize(Region region) const;

    // The mouse's own buttons: its memory changes as its firmware changes it,
    // and the event code it reports on its event collection comes back.
    // Another DPI stage of the current slot: 0x11 followed by stage × 16 + slot.
    uint16_t SelectMouseStage(uint8_t stage);
    // Another current slot: 0x10 followed by the slot.
    uint16_t SelectMouseSlot(uint8_t slot);

    bool TransferOpen() const;  // between BeginTransfer and EndTransfer
    bool HostLightingEnabled() const;

private:
    struct Piece {
        uint8_t command = 0;
        uint16_t place = 0;
        uint8_t count = 0;
        bool valid = false;
    };

    std::optional<FaultRule> TakeFault(Link link, uint8_t command) REQUIRES(m_mutex);
    void Compose(Link link, const wire::Report& request, Reply& reply) REQUIRES(m_mutex);
    void ComposeData(Link link, const wire::CommandRule& rule, const wire::Report& request,
                     wire::Report& answer) REQUIRES(m_mutex);
    void ApplyFault(const FaultRule& rule, Link link, const wire::Report& request, Reply& reply)
        REQUIRES(m_mutex);
    void Note(Breach breach, Link link, const wire::Report& request) REQUIRES(m_mutex);
    std::vector<uint8_t>& Memory(Region region) REQUIRES(m_mutex) {
        return m_regions[static_cast<std::size_t>(region)];
    }
    const std::vector<uint8_t>& Memory(Region region) const REQUIRES(m_mutex) {
        return m_regions[static_cast<std::size_t>(region)];
    }

    mutable platform::Mutex m_mutex;
    const DeviceModel m_model;  // read without the lock: it never changes
    std::array<std::vector<uint8_t>, kRegionCount> m_regions GUARDED_BY(m_mutex);
    std::deque<FaultRule> m_faults GUARDED_BY(m_mutex);
    std::deque<LoggedFrame> m_log GUARDED_BY(m_mutex);
    std::deque<Violation> m_violations GUARDED_BY(m_mutex);
    std::array<Piece, kLinkCount> m_lastPiece GUARDED_BY(m_mutex) = {};
    std::size_t m_received GUARDED_BY(m_mutex) = 0;
    bool m_inReach GUARDED_BY(m_mutex) = true;
    bool m_transferOpen GUARDED_BY(m_mutex) = false;
    bool m_hostLighting GUARDED_BY(m_mutex) = false;
};

}  // namespace sim
