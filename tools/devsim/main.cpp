// quillon-devsim: serves simulated devices as virtual HID endpoints, so that
// the program (or quillon-probe) finds them exactly as it finds real hardware.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"
#include "sim/device_model.h"
#include "sim/simulated_device.h"
#include "transport/virtual_hid.h"

namespace {

namespace fs = std::filesystem;

// Printed for --help and for the help command, and sent to stderr when no kind is given.
constexpr const char* kUsage =
    "Usage: quillon-devsim [--folder DIR] KIND...\n"
    "\n"
    "Serves each KIND as a simulated device on a virtual HID endpoint until\n"
    "stopped with Ctrl+C (SIGINT) or SIGTERM. Kinds:\n"
    "  keyboard            320f:5055, the keyboard on its cable\n"
    "  keyboard-receiver   320f:5088, the keyboard's 2.4 GHz receiver\n"
    "  mouse               320f:50ef, the mouse on its cable\n"
    "  mouse-receiver      320f:221d, the mouse's 2.4 GHz receiver\n"
    "  mousepad            320f:1004\n"
    "  headset             0c76:1630, the headset's HID interface (commands and\n"
    "                      LED colours; its sound card is not simulated)\n"
    "A device and its receiver named together (mouse mouse-receiver) are one\n"
    "device with one memory, reachable over both links.\n"
    "\n"
    "Options:\n"
    "  --folder DIR   put the endpoint sockets in DIR instead of\n"
    "                 $XDG_RUNTIME_DIR/Quillon/vhid\n"
    "  --help         show this text\n"
    "\n"
    "While it runs, SIGUSR1 unplugs every plugged link and plugs back every\n"
    "unplugged one. Commands on standard input (N is a link number from\n"
    "'list', or a kind):\n"
    "  list                  links, their state and interface paths\n"
    "  unplug N | plug N     take a link away or bring it back\n"
    "  toggle N              a device on both links: pull its cable, leaving\n"
    "                        the receiver to serve it, or plug the cable back;\n"
    "                        any other: unplug or plug, whichever applies\n"
    "  reach N on|off        the wireless device in reach of its receiver or not\n"
    "  fault N NAME [CMD [COUNT]]\n"
    "                        make the next COUNT frames (default 1) of\n"
    "                        command CMD (hex, default any) on that link\n"
    "                        misbehave; NAME is one of: no-answer rejected\n"
    "                        status-error second-error out-of-reach wrong-echo\n"
    "                        short long garbage foreign unplug late slow\n"
    "                        (late: answered after the host stopped waiting;\n"
    "                        slow: answered 300 ms later, other frames meanwhile)\n"
    "  frames N              number of frames the link carried, and the last one\n"
    "  violations N          what the host sent that the device does not expect\n"
    "  leds N                the colours the headset's lights show now\n"
    "  key N USAGE           press and release a media key (consumer usage in hex,\n"
    "                        e.g. e9 volume up) on the event collection; the\n"
    "                        keyboard's own event codes go the same way: 401 or\n"
    "                        402 ask to be read again (402: its profile slot\n"
    "                        changed), 5kk/6kk device key kk pressed/released,\n"
    "                        10s/11ts slot s active (t: its sub-state)\n"
    "  quit                  stop, as SIGINT does\n";

// One link of a served device; a device on both links has two.
struct Served {
    // The kind as given, with -2, -3 and so on added for repeats; it names the socket file and can
    // stand in for N in commands.
    std::string name;
    // Not owned here; DevSim's device list owns it, and both links of one device point at the same
    // object.
    sim::SimulatedDevice* device = nullptr;
    // Which of the device's links this entry stands for.
    sim::Link link = sim::Link::Cable;
    // Index of the same device's other entry in the link list.
    std::optional<std::size_t> other;  // the same device's other link

