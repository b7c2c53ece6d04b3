/*
 * Keeps the renderer factory installed at start in an atomic, so any thread may install or read
 * it; while none is installed, MakePreviewRenderer returns null.
 */
#include "devices/preview_renderer.h"

#include <atomic>

namespace devices {
namespace {
std::atomic<PreviewRendererFactory> g_factory{nullptr};
}  // namespace

void SetPreviewRendererFactory(PreviewRendererFactory factory) {
    g_factory.store(factory);
}

std::unique_ptr<IPreviewRenderer> MakePreviewRenderer(catalog::DeviceKind kind) {
    const PreviewRendererFactory factory = g_factory.load();
    return factory != nullptr ? factory(kind) : nullptr;
}

}  // namespace devices
