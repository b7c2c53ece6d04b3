/*
 * Finds the headset's sound card number by walking sysfs. Each cardN entry under class/sound is
 * resolved to its real path and climbed to the nearest folder holding idVendor and idProduct,
 * whose hex ids are compared with the wanted ones. When a hidraw node is given, its USB device is
 * found the same way, and only a card under that same USB device folder counts. Among the matches
 * the lowest card number is kept. A failure to read, resolve or parse gives an empty path or
 * nothing rather than an error.
 */
#include "usb_sound_card.h"

#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <string>
#include <system_error>

namespace audio {

namespace fs = std::filesystem;

namespace {

// A four-digit hexadecimal id file ("0c76\n"); nothing when it is not one.
std::optional<uint16_t> ReadHexId(const fs::path& file) {
    std::ifstream in(file);
    std::array<char, 16> text{};
    // Reads at most 16 bytes; gcount tells how many arrived, so a missing or empty file gives a
    // size of 0 and the function returns nothing.
    in.read(text.data(), text.size());
    const auto size = static_cast<size_t>(in.gcount());
    size_t end = 0;
    // Takes at most four leading hex digits and stops at the newline: "0c76\n" gives end 4, while
    // "c\n" gives end 1 and the value 0x0C.
    while (end < size && end < 4 && std::isxdigit(static_cast<unsigned char>(text[end])) != 0)
        ++end;
    if (end == 0)
        return std::nullopt;
    uint16_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + end, value, 16);
    // The ptr check makes from_chars account for every digit counted above; four hex digits always
    // fit in uint16_t.
    if (ec != std::errc() || ptr != text.data() + end)
        return std::nullopt;
    return value;
}

// The number of a "cardN" entry; nothing for "controlC0", "pcmC0D0p" and the like.
std::optional<int> CardNumber(const std::string& name) {
    constexpr std::string_view kPrefix = "card";
    // At least one character must follow "card", so "card" alone and names such as "controlC0" are
    // refused.
    if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0)
        return std::nullopt;
    int number = 0;
    const char* begin = name.data() + kPrefix.size();
    const char* end = name.data() + name.size();
    const auto [ptr, ec] = std::from_chars(begin, end, number);
    // ptr must reach the end, so "card1a" is refused; from_chars accepts a minus sign for int, so
    // "card-1" parses as -1 and the sign test drops it.
    if (ec != std::errc() || ptr != end || number < 0)
        return std::nullopt;
    return number;
}

}  // namespace

fs::path UsbDeviceOf(const fs::path& node) {
    std::error_code ec;
    // canonical follows the sysfs symlinks, so the climb below walks the real device tree; a node
    // that does not exist sets ec and gives an empty path.
    fs::path at = fs::canonical(node, ec);
    if (ec)
        return {};
    // The nearest ancestor holding both id files wins, so an interface folder without them is
    // passed over for its device folder; reaching the root gives empty.
    while (!at.empty() && at != at.root_path()) {
        if (fs::is_regular_file(at / "idVendor", ec) && fs::is_regular_file(at / "idProduct", ec))
            return at;
        at = at.parent_path();
    }
    return {};
}

fs::path UsbDeviceOfHidNode(const fs::path& sysfsRoot, std::string_view hidNode) {
    // An interface path is cut at '#': "/dev/hidraw3#vid_..." becomes "/dev/hidraw3".
    hidNode = hidNode.substr(0, hidNode.find('#'));
    const size_t slash = hidNode.rfind('/');
    // A name with a folder must sit directly under /dev; a bare "hidraw3" with no slash is taken
    // as it is.
    if (slash != std::string_view::npos) {
        if (hidNode.substr(0, slash) != "/dev")
            return {};
        hidNode.remove_prefix(slash + 1);
    }
    constexpr std::string_view kPrefix = "hidraw";
    // What remains must be "hidraw" followed by digits only, so "hidraw" and "hidraw3x" give
    // empty.
    if (hidNode.size() <= kPrefix.size() || hidNode.substr(0, kPrefix.size()) != kPrefix ||
        hidNode.find_first_not_of("0123456789", kPrefix.size()) != std::string_view::npos)
        return {};
    return UsbDeviceOf(sysfsRoot / "class" / "hidraw" / std::string(hidNode) / "device");
}

std::optional<int> FindUsbSoundCard(const fs::path& sysfsRoot, UsbId id, std::string_view hidNode) {
    // With no hidNode, or one that resolves to no USB device, tie stays empty and any card with
    // the id fits.
    const fs::path tie = hidNode.empty() ? fs::path() : UsbDeviceOfHidNode(sysfsRoot, hidNode);
    std::optional<int> best;
    std::error_code ec;
    // Iteration stops at the first error and keeps the best found so far; an unreadable sound
    // folder gives nothing.
    for (fs::directory_iterator it(sysfsRoot / "class" / "sound", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::optional<int> number = CardNumber(it->path().filename().string());
        // A number not lower than the best so far is skipped before its files are read, so
        // directory order does not matter: when cards 3 and 1 both match, 1 is kept.
        if (!number || (best && *best <= *number))
            continue;
        const fs::path usb = UsbDeviceOf(it->path() / "device");
        if (usb.empty() || ReadHexId(usb / "idVendor") != id.vendor ||
            ReadHexId(usb / "idProduct") != id.product)
            continue;
        if (!tie.empty() && usb != tie)
            continue;
        best = number;
    }
    return best;
}

}  // namespace audio
