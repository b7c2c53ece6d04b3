/*
 * Implements the profile panel control. It looks up its child controls by name in its own tree,
 * keeps the combo in step with a ProfileList, and turns panel actions into list calls. Each
 * changing action reads the combo's current selection, calls the list and, on success, refills the
 * combo from the list's entries. SetFolders must run before the calls that use the list, since
 * they do nothing or fail while no list exists. SetClock only reaches a list made by a later
 * SetFolders.
 */
#include "profiles/panel/device_profile_ui.h"

#include <array>

#include "platform/trace.h"
#include "ui/controls.h"
#include "ui/list.h"

namespace profiles {

namespace {

constexpr std::string_view kCombo = "device_profile_combo";
constexpr std::string_view kNameEdit = "device_profile_name_edit";
constexpr std::string_view kMenu = "profile_menu_layout";
// Order matters: SelectTab maps page n to the tab at position n-1.
constexpr std::array<std::string_view, 8> kTabs = {
    "deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
    "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};
constexpr int kItemHeight = 30;

}  // namespace

ui::CControlUI* CDeviceProfileUI::Find(std::string_view name) {
    // Each call searches the panel's tree for a child with that name; the panel keeps no pointers,
    // so a missing child just makes the caller do nothing.
    return ui::FindInTree(this, [name](ui::CControlUI* c) { return c->GetName() == name; });
}

ui::CComboUI* CDeviceProfileUI::Combo() {
    // Null when no child has the name or when that child is not a combo.
    return dynamic_cast<ui::CComboUI*>(Find(kCombo));
}

void CDeviceProfileUI::SetFolders(std::filesystem::path folder,
                                  std::filesystem::path defaultProfile) {
    m_folder = std::move(folder);
    m_defaultProfile = std::move(defaultProfile);
    // Any old list is replaced, and the new list takes the clock set at this moment.
    m_list = std::make_unique<ProfileList>(m_folder, m_defaultProfile, m_clock);
}

void CDeviceProfileUI::FillCombo(int selection) {
    ui::CComboUI* combo = Combo();
    if (combo == nullptr || !m_list)
        return;
    combo->RemoveAll();
    for (const ProfileEntry& e : m_list->Entries()) {
        if (ui::CListLabelElementUI* item = combo->AddItem(e.name, e.name))
            item->SetFixedHeight(kItemHeight);
    }
    // A selection past the last item becomes -1, so nothing is selected; with 3 profiles, 3 gives
    // -1 and 2 stays 2.
    combo->SelectItem(selection < combo->GetCount() ? selection : -1, false, false);
}

void CDeviceProfileUI::LoadProfileList() {
    if (!m_list)
        return;
    m_list->Load();
    // The combo is filled with nothing selected, then SelectProfile picks the stored selection
    // without notifying listeners.
    FillCombo(-1);
    SelectProfile(static_cast<int>(m_list->Selected()), false);
    ShowKindTabs();
}

void CDeviceProfileUI::ShowKindTabs() {
    auto show = [this](std::string_view tab, bool on) {
        if (ui::CControlUI* t = Find(tab))
            t->SetVisible(on);
    };
    // Tabs not named here keep whatever visibility they had; a mouse changes none.
    switch (m_kind) {
        case catalog::DeviceKind::Keyboard:
            show("cursor_Op_tab", false);
            break;
        case catalog::DeviceKind::Mouse:
            break;
        case catalog::DeviceKind::MousePad:
        case catalog::DeviceKind::Headset:
            for (std::string_view t :
                 {"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"})
                show(t, false);
            if (m_kind == catalog::DeviceKind::Headset) {
                for (std::string_view t :
                     {"6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"})
                    show(t, true);
            }
            break;
    }
}

void CDeviceProfileUI::SelectProfile(int index, bool notify) {
    if (!m_list || m_list->Count() == 0)
        return;
    // An index from outside (a hand-edited file, a delete) is taken into the list.
    const int last = static_cast<int>(m_list->Count()) - 1;
    // With 3 profiles, -1 becomes 0 and 7 becomes 2.
    const int chosen = index < 0 ? 0 : std::min(index, last);
    if (ui::CComboUI* combo = Combo()) {
        combo->SelectItem(chosen, true, notify);
        if (ui::CControlUI* item = combo->GetItemAt(chosen))
            SetNameEditText(item->GetText());
    }
    // The list reads its file again and stores the choice; the id is taken from the entries after
    // that read.
    m_list->Select(static_cast<size_t>(chosen));
    m_selectedId = m_list->Entries()[static_cast<size_t>(chosen)].id;
}

int CDeviceProfileUI::GetSelectedIndex() {
    ui::CComboUI* combo = Combo();
    return combo != nullptr ? combo->GetCurSel() : -1;
}

std::string CDeviceProfileUI::GetNameEditText() {
    ui::CControlUI* edit = Find(kNameEdit);
    return edit != nullptr ? edit->GetText() : std::string();
}

void CDeviceProfileUI::SetNameEditText(std::string_view text) {
    if (ui::CControlUI* edit = Find(kNameEdit)) {
        edit->SetResourceText(false);
        edit->SetText(text);
    }
}

void CDeviceProfileUI::ShowProfileMenu(bool show) {
    if (ui::CControlUI* menu = Find(kMenu))
        menu->SetVisible(show);
}

bool CDeviceProfileUI::IsProfileMenuVisible() {
    ui::CControlUI* menu = Find(kMenu);
    return menu != nullptr && menu->IsVisible();
}

int CDeviceProfileUI::GetProfileCount() {
    // The list as the panel last read or changed it: loading it again would
    // make a first profile where the file is gone, and a count writes nothing.
    return m_list ? static_cast<int>(m_list->Count()) : 0;
}

std::optional<std::filesystem::path> CDeviceProfileUI::GetProfileFilePath(int index) {
    if (!m_list || index < 0)
        return std::nullopt;
    return m_list->FileOf(static_cast<size_t>(index));
}

bool CDeviceProfileUI::NewProfile() {
    if (!m_list || !m_list->New())
        return false;
    // The new profile is appended, but the combo keeps the current selection, matching the list's
    // unchanged stored selection.
    FillCombo(GetSelectedIndex());
    return true;
}

bool CDeviceProfileUI::CopyProfile() {
    const int current = GetSelectedIndex();
    // The copy is made from the profile selected in the combo, not from the list's stored
    // selection.
    if (!m_list || current < 0 || !m_list->Copy(static_cast<size_t>(current)))
        return false;
    FillCombo(current);
    return true;
}

platform::Status CDeviceProfileUI::ImportProfile(const std::filesystem::path& path) {
    if (!m_list)
        return platform::Error{"no profile list"};
    // Read before the import so that the refill keeps the same profile selected.
    const int current = GetSelectedIndex();
    platform::Result<size_t> imported = m_list->Import(path);
    if (!imported)
        return imported.error();
    FillCombo(current);
    return platform::Status::Ok();
}

platform::Status CDeviceProfileUI::ExportProfile(const std::filesystem::path& path) {
    const int current = GetSelectedIndex();
    if (!m_list || current < 0)
        return platform::Error{"no profile is selected"};
    return m_list->Export(static_cast<size_t>(current), path);
}

bool CDeviceProfileUI::DeleteProfile() {
    const int current = GetSelectedIndex();
    if (!m_list || current < 0)
        return false;
    const std::optional<size_t> next = m_list->Delete(static_cast<size_t>(current));
    if (!next)
        return false;
    // The list answers with the profile before the deleted one, or 0; that profile is shown and
    // stored without notifying.
    FillCombo(static_cast<int>(*next));
    SelectProfile(static_cast<int>(*next), false);
    return true;
}

platform::Status CDeviceProfileUI::ResetProfile() {
    const int current = GetSelectedIndex();
    if (!m_list || current < 0)
        return platform::Error{"no profile is selected"};
    // A headset's own equalisers survive a reset.
    const std::vector<std::string> keep =
        m_kind == catalog::DeviceKind::Headset
            ? std::vector<std::string>{"CustomEQNameInfo", "CustomEQHzValueInfo"}
            : std::vector<std::string>{};
    return m_list->Reset(static_cast<size_t>(current), keep);
}

RenameResult CDeviceProfileUI::RenameProfile(std::string_view name) {
    const int current = GetSelectedIndex();
    // Without a list or a selection the result is NameTaken, since there is no other result for
    // that case.
    if (!m_list || current < 0)
        return RenameResult::NameTaken;
    const RenameResult result = m_list->Rename(static_cast<size_t>(current), name);
    // Only a completed rename refreshes the combo and the name edit; Blank, NameTaken and
    // NotWritten leave the panel as it was.
    if (result == RenameResult::Done) {
        FillCombo(current);
        SetNameEditText(name);
    }
    return result;
}

void CDeviceProfileUI::SelectTab(int page) {
    for (size_t i = 0; i < kTabs.size(); ++i) {
        // Page 3 selects macro_Op_tab and clears the other seven; a page of 0 or above 8 clears
        // all eight.
        if (auto* tab = dynamic_cast<ui::COptionUI*>(Find(kTabs[i])))
            tab->Selected(static_cast<int>(i) + 1 == page, false);
    }
}

namespace {

// The one control class registered here: the DeviceProfile tag creates a CDeviceProfileUI.
constexpr std::array<ui::ControlClass, 1> kClasses = {{
    {{}, kDeviceProfileTag, &ui::CreateControlOf<CDeviceProfileUI>},
}};

}  // namespace

std::span<const ui::ControlClass> DeviceProfileClasses() {
    return kClasses;
}

}  // namespace profiles
