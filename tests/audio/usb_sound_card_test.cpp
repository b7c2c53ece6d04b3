/*
 * Tests FindUsbSoundCard against a fake sysfs tree. It returns the sound card number of a USB
 * device carrying the headset audio id. If the given HID node belongs to such a device, that
 * device's card is used; otherwise the lowest matching card is taken. The two headsets differ only
 * in the case of the vendor hex, and both are found, so the id comparison ignores case.
 */
#include "audio/usb_sound_card.h"

#include <gtest/gtest.h>

#include "fake_sysfs.h"

namespace {

using audio::FindUsbSoundCard;
using audio::kHeadsetAudioUsbId;

// Two headsets (cards 2 and 1, hidraw 4 and 5) and a webcam (card 0).
class UsbSoundCardTest : public ::testing::Test {
protected:
    // Card numbers run against plug order (the first headset is card 2), so "lowest card" and
    // "card of the HID node's device" give different answers.
    UsbSoundCardTest() {
        const auto webcam = sysfs.AddUsbDevice("1-1", "046d", "0825");
        sysfs.AddSoundCard(webcam, 0);
        sysfs.AddHidraw(webcam, 3);
        const auto first = sysfs.AddUsbDevice("1-2", "0c76", "1630");
        sysfs.AddSoundCard(first, 2);
        sysfs.AddHidraw(first, 4);
        const auto second = sysfs.AddUsbDevice("1-3", "0C76", "1630");
        sysfs.AddSoundCard(second, 1);
        sysfs.AddHidraw(second, 5);
    }
    audiotest::FakeSysfs sysfs;
};

TEST_F(UsbSoundCardTest, TheHidInterfacePicksTheCardOfItsOwnUsbDevice) {
    struct Case {
        const char* hidNode;
        std::optional<int> card;
    };
    // Only the hidraw name counts, whether bare, under /dev or followed by a '#' suffix. An
    // unknown scheme or a vanished node falls back to the lowest card. The webcam's node ties the
    // lookup to a device without the id, which gives no card instead of a fallback.
    const Case cases[] = {
        {"", 1},  // no tie: the lowest card with the id
        {"hidraw4", 2},
        {"/dev/hidraw4", 2},
        {"/dev/hidraw5#vid_0c76&pid_1630&mi_03&col01", 1},
        {"vhid:/run/user/1000/Quillon/vhid/hs.sock#vid_0c76&pid_1630", 1},  // no sysfs node
        {"/dev/hidraw3", std::nullopt},  // the webcam's interface: no headset card there
        {"/dev/hidraw9", 1},             // a node that is gone: no tie
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindUsbSoundCard(sysfs.Root(), kHeadsetAudioUsbId, c.hidNode), c.card)
            << c.hidNode;
}

// Every call rescans sysfs. Removing card 1 leaves card 2, and a card re-added as 7 under the
// first headset's USB path is found through its hidraw node.
TEST_F(UsbSoundCardTest, TheCardIsLookedUpAgainAfterAReplug) {
    sysfs.RemoveSoundCard(1);
    EXPECT_EQ(FindUsbSoundCard(sysfs.Root(), kHeadsetAudioUsbId), 2);
    sysfs.RemoveSoundCard(2);
    EXPECT_EQ(FindUsbSoundCard(sysfs.Root(), kHeadsetAudioUsbId), std::nullopt);
    sysfs.AddSoundCard(sysfs.Root() / "devices/pci0000:00/0000:00:14.0/usb1/1-2", 7);
    EXPECT_EQ(FindUsbSoundCard(sysfs.Root(), kHeadsetAudioUsbId, "/dev/hidraw4"), 7);
}

// An empty tree, or a root that does not exist, yields nullopt rather than an error.
TEST(UsbSoundCard, NoSoundClassMeansNoCard) {
    audiotest::FakeSysfs empty;
    EXPECT_EQ(FindUsbSoundCard(empty.Root(), kHeadsetAudioUsbId), std::nullopt);
    EXPECT_EQ(FindUsbSoundCard(empty.Root() / "missing", kHeadsetAudioUsbId), std::nullopt);
}

}  // namespace