    bool Plugged() const { return device->IsPlugged(link); }
};

// Maps each fault name from the usage text to its sim::Fault value. Matching is exact and
// case-sensitive; any other name gives nullopt.
std::optional<sim::Fault> FaultByName(std::string_view name) {
    struct Entry {
        std::string_view name;
        sim::Fault fault;
    };
    static constexpr Entry kFaults[] = {
        {"no-answer", sim::Fault::NoAnswer},
        {"rejected", sim::Fault::Rejected},
        {"status-error", sim::Fault::StatusError},
        {"second-error", sim::Fault::SecondError},
        {"out-of-reach", sim::Fault::OutOfReach},
        {"wrong-echo", sim::Fault::WrongEcho},
        {"short", sim::Fault::ShortReport},
        {"long", sim::Fault::LongReport},
        {"garbage", sim::Fault::GarbageReport},
        {"foreign", sim::Fault::ForeignReport},
        {"unplug", sim::Fault::Unplug},
        {"late", sim::Fault::LateAnswer},
        {"slow", sim::Fault::SlowAnswer},
    };
    for (const Entry& e : kFaults) {
        if (e.name == name) {
            return e.fault;
        }
    }
    return std::nullopt;
}

const char* LinkName(sim::Link link) {
    return link == sim::Link::Receiver ? "receiver" : "cable";
}

// Owns the served devices and keeps a list of their links, addressed by index or name. It handles
// the control commands read from standard input and the SIGUSR1 toggle. Every reply is one line on
// stdout, flushed at once.
class DevSim {
public:
    DevSim(std::vector<std::unique_ptr<sim::SimulatedDevice>> devices, std::vector<Served> links)
        : m_devices(std::move(devices)), m_links(std::move(links)) {}

    // One line per link: index, name, vendor and product id in hex, plugged state and command
    // path, with the index of the other link when the device has two.
    void List() const {
        for (std::size_t i = 0; i < m_links.size(); ++i) {
            const Served& s = m_links[i];
            std::printf("%zu %s %04x:%04x %s %s", i, s.name.c_str(),
                        s.device->Endpoint(s.link).Identity().vendorId,
                        s.device->Endpoint(s.link).Identity().productId,
                        s.Plugged() ? "plugged" : "unplugged",
                        s.device->CommandPath(s.link).c_str());
            if (s.other) {
                std::printf(" (one device with %zu)", *s.other);
            }
            std::putchar('\n');
        }
        std::fflush(stdout);
    }

    // Each link is toggled on its own, so a device on both links has each link flipped separately
    // rather than moved.
    void ToggleAll() {
        for (Served& s : m_links) {
            Toggle(s);
        }
    }

    // Hands out the late answers whose host has stopped waiting.
    void DeliverLateAnswers() {
        // One clock reading serves every device in the pass.
        const auto now = sim::SimulatedDevice::Clock::now();
        for (const auto& device : m_devices) {
            device->DeliverLateAnswers(now);
        }
    }
    // Late answers are due by the clock, not by an event: poll while any may come.
    bool ExpectsLateAnswers() const { return m_lateArmed; }

