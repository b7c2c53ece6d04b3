#pragma once

// Where the program finds its own files and keeps the user's.
// Every folder follows the environment, so tests run in temporary folders:
//   program folder  QUILLON_PROGRAM_DIR, else where the program's own files
//                   (skin/, DefaultData/, Font/) were found: beside the
//                   executable, or in the installed data folder
//   data folder     $XDG_DATA_HOME/Quillon (default ~/.local/share/Quillon)
//   config folder   $XDG_CONFIG_HOME/Quillon (default ~/.config/Quillon)
//   runtime folder  $XDG_RUNTIME_DIR/Quillon, else /tmp/Quillon-<uid>

#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "platform/result.h"

namespace platform {

namespace fs = std::filesystem;

fs::path ProgramFolder();
// The folder of the running executable, where its helper programs sit.
fs::path ExecutableFolder();

// The program's own files are found by the skin's index file in them.
inline constexpr const char* kProgramFilesMarker = "skin/res.xml";

// Where the program's own files were looked for, and where they are.
struct ProgramFiles {
    fs::path folder;              // empty when no candidate holds them
    std::vector<fs::path> tried;  // every candidate, in the order tried
};

// The first candidate holding `marker` (a path relative to it).
ProgramFiles FindProgramFiles(const std::vector<fs::path>& candidates, const fs::path& marker);
// The candidates, in order: the executable's own folder (the build tree or a
// private program folder), the data folder relative to it in an installed
// tree (<prefix>/bin/../share/quillon, so the tree can be moved), and the data
// folder the program was configured to be installed to.
std::vector<fs::path> ProgramFileCandidates(const fs::path& executableFolder);
// The search for this process, run the first time it is asked for and kept.
const ProgramFiles& SearchedProgramFiles();
fs::path DataFolder();
fs::path ConfigFolder();

// Creates the runtime folder (mode 0700) when missing. A folder that is not a
// real directory, is owned by another user or can be reached by others is refused:
// the single-instance lock and the message bus live there.
Result<fs::path> RuntimeFolder();
// Where RuntimeFolder is, without creating or checking it (for messages).
fs::path RuntimeFolderLocation();

// Checks an existing folder the way RuntimeFolder does, against the given owner.
Status CheckPrivateFolder(const fs::path& folder, uid_t owner);

// Creates a folder and its parents; true when it exists afterwards.
bool EnsureFolder(const fs::path& folder);

// True for a name that is safe as one file name: not empty, no path
// separator, not "." or "..", no NUL.
bool IsSafeFileName(std::string_view name);

}  // namespace platform
