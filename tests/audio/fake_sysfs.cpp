/*
 * Builds a sysfs-like tree under a temporary root. It holds USB device folders with idVendor and
 * idProduct files, and sound and hidraw nodes inside interface folders named after the port.
 * Symlinks under class/sound and class/hidraw point at those nodes, and each node links device
 * back to its parent. RemoveSoundCard deletes only the class links and leaves the device folders,
 * so AddSoundCard can link the same or a new card number afterwards.
 */
#include "fake_sysfs.h"

#include <fstream>

namespace audiotest {

namespace fs = std::filesystem;

namespace {

// A link made again replaces the old one, as a replugged device does.
void Link(const fs::path& target, const fs::path& link) {
    // Removing first lets a link be made again under the same name; create_directory_symlink fails
    // when the link already exists.
    fs::remove(link);
    fs::create_directory_symlink(target, link);
}

}  // namespace

fs::path FakeSysfs::AddUsbDevice(const std::string& port, const std::string& vendor,
                                 const std::string& product) {
    const fs::path device = Root() / "devices/pci0000:00/0000:00:14.0/usb1" / port;
    fs::create_directories(device);
    std::ofstream(device / "idVendor") << vendor << "\n";
    std::ofstream(device / "idProduct") << product << "\n";
    return device;
}

void FakeSysfs::AddSoundCard(const fs::path& usbDevice, int card) {
    // Sound nodes sit in interface 1.0, named after the port, for example "1-2:1.0" for port
    // "1-2".
    const fs::path interface = usbDevice / (usbDevice.filename().string() + ":1.0");
    const fs::path node = interface / "sound" / ("card" + std::to_string(card));
    fs::create_directories(node);
    Link(interface, node / "device");
    fs::create_directories(Root() / "class/sound");
    Link(node, Root() / "class/sound" / ("card" + std::to_string(card)));
    // The card's other nodes sit beside it and are not cards.
    fs::create_directories(interface / "sound" / ("controlC" + std::to_string(card)));
    Link(interface / "sound" / ("controlC" + std::to_string(card)),
         Root() / "class/sound" / ("controlC" + std::to_string(card)));
}

void FakeSysfs::AddHidraw(const fs::path& usbDevice, int number) {
    // The hidraw node sits in interface 1.3 under an HID folder, so its device link points at that
    // HID folder rather than at the interface.
    const fs::path hid =
        usbDevice / (usbDevice.filename().string() + ":1.3") / "0003:0C76:1630.0001";
    const fs::path node = hid / "hidraw" / ("hidraw" + std::to_string(number));
    fs::create_directories(node);
    Link(hid, node / "device");
    fs::create_directories(Root() / "class/hidraw");
    Link(node, Root() / "class/hidraw" / ("hidraw" + std::to_string(number)));
}

void FakeSysfs::RemoveSoundCard(int card) {
    fs::remove(Root() / "class/sound" / ("card" + std::to_string(card)));
    fs::remove(Root() / "class/sound" / ("controlC" + std::to_string(card)));
}

}  // namespace audiotest
