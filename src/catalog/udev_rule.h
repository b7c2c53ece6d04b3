#pragma once

// The udev rule that lets the user at the seat open the supported devices,
// made from the catalogue: one line per USB interface the program opens (the
// one holding the command and event collections), granted through the
// uaccess tag. Any other interface of the same device, such as a keyboard's
// boot interface that carries every keystroke, stays closed to the user's
// other programs. packaging/70-quillon.rules is this text; a test keeps them
// equal, and `quillon-probe --udev-rule` prints it.

#include <cstdint>
#include <string>
#include <vector>

namespace catalog {

inline constexpr const char* kUdevRuleFileName = "70-quillon.rules";

// One USB interface the rule grants.
struct GrantedInterface {
    uint16_t vendorId;
    uint16_t productId;
    uint16_t interfaceNumber;
};

// The interfaces the supported-device table opens, in table order, each once.
std::vector<GrantedInterface> GrantedInterfaces();

// The rule file's text.
std::string UdevRule();

}  // namespace catalog
