#pragma once

// CDeviceProtocol: the 64-byte command frame protocol of one device. It owns
// the two channels a device can be reached through (its own cable, or the
// 2.4 GHz receiver standing in for it), builds and checks frames, splits long
// transfers into chunks, serialises the threads that share the device and
// turns the device's answers into return codes (transport::rc).
//
// Locks: every command holds its command-level lock (the command lock, or the
// lighting lock for lighting data) around each frame exchange, and the
// exchange holds the I/O lock around its write and reads. The order is always
// command-level lock, then I/O lock; an exchange nested in another's answer
// wait (below) already holds the I/O lock and takes no command-level lock.
// Connect, Disconnect and SwitchTo take the I/O lock while they open or close
// a channel.
//
// Interleaving: a device that takes the host's lighting frames drops out of
// host lighting when none comes for a while, so a frame must not wait behind
// an exchange whose answer is slow or never comes. With an interleave
// installed, an exchange waiting for its answer lets the interleave send
// what is due (its exchanges run nested, on the same thread) and then waits
// on; an answer to the waiting frame that arrives meanwhile is kept for it.
// Answers are told apart by their echo of the command.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/sync.h"
#include "transport/command_frame.h"
#include "transport/hid_channel.h"

namespace transport {

inline constexpr std::size_t kDeviceInfoBlockSize = 34;
inline constexpr uint16_t kDefaultBlockSize = 512;
inline constexpr uint16_t kMaxBlockSize = 512;
inline constexpr uint8_t kCableChunkSize = 56;
inline constexpr uint8_t kReceiverChunkSize = 24;
inline constexpr unsigned kKeyTablePageSize = 512;

enum class ConnectionMode : int { Cable = 1, Receiver = 2 };

// How long a live lighting chunk waits for its answer: a device that has not
// answered by then is not helped by waiting, and the next frame would be late.
inline constexpr platform::Millis kStreamAnswerWait{100};

// Traffic that goes out while an exchange waits for its answer (see above).
// Called on the thread that exchanges; with one installed, exchanges come
// from that one thread.
class IExchangeInterleave {
public:
    virtual ~IExchangeInterleave() = default;
    // Whether traffic may come due while an exchange waits (a waiting
    // exchange then looks every kInterleaveCheck).
    virtual bool Live() = 0;
    // Whether something waits to go out now.
    virtual bool Due() = 0;
    // Sends it, through the same protocol.
    virtual void RunDue() = 0;
};
// How often a waiting exchange asks the interleave.
inline constexpr platform::Millis kInterleaveCheck{5};

class CDeviceProtocol {
public:
    CDeviceProtocol() = default;
    ~CDeviceProtocol();
    CDeviceProtocol(const CDeviceProtocol&) = delete;
    CDeviceProtocol& operator=(const CDeviceProtocol&) = delete;

    // --- Links ---
    // Opens the link's channel on `path` and makes it the one in use; false
    // (and the protocol left as it was) when the channel cannot be opened.
    bool Connect(ConnectionMode link, std::string_view path);
    // Closes both channels; every exchange returns 0 from now on.
    void Disconnect();
    // Moves to the other link: closes the channel in use and opens `link`'s
    // on `path`. False when that fails, and the protocol is then closed.
    bool SwitchTo(ConnectionMode link, std::string_view path);

    CHidChannel& CableChannel() { return m_cable; }  // the device's own command collection
    CHidChannel& ReceiverChannel() { return m_receiverChannel; }  // the receiver's
    CHidChannel& ChannelOf(ConnectionMode link) {
        return link == ConnectionMode::Receiver ? m_receiverChannel : m_cable;
    }
    platform::CriticalSection& IoLock() { return m_ioLock; }
    platform::CriticalSection& CommandLock() { return m_commandLock; }
    platform::CriticalSection& LightingLock() { return m_lightingLock; }

    // While clear, every exchange returns 0 at once without touching the device.
    void SetOpen(bool open) { m_open.store(open); }
    bool IsOpen() const { return m_open.load(); }

    // The receiver takes 24-byte chunks, the cable 56-byte ones.
    void SetConnectionMode(ConnectionMode mode);
    bool IsReceiver() const { return m_receiver.load(); }
    ConnectionMode Mode() const {
        return IsReceiver() ? ConnectionMode::Receiver : ConnectionMode::Cable;
    }
    uint8_t ChunkSize() const { return m_chunkSize.load(); }

    // 0..512; a larger size is refused and the old one stays.
    bool SetBlockSize(unsigned size);
    uint16_t BlockSize() const { return m_blockSize.load(); }

    // True while some exchange is in progress.
    bool IsBusy() const { return m_busy.load() > 0; }

    // Installs (or with null removes) the interleave; not while exchanging.
    void SetInterleave(IExchangeInterleave* interleave) {
        platform::ScopedLock io(m_ioLock);
        m_interleave = interleave;
    }

