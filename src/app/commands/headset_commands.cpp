/*
 * Routes headset panel notifications and the equaliser buttons to the current device's audio
 * panels, found by casting the device to IAudioPage; a device without that page, or a page without
 * panels, takes nothing.
 */
#include "app/commands/headset_commands.h"

#include "audio/panels/headset_audio_panels.h"
#include "audio/panels/voice6533_control.h"
#include "devices/norvalis_usb_device.h"

namespace commands {

namespace panels = audio::panels;

void HeadsetCommands::Bind(routing::Router& router) {
    for (routing::RouteTarget target :
         {routing::RouteTarget::HeadsetPanels, routing::RouteTarget::EqualiserPresets}) {
        router.Bind(target, [this](const routing::Routed& r) { OnPanel(r); });
    }
    router.Bind(routing::RouteTarget::EqualiserCommand,
                [this](const routing::Routed& r) { OnButton(r); });
}

panels::HeadsetAudioPanels* HeadsetCommands::AudioPanels() const {
    auto* page = dynamic_cast<devices::IAudioPage*>(m_window.CurrentDevice());
    return page != nullptr ? page->AudioPanels() : nullptr;
}

void HeadsetCommands::OnPanel(const routing::Routed& routed) {
    panels::HeadsetAudioPanels* headset = AudioPanels();
    // A routed event that carries no notification cannot be passed on, so it is dropped.
    if (headset != nullptr && routed.notify != nullptr)
        headset->Notify(*routed.notify);
}

void HeadsetCommands::OnButton(const routing::Routed& routed) {
    panels::HeadsetAudioPanels* headset = AudioPanels();
    if (headset == nullptr)
        return;
    if (routed.sender == panels::name::kSaveButton) {
        // Only the duplicate-name result is told to the user; any other result of the save says
        // nothing here.
        if (headset->SaveCustomEq() == panels::kSaveDuplicate)
            m_window.ShowMessage(kTextNameTaken, true, routing::MessageKind::Notice);
    } else if (routed.sender == panels::name::kDeleteButton) {
        headset->DeleteCustomEq();
    }
}

}  // namespace commands
