/*
 * Turns the arguments after the program's name into one CommandLine and builds the help and
 * version texts. Any argument other than help, version or --tray ends parsing with a refusal.
 */
#include "app/command_line.h"

#include "app/program_build.h"

namespace app {

CommandLine ParseCommandLine(std::span<const char* const> args) {
    CommandLine line;
    // Arguments are read left to right and help, version or a wrong one returns at once, so
    // "--tray --help" gives Help and "--help --bogus" never looks at the bogus one.
    for (const char* raw : args) {
        // A null entry becomes an empty argument, which does not start with '-' and so is refused
        // as "unexpected argument ''".
        const std::string_view arg = raw != nullptr ? std::string_view(raw) : std::string_view();
        if (arg == "-h" || arg == "--help") {
            return {CommandLineAction::Help, false, HelpText()};
        }
        if (arg == "-V" || arg == "--version") {
            return {CommandLineAction::Version, false, VersionText()};
        }
        if (arg == "--tray") {
            line.startInTray = true;
            continue;
        }
        const std::string what = arg.starts_with('-') ? "unknown option" : "unexpected argument";
        return {CommandLineAction::Refuse, false, what + " '" + std::string(arg) + "'"};
    }
    return line;
}

std::string VersionText() {
    return "quillon " + std::string(kProgramVersionText) + " (" + kProgramBuildVersion + ")\n";
}

std::string HelpText() {
    return "Usage: quillon [--tray]\n"
           "Configures Quillon keyboards, mice, mousepads and headsets.\n"
           "\n"
           "  --tray         start with the window hidden in the tray\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n"
           "\n"
           "Only one copy runs per user: starting it again brings the window to the front.\n"
           "Environment: QUILLON_UI=headless runs without a window, QUILLON_TRACE=1 prints\n"
           "trace lines, QUILLON_PROGRAM_DIR names the folder of the program's own files.\n"
           "When a device does not show up, quillon-probe says why.\n";
}

}  // namespace app
