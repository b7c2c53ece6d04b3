// The renderers the program gives the device pages, as the catalogue names
// them, on a device whose picture makes a pass on every timer tick of a
// virtual clock.

#include "app/devicemanager/light_renderers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "devices/norvalis_usb_device.h"
#include "platform/clock.h"
#include "support/light_ticks.h"

namespace devicemanager {
namespace {

using catalog::DeviceKind;

TEST(LightRenderers, EveryKindHasTheRendererItsRowNames) {
    // A row naming a renderer the table lacks would leave its page dark.
    for (const catalog::KindRow& row : catalog::kKinds)
        EXPECT_NE(MakeLightRenderer(row.kind), nullptr) << row.folderName;
}

// The timer ticks from one peak of light 0's breathing to the next, on a
// device of `kind` with the renderer the program gives it, at `speed`, its
// picture presented on every tick; nothing when it does not breathe within
// `most` ticks.
std::optional<int> TicksPerBreath(DeviceKind kind, uint8_t speed, int most) {
    platform::VirtualClock clock{1'000'000};
    platform::ScopedClock scoped{clock};
    devices::CNorvalisUSBDevice device;
    device.SetLightCount(catalog::Kind(kind).lightCount);
    device.Model().SetLightRenderer(MakeLightRenderer(kind));
    // Breathing as the pages publish it: the mouse goes by the lighting
    // panel's mode index, the headset and the mousepad by their record's.
    devices::PreviewSettings settings;
    settings.selectItem = 2;
    settings.recordMode = 2;
    settings.recordSpeed = speed;
    settings.light = {4, speed, 1, 0, {255, 255, 255}};
    device.Model().LightRenderer()->Publish(settings, false);
    device.Model().CommandProtocol().SetOpen(true);
    device.Model().StartLightThread();

    const uint8_t peak = 255 * 255 / 256;
    std::vector<int> peaksAt;
    uint8_t before = 0;
    for (int tick = 1; tick <= most && peaksAt.size() < 2; ++tick) {
        testsupport::PresentAfterTicks(clock, device, 1);
        const uint8_t now = devices::LedIntensity(device.Model().GetLedColour(0));
        if (now == peak && before != peak)
            peaksAt.push_back(tick);
        before = now;
    }
    device.Model().StopLightThread();
    if (peaksAt.size() < 2)
        return std::nullopt;
    return peaksAt[1] - peaksAt[0];
}

TEST(LightRenderers, TheMouseTheHeadsetAndTheMousepadBreatheEquallyLongAtEachSpeed) {
    // 128 steps a breath, a step every 8, 6, 4, 2 or 1 ticks: 16 s at the
    // slowest speed, 2 s at the fastest.
    constexpr int kStepsPerBreath = 128;
    for (uint8_t speed = 0; speed <= 4; ++speed) {
        const int expected = kStepsPerBreath * devices::kSpeedPasses[speed];
        for (const DeviceKind kind : {DeviceKind::Mouse, DeviceKind::Headset, DeviceKind::MousePad})
            EXPECT_EQ(TicksPerBreath(kind, speed, 3 * expected), expected)
                << catalog::Kind(kind).folderName << " at speed " << int(speed);
    }
}

}  // namespace
}  // namespace devicemanager
