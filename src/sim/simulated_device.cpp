/*
 * Serves one firmware core over one or two virtual HID endpoints, cable and receiver. Each
 * endpoint's thread hands output reports to OnOutputReport. LED reports go to the LED model and
 * the rest to the firmware, whose reply is sent at once, held for DeliverLateAnswers, or queued
 * for a thread that sends it when its delay is up. The m_live pointers gate every send, and one
 * mutex guards both the held and the delayed queues. Teardown stops the delay thread, then clears
 * the live pointers, then stops every endpoint before any is freed.
 */
#include "sim/simulated_device.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace sim {

namespace {

constexpr uint8_t kConsumerReportId = 3;

// How long the host waits for one answer before it gives up: 1 s on the
// cable, 5 s through the receiver. A late answer comes after.
constexpr std::chrono::milliseconds kHostPatience[kLinkCount] = {
    std::chrono::milliseconds{1000 + 500},
    std::chrono::milliseconds{5000 + 500},
};

}  // namespace

SimulatedDevice::SimulatedDevice(Key, DeviceModel model, Link home)
    : m_firmware(std::move(model)), m_home(home) {}

// The delay thread is joined first, so no queued answer is sent while the endpoints go away.
SimulatedDevice::~SimulatedDevice() {
    StopSlowAnswers();
    for (auto& live : m_live) {
        // Cleared before the endpoints stop, so handlers and Send that still run return early.
        live.store(nullptr);
    }
    // Every endpoint's thread ends before any endpoint is let go: a handler
    // still running (an unplug fault) looks the endpoints up.
    for (auto& endpoint : m_endpoints) {
        if (endpoint)
            endpoint->Stop();
    }
    for (auto& endpoint : m_endpoints) {
        endpoint.reset();
    }
}

platform::Result<std::unique_ptr<SimulatedDevice>> SimulatedDevice::Serve(
    DeviceModel model, const std::filesystem::path& socketPath) {
    const Link link = model.receiver ? Link::Receiver : Link::Cable;
    // If AddLink fails, the unique_ptr drops the device and its destructor tears down whatever was
    // made.
    auto device = std::make_unique<SimulatedDevice>(Key{}, std::move(model), link);
    if (platform::Status st = device->AddLink(link, socketPath); !st) {
        return st.error();
    }
    return device;
}

platform::Result<std::unique_ptr<SimulatedDevice>> SimulatedDevice::ServeBothLinks(
    DeviceModel model, const std::filesystem::path& cableSocket,
    const std::filesystem::path& receiverSocket) {
    // Serving both links needs a product id for each; otherwise EINVAL.
    if (model.cableProductId == 0 || model.receiverProductId == 0) {
        return platform::Error{std::string(model.kind) + " has no receiver", EINVAL};
    }
    auto device = std::make_unique<SimulatedDevice>(Key{}, std::move(model), Link::Cable);
    if (platform::Status st = device->AddLink(Link::Cable, cableSocket); !st) {
        return st.error();
    }
    // A failure here frees the device, cable endpoint included.
    if (platform::Status st = device->AddLink(Link::Receiver, receiverSocket); !st) {
        return st.error();
    }
    return device;
}

platform::Status SimulatedDevice::AddLink(Link link, const std::filesystem::path& socketPath) {
    const DeviceModel& model = Model();
    transport::VirtualHidIdentity identity;
    identity.vendorId = model.vendorId;
    identity.productId = model.ProductIdOn(link);
    if (identity.productId == 0) {
        identity.productId = model.productId;  // a model that knows only its own link
    }
    identity.interfaceNumber = model.interfaceNumber;
    const std::span<const uint8_t> descriptor =
        model.descriptor.empty() ? VendorInterfaceDescriptor() : model.descriptor;
    auto endpoint = transport::VirtualHidEndpoint::Create(
        identity, std::vector<uint8_t>(descriptor.begin(), descriptor.end()), socketPath,
        [this, link](std::span<const uint8_t> report) { OnOutputReport(link, report); });
    if (!endpoint) {
        return endpoint.error();
    }
    m_endpoints[Index(link)] = std::move(*endpoint);
    // Published only after the endpoint is stored; a report that comes before this is dropped.
    m_live[Index(link)].store(m_endpoints[Index(link)].get());
    return {};
}

