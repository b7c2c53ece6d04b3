/*
 * Parses the arguments after the program name. Help and version text go to stdout with exit code
 * 0, a refused line goes to stderr with exit code 2, and otherwise the program starts with the
 * tray option.
 */
#include <cstdio>
#include <span>

#include "app/command_line.h"
#include "app/quillon_main.h"

int main(int argc, char** argv) {
    // An argc of 0 gives an empty span rather than a negative length.
    const app::CommandLine line =
        app::ParseCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
    switch (line.action) {
        case app::CommandLineAction::Help:
        case app::CommandLineAction::Version:
            std::fputs(line.text.c_str(), stdout);
            return 0;
        case app::CommandLineAction::Refuse:
            std::fprintf(stderr, "quillon: %s\nTry 'quillon --help' for more information.\n",
                         line.text.c_str());
            return 2;
        case app::CommandLineAction::Run:
            break;
    }
    app::StartupOptions options;
    options.startInTray = line.startInTray;
    return app::QuillonMain(options);
}
