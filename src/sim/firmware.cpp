#include "sim/firmware.h"

#include <algorithm>

namespace sim {

namespace {

using wire::Action;
using wire::CommandRule;
using wire::Report;

std::vector<uint8_t> Filled(std::size_t size, std::span<const uint8_t> initial) {
    std::vector<uint8_t> v(std::max(size, initial.size()), 0);
    std::copy(initial.begin(), initial.end(), v.begin());
    return v;
}

// An answer starts as the request's header: report id, the echo of the
// command, the piece's length and place; verdict accepted, no data.
Report StartAnswer(const Report& request) {
    Report answer{};
    answer[wire::kAtReportId] = wire::kReportId;
    answer[wire::kAtCode] = request[wire::kAtCode];
    answer[wire::kAtCount] = request[wire::kAtCount];
    answer[wire::kAtPlaceLow] = request[wire::kAtPlaceLow];
    answer[wire::kAtPlaceHigh] = request[wire::kAtPlaceHigh];
    answer[wire::kAtState] = wire::kAccepted;
    return answer;
}

void Seal(const Report& answer, Reply::Report& out) {
    Report sealed = answer;
    wire::PutCheckWord(sealed);
    out.bytes.fill(0);
    std::copy(sealed.begin(), sealed.end(), out.bytes.begin());
    out.length = wire::kReportSize;
}

}  // namespace

Firmware::Firmware(DeviceModel model) : m_model(std::move(model)) {
    const MemoryLayout& l = m_model.layout;
    Memory(Region::Info) = Filled(kDeviceInfoSize, m_model.info);
    Memory(Region::Settings) = Filled(l.settings, m_model.settings);
    Memory(Region::KeyMatrix) = Filled(l.keyTable, m_model.keyMatrix);
    Memory(Region::KeyTable) = Filled(l.keyTable, m_model.keyMatrix);
    Memory(Region::KeyTable2) = Filled(l.keyTable, {});
    Memory(Region::KeyTable3) = Filled(l.keyTable, {});
    Memory(Region::LedTable) = Filled(l.keyTable, m_model.ledTable);
    Memory(Region::Paged) = Filled(l.pagedBlocks, {});
    Memory(Region::LiveFrame) = Filled(l.liveFrame, {});
    Memory(Region::Macro) = Filled(m_model.MacroCapacity(), {});
    Memory(Region::Shoot) = Filled(l.shootData, {});
    Memory(Region::Status) = Filled(l.status, m_model.status);
}

Reply Firmware::HandleOutputReport(std::span<const uint8_t> report) {
    Reply reply;
    Report request{};
    std::copy_n(report.begin(), std::min(report.size(), wire::kReportSize), request.begin());

    std::lock_guard lock(m_mutex);
    if (m_log.size() == kLogCapacity) {
        m_log.pop_front();
    }
    m_log.push_back({request, report.size(), wire::CheckWordHolds(request)});
    ++m_received;
    // Only whole reports of the command collection are frames.
    if (report.size() < wire::kReportSize || request[wire::kAtReportId] != wire::kReportId) {
        return reply;
    }
    if (const std::optional<Fault> fault = TakeFault(request[wire::kAtCode])) {
        ApplyFault(*fault, request, reply);
        return reply;
    }
    Compose(request, reply);
    return reply;
}

void Firmware::Compose(const Report& request, Reply& reply) {
    Report answer = StartAnswer(request);
    const uint8_t command = request[wire::kAtCode];
    const CommandRule* rule = wire::RuleOf(command);

    if (!wire::CheckWordHolds(request)) {
        answer[wire::kAtCode] = wire::kEchoRefused;
    } else if (m_model.receiver && command == wire::code::kLinkCheck) {
        // The receiver answers this itself, whether or not its device is there.
        answer[wire::kAtData] = m_inReach ? wire::kLinkAnswers : wire::kLinkSilent;
    } else if (m_model.receiver && !m_inReach) {
        answer[wire::kAtCode] = wire::kEchoDeviceAway;
    } else if (rule == nullptr) {
        answer[wire::kAtCode] = wire::kEchoRefused;
    } else {
        switch (rule->action) {
            case Action::OpenTransfer:
                m_transferOpen = true;
                break;
            case Action::CloseTransfer:
                m_transferOpen = false;
                break;
            case Action::HostLighting:
                m_hostLighting = true;
                break;
            case Action::LinkCheck:
                answer[wire::kAtData] = wire::kLinkAnswers;  // a cable is always linked
                break;
            case Action::Read:
            case Action::Write:
                ComposeData(*rule, request, answer);
                break;
        }
    }
    Seal(answer, reply.reports[reply.count++]);
}

void Firmware::ComposeData(const CommandRule& rule, const Report& request, Report& answer) {
    const std::size_t count = request[wire::kAtCount];
    const std::size_t place = wire::Place(request);
    std::vector<uint8_t>& memory = Memory(rule.region);
    if (count > wire::kDataRoom || place + count > memory.size()) {
        answer[wire::kAtState] = wire::kVerdictRefused;
        return;
    }
    const auto at = static_cast<std::ptrdiff_t>(place);
    if (rule.action == Action::Write) {
        std::copy_n(request.begin() + wire::kAtData, count, memory.begin() + at);
    } else {
        std::copy_n(memory.begin() + at, count, answer.begin() + wire::kAtData);
    }
}

void Firmware::ApplyFault(Fault fault, const Report& request, Reply& reply) {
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
    Compose(request, reply);
    Reply::Report& out = reply.reports[0];
    auto reseal = [&out] {
        Report r{};
        std::copy_n(out.bytes.begin(), wire::kReportSize, r.begin());
        Seal(r, out);
    };
    switch (fault) {
        case Fault::WrongEcho:
            out.bytes[wire::kAtCode] = static_cast<uint8_t>(request[wire::kAtCode] ^ 0x40);
            reseal();
            break;
        case Fault::ShortReport:
            out.length = 5;
            break;
        case Fault::LongReport:
            std::fill(out.bytes.begin() + wire::kReportSize, out.bytes.end(), 0xEE);
            out.length = out.bytes.size();
            break;
        case Fault::GarbageReport: {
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
            reply.reports[1] = out;
            reply.count = 2;
            out.bytes[wire::kAtCode] = request[wire::kAtCode] == wire::code::kReadStatus
                                           ? wire::code::kOpenTransfer
                                           : wire::code::kReadStatus;
            reseal();
            break;
        }
        default:
            break;
    }
}

std::optional<Fault> Firmware::TakeFault(uint8_t command) {
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->command && *it->command != command) {
            continue;
        }
        if (it->skip > 0) {
            --it->skip;
            return std::nullopt;
        }
        const Fault fault = it->fault;
        if (--it->count <= 0) {
            m_faults.erase(it);
        }
        return fault;
    }
    return std::nullopt;
}