void SimulatedDevice::OnOutputReport(Link link, std::span<const uint8_t> report) {
    transport::VirtualHidEndpoint* endpoint = m_live[Index(link)].load();
    if (endpoint == nullptr) {
        return;
    }
    // LED reports never reach the firmware; a malformed one is only counted by the LED model.
    if (Model().ledReports && !report.empty() && report[0] == HeadsetLeds::kReportId) {
        m_leds.Take(report);
        return;
    }
    // Reply handling in order: unplug wins, then late, then delayed, else sent now.
    const Reply reply = m_firmware.HandleOutputReport(link, report);
    if (reply.unplug) {
        Unplug(link);
        return;
    }
    if (reply.late) {
        platform::ScopedLock lock(m_heldMutex);
        // Stamped with arrival time, which the time-based delivery measures against the host's
        // patience.
        m_held.push_back({link, Clock::now(), reply});
        return;
    }
    if (reply.delay.count() > 0) {
        HoldSlowAnswer(link, reply);
        return;
    }
    Send(link, reply);
}

// The delay thread is started lazily by the first delayed answer and never after a stop.
void SimulatedDevice::HoldSlowAnswer(Link link, const Reply& reply) {
    platform::ScopedLock lock(m_heldMutex);
    if (m_slowStop)
        return;
    m_slow.push_back({link, Clock::now() + reply.delay, reply});
    if (!m_slowThread.joinable())
        m_slowThread = std::thread([this] { SlowAnswerThread(); });
    // Wakes the thread so it picks its earliest due time again, since a new answer may be due
    // sooner.
    m_slowWake.NotifyOne();
}

void SimulatedDevice::SlowAnswerThread() {
    platform::UniqueLock lock(m_heldMutex);
    while (!m_slowStop) {
        if (m_slow.empty()) {
            m_slowWake.Wait(lock);
            continue;
        }
        // The queue is unordered, so the earliest due answer is searched each round.
        auto first = std::min_element(
            m_slow.begin(), m_slow.end(),
            [](const SlowAnswer& a, const SlowAnswer& b) { return a.due < b.due; });
        if (Clock::now() < first->due) {
            m_slowWake.WaitUntil(lock, first->due);
            continue;
        }
        // Copied before erase, which invalidates the iterator.
        const SlowAnswer due = *first;
        m_slow.erase(first);
        // Sent without the lock, so endpoint threads can queue answers and Unplug can drain the
        // queues meanwhile.
        lock.unlock();
        Send(due.link, due.reply);
        lock.lock();
    }
}

void SimulatedDevice::StopSlowAnswers() {
    // Once stopped, no endpoint thread starts the thread again.
    std::thread thread;
    {
        platform::ScopedLock lock(m_heldMutex);
        // Set under the lock, so the thread sees it whether it is waiting or about to wait.
        m_slowStop = true;
        m_slow.clear();
        thread = std::move(m_slowThread);
    }
    m_slowWake.NotifyAll();
    // Joined outside the lock, which the thread needs to see the stop.
    if (thread.joinable())
        thread.join();
}

void SimulatedDevice::Send(Link link, const Reply& reply) {
    transport::VirtualHidEndpoint* endpoint = m_live[Index(link)].load();
    if (endpoint == nullptr) {
        return;
    }
    // Sends each of the reply's reports in order.
    for (std::size_t i = 0; i < reply.count; ++i) {
        // Fails only while unplugged, when a real device's reply is lost the same way.
        (void)endpoint->SendInputReport(reply.reports[i].View());
    }
}

std::string SimulatedDevice::CommandPath(Link link) const {
    const auto& endpoint = m_endpoints[Index(link)];
    // Empty when the device has no such link.
    return endpoint ? endpoint->InterfacePath(Model().commandCollection) : std::string{};
}

