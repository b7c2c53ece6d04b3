#pragma once

// MousePadModel: the program's model of the mousepad. The mousepad keeps its
// lighting in the same 21-byte record as the headset and runs the same
// renderer on the host, but only to draw its picture: the mousepad takes no
// colour data, whether host lighting is on or off. Its status carries the
// phone lying on its charging pad.

#include <functional>

#include "devices/headset/light_record_model.h"
#include "devices/mousepad/mousepad_operations.h"
#include "profiles/basic_profiledata.h"

namespace devices::mousepad {

class MousePadModel : public headset::LightRecordModel {
public:
    MousePadModel();
    ~MousePadModel() override;

    // The information block, then what every light-record device reads.
    void SyncFromDevice(std::function<void()> then) override;

    // The information block as last read (all zero until then).
    const DeviceInfoBlock& DeviceInfo() const { return m_info; }
    profiles::CBasicProfiledata& Profile() { return m_profile; }

protected:
    profiles::CBasicProfiledata& LightProfile() override { return m_profile; }

private:
    profiles::CBasicProfiledata m_profile;
    DeviceInfoBlock m_info{};
};

}  // namespace devices::mousepad
