#pragma once
// CKeyDevicePage: the page of a device whose keys (or buttons) the user may
// give other functions, the keyboard's and the mouse's. What their pages share
// is written here once: the key panel beside the picture (hidden behind the
// key page's hint until a key is chosen), the marks of the reassigned keys,
// and their own system page.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/norvalis_usb_device.h"
#include "profiles/profile_records.h"

namespace ui {
class COptionUI;
}  // namespace ui

namespace devices {

class CKeyDevicePage : public CNorvalisUSBDevice, public IKeyPage {
public:
    // A key is chosen anew on each visit of the key page; the system page is
    // the kind's own, whichever link the device is reached by.
    void SetFunctionPage(FunctionPage page) override;

    // ---- IKeyPage ----
    keys::CKeySetControlUI* KeyPanel() const override;
    // Marks the keys whose function differs from their default, and clears
    // the chosen key's look.
    void MarkReassignedKeys() override;
    void ForgetChosenKey() override;

protected:
    // The model offers the key tables (IKeyTables).
    explicit CKeyDevicePage(std::unique_ptr<DeviceModel> model);

    // Sets the key panel up for the kind, with the macros' names, hidden.
    void InitKeyPanel(const std::vector<std::string>& macroNames);
    // The key panel stands where the key page's hint stands while no key is
    // chosen.
    void ShowKeyPanel(bool show);
    // The keys of the profile in use.
    const std::vector<profiles::KeyAssignEntry>& Keys() const;
    ui::COptionUI* Option(std::string_view name) const;
};

}  // namespace devices
