#pragma once

// CNorvalisMousePadDevice: the mousepad's page and model. The mousepad keeps
// its lighting in the same 21-byte record as the headset and runs the same
// light engine on the host, but only to draw its picture: the mousepad takes
// no colour data, whether host lighting is on or off. Its status carries the
// phone lying on its charging pad, which its power item shows.

#include <span>
#include <string_view>

#include "devices/headset/light_record_device.h"
#include "devices/mousepad/mousepad_operations.h"
#include "profiles/basic_profiledata.h"

namespace devices::mousepad {

inline constexpr std::string_view kMousePadClass = "NorvalisMousePadDevice";
// The container of the mousepad's picture.
inline constexpr std::string_view kPictureName = "mousepad_device_key_light";
// The page's device kind, as its panels know it.
inline constexpr int kMousePadPanelKind = 3;

class CNorvalisMousePadDevice : public headset::CLightRecordDevice {
public:
    CNorvalisMousePadDevice();
    ~CNorvalisMousePadDevice() override;

    std::string_view GetClass() const override { return kMousePadClass; }

    void InitDevicePage() override;
    // The information block, the profile, the mousepad's own record bytes
    // (read once), the page, then the light thread.
    void SyncFromDevice() override;

    // The information block as last read (all zero until then).
    const DeviceInfoBlock& DeviceInfo() const { return m_info; }
    profiles::CBasicProfiledata& Profile() { return m_profile; }

protected:
    profiles::CBasicProfiledata& LightProfile() override { return m_profile; }

private:
    profiles::CBasicProfiledata m_profile;
    DeviceInfoBlock m_info{};
};

// The mousepad's page class, as layouts name it.
std::span<const ui::ControlClass> MousePadControlClasses();

}  // namespace devices::mousepad
