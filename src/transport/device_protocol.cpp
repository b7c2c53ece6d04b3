#include "transport/device_protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/trace.h"

namespace transport {

namespace {

namespace fo = frame_offset;

constexpr Millis kCableTimeout{1000};
constexpr Millis kReceiverTimeout{5000};
constexpr Millis kReceiverQuietTimeout{500};
constexpr auto kEndTransferPause = std::chrono::milliseconds(10);
// Late answers dropped before a frame goes out, at most; more means a device
// that keeps talking, and the echo check deals with the rest.
constexpr size_t kStaleReportLimit = 16;
// Offsets travel in 16 bits; a transfer must end inside that space.
constexpr uint32_t kOffsetSpace = 0x10000;

constexpr std::string_view kTraceRequest = "命令";
constexpr std::string_view kTraceAnswer = "返回";

void TraceFrame(std::string_view title, const CommandFrame& frame) {
    platform::Trace(title);
    const std::span<const uint8_t, kFrameSize> all(frame);
    platform::Trace(FormatFrameHalf(all.first<32>()).data());
    platform::Trace(FormatFrameHalf(all.last<32>()).data());
}

// Counts the exchanges in flight, so that one ending does not hide another.
class BusyScope {
public:
    explicit BusyScope(std::atomic<int>& busy) : m_busy(busy) { m_busy.fetch_add(1); }
    ~BusyScope() { m_busy.fetch_sub(1); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<int>& m_busy;
};

// Whether this thread runs exchanges nested in the answer wait of another
// (the interleave's). It holds the I/O lock then, so no other thread's
// exchange can come between; taking a command-level lock after the I/O lock
// would only invert their order.
thread_local bool t_nestedInWait = false;

// Holds a command-level lock when there is one, outside a nested exchange.
class CommandLevelLock {
public:
    explicit CommandLevelLock(platform::CriticalSection* lock)
        : m_lock(t_nestedInWait ? nullptr : lock) {
        if (m_lock != nullptr) {
            m_lock->lock();
        }
    }
    ~CommandLevelLock() {
        if (m_lock != nullptr) {
            m_lock->unlock();
        }
    }
    CommandLevelLock(const CommandLevelLock&) = delete;
    CommandLevelLock& operator=(const CommandLevelLock&) = delete;

private:
    platform::CriticalSection* m_lock;
};

}  // namespace

CDeviceProtocol::~CDeviceProtocol() {
    m_open.store(false);
    // The channels close as members; a waiting read is released by that.
}

void CDeviceProtocol::SetConnectionMode(ConnectionMode mode) {
    const bool receiver = mode == ConnectionMode::Receiver;
    m_receiver.store(receiver);
    m_chunkSize.store(receiver ? kReceiverChunkSize : kCableChunkSize);
}

bool CDeviceProtocol::Connect(ConnectionMode link, std::string_view path) {
    platform::ScopedLock io(m_ioLock);
    if (!ChannelOf(link).Open(path, HidAccess::ReadWrite, HidSharing::Shared))
        return false;
    m_open.store(true);
    SetConnectionMode(link);
    return true;
}

void CDeviceProtocol::Disconnect() {
    // Closing releases an exchange waiting for an answer at once (a channel
    // closes from any thread); taking the lock then waits for it to leave.
    m_open.store(false);
    m_cable.Close();
    m_receiverChannel.Close();
    platform::ScopedLock io(m_ioLock);
}

bool CDeviceProtocol::SwitchTo(ConnectionMode link, std::string_view path) {
    m_open.store(false);
    ChannelOf(link == ConnectionMode::Receiver ? ConnectionMode::Cable : ConnectionMode::Receiver)
        .Close();
    platform::ScopedLock io(m_ioLock);
    if (!ChannelOf(link).Open(path, HidAccess::ReadWrite, HidSharing::Shared))
        return false;
    m_open.store(true);
    SetConnectionMode(link);
    return true;
}

bool CDeviceProtocol::SetBlockSize(unsigned size) {
    if (size > kMaxBlockSize) {
        return false;
    }
    m_blockSize.store(static_cast<uint16_t>(size));
    return true;
}

platform::CriticalSection* CDeviceProtocol::LockFor(LockKind kind) {
    switch (kind) {
        case LockKind::Command:
            return &m_commandLock;
        case LockKind::Lighting:
            return &m_lightingLock;
        case LockKind::None:
            break;
    }
    return nullptr;
}

int CDeviceProtocol::Exchange(std::span<const uint8_t> request, Answer& answer) {
    CommandFrame frame{};
    std::copy_n(request.begin(), std::min(request.size(), kFrameSize), frame.begin());
    return DoExchange(frame, answer, Logging::Logged);
}

int CDeviceProtocol::QuietExchange(std::span<const uint8_t> request, Answer& answer) {
    CommandFrame frame{};
    std::copy_n(request.begin(), std::min(request.size(), kFrameSize), frame.begin());
    return DoExchange(frame, answer, Logging::Quiet);
}

int CDeviceProtocol::DoExchange(const CommandFrame& frame, Answer& answer, Logging logging,
                                Millis answerWait) {
    BusyScope busy(m_busy);
    answer = Answer{};
    if (!m_open.load()) {
        return rc::kNoAnswer;
    }
    const bool logged = logging == Logging::Logged;
    if (logged) {
        TraceFrame(kTraceRequest, frame);
    }
    const bool receiver = m_receiver.load();
    CHidChannel& channel = receiver ? m_receiverChannel : m_cable;
    Millis timeout = receiver ? (logged ? kReceiverTimeout : kReceiverQuietTimeout) : kCableTimeout;
    if (answerWait.count() > 0) {
        timeout = std::min(timeout, answerWait);
    }
    const uint8_t command = frame[fo::kCommand];

    int result = rc::kNoAnswer;
    {
        // Write and answer under one hold of the I/O lock: another thread's
        // exchange cannot slip its frame in between and take this answer.
        platform::ScopedLock io(m_ioLock);
        // Whatever waits already answers a frame whose exchange gave up (an
        // answer that came after its time-out); it must not pass for the
        // answer to this one, which may well echo the same command.
        if (const size_t stale = DropStale(channel); stale > 0 && logged) {
            platform::TraceF("%zu late answers dropped", stale);
        }
        size_t written = 0;
        if (!channel.Write(frame, written, timeout)) {
            return rc::kWriteFailed;
        }
        // One byte more than a frame, so that an over-long report shows itself.
        Report buffer{};
        // At most two reads: one stray report (an answer to an earlier frame
        // that timed out) is skipped. A read that brought nothing ends the
        // exchange: the second read is there to step over a stray answer,
        // not to wait again for a device that is silent, which would double
        // what every unanswered frame costs. The answer then stays the last
        // report that did arrive.
        for (int attempt = 0; attempt < 2; ++attempt) {
            size_t got = 0;
            buffer.fill(0);
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            if (!ReadReport(channel, buffer, got, command, deadline)) {
                result = rc::kNoAnswer;
                break;
            }
            result = rc::kSuccess;
            answer = Answer{};
            if (got > kFrameSize) {
                continue;  // longer than any frame: nothing of it is kept
            }
            std::copy_n(buffer.begin(), got, answer.bytes.begin());
            answer.received = got;
            if (!answer.IsCommandReport()) {
                continue;
            }
            const uint8_t echo = answer.bytes[fo::kCommand];
            if (echo == command || echo == kAnswerRejected) {
                break;  // the answer to this frame (0xFF: the device refused it)
            }
            if (receiver && echo == kAnswerOutOfReach) {
                result = rc::kOutOfReach;
                break;
            }
        }
    }
    if (logged) {
        platform::Trace(kTraceAnswer);
        const std::span<const uint8_t, kFrameSize> all(answer.bytes);
        platform::Trace(FormatFrameHalf(all.first<32>()).data());
        platform::Trace(FormatFrameHalf(all.last<32>()).data());
    }
    return result;
}

bool CDeviceProtocol::KeepForParked(const Report& buffer, size_t got) {
    if (m_parked == nullptr || m_parked->answered || got > kFrameSize || got <= fo::kStatus ||
        buffer[fo::kReportId] != kCommandReportId || buffer[fo::kCommand] != m_parked->command) {
        return false;
    }
    m_parked->report = buffer;
    m_parked->length = got;
    m_parked->answered = true;
    return true;
}

size_t CDeviceProtocol::DropStale(CHidChannel& channel) {
    if (m_parked == nullptr) {
        return channel.DiscardInput(kStaleReportLimit);
    }
    // Nested in an exchange that waits: its answer may be among them.
    size_t dropped = 0;
    Report buffer{};
    size_t got = 0;
    for (size_t seen = 0; seen < kStaleReportLimit && channel.Read(buffer, got, Millis{0});
         ++seen) {
        if (!KeepForParked(buffer, got)) {
            ++dropped;
        }
    }
    return dropped;
}

bool CDeviceProtocol::ReadReport(CHidChannel& channel, Report& buffer, size_t& got, uint8_t command,
                                 std::chrono::steady_clock::time_point deadline) {
    using std::chrono::steady_clock;
    // Only the outermost exchange lets the interleave in; what it sends is
    // never held up by anything of its own.
    IExchangeInterleave* interleave =
        m_parked == nullptr && m_interleave != nullptr && m_interleave->Live() ? m_interleave
                                                                               : nullptr;
    for (;;) {
        if (interleave != nullptr && interleave->Due()) {
            Parked parked{.command = command};
            m_parked = &parked;
            t_nestedInWait = true;
            interleave->RunDue();
            t_nestedInWait = false;
            m_parked = nullptr;
            if (parked.answered) {
                buffer = parked.report;
                got = parked.length;
                return true;
            }
        }
        const auto left = std::chrono::ceil<Millis>(deadline - steady_clock::now());
        const Millis wait = interleave != nullptr ? std::clamp(left, Millis{0}, kInterleaveCheck)
                                                  : std::max(left, Millis{0});
        if (channel.Read(buffer, got, wait)) {
            if (KeepForParked(buffer, got)) {
                continue;
            }
            return true;
        }
        // A closed channel or a device gone does not come back by waiting.
        if (channel.ReadError().code != ETIMEDOUT || steady_clock::now() >= deadline) {
            return false;
        }
    }
}

int CDeviceProtocol::Transfer(const Chunking& how, std::span<const uint8_t> source,
                              std::span<uint8_t> dest, std::size_t total) {
    if (how.chunkSize == 0) {
        return rc::kNoAnswer;
    }
    if (how.base + total > kOffsetSpace) {
        // The offset would wrap and land on other data.
        platform::TraceF("transfer of %zu bytes at %u does not fit 16-bit offsets", total,
                         static_cast<unsigned>(how.base));
        return rc::kNoAnswer;
    }
    const bool reading = !dest.empty();
    Answer answer;
    for (std::size_t offset = 0; offset < total; offset += how.chunkSize) {
        const std::size_t chunk = std::min<std::size_t>(how.chunkSize, total - offset);
        const auto at = static_cast<uint16_t>(how.base + offset);
        const std::span<const uint8_t> payload =
            reading ? std::span<const uint8_t>{} : source.subspan(offset, chunk);
        const CommandFrame frame =
            BuildFrame(how.command, static_cast<uint8_t>(chunk), at, payload);
        int result;
        {
            CommandLevelLock lock(LockFor(how.lock));
            result = DoExchange(frame, answer, how.logging, how.answerWait);
        }
        const int code = CheckAnswer(result, answer, static_cast<uint8_t>(how.command),
                                     reading ? chunk : 0, how.order);
        if (code != rc::kSuccess) {
            return code;
        }
        if (reading) {
            std::copy_n(answer.bytes.begin() + fo::kPayload, chunk,
                        dest.begin() + static_cast<std::ptrdiff_t>(offset));
        }
    }
    return rc::kSuccess;
}

int CDeviceProtocol::SimpleCommand(Command command) {
    const CommandFrame frame = BuildFrame(command);
    Answer answer;
    int result;
    {
        CommandLevelLock lock(&m_commandLock);
        result = DoExchange(frame, answer, Logging::Logged);
    }
    return CheckAnswer(result, answer, static_cast<uint8_t>(command), 0);
}

int CDeviceProtocol::BeginTransfer() {
    return SimpleCommand(Command::BeginTransfer);
}

int CDeviceProtocol::EndTransfer() {
    std::this_thread::sleep_for(kEndTransferPause);
    return SimpleCommand(Command::EndTransfer);
}

int CDeviceProtocol::EnableHostLighting() {
    return SimpleCommand(Command::EnableHostLighting);
}

int CDeviceProtocol::ReadDeviceInfo(std::span<uint8_t, kDeviceInfoBlockSize> out) {
    return Transfer({.command = Command::ReadDeviceInfo, .chunkSize = ChunkSize()}, {}, out,
                    out.size());
}

int CDeviceProtocol::ReadSettings(std::span<uint8_t> out, uint16_t base) {
    if (out.empty()) {
        return rc::kSuccess;
    }
    return Transfer({.command = Command::ReadSettings, .base = base, .chunkSize = ChunkSize()}, {},
                    out, out.size());
}

int CDeviceProtocol::WriteSettings(std::span<const uint8_t> data, uint16_t base) {
    return Transfer({.command = Command::WriteSettings, .base = base, .chunkSize = ChunkSize()},
                    data, {}, data.size());
}

int CDeviceProtocol::ReadKeyTable(std::span<uint8_t> out) {
    const std::size_t total = BlockSize();
    if (out.size() < total) {
        return rc::kNoAnswer;
    }
    if (total == 0) {
        return rc::kSuccess;
    }
    return Transfer({.command = Command::ReadKeyTable, .chunkSize = ChunkSize()}, {}, out, total);
}

int CDeviceProtocol::ReadKeyTableShort(std::span<uint8_t> out) {
    const std::size_t total = BlockSize() / 3;
    if (out.size() < total) {
        return rc::kNoAnswer;
    }
    if (total == 0) {
        return rc::kSuccess;
    }
    return Transfer({.command = Command::ReadKeyTableShort, .chunkSize = ChunkSize()}, {}, out,
                    total);
}

int CDeviceProtocol::WriteKeyTableCommand(Command command, std::span<const uint8_t> data,
                                          int page) {
    if (page != 0) {
        return rc::kBadPage;
    }
    const std::size_t total = BlockSize();
    if (data.size() < total) {
        return rc::kNoAnswer;
    }
    return Transfer({.command = command,
                     .base = static_cast<uint32_t>(page) * kKeyTablePageSize,
                     .chunkSize = ChunkSize()},
                    data, {}, total);
}

int CDeviceProtocol::WriteKeyTable(std::span<const uint8_t> data, int page) {
    return WriteKeyTableCommand(Command::WriteKeyTable, data, page);
}

int CDeviceProtocol::WriteKeyTable2(std::span<const uint8_t> data, int page) {
    return WriteKeyTableCommand(Command::WriteKeyTable2, data, page);
}

int CDeviceProtocol::WriteKeyTable3(std::span<const uint8_t> data, int page) {
    return WriteKeyTableCommand(Command::WriteKeyTable3, data, page);
}

int CDeviceProtocol::ReadPagedBlock(std::span<uint8_t> out, unsigned page, unsigned pageSize) {
    const uint64_t base = uint64_t{page} * pageSize;
    if (base >= kOffsetSpace) {
        return rc::kNoAnswer;
    }
    if (out.empty()) {
        return rc::kSuccess;
    }
    return Transfer({.command = Command::ReadPagedBlock,
                     .base = static_cast<uint32_t>(base),
                     .chunkSize = ChunkSize()},
                    {}, out, out.size());
}

int CDeviceProtocol::WritePagedBlock(std::span<const uint8_t> data, unsigned page,
                                     unsigned pageSize) {
    const uint64_t base = uint64_t{page} * pageSize;
    if (base >= kOffsetSpace) {
        return rc::kNoAnswer;
    }
    return Transfer({.command = Command::WritePagedBlock,
                     .base = static_cast<uint32_t>(base),
                     .chunkSize = ChunkSize(),
                     .lock = LockKind::Lighting},
                    data, {}, data.size());
}

int CDeviceProtocol::StreamLightFrame(std::span<const uint8_t> data) {
    return Transfer({.command = Command::StreamLightFrame,
                     .chunkSize = ChunkSize(),
                     .lock = LockKind::Lighting,
                     .logging = Logging::Quiet,
                     .answerWait = kStreamAnswerWait},
                    data, {}, data.size());
}

int CDeviceProtocol::WriteMacroData(std::span<const uint8_t> data) {
    return Transfer({.command = Command::WriteMacroData, .chunkSize = ChunkSize()}, data, {},
                    data.size());
}

int CDeviceProtocol::WriteShootData(std::span<const uint8_t> data) {
    // The whole image under the command lock: a command of another thread
    // (synchronised lighting writing its settings) between two chunks would
    // land in the middle of the mouse's pattern upload.
    CommandLevelLock whole(&m_commandLock);
    return Transfer({.command = Command::WriteShootData,
                     .chunkSize = kCableChunkSize,
                     .order = CheckOrder::ExchangeFirst},
                    data, {}, data.size());
}

int CDeviceProtocol::ReadStatus(std::span<uint8_t> out, uint16_t offset) {
    if (out.size() > kMaxPayload) {
        return rc::kNoAnswer;  // one frame cannot carry more
    }
    const CommandFrame frame =
        BuildFrame(Command::ReadStatus, static_cast<uint8_t>(out.size()), offset);
    Answer answer;
    int result;
    {
        CommandLevelLock lock(&m_commandLock);
        result = DoExchange(frame, answer, Logging::Logged);
    }
    const int code =
        CheckAnswer(result, answer, static_cast<uint8_t>(Command::ReadStatus), out.size());
    if (code == rc::kSuccess) {
        std::copy_n(answer.bytes.begin() + fo::kPayload, out.size(), out.begin());
    }
    return code;
}

bool CDeviceProtocol::CheckLink() {
    if (!m_receiver.load()) {
        return true;
    }
    const CommandFrame frame = BuildFrame(Command::CheckLink);
    Answer answer;
    int result;
    {
        CommandLevelLock lock(&m_commandLock);
        result = DoExchange(frame, answer, Logging::Logged);
    }
    return CheckAnswer(result, answer, static_cast<uint8_t>(Command::CheckLink), 1) ==
               rc::kSuccess &&
           answer.bytes[fo::kPayload] == kLinkAlive;
}

}  // namespace transport
