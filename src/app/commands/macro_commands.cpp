/*
 * Carries out the macro page's commands on the current device's macro panel: editing steps,
 * adding, renaming, deleting, importing and exporting macros, and inserting mouse steps from the
 * move buttons and the step menu. Edits to the selected macro are saved through Save, which writes
 * the device's macro image again only when a key plays that macro and its steps really changed.
 * Deleting a macro shifts the macro numbers in the keys of the other profiles' files and of the
 * profile in use, but only after the store has removed it. The step menu is owned here and closed
 * when the window is destroyed.
 */
#include "app/commands/macro_commands.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/device_writes.h"
#include "catalog/device_catalog.h"
#include "devices/capabilities.h"
#include "devices/norvalis_usb_device.h"
#include "keys/key_set_control.h"
#include "macros/macro_steps.h"
#include "macros/macro_store.h"
#include "macros/panel/macro_control.h"
#include "platform/trace.h"
#include "profiles/basic_profiledata.h"
#include "profiles/profile_list.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"
#include "ui/window.h"
#include "ui/window_host.h"

namespace commands {

namespace {

using routing::RouteTarget;

// A mouse step of the step menu: its Windows message and variant.
struct MouseStepItem {
    // Menu item names for the press, the release and a click, which inserts the press and then the
    // release.
    std::string_view down;
    std::string_view up;
    std::string_view click;
    uint32_t downMessage;
    uint32_t upMessage;
    // Tells the two extra buttons apart, as they share one pair of messages; the three main
    // buttons use 0.
    int variant;
};

constexpr std::array<MouseStepItem, 5> kMouseStepItems = {{
    {"left_down", "left_up", "left_click", macros::kMsgLeftDown, macros::kMsgLeftUp, 0},
    {"right_down", "right_up", "right_click", macros::kMsgRightDown, macros::kMsgRightUp, 0},
    {"middle_down", "middle_up", "middle_click", macros::kMsgMiddleDown, macros::kMsgMiddleUp, 0},
    {"forward_down", "forward_up", "forward_click", macros::kMsgXDown, macros::kMsgXUp,
     static_cast<int>(macros::XButton::Forward)},
    {"back_down", "back_up", "back_click", macros::kMsgXDown, macros::kMsgXUp,
     static_cast<int>(macros::XButton::Back)},
}};

// The move buttons, in the order of their variants (MoveDirection).
constexpr std::array<std::string_view, 4> kMoveButtons = {
    "macro_inset_moveleftkey_btn", "macro_inset_moverightkey_btn", "macro_inset_moveupkey_btn",
    "macro_inset_movedownkey_btn"};

// The file dialog for macro files, for saving when `save` is set and for opening otherwise.
ui::FileDialogRequest MacroDialog(bool save) {
    ui::FileDialogRequest request;
    request.save = save;
    request.filters = {std::string(kMacroFilter)};
    request.defaultExtension = "mac";
    return request;
}

macros::CMacroControlUI* PanelOf(devices::CNorvalisUSBDevice* device) {
    return device != nullptr ? device->GetMacroPanel() : nullptr;
}

bool HasFnLayer(devices::CNorvalisUSBDevice& device) {
    return device.Model().Row().fnLayer;
}

devices::IKeyPage* KeyPageOf(devices::CNorvalisUSBDevice& device) {
    return dynamic_cast<devices::IKeyPage*>(&device);
}

keys::CKeySetControlUI* KeyPanelOf(devices::CNorvalisUSBDevice& device) {
    devices::IKeyPage* keys = KeyPageOf(device);
    return keys != nullptr ? keys->KeyPanel() : nullptr;
}

void UpdateKeyCaptions(devices::CNorvalisUSBDevice& device) {
    if (devices::IKeyPage* keys = KeyPageOf(device))
        keys->UpdateAllKeyCaptions();
}

// What an editing command may have changed.
struct StepsSeen {
    // Count and selection together: a command that changed neither is taken as having done
    // nothing.
    int count;
    int selected;
    bool operator==(const StepsSeen&) const = default;
};

StepsSeen Seen(const macros::CMacroControlUI& panel) {
    return {panel.StepCount(), panel.SelectedStep()};
}

// Keys of the profiles other than the one in use that play macros after
// `deleted` move down by one; those on it go back to their defaults. Files
// are written only where something changed.
void RenumberOtherProfiles(devices::CNorvalisUSBDevice& device, size_t deleted) {
    const devices::DeviceModel& model = device.Model();
    const std::filesystem::path folder = model.UserFolder();
    // Without a user folder there are no profile files to renumber.
    if (folder.empty())
        return;
    profiles::ProfileList list(folder, model.DefaultProfilePath());
    list.Load();
    for (size_t i = 0; i < list.Count(); ++i) {
        // The profile in use is skipped: DeleteMacro renumbers its keys through the device's key
        // tables.
        if (list.Entries()[i].id == model.GetCurrentProfileName())
            continue;
        const std::optional<std::filesystem::path> file = list.FileOf(i);
        // Profiles with no file, or whose file is missing, are skipped rather than created.
        if (!file.has_value() || !std::filesystem::is_regular_file(*file))
            continue;
        profiles::CBasicProfiledata profile;
        // The device's file index and default profile path are set before the file is loaded.
        profile.SetDeviceIndex(model.Row().fileIndex);
        profile.SetDefaultProfilePath(model.DefaultProfilePath());
        profile.LoadAuxProfile(*file);
        std::vector<profiles::KeyAssignEntry> keys = profile.GetAuxKeyList();
        if (!macros::RenumberMacroKeys(keys, deleted, HasFnLayer(device)))
            continue;
        profile.SetAuxKeyList(keys);
        // A failed save is only traced, and the remaining profiles are still renumbered.
        if (platform::Status saved = profile.SaveAux(*file); !saved)
            platform::Trace("macros: a profile's keys were not renumbered: " +
                            saved.error().message);
    }
}

}  // namespace

MacroCommands::MacroCommands(routing::IWindowContext& window) : m_window(window) {}

MacroCommands::~MacroCommands() = default;

void MacroCommands::Bind(routing::Router& router) {
    router.Bind(RouteTarget::MacroEditor, [this](const routing::Routed& r) { OnEditor(r); });
    router.Bind(RouteTarget::MacroCommand, [this](const routing::Routed& r) { OnButton(r); });
    router.Bind(RouteTarget::MacroMoveInsert,
                [this](const routing::Routed& r) { OnMoveInsert(r); });
    router.Bind(RouteTarget::MacroStepMenu, [this](const routing::Routed&) { OpenStepMenu(); });
    router.Bind(RouteTarget::MacroMenuItem, [this](const routing::Routed& r) { OnMenuItem(r); });
}

// A menu still open is closed before it is released along with the window.
void MacroCommands::OnWindowDestroy() {
    if (m_menu && m_menu->IsOpen())
        m_menu->Close(0);
    m_menu.reset();
}

bool MacroCommands::Ask(std::string_view key) {
    return m_window.ShowMessage(key, true, routing::MessageKind::Question);
}

void MacroCommands::Tell(std::string_view key) {
    m_window.ShowMessage(key, true, routing::MessageKind::Notice);
}

void MacroCommands::OnEditor(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* device = m_window.CurrentDevice();
    macros::CMacroControlUI* panel = PanelOf(device);
    if (panel == nullptr)
        return;
    // Choosing another name in the list shows that macro; changing a step's delay saves the
    // selected macro at once.
    if (routed.sender == "macro_name_list")
        panel->ShowSelectedMacro();
    else if (routed.sender == macros::kStepDelayName)
        Save(*device, *panel);
}

void MacroCommands::OnButton(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* device = m_window.CurrentDevice();
    macros::CMacroControlUI* panel = PanelOf(device);
    if (panel == nullptr)
        return;
    const std::string_view sender = routed.sender;
    if (sender == "macro_btn_name_add") {
        AddMacro(*device, *panel);
    } else if (sender == "macro_btn_name_sub") {
        DeleteMacro(*device, *panel);
    } else if (sender == "macro_btn_name_edit") {
        RenameMacro(*device, *panel);
    } else if (sender == "macro_btn_import") {
        ImportMacro(*device, *panel);
    } else if (sender == "macro_btn_export") {
        ExportMacro(*panel);
    } else if (sender == "macro_btn_save") {
        Save(*device, *panel);
    } else if (sender == "macro_btn_cancel") {
        panel->ShowSelectedMacro();
    } else if (sender == "macro_btn_starredio" || sender == "macro_btn_stopredio") {
        // Recording comes with the recorder; its buttons stay disabled until then.
        platform::Trace("macros: recording is not available");
    } else {
        // The snapshot is compared after the command: Save runs only when the step count or the
        // selected step changed, so an unknown sender saves nothing either.
        const StepsSeen before = Seen(*panel);
        if (sender == "macro_btn_up")
            panel->MoveActionUp();
        else if (sender == "macro_btn_down")
            panel->MoveActionDown();
        else if (sender == "macro_btn_uptop")
            panel->MoveActionToTop();
        else if (sender == "macro_btn_downbottom")
            panel->MoveActionToBottom();
        else if (sender == "macro_btn_delete")
            panel->DeleteAction();
        else if (sender == "macro_btn_deleteall")
            panel->DeleteAllActions();
        // A command that had nothing to do leaves the file and the device alone.
        if (Seen(*panel) != before)
            Save(*device, *panel);
    }
}

void MacroCommands::OnMoveInsert(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* device = m_window.CurrentDevice();
    macros::CMacroControlUI* panel = PanelOf(device);
    // Steps are inserted only into a selected macro.
    if (panel == nullptr || panel->GetSelectedMacroIndex() < 0)
        return;
    // The button's place in kMoveButtons is the move's direction: the up button, third in the
    // list, gives variant 2.
    const auto* const button = std::find(kMoveButtons.begin(), kMoveButtons.end(), routed.sender);
    if (button == kMoveButtons.end())
        return;
    panel->InsertMouseStep(macros::kMsgMouseMoveStep,
                           static_cast<int>(button - kMoveButtons.begin()));
    Save(*device, *panel);
}

void MacroCommands::OnMenuItem(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* device = m_window.CurrentDevice();
    macros::CMacroControlUI* panel = PanelOf(device);
    if (panel == nullptr || panel->GetSelectedMacroIndex() < 0)
        return;
    for (const MouseStepItem& item : kMouseStepItems) {
        // A click item sets both flags, inserting the press and then the release in that order.
        const bool down = routed.sender == item.down || routed.sender == item.click;
        const bool up = routed.sender == item.up || routed.sender == item.click;
        if (!down && !up)
            continue;
        if (down)
            panel->InsertMouseStep(item.downMessage, item.variant);
        if (up)
            panel->InsertMouseStep(item.upMessage, item.variant);
        // Only the first matching item is inserted and saved; a name that matches none falls
        // through to the trace.
        Save(*device, *panel);
        return;
    }
    // The recording items come with the recorder; the menu hides them until then.
    platform::Trace("macros: the menu item " + std::string(routed.sender) + " records");
}

void MacroCommands::OpenStepMenu() {
    macros::CMacroControlUI* panel = PanelOf(m_window.CurrentDevice());
    ui::CWindowWnd* owner = m_window.OwnerWindow();
    // The menu needs a selected step and an owner window, where it opens at the cursor.
    if (panel == nullptr || owner == nullptr || panel->SelectedStep() < 0)
        return;
    // The window's own menu and any earlier step menu are closed first, so two menus are not left
    // open together.
    m_window.CloseMenu();
    if (m_menu && m_menu->IsOpen())
        m_menu->Close(0);
    m_menu = std::make_unique<ui::CMenuWnd>();
    if (!m_menu->Init(owner, kMacroMenuSkin, owner->Host().GetCursorPos())) {
        platform::Trace("macros: the step menu cannot open: " + m_menu->GetBuildError());
        // A menu that failed to build is dropped, so later checks of m_menu find none.
        m_menu.reset();
    }
}

void MacroCommands::AddMacro(devices::CNorvalisUSBDevice& device, macros::CMacroControlUI& panel) {
    if (!Ask("message_text_28"))
        return;
    // A full store adds nothing and says nothing.
    if (panel.AddMacro().empty())
        return;
    MacroNamesChanged(device);
}

void MacroCommands::RenameMacro(devices::CNorvalisUSBDevice& device,
                                macros::CMacroControlUI& panel) {
    // The index is read before renaming, since the store's list is read again by that position to
    // get the new name.
    const int index = panel.GetSelectedMacroIndex();
    switch (panel.RenameMacro()) {
        case macros::RenameResult::Renamed: {
            const std::vector<macros::MacroInfo> list =
                macros::MacroStore(device.Model().UserFolder()).List();
            keys::CKeySetControlUI* keys = KeyPanelOf(device);
            // The key panel's macro item is renamed only when the index lies inside the store's
            // list.
            if (keys != nullptr && index >= 0 && static_cast<size_t>(index) < list.size())
                keys->RenameMacroItem(index, list[static_cast<size_t>(index)].name);
            device.Model().BuildProfileLists();
            UpdateKeyCaptions(device);
            break;
        }
        case macros::RenameResult::Taken:
            Tell("message_text_5");
            break;
        case macros::RenameResult::NotSaved:
            Tell("macro_save_failed");
            break;
        // A blank name or no selected macro changes nothing and tells the user nothing.
        case macros::RenameResult::Blank:
        case macros::RenameResult::NoMacro:
            break;
    }
}

void MacroCommands::DeleteMacro(devices::CNorvalisUSBDevice& device,
                                macros::CMacroControlUI& panel) {
    if (!Ask("message_text_4"))
        return;
    const int index = panel.GetSelectedMacroIndex();
    if (index < 0)
        return;
    const auto deleted = static_cast<size_t>(index);
    devices::DeviceModel& model = device.Model();
    auto* tables = model.As<devices::IKeyTables>();
    // The second question is asked only when a key of the profile in use plays the macro;
    // declining it leaves everything as it was.
    if (tables != nullptr &&
        macros::AnyKeyOnMacro(tables->GetKeyList(), deleted, HasFnLayer(device)) &&
        !Ask("message_text_2"))
        return;
    // The keys are renumbered only once the macro is really gone: a macro
    // that could not be removed leaves every profile as it was.
    if (panel.DeleteMacro() != index) {
        Tell("macro_save_failed");
        return;
    }
    // Other profiles are renumbered from their files; the profile in use is renumbered below
    // through its key tables.
    RenumberOtherProfiles(device, deleted);
    MacroNamesChanged(device);
    // Without key tables there are no keys in use to renumber or send.
    if (tables == nullptr)
        return;
    std::vector<profiles::KeyAssignEntry> keys = tables->GetKeyList();
    // When no key of the profile in use moved, neither the profile file nor the device is written.
    if (!macros::RenumberMacroKeys(keys, deleted, HasFnLayer(device)))
        return;
    tables->SetKeyList(keys);
    model.SaveProfileData();
    UpdateKeyCaptions(device);
    // The device's key tables name macros by their place in its image.
    auto* image = model.As<devices::IMacroImage>();
    // When the shifted image is too long nothing is sent and the key layer is not written either,
    // so the device keeps its old layer and image together.
    if (image != nullptr && MacrosOverflowed(WriteMacrosTellingUser(m_window, *image)))
        return;
    tables->WriteKeyLayer(0);
    if (devices::IKeyPage* page = KeyPageOf(device))
        page->MarkReassignedKeys();
}

void MacroCommands::ImportMacro(devices::CNorvalisUSBDevice& device,
                                macros::CMacroControlUI& panel) {
    const std::optional<std::string> path = m_window.AskFile(MacroDialog(false));
    if (!path || path->empty())
        return;
    // A full store refuses the import without a message, after the file has been chosen.
    if (panel.IsFull())
        return;
    if (panel.ImportMacro(*path).empty()) {
        Tell("macro_import_refused");
        return;
    }
    MacroNamesChanged(device);
}

void MacroCommands::ExportMacro(macros::CMacroControlUI& panel) {
    if (panel.GetSelectedMacroIndex() < 0)
        return;
    const std::optional<std::string> path = m_window.AskFile(MacroDialog(true));
    if (!path || path->empty())
        return;
    // A failed export is traced with its reason while the user gets a general message.
    if (platform::Status exported = panel.ExportMacro(*path); !exported) {
        platform::Trace("macros: " + exported.error().message);
        Tell("macro_export_failed");
    }
}

void MacroCommands::Save(devices::CNorvalisUSBDevice& device, macros::CMacroControlUI& panel) {
    const int index = panel.GetSelectedMacroIndex();
    if (index < 0)
        return;
    const macros::MacroStore store(device.Model().UserFolder());
    // Events are read from the store in the user folder before and after the save, so the
    // comparison sees what was stored rather than what the panel shows.
    const std::vector<macros::MacroEvent> before = store.Events(static_cast<size_t>(index));
    if (platform::Status saved = panel.SaveSelectedMacro(); !saved) {
        platform::Trace("macros: " + saved.error().message);
        Tell("macro_save_failed");
        return;
    }
    // A key that plays this macro plays the saved version from now on; a save
    // that changed nothing leaves the device alone.
    if (store.Events(static_cast<size_t>(index)) == before)
        return;
    auto* image = device.Model().As<devices::IMacroImage>();
    if (image == nullptr)
        return;
    const std::vector<uint8_t> used = image->GetMacroList();
    // GetMacroList gives the store indices of the macros the keys use; with used {0, 3}, saving
    // macro 3 writes the image again while saving macro 1 does not.
    if (std::find(used.begin(), used.end(), index) != used.end())
        WriteMacrosTellingUser(m_window, *image);
}

// Called once the store's names changed: rebuilds the profile lists and hands the key panel the
// store's names in store order.
void MacroCommands::MacroNamesChanged(devices::CNorvalisUSBDevice& device) {
    device.Model().BuildProfileLists();
    if (keys::CKeySetControlUI* keys = KeyPanelOf(device)) {
        std::vector<std::string> names;
        for (const macros::MacroInfo& macro :
             macros::MacroStore(device.Model().UserFolder()).List())
            names.push_back(macro.name);
        keys->SetMacroNames(names);
    }
}

}  // namespace commands
