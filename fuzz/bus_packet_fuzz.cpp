// Feeds arbitrary bytes to the message bus as a peer of the user's could send
// them: the decoder, and then a real endpoint over a real socket, serving a
// window that takes only what the main window takes. A packet that decodes
// encodes back to itself; nothing may crash, and nothing that reaches the
// window may be a numbered message it did not list.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/bus_packet.h"
#include "platform/message_bus.h"
#include "platform/message_loop.h"
#include "platform/registered_messages.h"
#include "platform/unique_fd.h"

using namespace platform;

namespace {

constexpr uint32_t kListed = 0x0112;

class Window : public IMessageTarget {
public:
    intptr_t HandleMessage(uint32_t msg, uintptr_t, intptr_t lParam) override {
        if (msg == kMsgCopyData) {
            // The block is the endpoint's own; read it whole.
            const auto* block = reinterpret_cast<const CopyDataBlock*>(lParam);
            const auto* bytes = static_cast<const uint8_t*>(block->lpData);
            uint32_t sum = 0;
            for (uint32_t i = 0; i < block->cbData; ++i) {
                sum += bytes[i];
            }
            return sum;
        }
        if (msg < kFirstRegisteredMessage && msg != kListed) {
            std::abort();
        }
        return 0;
    }
};

struct Setup {
    Setup() {
        const std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        folder = base / ("quillon-bus-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        bus = std::make_unique<MessageBus>(folder);
        RegisterWindowMessage("Quillon");
        handle = loop.Register(&window);
        static constexpr BusNumberedMessage kNumbered[] = {{kListed}};
        auto opened = BusEndpoint::Open(*bus, "Quillon", loop, handle, kNumbered);
        if (!opened) {
            std::abort();
        }
        endpoint = std::move(*opened);
    }
    ~Setup() {
        endpoint.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    std::unique_ptr<MessageBus> bus;
    MessageLoop loop;
    Window window;
    WindowHandle handle = 0;
    std::unique_ptr<BusEndpoint> endpoint;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (std::optional<BusPacket> packet = DecodeBusPacket(bytes)) {
        const std::vector<uint8_t> again = EncodeBusPacket(*packet);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) {
            std::abort();
        }
    }

    // The same bytes to a live endpoint. Posted messages are handled below; a
    // packet that wants an answer is answered while the loop runs here.
    Setup& s = Shared();
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, s.endpoint->SocketPath().c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        std::abort();
    }
    (void)::send(fd.Get(), data, size, MSG_NOSIGNAL);
    ::shutdown(fd.Get(), SHUT_WR);
    // Until the endpoint has answered or hung up, running what it hands over.
    char reply[64];
    for (;;) {
        s.loop.RunPending();
        const ssize_t n = ::recv(fd.Get(), reply, sizeof reply, MSG_DONTWAIT);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            break;
        }
        ::usleep(50);
    }
    s.loop.RunPending();
    return 0;
}
