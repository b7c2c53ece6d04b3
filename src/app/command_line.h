#pragma once

// The program's command line, as Linux users expect of a desktop program:
// --help and --version answer and end without a window, --tray starts with
// the window hidden in the tray (the autostart entry), anything else is
// refused.

#include <span>
#include <string>
#include <string_view>

namespace app {

// The program's version: the text the About window shows, then the version
// of this build.
inline constexpr std::string_view kProgramVersionText = "V1000";

enum class CommandLineAction { Run, Help, Version, Refuse };

struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    bool startInTray = false;
    // For Help and Version the text to print; for Refuse what was wrong.
    std::string text;
};

// `args` without the program's own name.
CommandLine ParseCommandLine(std::span<const char* const> args);

// What --version prints: "quillon V1000 (0.1.0)".
std::string VersionText();
std::string HelpText();

}  // namespace app
