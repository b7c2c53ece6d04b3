#include "app/devicemanager/light_renderers.h"

#include <array>

#include "lighting/keyboard_preview.h"
#include "platform/clock.h"

namespace devicemanager {

namespace {

using Maker = std::unique_ptr<devices::ILightRenderer> (*)();

std::unique_ptr<devices::ILightRenderer> KeyboardGrid() {
    // The random hues and sparkles start from the time the page is built.
    return std::make_unique<lighting::KeyboardPreview>(
        static_cast<uint32_t>(platform::CurrentClock().NowUs()));
}

struct RendererRow {
    catalog::LightRenderer renderer;
    Maker make;
};

constexpr std::array<RendererRow, 1> kRenderers = {{
    {catalog::LightRenderer::KeyboardGrid, &KeyboardGrid},
}};

}  // namespace

std::unique_ptr<devices::ILightRenderer> MakeLightRenderer(catalog::LightRenderer renderer) {
    for (const RendererRow& row : kRenderers) {
        if (row.renderer == renderer)
            return row.make();
    }
    return nullptr;
}

}  // namespace devicemanager
