#pragma once

// The kernel's word that HID interfaces came or went, so discovery can look at
// once instead of polling: a udev monitor on the hidraw subsystem (after udev
// has set up the node where udev runs, straight from the kernel otherwise) and
// an inotify watch on the folder of virtual endpoints. Either may be missing
// (no libudev, no netlink in a container, no folder): Fds() lists only what
// works, and discovery falls back to polling when it is empty.

#include <filesystem>
#include <vector>

#include "platform/unique_fd.h"
#include "transport/hid_enumerator.h"

struct udev;
struct udev_monitor;

namespace transport {

class HidChangeWatch {
public:
    explicit HidChangeWatch(const HidRoots& roots = CurrentHidRoots());
    ~HidChangeWatch();
    HidChangeWatch(const HidChangeWatch&) = delete;
    HidChangeWatch& operator=(const HidChangeWatch&) = delete;

    // Descriptors that become readable when something changed.
    std::vector<int> Fds() const;
    bool WatchesHidraw() const { return m_monitor != nullptr; }
    bool WatchesVirtual() const { return static_cast<bool>(m_inotify); }

    // Reads and drops what is waiting, without blocking; true when there was
    // something about HID interfaces.
    bool Drain();

private:
    void WatchHidraw();
    void WatchVirtual(const HidRoots& roots);
    bool DrainUdev();
    bool DrainInotify();

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    platform::UniqueFd m_inotify;
    std::filesystem::path m_folder;
};

}  // namespace transport
