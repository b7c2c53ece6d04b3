/*
 * Tests RunProbe against a fake sysfs and device folder built under a temporary directory. They
 * check that supported collections are marked, that fixable problems are explained (a node this
 * user cannot open, other firmware, a USB device without a hidraw node), that the udev rule's
 * state is reported with its install commands, and that the empty system is reported. Options
 * points every path the probe reads into the temporary directory, and each test builds what it
 * needs before calling RunProbe.
 */
#include "probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "catalog/udev_rule.h"
#include "support/temp_env.h"
#include "transport/fake_sysfs.h"
#include "transport/hid_test_descriptors.h"

namespace probe {
namespace {

// Substring match, so a test checks a fragment of a report line rather than the whole formatted
// line.
bool AnyContains(const std::vector<std::string>& lines, const std::string& fragment) {
    for (const std::string& line : lines) {
        if (line.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class ProbeTest : public ::testing::Test {
protected:
    // Virtual endpoints are off, and sysfs, the device folder and the rule folders all lie inside
    // the test's own directory.
    ProbeOptions Options() const {
        ProbeOptions o;
        o.sysRoot = m_dir.Path() / "sys";
        o.devFolder = m_dir.Path() / "dev";
        o.virtualEndpoints = false;
        o.ruleFolders = {m_dir.Path() / "etc", m_dir.Path() / "lib"};
        return o;
    }
    testsupport::TempDir m_dir;
    // Declared after m_dir, so the directory exists when the fake sysfs is built from its path.
    transport::testdata::FakeSysfs m_sysfs{m_dir.Path()};
};

TEST_F(ProbeTest, MarksTheSupportedCollections) {
    // Only the second device is expected to count as usable. The boot keyboard appears in the
    // report, but not as a supported device.
    m_sysfs.Add(0, 0x046D, 0xC31C, 0, transport::testdata::kBootKeyboard);
    m_sysfs.Add(3, 0x320F, 0x5055, 1, transport::testdata::kCompositeInterface);
    const ProbeReport r = RunProbe(Options());
    EXPECT_EQ(r.usableSupported, 1);
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_TRUE(AnyContains(r.lines, "320f:5055  interface 1  [supported device]"));
    EXPECT_TRUE(
        AnyContains(r.lines, "&col04  usage page ff1c, usage 0092  <- keyboard (commands)"));
    EXPECT_TRUE(AnyContains(r.lines, "&col03  usage page 000c, usage 0001  <- keyboard (events)"));
    EXPECT_FALSE(AnyContains(r.lines, "046d:c31c  interface 0  [supported"));
}

TEST_F(ProbeTest, ExplainsWhatTheUserCanFix) {
    m_sysfs.Add(3, 0x320F, 0x5055, 1, transport::testdata::kCompositeInterface);
    m_sysfs.Add(4, 0x320F, 0x1004, 1, transport::testdata::kWheelMouse);  // other firmware
    // A USB device entry with vendor and product ids but no matching hidraw entry, which should
    // produce the "no hidraw node" problem.
    const auto usb = m_dir.Path() / "sys/bus/usb/devices/1-9";
    std::filesystem::create_directories(usb);
    std::ofstream(usb / "idVendor") << "320f\n";
    std::ofstream(usb / "idProduct") << "50ef\n";
    // The root check is taken before chmod; mode 0 removes every permission bit from the node.
    const bool root = ::geteuid() == 0;
    ::chmod((m_dir.Path() / "dev/hidraw3").c_str(), 0);

    const ProbeReport r = RunProbe(Options());
    if (!root) {  // root may open anything
        EXPECT_TRUE(AnyContains(r.problems,
                                "found 320f:5055 on " + (m_dir.Path() / "dev/hidraw3").string() +
                                    " but this user may not open it: install the udev rule"));
    }
    EXPECT_TRUE(AnyContains(r.problems, "found 320f:1004 interface 1"));
    EXPECT_TRUE(
        AnyContains(r.problems, "USB device 320f:50ef is connected but has no hidraw node"));
}

// An empty file name means no rule file is expected to be reported.
struct RuleCase {
    const char* name;
    std::vector<std::pair<const char*, bool>> files;  // folder, holds this version's rule
    RuleState state;
    const char* file;  // the one udev uses
};

TEST_F(ProbeTest, SaysWhetherTheUdevRuleIsInstalledAndHowToInstallIt) {
    const std::vector<RuleCase> cases = {
        {"none", {}, RuleState::Missing, ""},
        {"packaged", {{"lib", true}}, RuleState::Current, "lib"},
        {"local copy of an older rule",
         {{"etc", false}, {"lib", true}},
         RuleState::Different,
         "etc"},
        {"local copy", {{"etc", true}}, RuleState::Current, "etc"},
    };
    // Each case gets its own temporary directory so rule files from one case do not leak into the
    // next.
    for (const RuleCase& c : cases) {
        testsupport::TempDir dir;
        ProbeOptions o = Options();
        o.ruleFolders = {dir.Path() / "etc", dir.Path() / "lib"};
        // This command text is expected back verbatim at the start of the first fix line.
        o.probeCommand = "/opt/q/bin/quillon-probe";
        for (const auto& [folder, current] : c.files) {
            std::filesystem::create_directories(dir.Path() / folder);
            std::ofstream(dir.Path() / folder / "70-quillon.rules")
                << (current ? catalog::UdevRule() : std::string("# an older rule\n"));
        }
        const ProbeReport r = RunProbe(o);
        EXPECT_EQ(r.rule.state, c.state) << c.name;
        EXPECT_EQ(r.rule.file,
                  *c.file ? dir.Path() / c.file / "70-quillon.rules" : std::filesystem::path())
            << c.name;
        if (c.state == RuleState::Current) {
            EXPECT_TRUE(r.fix.empty()) << c.name;
            EXPECT_NE(r.ruleStatus.find("is installed"), std::string::npos) << c.name;
            continue;
        }
        // Any state other than Current yields exactly two commands: install the rule under /etc
        // through sudo tee, then reload and trigger udev.
        ASSERT_EQ(r.fix.size(), 2u) << c.name;
        EXPECT_EQ(r.fix[0],
                  "/opt/q/bin/quillon-probe --udev-rule | sudo tee "
                  "/etc/udev/rules.d/70-quillon.rules > /dev/null")
            << c.name;
        EXPECT_EQ(r.fix[1], "sudo udevadm control --reload && sudo udevadm trigger") << c.name;
        for (const std::string& line : r.fix)
            EXPECT_EQ(line.find("packaging/"), std::string::npos) << "a source-tree path";
    }
}

// With nothing added to sysfs, no supported device is found. Pointing sysRoot at a folder that
// does not exist is reported as no hidraw support.
TEST_F(ProbeTest, SaysWhenNothingIsConnected) {
    const ProbeReport r = RunProbe(Options());
    EXPECT_EQ(r.usableSupported, 0);
    EXPECT_TRUE(AnyContains(r.problems, "no supported device is connected"));
    ProbeOptions o = Options();
    o.sysRoot = m_dir.Path() / "elsewhere";
    EXPECT_TRUE(AnyContains(RunProbe(o).problems, "no hidraw support"));
}

}  // namespace
}  // namespace probe
