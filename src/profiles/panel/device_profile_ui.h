#pragma once

// CDeviceProfileUI: the profile panel of a device page. It shows the kind's
// profiles (profile_list.h) in its combo, the selected profile's name, the
// profile menu, and the function tabs that fit the kind. It never talks to
// the device: the page takes the selected profile id and reloads.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/device_catalog.h"
#include "profiles/profile_list.h"
#include "ui/builder.h"
#include "ui/container.h"

namespace ui {
class CComboUI;
}

namespace profiles {

inline constexpr std::string_view kDeviceProfileClass = "DeviceProfileUI";
inline constexpr std::string_view kDeviceProfileTag = "DeviceProfile";
inline constexpr std::string_view kDeviceProfileItemName = "DeviceProfileItem";

class CDeviceProfileUI : public ui::CHorizontalLayoutUI {
public:
    std::string_view GetClass() const override { return kDeviceProfileClass; }

    void SetDeviceKind(catalog::DeviceKind kind) { m_kind = kind; }
    catalog::DeviceKind GetDeviceKind() const { return m_kind; }
    void SetFolders(std::filesystem::path folder, std::filesystem::path defaultProfile);
    // Where new ids take the time from (tests).
    void SetClock(platform::LocalTimeSource clock) { m_clock = std::move(clock); }

    // Reads the list (making the first profile when there is none), fills the
    // combo, selects the stored profile and shows the kind's tabs.
    void LoadProfileList();
    void SelectProfile(int index, bool notify);
    int GetSelectedIndex();
    const std::string& GetSelectedProfileId() const { return m_selectedId; }
    std::string GetNameEditText();
    void SetNameEditText(std::string_view text);
    void ShowProfileMenu(bool show);
    bool IsProfileMenuVisible();
    int GetProfileCount();
    std::optional<std::filesystem::path> GetProfileFilePath(int index);

    // false when nothing changed (the limit, the only profile, a refused file).
    bool NewProfile();
    bool CopyProfile();
    platform::Status ImportProfile(const std::filesystem::path& path);
    platform::Status ExportProfile(const std::filesystem::path& path);
    bool DeleteProfile();
    platform::Status ResetProfile();
    RenameResult RenameProfile(std::string_view name);
    // Pages 1..8: the tab of that page selected, the others not.
    void SelectTab(int page);

    ProfileList* List() { return m_list.get(); }

private:
    ui::CControlUI* Find(std::string_view name);
    ui::CComboUI* Combo();
    // The combo holds the list's names again, keeping `selection`.
    void FillCombo(int selection);
    void ShowKindTabs();

    catalog::DeviceKind m_kind = catalog::DeviceKind::Keyboard;
    std::filesystem::path m_folder;
    std::filesystem::path m_defaultProfile;
    platform::LocalTimeSource m_clock = platform::LocalTimeNow;
    std::unique_ptr<ProfileList> m_list;
    std::string m_selectedId;
};

std::span<const ui::ControlClass> DeviceProfileClasses();

}  // namespace profiles
