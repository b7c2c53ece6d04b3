#pragma once

// CLightRecordPage: the page part the headset and the mousepad share: their
// picture, the profile panel and the lighting panel, over a LightRecordModel.

#include <memory>
#include <string_view>

#include "devices/headset/light_record_model.h"
#include "devices/norvalis_usb_device.h"

namespace devices::headset {

class CLightRecordPage : public CNorvalisUSBDevice {
public:
    LightRecordModel& LightRecord() { return static_cast<LightRecordModel&>(Model()); }
    const LightRecordModel& LightRecord() const {
        return static_cast<const LightRecordModel&>(Model());
    }

    void UpdatePage() override;

protected:
    explicit CLightRecordPage(std::unique_ptr<LightRecordModel> model);
    // The picture in `pictureName`, the profile panel and the lighting panel.
    // False when the page has no such picture (nothing else is set up then).
    bool InitLightingPage(std::string_view pictureName);
};

}  // namespace devices::headset
