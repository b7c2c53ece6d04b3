/*
 * Holds the main window's routing rows as constant tables and hands them out as spans.
 * Notification rows pair a notification type and a sender name with a route target; the name is
 * matched exactly, as a prefix followed by a number, or as the window's own title-bar control.
 * Menu rows pair an item name with a target. Router::Route walks a span of rows in order and acts
 * on the first match, so row order decides between rows that could both match one sender. In the
 * click rows, closebtn comes first, then the title-bar rows, which match only when the window's
 * check confirms the control is its own. A name failing that check finds no later row carrying it
 * and goes unrouted.
 */
#include "routing/route_table.h"

#include <array>

#include "controls/device_picture.h"
#include "ui/event.h"

namespace routing {

namespace {

using M = SenderMatch;
using T = RouteTarget;

// Short aliases of the notification type strings. A row's type is compared as a string with the
// message's type, so a sender reaches a row only through the kind of notification written in that
// row.
constexpr std::string_view kSel = ui::notify::kSelectChanged;
constexpr std::string_view kVal = ui::notify::kValueChanged;
constexpr std::string_view kMove = ui::notify::kMoveValueChanged;
constexpr std::string_view kItem = ui::notify::kItemSelect;
constexpr std::string_view kKill = ui::notify::kKillFocus;
constexpr std::string_view kColour = ui::notify::kColorChanged;
constexpr std::string_view kActivate = ui::notify::kItemActivate;
constexpr std::string_view kFocus = ui::notify::kSetFocus;
constexpr std::string_view kSelectEnd = ui::notify::kClickSelectEnd;
// The click type appears only in the click table, so a span of the other rows never matches a
// click.
constexpr std::string_view kClk = ui::notify::kClick;

// Indexed by the RouteTarget value, so the names must stay in the enum's order. The size comes
// from kRouteTargetCount: more names than targets fails to compile, while a target added without a
// name here leaves an empty string_view at its index rather than "?".
constexpr std::array<std::string_view, kRouteTargetCount> kTargetNames = {{
    "CloseButton",
    "MinimizeButton",
    "MaximizeButton",
    "RestoreButton",
    "SkinButton",
    "SetButton",
    "NoDeviceOk",
    "ControlLightStatus",
    "SystemDeviceSettings",
    "DeviceSelect",
    "DeviceStep",
    "DeviceSynchronise",
    "KeyCaptureEditEntered",
    "KeyCaptureEditLeft",
    "MouseSettings",
    "MouseDpiDrag",
    "KeyboardSettings",
    "ShootingEditor",
    "HeadsetPanels",
    "KeyAssignment",
    "PageTab",
    "LightingChange",
    "AudioLighting",
    "CustomLighting",
    "MacroEditor",
    "MacroStepMenu",
    "MouseSelectionEnd",
    "EqualiserPresets",
    "ProfileCombo",
    "KeyClick",
    "ColourOption",
    "ColourButton",
    "AudioColourOption",
    "DpiColourOption",
    "DefaultButton",
    "ResetRepeat",
    "ProfileCommand",
    "KeyCommand",
    "MacroCommand",
    "ShootingCommand",
    "LightingCommand",
    "EqualiserCommand",
    "ProfileSpread",
    "MacroMoveInsert",
    "AudioBackgroundOff",
    "MusicSetting",
    "ExitMenu",
    "AboutWindow",
    "SettingsWindow",
    "MacroMenuItem",
}};

// Non-click notifications, searched top to bottom with the first match taken. Numbered rows match
// only a prefix followed by digits, so "DPI_enable_check_2" reaches MouseSettings with number 2,
// while a bare "DPI_enable_check_" matches nothing. The same sender under different types, such as
// "DPI_slider_" or "6533_eq_hz_slider_" for value and move notifications, is kept apart by the
// type and is not a duplicate. The routed call carries the sender name, which is all that
// separates rows sharing one target, such as the page tabs under PageTab.
const NotifyRoute kNotifyRoutes[] = {
    // Mouse settings; the report rate options serve the keyboard too.
    {kSel, "DPI_enable_check_", M::Numbered, T::MouseSettings},
    {kSel, "DPI_select_check_", M::Numbered, T::MouseSettings},
    {kSel, "polling_rate_option_", M::Numbered, T::MouseSettings},
    {kSel, "pointer_precision_check", M::Exact, T::MouseSettings},
    {kSel, "scrolls_page_check", M::Exact, T::MouseSettings},
    {kSel, "mouse_device_seting_option_", M::Numbered, T::MouseSettings},
    // Keyboard settings.
    {kSel, "repeat_delay_check_", M::Numbered, T::KeyboardSettings},
    {kSel, "winlockflag_option", M::Exact, T::KeyboardSettings},
    {kSel, "wflag_option", M::Exact, T::KeyboardSettings},
    {kSel, "6flag_option", M::Exact, T::KeyboardSettings},
    {kSel, "keyset_fn", M::Exact, T::KeyboardSettings},
    // Shooting editor.
    {kSel, "shoot_gun_op_", M::Numbered, T::ShootingEditor},
    {kSel, "bullet_op_", M::Numbered, T::ShootingEditor},
    {kSel, "bullet_x_check", M::Exact, T::ShootingEditor},
    {kSel, "bullet_y_check", M::Exact, T::ShootingEditor},
    // Headset panels.
    {kSel, "magic_option_", M::Numbered, T::HeadsetPanels},
    {kSel, "magic_enable_option", M::Exact, T::HeadsetPanels},
    {kSel, "6533_eq_option_", M::Numbered, T::HeadsetPanels},
    {kSel, "6533_MicIn_option", M::Exact, T::HeadsetPanels},
    {kSel, "6533_MicMoniter_option", M::Exact, T::HeadsetPanels},
    // Key assignment.
    {kSel, "key_ComBox_check_", M::Numbered, T::KeyAssignment},
    {kSel, "keyboard_key_", M::Numbered, T::KeyAssignment},
    {kSel, "synchro_device_select", M::Exact, T::DeviceSynchronise},
    {kSel, "device_select", M::Exact, T::DeviceSelect},
    // Page tabs, pages 1 to 8 in this order.
    {kSel, "deng_Op_tab", M::Exact, T::PageTab},
    {kSel, "key_Op_tab", M::Exact, T::PageTab},
    {kSel, "macro_Op_tab", M::Exact, T::PageTab},
    {kSel, "system_Op_tab", M::Exact, T::PageTab},
    {kSel, "6533_voice_Op_tab", M::Exact, T::PageTab},
    {kSel, "magic_Op_tab", M::Exact, T::PageTab},
    {kSel, "Virtual7.1_Op_tab", M::Exact, T::PageTab},
    {kSel, "deng_FXL_check", M::Exact, T::LightingChange},
    {kSel, "deng_FXR_check", M::Exact, T::LightingChange},
    {kSel, "deng_7color_check", M::Exact, T::LightingChange},
    {kSel, "deng_7audiocolor_check", M::Exact, T::AudioLighting},
    {kSel, "audio_BkColor_check", M::Exact, T::AudioLighting},
    {kSel, "audio_FgColor_check", M::Exact, T::AudioLighting},

    {kVal, "DPI_slider_", M::Numbered, T::MouseSettings},
    {kVal, "pointer_speed_slider", M::Exact, T::MouseSettings},
    {kVal, "scroll_speed_slider", M::Exact, T::MouseSettings},
    {kVal, "double_click_slider", M::Exact, T::MouseSettings},
    {kVal, "repeat_rate_slider", M::Exact, T::KeyboardSettings},
    {kVal, "voice_sensitivity", M::Exact, T::KeyboardSettings},
    {kVal, "6533_eq_hz_slider_", M::Numbered, T::HeadsetPanels},
    {kVal, "6533_MicIn_slider", M::Exact, T::HeadsetPanels},
    {kVal, "6533_MicMoniter_slider", M::Exact, T::HeadsetPanels},
    {kVal, "deng_light_slider", M::Exact, T::LightingChange},
    {kVal, "deng_speed_slider", M::Exact, T::LightingChange},

    {kMove, "DPI_slider_", M::Numbered, T::MouseDpiDrag},
    // While a headset slider is dragged, its graph and read-out follow it.
    {kMove, "6533_eq_hz_slider_", M::Numbered, T::HeadsetPanels},
    {kMove, "6533_MicIn_slider", M::Exact, T::HeadsetPanels},
    {kMove, "6533_MicMoniter_slider", M::Exact, T::HeadsetPanels},

    {kItem, "device_profile_combo", M::Exact, T::ProfileCombo},
    {kItem, "light_combo_modeSelect", M::Exact, T::LightingChange},
    {kItem, "light_combo_ZZCCmodeSelect", M::Exact, T::LightingChange},
    {kItem, "light_combo_custommodeSelect", M::Exact, T::CustomLighting},
    {kItem, "light_combo_audiomodeSelect", M::Exact, T::AudioLighting},
    {kItem, "macro_name_list", M::Exact, T::MacroEditor},
    {kItem, "custom_eq_name_combo", M::Exact, T::EqualiserPresets},
    {kItem, "keyset_function_combo", M::Exact, T::KeyAssignment},
    {kItem, "keyset_macro_over_combo", M::Exact, T::KeyAssignment},
    {kItem, "keyset_mousekey_combo", M::Exact, T::KeyAssignment},
    {kItem, "keyset_mouseswing_combo", M::Exact, T::KeyAssignment},
    {kItem, "keyset_mousewheel_combo", M::Exact, T::KeyAssignment},
    {kItem, "keyset_mousedpi_combo", M::Exact, T::KeyAssignment},
    {kItem, "keyset_media_combo", M::Exact, T::KeyAssignment},
    {kItem, "keyset_system_combo", M::Exact, T::KeyAssignment},
    {kItem, "keyset_macro_combo", M::Exact, T::KeyAssignment},
    {kItem, "keyset_gunkey_combo", M::Exact, T::KeyAssignment},
    {kItem, "keyset_combokey_combo", M::Exact, T::KeyAssignment},

    {kKill, "DPI_edit_", M::Numbered, T::MouseSettings},
    {kKill, "deng_edit_R", M::Exact, T::LightingChange},
    {kKill, "deng_edit_G", M::Exact, T::LightingChange},
    {kKill, "deng_edit_B", M::Exact, T::LightingChange},
    {kKill, "deng_audioedit_R", M::Exact, T::AudioLighting},
    {kKill, "deng_audioedit_G", M::Exact, T::AudioLighting},
    {kKill, "deng_audioedit_B", M::Exact, T::AudioLighting},
    {kKill, "keyset_keyboard_text_edit", M::Exact, T::KeyCaptureEditLeft},
    {kKill, "keyset_mouseswing_num_edit", M::Exact, T::KeyAssignment},
    {kKill, "keyset_mouseswing_delay_edit", M::Exact, T::KeyAssignment},
    {kKill, "keyset_mouseswing_speed_edit", M::Exact, T::KeyAssignment},
    {kKill, "keyset_mousewheel_num_edit", M::Exact, T::KeyAssignment},
    {kKill, "keyset_mousewheel_delay_edit", M::Exact, T::KeyAssignment},
    {kKill, "keyset_mousewheel_speed_edit", M::Exact, T::KeyAssignment},
    {kKill, "keyset_mousefire_interval_edit", M::Exact, T::KeyAssignment},
    {kKill, "keyset_mousefire_num_edit", M::Exact, T::KeyAssignment},
    {kKill, "keyset_macro_cycle_edit", M::Exact, T::KeyAssignment},
    {kKill, "bullet_x_eidt", M::Exact, T::ShootingEditor},
    {kKill, "bullet_y_eidt", M::Exact, T::ShootingEditor},
    {kKill, "bullet_delay_eidt", M::Exact, T::ShootingEditor},
    {kKill, "macro_delay", M::Exact, T::MacroEditor},

    {kColour, "deng_Color_Pallet", M::Exact, T::LightingChange},
    {kColour, "deng_audioColor_Pallet", M::Exact, T::AudioLighting},

    // The window's own map: a step row of the macro editor, the key-capture edit.
    {kActivate, "macro_action", M::Exact, T::MacroStepMenu},
    {kFocus, "keyset_keyboard_text_edit", M::Exact, T::KeyCaptureEditEntered},

    // The end of a rubber-band selection; the keyboard's picture needs nothing then.
    {kSelectEnd, "mouse_device_key_light", M::Exact, T::MouseSelectionEnd},
};

// Clicks: the close button and the title bar first, then numbered names, then
// the other names.
const NotifyRoute kClickRoutes[] = {
    {kClk, "closebtn", M::Exact, T::CloseButton},
    {kClk, "minbtn", M::TitleBar, T::MinimizeButton},
    {kClk, "maxbtn", M::TitleBar, T::MaximizeButton},
    {kClk, "restorebtn", M::TitleBar, T::RestoreButton},
    {kClk, "skinbtn", M::TitleBar, T::SkinButton},
    {kClk, "setbtn", M::TitleBar, T::SetButton},

    {kClk, "key_", M::Numbered, T::KeyClick},
    {kClk, "color_option_", M::Numbered, T::ColourOption},
    {kClk, "deng_colordp_btn", M::Exact, T::ColourButton},
    {kClk, "device_select_name", M::Exact, T::DeviceSelect},
    {kClk, "audiocolor_option_", M::Numbered, T::AudioColourOption},
    {kClk, "windowdeviceset_", M::Numbered, T::SystemDeviceSettings},
    {kClk, "DPI_color_option_", M::Numbered, T::DpiColourOption},

    {kClk, "nodevice_ok_btn", M::Exact, T::NoDeviceOk},
    {kClk, "control_light_status", M::Exact, T::ControlLightStatus},
    {kClk, "default_btn", M::Exact, T::DefaultButton},
    {kClk, "reset_repeat_btn", M::Exact, T::ResetRepeat},
    {kClk, "device_add_btn", M::Exact, T::ProfileCommand},
    {kClk, "device_sub_btn", M::Exact, T::ProfileCommand},
    {kClk, "device_copy_btn", M::Exact, T::ProfileCommand},
    {kClk, "device_import_btn", M::Exact, T::ProfileCommand},
    {kClk, "device_export_btn", M::Exact, T::ProfileCommand},
    {kClk, "device_reset_btn", M::Exact, T::ProfileCommand},
    {kClk, "device_profile_edit_save_btn", M::Exact, T::ProfileCommand},
    {kClk, "key_butt_keysave", M::Exact, T::KeyCommand},
    {kClk, "key_butt_keydefalut", M::Exact, T::KeyCommand},
    {kClk, "key_butt_keycancel", M::Exact, T::KeyCommand},
    {kClk, "key_butt_prosave", M::Exact, T::KeyCommand},
    {kClk, "macro_btn_starredio", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_stopredio", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_name_add", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_name_sub", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_name_edit", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_save", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_cancel", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_export", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_import", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_up", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_down", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_uptop", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_downbottom", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_delete", M::Exact, T::MacroCommand},
    {kClk, "macro_btn_deleteall", M::Exact, T::MacroCommand},
    {kClk, "shootdate_save_btn", M::Exact, T::ShootingCommand},
    {kClk, "shootdate_reset_btn", M::Exact, T::ShootingCommand},
    {kClk, "shootdate_import_btn", M::Exact, T::ShootingCommand},
    {kClk, "shootdate_export_btn", M::Exact, T::ShootingCommand},
    {kClk, "bullet_selected_prev", M::Exact, T::ShootingCommand},
    {kClk, "bullet_selected_next", M::Exact, T::ShootingCommand},
    {kClk, "custom_bright_color_btn", M::Exact, T::LightingCommand},
    {kClk, "custom_off_color_btn", M::Exact, T::LightingCommand},
    {kClk, "deng_same_mode", M::Exact, T::LightingCommand},
    {kClk, "hs_EQ_btn_save", M::Exact, T::EqualiserCommand},
    {kClk, "hs_EQ_btn_delete", M::Exact, T::EqualiserCommand},
    {kClk, "profile_fun_spread_btn", M::Exact, T::ProfileSpread},
    {kClk, "macro_inset_moveleftkey_btn", M::Exact, T::MacroMoveInsert},
    {kClk, "macro_inset_moverightkey_btn", M::Exact, T::MacroMoveInsert},
    {kClk, "macro_inset_moveupkey_btn", M::Exact, T::MacroMoveInsert},
    {kClk, "macro_inset_movedownkey_btn", M::Exact, T::MacroMoveInsert},
    {kClk, "device_select_prev", M::Exact, T::DeviceStep},
    {kClk, "device_select_next", M::Exact, T::DeviceStep},
    {kClk, "Close_bkColor_btn", M::Exact, T::AudioBackgroundOff},
    {kClk, "music_setting_btn", M::Exact, T::MusicSetting},
};

// Matched by Router::RouteMenu on the whole item name, taking the first equal row. The names are
// all distinct, so order here carries no meaning. A menu route gets number -1, and every macro
// item, from the recording delay choices to the mouse steps, reaches the single MacroMenuItem
// target, leaving the item name in the routed call as the only thing that tells them apart.
constexpr MenuRoute kMenuRoutes[] = {
    {"exit", T::ExitMenu},
    {"about_menu", T::AboutWindow},
    {"setwnd_menu", T::SettingsWindow},
    // How a recording takes the delays before and after each step.
    {"redio_previous_record_time", T::MacroMenuItem},
    {"redio_previous_constant_time", T::MacroMenuItem},
    {"redio_previous_ignore_time", T::MacroMenuItem},
    {"redio_later_record_time", T::MacroMenuItem},
    {"redio_later_constant_time", T::MacroMenuItem},
    {"redio_later_ignore_time", T::MacroMenuItem},
    {"macro_action_edit", T::MacroMenuItem},
    // Mouse steps inserted into a macro.
    {"left_down", T::MacroMenuItem},
    {"left_up", T::MacroMenuItem},
    {"left_click", T::MacroMenuItem},
    {"middle_down", T::MacroMenuItem},
    {"middle_up", T::MacroMenuItem},
    {"middle_click", T::MacroMenuItem},
    {"right_down", T::MacroMenuItem},
    {"right_up", T::MacroMenuItem},
    {"right_click", T::MacroMenuItem},
    {"forward_down", T::MacroMenuItem},
    {"forward_up", T::MacroMenuItem},
    {"forward_click", T::MacroMenuItem},
    {"back_down", T::MacroMenuItem},
    {"back_up", T::MacroMenuItem},
    {"back_click", T::MacroMenuItem},
};

}  // namespace

// Any value at or past the array's end, Count included, yields "?" instead of reading out of
// bounds, so a trace of a bad target still prints text.
std::string_view TargetName(RouteTarget target) {
    const size_t index = static_cast<size_t>(target);
    return index < kTargetNames.size() ? kTargetNames[index] : std::string_view("?");
}

// Each span views a table with static storage, so callers may keep it for the life of the program.
// The tables are const and never change.
std::span<const NotifyRoute> NotifyRoutes() {
    return kNotifyRoutes;
}

std::span<const NotifyRoute> ClickRoutes() {
    return kClickRoutes;
}

std::span<const MenuRoute> MenuRoutes() {
    return kMenuRoutes;
}

// Accepts only the prefix followed by at least one digit and nothing else. With prefix "key_",
// "key_12" gives 12 and "key_07" gives 7, while "key_", "key_1a", "key_-1" and "key_butt_keysave"
// all give -1. That last case is what lets the Numbered click row "key_" sit before the exact
// "key_butt_..." rows. Callers treat any negative result as no match.
int NumberAfter(std::string_view name, std::string_view prefix) {
    // A name no longer than the prefix has no room for a digit. The prefix comparison is
    // case-sensitive.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return -1;
    const std::string_view digits = name.substr(prefix.size());
    // At most nine digits keep the value within int: the largest, 999999999, is below 2147483647,
    // so the loop below cannot overflow.
    if (digits.size() > 9)
        return -1;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        // Decimal accumulation: "305" gives 3, then 30, then 305. Leading zeros are accepted and
        // dropped.
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace routing
