/*
 * Exercises DeviceList's table of expected interfaces. ClaimCheck accepts ids only for an entry
 * not yet claimed. FullMatch also compares the opened interface's usage, then marks the entry
 * attached with its path. Release and MarkAttached change that claim by entry index. Each test
 * builds a fresh list, so indices such as 0 and 2 refer to the list's own starting order.
 */
#include "app/devicemanager/device_list.h"

#include <gtest/gtest.h>

namespace devicemanager {
namespace {

TEST(DeviceList, ClaimCheckNeedsEveryIdOfAnUnclaimedEntry) {
    DeviceList list;
    struct Case {
        uint16_t vendor, product, interfaceNumber, collection;
        bool claims;
    };
    // Each refused row differs from a claiming row in one id: for 320F:5055 only interface 1 with
    // collection 4 or 3 claims, so interface 0 or product 5056 is refused.
    const Case cases[] = {
        {0x320F, 0x5055, 1, 4, true},  {0x320F, 0x5055, 1, 3, true},
        {0x320F, 0x5055, 1, 2, false},  // another collection of the keyboard
        {0x320F, 0x5055, 0, 4, false}, {0x320F, 0x5056, 1, 4, false},
        {0x0C76, 0x1630, 3, 0, true},  {0x0C76, 0x1630, 3, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.ClaimCheck(c.vendor, c.product, c.interfaceNumber, c.collection), c.claims)
            << std::hex << c.product << " mi " << c.interfaceNumber << " col " << c.collection;
    }
}

TEST(DeviceList, FullMatchClaimsOnceAndReleaseFreesTheEntry) {
    DeviceList list;
    const InterfaceDescription keyboardCommand{0x320F, 0x5055, 0xFF1C, 0x92};
    const std::string path = "/dev/hidraw3#vid_320f&pid_5055&mi_01&col04";

    // The same ids and path as entry 0 but a consumer usage of 000C/01, so only the usage check
    // can reject it, and nothing is claimed.
    EXPECT_FALSE(list.FullMatch(1, 4, {0x320F, 0x5055, 0x000C, 0x01}, path))
        << "wrong usage for that collection";
    std::optional<size_t> index = list.FullMatch(1, 4, keyboardCommand, path);
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, 0u);
    EXPECT_EQ(list.Entry(0).attached, 1);
    EXPECT_EQ(list.Entry(0).path, path);
    // Once attached, the entry no longer counts as unclaimed, so even the bare id check refuses
    // it.
    EXPECT_FALSE(list.ClaimCheck(0x320F, 0x5055, 1, 4));
    EXPECT_FALSE(list.FullMatch(1, 4, keyboardCommand, path)) << "claimed only once";
    // Only entry 0 is claimed; the other entries are still open.
    EXPECT_TRUE(list.HasUnclaimed());

    list.Release(0);
    EXPECT_EQ(list.Entry(0).attached, 0);
    EXPECT_TRUE(list.Entry(0).path.empty());
    EXPECT_TRUE(list.ClaimCheck(0x320F, 0x5055, 1, 4));
    list.Release(99);  // out of range: ignored
}

TEST(DeviceList, EverythingAttachedLeavesNothingToClaim) {
    DeviceList list;
    // Claiming every index by hand is what leaves the list with no unclaimed entry.
    for (size_t i = 0; i < list.Size(); ++i) {
        list.MarkAttached(i, "p" + std::to_string(i));
    }
    EXPECT_FALSE(list.HasUnclaimed());
}

TEST(DeviceEntry, SameInterfaceIgnoresAttachmentPairingAndPath) {
    DeviceList list;
    // A copy, so the changes to b below leave the list untouched.
    DeviceEntry a = list.Entry(0);
    DeviceEntry b = a;
    b.attached = 1;
    b.path = "x";
    b.paired = 0;
    b.pairedIndex = 9;
    EXPECT_TRUE(a.SameInterface(b));
    b.usage = 1;
    EXPECT_FALSE(a.SameInterface(b));
    EXPECT_FALSE(list.Entry(0).SameInterface(list.Entry(2))) << "cable and receiver differ";
}

}  // namespace
}  // namespace devicemanager
