/*
 * Sets up and refreshes the lighting part of a page over a LightRecordModel. InitLightingPage
 * finds the picture, makes sure the user folder has a light config, and fills the panels from the
 * model's lists. UpdatePage rebuilds the lists and shows the current light parameters.
 */
#include "devices/headset/light_record_page.h"

#include <filesystem>

#include "profiles/light_files.h"

namespace devices::headset {

CLightRecordPage::CLightRecordPage(std::unique_ptr<LightRecordModel> model)
    : CNorvalisUSBDevice(std::move(model)) {}

bool CLightRecordPage::InitLightingPage(std::string_view pictureName) {
    // Without a layout file the picture is still scanned, but no panels are set up and the method
    // returns false.
    if (GetLayoutFileName().empty()) {
        ScanPicture();
        return false;
    }
    if (Find(pictureName) == nullptr)
        return false;
    ScanPicture();
    LightRecordModel& model = LightRecord();
    if (const std::filesystem::path folder = model.UserFolder(); !folder.empty())
        profiles::EnsureLightConfig(folder, DeviceModel::DefaultDataFolder());
    InitPanels(model.Lights(), kMaxLevel, kMaxLevel);
    return true;
}

void CLightRecordPage::UpdatePage() {
    LightRecordModel& model = LightRecord();
    model.BuildProfileLists();
    if (ILightingPanel* lighting = GetLightingPanel())
        lighting->ShowLightSettings(model.GetLightParams());
}

}  // namespace devices::headset
