#include "devices/mousepad/norvalis_mousepad_device.h"

#include <array>
#include <memory>

#include "platform/trace.h"
#include "profiles/panel/device_profile_ui.h"
#include "profiles/profile_paths.h"

namespace devices::mousepad {

CNorvalisMousePadDevice::CNorvalisMousePadDevice()
    : CLightRecordDevice(catalog::DeviceKind::MousePad) {
    m_profile.SetDefaultProfilePath(profiles::DefaultProfilePath(Row().folderName));
    // Effects are named in the mousepad's own list of the light definitions.
    m_profile.SetLightDefinitionIndex(Row().fileIndex);
}

CNorvalisMousePadDevice::~CNorvalisMousePadDevice() {
    // Stopped here, while this class's overrides the threads call still exist.
    StopCommandQueue();
    StopLightThread();
    CloseEventCollection(EventSlot::Cable);
    CloseEventCollection(EventSlot::Receiver);
}

void CNorvalisMousePadDevice::InitDevicePage() {
    InitLightingPage(kPictureName, profiles::ProfilePageKind::MousePad, kMousePadPanelKind);
}

void CNorvalisMousePadDevice::SyncFromDevice() {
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
    LoadCurrentProfile();
    UpdatePage();
    // Without this the first change would send zeros for the slot, the
    // direction and the bytes the mousepad keeps of its own.
    TakeDeviceRecord([this] {
        UpdatePage();
        if (Attached())
            StartPreviewThread();
    });
}

// ---- Registration ----

namespace {

constexpr std::array<ui::ControlClass, 1> kMousePadClasses = {{
    {"CNorvalisMousePadDevice", kMousePadClass, &ui::CreateControlOf<CNorvalisMousePadDevice>},
}};

}  // namespace

std::span<const ui::ControlClass> MousePadControlClasses() {
    return kMousePadClasses;
}

}  // namespace devices::mousepad
