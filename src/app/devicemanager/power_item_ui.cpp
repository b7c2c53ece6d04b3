/*
 * Fills a device's power item from six status bytes. The battery percent drives both a progress
 * bar and a text, and the state byte picks a picture and whether the bar shows. The wireless and
 * phone bytes apply only where the device type's catalogue row says the device is wireless or
 * charges a phone. Child controls are looked up by name on every use, so each step skips a control
 * that is missing.
 */
#include "app/devicemanager/power_item_ui.h"

#include <algorithm>
#include <string>

#include "catalog/device_catalog.h"
#include "ui/controls.h"
#include "ui/paint_manager.h"

namespace devicemanager {

namespace {

// The kind row of a device type, where it has one.
const catalog::KindRow* RowOf(catalog::DeviceType type) {
    // Types without a kind give null, and SetStatus then skips the wireless logo and the phone
    // picture.
    const std::optional<catalog::DeviceKind> kind = catalog::KindOfType(type);
    return kind ? &catalog::Kind(*kind) : nullptr;
}

// Codes 1 to 3 pick a picture and tooltip name; 0 and any unknown code fall back to the no-device
// name.
std::string_view PhoneName(uint8_t code) {
    switch (code) {
        case 1:
            return "Phone_type_iphone";
        case 2:
            return "Phone_type_samsung";
        case 3:
            return "Phone_type_other";
        default:
            return "Phone_type_no_device";
    }
}

void Show(ui::CControlUI* control, bool on) {
    if (control != nullptr)
        control->SetVisible(on);
}

}  // namespace

ui::CControlUI* CMpDevicePowerUI::Child(std::string_view name) {
    // Null before the item has a paint manager, or when no child has that name.
    return GetManager() != nullptr ? GetManager()->FindSubControlByName(this, name) : nullptr;
}

void CMpDevicePowerUI::SetWirelessCapable(bool on) {
    m_wirelessCapable = on;
    Show(Child("device_power_Layout"), on);
}

void CMpDevicePowerUI::SetStatus(std::span<const uint8_t, kPowerStatusBytes> status) {
    // A device may report more than 100 %; the bar cannot show it.
    const int percent = std::min<int>(status[power_status::kBattery], 100);
    // The bar is filled inversely: a battery of 80 sets it to 20, and a reported 130 is clamped to
    // 100 and sets it to 0.
    if (auto* progress = dynamic_cast<ui::CProgressUI*>(Child("device_Power_progress")))
        progress->SetValue(100 - percent);
    if (ui::CControlUI* value = Child("device_power_value"))
        value->SetText(std::to_string(percent) + "%");

    const bool wireless = status[power_status::kWireless] != 0;
    const catalog::KindRow* row = RowOf(m_kind);
    if (row != nullptr && row->wireless)
        Show(Child("device_wuxian_logo"), wireless);

    ui::CControlUI* state = Child("device_power_status");
    ui::CControlUI* progress = Child("device_Power_progress");
    switch (status[power_status::kState]) {
        case 0:
            if (state != nullptr)
                state->SetBkImage("file='power/powered.png'");
            Show(progress, true);
            break;
        case 1:
            if (state != nullptr)
                state->SetBkImage("file='power/powering.png'");
            // While charging, the bar is hidden only when the device is connected wirelessly.
            Show(progress, !wireless);
            break;
        case 2:
            if (state != nullptr)
                state->SetBkImage("file='power/power.png'");
            Show(progress, true);
            break;
        default:
            break;  // a state we do not know leaves the picture as it was
    }

    if (row != nullptr && row->chargesPhone) {
        if (ui::CControlUI* phone = Child("device_phone_type")) {
            const std::string name(PhoneName(status[power_status::kPhone]));
            phone->SetToolTip(name);
            phone->SetBkImage("file='power/" + name + ".png'");
            // Hidden in the layout until the pad has said what lies on it.
            Show(phone, true);
        }
    }
    // The whole power layout's visibility follows the stored capability from SetWirelessCapable,
    // not the status bytes.
    Show(Child("device_power_Layout"), m_wirelessCapable);
}

}  // namespace devicemanager
