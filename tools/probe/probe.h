#pragma once

// quillon-probe: what HID interfaces this machine shows, which of them belong
// to a supported device, and what a user can do when a device is not found.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "transport/hid_enumerator.h"

namespace probe {

// One supported HID interface: the device manager claims an interface path
// with these ids, then checks usage page and usage on the open collection.
struct SupportedInterface {
    uint16_t vendorId;
    uint16_t productId;
    uint16_t interfaceNumber;
    uint16_t collectionNumber;
    uint16_t usagePage;
    uint16_t usage;
    const char* device;  // for people
    const char* role;
};

const std::vector<SupportedInterface>& SupportedInterfaces();
bool IsSupportedDevice(uint16_t vendorId, uint16_t productId);

// Where udev reads rule files, a file in an earlier folder hiding one of the
// same name in a later one.
std::vector<std::filesystem::path> DefaultRuleFolders();

enum class RuleState { Missing, Current, Different };

struct RuleCheck {
    RuleState state = RuleState::Missing;
    std::filesystem::path file;  // the file udev uses, when there is one
};

// Whether the udev rule is installed, and whether it is this program's rule.
RuleCheck CheckUdevRule(const std::vector<std::filesystem::path>& folders);

// The commands that install the rule, for a user to copy; `probeCommand` is
// how to run this program.
std::vector<std::string> RuleInstallCommands(const std::string& probeCommand);

struct ProbeOptions {
    std::filesystem::path sysRoot = "/sys";  // class/hidraw and bus/usb/devices below it
    std::filesystem::path devFolder = "/dev";
    std::filesystem::path virtualFolder;  // empty: <runtime folder>/vhid
    bool virtualEndpoints = true;
    std::vector<std::filesystem::path> ruleFolders = DefaultRuleFolders();
    std::string probeCommand = "quillon-probe";
};

struct ProbeReport {
    std::vector<std::string> lines;     // the listing
    std::vector<std::string> problems;  // what the user can fix, one sentence each
    int usableSupported = 0;            // supported interfaces this user can open
    RuleCheck rule;
    std::string ruleStatus;        // one sentence on the udev rule
    std::vector<std::string> fix;  // commands to run, when the rule needs installing
};

ProbeReport RunProbe(const ProbeOptions& options);

}  // namespace probe
