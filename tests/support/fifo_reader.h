#pragma once

// For tests of code that must never wait on a FIFO where a file should be.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace testsupport {

// Runs `read` on a thread of its own; true when it ends by itself. A reader
// stuck on the FIFO is let go by a writer that comes and goes, so even a
// failing test ends.
inline bool EndsWithoutAWriter(const std::filesystem::path& fifo,
                               const std::function<void()>& read) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
        read();
        done = true;
    });
    for (int i = 0; i < 500 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool ended = done.load();
    while (!done) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    return ended;
}

}  // namespace testsupport
