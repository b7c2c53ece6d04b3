/*
 * Simulated firmware behind a device's command collection. The constructor sizes every memory
 * region from the model; HandleOutputReport then takes each report under the mutex, lets an
 * injected fault replace or distort the answer, or composes the normal answer, and logs the frame.
 * Compose runs the frame-level checks in a fixed order before dispatching on the command's rule,
 * and ComposeData does reads and writes against one region while tracking each link's last piece.
 * Whatever the host did wrong goes through Note into a bounded violation log, and every test
 * accessor takes the same mutex.
 */
#include "sim/firmware.h"

#include <algorithm>

namespace sim {

namespace {

using wire::Action;
using wire::CommandRule;
using wire::Pieces;
using wire::Report;

// The vector is never shorter than initial, so longer model data is kept whole rather than cut;
// e.g. size 512 with a 300-byte key matrix gives 512 bytes, the last 212 zero.
std::vector<uint8_t> Filled(std::size_t size, std::span<const uint8_t> initial) {
    std::vector<uint8_t> v(std::max(size, initial.size()), 0);
    std::copy(initial.begin(), initial.end(), v.begin());
    return v;
}

// An answer starts as the request's header: report id, the echo of the
// command, the piece's length and place; verdict accepted, no data.
Report StartAnswer(const Report& request) {
    // Zero-initialised, so the data room stays zero unless a read fills it; callers overwrite the
    // echo or verdict to refuse.
    Report answer{};
    answer[wire::kAtReportId] = wire::kReportId;
    answer[wire::kAtCode] = request[wire::kAtCode];
    answer[wire::kAtCount] = request[wire::kAtCount];
    answer[wire::kAtPlaceLow] = request[wire::kAtPlaceLow];
    answer[wire::kAtPlaceHigh] = request[wire::kAtPlaceHigh];
    answer[wire::kAtState] = wire::kAccepted;
    return answer;
}

// The check word is stored last, so any byte changed after sealing needs another Seal. The 16
// bytes past the 64-byte answer are zeroed so a later LongReport starts from a known buffer.
void Seal(const Report& answer, Reply::Report& out) {
    Report sealed = answer;
    wire::PutCheckWord(sealed);
    out.bytes.fill(0);
    std::copy(sealed.begin(), sealed.end(), out.bytes.begin());
    out.length = wire::kReportSize;
}

// From 64 the range is empty and the result is true; ComposeData only passes at most 8 + 56
// because the piece length is checked first.
bool AllZero(const Report& r, std::size_t from) {
    return std::all_of(r.begin() + static_cast<std::ptrdiff_t>(from), r.end(),
                       [](uint8_t b) { return b == 0; });
}

}  // namespace

std::string_view BreachName(Breach breach) {
    switch (breach) {
        case Breach::BadCheckWord:
            return "bad check word";
        case Breach::UnknownCommand:
            return "unknown command";
        case Breach::Malformed:
            return "malformed frame";
        case Breach::PieceTooLong:
            return "piece too long";
        case Breach::OutsideMemory:
            return "outside memory";
        case Breach::TransferAlreadyOpen:
            return "transfer opened twice";
        case Breach::NoTransferToClose:
            return "no transfer to close";
        case Breach::WriteOutsideTransfer:
            return "write outside a transfer";
        case Breach::ShortPieceInside:
            return "short piece continued";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// The key layers share one block of at most 512 bytes: the normal layer starts as a copy of the
// default matrix, the Fn and third layers as zeros, and the LED table gets a third of the block
// (512 / 3 = 170 bytes). Macro memory is info byte 6 times 128.
Firmware::Firmware(DeviceModel model) : m_model(std::move(model)) {
    const MemoryLayout& l = m_model.layout;
    const std::size_t block = std::min(l.keyTable, wire::kKeyBlock);
    Memory(Region::Info) = Filled(kDeviceInfoSize, m_model.info);
    Memory(Region::Settings) = Filled(l.settings, m_model.settings);
    Memory(Region::KeyMatrix) = Filled(block, m_model.keyMatrix);
    Memory(Region::KeyTable) = Filled(block, m_model.keyMatrix);
    Memory(Region::KeyTable2) = Filled(block, {});
    Memory(Region::KeyTable3) = Filled(block, {});
    Memory(Region::LedTable) = Filled(block / 3, m_model.ledTable);
    Memory(Region::Paged) = Filled(l.pagedBlocks, {});
    Memory(Region::LiveFrame) = Filled(l.liveFrame, {});
    Memory(Region::Macro) = Filled(m_model.MacroCapacity(), {});
    Memory(Region::Shoot) = Filled(l.shootData, {});
    Memory(Region::Status) = Filled(l.status, m_model.status);
}

Reply Firmware::HandleOutputReport(std::span<const uint8_t> report) {
    // Frames without a link are taken as arriving on the model's own link.
    return HandleOutputReport(HomeLink(), report);
}

Reply Firmware::HandleOutputReport(Link link, std::span<const uint8_t> report) {
    Reply reply;
    Report request{};
    // A report shorter than 64 bytes leaves the rest of request zero; it is still logged below but
    // never handled.
    std::copy_n(report.begin(), std::min(report.size(), wire::kReportSize), request.begin());

    platform::ScopedLock lock(m_mutex);
    // Counts every report, including ones that are not frames and so get an empty reply.
    ++m_received;
    // Only whole reports of the command collection are frames.
    if (report.size() >= wire::kReportSize && request[wire::kAtReportId] == wire::kReportId) {
        // Faults are taken before any check, so a fault can stand in for what would otherwise be a
        // refusal.
        if (const std::optional<FaultRule> fault = TakeFault(link, request[wire::kAtCode])) {
            ApplyFault(*fault, link, request, reply);
        } else {
            Compose(link, request, reply);
        }
    }
    // Dropping the oldest entry keeps the log at kLogCapacity; the logged reply includes late and
    // delayed answers, since they are composed already.
    if (m_log.size() == kLogCapacity) {
        m_log.pop_front();
    }
    m_log.push_back({request, report.size(), wire::CheckWordHolds(request), link, reply,
                     std::chrono::steady_clock::now()});
    return reply;
}

void Firmware::Note(Breach breach, Link link, const Report& request) {
    if (m_violations.size() == kLogCapacity) {
        m_violations.pop_front();
    }
    // Offset and length are recorded as the frame gave them, even when the breach was that they
    // are out of range.
    m_violations.push_back(
        {breach, link, request[wire::kAtCode], wire::Place(request), request[wire::kAtCount]});
}

// The order of the checks decides the answer: a bad check word refuses even a link check; on the
// receiver the link check is answered before the reach test, and an unreachable device gets the
// away echo with nothing noted. For data-less commands every byte from the count onward must be
// zero. Breaches in the switch are noted but the frame is still accepted.
void Firmware::Compose(Link link, const Report& request, Reply& reply) {
    Report answer = StartAnswer(request);
    const uint8_t command = request[wire::kAtCode];
    const CommandRule* rule = wire::RuleOf(command);

    if (!wire::CheckWordHolds(request)) {
        Note(Breach::BadCheckWord, link, request);
        answer[wire::kAtCode] = wire::kEchoRefused;
    } else if (link == Link::Receiver && command == wire::code::kLinkCheck) {
        // The receiver answers this itself, whether or not its device is there.
        answer[wire::kAtData] = m_inReach ? wire::kLinkAnswers : wire::kLinkSilent;
    } else if (link == Link::Receiver && !m_inReach) {
        answer[wire::kAtCode] = wire::kEchoDeviceAway;
    } else if (rule == nullptr) {
        Note(Breach::UnknownCommand, link, request);
        answer[wire::kAtCode] = wire::kEchoRefused;
    } else if (request[wire::kAtState] != 0 ||
               (rule->pieces == Pieces::None && !AllZero(request, wire::kAtCount))) {
        Note(Breach::Malformed, link, request);
        answer[wire::kAtCode] = wire::kEchoRefused;
    } else {
        switch (rule->action) {
            case Action::OpenTransfer:
                if (m_transferOpen) {
                    Note(Breach::TransferAlreadyOpen, link, request);
                }
                m_transferOpen = true;
                break;
            case Action::CloseTransfer:
                if (!m_transferOpen) {
                    Note(Breach::NoTransferToClose, link, request);
                }
                m_transferOpen = false;
                break;
            case Action::HostLighting:
                m_hostLighting = true;
                break;
            case Action::LinkCheck:
                // Only cable frames get here; the receiver's link check is answered above.
                answer[wire::kAtData] = wire::kLinkAnswers;  // a cable is always linked
                break;
            case Action::Read:
            case Action::Write:
                ComposeData(link, *rule, request, answer);
                break;
        }
    }
    // Compose adds exactly one report per call.
    Seal(answer, reply.reports[reply.count++]);
}

// Refusals come first and leave memory untouched; the later breaches are only noted. E.g. on the
// receiver a PerLink piece of 30 bytes exceeds 24 and is refused with verdict 0xFF.
void Firmware::ComposeData(Link link, const CommandRule& rule, const Report& request,
                           Report& answer) {
    const std::size_t count = request[wire::kAtCount];
    const std::size_t place = wire::Place(request);
    const bool writing = rule.action == Action::Write;
    if (count > wire::PieceLimit(rule.pieces, link)) {
        Note(Breach::PieceTooLong, link, request);
        answer[wire::kAtState] = wire::kVerdictRefused;
        return;
    }
    // Past the piece (all of the data room for a read) the frame is zeros.
    if (!AllZero(request, wire::kAtData + (writing ? count : 0))) {
        Note(Breach::Malformed, link, request);
        answer[wire::kAtCode] = wire::kEchoRefused;
        return;
    }
    std::vector<uint8_t>& memory = Memory(rule.region);
    // E.g. the 64-byte status area with place 60 and count 8 reaches 68 and is refused; place is
    // at most 65535, so the sum cannot overflow.
    if (place + count > memory.size()) {
        Note(Breach::OutsideMemory, link, request);
        answer[wire::kAtState] = wire::kVerdictRefused;
        return;
    }
    if (writing && rule.bracketed && !m_transferOpen) {
        Note(Breach::WriteOutsideTransfer, link, request);
    }
    // Tracked per link and only for accepted pieces, reads included. E.g. on cable a 40-byte piece
    // at 0 followed by one of the same command at 40 is noted, since only a transfer's last piece
    // may be short.
    if (rule.pieces != Pieces::Single) {
        // Pieces of one transfer follow each other; only the last may be short.
        Piece& last = m_lastPiece[static_cast<std::size_t>(link)];
        if (last.valid && last.command == rule.code && place == last.place + last.count &&
            last.count < wire::PieceLimit(rule.pieces, link)) {
            Note(Breach::ShortPieceInside, link, request);
        }
        last = {rule.code, static_cast<uint16_t>(place), static_cast<uint8_t>(count), true};
    }
    const auto at = static_cast<std::ptrdiff_t>(place);
    if (writing) {
        // The answer's data room stays zero past count bytes on a read.
        std::copy_n(request.begin() + wire::kAtData, count, memory.begin() + at);
    } else {
        std::copy_n(memory.begin() + at, count, answer.begin() + wire::kAtData);
    }
}

// The first group returns without composing, so memory, transfer state and the violation log stay
// untouched; NoAnswer gives an empty reply and Unplug one with no reports. Every other fault
// composes normally first, then distorts the first report.
void Firmware::ApplyFault(const FaultRule& rule, Link link, const Report& request, Reply& reply) {
    const Fault fault = rule.fault;
    switch (fault) {
        case Fault::NoAnswer:
            return;
        case Fault::Unplug:
            reply.unplug = true;
            return;
        case Fault::Rejected:
        case Fault::StatusError:
        case Fault::SecondError:
        case Fault::OutOfReach: {
            Report answer = StartAnswer(request);
            if (fault == Fault::Rejected)
                answer[wire::kAtCode] = wire::kEchoRefused;
            if (fault == Fault::StatusError)
                answer[wire::kAtState] = wire::kVerdictRefused;
            if (fault == Fault::SecondError)
                answer[wire::kAtState] = wire::kVerdictRefusedOtherwise;
            if (fault == Fault::OutOfReach)
                answer[wire::kAtCode] = wire::kEchoDeviceAway;
            Seal(answer, reply.reports[reply.count++]);
            return;
        }
        default:
            break;
    }
    // The device did its work but its answer went wrong on the way.
    Compose(link, request, reply);
    // Compose always fills reports[0], so out is the real answer.
    Reply::Report& out = reply.reports[0];
    // Resealing keeps the check word valid for the altered echo; the faults that skip it send a
    // wrong sum (garbage), bytes outside the sum (foreign id), or a cut or padded report.
    auto reseal = [&out] {
        Report r{};
        std::copy_n(out.bytes.begin(), wire::kReportSize, r.begin());
        Seal(r, out);
    };
    switch (fault) {
        case Fault::WrongEcho:
            // Flipping bit 6 always gives a different code, e.g. 0x05 becomes 0x45.
            out.bytes[wire::kAtCode] = static_cast<uint8_t>(request[wire::kAtCode] ^ 0x40);
            reseal();
            break;
        case Fault::ShortReport:
            out.length = 5;
            break;
        case Fault::LongReport:
            // Bytes 64..79 become 0xEE, so the answer is followed by 16 extra bytes.
            std::fill(out.bytes.begin() + wire::kReportSize, out.bytes.end(), 0xEE);
            out.length = out.bytes.size();
            break;
        case Fault::GarbageReport: {
            // Xorshift seeded from the command, so one command always gets the same noise; bytes
            // 1..63 are overwritten and the report id is restored afterwards.
            uint32_t x = 0x9E3779B9u ^ request[wire::kAtCode];
            for (std::size_t i = 1; i < wire::kReportSize; ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                out.bytes[i] = static_cast<uint8_t>(x);
            }
            // Noise that happens to look like an echo would be indistinguishable
            // from an answer; keep it recognisably foreign.
            if (out.bytes[wire::kAtCode] == request[wire::kAtCode]) {
                out.bytes[wire::kAtCode] ^= 0x5A;
            }
            out.bytes[wire::kAtReportId] = wire::kReportId;
            break;
        }
        case Fault::ForeignReport:
            out.bytes[wire::kAtReportId] = 0x03;
            break;
        case Fault::EchoThenAnswer: {
            // The correct answer moves to slot 1; slot 0 is then made to echo a command other than
            // the request's, open transfer when the request was the status read.
            reply.reports[1] = out;
            reply.count = 2;
            out.bytes[wire::kAtCode] = request[wire::kAtCode] == wire::code::kReadStatus
                                           ? wire::code::kOpenTransfer
                                           : wire::code::kReadStatus;
            reseal();
            break;
        }
        case Fault::LateAnswer:
            // Only a flag; the work and the answer are already done.
            reply.late = true;
            break;
        case Fault::SlowAnswer:
            reply.delay = rule.delay;
            break;
        default:
            break;
    }
}

// The first matching rule in injection order decides; an unset command or link matches anything.
// While a rule still has skips, a matching frame spends one and gets no fault, and later rules are
// not tried. A rule injected with count 0 still fires once before it is erased.
std::optional<FaultRule> Firmware::TakeFault(Link link, uint8_t command) {
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if ((it->command && *it->command != command) || (it->link && *it->link != link)) {
            continue;
        }
        if (it->skip > 0) {
            --it->skip;
            return std::nullopt;
        }
        // Copied before the erase, which would invalidate it.
        const FaultRule fault = *it;
        if (--it->count <= 0) {
            m_faults.erase(it);
        }
        return fault;
    }
    return std::nullopt;
}

void Firmware::SetInReach(bool inReach) {
    platform::ScopedLock lock(m_mutex);
    m_inReach = inReach;
}

bool Firmware::InReach() const {
    platform::ScopedLock lock(m_mutex);
    return m_inReach;
}

void Firmware::InjectFault(FaultRule rule) {
    platform::ScopedLock lock(m_mutex);
    m_faults.push_back(rule);
}

void Firmware::ClearFaults() {
    platform::ScopedLock lock(m_mutex);
    m_faults.clear();
}

std::vector<LoggedFrame> Firmware::ReceivedFrames() const {
    platform::ScopedLock lock(m_mutex);
    return {m_log.begin(), m_log.end()};
}

std::size_t Firmware::ReceivedCount() const {
    platform::ScopedLock lock(m_mutex);
    return m_received;
}

std::vector<Violation> Firmware::Violations() const {
    platform::ScopedLock lock(m_mutex);
    return {m_violations.begin(), m_violations.end()};
}

// Memory, injected faults and transfer and lighting state are kept; the piece tracking is reset so
// a new test starts without a previous piece.
void Firmware::ClearLog() {
    platform::ScopedLock lock(m_mutex);
    m_log.clear();
    m_violations.clear();
    m_lastPiece = {};
    m_received = 0;
}

std::vector<uint8_t> Firmware::ReadRegion(Region region, std::size_t offset,
                                          std::size_t length) const {
    platform::ScopedLock lock(m_mutex);
    const std::vector<uint8_t>& mem = Memory(region);
    if (offset >= mem.size()) {
        return {};
    }
    // E.g. offset 60 and length 10 on 64 bytes give 4 bytes; an offset at or past the end gives
    // none.
    length = std::min(length, mem.size() - offset);
    return {mem.begin() + static_cast<std::ptrdiff_t>(offset),
            mem.begin() + static_cast<std::ptrdiff_t>(offset + length)};
}

void Firmware::WriteRegion(Region region, std::size_t offset, std::span<const uint8_t> data) {
    platform::ScopedLock lock(m_mutex);
    std::vector<uint8_t>& mem = Memory(region);
    if (offset >= mem.size()) {
        return;
    }
    // Data past the end of the region is dropped silently.
    const std::size_t n = std::min(data.size(), mem.size() - offset);
    std::copy_n(data.begin(), n, mem.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::size_t Firmware::RegionSize(Region region) const {
    platform::ScopedLock lock(m_mutex);
    return Memory(region).size();
}

uint16_t Firmware::SelectMouseStage(uint8_t stage) {
    platform::ScopedLock lock(m_mutex);
    std::vector<uint8_t>& settings = Memory(Region::Settings);
    // The current slot is the low nibble of settings byte 0.
    const uint8_t slot = static_cast<uint8_t>(settings[0] & 0x0F);
    // E.g. slot 2 puts the stage at 2 × 128 + 12 = 268; a slot past the settings area changes
    // nothing, but the event code is still returned.
    const std::size_t at = slot * mouse_block::kStride + mouse_block::kActiveStage;
    if (at < settings.size()) {
        settings[at] = stage;
    }
    // The stage is stored whole but only its low nibble is reported; stage 3 in slot 2 gives
    // 0x1132.
    return static_cast<uint16_t>(0x1100 | ((stage & 0x0F) << 4) | slot);
}

uint16_t Firmware::SelectMouseSlot(uint8_t slot) {
    platform::ScopedLock lock(m_mutex);
    // Overwrites all of byte 0 with the masked slot; slot 3 yields event 0x1003.
    Memory(Region::Settings)[0] = static_cast<uint8_t>(slot & 0x0F);
    return static_cast<uint16_t>(0x1000 | (slot & 0x0F));
}

bool Firmware::TransferOpen() const {
    platform::ScopedLock lock(m_mutex);
    return m_transferOpen;
}

bool Firmware::HostLightingEnabled() const {
    platform::ScopedLock lock(m_mutex);
    return m_hostLighting;
}

}  // namespace sim
