#pragma once

// The renderers the program gives the device pages: one maker per renderer a
// kind row of the catalogue names (catalog::LightRenderer). The device
// manager hands a page its kind's renderer while it builds the page; a test
// that builds a page itself takes it from here too.

#include <memory>

#include "catalog/device_catalog.h"
#include "devices/light_renderer.h"

namespace devicemanager {

// A new renderer of that name; null for one the program does not have.
std::unique_ptr<devices::ILightRenderer> MakeLightRenderer(catalog::LightRenderer renderer);

// The renderer of a kind, as its row names it.
inline std::unique_ptr<devices::ILightRenderer> MakeLightRenderer(catalog::DeviceKind kind) {
    return MakeLightRenderer(catalog::Kind(kind).lightRenderer);
}

}  // namespace devicemanager
