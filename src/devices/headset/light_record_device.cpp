/*
 * Implements what the headset and the mousepad share: setting up the lighting page, loading the
 * profile's lighting, and keeping m_state, a copy of the device's 21-byte lighting record, in step
 * with the device. Reads and writes of that record run on the command queue through Request, and
 * their result comes back in a completion. A successful read replaces m_state, keeps the prior
 * value in m_previousState and republishes the preview. Profile lighting is laid over m_state with
 * ApplyLighting. PublishPreview hands the light engine the record's mode and speed together with
 * the profile's lighting, effect steps and light list.
 */
#include "devices/headset/light_record_device.h"

#include <algorithm>

#include "devices/headset/headset_operations.h"
#include "platform/trace.h"
#include "profiles/json_access.h"
#include "profiles/json_file.h"
#include "profiles/light_files.h"
#include "profiles/profile_paths.h"
#include "ui/paint_manager.h"

namespace devices::headset {

namespace {

namespace json = profiles::json;

constexpr std::string_view kLightPanelName = "LightControlItem";
// The device asks to be read again with this event usage.
constexpr uint16_t kUsageRefresh = 0x401;

std::vector<std::string> MacroNamesIn(const std::filesystem::path& folder) {
    // Names are collected in the order of the MacroInfo entries in the user folder's macro config.
    const Json::Value doc = profiles::CJsonFile().Read(folder / "korva_macro.config");
    const Json::Value& info = json::Get(doc, "MacroInfo");
    std::vector<std::string> names;
    for (uint32_t i = 0; i < json::Size(info); ++i)
        names.push_back(json::Text(json::Get(json::At(info, i), "MacroName")));
    return names;
}

}  // namespace

CLightRecordDevice::CLightRecordDevice(catalog::DeviceKind kind) : m_row(catalog::Kind(kind)) {}

CLightRecordDevice::~CLightRecordDevice() {
    StopCommandQueue();
    StopLightThread();
    CloseEventCollection(EventSlot::Cable);
    CloseEventCollection(EventSlot::Receiver);
}

ui::CControlUI* CLightRecordDevice::Find(std::string_view name) const {
    // The match is by exact control name.
    return ui::FindInTree(const_cast<CLightRecordDevice*>(this),
                          [name](ui::CControlUI* c) { return c->GetName() == name; });
}

// ---- Page ----

bool CLightRecordDevice::InitLightingPage(std::string_view pictureName,
                                          profiles::ProfilePageKind profileKind, int panelKind) {
    // A page with no layout file reports no keys and no lights, and nothing else is set up.
    if (GetLayoutFileName().empty()) {
        SetKeyCount(0);
        SetLightCount(0);
        return false;
    }
    if (Find(pictureName) == nullptr)
        return false;
    ScanPicture();
    const std::filesystem::path folder = UserFolder();
    // The light config is ensured only when a user folder is known.
    if (!folder.empty())
        profiles::EnsureLightConfig(folder, DefaultDataFolder());
    // The profile panel is wired only when it exists and a user folder is known; otherwise no
    // current profile name is set.
    if (auto* panel =
            dynamic_cast<profiles::CDeviceProfileUI*>(Find(profiles::kDeviceProfileItemName));
        panel != nullptr && !folder.empty()) {
        SetProfilePanel(panel);
        panel->SetDeviceKind(profileKind);
        panel->SetFolders(folder, DefaultProfilePath());
        panel->LoadProfileList();
        panel->SelectTab(static_cast<int>(FunctionPage::Lighting));
        SetCurrentProfileName(panel->GetSelectedProfileId());
    }
    // The lists are built before the lighting panel is given its mode names, since SetModeList
    // reads m_lights.
    BuildProfileLists();
    if (auto* lighting = dynamic_cast<ILightingPanel*>(Find(kLightPanelName))) {
        SetLightingPanel(lighting);
        lighting->SetDeviceType(panelKind);
        // Brightness and speed both range up to kMaxLevel, which is 4.
        lighting->SetModeList(m_lights.modeNames, m_lights.modeVisible, kMaxLevel, kMaxLevel);
    }
    return true;
}

void CLightRecordDevice::UpdatePage() {
    BuildProfileLists();
    if (ILightingPanel* lighting = GetLightingPanel())
        lighting->ShowLightSettings(GetLightParams());
}

// ---- Profile ----

int CLightRecordDevice::LoadCurrentProfile() {
    ReadCurrentProfile();
    LoadDeviceFiles();
    // Returns 1 whatever the loads did.
    return 1;
}

void CLightRecordDevice::LoadDefaultProfile() {
    LightProfile().LoadProfile(LightProfile().GetDefaultProfilePath());
    LoadDeviceFiles();
    SaveProfileData();
    UpdatePage();
}

int CLightRecordDevice::LoadDeviceFiles() {
    profiles::CBasicProfiledata& profile = LightProfile();
    profiles::LightModeRecord light = profile.GetLightInfo();
    // Levels from a file index tables: anything past the last level is the last.
    light.brightness = std::min(light.brightness, kMaxLevel);
    light.speed = std::min(light.speed, kMaxLevel);
    // The capped copy goes to the base and into the record; for example, a brightness of 7 in the
    // file becomes 4.
    CNorvalisUSBDevice::SetLightParams(light);
    ApplyLighting(m_state, light);
    profile.LoadLightConfig(profile.GetLightConfigPath());
    PublishPreview();
    return 1;
}

void CLightRecordDevice::SetLightParams(const profiles::LightModeRecord& record) {
    CNorvalisUSBDevice::SetLightParams(record);
    // The profile takes the base's params as they stand after the base took the record.
    LightProfile().SetLightInfo(GetLightParams());
    PublishPreview();
}

void CLightRecordDevice::BuildProfileLists() {
    const std::filesystem::path folder = UserFolder();
    // Without a user folder, the macro list is empty.
    m_macroNames = folder.empty() ? std::vector<std::string>{} : MacroNamesIn(folder);
    ReadLightLists(m_lights);
}

// ---- The device ----

void CLightRecordDevice::PublishPreview() {
    ILightRenderer* renderer = LightRenderer();
    if (renderer == nullptr)
        return;
    PreviewSettings settings;
    settings.selectItem = GetLightParams().selectItem;
    // Mode and speed come from the device record, with the speed capped at level 4; the lighting
    // comes from the profile side.
    settings.recordMode = m_state.Mode();
    settings.recordSpeed = std::min(m_state.Speed(), kMaxLevel);
    settings.light = CurrentLighting();
    settings.effectSteps = LightProfile().GetLightEffectList();
    settings.lightList = LightProfile().GetLightList();
    renderer->Publish(std::move(settings), false);
}

void CLightRecordDevice::ReadLightState(RequestKind kind, std::function<void(bool read)> then) {
    struct Read {
        uint8_t slot = 0;
        SettingsBlock block{};
    };
    // The buffer is shared so it outlives this call and is reachable from both the work and the
    // completion; the slot starts as the record's current one.
    auto read = std::make_shared<Read>();
    read->slot = m_state.Slot();
    Request(
        {kind}, Shown::AsWork,
        [read](transport::CDeviceProtocol& protocol) {
            return ReadLightBlock(protocol, read->slot, read->block);
        },
        [this, read, then = std::move(then)](int code) {
            // The previous state is saved even on a failed read, so after a failure both records
            // are the same.
            m_previousState = m_state;
            // A read that fails says nothing about the device: the record keeps
            // what it held instead of taking zeros, which the next write would
            // send.
            if (code != transport::rc::kSuccess) {
                platform::TraceF("%s: the lighting state was not read (%d); it stays",
                                 m_row.folderName, code);
            } else {
                m_state = DecodeLightState(read->slot, read->block, m_lights.modeValues);
                PublishPreview();
            }
            if (then)
                then(code == transport::rc::kSuccess);
        });
}

void CLightRecordDevice::TakeDeviceRecord(std::function<void()> then) {
    // When the device is not attached, `then` runs at once and nothing is read.
    if (!Attached()) {
        if (then)
            then();
        return;
    }
    ReadLightState(RequestKind::ReadDevice, [this, then = std::move(then)](bool read) {
        if (read) {
            // The profile lighting goes over the device's bytes only after a successful read; on
            // failure the record stays as it was, but `then` still runs.
            ApplyLighting(m_state, GetLightParams());
            PublishPreview();
        }
        if (then)
            then();
    });
}

void CLightRecordDevice::RefreshFromDevice() {
    if (Attached())
        ReadLightState(RequestKind::Refresh, {});
}

void CLightRecordDevice::WriteProfileSettings(const SettingsWrite& write, CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(std::move(done));
        return;
    }
    // The bytes are encoded now and captured by value, so changes to m_state after this call don't
    // alter the write.
    const LightStateBytes bytes = EncodeLightState(m_state, m_lights.modeValues);
    Request(
        {RequestKind::Settings}, Shown::AsWork,
        [this, bytes, slot = write.slot](transport::CDeviceProtocol& protocol) {
            const int written = WriteLightState(protocol, bytes, slot);
            if (written != transport::rc::kSuccess)
                platform::TraceF("%s: the lighting state was not written (%d)", m_row.folderName,
                                 written);
            return written;
        },
        std::move(done));
}

