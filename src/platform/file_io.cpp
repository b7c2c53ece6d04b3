/*
 * Reads regular files without ever blocking on special files, and replaces files by writing a
 * temporary, flushing it, renaming it over the target and flushing the folder. Temporary names are
 * "<target>.tmp.<pid>.<counter>": TempSuffix builds them, and TempFileWriter parses them back so
 * RemoveStaleTempFiles can delete those whose writing process no longer runs. SetAside renames
 * files to names it never overwrites. A process-wide byte limit set by ScopedWriteFault cuts
 * WriteFileAtomic short to imitate a full disk.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>

#include "platform/paths.h"
#include "platform/trace.h"
#include "platform/unique_fd.h"

namespace platform {

namespace {

// The largest size_t means no injected fault; the limit is atomic because tests set it while other
// threads may be writing.
constexpr size_t kNoFault = static_cast<size_t>(-1);
std::atomic<size_t> g_failAfter{kNoFault};

constexpr std::string_view kTempMark = ".tmp.";

// The pid separates processes and the atomic counter separates concurrent saves within one
// process, so two writers never share a temporary name.
std::string TempSuffix() {
    static std::atomic<unsigned> counter{0};
    return std::string(kTempMark) + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1));
}

// At most 10 digits, the length of the largest 32-bit value, before stoul parses them.
bool AllDigits(std::string_view s) {
    return !s.empty() && s.size() <= 10 &&
           s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's pid when the name is one of our temporary names.
std::optional<pid_t> TempFileWriter(std::string_view name) {
    // rfind takes the last mark, so "a.tmp.cfg.tmp.123.4" still yields pid 123. A mark at position
    // 0 means there is no target name, so that file is not ours.
    const size_t mark = name.rfind(kTempMark);
    if (mark == std::string_view::npos || mark == 0) {
        return std::nullopt;
    }
    const std::string_view rest = name.substr(mark + kTempMark.size());
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos || !AllDigits(rest.substr(0, dot)) ||
        !AllDigits(rest.substr(dot + 1))) {
        return std::nullopt;
    }
    const unsigned long pid = std::stoul(std::string(rest.substr(0, dot)));
    // Pid 0 is refused because kill with pid 0 would address the caller's process group rather
    // than one process.
    if (pid == 0 || pid > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) {
        return std::nullopt;
    }
    return static_cast<pid_t>(pid);
}

bool ProcessRuns(pid_t pid) {
    // Signal 0 only probes for existence; EPERM means the process exists under another user, so
    // its file is kept.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Makes a rename in the folder survive a power loss.
void SyncFolder(const std::filesystem::path& folder) {
    // An empty folder means the path had no parent, which is the current directory.
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd || ::fsync(fd.Get()) != 0) {
        TraceF("file: cannot flush the folder %s (errno %d)", folder.c_str(), errno);
    }
}

}  // namespace

ScopedWriteFault::ScopedWriteFault(size_t failAfterBytes) {
    g_failAfter = failAfterBytes;
}
ScopedWriteFault::~ScopedWriteFault() {
    g_failAfter = kNoFault;
}

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    return "not a regular file";
}

// The file opened for reading, when it is a regular file. Opened without
// blocking: opening a FIFO for reading would otherwise wait for a writer for
// ever (and a device could wait for anything).
UniqueFd OpenRegularFile(const std::filesystem::path& path, struct stat* st) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        return {};
    }
    // fstat runs on the opened descriptor, not the path, so the object checked is the one that
    // will be read.
    if (::fstat(fd.Get(), st) != 0) {
        return {};
    }
    if (!S_ISREG(st->st_mode)) {
        TraceF("file: %s is %s, not a file; not read", path.c_str(), KindOf(st->st_mode));
        return {};
    }
    return fd;
}

}  // namespace

// Reads until `bytes` bytes or end of file, retrying on EINTR; a shorter file returns fewer bytes,
// and `bytes` 0 returns an empty string.
std::optional<std::string> ReadFileHead(const std::filesystem::path& path, size_t bytes) {
    struct stat st {};
    UniqueFd fd = OpenRegularFile(path, &st);
    if (!fd) {
        return std::nullopt;
    }
    std::string content(bytes, '\0');
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::read(fd.Get(), content.data() + done, bytes - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    content.resize(done);
    return content;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path, size_t limit) {
    struct stat st {};
    UniqueFd fd = OpenRegularFile(path, &st);
    if (!fd || static_cast<unsigned long long>(st.st_size) > limit) {
        return std::nullopt;
    }
    std::string content;
    content.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // Example: a 10000-byte file fills the buffer, which then grows to 14096 to probe for growth;
    // the next read returns 0 and the result is trimmed back to 10000.
    while (true) {
        if (done == content.size()) {
            if (content.size() >= limit) {
                break;
            }
            // The file may have grown since fstat; keep reading up to the limit.
            content.resize(std::min(limit, content.size() + 4096));
        }
        const ssize_t n = ::read(fd.Get(), content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    content.resize(done);
    return content;
}

Result<std::filesystem::path> SetAside(const std::filesystem::path& path, std::string_view tag) {
    constexpr int kNames = 100;
    for (int n = 0; n < kNames; ++n) {
        std::filesystem::path aside = path;
        // With path "a.cfg" and tag ".bad", the tries are "a.cfg.bad", "a.cfg.bad.1", up to
        // "a.cfg.bad.99". Any error other than EEXIST stops at once.
        aside += std::string(tag) + (n == 0 ? std::string() : "." + std::to_string(n));
        // Never over an older one, even when another process sets one aside too.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return aside;
        }
        if (errno == EEXIST) {
            continue;
        }
        return ErrnoError("cannot rename " + path.string() + " to " + aside.string(), errno);
    }
    return Error{"no free name to keep " + path.string() + " aside", EEXIST};
}

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view content) {
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty() && !EnsureFolder(folder)) {
        return ErrnoError("cannot create folder " + folder.string(), errno);
    }
    const std::filesystem::path temp = path.string() + TempSuffix();
    // O_EXCL refuses an existing file of the same name instead of writing into it; mode 0600 holds
    // until the fchmod below.
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
        return ErrnoError("cannot create " + temp.string(), errno);
    }
    // Closes the descriptor before unlinking, and reports the errno captured at the failing call.
    auto fail = [&](const std::string& what, int err) -> Status {
        fd.Reset();
        ::unlink(temp.c_str());
        return ErrnoError(what + " " + path.string(), err);
    };
    // Keep the permissions of the file being replaced.
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    ::fchmod(fd.Get(), mode);

    // An injected fault lets the first bytes through, as a disk that fills up would.
    const size_t allowed = g_failAfter.load();
    // Example: with a limit of 3 and 10 bytes of content, 3 bytes are written, then the save fails
    // with ENOSPC and the temporary is removed. A limit at or above the size injects nothing.
    const bool injectFault = allowed != kNoFault && allowed < content.size();
    const size_t toWrite = injectFault ? allowed : content.size();
    size_t done = 0;
    while (done < toWrite) {
        const ssize_t n = ::write(fd.Get(), content.data() + done, toWrite - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("cannot write", errno);
        }
        done += static_cast<size_t>(n);
    }
    if (injectFault) {
        return fail("cannot write", ENOSPC);
    }
    // The data must be on disk before the rename makes it visible under the target's name.
    if (::fsync(fd.Get()) != 0) {
        return fail("cannot flush", errno);
    }
    fd.Reset();
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return ErrnoError("cannot replace " + path.string(), err);
    }
    // A failed folder flush is only traced; the save still counts as done.
    SyncFolder(folder);
    return {};
}

// The error_code overloads keep an unreadable folder or entry from throwing. symlink_status keeps
// links from being followed into other folders. Files of still-running writers, including this
// process, stay, and only successful unlinks are counted.
size_t RemoveStaleTempFiles(const std::filesystem::path& folder, int depth) {
    size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::file_status st = it->symlink_status(ec);
        if (ec) {
            ec.clear();
            continue;
        }
        if (std::filesystem::is_directory(st)) {
            // depth 3 searches the folder plus three levels of subfolders below it.
            if (depth > 0) {
                removed += RemoveStaleTempFiles(it->path(), depth - 1);
            }
            continue;
        }
        if (!std::filesystem::is_regular_file(st)) {
            continue;
        }
        const std::optional<pid_t> writer = TempFileWriter(it->path().filename().string());
        if (!writer || ProcessRuns(*writer)) {
            continue;
        }
        if (::unlink(it->path().c_str()) == 0) {
            Trace("file: removed " + it->path().string() + ", left by an interrupted save");
            ++removed;
        }
    }
    return removed;
}

}  // namespace platform
