/*
 * Works out the program's folders from environment variables, falling back to fixed places under
 * the home folder or /tmp, and creates and checks those that need it. EnvFolder is the single
 * reader of the environment, and it treats an unset, empty or relative value as absent. The
 * program folder comes from a one-time search for the marker file over candidate folders, and that
 * search is cached for the life of the process. The runtime folder is created with owner-only
 * permissions and then refused unless lstat shows a real directory of the current user that others
 * cannot write.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {

namespace {

// An empty path means "not usable". A relative value such as XDG_DATA_HOME=data gives an empty
// path, so DataFolder falls back to ~/.local/share rather than using a folder relative to the
// working directory.
fs::path EnvFolder(const char* name) {
    const char* v = std::getenv(name);
    if (v != nullptr && v[0] == '/') {
        return fs::path(v);
    }
    return {};
}

fs::path HomeFolder() {
    fs::path home = EnvFolder("HOME");
    // "/" keeps every path built from the home folder absolute when HOME is unset or relative.
    return home.empty() ? fs::path("/") : home;
}

}  // namespace

fs::path ExecutableFolder() {
    std::error_code ec;
    // On Linux, /proc/self/exe is a symlink to the running binary. If it cannot be read, the
    // result is the current folder instead, or an empty path if that also fails.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return fs::current_path(ec);
    }
    return exe.parent_path();
}

ProgramFiles FindProgramFiles(const std::vector<fs::path>& candidates, const fs::path& marker) {
    ProgramFiles found;
    for (const fs::path& candidate : candidates) {
        // Empty candidates are skipped and left out of `tried`. A candidate whose marker check
        // fails, for any reason including an error, is recorded and the search moves on.
        if (candidate.empty()) {
            continue;
        }
        found.tried.push_back(candidate);
        std::error_code ec;
        if (fs::is_regular_file(candidate / marker, ec)) {
            found.folder = candidate;
            break;
        }
    }
    return found;
}

std::vector<fs::path> ProgramFileCandidates(const fs::path& executableFolder) {
    // The executable's own folder is always tried first, so a build tree wins over an installed
    // copy.
    std::vector<fs::path> candidates{executableFolder};
#ifdef QUILLON_DATA_FROM_BINDIR
    candidates.push_back((executableFolder / QUILLON_DATA_FROM_BINDIR).lexically_normal());
#endif
#ifdef QUILLON_INSTALLED_DATA_DIR
    const fs::path installed(QUILLON_INSTALLED_DATA_DIR);
    // The comparison is lexical, so an installed folder equal to the normalized bin-relative one
    // is not tried twice.
    if (installed != candidates.back()) {
        candidates.push_back(installed);
    }
#endif
    return candidates;
}

const ProgramFiles& SearchedProgramFiles() {
    // A function-local static, so the search runs once, even with several threads, and later
    // changes to the environment or the disk are not seen.
    static const ProgramFiles searched =
        FindProgramFiles(ProgramFileCandidates(ExecutableFolder()), kProgramFilesMarker);
    return searched;
}

fs::path ProgramFolder() {
    fs::path overridden = EnvFolder("QUILLON_PROGRAM_DIR");
    // The override is returned without checking it for the marker.
    if (!overridden.empty()) {
        return overridden;
    }
    const ProgramFiles& files = SearchedProgramFiles();
    // When no candidate holds the marker, the executable's folder is used anyway.
    return files.folder.empty() ? ExecutableFolder() : files.folder;
}

fs::path DataFolder() {
    fs::path base = EnvFolder("XDG_DATA_HOME");
    if (base.empty()) {
        base = HomeFolder() / ".local" / "share";
    }
    return base / "Quillon";
}

fs::path ConfigFolder() {
    fs::path base = EnvFolder("XDG_CONFIG_HOME");
    if (base.empty()) {
        base = HomeFolder() / ".config";
    }
    return base / "Quillon";
}

Status CheckPrivateFolder(const fs::path& folder, uid_t owner) {
    struct stat st {};
    // lstat does not follow a symlink, so a link to a folder fails the directory test instead of
    // being judged by its target. Only group and other write bits are refused; read access by
    // others is allowed.
    if (::lstat(folder.c_str(), &st) != 0) {
        return ErrnoError("cannot inspect " + folder.string(), errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return Error{folder.string() + " is not a folder", ENOTDIR};
    }
    if (st.st_uid != owner) {
        return Error{folder.string() + " belongs to another user", EPERM};
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return Error{folder.string() + " is writable by other users", EPERM};
    }
    return {};
}

fs::path RuntimeFolderLocation() {
    fs::path base = EnvFolder("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR the folder name carries the uid, for example /tmp/Quillon-1000, so
    // different users get different folders.
    return base.empty() ? fs::path("/tmp") / ("Quillon-" + std::to_string(::getuid()))
                        : base / "Quillon";
}

Result<fs::path> RuntimeFolder() {
    const fs::path folder = RuntimeFolderLocation();
    // The parent folder is not created here. EEXIST is accepted, and the check that follows
    // decides whether an existing entry can be used. The mode is still reduced by the umask.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return ErrnoError("cannot create " + folder.string(), errno);
    }
    Status checked = CheckPrivateFolder(folder, ::getuid());
    if (!checked) {
        return checked.error();
    }
    return folder;
}

bool EnsureFolder(const fs::path& folder) {
    std::error_code ec;
    // The error from creation is ignored; only whether a directory exists afterwards counts, so an
    // existing folder is a success.
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

bool IsSafeFileName(std::string_view name) {
    // The view is built with an explicit length of 3 so that the NUL is one of the searched
    // characters. A plain literal would end before it. A backslash is rejected as well as a slash.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace platform