    // One control line; false when it asks to quit.
    bool Command(const std::string& line) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        // A blank line is ignored and keeps the loop running.
        if (verb.empty()) {
            return true;
        }
        if (verb == "quit" || verb == "exit") {
            return false;
        }
        if (verb == "list") {
            List();
            return true;
        }
        if (verb == "help") {
            std::fputs(kUsage, stdout);
            std::fflush(stdout);
            return true;
        }
        // Verbs that need a link argument. An unknown verb is reported before any argument is
        // read.
        static constexpr std::string_view kDeviceVerbs[] = {
            "unplug", "plug", "toggle", "reach", "fault", "frames", "violations", "key", "leds"};
        if (std::find(std::begin(kDeviceVerbs), std::end(kDeviceVerbs), verb) ==
            std::end(kDeviceVerbs)) {
            Reply("error: unknown command '%s' (see 'help')", verb.c_str());
            return true;
        }
        std::string which;
        in >> which;
        // A missing argument leaves which empty; Find then returns null and the unknown-device
        // reply is sent.
        Served* s = Find(which);
        if (s == nullptr) {
            Reply("error: unknown device '%s' (see 'list')", which.c_str());
            return true;
        }
        if (verb == "unplug") {
            s->device->Unplug(s->link);
            Reply("%s unplugged", s->name.c_str());
        } else if (verb == "plug") {
            Plug(*s);
        } else if (verb == "toggle") {
            // Only a device on both links moves between them; every other link is simply toggled.
            if (s->other) {
                MoveBetweenLinks(*s);
            } else {
                Toggle(*s);
            }
        } else if (verb == "reach") {
            std::string state;
            in >> state;
            if (state != "on" && state != "off") {
                Reply("error: reach takes on or off");
                return true;
            }
            // Reach is set on the device's core, so it holds whichever of the two links was named.
            s->device->Core().SetInReach(state == "on");
            Reply("%s wireless device %s", s->name.c_str(),
                  state == "on" ? "in reach" : "out of reach");
        } else if (verb == "fault") {
            SetFault(*s, in);
        } else if (verb == "key") {
            std::string usage;
            in >> usage;
            char* end = nullptr;
            // Parsed as hex, so "e9" gives 0xE9 and "401" gives 0x401. Empty text, trailing
            // characters or any value above 0xFFFF is refused.
            const unsigned long code = std::strtoul(usage.c_str(), &end, 16);
            if (usage.empty() || end == nullptr || *end != '\0' || code > 0xFFFF) {
                Reply("error: key takes a consumer usage in hexadecimal, e.g. e9");
                return true;
            }
            if (const platform::Status st =
                    s->device->SendConsumerKey(s->link, static_cast<uint16_t>(code));
                !st) {
                Reply("error: %s", st.error().message.c_str());
            } else {
                Reply("%s sent key %04lx", s->name.c_str(), code);
            }
        } else if (verb == "frames") {
            ShowFrames(*s);
        } else if (verb == "violations") {
            ShowViolations(*s);
        } else if (verb == "leds") {
            ShowLeds(*s);
        }
        return true;
    }

private:
    void ShowLeds(Served& s) {
        // Only models that set ledReports have colours to show.
        if (!s.device->Model().ledReports) {
            Reply("%s has no LED colour reports", s.name.c_str());
            return;
        }
        const sim::HeadsetLeds& leds = s.device->Leds();
        std::string line;
        // Shows the colours held by the first controller; the summary notes when the two
        // controllers disagree.
        for (const sim::LightRgb& c : leds.Shown(sim::LedController::First)) {
            char one[16];
            // Each colour prints as a space and six hex digits, red, green, blue.
            std::snprintf(one, sizeof one, " %02x%02x%02x", c.red, c.green, c.blue);
            line += one;
        }
        Reply("%s lights%s (%zu reports, %zu refused%s)", s.name.c_str(), line.c_str(),
              leds.ReportsTaken(), leds.ReportsRefused(),
              leds.ControllersAgree() ? "" : ", controllers differ");
    }

    // A decimal number selects by index, and an index past the end gives null; anything else is
    // matched against link names. "01" parses as 1, and "-1" wraps to a huge value and so gives
    // null.
    Served* Find(const std::string& which) {
        char* end = nullptr;
        const unsigned long index = std::strtoul(which.c_str(), &end, 10);
        if (!which.empty() && end != nullptr && *end == '\0') {
            return index < m_links.size() ? &m_links[index] : nullptr;
        }
        for (Served& s : m_links) {
            if (s.name == which) {
                return &s;
            }
        }
        return nullptr;
    }

    void Plug(Served& s) {
        // Replug can fail; its error message is passed on in the reply.
        if (const platform::Status st = s.device->Replug(s.link); !st) {
            Reply("error: %s cannot be plugged back: %s", s.name.c_str(),
                  st.error().message.c_str());
        } else {
            Reply("%s plugged", s.name.c_str());
        }
    }