void Firmware::SetInReach(bool inReach) {
    std::lock_guard lock(m_mutex);
    m_inReach = inReach;
}

bool Firmware::InReach() const {
    std::lock_guard lock(m_mutex);
    return m_inReach;
}

void Firmware::InjectFault(FaultRule rule) {
    std::lock_guard lock(m_mutex);
    m_faults.push_back(rule);
}

void Firmware::ClearFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<LoggedFrame> Firmware::ReceivedFrames() const {
    std::lock_guard lock(m_mutex);
    return {m_log.begin(), m_log.end()};
}

std::size_t Firmware::ReceivedCount() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void Firmware::ClearLog() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
    m_received = 0;
}

std::vector<uint8_t> Firmware::ReadRegion(Region region, std::size_t offset,
                                          std::size_t length) const {
    std::lock_guard lock(m_mutex);
    const std::vector<uint8_t>& mem = m_regions[static_cast<std::size_t>(region)];
    if (offset >= mem.size()) {
        return {};
    }
    length = std::min(length, mem.size() - offset);
    return {mem.begin() + static_cast<std::ptrdiff_t>(offset),
            mem.begin() + static_cast<std::ptrdiff_t>(offset + length)};
}

void Firmware::WriteRegion(Region region, std::size_t offset, std::span<const uint8_t> data) {
    std::lock_guard lock(m_mutex);
    std::vector<uint8_t>& mem = Memory(region);
    if (offset >= mem.size()) {
        return;
    }
    const std::size_t n = std::min(data.size(), mem.size() - offset);
    std::copy_n(data.begin(), n, mem.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::size_t Firmware::RegionSize(Region region) const {
    std::lock_guard lock(m_mutex);
    return m_regions[static_cast<std::size_t>(region)].size();
}

bool Firmware::TransferOpen() const {
    std::lock_guard lock(m_mutex);
    return m_transferOpen;
}

bool Firmware::HostLightingEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_hostLighting;
}

}  // namespace sim
