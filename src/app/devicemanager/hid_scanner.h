#pragma once

// Discovery's view of the HID channel: real hidraw nodes and simulated devices
// alike.

#include "app/devicemanager/discovery.h"
#include "transport/hid_change_watch.h"
#include "transport/hid_channel.h"

namespace devicemanager {

class ChannelHidScanner final : public IHidScanner {
public:
    bool Enumerate(std::vector<std::string>& paths) override;
    void PathIds(const std::string& path, uint16_t& vendorId, uint16_t& productId,
                 uint16_t& interfaceNumber, uint16_t& collection) override;
    std::optional<InterfaceDescription> Describe(const std::string& path) override;
    bool Present(const std::string& path, const std::string& identity) override;
    bool MayOpen(const std::string& path) override;

private:
    transport::CHidChannel m_channel;  // reused for every open during a pass
};

// The kernel's hot-plug events, for the roots discovery looks at.
class KernelHidChanges final : public IHidChangeSource {
public:
    std::vector<int> Fds() override { return m_watch.Fds(); }
    void Drain() override { m_watch.Drain(); }

private:
    transport::HidChangeWatch m_watch;
};

}  // namespace devicemanager