    // Unplugs a plugged link, or else plugs it back through Plug so that a failure is reported.
    void Toggle(Served& s) {
        if (s.Plugged()) {
            s.device->Unplug(s.link);
            Reply("%s unplugged", s.name.c_str());
        } else {
            Plug(s);
        }
    }

    // Pulls the cable, the receiver standing in, or plugs the cable back.
    void MoveBetweenLinks(Served& s) {
        sim::SimulatedDevice& d = *s.device;
        // Replies always name the cable's entry, whichever of the two links was given.
        const Served& cable = s.link == sim::Link::Cable ? s : m_links[*s.other];
        // With the cable in, the cable is pulled and the receiver plugged, so the device stays
        // reachable. Otherwise the cable goes back in and the receiver is left as it is.
        if (d.IsPlugged(sim::Link::Cable)) {
            d.Unplug(sim::Link::Cable);
            if (const platform::Status st = d.Replug(sim::Link::Receiver); !st) {
                Reply("error: %s's receiver cannot be plugged back: %s", cable.name.c_str(),
                      st.error().message.c_str());
                return;
            }
            Reply("%s on its receiver", cable.name.c_str());
        } else if (const platform::Status st = d.Replug(sim::Link::Cable); !st) {
            Reply("error: %s cannot be plugged back: %s", cable.name.c_str(),
                  st.error().message.c_str());
        } else {
            Reply("%s on its cable", cable.name.c_str());
        }
    }

    // The core logs the frames of both links, so only those that arrived on this link are counted;
    // last keeps the latest of them.
    void ShowFrames(Served& s) {
        std::size_t count = 0;
        const sim::LoggedFrame* last = nullptr;
        const auto frames = s.device->Core().ReceivedFrames();
        for (const sim::LoggedFrame& f : frames) {
            if (f.link == s.link) {
                ++count;
                last = &f;
            }
        }
        if (last == nullptr) {
            Reply("%s received no frames", s.name.c_str());
            return;
        }
        Reply("%s received %zu frames; last: command %02x length %u offset %u%s", s.name.c_str(),
              count, last->Command(), last->Length(), last->Offset(),
              last->checksumOk ? "" : " (bad checksum)");
    }

    void ShowViolations(Served& s) {
        // Violations are listed for the whole device, each naming the link it came from.
        const auto found = s.device->Core().Violations();
        Reply("%s: %zu violations", s.name.c_str(), found.size());
        for (const sim::Violation& v : found) {
            Reply("  %s: command %02x length %u offset %u (%s)",
                  std::string(sim::BreachName(v.breach)).c_str(), v.command, v.length, v.offset,
                  LinkName(v.link));
        }
    }

    // Reads NAME, CMD and COUNT in that order. Any of them that is missing keeps its default, so
    // COUNT stays 1; a COUNT that is not a number reads as 0 and is refused by the check below.
    void SetFault(Served& s, std::istringstream& in) {
        std::string name;
        std::string command;
        int count = 1;
        in >> name >> command >> count;
        const std::optional<sim::Fault> fault = FaultByName(name);
        if (!fault || count < 1) {
            Reply("error: fault NAME [CMD [COUNT]] (see 'help')");
            return;
        }
        // Without a CMD the rule matches every command; it applies only on this link.
        sim::FaultRule rule{.fault = *fault, .count = count, .link = s.link};
        if (!command.empty() && command != "any") {
            char* end = nullptr;
            const unsigned long code = std::strtoul(command.c_str(), &end, 16);
            // Any text other than "any" must be hex and at most FF, for example 06.
            if (end == nullptr || *end != '\0' || code > 0xFF) {
                Reply("error: CMD is a command code in hexadecimal, e.g. 06");
                return;
            }
            rule.command = static_cast<uint8_t>(code);
        }
        // Once a late-answer fault has been armed the flag stays set, and from then on the main
        // loop wakes every 250 ms.
        m_lateArmed = m_lateArmed || *fault == sim::Fault::LateAnswer;
        s.device->Core().InjectFault(rule);
        Reply("%s: fault %s armed", s.name.c_str(), name.c_str());
    }