void CLightRecordDevice::RefreshPowerStatus() {
    if (Attached())
        PollStatusSoon();
}

std::optional<std::array<uint8_t, 6>> CLightRecordDevice::ReadPowerStatus() {
    std::array<uint8_t, kStatusSize> status{};
    // The status is read directly on the command protocol, not through the queue.
    if (ReadStatusBytes(CommandProtocol(), status) != transport::rc::kSuccess)
        return std::nullopt;
    // Byte 3 is replaced by the program's own wireless flag, whatever the device sent.
    status[status_offset::kWireless] = IsWirelessCapable() ? 1 : 0;
    return status;
}

void CLightRecordDevice::OnPowerStatus(const std::array<uint8_t, 6>& status) {
    // Nothing happens when the power item is not an IPowerItem.
    if (auto* power = dynamic_cast<IPowerItem*>(GetPowerItem()))
        power->SetStatus(status);
}

void CLightRecordDevice::OnEventUsage(uint16_t usage, EventSlot) {
    if (usage == kUsageRefresh) {
        platform::TraceF("%s: event 0x401, reading the lighting state again", m_row.folderName);
        // Other usages are ignored; a refresh is scheduled after RefreshDelayMs.
        RequestRefresh(RefreshDelayMs());
    }
}

// ---- Light thread ----

void CLightRecordDevice::StartPreviewThread() {
    // Any running light thread is stopped before one is started.
    StopLightThread();
    StartLightThread();
}

void CLightRecordDevice::StopPreviewThread() {
    StopLightThread();
}

}  // namespace devices::headset
