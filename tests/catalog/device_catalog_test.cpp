// The device catalogue against values written out by hand, and against the
// places that must agree with it: the udev rule and the simulators.

#include "catalog/device_catalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "catalog/udev_rule.h"
#include "sim/device_model.h"

namespace catalog {
namespace {

// Every field of each kSupportedDevices row is compared as uint16_t, so the table fixes row order
// as well as values. Each product has two rows: the 0xFF1C usage-page collection with role 0, then
// the 0x000C one with role 255. Their paired index names the row of the same role on the partner
// product, e.g. row 0 (0x5055) points to row 2 (0x5088). The headset has a single unpaired row on
// interface 3.
TEST(DeviceCatalog, SupportedInterfacesCellByCell) {
    // vendor, product, interface, collection, type, role, usage page, usage,
    // paired, paired index
    struct Row {
        uint16_t v[10];
    };
    const Row expected[] = {
        {{0x320F, 0x5055, 1, 4, 1, 0, 0xFF1C, 0x92, 1, 2}},
        {{0x320F, 0x5055, 1, 3, 1, 255, 0x000C, 0x01, 1, 3}},
        {{0x320F, 0x5088, 1, 4, 9, 0, 0xFF1C, 0x92, 1, 0}},
        {{0x320F, 0x5088, 1, 3, 9, 255, 0x000C, 0x01, 1, 1}},
        {{0x320F, 0x50EF, 1, 4, 2, 0, 0xFF1C, 0x92, 1, 6}},
        {{0x320F, 0x50EF, 1, 3, 2, 255, 0x000C, 0x01, 1, 7}},
        {{0x320F, 0x221D, 1, 4, 6, 0, 0xFF1C, 0x92, 1, 4}},
        {{0x320F, 0x221D, 1, 3, 6, 255, 0x000C, 0x01, 1, 5}},
        {{0x320F, 0x1004, 1, 4, 3, 0, 0xFF1C, 0x92, 0, 0}},
        {{0x320F, 0x1004, 1, 3, 3, 255, 0x000C, 0x01, 0, 0}},
        {{0x0C76, 0x1630, 3, 0, 7, 0, 0x000C, 0x01, 0, 0}},
    };
    // The size check comes first so that a missing or extra row fails once instead of reading past
    // either table.
    ASSERT_EQ(kSupportedDevices.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DeviceIdentity& d = kSupportedDevices[i];
        const uint16_t actual[10] = {d.vendorId,   d.productId,      d.interfaceNumber,
                                     d.collection, TypeCode(d.type), static_cast<uint16_t>(d.role),
                                     d.usagePage,  d.usage,          d.paired,
                                     d.pairedIndex};
        for (size_t c = 0; c < 10; ++c)
            EXPECT_EQ(actual[c], expected[i].v[c]) << "row " << i << " column " << c;
    }
}

// Each KindRow field is compared with hand-written values, plus the layout strings every kind
// shares.
TEST(DeviceCatalog, KindRowsCellByCell) {
    struct Row {
        DeviceKind kind;
        const char* folder;
        int fileIndex;
        int32_t second, third, option;
        uint16_t vendor, product;
        uint16_t type, receiverType;
        int32_t variant;
        int lights, keys;
        bool wireless;
        int32_t fourth;
        const char* page;
        bool builtAhead, followsHost, pausesPower, prefersCable, chargesPhone;
        uint32_t refreshMs;
    };
    const Row expected[] = {
        {DeviceKind::Mouse,
         "mouse",
         1,
         0,
         0,
         1,
         0x320F,
         0x50EF,
         2,
         6,
         0,
         15,
         11,
         true,
         -1,
         "XML\\DeviceXml\\mousedevice.xml",
         true,
         true,
         true,
         true,
         false,
         50},
        {DeviceKind::Keyboard,
         "keyboard",
         0,
         1,
         -1,
         0,
         0x320F,
         0x5055,
         1,
         9,
         0,
         170,
         170,
         true,
         -1,
         "XML\\DeviceXml\\keyboarddevice.xml",
         true,
         true,
         true,
         false,
         false,
         50},
        {DeviceKind::MousePad,
         "MousePad",
         2,
         2,
         1,
         2,
         0x320F,
         0x1004,
         3,
         0,
         0,
         15,
         0,
         false,
         -1,
         "XML\\DeviceXml\\mousepaddevice.xml",
         true,
         true,
         false,
         false,
         true,
         500},
        {DeviceKind::Headset,
         "HD",
         3,
         3,
         -1,
         3,
         0x0C76,
         0x1630,
         7,
         0,
         0,
         13,
         0,
         false,
         -1,
         "XML\\DeviceXml\\do6533device.xml",
         false,
         false,
         false,
         false,
         false,
         500},
    };
    ASSERT_EQ(kKinds.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Row& e = expected[i];
        const KindRow& k = kKinds[i];
        SCOPED_TRACE(e.folder);
        EXPECT_EQ(k.kind, e.kind);
        // Row i must hold the kind whose KindIndex is i, so kKinds can be indexed by kind.
        EXPECT_EQ(KindIndex(k.kind), i);
        EXPECT_STREQ(k.folderName, e.folder);
        EXPECT_EQ(k.fileIndex, e.fileIndex);
        EXPECT_EQ(k.optionValue, e.option);
        EXPECT_EQ(k.vendorId, e.vendor);
        EXPECT_EQ(k.productId, e.product);
        EXPECT_EQ(TypeCode(k.cableType), e.type);
        EXPECT_EQ(TypeCode(k.receiverType), e.receiverType);
        EXPECT_EQ(k.variant, e.variant);
        EXPECT_EQ(k.lightCount, e.lights);
        EXPECT_EQ(k.keyCount, e.keys);
        EXPECT_EQ(k.wireless, e.wireless);
        EXPECT_STREQ(k.pageLayout, e.page);
        EXPECT_STREQ(k.lightConfiguration, "korva_light");
        EXPECT_STREQ(k.selectorLayout, "XML\\CustomControlXML\\DeviceOption.xml");
        EXPECT_STREQ(k.tabHeader, "tab_header_device");
        EXPECT_STREQ(k.powerSwitch, "device_power_switch");
        EXPECT_EQ(k.builtAhead, e.builtAhead);
        EXPECT_EQ(k.followsHost, e.followsHost);
        EXPECT_EQ(k.pausesPowerStatus, e.pausesPower);
        EXPECT_EQ(k.prefersCable, e.prefersCable);
        EXPECT_EQ(k.chargesPhone, e.chargesPhone);
        EXPECT_EQ(k.eventRefreshDelayMs, e.refreshMs);
    }
    EXPECT_STREQ(kPowerItemLayout, "XML\\CustomControlXML\\MpDevicePower.xml");
}

// For each paired interface, the partner index must be in range and point back, share the role and
// the kind, and exactly one of the two must be a receiver type. Rows with paired == 0 (mouse pad,
// headset) are skipped.
TEST(DeviceCatalog, PairsPointAtEachOtherAndJoinCableAndReceiver) {
    for (size_t i = 0; i < kSupportedDevices.size(); ++i) {
        const DeviceIdentity& e = kSupportedDevices[i];
        if (e.paired == 0)
            continue;
        ASSERT_LT(e.pairedIndex, kSupportedDevices.size()) << i;
        const DeviceIdentity& other = kSupportedDevices[e.pairedIndex];
        EXPECT_EQ(other.pairedIndex, i) << i;
        EXPECT_EQ(other.role, e.role) << "a pair joins the same role of cable and receiver";
        EXPECT_NE(IsReceiverType(e.type), IsReceiverType(other.type)) << i;
        EXPECT_EQ(KindOfType(e.type), KindOfType(other.type)) << i;
    }
}

// KindOfType maps a cable type and its receiver type to one kind, while None and an unlisted code
// such as 4 map to nothing. FindKind matches only a kind row's own vendor, product, cable type and
// variant, so receiver products and variant 1 find nothing.
TEST(DeviceCatalog, KindsAreFoundByTypeIdsAndFolder) {
    struct Case {
        DeviceType type;
        std::optional<DeviceKind> kind;
        bool receiver;
    };
    const Case cases[] = {
        {DeviceType::KeyboardCable, DeviceKind::Keyboard, false},
        {DeviceType::KeyboardReceiver, DeviceKind::Keyboard, true},
        {DeviceType::MouseCable, DeviceKind::Mouse, false},
        {DeviceType::MouseReceiver, DeviceKind::Mouse, true},
        {DeviceType::MousePad, DeviceKind::MousePad, false},
        {DeviceType::Headset, DeviceKind::Headset, false},
        {DeviceType::None, std::nullopt, false},
        {static_cast<DeviceType>(4), std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KindOfType(c.type), c.kind) << TypeCode(c.type);
        EXPECT_EQ(IsReceiverType(c.type), c.receiver) << TypeCode(c.type);
    }

    struct Lookup {
        uint16_t vendor, product;
        DeviceType type;
        int32_t variant;
        std::optional<DeviceKind> kind;
    };
    const Lookup lookups[] = {
        {0x320F, 0x50EF, DeviceType::MouseCable, 0, DeviceKind::Mouse},
        {0x320F, 0x5055, DeviceType::KeyboardCable, 0, DeviceKind::Keyboard},
        {0x320F, 0x1004, DeviceType::MousePad, 0, DeviceKind::MousePad},
        {0x0C76, 0x1630, DeviceType::Headset, 0, DeviceKind::Headset},
        // A receiver finds no row of its own: its device's row serves it.
        {0x320F, 0x5088, DeviceType::KeyboardReceiver, 0, std::nullopt},
        {0x320F, 0x221D, DeviceType::MouseReceiver, 0, std::nullopt},
        {0x320F, 0x5055, DeviceType::KeyboardCable, 1, std::nullopt},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(FindKind(l.vendor, l.product, l.type, l.variant), l.kind)
            << std::hex << l.product;

    EXPECT_EQ(KindOfFolder("MousePad"), DeviceKind::MousePad);
    EXPECT_EQ(KindOfFolder("mousepad"), std::nullopt) << "folder names are case-sensitive";
    EXPECT_EQ(TypeName(DeviceType::MouseReceiver), "mouse receiver");
}

TEST(DeviceCatalog, TheShippedUdevRuleIsTheOneTheCatalogueMakes) {
    // The macro gives the path of the shipped rule file, which must equal UdevRule() byte for
    // byte. Any catalogue change therefore needs the file written out again.
    std::ifstream file(QUILLON_UDEV_RULE);
    ASSERT_TRUE(file) << QUILLON_UDEV_RULE;
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), UdevRule())
        << "packaging/70-quillon.rules differs from the catalogue's rule: write it anew with "
           "quillon-probe --udev-rule > packaging/70-quillon.rules";
}

// Every uaccess line must match the strict form, with four lowercase hex digits per id and two for
// the interface. The (vendor, product, interface) set must equal the catalogue's interfaces, with
// no line repeated and none on interface 0. The rules may contain no mode assignment and must
// start with the jump that skips non-hidraw events.
TEST(DeviceCatalog, TheUdevRuleGrantsExactlyTheInterfacesTheProgramOpens) {
    const std::string rules = UdevRule();
    // Lines of the form
    // ENV{ID_VENDOR_ID}=="320f", ENV{ID_MODEL_ID}=="5055", ENV{ID_USB_INTERFACE_NUM}=="01",
    // TAG+="uaccess"
    std::set<std::tuple<int, int, int>> granted;
    std::istringstream lines(rules);
    const std::regex grant(
        R"re(ENV\{ID_VENDOR_ID\}=="([0-9a-f]{4})", ENV\{ID_MODEL_ID\}=="([0-9a-f]{4})", )re"
        R"re(ENV\{ID_USB_INTERFACE_NUM\}=="([0-9a-f]{2})", TAG\+="uaccess")re");
    int grantLines = 0;
    for (std::string line; std::getline(lines, line);) {
        // Comment lines are skipped. Any other uaccess line that does not match the regex fails
        // the test, so the generator's exact formatting is pinned too.
        if (line.find("uaccess") == std::string::npos || line.starts_with("#"))
            continue;
        ++grantLines;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, grant)) << line;
        granted.insert({std::stoi(m[1], nullptr, 16), std::stoi(m[2], nullptr, 16),
                        std::stoi(m[3], nullptr, 16)});
    }
    // Set insertion drops repeats, so a set smaller than the number of lines means a grant appears
    // twice.
    EXPECT_EQ(grantLines, static_cast<int>(granted.size())) << "a line is there twice";
    std::set<std::tuple<int, int, int>> opened;
    // Both collection rows of a product share one interface, so the set collapses them to one
    // triple each.
    for (const DeviceIdentity& d : kSupportedDevices)
        opened.insert({d.vendorId, d.productId, d.interfaceNumber});
    EXPECT_EQ(granted, opened);
    // The keyboard's boot interface (interface 0, every keystroke) stays closed.
    for (const auto& [vendor, product, interfaceNumber] : granted)
        EXPECT_NE(interfaceNumber, 0) << std::hex << vendor << ":" << product;
    EXPECT_EQ(rules.find("0666"), std::string::npos) << "access through uaccess only";
    EXPECT_EQ(rules.find("MODE="), std::string::npos) << "access through uaccess only";
    EXPECT_NE(rules.find("SUBSYSTEM!=\"hidraw\", GOTO=\"quillon_end\""), std::string::npos);
}

