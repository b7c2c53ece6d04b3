/*
 * Drives Discovery against a table-driven fake scanner and a sink that records attach, detach and
 * first-pass events. Single passes go through RunPass, and the worker loop through Run. A pass
 * enumerates only while some entry is unclaimed, screens each path by its ids before opening it,
 * checks the opened description, and detaches claimed entries whose device is no longer present
 * with the same identity. The threaded tests wrap the fake in a mutex shared with the test and use
 * a pipe as the change source, so a test can replug the keyboard mid-run and wake the loop.
 */
#include "app/devicemanager/discovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "platform/thread.h"
#include "platform/unique_fd.h"

namespace devicemanager {
namespace {

// Interfaces as a table: path -> what opening it reports. The ids in the path
// are read the way real paths are: "vid:pid:mi:col|suffix".
class FakeScanner : public IHidScanner {
public:
    bool Enumerate(std::vector<std::string>& paths) override {
        // Counted before the failure check, so a test can prove that no enumeration was even
        // attempted.
        ++enumerations;
        if (failEnumeration) {
            return false;
        }
        // Paths come out in map order, which for the keyboard is col 2, 3, then 4; that is why
        // entry 1 (col 3) attaches before entry 0 (col 4).
        for (const auto& [path, description] : interfaces) {
            paths.push_back(path);
        }
        return true;
    }
    void PathIds(const std::string& path, uint16_t& vid, uint16_t& pid, uint16_t& mi,
                 uint16_t& col) override {
        unsigned v = 0, p = 0, m = 0, c = 0;
        // Fields sscanf cannot parse stay zero, so a path such as "claimed0" reads as all-zero
        // ids.
        std::sscanf(path.c_str(), "%x:%x:%x:%x", &v, &p, &m, &c);
        vid = static_cast<uint16_t>(v);
        pid = static_cast<uint16_t>(p);
        mi = static_cast<uint16_t>(m);
        col = static_cast<uint16_t>(c);
    }
    std::optional<InterfaceDescription> Describe(const std::string& path) override {
        // Recorded before any check, so the set holds every path Discovery tried to open,
        // including unopenable ones.
        described.insert(path);
        if (unopenable.contains(path) || !interfaces.contains(path)) {
            return std::nullopt;
        }
        return interfaces.at(path);
    }
    bool Present(const std::string& path, const std::string& identity) override {
        const auto it = interfaces.find(path);
        // An empty identity matches whatever device is at the path; otherwise a replugged device,
        // carrying a new identity, reads as absent.
        return it != interfaces.end() && (identity.empty() || it->second.identity == identity);
    }

    // Each plug is a new device to the kernel.
    void PlugKeyboard() {
        // A fresh identity per plug lets Present tell a replug apart from the same device under
        // the same paths.
        const std::string identity = "plug " + std::to_string(++plugs);
        // Collection 2 is not one the list claims; collections 3 and 4 match entries 1 and 0.
        interfaces["320f:5055:1:2"] = {0x320F, 0x5055, 0x0001, 0x06, identity};
        interfaces["320f:5055:1:3"] = {0x320F, 0x5055, 0x000C, 0x01, identity};
        interfaces["320f:5055:1:4"] = {0x320F, 0x5055, 0xFF1C, 0x92, identity};
    }
    void UnplugKeyboard() {
        interfaces.erase("320f:5055:1:2");
        interfaces.erase("320f:5055:1:3");
        interfaces.erase("320f:5055:1:4");
    }

