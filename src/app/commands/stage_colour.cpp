/*
 * Handles a click on a DPI stage's colour option. It checks the stage number against the mouse's
 * stage count, waits for the colour picker opened on the stage's current colour, and stores the
 * picked colour unless the picker was cancelled or the page changed.
 */
#include "app/commands/stage_colour.h"

#include "devices/capabilities.h"
#include "devices/norvalis_usb_device.h"
#include "lighting/colour_picker.h"
#include "ui/paint_manager.h"

namespace commands {

void StageColour::Bind(routing::Router& router) {
    router.Bind(routing::RouteTarget::DpiColourOption,
                [this](const routing::Routed& r) { OnStageColour(r); });
}

void StageColour::OnStageColour(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* page = m_window.CurrentDevice();
    auto* stages = page != nullptr ? page->Model().As<devices::IDpiStages>() : nullptr;
    const int stage = routed.number;
    // A second click while the picker is up is dropped because m_picking is set.
    if (stages == nullptr || m_picking || stage < 0 || stage >= stages->StageCount())
        return;
    m_picking = true;
    // The picker is given the colour with full alpha, and the alpha is masked off its result
    // before storing, so only 24 bits are kept.
    const uint32_t shown = 0xFF000000u | stages->GetStageColour(stage);
    const lighting::PickedColour picked = lighting::PickColour(
        m_window.OwnerWindow(), m_window.PaintManager().GetDPI(), shown, false);
    m_picking = false;
    // The page may have gone while the picker was up (the mouse unplugged).
    if (picked.result == lighting::kPickerCancelled || m_window.CurrentDevice() != page)
        return;
    stages->SetStageColour(stage, picked.colour & 0x00FFFFFFu);
}

}  // namespace commands
