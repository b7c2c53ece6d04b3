/*
 * Turns skin names into paths under the resource path, reads those files, and turns byte offsets
 * into line numbers for error messages.
 */
#include "ui/xml_util.h"

#include <algorithm>
#include <optional>

#include "platform/file_io.h"
#include "ui/base.h"
#include "ui/paint_manager.h"

namespace ui {

std::string ResolveSkinPath(std::string_view file) {
    std::string path = NormalizePath(file);
    // A normalised path starting with '/' is kept; anything else, the empty name included, is
    // appended to the resource path.
    if (!path.empty() && path.front() == '/')
        return path;
    return CPaintManagerUI::GetResourcePath() + path;
}

platform::Result<std::string> ReadSkinFile(std::string_view file) {
    const std::string path = ResolveSkinPath(file);
    // Never waits on a FIFO or device where a layout should be.
    std::optional<std::string> text = platform::ReadFile(path);
    if (!text)
        return platform::Error{std::string(file) + ": cannot open " + path, 0};
    return std::move(*text);
}

int LineOfOffset(std::string_view text, std::ptrdiff_t offset) {
    if (offset < 0)
        return 0;
    const size_t end = std::min(text.size(), static_cast<size_t>(offset));
    return 1 + static_cast<int>(
                   std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(end), '\n'));
}

}  // namespace ui