    // --- One frame each way ---
    // Sends `request` (padded to 64 bytes with zeros) and reads the answer.
    // The logged form writes the frames to the trace; the quiet one does not
    // and waits less on the receiver. 1 when a report arrived, 0 when none
    // did (or the protocol is not open), -1 when the write failed, -101 when
    // the receiver says its device is out of reach.
    int Exchange(std::span<const uint8_t> request, Answer& answer);
    int QuietExchange(std::span<const uint8_t> request, Answer& answer);

    // --- The commands (return codes of transport::rc) ---
    int BeginTransfer();
    int EndTransfer();  // waits 10 ms first, letting the device finish the previous write
    int ReadDeviceInfo(std::span<uint8_t, kDeviceInfoBlockSize> out);
    int ReadSettings(std::span<uint8_t> out, uint16_t base);
    int WriteSettings(std::span<const uint8_t> data, uint16_t base);
    // Block-size bytes; `out` or `data` must hold at least that many.
    int ReadKeyTable(std::span<uint8_t> out);
    int WriteKeyTable(std::span<const uint8_t> data, int page);   // page 0 only, else -201
    int WriteKeyTable2(std::span<const uint8_t> data, int page);  // Fn layer
    int WriteKeyTable3(std::span<const uint8_t> data, int page);
    // Block-size / 3 bytes.
    int ReadKeyTableShort(std::span<uint8_t> out);
    int ReadPagedBlock(std::span<uint8_t> out, unsigned page, unsigned pageSize);
    int WritePagedBlock(std::span<const uint8_t> data, unsigned page, unsigned pageSize);
    // Live lighting: quiet, under the lighting lock; each chunk waits at most
    // kStreamAnswerWait for its answer.
    int StreamLightFrame(std::span<const uint8_t> data);
    int WriteMacroData(std::span<const uint8_t> data);
    // 56-byte chunks on either connection, all of them under one hold of the
    // command lock.
    int WriteShootData(std::span<const uint8_t> data);
    // One frame: up to 56 bytes from `offset`.
    int ReadStatus(std::span<uint8_t> out, uint16_t offset);
    int EnableHostLighting();
    // Whether the wireless device answers through the receiver; always true on the cable.
    bool CheckLink();

private:
    enum class LockKind { Command, Lighting, None };
    enum class Logging { Logged, Quiet };

    struct Chunking {
        Command command{};
        uint32_t base = 0;
        uint8_t chunkSize = 0;
        LockKind lock = LockKind::Command;
        Logging logging = Logging::Logged;
        CheckOrder order = CheckOrder::AnswerFirst;
        // Zero: the link's own time-out.
        Millis answerWait{0};
    };
    using Report = std::array<uint8_t, kFrameSize + 1>;
    // The frame an exchange waits for while the interleave sends: its
    // command, and its answer once one came in a nested exchange's read.
    struct Parked {
        uint8_t command = 0;
        bool answered = false;
        Report report{};
        size_t length = 0;
    };

    int DoExchange(const CommandFrame& frame, Answer& answer, Logging logging,
                   Millis answerWait = Millis{0});
    // One report for the frame of `command` before the deadline; false when
    // none came (time-out, closed channel, device gone). A nested exchange
    // keeps the parked frame's answers for it.
    bool ReadReport(CHidChannel& channel, Report& buffer, size_t& got, uint8_t command,
                    std::chrono::steady_clock::time_point deadline) REQUIRES(m_ioLock);
    // Keeps a report for the parked frame when it is its answer.
    bool KeepForParked(const Report& buffer, size_t got) REQUIRES(m_ioLock);
    // Drops answers waiting from exchanges that gave up (keeping the parked
    // frame's); how many went.
    size_t DropStale(CHidChannel& channel) REQUIRES(m_ioLock);
    int Transfer(const Chunking& how, std::span<const uint8_t> source, std::span<uint8_t> dest,
                 std::size_t total);
    int SimpleCommand(Command command);
    int WriteKeyTableCommand(Command command, std::span<const uint8_t> data, int page);
    platform::CriticalSection* LockFor(LockKind kind);

    CHidChannel m_cable;
    CHidChannel m_receiverChannel;
    platform::CriticalSection m_ioLock;
    platform::CriticalSection m_commandLock;
    platform::CriticalSection m_lightingLock;
    std::atomic<uint16_t> m_blockSize{kDefaultBlockSize};
    std::atomic<int> m_busy{0};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_receiver{false};
    std::atomic<uint8_t> m_chunkSize{kReceiverChunkSize};
    // The exchanging thread's own.
    IExchangeInterleave* m_interleave GUARDED_BY(m_ioLock) = nullptr;
    Parked* m_parked GUARDED_BY(m_ioLock) = nullptr;
};

}  // namespace transport
