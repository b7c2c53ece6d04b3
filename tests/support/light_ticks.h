#pragma once

// Moving a virtual clock under a running device light thread, one timer tick
// at a time: after each tick, waits until the thread has made every pass due
// (it may make several at once) and waits for a later time.

#include <cstdint>
#include <limits>

#include "platform/clock.h"
#include "support/eventually.h"

namespace testsupport {

template <typename Device>
bool AdvanceLightTicks(platform::VirtualClock& clock, const Device& device, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        clock.AdvanceUs(platform::kTimerTickUs);
        const bool caughtUp = Eventually([&] {
            const int64_t wake = device.LightWakeUs();
            return wake > clock.NowUs() && wake != std::numeric_limits<int64_t>::max();
        });
        if (!caughtUp)
            return false;
    }
    return true;
}

}  // namespace testsupport
