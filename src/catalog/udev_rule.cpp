/*
 * Builds the udev rule text from kSupportedDevices. The table is folded to distinct vendor,
 * product and interface triples, and each triple gets a comment naming the device types and roles
 * it serves, then one match line adding the uaccess tag. A fixed header skips removals and
 * non-hidraw nodes by jumping to the closing label, and imports usb_id so the variables the match
 * lines test are set.
 */
#include "catalog/udev_rule.h"

#include <algorithm>
#include <cstdio>

#include "catalog/device_catalog.h"

namespace catalog {

namespace {

std::string Hex(unsigned value, int digits) {
    char text[8];
    // The output is lowercase and zero-padded to the given width: Hex(0x320F, 4) gives "320f" and
    // Hex(3, 2) gives "03".
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// "keyboard and keyboard receiver" style names of what an interface serves.
std::string WhatItServes(const GrantedInterface& granted) {
    std::string names;
    bool commands = false;
    bool events = false;
    // Collects every table row on this interface, so interface 1 of 0x320F:0x5055 gathers both the
    // keyboard's command row and its event row.
    for (const DeviceIdentity& d : kSupportedDevices) {
        if (d.vendorId != granted.vendorId || d.productId != granted.productId ||
            d.interfaceNumber != granted.interfaceNumber)
            continue;
        const std::string name(TypeName(d.type));
        // Rows sharing a type add its name once: the keyboard's two rows yield "keyboard", not
        // "keyboard, keyboard".
        if (names.find(name) == std::string::npos)
            names += (names.empty() ? "" : ", ") + name;
        commands = commands || d.role == InterfaceRole::Command;
        events = events || d.role == InterfaceRole::Event;
    }
    // With one row of each role, the keyboard interface reads "keyboard: commands and events"; the
    // headset, with only a command row, reads "headset: commands".
    const char* roles = commands && events ? "commands and events"
                        : commands         ? "commands"
                                           : "events";
    return names + ": " + roles;
}

}  // namespace

std::vector<GrantedInterface> GrantedInterfaces() {
    std::vector<GrantedInterface> out;
    for (const DeviceIdentity& d : kSupportedDevices) {
        // A search over what has already been collected keeps each triple at its first row's
        // position. The 11 table rows fold to 6 interfaces, one per product, because each device's
        // two rows share an interface.
        const bool known = std::any_of(out.begin(), out.end(), [&](const GrantedInterface& g) {
            return g.vendorId == d.vendorId && g.productId == d.productId &&
                   g.interfaceNumber == d.interfaceNumber;
        });
        if (!known)
            out.push_back({d.vendorId, d.productId, d.interfaceNumber});
    }
    return out;
}

std::string UdevRule() {
    // The ACTION and SUBSYSTEM lines jump to the closing label, so the match lines only see other
    // events on hidraw nodes; IMPORT comes before the match lines because it sets the ID_
    // variables they test.
    std::string rule =
        "# Quillon: lets the user at the seat open the HID interfaces Quillon talks to,\n"
        "# through the uaccess tag (systemd-logind grants the access and takes it back\n"
        "# when the user logs out). Only the interface that carries a device's command\n"
        "# and event collections is opened: the other interfaces (a keyboard's boot\n"
        "# interface, which carries every keystroke) stay as they are, and no node is\n"
        "# ever opened to everyone.\n"
        "#\n"
        "# Made from Quillon's device table; `quillon-probe --udev-rule` prints it.\n"
        "# Install (a packaged Quillon installs it in /usr/lib/udev/rules.d/):\n"
        "#   quillon-probe --udev-rule | sudo tee /etc/udev/rules.d/70-quillon.rules\n"
        "#   sudo udevadm control --reload && sudo udevadm trigger\n"
        "# then unplug and plug the devices again.\n"
        "\n"
        "ACTION==\"remove\", GOTO=\"quillon_end\"\n"
        "SUBSYSTEM!=\"hidraw\", GOTO=\"quillon_end\"\n"
        "# The USB vendor, product and interface number of the node's interface.\n"
        "IMPORT{builtin}=\"usb_id\"\n";
    for (const GrantedInterface& g : GrantedInterfaces()) {
        rule += "\n# " + WhatItServes(g) + "\n";
        // The interface number gets two hex digits, so the headset's interface 3 is matched as
        // "03".
        rule += "ENV{ID_VENDOR_ID}==\"" + Hex(g.vendorId, 4) + "\", ENV{ID_MODEL_ID}==\"" +
                Hex(g.productId, 4) + "\", ENV{ID_USB_INTERFACE_NUM}==\"" +
                Hex(g.interfaceNumber, 2) + "\", TAG+=\"uaccess\"\n";
    }
    // This is the GOTO target and stays the last line, so skipped events pass over every match
    // line.
    rule += "\nLABEL=\"quillon_end\"\n";
    return rule;
}

}  // namespace catalog
