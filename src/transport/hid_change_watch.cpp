/*
 * Sets up and empties the two sources that tell discovery HID interfaces changed: a udev netlink
 * monitor filtered to the hidraw subsystem, and a non-blocking inotify descriptor on the
 * virtual-endpoint folder. The constructor installs each one only when the roots ask for it. Any
 * setup failure is traced and leaves that source absent, so Fds() returns only descriptors that
 * work. Once poll reports one of them readable, Drain() reads everything queued on both and keeps
 * only whether something came. It also re-arms the inotify watch when the folder itself went away;
 * the udev handles are released in the destructor.
 */
#include "transport/hid_change_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/trace.h"

#if QUILLON_HAVE_LIBUDEV
#include <libudev.h>
#endif

namespace transport {

namespace {

// The real sysfs: a monitor only makes sense for the machine's own devices.
bool IsRealSysfs(const HidRoots& roots) {
    // Compares against a default-constructed HidRoots: roots whose sysfs hidraw folder differs
    // from the default get no monitor, since netlink events describe the machine's own devices.
    return roots.sysfsHidraw == HidRoots{}.sysfsHidraw;
}

bool AddFolderWatch(int inotify, const std::filesystem::path& folder) {
    // IN_ATTRIB reports permission changes on existing endpoints, IN_DELETE_SELF and IN_MOVE_SELF
    // report the folder itself going, and IN_ONLYDIR makes the call fail when the path is not a
    // directory.
    constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                               IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    return ::inotify_add_watch(inotify, folder.c_str(), kMask) >= 0;
}

}  // namespace

HidChangeWatch::HidChangeWatch(const HidRoots& roots) {
    if (roots.hidraw && IsRealSysfs(roots)) {
        WatchHidraw();
    }
    if (roots.virtualEndpoints) {
        WatchVirtual(roots);
    }
}

HidChangeWatch::~HidChangeWatch() {
#if QUILLON_HAVE_LIBUDEV
    if (m_monitor != nullptr) {
        udev_monitor_unref(m_monitor);
    }
    if (m_udev != nullptr) {
        udev_unref(m_udev);
    }
#endif
}

void HidChangeWatch::WatchHidraw() {
#if QUILLON_HAVE_LIBUDEV
    m_udev = udev_new();
    if (m_udev == nullptr) {
        platform::Trace("hid watch: no udev context; hidraw nodes are polled");
        return;
    }
    // Where udev runs, its events come once the node has its access rights;
    // without it (containers), the kernel's own events are all there is.
    struct stat st {};
    // The presence of udev's control socket is what decides between the two event sources.
    const bool udevRuns = ::stat("/run/udev/control", &st) == 0;
    udev_monitor* monitor = udev_monitor_new_from_netlink(m_udev, udevRuns ? "udev" : "kernel");
    if (monitor == nullptr) {
        platform::Trace("hid watch: no udev monitor; hidraw nodes are polled");
        return;
    }
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        platform::Trace("hid watch: the udev monitor cannot receive; hidraw nodes are polled");
        // The monitor is not stored yet, so it is released here; m_udev stays set and the
        // destructor releases it.
        udev_monitor_unref(monitor);
        return;
    }
    m_monitor = monitor;
#else
    platform::Trace("hid watch: built without libudev; hidraw nodes are polled");
#endif
}

void HidChangeWatch::WatchVirtual(const HidRoots& roots) {
    const std::filesystem::path folder = VirtualHidFolder(roots);
    if (folder.empty()) {
        return;
    }
    // Endpoints appear in this folder; it is ours, so it is made when missing.
    ::mkdir(folder.c_str(), 0700);
    platform::UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd) {
        platform::TraceF("hid watch: no inotify (errno %d); virtual endpoints are polled", errno);
        return;
    }
    if (!AddFolderWatch(fd.Get(), folder)) {
        platform::TraceF("hid watch: cannot watch %s (errno %d); virtual endpoints are polled",
                         folder.c_str(), errno);
        return;
    }
    // Stored only after the watch was added; on any earlier return the local descriptor closes and
    // WatchesVirtual() stays false.
    m_inotify = std::move(fd);
    m_folder = folder;
}

std::vector<int> HidChangeWatch::Fds() const {
    std::vector<int> fds;
#if QUILLON_HAVE_LIBUDEV
    if (m_monitor != nullptr) {
        fds.push_back(udev_monitor_get_fd(m_monitor));
    }
#endif
    if (m_inotify) {
        fds.push_back(m_inotify.Get());
    }
    return fds;
}

bool HidChangeWatch::DrainUdev() {
    bool changed = false;
#if QUILLON_HAVE_LIBUDEV
    if (m_monitor == nullptr) {
        return false;
    }
    // The monitor's socket is non-blocking: this ends when nothing is left.
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        changed = true;
        udev_device_unref(device);
    }
#endif
    return changed;
}

bool HidChangeWatch::DrainInotify() {
    if (!m_inotify) {
        return false;
    }
    bool changed = false;
    bool folderGone = false;
    // The loop keeps reading until the non-blocking descriptor returns EAGAIN or 0, so one call
    // empties the whole queue.
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(m_inotify.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        changed = true;
        // Events have variable length: each header is followed by event.len bytes of name. The
        // cursor therefore advances by the header size plus len, for example 16 + 16 = 32 for a
        // name padded to 16 bytes, and each header is copied out rather than read in place.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            // The kernel sends IN_IGNORED once a watch is dropped, as it is after the watched
            // folder is deleted.
            folderGone = folderGone || (event.mask & IN_IGNORED) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
    // The folder was removed (or moved away): watch the one that takes its place.
    if (folderGone) {
        ::mkdir(m_folder.c_str(), 0700);
        if (!AddFolderWatch(m_inotify.Get(), m_folder)) {
            platform::TraceF("hid watch: lost %s; virtual endpoints are polled", m_folder.c_str());
            // Closing the descriptor takes it out of Fds(), and discovery falls back to polling
            // for virtual endpoints.
            m_inotify.Reset();
        }
    }
    return changed;
}

bool HidChangeWatch::Drain() {
    // Both drains run unconditionally, with no short-circuit, so each queue is emptied; a
    // descriptor left readable would wake poll again at once.
    const bool hidraw = DrainUdev();
    const bool endpoints = DrainInotify();
    return hidraw || endpoints;
}

}  // namespace transport
