// Feeds arbitrary bytes as the settings file (registry.json): every read, then
// every kind of write. Reads never crash; a write either fails and leaves the
// file as it was, or is read back as written, with a broken file kept aside.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_io.h"
#include "platform/settings_store.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A private folder on a memory file system where there is one, removed when
// the program ends (its own static, so it outlives every use).
class WorkFolder {
public:
    WorkFolder() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        m_path = base / ("quillon-settings-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(m_path);
    }
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

const fs::path& Folder() {
    static const WorkFolder folder;
    return folder.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const auto& entry : fs::directory_iterator(Folder())) {
        fs::remove_all(entry.path());
    }
    const fs::path file = Folder() / "registry.json";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    SettingsStore store(file);
    const std::string key = "SOFTWARE\\Quillon";
    (void)store.GetString(key, "Skin");
    (void)store.GetDword(key, "LANGUAGE");
    // A key and a value name taken from the input, too. The program's names
    // are plain ASCII; other bytes (not UTF-8, say) need not come back as
    // they went, so they are mapped to letters.
    std::string name(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) {
            c = static_cast<char>('a' + byte % 26);
        }
    }
    (void)store.GetString(name, name);

    if (store.SetDword(key, "LANGUAGE", 2052)) {
        Check(store.GetDword(key, "LANGUAGE") == 2052u);
    }
    if (store.SetString(name, name, "value")) {
        Check(store.GetString(name, name) == "value");
        Check(store.GetDword(key, "LANGUAGE") == 2052u);
    }
    if (store.DeleteValue(key, "LANGUAGE")) {
        Check(!store.GetDword(key, "LANGUAGE"));
    }
    return 0;
}
