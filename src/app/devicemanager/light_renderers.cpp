/*
 * Maps each catalog::LightRenderer value to a maker function through a fixed four-row table.
 * MakeLightRenderer scans the table and calls the matching maker, so every call builds a fresh
 * renderer that the caller owns.
 */
#include "app/devicemanager/light_renderers.h"

#include <array>

#include "devices/light_engine.h"
#include "devices/mouse/mouse_effects.h"
#include "lighting/keyboard_preview.h"
#include "platform/clock.h"

namespace devicemanager {

namespace {

using Maker = std::unique_ptr<devices::ILightRenderer> (*)();

// The seed is the clock's microsecond count truncated to 32 bits.
std::unique_ptr<devices::ILightRenderer> KeyboardGrid() {
    // The random hues and sparkles start from the time the page is built.
    return std::make_unique<lighting::KeyboardPreview>(
        static_cast<uint32_t>(platform::CurrentClock().NowUs()));
}

std::unique_ptr<devices::ILightRenderer> MouseEffects() {
    return std::make_unique<devices::mouse::MouseEffects>();
}

// The headset and mousepad makers build the same LightEngine class and differ only in the wave
// table passed in.
std::unique_ptr<devices::ILightRenderer> HeadsetEngine() {
    return std::make_unique<devices::LightEngine>(devices::kHeadsetWave);
}

std::unique_ptr<devices::ILightRenderer> MousepadEngine() {
    return std::make_unique<devices::LightEngine>(devices::kMousepadWave);
}

struct RendererRow {
    catalog::LightRenderer renderer;
    Maker make;
};

constexpr std::array<RendererRow, 4> kRenderers = {{
    {catalog::LightRenderer::KeyboardGrid, &KeyboardGrid},
    {catalog::LightRenderer::MouseEffects, &MouseEffects},
    {catalog::LightRenderer::HeadsetEngine, &HeadsetEngine},
    {catalog::LightRenderer::MousepadEngine, &MousepadEngine},
}};

}  // namespace

// A linear search over the four rows; a value with no row gives null, which the caller has to
// check.
std::unique_ptr<devices::ILightRenderer> MakeLightRenderer(catalog::LightRenderer renderer) {
    for (const RendererRow& row : kRenderers) {
        if (row.renderer == renderer)
            return row.make();
    }
    return nullptr;
}

}  // namespace devicemanager
