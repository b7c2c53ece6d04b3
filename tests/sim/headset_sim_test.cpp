// The simulated headset: its single consumer-page collection that carries
// command frames, events and LED colour reports, its lighting record, and
// the LED controllers that tell what each light shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "sim/headset_leds.h"
#include "sim/simulated_device.h"
#include "support/eventually.h"
#include "support/temp_env.h"
#include "transport/device_protocol.h"
#include "transport/hid_channel.h"
#include "transport/hid_enumerator.h"

namespace {

using sim::HeadsetLeds;
using sim::LedController;
using sim::LightRgb;

// An LED report as the headset's table lays it out, padded as the HID layer
// pads an output report to the collection's longest.
std::vector<uint8_t> LedReport(uint8_t target, uint8_t reg, std::vector<uint8_t> values) {
    // Byte 0 is the report id and bytes 1 and 2 pick the controller and register. Byte 3 stays
    // zero and the values start at byte 4, so seven values end at byte 10 and every later byte of
    // the 64 stays zero.
    std::vector<uint8_t> r(64, 0);
    r[0] = 0xFF;
    r[1] = target;
    r[2] = reg;
    std::copy(values.begin(), values.end(), r.begin() + 4);
    return r;
}

// Target 0x22 feeds the first controller and 0x44 the second. Register 0xAA sets the red of lights
// 0 to 6, 0xAC their blue and 0xAE the green of lights 7 to 12, each value going to one light in
// order. So the seventh red value, 7, shows on light 6.
TEST(HeadsetLedsTest, EachReportSetsOneColourOfItsLightsOnItsController) {
    HeadsetLeds leds;
    ASSERT_TRUE(leds.Take(LedReport(0x22, 0xAA, {1, 2, 3, 4, 5, 6, 7})));    // red 0..6
    ASSERT_TRUE(leds.Take(LedReport(0x22, 0xAE, {8, 9, 10, 11, 12, 13})));   // green 7..12
    ASSERT_TRUE(leds.Take(LedReport(0x44, 0xAC, {247, 0, 0, 0, 0, 0, 0})));  // blue 0..6
    const std::array<LightRgb, 13> first = leds.Shown(LedController::First);
    EXPECT_EQ(first[0], (LightRgb{1, 0, 0}));
    EXPECT_EQ(first[6], (LightRgb{7, 0, 0}));
    EXPECT_EQ(first[7], (LightRgb{0, 8, 0}));
    EXPECT_EQ(first[12], (LightRgb{0, 13, 0}));
    EXPECT_EQ(leds.Shown(LedController::Second)[0], (LightRgb{0, 0, 247}));
    // The first controller got red and green while the second got only one blue light, so the two
    // controllers show different colours.
    EXPECT_FALSE(leds.ControllersAgree());
    EXPECT_EQ(leds.ReportsTaken(), 3u);
}

TEST(HeadsetLedsTest, RefusesWhatTheTableDoesNotAllow) {
    struct Case {
        const char* what;
        std::vector<uint8_t> report;
    };
    // Each of these breaks one rule of an otherwise valid report. Byte 3 must stay zero. Register
    // 0xAD covers six lights, so a value at byte 10 (4 + 6) is one light too many. Byte 16 lies
    // past any register's values yet must be zero.
    std::vector<uint8_t> reserved = LedReport(0x22, 0xAA, {1});
    reserved[3] = 1;
    std::vector<uint8_t> eighthOfSix = LedReport(0x22, 0xAD, {1, 1, 1, 1, 1, 1});
    eighthOfSix[10] = 1;
    std::vector<uint8_t> tail = LedReport(0x44, 0xAB, {1});
    tail[16] = 1;
    // Registers 0xA9 and 0xB0 lie just outside the range the table accepts, 248 is one above the
    // highest allowed value, and the short report stops at the reserved byte.
    const std::vector<Case> cases = {
        {"unknown target", LedReport(0x33, 0xAA, {1})},
        {"register below", LedReport(0x22, 0xA9, {1})},
        {"register above", LedReport(0x22, 0xB0, {1})},
        {"value above 247", LedReport(0x22, 0xAA, {248})},
        {"reserved byte", reserved},
        {"a seventh light in the second group", eighthOfSix},
        {"bytes after the values", tail},
        {"short", std::vector<uint8_t>{0xFF, 0x22, 0xAA, 0}},
        {"other report id", std::vector<uint8_t>(64, 0)},
    };
    HeadsetLeds leds;
    for (const Case& c : cases)
        EXPECT_FALSE(leds.Take(c.report)) << c.what;
    // Every refusal is counted and none changes a light, so the first controller still shows all
    // thirteen lights dark.
    EXPECT_EQ(leds.ReportsRefused(), cases.size());
    EXPECT_EQ(leds.ReportsTaken(), 0u);
    EXPECT_EQ(leds.Shown(LedController::First), (std::array<LightRgb, 13>{}));
}

class HeadsetSimTest : public ::testing::Test {
protected:
    // Points HID enumeration away from hidraw and at a folder in the test's runtime directory, so
    // the simulated headset served there is what enumeration can find. The previous roots are
    // saved for TearDown.
    void SetUp() override {
        m_saved = transport::CurrentHidRoots();
        transport::HidRoots roots;
        roots.hidraw = false;
        roots.virtualFolder = m_env.RuntimeDir() / "vhid";
        std::filesystem::create_directories(roots.virtualFolder);
        transport::SetHidRoots(roots);
        auto served =
            sim::SimulatedDevice::Serve(sim::HeadsetModel(), roots.virtualFolder / "hs.sock");
        ASSERT_TRUE(served) << served.error().message;
        m_headset = std::move(*served);
    }
    void TearDown() override {
        // The headset is destroyed first, while the roots still name its folder, and only then are
        // the saved roots put back.
        m_headset.reset();
        transport::SetHidRoots(m_saved);
    }

