#include "devices/mousepad/mousepad_model.h"

#include <memory>

#include "platform/trace.h"
#include "profiles/profile_paths.h"

namespace devices::mousepad {

MousePadModel::MousePadModel() : LightRecordModel(catalog::DeviceKind::MousePad) {
    m_profile.SetDefaultProfilePath(profiles::DefaultProfilePath(Row().folderName));
    // Effects are named in the mousepad's own list of the light definitions.
    m_profile.SetLightDefinitionIndex(Row().fileIndex);
}

MousePadModel::~MousePadModel() {
    // Stopped here, while this class's overrides the threads call still exist.
    StopThreads();
}

void MousePadModel::SyncFromDevice(std::function<void()> then) {
    if (Attached()) {
        auto info = std::make_shared<DeviceInfoBlock>(m_info);
        Request(
            {RequestKind::ReadDevice, 1}, Shown::Quietly,
            [info](transport::CDeviceProtocol& protocol) {
                return ReadDeviceInfoBlock(protocol, *info);
            },
            [this, info](int rc) {
                // Nothing of the block is used; a failure is only traced.
                if (rc == transport::rc::kSuccess)
                    m_info = *info;
                else
                    platform::TraceF("mousepad: the information block was not read (%d)", rc);
            });
    }
    LightRecordModel::SyncFromDevice(std::move(then));
}

}  // namespace devices::mousepad
