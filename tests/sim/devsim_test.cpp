// quillon-devsim as a user runs it: devices served until a signal, unplugged
// and plugged back by SIGUSR1 or a command on standard input, a clean exit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "support/temp_env.h"
#include "transport/device_protocol.h"

// The spawned simulator gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::UniqueFd;

class DevSimProcess {
public:
    // Both pipes close on exec. The dup2 actions give the child copies on standard input and
    // output without that flag, so no other pipe end stays open in the child.
    explicit DevSimProcess(const fs::path& folder, std::vector<std::string> kinds = {"keyboard"}) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        m_stdin.Reset(in[1]);
        m_stdout.Reset(out[0]);
        // The child's ends are closed in the parent when these go out of scope at the end of the
        // constructor, so a read sees end of file once the child exits.
        UniqueFd childIn(in[0]);
        UniqueFd childOut(out[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, childIn.Get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, childOut.Get(), STDOUT_FILENO);
        std::string program = QUILLON_DEVSIM_PATH;
        std::string folderArg = folder.string();
        std::string flag = "--folder";
        // argv is the program, --folder, the folder, then one argument per device kind, ended by a
        // null pointer. The pointers refer to local strings that outlive the posix_spawn call.
        std::vector<char*> argv = {program.data(), flag.data(), folderArg.data()};
        for (std::string& kind : kinds) {
            argv.push_back(kind.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            // A failed spawn leaves no process, which Started reports.
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~DevSimProcess() {
        // A process not stopped by StopWith is killed and reaped, so no child outlives the test.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // The next line of output; empty when none comes (a guard, not a timing check).
    std::string ReadLine() {
        // Returns a complete line from earlier reads first. Otherwise it waits up to ten seconds
        // for more output and returns empty on timeout, error or end of file, keeping any partial
        // line buffered.
        for (;;) {
            if (const auto nl = m_buffer.find('\n'); nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            pollfd p{m_stdout.Get(), POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) {
                return {};
            }
            char chunk[256];
            const ssize_t n = ::read(m_stdout.Get(), chunk, sizeof chunk);
            if (n <= 0) {
                return {};
            }
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    void Send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(m_stdin.Get(), text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
    }

    // Exit status after a signal, or -1.
    int StopWith(int signal) {
        ::kill(m_pid, signal);
        int status = 0;
        // A failed wait keeps the pid, so the destructor still kills the process. A process ended
        // by a signal also gives -1.
        if (::waitpid(m_pid, &status, 0) != m_pid) {
            return -1;
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    UniqueFd m_stdin;
    UniqueFd m_stdout;
    std::string m_buffer;
};

TEST(DevSim, ServesUnplugsReplugsAndExitsCleanly) {
    testsupport::TempDir dir;
    DevSimProcess devsim(dir.Path());
    ASSERT_TRUE(devsim.Started());
    const fs::path socket = dir.Path() / "keyboard.sock";

    // The first line lists device 0 once its socket is served.
    const std::string listed = devsim.ReadLine();
    EXPECT_NE(listed.find("0 keyboard 320f:5055 plugged vhid:"), std::string::npos) << listed;
    EXPECT_NE(listed.find("&mi_01&col04"), std::string::npos) << listed;
    EXPECT_TRUE(fs::exists(socket));

    ::kill(devsim.Pid(), SIGUSR1);
    EXPECT_EQ(devsim.ReadLine(), "keyboard unplugged");
    EXPECT_FALSE(fs::exists(socket));

    devsim.Send("plug keyboard");
    EXPECT_EQ(devsim.ReadLine(), "keyboard plugged");
    EXPECT_TRUE(fs::exists(socket));

    // A bad command is answered with an error line, and the process keeps serving.
    devsim.Send("reach 0 sideways");
    EXPECT_EQ(devsim.ReadLine(), "error: reach takes on or off");

    // SIGTERM ends the process with exit status 0 and the socket removed.
    EXPECT_EQ(devsim.StopWith(SIGTERM), 0);
    EXPECT_FALSE(fs::exists(socket));
}

// The interface path of a 'list' line: "N name vid:pid state path ...".
std::string PathOf(const std::string& listed) {
    // Skips four whitespace-separated fields and returns the fifth.
    std::istringstream in(listed);
    std::string field;
    for (int i = 0; i < 5; ++i) {
        in >> field;
    }
    return field;
}

TEST(DevSim, ADeviceAndItsReceiverAreOneDeviceThatMovesBetweenLinks) {
    testsupport::TempDir dir;
    DevSimProcess devsim(dir.Path(), {"keyboard", "mouse", "mouse-receiver"});
    ASSERT_TRUE(devsim.Started());
    // Lines come in the order of the kinds on the command line, numbered from 0. The mouse and its
    // receiver each name the other by number.
    const std::string keyboard = devsim.ReadLine();
    const std::string mouse = devsim.ReadLine();
    const std::string receiver = devsim.ReadLine();
    EXPECT_NE(keyboard.find("0 keyboard 320f:5055 plugged vhid:"), std::string::npos) << keyboard;
    EXPECT_EQ(keyboard.find("one device with"), std::string::npos) << keyboard;
    EXPECT_NE(mouse.find("1 mouse 320f:50ef plugged vhid:"), std::string::npos) << mouse;
    EXPECT_NE(mouse.find("(one device with 2)"), std::string::npos) << mouse;
    EXPECT_NE(receiver.find("2 mouse-receiver 320f:221d plugged vhid:"), std::string::npos)
        << receiver;
    EXPECT_NE(receiver.find("(one device with 1)"), std::string::npos) << receiver;

    // Written over the cable, read through the receiver: one memory.
    using transport::ConnectionMode;
    transport::CDeviceProtocol overCable;
    transport::CDeviceProtocol throughReceiver;
    ASSERT_TRUE(overCable.Connect(ConnectionMode::Cable, PathOf(mouse)));
    ASSERT_TRUE(throughReceiver.Connect(ConnectionMode::Receiver, PathOf(receiver)));
    // The record is written at offset 128 over the cable inside a transfer, then read back through
    // the receiver.
    const std::vector<uint8_t> record = {0x00, 0x05, 0x03, 0x01, 0x00, 0x01, 0x10, 0x20, 0x30};
    EXPECT_EQ(overCable.BeginTransfer(), 1);
    EXPECT_EQ(overCable.WriteSettings(record, 128), 1);
    EXPECT_EQ(overCable.EndTransfer(), 1);
    std::vector<uint8_t> back(record.size());
    EXPECT_EQ(throughReceiver.ReadSettings(back, 128), 1);
    EXPECT_EQ(back, record);

    // Pulling the cable leaves the receiver serving the mouse, and back.
    devsim.Send("toggle mouse-receiver");
    // Toggling the receiver by name removes the mouse's cable socket, while the receiver still
    // reads the same record.
    EXPECT_EQ(devsim.ReadLine(), "mouse on its receiver");
    EXPECT_FALSE(fs::exists(dir.Path() / "mouse.sock"));
    EXPECT_TRUE(fs::exists(dir.Path() / "mouse-receiver.sock"));
    std::fill(back.begin(), back.end(), 0);
    EXPECT_EQ(throughReceiver.ReadSettings(back, 128), 1);
    EXPECT_EQ(back, record);
    // Toggling number 1, the mouse, brings its cable socket back while the receiver stays served.
    devsim.Send("toggle 1");
    EXPECT_EQ(devsim.ReadLine(), "mouse on its cable");
    EXPECT_TRUE(fs::exists(dir.Path() / "mouse.sock"));
    EXPECT_TRUE(fs::exists(dir.Path() / "mouse-receiver.sock"));

    // A device with one link still toggles by unplugging and plugging.
    devsim.Send("toggle keyboard");
    // The keyboard has one link, so toggling unplugs it and toggling again plugs it back.
    EXPECT_EQ(devsim.ReadLine(), "keyboard unplugged");
    devsim.Send("toggle 0");
    EXPECT_EQ(devsim.ReadLine(), "keyboard plugged");

    devsim.Send("violations mouse");
    EXPECT_EQ(devsim.ReadLine(), "mouse: 0 violations");
    devsim.Send("fault mouse-receiver late 1a");
    EXPECT_EQ(devsim.ReadLine(), "mouse-receiver: fault late armed");

    // Both of the mouse's sockets are removed on exit.
    EXPECT_EQ(devsim.StopWith(SIGTERM), 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "mouse.sock"));
    EXPECT_FALSE(fs::exists(dir.Path() / "mouse-receiver.sock"));
}

}  // namespace
