#pragma once

// Finding supported devices: woken by the kernel's hot-plug events (or, where
// none can be had, every 100 ms) the discovery thread lists the HID interfaces,
// claims the new supported ones and notices the claimed ones that went away,
// or that are another device now (a quick unplug and replug): those are
// detached, and attached again on the next pass. Every change is handed to the
// UI thread, which has handled it before the thread goes on.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/devicemanager/device_list.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace devicemanager {

// The HID side of discovery; the real one sits on the HID channel.
class IHidScanner {
public:
    virtual ~IHidScanner() = default;
    // All interface paths; false when enumeration itself fails.
    virtual bool Enumerate(std::vector<std::string>& paths) = 0;
    // Vendor, product, interface and collection read from the path alone.
    virtual void PathIds(const std::string& path, uint16_t& vendorId, uint16_t& productId,
                         uint16_t& interfaceNumber, uint16_t& collection) = 0;
    // Opens the interface for reading (shared) and describes it; nothing when it
    // cannot be opened.
    virtual std::optional<InterfaceDescription> Describe(const std::string& path) = 0;
    // Whether the interface behind the path is still attached and is still the
    // device `identity` (from Describe) named; empty: any device.
    virtual bool Present(const std::string& path, const std::string& identity) = 0;
    // Whether this user may open the interface's node at all; a supported
    // interface that may not be opened is one the user can fix (udev rule).
    virtual bool MayOpen(const std::string& /*path*/) { return true; }
};

// What wakes discovery between passes: the kernel's word that HID interfaces
// came or went. Without one (or when it watches nothing) discovery polls.
class IHidChangeSource {
public:
    virtual ~IHidChangeSource() = default;
    // Descriptors that become readable on a change; empty when nothing is watched.
    virtual std::vector<int> Fds() = 0;
    // Reads what made them readable.
    virtual void Drain() = 0;
};

// Where discovery reports; called on the discovery thread.
class IDiscoverySink {
public:
    virtual ~IDiscoverySink() = default;
    virtual void OnAttach(size_t index) = 0;
    virtual void OnDetach(size_t index) = 0;
    // Once, after the first pass.
    virtual void OnFirstPass() = 0;
    // Whether a supported interface is there that this user may not open,
    // each time that changes (not before the first such pass).
    virtual void OnAccessBlocked(bool /*blocked*/) {}
};

class Discovery {
public:
    // Between passes when nothing wakes discovery, and after a pass that found
    // an interface it could not open yet (udev may still be setting it up).
    static constexpr platform::Millis kPassInterval{100};
    // Between passes while the kernel's events wake discovery: only a safety net.
    static constexpr platform::Millis kSafetyNetInterval{5000};

    Discovery(DeviceList& list, IHidScanner& scanner, IDiscoverySink& sink,
              IHidChangeSource* changes = nullptr)
        : m_list(list), m_scanner(scanner), m_sink(sink), m_changes(changes) {}

    // One pass; false when enumeration failed and discovery should end.
    bool RunPass();

    // Tests stretch the safety net to show that the change source alone wakes it.
    void SetSafetyNetInterval(platform::Millis interval) { m_safetyNet = interval; }

    // The thread's loop: a pass whenever the change source reports a change
    // (or every kSafetyNetInterval), every kPassInterval without a change
    // source, until `stop` is set or a pass fails.
    void Run(platform::Event& stop);

private:
    bool NodePresent(const std::string& path, const std::string& identity);

    DeviceList& m_list;
    IHidScanner& m_scanner;
    IDiscoverySink& m_sink;
    IHidChangeSource* m_changes;
    std::vector<std::string> m_paths;  // reused between passes
    bool m_retrySoon = false;          // an interface could not be opened this pass
    platform::Millis m_safetyNet = kSafetyNetInterval;
    // This pass's answers by node and identity.
    std::vector<std::pair<std::string, bool>> m_presentNodes;
    // The identity each claimed entry was claimed with, by list index.
    std::vector<std::string> m_identities;
    bool m_firstPassDone = false;
    bool m_accessBlocked = false;  // as last reported
};

}  // namespace devicemanager