// Sim::Kinds() must list exactly these six names. For each name, the command-role row of the
// matching type supplies the ids, interface and collection the model must report; if several rows
// match, the loop keeps the last.
TEST(DeviceCatalog, SimulatedDevicesAreDevicesOfTheCatalogue) {
    const std::pair<std::string_view, DeviceType> named[] = {
        {"keyboard", DeviceType::KeyboardCable},
        {"keyboard-receiver", DeviceType::KeyboardReceiver},
        {"mouse", DeviceType::MouseCable},
        {"mouse-receiver", DeviceType::MouseReceiver},
        {"mousepad", DeviceType::MousePad},
        {"headset", DeviceType::Headset},
    };
    EXPECT_EQ(sim::Kinds().size(), std::size(named));
    for (const auto& [name, type] : named) {
        const std::optional<sim::DeviceModel> model = sim::ModelByKind(name);
        ASSERT_TRUE(model) << name;
        // The simulated device answers on the command interface of the
        // supported device its name says.
        const DeviceIdentity* command = nullptr;
        for (const DeviceIdentity& d : kSupportedDevices) {
            if (d.type == type && d.role == InterfaceRole::Command)
                command = &d;
        }
        ASSERT_NE(command, nullptr) << name;
        EXPECT_EQ(model->vendorId, command->vendorId) << name;
        EXPECT_EQ(model->productId, command->productId) << name;
        EXPECT_EQ(model->interfaceNumber, command->interfaceNumber) << name;
        EXPECT_EQ(model->receiver, IsReceiverType(type)) << name;
        // The collection the command interface is named by, or the
        // interface's only one.
        EXPECT_EQ(model->commandCollection, command->collection) << name;
    }
}

}  // namespace
}  // namespace catalog
