/*
 * Turns the lighting page's control events into changes to the current device's light settings.
 * Bind ties each route target to one handler. Each handler gets the panel and the device through
 * Panel, copies the device's light or audio record, changes the fields that belong to the sending
 * control, sets the panel's controls to match and sends the record on. Light-mode changes all end
 * in Commit. Audio changes set the audio light, save and load the device files, but write no
 * settings. m_picking is the only state, and it is held only while the colour picker is up.
 */
#include "lighting/lighting_commands.h"

#include "devices/capabilities.h"
#include "devices/norvalis_usb_device.h"
#include "lighting/colour_picker.h"
#include "lighting/light_control.h"
#include "lighting/light_modes.h"
#include "platform/trace.h"
#include "ui/controls.h"
#include "ui/paint_manager.h"

namespace lighting {

namespace {

// The one way every lighting change reaches the device.
void Commit(devices::DeviceModel& device, const profiles::LightModeRecord& record,
            bool clearsSynchronised) {
    // Every light change runs these steps in this order: the record goes into the model, the
    // profile is saved, the device files are loaded and the settings are written. Only after that,
    // and only when asked, is the synchronised flag cleared.
    device.SetLightParams(record);
    device.SaveProfileData();
    device.LoadDeviceFiles();
    device.WriteProfileSettings(devices::SettingsWrite{});
    if (clearsSynchronised)
        device.SetSynchronised(false);
}

// A single colour chosen: the colour bytes, colour cycling off, and the
// panel's edits, option and button in step.
void TakeColour(CLightControlUI& panel, profiles::LightModeRecord& record, uint32_t argb) {
    // For example, 0xFF336699 gives red 51, green 102 and blue 153, and the edits show "51", "102"
    // and "153"; the alpha byte is dropped.
    record.red = RedOf(argb);
    record.green = GreenOf(argb);
    record.blue = BlueOf(argb);
    record.multiColour = 0;
    panel.SetRed(std::to_string(record.red));
    panel.SetGreen(std::to_string(record.green));
    panel.SetBlue(std::to_string(record.blue));
    panel.SetMultiColour(false);
}

// A missing notification, or a sender that is not an option, counts as chosen. An option that is
// not selected returns false, so its handler stops without writing anything.
bool ChosenOption(const routing::Routed& routed) {
    auto* option =
        routed.notify != nullptr ? dynamic_cast<ui::COptionUI*>(routed.notify->pSender) : nullptr;
    return option == nullptr || option->IsSelected();
}

}  // namespace

void LightingCommands::Bind(routing::Router& router) {
    using routing::RouteTarget;
    // Each lambda captures this, so the router must not call any of them after this object is
    // gone.
    router.Bind(RouteTarget::LightingChange,
                [this](const routing::Routed& r) { OnLightingChange(r); });
    router.Bind(RouteTarget::ColourOption, [this](const routing::Routed& r) { OnColourOption(r); });
    router.Bind(RouteTarget::ColourButton, [this](const routing::Routed&) { OnColourButton(); });
    router.Bind(RouteTarget::CustomLighting,
                [this](const routing::Routed& r) { OnCustomLighting(r); });
    router.Bind(RouteTarget::LightingCommand,
                [this](const routing::Routed& r) { OnLightingCommand(r); });
    router.Bind(RouteTarget::AudioLighting,
                [this](const routing::Routed& r) { OnAudioLighting(r); });
    router.Bind(RouteTarget::AudioColourOption,
                [this](const routing::Routed& r) { OnAudioColourOption(r); });
    router.Bind(RouteTarget::AudioBackgroundOff,
                [this](const routing::Routed&) { OnAudioBackgroundOff(); });
}

// The device out-parameter is always written, even when no panel comes back. A non-null panel
// implies a non-null device, and the handlers rely on that when they dereference device.
CLightControlUI* LightingCommands::Panel(devices::CNorvalisUSBDevice*& device) {
    device = m_window.CurrentDevice();
    return device != nullptr ? dynamic_cast<CLightControlUI*>(device->GetLightingPanel()) : nullptr;
}

void LightingCommands::OnLightingChange(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* device = nullptr;
    CLightControlUI* panel = Panel(device);
    if (panel == nullptr)
        return;
    devices::DeviceModel& model = device->Model();
    // This is a copy; the edits below reach the device only through Commit at the end.
    profiles::LightModeRecord record = model.GetLightParams();
    const std::string_view sender = routed.sender;
    bool clearsSynchronised = true;
    if (sender == "light_combo_modeSelect") {
        const int mode = panel->GetMode();
        // A negative mode means no item is selected, and nothing is written.
        if (mode < 0)
            return;
        record.selectItem = static_cast<uint8_t>(mode);
        panel->SelectMode(mode);
    } else if (sender == "deng_light_slider") {
        // The panel is set back to the stored byte, so it shows exactly what is committed.
        record.brightness = static_cast<uint8_t>(panel->GetBrightness());
        panel->SetBrightness(record.brightness);
    } else if (sender == "deng_speed_slider") {
        record.speed = static_cast<uint8_t>(panel->GetSpeed());
        panel->SetSpeed(record.speed);
    } else if (sender == "deng_FXL_check" || sender == "deng_FXR_check") {
        if (!ChosenOption(routed))
            return;
        // The left option stores 1 and the right option stores 0.
        record.direction = sender == "deng_FXL_check" ? 1 : 0;
        panel->SetDirection(record.direction);
    } else if (sender == "deng_7color_check") {
        record.multiColour = panel->GetMultiColour() ? 1 : 0;
    } else if (sender == "light_combo_ZZCCmodeSelect") {
        // The second LED mode setting is the per-key colour kinds' own.
        if (model.As<devices::ICustomColours>() == nullptr || panel->GetZzccMode() < 0)
            return;
        record.zzccLedMode = static_cast<uint8_t>(panel->GetZzccMode());
        // Unlike the other senders in this handler, this change leaves the synchronised flag as it
        // was.
        clearsSynchronised = false;
    } else if (sender == "deng_Color_Pallet") {
        const uint32_t colour = panel->GetPaletteColour();
        TakeColour(*panel, record, colour);
        panel->SetColourButton(colour);
    } else if (sender == "deng_edit_R" || sender == "deng_edit_G" || sender == "deng_edit_B") {
        // The channel is the sender's last letter: "deng_edit_G" gives 'G', and anything other
        // than R or G falls through to blue.
        const char channel = sender.back();
        const std::string typed = channel == 'R'   ? panel->GetRed()
                                  : channel == 'G' ? panel->GetGreen()
                                                   : panel->GetBlue();
        const ColourInput input = ReadColourInput(typed);
        uint8_t& byte = channel == 'R' ? record.red : channel == 'G' ? record.green : record.blue;
        // The record's byte takes the number that was read, and the edit is rewritten with
        // input.shown, so it shows the number taken rather than the raw text.
        byte = input.value;
        if (channel == 'R')
            panel->SetRed(input.shown);
        else if (channel == 'G')
            panel->SetGreen(input.shown);
        else
            panel->SetBlue(input.shown);
        record.multiColour = 0;
        panel->SetMultiColour(false);
        // Typing in a channel turns colour cycling off and puts the combined colour on the
        // palette: red 255, green 0 and blue 0 give 0xFFFF0000.
        panel->SetPaletteColour(Argb(record.red, record.green, record.blue));
    } else {
        // Any other sender changes nothing and commits nothing.
        return;
    }
    Commit(model, record, clearsSynchronised);
}

void LightingCommands::OnColourOption(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* device = nullptr;
    CLightControlUI* panel = Panel(device);
    // A negative preset index is ignored. Unlike the palette and the picker, a preset leaves the
    // synchronised flag as it was.
    if (panel == nullptr || routed.number < 0)
        return;
    profiles::LightModeRecord record = device->Model().GetLightParams();
    const uint32_t colour = panel->GetPresetColour(routed.number);
    TakeColour(*panel, record, colour);
    panel->SetPaletteColour(colour);
    Commit(device->Model(), record, false);
}

void LightingCommands::OnColourButton() {
    devices::CNorvalisUSBDevice* device = nullptr;
    CLightControlUI* panel = Panel(device);
    // m_picking makes a press that arrives while the picker is up return at once, instead of
    // opening a second picker.
    if (panel == nullptr || m_picking)
        return;
    // The current colour seeds the picker.
    const profiles::LightModeRecord before = device->Model().GetLightParams();
    m_picking = true;
    // The panel has its own colour cycle choice: the picker gives one colour.
    const PickedColour picked = PickColour(m_window.OwnerWindow(), m_window.PaintManager().GetDPI(),
                                           Argb(before.red, before.green, before.blue), false);
    m_picking = false;
    // The page may have gone while the picker was up (the device unplugged).
    devices::CNorvalisUSBDevice* now = nullptr;
    // The panel and the device are fetched again and compared with the ones from before the
    // picker. A picker that returns anything other than kPickerPicked, or a change of either
    // object, drops the result.
    if (picked.result != kPickerPicked || Panel(now) != panel || now != device)
        return;
    // The record is read again rather than reusing before, so any change made while the picker was
    // up is kept.
    profiles::LightModeRecord record = device->Model().GetLightParams();
    // The picked value gets a full alpha byte: 0x00336699 becomes 0xFF336699.
    const uint32_t colour = 0xFF000000u | picked.colour;
    TakeColour(*panel, record, colour);
    panel->SetPaletteColour(colour);
    panel->SetColourButton(colour);
    Commit(device->Model(), record, true);
}

void LightingCommands::OnCustomLighting(const routing::Routed&) {
    devices::CNorvalisUSBDevice* device = nullptr;
    CLightControlUI* panel = Panel(device);
    auto* colours = device != nullptr ? device->Model().As<devices::ICustomColours>() : nullptr;
    // Only a device with per-key custom colours and a non-negative group goes on.
    if (panel == nullptr || colours == nullptr || panel->GetCustomGroup() < 0)
        return;
    // This path does not use Commit. It selects the group, saves and writes the settings, then
    // reloads the group's colours; it never loads the device files or touches the synchronised
    // flag.
    colours->SelectCustomGroup(panel->GetCustomGroup());
    device->Model().SaveProfileData();
    device->Model().WriteProfileSettings(devices::SettingsWrite{});
    colours->ReloadCustomGroup();
}

void LightingCommands::OnLightingCommand(const routing::Routed& routed) {
    // This handler needs no lighting panel, only a device with custom colours. A sender other than
    // the two fill buttons does nothing.
    devices::CNorvalisUSBDevice* device = m_window.CurrentDevice();
    auto* colours = device != nullptr ? device->Model().As<devices::ICustomColours>() : nullptr;
    if (colours == nullptr)
        return;
    if (routed.sender == "custom_bright_color_btn")
        colours->FillCustomColours(true);
    else if (routed.sender == "custom_off_color_btn")
        colours->FillCustomColours(false);
}

void LightingCommands::OnAudioLighting(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* device = nullptr;
    CLightControlUI* panel = Panel(device);
    if (panel == nullptr)
        return;
    const std::string_view sender = routed.sender;
    // The two side options act only while selected.
    if ((sender == "audio_BkColor_check" || sender == "audio_FgColor_check") &&
        !ChosenOption(routed))
        return;
    // colourType chooses the side that every edit below writes: non-zero means the foreground
    // bytes, zero means the background bytes.
    profiles::AudioLightRecord record = panel->GetAudioLightInfo(false);
    if (sender == "deng_audioColor_Pallet") {
        const uint32_t c = panel->GetAudioPaletteColour();
        (record.colourType != 0 ? record.foregroundRed : record.backgroundRed) = RedOf(c);
        (record.colourType != 0 ? record.foregroundGreen : record.backgroundGreen) = GreenOf(c);
        (record.colourType != 0 ? record.foregroundBlue : record.backgroundBlue) = BlueOf(c);
    } else if (sender == "deng_audioedit_R" || sender == "deng_audioedit_G" ||
               sender == "deng_audioedit_B") {
        // Every device page has these edits: the one typed in is the sender.
        ui::CControlUI* edit =
            routed.notify != nullptr ? routed.notify->pSender : m_window.FindControl(sender);
        // A missing edit is read as empty text.
        const ColourInput input = ReadColourInput(edit != nullptr ? edit->GetText() : "");
        const bool fore = record.colourType != 0;
        const char channel = sender.back();
        // The channel rule is the same as for the light edits: the sender's last letter, with blue
        // for anything other than R or G.
        uint8_t& byte = channel == 'R'   ? (fore ? record.foregroundRed : record.backgroundRed)
                        : channel == 'G' ? (fore ? record.foregroundGreen : record.backgroundGreen)
                                         : (fore ? record.foregroundBlue : record.backgroundBlue);
        byte = input.value;
    }
    // Shown again whole: the colour being edited may have changed sides.
    panel->SetAudioLightInfo(record);
    // The audio path sets the audio light, saves and loads the device files, but writes no
    // settings and leaves the synchronised flag alone.
    device->Model().SetAudioLight(record);
    device->Model().SaveProfileData();
    device->Model().LoadDeviceFiles();
}

void LightingCommands::OnAudioBackgroundOff() {
    devices::CNorvalisUSBDevice* device = nullptr;
    CLightControlUI* panel = Panel(device);
    if (panel == nullptr)
        return;
    // The record is read with true here, unlike in the other audio handlers. All three background
    // bytes then go to 0, whatever colourType says.
    profiles::AudioLightRecord record = panel->GetAudioLightInfo(true);
    record.backgroundRed = 0;
    record.backgroundGreen = 0;
    record.backgroundBlue = 0;
    panel->SetAudioLightInfo(record);
    device->Model().SetAudioLight(record);
    device->Model().SaveProfileData();
    device->Model().LoadDeviceFiles();
}

void LightingCommands::OnAudioColourOption(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* device = nullptr;
    CLightControlUI* panel = Panel(device);
    // A negative preset index is ignored. The preset goes to the side that colourType chooses, as
    // with the audio palette.
    if (panel == nullptr || routed.number < 0)
        return;
    profiles::AudioLightRecord record = panel->GetAudioLightInfo(false);
    const uint32_t c = panel->GetAudioPresetColour(routed.number);
    (record.colourType != 0 ? record.foregroundRed : record.backgroundRed) = RedOf(c);
    (record.colourType != 0 ? record.foregroundGreen : record.backgroundGreen) = GreenOf(c);
    (record.colourType != 0 ? record.foregroundBlue : record.backgroundBlue) = BlueOf(c);
    panel->SetAudioLightInfo(record);
    device->Model().SetAudioLight(record);
    device->Model().SaveProfileData();
    device->Model().LoadDeviceFiles();
}

}  // namespace lighting
