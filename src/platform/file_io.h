#pragma once

// Whole-file reads and atomic writes. A write goes to a temporary file in the
// same folder, is flushed to disk, then renamed over the target, so a crash or
// a full disk never leaves a truncated file behind.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

inline constexpr size_t kDefaultReadLimit = 64u << 20;

// The whole file, or nothing when it is missing, unreadable, not a regular
// file or larger than the limit. Nothing ever waits: a FIFO, device or socket
// where a file should be is refused at once, with a trace line.
std::optional<std::string> ReadFile(const std::filesystem::path& path,
                                    size_t limit = kDefaultReadLimit);
// At most the first `bytes` bytes of a regular file, refused as ReadFile refuses.
std::optional<std::string> ReadFileHead(const std::filesystem::path& path, size_t bytes);

// Replaces the file's content atomically, creating its folder when needed.
// On failure the old content is untouched.
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view content);

// Removes the temporary files WriteFileAtomic leaves behind when its process
// dies mid-write ("<name>.tmp.<pid>.<n>" of a process that no longer runs),
// in `folder` and its subfolders down to `depth` levels; how many went.
size_t RemoveStaleTempFiles(const std::filesystem::path& folder, int depth = 3);

// Renames the file to the first free name of `path` + `tag`, `path` + `tag`
// + ".1", ... (never replacing anything) and returns that name; an error when
// it cannot, and then the file is where it was.
Result<std::filesystem::path> SetAside(const std::filesystem::path& path, std::string_view tag);

// Makes atomic writes fail after the given number of bytes while it lives, as a
// full disk would. For tests.
class ScopedWriteFault {
public:
    explicit ScopedWriteFault(size_t failAfterBytes);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};

}  // namespace platform