    // Prints one formatted line and flushes it; the format attribute lets the compiler check the
    // arguments against the format.
    static void Reply(const char* format, ...) __attribute__((format(printf, 1, 2))) {
        va_list args;
        va_start(args, format);
        std::vprintf(format, args);
        va_end(args);
        std::putchar('\n');
        std::fflush(stdout);
    }

    std::vector<std::unique_ptr<sim::SimulatedDevice>> m_devices;
    std::vector<Served> m_links;
    bool m_lateArmed = false;
};

// The links named on the command line, in their order. A receiver goes with
// the first cable of the same device that has none yet: the two are one device.
struct Plan {
    // The kind as given on the command line.
    std::string kind;
    // The link's name, numbered for repeated kinds.
    std::string name;
    // Index of the link paired with this one, if any.
    std::optional<std::size_t> other;
};

// Repeated kinds are numbered in order, so "mouse mouse" names the second one "mouse-2". Each
// receiver, in turn, takes the first cable that has no partner yet and whose model has the same
// cable and receiver product ids; "mouse mouse mouse-receiver" pairs entry 2 with entry 0 and
// leaves entry 1 alone.
std::vector<Plan> PlanLinks(const std::vector<std::string>& kinds) {
    std::vector<Plan> plan;
    for (const std::string& kind : kinds) {
        std::string name = kind;
        int same = 1;
        for (const Plan& p : plan) {
            same += p.kind == kind ? 1 : 0;
        }
        if (same > 1) {
            name += "-" + std::to_string(same);
        }
        plan.push_back({kind, name, std::nullopt});
    }
    for (std::size_t r = 0; r < plan.size(); ++r) {
        // ModelByKind is dereferenced without a check here; Run accepts only kinds that it
        // recognises.
        const sim::DeviceModel receiver = *sim::ModelByKind(plan[r].kind);
        if (!receiver.receiver) {
            continue;
        }
        for (std::size_t c = 0; c < plan.size(); ++c) {
            const sim::DeviceModel cable = *sim::ModelByKind(plan[c].kind);
            if (!cable.receiver && !plan[c].other &&
                cable.cableProductId == receiver.cableProductId &&
                cable.receiverProductId == receiver.receiverProductId) {
                plan[c].other = r;
                plan[r].other = c;
                break;
            }
        }
    }
    return plan;
}

