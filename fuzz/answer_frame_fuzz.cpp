// Feeds arbitrary bytes as what a device sends back: as the answer to every
// command (each answer length, both check orders, each exchange result), as
// the frame the trace lines format, and as a virtual endpoint's handshake.
// Nothing may crash or read past the bytes that arrived.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "transport/command_frame.h"
#include "transport/virtual_hid.h"

using namespace transport;

namespace {

constexpr Command kCommands[] = {
    Command::BeginTransfer,    Command::EndTransfer,       Command::ReadDeviceInfo,
    Command::ReadSettings,     Command::WriteSettings,     Command::ReadKeyTable,
    Command::WriteKeyTable,    Command::ReadPagedBlock,    Command::WritePagedBlock,
    Command::StreamLightFrame, Command::WriteMacroData,    Command::WriteShootData,
    Command::ReadStatus,       Command::ReadKeyTableShort, Command::EnableHostLighting,
    Command::WriteKeyTable2,   Command::WriteKeyTable3,    Command::CheckLink,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Answer answer;
    answer.received = std::min(size, kFrameSize);
    std::copy_n(data, answer.received, answer.bytes.begin());
    for (Command command : kCommands) {
        const auto code = static_cast<uint8_t>(command);
        for (int exchange : {-1, 0, 1}) {
            for (size_t needed : {size_t{0}, size_t{8}, kMaxPayload, kFrameSize}) {
                for (CheckOrder order : {CheckOrder::AnswerFirst, CheckOrder::ExchangeFirst}) {
                    const int rc = CheckAnswer(exchange, answer, code, needed, order);
                    // Success only for a whole answer of ours to this command.
                    if (rc == rc::kSuccess &&
                        (!answer.Echoes(code) ||
                         answer.received <
                             frame_offset::kPayload + std::min(needed, kMaxPayload))) {
                        std::abort();
                    }
                }
            }
        }
    }
    answer.Payload();
    (void)ChecksumMatches(answer.bytes);
    FormatFrameHalf(std::span<const uint8_t, 32>(answer.bytes.data(), 32));
    FormatFrameHalf(std::span<const uint8_t, 32>(answer.bytes.data() + 32, 32));

    auto handshake = DecodeVirtualHidHandshake(std::span<const uint8_t>(data, size));
    if (handshake) {
        // What decodes encodes back to the same bytes.
        const std::vector<uint8_t> again =
            EncodeVirtualHidHandshake(handshake->identity, handshake->descriptor);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) {
            std::abort();
        }
    }
    return 0;
}