    testsupport::TempEnv m_env;
    transport::HidRoots m_saved;
    std::unique_ptr<sim::SimulatedDevice> m_headset;
};

TEST_F(HeadsetSimTest, OneConsumerCollectionOnInterfaceThree) {
    // Commands and events share one path, and the path carries no collection suffix, because the
    // headset has a single collection.
    const std::string path = m_headset->CommandPath();
    EXPECT_EQ(path, m_headset->EventPath());
    EXPECT_NE(path.find("vid_0c76&pid_1630&mi_03"), std::string::npos) << path;
    EXPECT_EQ(path.find("&col"), std::string::npos) << path;
    transport::CHidChannel channel;
    ASSERT_TRUE(channel.Open(path, transport::HidAccess::ReadWrite)) << channel.OpenError().message;
    EXPECT_EQ(channel.UsagePage(), 0x000C);
    EXPECT_EQ(channel.Usage(), 0x01);
    EXPECT_EQ(channel.InterfaceNumber(), 3);
}

TEST_F(HeadsetSimTest, AnswersFramesAndTakesLedReportsOnTheSameCollection) {
    transport::CDeviceProtocol protocol;
    ASSERT_TRUE(protocol.Connect(transport::ConnectionMode::Cable, m_headset->CommandPath()));
    std::array<uint8_t, 39> block{};
    ASSERT_EQ(protocol.ReadSettings(block, 0), 1);
    // The model's record: static mode 3, full brightness, speed byte 2,
    // direction 1, colour 10 20 30, then bytes of its own.
    EXPECT_EQ(block[1], 0x03);
    EXPECT_EQ(block[3], 0x02);
    EXPECT_EQ(block[4], 0x01);
    EXPECT_EQ(block[6], 0x10);
    EXPECT_EQ(block[20], 0x60 + 20);
    std::array<uint8_t, 6> status{};
    ASSERT_EQ(protocol.ReadStatus(status, 0), 1);
    EXPECT_EQ(status[3], 1);

    const std::vector<uint8_t> report = LedReport(0x44, 0xAB, {5, 6, 7, 8, 9, 10, 11});
    size_t written = 0;
    {
        // The raw write goes under the protocol's I/O lock, serialising it with anyone else who
        // holds that lock for the same channel.
        std::lock_guard io(protocol.IoLock());
        // Only the first 17 bytes of the padded report are sent: the header, seven values ending
        // at byte 10, then zeros through byte 16.
        ASSERT_TRUE(protocol.CableChannel().Write(std::span(report).first(17), written,
                                                  transport::Millis(1000)));
    }
    // The report is taken on the device's side rather than inside Write, so the test polls until
    // the count reaches one instead of checking at once.
    ASSERT_TRUE(testsupport::Eventually([&] { return m_headset->Leds().ReportsTaken() == 1; }));
    // Target 0x44 is the second controller and register 0xAB sets the green of lights 0 to 6, so
    // the seventh value, 11, shows as the green of light 6.
    EXPECT_EQ(m_headset->Leds().Shown(LedController::Second)[6], (LightRgb{0, 11, 0}));
    // LED reports are no command frames: the frame log holds only the two reads.
    EXPECT_EQ(m_headset->Core().ReceivedFrames().size(), 2u);
}

}  // namespace
