#include "app/commands/stage_colour.h"

#include "devices/mouse/norvalis_mouse_device.h"
#include "lighting/colour_picker.h"
#include "ui/paint_manager.h"

namespace commands {

void StageColour::Bind(routing::Router& router) {
    router.Bind(routing::RouteTarget::DpiColourOption,
                [this](const routing::Routed& r) { OnStageColour(r); });
}

void StageColour::OnStageColour(const routing::Routed& routed) {
    auto* mouse = dynamic_cast<devices::mouse::CNorvalisMouseDevice*>(m_window.CurrentDevice());
    const int stage = routed.number;
    if (mouse == nullptr || m_picking || stage < 0 || stage >= devices::mouse::kStageControls)
        return;
    m_picking = true;
    const uint32_t shown = 0xFF000000u | mouse->GetStageColour(stage);
    const lighting::PickedColour picked = lighting::PickColour(
        m_window.OwnerWindow(), m_window.PaintManager().GetDPI(), shown, false);
    m_picking = false;
    // The page may have gone while the picker was up (the mouse unplugged).
    if (picked.result == lighting::kPickerCancelled || m_window.CurrentDevice() != mouse)
        return;
    mouse->SetStageColour(stage, picked.colour & 0x00FFFFFFu);
}

}  // namespace commands
