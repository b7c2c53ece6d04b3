/*
 * Takes an exclusive, non-blocking flock on a lock file in the runtime folder and holds it for as
 * long as the object owns the descriptor. Acquire keeps three outcomes apart: the lock, no lock
 * because another process holds it, or an error because the file cannot be used. TryAcquire traces
 * the error and merges it into "no lock".
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/trace.h"

namespace platform {

Result<std::optional<SingleInstanceLock>> SingleInstanceLock::Acquire(
    const std::filesystem::path& runtimeFolder, const char* name) {
    const std::filesystem::path file = runtimeFolder / name;
    // Without following a link, and without waiting on whatever is there.
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd) {
        const int err = errno;
        // ELOOP comes from O_NOFOLLOW when the last component is a symlink. EISDIR comes from
        // opening a folder for writing.
        if (err == ELOOP) {
            return Error{"cannot use " + file.string() + ", which is a symlink", err};
        }
        if (err == EISDIR) {
            return Error{"cannot use " + file.string() + ", which is a folder", err};
        }
        return ErrnoError("cannot use " + file.string(), err);
    }
    struct stat st {};
    // open can succeed on other kinds of file, such as a FIFO (O_NONBLOCK keeps that from
    // waiting), so fstat confirms that a regular file was opened.
    if (::fstat(fd.Get(), &st) != 0) {
        return ErrnoError("cannot use " + file.string(), errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return Error{"cannot use " + file.string() + ", which is not a file", EINVAL};
    }
    // LOCK_NB makes a held lock fail with EWOULDBLOCK instead of waiting. That case is a
    // successful Result holding an empty optional.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            return std::optional<SingleInstanceLock>();
        }
        return ErrnoError("cannot use " + file.string() + " as a lock", err);
    }
    // The lock lasts as long as the descriptor; moving the object moves the descriptor and keeps
    // the lock.
    return std::optional<SingleInstanceLock>(SingleInstanceLock(std::move(fd)));
}

std::optional<SingleInstanceLock> SingleInstanceLock::TryAcquire(
    const std::filesystem::path& runtimeFolder, const char* name) {
    Result<std::optional<SingleInstanceLock>> lock = Acquire(runtimeFolder, name);
    if (!lock) {
        // The reason goes only to the trace, so callers cannot tell an unusable file from a
        // running copy.
        Trace("single instance: " + lock.error().message);
        return std::nullopt;
    }
    return std::move(*lock);
}

}  // namespace platform
