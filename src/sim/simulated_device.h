#pragma once

// A simulated device served as virtual HID endpoints: the firmware core
// answers the frames a host writes to the vendor collection, exactly as the
// device would over hidraw. A wireless device is one device with one memory
// that can be reached over its cable, through its receiver, or both; each
// link is an endpoint of its own with its own ids, and what is written over
// one is what the other reads. Unplugging a link makes every host see it go
// away; Replug brings it back with the device's memory as it was.

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/result.h"
#include "platform/sync.h"
#include "sim/device_model.h"
#include "sim/firmware.h"
#include "sim/headset_leds.h"
#include "transport/virtual_hid.h"

namespace sim {

class SimulatedDevice {
public:
    using Clock = std::chrono::steady_clock;

    // Serves `model` over the one link it names (its receiver for a receiver
    // model) on a socket at `socketPath` (its folder must exist).
    static platform::Result<std::unique_ptr<SimulatedDevice>> Serve(
        DeviceModel model, const std::filesystem::path& socketPath);
    // Serves the device of `model` over its cable and through its receiver at
    // once, one memory behind both. The model must know both product ids.
    static platform::Result<std::unique_ptr<SimulatedDevice>> ServeBothLinks(
        DeviceModel model, const std::filesystem::path& cableSocket,
        const std::filesystem::path& receiverSocket);
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    Firmware& Core() { return m_firmware; }
    // The headset's LED controllers (unused by devices without LED reports).
    HeadsetLeds& Leds() { return m_leds; }
    const DeviceModel& Model() const { return m_firmware.Model(); }
    bool HasLink(Link link) const { return m_endpoints[Index(link)] != nullptr; }
    // The model's own link; the cable for a device served over both.
    Link HomeLink() const { return m_home; }

    transport::VirtualHidEndpoint& Endpoint() { return Endpoint(m_home); }
    transport::VirtualHidEndpoint& Endpoint(Link link) { return *m_endpoints[Index(link)]; }
    // Interface paths of the command and event collections, as enumeration lists them.
    std::string CommandPath() const { return CommandPath(m_home); }
    std::string CommandPath(Link link) const;
    std::string EventPath() const { return EventPath(m_home); }
    std::string EventPath(Link link) const;

    // Every link at once.
    void Unplug();
    platform::Status Replug();
    bool IsPlugged() const;  // some link is
    // One link: pulling the cable leaves the receiver serving the device.
    void Unplug(Link link);
    platform::Status Replug(Link link);
    bool IsPlugged(Link link) const;

    // A key press and release on the event collection (consumer page usage,
    // e.g. 0xE9 volume up), as the device sends for its media keys: over the
    // cable while it is plugged, else through the receiver.
    platform::Status SendConsumerKey(uint16_t usage);
    platform::Status SendConsumerKey(Link link, uint16_t usage);

    // Answers of Fault::LateAnswer wait here. Delivering them all is what a
    // test does once the host has given up; the time-based form delivers
    // those whose host has certainly stopped waiting (two reads of its
    // time-out), which is what quillon-devsim does.
    std::size_t HeldAnswers() const;
    std::size_t DeliverLateAnswers();
    std::size_t DeliverLateAnswers(Clock::time_point now);

    // Construction goes through Serve; the key keeps it there.
    struct Key {
        explicit Key() = default;
    };
    SimulatedDevice(Key, DeviceModel model, Link home);

private:
    struct HeldAnswer {
        Link link;
        Clock::time_point since;
        Reply reply;
    };
    struct SlowAnswer {
        Link link;
        Clock::time_point due;
        Reply reply;
    };

    static std::size_t Index(Link link) { return static_cast<std::size_t>(link); }
    platform::Status AddLink(Link link, const std::filesystem::path& socketPath);
    void OnOutputReport(Link link, std::span<const uint8_t> report);
    void Send(Link link, const Reply& reply);
    std::size_t Deliver(bool all, Clock::time_point now);
    void HoldSlowAnswer(Link link, const Reply& reply) EXCLUDES(m_heldMutex);
    void SlowAnswerThread() EXCLUDES(m_heldMutex);
    void StopSlowAnswers() EXCLUDES(m_heldMutex);

    Firmware m_firmware;
    HeadsetLeds m_leds;
    Link m_home;
    std::array<std::unique_ptr<transport::VirtualHidEndpoint>, kLinkCount> m_endpoints;
    // Set once an endpoint exists; reports that arrive before are dropped.
    std::array<std::atomic<transport::VirtualHidEndpoint*>, kLinkCount> m_live{};
    mutable platform::Mutex m_heldMutex;
    std::vector<HeldAnswer> m_held GUARDED_BY(m_heldMutex);
    // Answers of Fault::SlowAnswer, sent by their own thread when due (the
    // endpoint's thread goes on taking frames meanwhile).
    platform::ConditionVariable m_slowWake;
    std::vector<SlowAnswer> m_slow GUARDED_BY(m_heldMutex);
    bool m_slowStop GUARDED_BY(m_heldMutex) = false;
    std::thread m_slowThread GUARDED_BY(m_heldMutex);
};

}  // namespace sim
