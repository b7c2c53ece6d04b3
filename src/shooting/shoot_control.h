#pragma once

// The shooting editor of the mouse page: four guns of thirty bullets, each
// bullet a left click, a horizontal and a vertical move and a pause. The
// guns are files in the mouse's folder, shared by all of its profiles; the
// shipped defaults restore them. The panel raises no notifications of its
// own: the main window routes its options, buttons and edits to the
// operations below. Every change to a gun file is atomic, and a gun is
// replaced only by a source that was read and checked first.

#include <json/value.h>

#include <filesystem>
#include <span>
#include <string_view>

#include "platform/result.h"
#include "shooting/shoot_data.h"
#include "ui/builder.h"
#include "ui/container.h"

namespace ui {
class COptionUI;
}  // namespace ui

namespace shooting {

inline constexpr std::string_view kShootControlClass = "ShootControl";
inline constexpr std::string_view kShootControlName = "ShootControlItem";

// Language texts for the main window to show when an operation says no.
inline constexpr std::string_view kImportRefusedText = "shoot_import_refused";
inline constexpr std::string_view kExportFailedText = "shoot_export_failed";
inline constexpr std::string_view kResetFailedText = "shoot_reset_failed";
inline constexpr std::string_view kSaveFailedText = "shoot_save_failed";
inline constexpr std::string_view kTooLargeText = "shoot_too_large";
inline constexpr std::string_view kSendFailedText = "shoot_send_failed";

class CShootControlUI : public ui::CHorizontalLayoutUI {
public:
    std::string_view GetClass() const override { return kShootControlClass; }

    // Set-up by the mouse page: the mouse's folder, the shipped defaults,
    // then the panel (which restores every gun that reads as nothing).
    void SetShootFolder(const std::filesystem::path& folder) { m_shootFolder = folder; }
    void SetDefaultFolder(const std::filesystem::path& folder) { m_defaultFolder = folder; }
    void InitShootPanel();

    const std::filesystem::path& ShootFolder() const { return m_shootFolder; }
    std::filesystem::path GunFile(int gun) const { return GunFilePath(m_shootFolder, gun); }
    int CurrentGun() const { return m_gun; }
    // -1 until a bullet is chosen.
    int CurrentBullet() const { return m_bullet; }

    // Navigation. Numbers out of range are brought to the nearest gun or bullet.
    void SelectGun(int gun);
    void SelectBullet(int bullet);
    void SelectPrevBullet() { SelectBullet(m_bullet - 1); }
    void SelectNextBullet() { SelectBullet(m_bullet + 1); }
    // Shows the current bullet of the current gun; nothing while no bullet is chosen.
    void ShowBullet();

    // Editing. Writes the bullet as its edits and directions show it; the
    // edits then show what was stored (distances 0..255, pause 0..65535).
    platform::Status SaveBullet();
    void UpdateXDirectionText();
    void UpdateYDirectionText();

    // Files. Each leaves the gun as it was when it fails.
    platform::Status ResetGun(int gun);
    platform::Status ImportGun(const std::filesystem::path& source);
    platform::Status ExportGun(const std::filesystem::path& target) const;

private:
    ui::CControlUI* Sub(std::string_view name) const;
    ui::COptionUI* OptionNamed(std::string_view name) const;
    // The gun's document for changing it. A file that is there but does not
    // read as a document is put aside first, so that saving keeps it.
    platform::Result<Json::Value> GunForWriting(int gun) const;
    void ShowDirections(bool left, bool up);
    void EnableEditor();

    int m_gun = 0;
    int m_bullet = -1;
    std::filesystem::path m_shootFolder;
    std::filesystem::path m_defaultFolder;
};

// The panel's class for layouts ("CShootControlUI", tag "ShootControl").
std::span<const ui::ControlClass> ShootControlClasses();

}  // namespace shooting
