#pragma once

// Moving a virtual clock under a device's lighting preview.

#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/clock.h"
#include "support/eventually.h"
#include "support/model_of.h"

namespace testsupport {

// For a device taking the frames, whose light thread makes the passes: one
// timer tick at a time, and after each, waits until the thread has made the
// pass due and waits for a later tick.
template <typename Device>
bool AdvanceLightTicks(platform::VirtualClock& clock, const Device& device, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        clock.AdvanceUs(platform::kTimerTickUs);
        const bool caughtUp = Eventually([&] {
            const int64_t wake = ModelOf(device).LightWakeUs();
            return wake > clock.NowUs() && wake != std::numeric_limits<int64_t>::max();
        });
        if (!caughtUp)
            return false;
    }
    return true;
}

// Whether the device's light thread rests (nothing takes its frames but the
// picture, which makes its own passes).
template <typename Device>
bool LightThreadRests(const Device& device) {
    return Eventually(
        [&] { return ModelOf(device).LightWakeUs() == std::numeric_limits<int64_t>::max(); });
}

// For the picture alone: the clock moves on by some ticks and a frame is
// presented, as the selector item presents them, which makes the passes due
// (for a model without a page: as a page presenting a frame makes them).
template <typename Device>
void PresentAfterTicks(platform::VirtualClock& clock, Device& device, int ticks) {
    clock.AdvanceUs(ticks * platform::kTimerTickUs);
    if constexpr (std::is_base_of_v<devices::DeviceModel, Device>)
        device.MakePassesForPicture();
    else
        device.PresentFrame();
}

}  // namespace testsupport
