#pragma once

// A small sysfs tree in a temporary folder: USB devices with their ids, the
// sound cards and hidraw nodes of their interfaces, linked from class/ as
// the kernel links them.

#include <filesystem>
#include <string>

#include "support/temp_env.h"

namespace audiotest {

class FakeSysfs {
public:
    const std::filesystem::path& Root() const { return m_dir.Path(); }

    // A USB device at port `port` ("1-2") with ids like "0c76".
    std::filesystem::path AddUsbDevice(const std::string& port, const std::string& vendor,
                                       const std::string& product);
    void AddSoundCard(const std::filesystem::path& usbDevice, int card);
    void AddHidraw(const std::filesystem::path& usbDevice, int number);
    void RemoveSoundCard(int card);

private:
    testsupport::TempDir m_dir;
};

}  // namespace audiotest
