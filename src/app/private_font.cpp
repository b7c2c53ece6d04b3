/*
 * Registers a font file from the program folder with an IFontRegistry for as long as the object
 * holds its handle. Load drops any font already held, checks the file, then passes its path on;
 * Unload or the destructor gives the handle back.
 */
#include "app/private_font.h"

#include <unistd.h>

#include <system_error>
#include <utility>

#include "platform/trace.h"

namespace app {

namespace {
// Larger files are not fonts we ship.
constexpr size_t kMaxFontBytes = 64u << 20;
}  // namespace

CPrivateFont::CPrivateFont(std::filesystem::path programFolder, IFontRegistry* registry)
    : m_folder(std::move(programFolder)), m_registry(registry) {}

CPrivateFont::~CPrivateFont() {
    Unload();
}

bool CPrivateFont::Load(std::string_view relativePath) {
    // Unloading first means a second Load never leaves the earlier font registered.
    Unload();
    m_path = m_folder / std::filesystem::path(relativePath);
    if (m_registry == nullptr) {
        platform::Trace("font " + m_path.string() + ": no private fonts here, skipped");
        return false;
    }
    // Only a regular, readable, non-empty file of a font's size is handed on.
    std::error_code ec;
    const auto size = std::filesystem::file_size(m_path, ec);
    // file_size fails on a missing path, so ec is tested before size is trusted; the limit is 64u
    // << 20, 64 MiB.
    if (ec || !std::filesystem::is_regular_file(m_path, ec) || size == 0 || size > kMaxFontBytes ||
        ::access(m_path.c_str(), R_OK) != 0) {
        platform::Trace("font " + m_path.string() + ": cannot be read, skipped");
        return false;
    }
    m_handle = m_registry->AddFontFile(m_path.string());
    if (!m_handle) {
        platform::Trace("font " + m_path.string() + ": not a usable font, skipped");
        return false;
    }
    platform::Trace("font loaded " + m_path.filename().string());
    return true;
}

void CPrivateFont::Unload() {
    if (!m_handle)
        return;
    if (m_registry != nullptr)
        m_registry->RemoveFont(*m_handle);
    platform::Trace("font unloaded " + m_path.filename().string());
    // Resetting means a later Unload, such as the destructor's, returns at once.
    m_handle.reset();
}

}  // namespace app
