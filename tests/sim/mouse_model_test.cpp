// The simulated mouse: its information block, its key table and its settings
// blocks, written out by hand, and what its own buttons change and report.

#include <gtest/gtest.h>

#include <vector>

#include "sim/firmware.h"

namespace {

using sim::Firmware;
using sim::Region;

TEST(SimMouse, InformationBlockNamesItsSensorAndDpiRange) {
    for (const sim::DeviceModel& model : {sim::MouseModel(), sim::MouseReceiverModel()}) {
        Firmware fw(model);
        // product 0x50EF (the cable's), firmware 1.7, class 2, 12 keys,
        // 16 × 128 bytes of macros, 4 slots, 1 LED, sensor 0x3325, 50 DPI a
        // step, slider up to 63, 100 DPI at least.
        const std::vector<uint8_t> expected = {0xEF, 0x50, 1,    7,  2,  12,   16,  4,
                                               1,    0x25, 0x33, 50, 63, 0x00, 100, 0x00};
        EXPECT_EQ(fw.ReadRegion(Region::Info, 0, 16), expected) << model.kind;
    }
}

TEST(SimMouse, KeyTableHoldsTheElevenButtonsInItsWiringOrder) {
    Firmware fw(sim::MouseModel());
    const std::vector<uint8_t> expected = {
        0x10, 0x01, 0x00, 0x10, 0x02, 0x00, 0x10, 0x04, 0x00, 0x10, 0x08, 0x00, 0x10, 0x10,
        0x00, 0x13, 0x01, 0x00, 0x13, 0x02, 0x00, 0x13, 0x03, 0x00, 0xA0, 0x1B, 0x00, 0x16,
        0x90, 0x01, 0x14, 0x78, 0x02, 0x30, 0xE9, 0x00, 0x00, 0x00, 0x00,  // nothing after the
                                                                           // twelfth key
    };
    EXPECT_EQ(fw.ReadRegion(Region::KeyMatrix, 0, expected.size()), expected);
    EXPECT_EQ(fw.ReadRegion(Region::KeyTable, 0, expected.size()), expected);
}

TEST(SimMouse, SlotZerosBlockLiesAtTheStartOfItsSettings) {
    Firmware fw(sim::MouseModel());
    const std::vector<uint8_t> head = {0x00, 0x02, 0x03, 0x01, 0x00, 0x00, 0xFF,
                                       0x00, 0x00, 0x5A, 0x00, 0x03, 0x01, 0x00};
    EXPECT_EQ(fw.ReadRegion(Region::Settings, 0, head.size()), head);
    const std::vector<uint8_t> stage3 = {1, 0, 52, 0, 52, 0, 0xFF, 0xFF, 0x00};
    EXPECT_EQ(fw.ReadRegion(Region::Settings, 14 + 3 * 9, 9), stage3);
    EXPECT_EQ(fw.ReadRegion(Region::Settings, 59, 7),
              (std::vector<uint8_t>{1, 0x80, 0x07, 0x38, 0x04, 0x11, 0x22}));
    EXPECT_EQ(fw.ReadRegion(Region::Settings, 128, 71), std::vector<uint8_t>(71, 0));
    EXPECT_EQ(fw.RegionSize(Region::Settings), 1024u);
}

TEST(SimMouse, ItsButtonsMoveStageAndSlotAndSayWhatChanged) {
    Firmware fw(sim::MouseModel());
    EXPECT_EQ(fw.SelectMouseStage(2), 0x1120);
    EXPECT_EQ(fw.ReadRegion(Region::Settings, 12, 1), std::vector<uint8_t>{2});
    EXPECT_EQ(fw.SelectMouseSlot(1), 0x1001);
    EXPECT_EQ(fw.ReadRegion(Region::Settings, 0, 1), std::vector<uint8_t>{1});
    EXPECT_EQ(fw.SelectMouseStage(4), 0x1141);
    EXPECT_EQ(fw.ReadRegion(Region::Settings, 128 + 12, 1), std::vector<uint8_t>{4});
}

}  // namespace
