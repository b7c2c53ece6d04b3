#pragma once

// The macro page's commands on the current device's macro editor: macros
// added, renamed, deleted, imported and exported; steps moved, deleted and
// inserted; the step menu; and saving, which also brings the macros the keys
// play up to date on the device. Recording is not served here.

#include <memory>
#include <string_view>

#include "routing/window_part.h"

namespace ui {
class CMenuWnd;
}
namespace macros {
class CMacroControlUI;
}
namespace devices {
class CNorvalisUSBDevice;
}

namespace commands {

inline constexpr std::string_view kMacroFilter = "Macro Files(*.mac)";
inline constexpr std::string_view kMacroMenuSkin = "XML_MACRO_ACTION_MENU";

class MacroCommands final : public routing::IWindowPart {
public:
    explicit MacroCommands(routing::IWindowContext& window);
    ~MacroCommands() override;

    void Bind(routing::Router& router) override;
    void OnWindowDestroy() override;

private:
    void OnEditor(const routing::Routed& routed);
    void OnButton(const routing::Routed& routed);
    void OnMoveInsert(const routing::Routed& routed);
    void OnMenuItem(const routing::Routed& routed);
    void OpenStepMenu();

    void AddMacro(devices::CNorvalisUSBDevice& device, macros::CMacroControlUI& panel);
    void RenameMacro(devices::CNorvalisUSBDevice& device, macros::CMacroControlUI& panel);
    void DeleteMacro(devices::CNorvalisUSBDevice& device, macros::CMacroControlUI& panel);
    void ImportMacro(devices::CNorvalisUSBDevice& device, macros::CMacroControlUI& panel);
    void ExportMacro(macros::CMacroControlUI& panel);
    // Saves the shown macro; when a key plays it, the device gets it too.
    void Save(devices::CNorvalisUSBDevice& device, macros::CMacroControlUI& panel);
    // The key panel's macro list and the device's names follow the store.
    void MacroNamesChanged(devices::CNorvalisUSBDevice& device);

    bool Ask(std::string_view key);
    void Tell(std::string_view key);

    routing::IWindowContext& m_window;
    std::unique_ptr<ui::CMenuWnd> m_menu;
};

}  // namespace commands
