/*
 * Implements the shooting panel, which finds its sub-controls by name, keeps the chosen gun and
 * bullet, and moves one bullet at a time between the edits and the gun's JSON file. Showing reads
 * the file and fills the direction options and edits. Saving parses the edits, clamps the bullet,
 * rereads the file for writing, stores the bullet and shows it again. Reset and import copy a gun
 * only after reading it whole, and a file that does not read as a document is set aside with
 * ".bad" before it is written over.
 */
#include "shooting/shoot_control.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/file_io.h"
#include "platform/json_document.h"
#include "platform/trace.h"
#include "profiles/json_file.h"
#include "ui/controls.h"
#include "ui/paint_manager.h"

namespace shooting {

namespace {

namespace fs = std::filesystem;

// Layout names.
constexpr std::string_view kGunOptionPrefix = "shoot_gun_op_";
constexpr std::string_view kBulletOptionPrefix = "bullet_op_";
constexpr std::string_view kImageSwitch = "shoot_image_display_switch";
constexpr std::string_view kEditorLayout = "bullet_edit_layout";
constexpr std::string_view kBulletIndex = "bullet_select_index";
constexpr std::string_view kXCheck = "bullet_x_check";
constexpr std::string_view kYCheck = "bullet_y_check";
// A lookup by any of these names gives null when the layout spells it differently, so each must
// match the layout exactly.
constexpr std::string_view kXEdit = "bullet_x_eidt";
constexpr std::string_view kYEdit = "bullet_y_eidt";
constexpr std::string_view kPauseEdit = "bullet_delay_eidt";

// Texts of the direction options (ids of the language files).
constexpr std::string_view kLeftText = "mouse_move_to_left_text";
constexpr std::string_view kRightText = "mouse_move_to_right_text";
constexpr std::string_view kUpText = "mouse_move_to_up_text";
constexpr std::string_view kDownText = "mouse_move_to_down_text";

std::string Numbered(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

// An edit's number: leading white space, an optional sign, the leading
// digits; 0 without digits. Numbers past any bullet's range stop growing.
int LeadingInt(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // The cap at 2^31 keeps value * 10 + digit from overflowing int64, and the clamp then turns
    // +2^31 into INT32_MAX. Example: " -42x" skips the space, takes the sign, stops at x and gives
    // -42; "99999999999" gives 2147483647.
    constexpr int64_t kCeiling = int64_t{1} << 31;
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(kCeiling, value * 10 + (text[at] - '0'));
    return static_cast<int>(std::clamp<int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

// The source's bytes, after they were found to hold a gun; the gun file then
// takes them whole or not at all.
platform::Status CopyGun(const fs::path& source, const fs::path& target) {
    // The source is read in full before anything is written, so a source that fails leaves the
    // target untouched.
    platform::Result<std::string> text = ReadGunFileText(source);
    if (!text)
        return text.error();
    return platform::WriteFileAtomic(target, *text);
}

}  // namespace

// Searches only this panel's subtree; null when no manager is attached or no control has the name.
ui::CControlUI* CShootControlUI::Sub(std::string_view name) const {
    return m_manager != nullptr
               ? m_manager->FindSubControlByName(const_cast<CShootControlUI*>(this), name)
               : nullptr;
}

// Null both when the control is missing and when it is not an option, so callers skip either case.
ui::COptionUI* CShootControlUI::OptionNamed(std::string_view name) const {
    return dynamic_cast<ui::COptionUI*>(Sub(name));
}

// A gun is restored only when its content reads as null; a file holding any value is left alone.
// If a broken file cannot be set aside, that gun is skipped so the broken file is not overwritten.
void CShootControlUI::InitShootPanel() {
    const profiles::CJsonFile file;
    for (int g = 0; g < kGunCount; ++g) {
        const profiles::JsonFileContent content = file.ReadContent(GunFile(g));
        if (!content.value.isNull())
            continue;
        // A gun the user broke by hand is kept beside the restored one.
        if (content.state == profiles::JsonFileState::kMalformed ||
            content.state == profiles::JsonFileState::kUnreadable) {
            const platform::Result<fs::path> aside = platform::SetAside(GunFile(g), ".bad");
            if (!aside) {
                platform::Trace("SHOOT cannot put the broken gun aside: " + aside.error().message);
                continue;
            }
        }
        // ResetGun calls SelectBullet, which clamps, so from here a current bullet of -1 becomes
        // 0.
        if (platform::Status reset = ResetGun(g); !reset)
            platform::Trace("SHOOT gun " + std::to_string(g) +
                            " has no default: " + reset.error().message);
    }
    EnableEditor();
}

// Every gun option is cleared before one is selected, so only the chosen gun shows as selected. A
// number past the last gun selects the last, and the image tab follows the same index.
void CShootControlUI::SelectGun(int gun) {
    for (int g = 0; g < kGunCount; ++g) {
        if (ui::COptionUI* option = OptionNamed(Numbered(kGunOptionPrefix, g)))
            option->Selected(false);
    }
    m_gun = std::clamp(gun, 0, kGunCount - 1);
    if (ui::COptionUI* option = OptionNamed(Numbered(kGunOptionPrefix, m_gun)))
        option->Selected(true);
    if (auto* pages = dynamic_cast<ui::CTabLayoutUI*>(Sub(kImageSwitch)))
        pages->SelectItem(m_gun);
}

// The index label counts from 1, so bullet 0 shows "1". Because the bullet is then reloaded from
// the gun file, selecting the current bullet again discards edits that were not saved.
void CShootControlUI::SelectBullet(int bullet) {
    for (int b = 0; b < kBulletCount; ++b) {
        if (ui::COptionUI* option = OptionNamed(Numbered(kBulletOptionPrefix, b)))
            option->Selected(false);
    }
    m_bullet = std::clamp(bullet, 0, kBulletCount - 1);
    if (ui::COptionUI* option = OptionNamed(Numbered(kBulletOptionPrefix, m_bullet)))
        option->Selected(true);
    if (ui::CControlUI* index = Sub(kBulletIndex))
        index->SetText(std::to_string(m_bullet + 1));
    EnableEditor();
    ShowBullet();
}

void CShootControlUI::EnableEditor() {
    // Typing is for a chosen bullet only.
    if (ui::CControlUI* editor = Sub(kEditorLayout))
        editor->SetEnabled(IsBullet(m_bullet));
}

// Each option's check and text are set together, so the text names the direction the check means:
// selected is left or up.
void CShootControlUI::ShowDirections(bool left, bool up) {
    if (ui::COptionUI* x = OptionNamed(kXCheck)) {
        x->Selected(left);
        x->SetText(left ? kLeftText : kRightText);
    }
    if (ui::COptionUI* y = OptionNamed(kYCheck)) {
        y->Selected(up);
        y->SetText(up ? kUpText : kDownText);
    }
}

// The gun file is read afresh on each call, so the edits show what the file holds now.
void CShootControlUI::ShowBullet() {
    if (!IsBullet(m_bullet))
        return;
    const Bullet bullet = ReadBullet(profiles::CJsonFile().Read(GunFile(m_gun)), m_bullet);
    ShowDirections(bullet.left, bullet.up);
    if (ui::CControlUI* edit = Sub(kXEdit))
        edit->SetText(std::to_string(bullet.x));
    if (ui::CControlUI* edit = Sub(kYEdit))
        edit->SetText(std::to_string(bullet.y));
    if (ui::CControlUI* edit = Sub(kPauseEdit))
        edit->SetText(std::to_string(bullet.pauseMs));
}

// When a broken file cannot be set aside, an error is returned and the caller writes nothing over
// it; otherwise the value read is returned for the caller to change.
platform::Result<Json::Value> CShootControlUI::GunForWriting(int gun) const {
    const profiles::JsonFileContent content = profiles::CJsonFile().ReadContent(GunFile(gun));
    if (content.state == profiles::JsonFileState::kMalformed ||
        content.state == profiles::JsonFileState::kUnreadable) {
        const platform::Result<fs::path> aside = platform::SetAside(GunFile(gun), ".bad");
        if (!aside)
            return aside.error();
    }
    return content.value;
}

platform::Status CShootControlUI::SaveBullet() {
    // Before any bullet is chosen the edits belong to none.
    if (!IsBullet(m_bullet))
        return {};
    // A missing edit or check counts as 0 or not selected, not as an error.
    const ui::CControlUI* xEdit = Sub(kXEdit);
    const ui::CControlUI* yEdit = Sub(kYEdit);
    const ui::CControlUI* pauseEdit = Sub(kPauseEdit);
    const ui::COptionUI* xCheck = OptionNamed(kXCheck);
    const ui::COptionUI* yCheck = OptionNamed(kYCheck);
    Bullet bullet;
    bullet.x = xEdit != nullptr ? LeadingInt(xEdit->GetText()) : 0;
    bullet.y = yEdit != nullptr ? LeadingInt(yEdit->GetText()) : 0;
    bullet.pauseMs = pauseEdit != nullptr ? LeadingInt(pauseEdit->GetText()) : 0;
    bullet.left = xCheck != nullptr && xCheck->IsSelected();
    bullet.up = yCheck != nullptr && yCheck->IsSelected();
    bullet = Clamped(bullet);

    // The gun is reread here instead of being kept from ShowBullet, so the other bullets are
    // written back as the file now has them.
    platform::Result<Json::Value> gun = GunForWriting(m_gun);
    if (!gun)
        return gun.error();
    WriteBullet(*gun, m_bullet, bullet);
    platform::Status written = profiles::CJsonFile().Write(GunFile(m_gun), *gun);
    // What the mouse will get, not what was typed.
    ShowBullet();
    // The write's status is returned only after the refresh, so after a failed save the edits show
    // the bullet the file still holds.
    return written;
}

void CShootControlUI::UpdateXDirectionText() {
    if (ui::COptionUI* x = OptionNamed(kXCheck))
        x->SetText(x->IsSelected() ? kLeftText : kRightText);
}

void CShootControlUI::UpdateYDirectionText() {
    if (ui::COptionUI* y = OptionNamed(kYCheck))
        y->SetText(y->IsSelected() ? kUpText : kDownText);
}

// A gun number out of range is refused before any file is touched. The bullet is reselected even
// when the copy failed, so the edits reload from whatever file is there.
platform::Status CShootControlUI::ResetGun(int gun) {
    if (gun < 0 || gun >= kGunCount)
        return platform::Error{"no gun " + std::to_string(gun)};
    platform::Status copied = CopyGun(GunFilePath(m_defaultFolder, gun), GunFile(gun));
    SelectBullet(m_bullet);
    return copied;
}

// An empty path counts as success with no change. The view is refreshed only after a successful
// copy, because a failed one leaves the file as it was.
platform::Status CShootControlUI::ImportGun(const fs::path& source) {
    if (source.empty())
        return {};
    platform::Status copied = CopyGun(source, GunFile(m_gun));
    if (copied)
        SelectBullet(m_bullet);
    return copied;
}

// The gun file's text is copied without being parsed, read up to kMaxJsonBytes; when ReadFile
// gives nothing, an error is returned and the target is not touched.
platform::Status CShootControlUI::ExportGun(const fs::path& target) const {
    if (target.empty())
        return {};
    const std::optional<std::string> text =
        platform::ReadFile(GunFile(m_gun), platform::kMaxJsonBytes);
    if (!text)
        return platform::Error{"gun " + std::to_string(m_gun) + " has no file to export"};
    return platform::WriteFileAtomic(target, *text);
}

namespace {

constexpr std::array<ui::ControlClass, 1> kClasses = {{
    {"CShootControlUI", kShootControlClass, &ui::CreateControlOf<CShootControlUI>},
}};

}  // namespace

std::span<const ui::ControlClass> ShootControlClasses() {
    return kClasses;
}

}  // namespace shooting