    std::map<std::string, InterfaceDescription> interfaces;
    std::set<std::string> unopenable;
    std::set<std::string> described;
    bool failEnumeration = false;
    int enumerations = 0;
    int plugs = 0;
};

class RecordingSink : public IDiscoverySink {
public:
    void OnAttach(size_t index) override { events.push_back("attach " + std::to_string(index)); }
    void OnDetach(size_t index) override { events.push_back("detach " + std::to_string(index)); }
    void OnFirstPass() override { events.push_back("first pass"); }
    std::vector<std::string> events;
};

class DiscoveryTest : public ::testing::Test {
protected:
    DeviceList list;
    FakeScanner scanner;
    RecordingSink sink;
    // Declared after the three members it refers to, so they are constructed before it and
    // destroyed after it.
    Discovery discovery{list, scanner, sink};
};

TEST_F(DiscoveryTest, NoDeviceStillReportsTheFirstPassOnce) {
    EXPECT_TRUE(discovery.RunPass());
    EXPECT_TRUE(discovery.RunPass());
    // Two passes ran, but the first-pass event is reported only once.
    EXPECT_EQ(sink.events, std::vector<std::string>{"first pass"});
}

TEST_F(DiscoveryTest, KeyboardIsClaimedByItsTwoInterfacesOnly) {
    scanner.PlugKeyboard();
    ASSERT_TRUE(discovery.RunPass());
    // Attaches arrive in enumeration order, and all come before the first-pass event of the same
    // pass.
    const std::vector<std::string> expected = {"attach 1", "attach 0", "first pass"};
    EXPECT_EQ(sink.events, expected);
    EXPECT_FALSE(scanner.described.contains("320f:5055:1:2"))
        << "another collection is never even opened";
    EXPECT_EQ(list.Entry(0).path, "320f:5055:1:4");
    EXPECT_EQ(list.Entry(1).path, "320f:5055:1:3");
}

TEST_F(DiscoveryTest, UnplugDetachesAndReplugAttachesAgain) {
    scanner.PlugKeyboard();
    discovery.RunPass();
    sink.events.clear();
    scanner.UnplugKeyboard();
    discovery.RunPass();
    // Detaches follow entry index order, unlike attaches, which follow path order.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"detach 0", "detach 1"}));
    EXPECT_EQ(list.Entry(0).attached, 0);
    sink.events.clear();
    scanner.PlugKeyboard();
    discovery.RunPass();
    EXPECT_EQ(sink.events, (std::vector<std::string>{"attach 1", "attach 0"}));
}

TEST_F(DiscoveryTest, ReplugBetweenTwoPassesIsADetachThenAnAttach) {
    scanner.PlugKeyboard();
    discovery.RunPass();
    sink.events.clear();
    // Out and in again faster than a pass: the same paths, another device.
    scanner.UnplugKeyboard();
    scanner.PlugKeyboard();
    discovery.RunPass();
    // The new plug's identity makes Present fail although the paths exist, so this pass only
    // detaches; reattaching waits for the next pass.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"detach 0", "detach 1"}));
    sink.events.clear();
    discovery.RunPass();
    EXPECT_EQ(sink.events, (std::vector<std::string>{"attach 1", "attach 0"}));
    sink.events.clear();
    discovery.RunPass();
    // A third pass with nothing changed reports nothing.
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(DiscoveryTest, InterfaceThatCannotBeOpenedIsTriedAgainNextPass) {
    scanner.PlugKeyboard();
    scanner.unopenable.insert("320f:5055:1:4");
    discovery.RunPass();
    // Describe returned nothing, so entry 0 stays unclaimed while entry 1 attaches normally.
    EXPECT_EQ(list.Entry(0).attached, 0);
    scanner.unopenable.clear();
    discovery.RunPass();
    EXPECT_EQ(list.Entry(0).attached, 1);
}

TEST_F(DiscoveryTest, WrongUsageOnTheRightPathIsNotClaimed) {
    // Only this interface exists: its ids pass ClaimCheck, but its usage does not match.
    scanner.interfaces["320f:5055:1:4"] = {0x320F, 0x5055, 0x0001, 0x02};
    discovery.RunPass();
    EXPECT_EQ(list.Entry(0).attached, 0);
}

TEST_F(DiscoveryTest, NothingIsEnumeratedWhileEverythingIsClaimed) {
    for (size_t i = 0; i < list.Size(); ++i) {
        const std::string path = "claimed" + std::to_string(i);
        list.MarkAttached(i, path);
        // Each claimed path exists with an empty identity, so it reads as present whatever
        // identity the entry keeps, and nothing is detached.
        scanner.interfaces[path] = {};
    }
    discovery.RunPass();
    EXPECT_EQ(scanner.enumerations, 0);
}

TEST_F(DiscoveryTest, FailedEnumerationEndsDiscoveryButStillLetsTheWindowShow) {
    scanner.failEnumeration = true;
    EXPECT_FALSE(discovery.RunPass());
    platform::Event stop;
    discovery.Run(stop);  // returns by itself
    EXPECT_EQ(sink.events, std::vector<std::string>{"first pass"});
}

TEST_F(DiscoveryTest, ThreadStopsPromptly) {
    platform::WorkerThread thread;
    // Stop straight after Start must still end Run, whether or not a pass has begun.
    thread.Start("discovery", [&](platform::Event& stop) { discovery.Run(stop); });
    thread.Stop();
    EXPECT_FALSE(thread.Running());
}

// The thread's view of a scanner and a sink the test changes and reads meanwhile.
class LockedScanner : public IHidScanner {
public:
    // Holds references only, so the fake and the mutex must outlive this wrapper.
    LockedScanner(FakeScanner& inner, std::mutex& mutex) : m_inner(inner), m_mutex(mutex) {}
    bool Enumerate(std::vector<std::string>& paths) override {
        std::lock_guard lock(m_mutex);
        return m_inner.Enumerate(paths);
    }
    void PathIds(const std::string& path, uint16_t& vid, uint16_t& pid, uint16_t& mi,
                 uint16_t& col) override {
        std::lock_guard lock(m_mutex);
        m_inner.PathIds(path, vid, pid, mi, col);
    }
    std::optional<InterfaceDescription> Describe(const std::string& path) override {
        std::lock_guard lock(m_mutex);
        return m_inner.Describe(path);
    }
    bool Present(const std::string& path, const std::string& identity) override {
        std::lock_guard lock(m_mutex);
        return m_inner.Present(path, identity);
    }

private:
    FakeScanner& m_inner;
    std::mutex& m_mutex;
};

class LockedSink : public IDiscoverySink {
public:
    void OnAttach(size_t index) override { Add("attach " + std::to_string(index)); }
    void OnDetach(size_t index) override { Add("detach " + std::to_string(index)); }
    void OnFirstPass() override { Add("first pass"); }
    // Waits (in real time, bounded far above what a wake-up takes) for `count` events.
    std::vector<std::string> WaitFor(size_t count) {
        std::unique_lock lock(m_mutex);
        // Gives up after 20 s even if fewer events came, so a missing wake-up fails the comparison
        // instead of hanging the test.
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return events.size() >= count; });
        return events;
    }

private:
    void Add(std::string event) {
        std::lock_guard lock(m_mutex);
        // Pushed and notified under the lock, so a waiter cannot miss the change between its
        // predicate check and its wait.
        events.push_back(std::move(event));
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> events;
};

// A change source the test pokes, as the kernel's events would.
class PipeChanges : public IHidChangeSource {
public:
    PipeChanges() {
        int fds[2];
        // A nonblocking read end lets Drain stop with an error once the pipe is empty, instead of
        // blocking the discovery thread.
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        m_read.Reset(fds[0]);
        m_write.Reset(fds[1]);
    }
    // The only descriptor offered for Discovery to wait on.
    std::vector<int> Fds() override { return {m_read.Get()}; }
    void Drain() override {
        char buffer[64];
        // Reads until read returns 0 or -1, consuming every poke so the next wait blocks until a
        // new one arrives.
        while (::read(m_read.Get(), buffer, sizeof buffer) > 0) {
        }
    }
    // One byte is enough to make the read end readable.
    void Poke() { EXPECT_EQ(::write(m_write.Get(), "x", 1), 1); }

private:
    platform::UniqueFd m_read;
    platform::UniqueFd m_write;
};

// With a change source, a pass follows each change at once: the safety net is
// stretched to an hour, so only the change can have woken the thread.
TEST(DiscoveryThread, TheKernelsWordStartsAPassAtOnce) {
    std::mutex mutex;
    FakeScanner fake;
    LockedScanner scanner(fake, mutex);
    LockedSink sink;
    PipeChanges changes;
    DeviceList list;
    Discovery discovery(list, scanner, sink, &changes);
    discovery.SetSafetyNetInterval(std::chrono::hours(1));
    platform::WorkerThread thread;
    thread.Start("discovery", [&](platform::Event& stop) { discovery.Run(stop); });
    // Waiting for the first pass before plugging means the keyboard can only be found by a later
    // pass, one woken by the poke.
    EXPECT_EQ(sink.WaitFor(1), std::vector<std::string>{"first pass"});
    {
        // The fake is changed under the scanner's mutex, so the thread never reads the map
        // mid-change.
        std::lock_guard lock(mutex);
        fake.PlugKeyboard();
    }
    // Poked only after the change is in place, so the pass it wakes sees the keyboard.
    changes.Poke();
    EXPECT_EQ(sink.WaitFor(3), (std::vector<std::string>{"first pass", "attach 1", "attach 0"}));
    {
        std::lock_guard lock(mutex);
        fake.UnplugKeyboard();
    }
    changes.Poke();
    EXPECT_EQ(sink.WaitFor(5), (std::vector<std::string>{"first pass", "attach 1", "attach 0",
                                                         "detach 0", "detach 1"}));
    // The stop reaches the thread while it waits for the kernel.
    thread.Stop();
    EXPECT_FALSE(thread.Running());
}

// An interface that cannot be opened yet (udev still setting up its rights)
// is tried again soon, not only at the safety net.
TEST(DiscoveryThread, AnInterfaceNotYetOpenableIsTriedAgainSoon) {
    std::mutex mutex;
    FakeScanner fake;
    LockedScanner scanner(fake, mutex);
    LockedSink sink;
    PipeChanges changes;
    DeviceList list;
    Discovery discovery(list, scanner, sink, &changes);
    discovery.SetSafetyNetInterval(std::chrono::hours(1));
    {
        std::lock_guard lock(mutex);
        fake.PlugKeyboard();
        // Set before Start so that the very first pass meets the unopenable interface.
        fake.unopenable.insert("320f:5055:1:4");
    }
    platform::WorkerThread thread;
    thread.Start("discovery", [&](platform::Event& stop) { discovery.Run(stop); });
    // The first pass claims only col 3 and still reports itself.
    EXPECT_EQ(sink.WaitFor(2), (std::vector<std::string>{"attach 1", "first pass"}));
    {
        std::lock_guard lock(mutex);
        fake.unopenable.clear();
    }
    // No poke is sent and the safety net is an hour away, so this attach shows Discovery retried
    // the interface on its own, soon after the failure.
    EXPECT_EQ(sink.WaitFor(3), (std::vector<std::string>{"attach 1", "first pass", "attach 0"}));
    thread.Stop();
}

}  // namespace
}  // namespace devicemanager
