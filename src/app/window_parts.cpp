/*
 * Creates, in one fixed order, every Part that joins the main window. Each Part gets the same
 * window context. The returned vector owns them all.
 */
#include "app/window_parts.h"

#include "app/about_window.h"
#include "app/commands/device_settings.h"
#include "app/commands/headset_commands.h"
#include "app/commands/key_commands.h"
#include "app/commands/macro_commands.h"
#include "app/commands/profile_commands.h"
#include "app/commands/profile_switch.h"
#include "app/commands/shooting_commands.h"
#include "app/commands/stage_colour.h"
#include "app/hook/key_capture.h"
#include "app/shell_controls.h"
#include "lighting/audio_feed.h"
#include "lighting/lighting_commands.h"

namespace app {

// The vector's order is the order listed here. ShellControls keeps a reference to window, so
// window must outlive at least that Part.
std::vector<std::unique_ptr<routing::IWindowPart>> CreateWindowParts(
    routing::IWindowContext& window) {
    std::vector<std::unique_ptr<routing::IWindowPart>> parts;
    parts.push_back(std::make_unique<ShellControls>(window));
    parts.push_back(std::make_unique<AboutWindow>(window));
    parts.push_back(std::make_unique<hook::KeyCapture>(window));
    parts.push_back(std::make_unique<commands::ProfileSwitch>(window));
    parts.push_back(std::make_unique<commands::DeviceSettings>(window));
    parts.push_back(std::make_unique<commands::KeyCommands>(window));
    parts.push_back(std::make_unique<commands::MacroCommands>(window));
    parts.push_back(std::make_unique<commands::ProfileCommands>(window));
    parts.push_back(std::make_unique<commands::ShootingCommands>(window));
    parts.push_back(std::make_unique<commands::StageColour>(window));
    parts.push_back(std::make_unique<commands::HeadsetCommands>(window));
    parts.push_back(std::make_unique<lighting::AudioFeed>(window));
    parts.push_back(std::make_unique<lighting::LightingCommands>(window));
    return parts;
}

}  // namespace app
