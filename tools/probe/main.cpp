// quillon-probe: lists the HID interfaces this machine shows, marks the ones
// Quillon supports and says what to do when a device is not found.
// Exit status: 0 when a supported device can be used, 1 otherwise, 2 on bad usage.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "catalog/udev_rule.h"
#include "probe.h"

namespace {

// Writes the option summary to `out`; `main` passes stdout for -h/--help and exits 0, and passes
// stderr for anything it does not recognise and exits 2.
void Usage(FILE* out) {
    std::fputs(
        "usage: quillon-probe [--sys DIR] [--dev DIR] [--vhid DIR] [--no-virtual]\n"
        "       quillon-probe --udev-rule\n"
        "  --sys DIR      sysfs root (default /sys)\n"
        "  --dev DIR      device node folder (default /dev)\n"
        "  --vhid DIR     folder of simulated devices (default: the runtime folder's vhid/)\n"
        "  --no-virtual   leave simulated devices out\n"
        "  --udev-rule    print the udev rule that lets the user at the seat open the devices\n",
        out);
}

// How the user can run this program again: by name when the shell finds it
// there, else by its full path.
std::string ProbeCommand() {
    // The error_code overload lets a failed lookup be handled below instead of throwing.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without the program's own path nothing can be compared with PATH, so the bare name is the
    // only answer left.
    if (ec) {
        return "quillon-probe";
    }
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    // The `<=` bound lets the text after the last colon be tried too. For example, with PATH
    // "/usr/bin:/bin" the segments are [0,8) and [9,13), and then start becomes 14, which ends the
    // loop.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / "quillon-probe";
        // `end > start` skips empty entries such as "::". A folder with no quillon-probe in it
        // makes `equivalent` report through `ec`, so that folder just fails to match.
        if (end > start && std::filesystem::equivalent(candidate, self, ec)) {
            return "quillon-probe";
        }
        start = end + 1;
    }
    // No PATH folder resolves to this executable, so the user must type the full path.
    return self.string();
}

}  // namespace

int main(int argc, char** argv) {
    probe::ProbeOptions options;
    // A value option given as the last argument has no value, so it falls through to the usage
    // error.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--sys" && hasValue) {
            options.sysRoot = argv[++i];
        } else if (arg == "--dev" && hasValue) {
            options.devFolder = argv[++i];
        } else if (arg == "--vhid" && hasValue) {
            options.virtualFolder = argv[++i];
        } else if (arg == "--udev-rule") {
            std::fputs(catalog::UdevRule().c_str(), stdout);
            return 0;
        } else if (arg == "--no-virtual") {
            options.virtualEndpoints = false;
        } else if (arg == "-h" || arg == "--help") {
            Usage(stdout);
            return 0;
        } else {
            Usage(stderr);
            return 2;
        }
    }
    // The fix commands built by RunProbe start with this text, so they must name a command the
    // user can run.
    options.probeCommand = ProbeCommand();
    const probe::ProbeReport report = probe::RunProbe(options);
    if (report.lines.empty()) {
        std::puts("No HID interfaces found.");
    }
    for (const std::string& line : report.lines) {
        std::puts(line.c_str());
    }
    if (!report.problems.empty()) {
        std::puts("");
    }
    for (const std::string& problem : report.problems) {
        std::printf("problem: %s\n", problem.c_str());
    }
    // The rule status is printed on every run, even when no fix is needed.
    std::printf("\n%s.\n", report.ruleStatus.c_str());
    if (!report.fix.empty()) {
        std::puts("To let the user at this seat open the devices, run:");
        for (const std::string& command : report.fix) {
            std::printf("  %s\n", command.c_str());
        }
        std::puts("then unplug and plug the devices again.");
    }
    std::printf("\n%d supported device interface(s) ready to use.\n", report.usableSupported);
    // The exit status depends only on usable supported interfaces; problems alone do not change
    // it.
    return report.usableSupported > 0 ? 0 : 1;
}