std::string SimulatedDevice::EventPath(Link link) const {
    const auto& endpoint = m_endpoints[Index(link)];
    return endpoint ? endpoint->InterfacePath(Model().eventCollection) : std::string{};
}

void SimulatedDevice::Unplug() {
    for (Link link : {Link::Cable, Link::Receiver}) {
        Unplug(link);
    }
}

platform::Status SimulatedDevice::Replug() {
    // Cable first; a cable failure returns before the receiver is tried.
    for (Link link : {Link::Cable, Link::Receiver}) {
        if (platform::Status st = Replug(link); !st) {
            return st;
        }
    }
    return {};
}

bool SimulatedDevice::IsPlugged() const {
    return IsPlugged(Link::Cable) || IsPlugged(Link::Receiver);
}

void SimulatedDevice::Unplug(Link link) {
    if (!HasLink(link)) {
        return;
    }
    // The endpoint goes first, then queued answers of that link are dropped.
    m_endpoints[Index(link)]->Unplug();
    // What was on its way through a link that is gone never arrives.
    platform::ScopedLock lock(m_heldMutex);
    std::erase_if(m_held, [link](const HeldAnswer& h) { return h.link == link; });
    std::erase_if(m_slow, [link](const SlowAnswer& h) { return h.link == link; });
}

platform::Status SimulatedDevice::Replug(Link link) {
    if (!HasLink(link)) {
        // A link the device lacks counts as replugged.
        return {};
    }
    return m_endpoints[Index(link)]->Replug();
}

bool SimulatedDevice::IsPlugged(Link link) const {
    return HasLink(link) && m_endpoints[Index(link)]->IsPlugged();
}

platform::Status SimulatedDevice::SendConsumerKey(uint16_t usage) {
    // If the cable is out and there is no receiver, the home link is used instead.
    const Link link = IsPlugged(Link::Cable) ? Link::Cable : Link::Receiver;
    if (!HasLink(link)) {
        return SendConsumerKey(m_home, usage);
    }
    return SendConsumerKey(link, usage);
}

platform::Status SimulatedDevice::SendConsumerKey(Link link, uint16_t usage) {
    if (!HasLink(link)) {
        return platform::Error{"the device has no such link", ENODEV};
    }
    // Report id 3 carries one 16-bit usage; 0 is the release.
    const std::array<uint8_t, 3> press{kConsumerReportId, static_cast<uint8_t>(usage & 0xFF),
                                       static_cast<uint8_t>(usage >> 8)};
    const std::array<uint8_t, 3> release{kConsumerReportId, 0, 0};
    transport::VirtualHidEndpoint& endpoint = Endpoint(link);
    if (platform::Status st = endpoint.SendInputReport(press); !st) {
        return st;
    }
    return endpoint.SendInputReport(release);
}

std::size_t SimulatedDevice::HeldAnswers() const {
    platform::ScopedLock lock(m_heldMutex);
    return m_held.size();
}

std::size_t SimulatedDevice::DeliverLateAnswers() {
    // Delivers every held answer regardless of time.
    return Deliver(true, Clock::now());
}

std::size_t SimulatedDevice::DeliverLateAnswers(Clock::time_point now) {
    return Deliver(false, now);
}

std::size_t SimulatedDevice::Deliver(bool all, Clock::time_point now) {
    std::vector<HeldAnswer> due;
    {
        platform::ScopedLock lock(m_heldMutex);
        // stable_partition keeps still-waiting answers in front and due ones behind, each group in
        // arrival order; with all set, every answer is due.
        auto late = std::stable_partition(m_held.begin(), m_held.end(), [&](const HeldAnswer& h) {
            return !all && now - h.since < kHostPatience[Index(h.link)];
        });
        due.assign(late, m_held.end());
        m_held.erase(late, m_held.end());
    }
    for (const HeldAnswer& h : due) {
        // Sent outside the lock, so endpoint threads can keep holding new answers.
        Send(h.link, h.reply);
    }
    return due.size();
}

}  // namespace sim