int Run(int argc, char** argv) {
    std::optional<fs::path> folder;
    std::vector<std::string> kinds;
    // --help ends at once with status 0; a bad option, a missing folder or an unknown kind ends
    // with status 2.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--folder") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quillon-devsim: --folder needs a folder\n");
                return 2;
            }
            folder = argv[++i];
            continue;
        }
        if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "quillon-devsim: unknown option %s (see --help)\n", argv[i]);
            return 2;
        }
        if (!sim::ModelByKind(arg)) {
            std::fprintf(stderr, "quillon-devsim: unknown kind '%s' (see --help)\n", argv[i]);
            return 2;
        }
        kinds.emplace_back(arg);
    }
    if (kinds.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Without --folder the endpoint's default folder is used, and if none can be found the program
    // stops with status 1.
    if (!folder) {
        auto def = transport::VirtualHidEndpoint::DefaultFolder();
        if (!def) {
            std::fprintf(stderr, "quillon-devsim: no folder for the endpoints: %s\n",
                         def.error().message.c_str());
            return 1;
        }
        folder = *def;
    }

    // The signals are taken through a signalfd; block them before any endpoint
    // thread starts so that no thread receives them instead.
    sigset_t signals;
    // SIGINT, SIGTERM and SIGUSR1 are read through the signalfd below and never reach a handler.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) {
        std::fprintf(stderr, "quillon-devsim: cannot block signals\n");
        return 1;
    }
    platform::UniqueFd sigFd(signalfd(-1, &signals, SFD_CLOEXEC));
    if (!sigFd) {
        std::fprintf(stderr, "quillon-devsim: signalfd: %s\n", std::strerror(errno));
        return 1;
    }

    const std::vector<Plan> plan = PlanLinks(kinds);
    std::vector<std::unique_ptr<sim::SimulatedDevice>> devices;
    std::vector<Served> links(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        // Skips an entry already filled while its partner, earlier in the plan, was being served.
        if (links[i].device != nullptr) {
            continue;  // served with its other link
        }
        const sim::DeviceModel model = *sim::ModelByKind(plan[i].kind);
        // Each socket is the link's name plus ".sock" inside the folder. For a pair, the first
        // socket passed is always the cable's and the second the receiver's, whichever of the two
        // names came first.
        auto socketOf = [&](std::size_t k) { return *folder / (plan[k].name + ".sock"); };
        // A device on both links is served once, for the first of its two names.
        auto device = !plan[i].other ? sim::SimulatedDevice::Serve(model, socketOf(i))
                                     : sim::SimulatedDevice::ServeBothLinks(
                                           model, socketOf(model.receiver ? *plan[i].other : i),
                                           socketOf(model.receiver ? i : *plan[i].other));
        if (!device) {
            std::fprintf(stderr, "quillon-devsim: cannot serve %s: %s\n", plan[i].name.c_str(),
                         device.error().message.c_str());
            return 1;
        }
        sim::SimulatedDevice* served = device->get();
        // Whether the entry is the cable or the receiver follows from its model.
        links[i] = {plan[i].name, served, model.receiver ? sim::Link::Receiver : sim::Link::Cable,
                    plan[i].other};
        if (plan[i].other) {
            const std::size_t j = *plan[i].other;
            const sim::DeviceModel other = *sim::ModelByKind(plan[j].kind);
            // The partner entry is filled now and points back to i, so the loop skips it later.
            links[j] = {plan[j].name, served,
                        other.receiver ? sim::Link::Receiver : sim::Link::Cable, i};
        }
        // The device list takes ownership; the links keep plain pointers to the same devices.
        devices.push_back(std::move(*device));
    }
    DevSim sim(std::move(devices), std::move(links));
    // Lists the links at start, so the indexes used by commands are known.
    sim.List();

    bool stdinOpen = true;
    std::string pending;
    for (;;) {
        // Rebuilt on every pass; once stdin has closed, only the signalfd is polled, since nfds is
        // then 1.
        pollfd fds[2] = {{sigFd.Get(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // Waits at most 250 ms while late answers may be due, and otherwise blocks until a signal
        // or input arrives.
        const int n = ::poll(fds, stdinOpen ? 2 : 1, sim.ExpectsLateAnswers() ? 250 : -1);
        // Runs after every wake, timeouts included, before any event is looked at.
        sim.DeliverLateAnswers();
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::fprintf(stderr, "quillon-devsim: poll: %s\n", std::strerror(errno));
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            // A short read of the signal record is ignored.
            if (::read(sigFd.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (info.ssi_signo == SIGUSR1) {
                    sim.ToggleAll();
                } else {
                    break;  // SIGINT or SIGTERM
                }
            }
        }
        // POLLHUP and POLLERR are read as well, so the read returns 0 or an error and stdin is
        // dropped instead of polled again.
        if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[512];
            const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
            if (got <= 0) {
                stdinOpen = false;  // keep serving until a signal
                continue;
            }
            // Input gathers in pending; each complete line goes to Command, and a partial line
            // waits for the next read.
            pending.append(buf, static_cast<std::size_t>(got));
            bool quit = false;
            // Stops at a quit line; any lines after it are not run.
            for (std::size_t nl; !quit && (nl = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                quit = !sim.Command(line);
            }
            if (quit) {
                break;
            }
            // A partial line of more than 4096 bytes is thrown away.
            if (pending.size() > 4096) {
                pending.clear();  // no line is that long
            }
        }
    }
    return 0;  // the devices unplug and their sockets go as they are destroyed
}

}  // namespace

int main(int argc, char** argv) {
    return Run(argc, argv);
}
