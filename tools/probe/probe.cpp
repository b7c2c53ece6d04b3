/*
 * RunProbe turns the machine's state into a ProbeReport. It checks the hidraw class folder and
 * finds the first udev rule file and whether it matches. It then walks the enumerator's hidraw
 * nodes, listing each node and its collections and matching them against the shared supported
 * table. Supported nodes that cannot be opened, or that lack the expected collections, become
 * problems. Supported USB ids in sysfs with no hidraw node are reported too. Install commands are
 * attached when the rule is not current or a supported node was blocked.
 */
#include "probe.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "catalog/device_catalog.h"
#include "catalog/udev_rule.h"

namespace probe {

namespace fs = std::filesystem;
using transport::HidInterfaceInfo;
using transport::HidNodeInfo;
using transport::HidNodeKind;

// The program's own table, described for people.
const std::vector<SupportedInterface>& SupportedInterfaces() {
    // The function-local static is built from catalog::kSupportedDevices on the first call and
    // reused afterwards. Because of this, pointers that Match returns into it stay valid. Any role
    // other than Event is labelled "commands".
    static const std::vector<SupportedInterface> table = [] {
        std::vector<SupportedInterface> t;
        for (const catalog::DeviceIdentity& d : catalog::kSupportedDevices) {
            t.push_back({d.vendorId, d.productId, d.interfaceNumber, d.collection, d.usagePage,
                         d.usage, catalog::TypeName(d.type).data(),
                         d.role == catalog::InterfaceRole::Event ? "events" : "commands"});
        }
        return t;
    }();
    return table;
}

// Only vendor and product are compared, so every interface of a supported device counts.
bool IsSupportedDevice(uint16_t vendorId, uint16_t productId) {
    for (const SupportedInterface& s : SupportedInterfaces()) {
        if (s.vendorId == vendorId && s.productId == productId) {
            return true;
        }
    }
    return false;
}

std::vector<fs::path> DefaultRuleFolders() {
    return {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
            "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
}

// Folders are tried in order and the first existing file wins, as udev does. Its whole content is
// compared byte for byte; binary mode avoids newline translation, and any difference means
// Different. When no file is found, the result is the default: Missing, with an empty path.
RuleCheck CheckUdevRule(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        const fs::path file = folder / catalog::kUdevRuleFileName;
        std::error_code ec;
        if (!fs::exists(file, ec)) {
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        return {text == catalog::UdevRule() ? RuleState::Current : RuleState::Different, file};
    }
    return {};
}

// The file goes into /etc/udev/rules.d, the first folder in DefaultRuleFolders, so it hides any
// copy in a later folder.
std::vector<std::string> RuleInstallCommands(const std::string& probeCommand) {
    return {probeCommand + " --udev-rule | sudo tee /etc/udev/rules.d/" +
                catalog::kUdevRuleFileName + " > /dev/null",
            "sudo udevadm control --reload && sudo udevadm trigger"};
}

namespace {

// Results longer than 511 characters are cut off; snprintf still ends the buffer with a
// terminator.
std::string Format(const char* format, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// All six ids must be equal. The result points into the static table, or is nullptr when nothing
// matches.
const SupportedInterface* Match(const HidInterfaceInfo& info) {
    for (const SupportedInterface& s : SupportedInterfaces()) {
        if (s.vendorId == info.vendorId && s.productId == info.productId &&
            s.interfaceNumber == info.interfaceNumber &&
            s.collectionNumber == info.collectionNumber && s.usagePage == info.usagePage &&
            s.usage == info.usage) {
            return &s;
        }
    }
    return nullptr;
}

std::string NodeLabel(const HidNodeInfo& node) {
    return node.kind == HidNodeKind::Virtual ? node.node + " (simulated)" : node.node;
}

// USB devices of the supported ids that are connected, by "vvvv:pppp".
std::set<std::pair<uint16_t, uint16_t>> ConnectedUsbDevices(const fs::path& sysRoot) {
    std::set<std::pair<uint16_t, uint16_t>> out;
    std::error_code ec;
    // An error opening or advancing the listing ends the loop; whatever was gathered so far is
    // returned.
    for (fs::directory_iterator it(sysRoot / "bus/usb/devices", ec), end; !ec && it != end;
         it.increment(ec)) {
        unsigned vendor = 0;
        unsigned product = 0;
        std::ifstream v(it->path() / "idVendor");
        std::ifstream p(it->path() / "idProduct");
        if ((v >> std::hex >> vendor) && (p >> std::hex >> product) && vendor <= 0xFFFF &&
            product <= 0xFFFF) {
            out.emplace(static_cast<uint16_t>(vendor), static_cast<uint16_t>(product));
        }
    }
    return out;
}

}  // namespace

ProbeReport RunProbe(const ProbeOptions& options) {
    ProbeReport report;
    transport::HidRoots roots;
    roots.sysfsHidraw = options.sysRoot / "class/hidraw";
    roots.devFolder = options.devFolder;
    roots.virtualFolder = options.virtualFolder;
    roots.virtualEndpoints = options.virtualEndpoints;

    std::error_code ec;
    // A missing hidraw folder is recorded, but the probe still goes on to enumerate.
    if (!fs::exists(roots.sysfsHidraw, ec)) {
        report.problems.push_back(
            Format("%s does not exist: this kernel has no hidraw support (load the hidraw "
                   "module, or use a kernel built with CONFIG_HIDRAW)",
                   roots.sysfsHidraw.c_str()));
    }

    report.rule = CheckUdevRule(options.ruleFolders);
    switch (report.rule.state) {
        case RuleState::Missing:
            report.ruleStatus = "the udev rule is not installed";
            break;
        case RuleState::Current:
            report.ruleStatus = "the udev rule is installed: " + report.rule.file.string();
            break;
        case RuleState::Different:
            report.ruleStatus = "the udev rule " + report.rule.file.string() +
                                " is not this version's rule: install it again";
            break;
    }
    // Set when a supported node cannot be opened; it forces the fix commands even when the rule is
    // Current.
    bool blocked = false;

    transport::HidEnumerator enumerator(roots);
    // Holds the ids of every listed node; it is used later to find USB devices that have no hidraw
    // node.
    std::set<std::pair<uint16_t, uint16_t>> seen;
    bool sawSupported = false;
    for (const HidNodeInfo& node : enumerator.Nodes()) {
        const bool supported = IsSupportedDevice(node.vendorId, node.productId);
        sawSupported = sawSupported || supported;
        seen.emplace(node.vendorId, node.productId);
        report.lines.push_back(Format("%s  %04x:%04x  interface %u%s", NodeLabel(node).c_str(),
                                      node.vendorId, node.productId, node.interfaceNumber,
                                      supported ? "  [supported device]" : ""));
        // A node with a problem is listed but its collections are not read, and it never counts as
        // usable. Only supported devices also get a problem line.
        if (!node.problem.empty()) {
            report.lines.push_back("    cannot be used: " + node.problem);
            if (supported) {
                report.problems.push_back(Format("found %04x:%04x on %s but %s", node.vendorId,
                                                 node.productId, node.node.c_str(),
                                                 node.problem.c_str()));
            }
            continue;
        }
        std::vector<HidInterfaceInfo> collections;
        transport::AppendInterfaces(node, collections);
        bool claimed = false;
        for (const HidInterfaceInfo& c : collections) {
            const SupportedInterface* s = Match(c);
            // One matching collection is enough to claim the node.
            claimed = claimed || s != nullptr;
            std::string line =
                Format("    %s  usage page %04x, usage %04x", c.path.c_str(), c.usagePage, c.usage);
            if (s != nullptr) {
                line += Format("  <- %s (%s)", s->device, s->role);
            }
            report.lines.push_back(line);
        }
        // An unopenable supported node is reported even if a collection matched. The advice
        // depends on whether the rule is already Current.
        if (supported && !node.accessible) {
            blocked = true;
            const char* why =
                report.rule.state == RuleState::Current
                    ? "the udev rule is installed, so unplug and plug the device again (or log "
                      "in again at this seat)"
                    : "install the udev rule with the commands below, then unplug and plug the "
                      "device again";
            report.problems.push_back(
                Format("found %04x:%04x on %s but this user may not open "
                       "it: %s",
                       node.vendorId, node.productId, node.node.c_str(), why));
        } else if (claimed) {
            // The count goes up once per node, however many of its collections match.
            ++report.usableSupported;
        } else if (supported) {
            // The problem is raised only when the table lists this interface number; other
            // interfaces of a supported device pass silently.
            bool interfaceKnown = false;
            for (const SupportedInterface& s : SupportedInterfaces()) {
                interfaceKnown = interfaceKnown ||
                                 (s.vendorId == node.vendorId && s.productId == node.productId &&
                                  s.interfaceNumber == node.interfaceNumber);
            }
            if (interfaceKnown) {
                report.problems.push_back(
                    Format("found %04x:%04x interface %u on %s but not the collections Quillon "
                           "talks to; the device's firmware may be newer than this program",
                           node.vendorId, node.productId, node.interfaceNumber, node.node.c_str()));
            }
        }
    }

    for (const auto& [vendor, product] : ConnectedUsbDevices(options.sysRoot)) {
        // Supported ids seen over USB but never as a hidraw node are reported. Setting
        // sawSupported keeps the "not connected" message out.
        if (IsSupportedDevice(vendor, product) && !seen.count({vendor, product})) {
            sawSupported = true;
            report.problems.push_back(
                Format("USB device %04x:%04x is connected but has no hidraw node: is the usbhid "
                       "driver bound to it?",
                       vendor, product));
        }
    }
    // The commands are also offered when the rule is Different or Missing, even if no supported
    // node was found.
    if (report.rule.state != RuleState::Current || blocked) {
        report.fix = RuleInstallCommands(options.probeCommand);
    }
    // This fires only when neither hidraw nor USB showed a supported vendor/product pair.
    if (!sawSupported) {
        report.problems.push_back(
            "no supported device is connected: check the cable and try another USB port; a "
            "wireless device needs its receiver plugged in (run quillon-devsim to try the "
            "program with simulated devices)");
    }
    return report;
}

}  // namespace probe
