#pragma once

// A light renderer over an LED list of its own, passed one timer tick at a
// time on a virtual clock, with the settings a device publishes to it.

#include <cstddef>
#include <utility>
#include <vector>

#include "devices/light_preview.h"
#include "devices/light_renderer.h"
#include "platform/clock.h"
#include "profiles/profile_records.h"

namespace devicetest {

template <typename Renderer>
struct RendererRig {
    template <typename... Args>
    explicit RendererRig(size_t lights, Args&&... args) : renderer(std::forward<Args>(args)...) {
        leds.SetLightCount(lights);
    }
    // Publishes the settings as they stand.
    void Publish() { renderer.Publish(settings, false); }
    void SetLightList(std::vector<profiles::LightModeRecord> list) {
        settings.lightList = std::move(list);
        Publish();
    }
    void SetEffects(std::vector<profiles::LightEffectStep> steps) {
        settings.effectSteps = std::move(steps);
        Publish();
    }
    void Passes(int n) {
        for (int i = 0; i < n; ++i) {
            clock.AdvanceUs(platform::kTimerTickUs);
            renderer.Pass(leds, platform::TickCount());
        }
    }
    devices::LedColour Led(size_t i) const { return leds.GetLedColour(i); }

    platform::VirtualClock clock{1'000'000'000};
    platform::ScopedClock scoped{clock};
    devices::LightPreviewEngine leds;
    Renderer renderer;
    devices::PreviewSettings settings;
};

inline devices::Rgb ColourOf(devices::LedColour c) {
    return {devices::LedFirst(c), devices::LedSecond(c), devices::LedThird(c)};
}

}  // namespace devicetest
