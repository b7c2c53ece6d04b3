/*
 * Keeps a host copy of a device's lighting record (m_state) in step with both the profile and the
 * device. Profile loads go through LoadDeviceFiles, which clamps levels, stores the parameters and
 * applies them to m_state before refreshing the renderer's preview. Device reads run on the
 * command queue through ReadLightState, whose completion keeps the previous record and decodes a
 * new one only on success. TakeDeviceRecord then lays the profile's lighting over what was read.
 * Reads and writes both map modes through m_lights.modeValues, which BuildProfileLists fills.
 */
#include "devices/headset/light_record_model.h"

#include <algorithm>
#include <memory>

#include "devices/headset/headset_operations.h"
#include "platform/trace.h"

namespace devices::headset {

namespace {

// The device asks to be read again with this event usage.
constexpr uint16_t kUsageRefresh = 0x401;

}  // namespace

LightRecordModel::LightRecordModel(catalog::DeviceKind kind) : DeviceModel(kind) {}

// ---- Profile

int LightRecordModel::LoadCurrentProfile() {
    // The profile file is read first so that LoadDeviceFiles sees its lighting. The method always
    // returns 1 and sends nothing to the device.
    ReadCurrentProfile();
    LoadDeviceFiles();
    return 1;
}

void LightRecordModel::LoadDefaultProfile() {
    // The default file replaces the current profile's data, is applied the same way as a current
    // profile, and is then saved.
    LightProfile().LoadProfile(LightProfile().GetDefaultProfilePath());
    LoadDeviceFiles();
    SaveProfileData();
}

int LightRecordModel::LoadDeviceFiles() {
    profiles::CBasicProfiledata& profile = LightProfile();
    profiles::LightModeRecord light = profile.GetLightInfo();
    // Levels from a file index tables: anything past the last level is the last.
    light.brightness = std::min(light.brightness, kMaxLevel);
    // Speed gets the same clamp as brightness, so a file holding kMaxLevel + 3 ends up at
    // kMaxLevel.
    light.speed = std::min(light.speed, kMaxLevel);
    // The base stores the clamped copy, so GetLightParams returns bounded levels. ApplyLighting
    // then puts the same lighting into m_state.
    DeviceModel::SetLightParams(light);
    ApplyLighting(m_state, light);
    // The light config is loaded before PublishPreview, which reads the profile's effect list and
    // light list.
    profile.LoadLightConfig(profile.GetLightConfigPath());
    PublishPreview();
    return 1;
}

void LightRecordModel::SetLightParams(const profiles::LightModeRecord& record) {
    // No clamp and no ApplyLighting run here, so m_state is not changed by this call. Only the
    // base parameters, the profile and the preview follow the record.
    DeviceModel::SetLightParams(record);
    LightProfile().SetLightInfo(GetLightParams());
    PublishPreview();
}

void LightRecordModel::BuildProfileLists() {
    // Fills m_lights, including the modeValues that DecodeLightState and EncodeLightState map
    // modes through.
    ReadLightLists(m_lights);
}

// ---- The device

void LightRecordModel::PublishPreview() {
    // Without a renderer nothing is published, and the method returns quietly.
    ILightRenderer* renderer = LightRenderer();
    if (renderer == nullptr)
        return;
    PreviewSettings settings;
    settings.selectItem = GetLightParams().selectItem;
    settings.recordMode = m_state.Mode();
    // The record's speed comes from the device rather than from a clamped file, so it is bounded
    // here too.
    settings.recordSpeed = std::min(m_state.Speed(), kMaxLevel);
    settings.light = CurrentLighting();
    settings.effectSteps = LightProfile().GetLightEffectList();
    settings.lightList = LightProfile().GetLightList();
    renderer->Publish(std::move(settings), false);
}

void LightRecordModel::ReadLightState(RequestKind kind, std::function<void(bool read)> then) {
    struct Read {
        uint8_t slot = 0;
        SettingsBlock block{};
    };
    // The state is shared so that the work lambda on the command queue and the completion lambda
    // see the same slot and block. The completion decodes the bytes the work filled in.
    auto read = std::make_shared<Read>();
    // The slot is taken now, when the read is asked for, not when the work runs.
    read->slot = m_state.Slot();
    Request(
        {kind}, Shown::AsWork,
        [read](transport::CDeviceProtocol& protocol) {
            return ReadLightBlock(protocol, read->slot, read->block);
        },
        [this, read, then = std::move(then)](int code) {
            // This is saved before any decode. After a failed read, PreviousLightState therefore
            // equals the unchanged current record.
            m_previousState = m_state;
            // A read that fails says nothing about the device: the record keeps
            // what it held instead of taking zeros, which the next write would
            // send.
            if (code != transport::rc::kSuccess) {
                platform::TraceF("%s: the lighting state was not read (%d); it stays",
                                 Row().folderName, code);
            } else {
                // Decoded with the same slot the read asked for.
                m_state = DecodeLightState(read->slot, read->block, m_lights.modeValues);
                PublishPreview();
            }
            // `then` receives true only for kSuccess. An empty `then` is allowed.
            if (then)
                then(code == transport::rc::kSuccess);
        });
}

void LightRecordModel::TakeDeviceRecord(std::function<void()> then) {
    // When detached, the continuation still runs at once and nothing is queued.
    if (!Attached()) {
        if (then)
            then();
        return;
    }
    ReadLightState(RequestKind::ReadDevice, [this, then = std::move(then)](bool read) {
        if (read) {
            // This runs only after a successful read. After a failure, m_state keeps its earlier
            // bytes and the profile's lighting is not laid over them again.
            ApplyLighting(m_state, GetLightParams());
            PublishPreview();
        }
        if (then)
            then();
    });
}

void LightRecordModel::SyncFromDevice(std::function<void()> then) {
    // The profile loads synchronously here. The device read follows later on the queue.
    LoadCurrentProfile();
    // Without the device's own bytes the first change would send zeros for
    // the slot, the direction and the bytes past the colour.
    TakeDeviceRecord([this, then = std::move(then)] {
        // The device may go away while the read waits in the queue. The light thread is stopped
        // and started again only if the device is still attached.
        if (Attached()) {
            StopLightThread();
            StartLightThread();
        }
        if (then)
            then();
    });
}

void LightRecordModel::RefreshFromDevice(std::function<void()> then) {
    if (!Attached()) {
        if (then)
            then();
        return;
    }
    // Unlike TakeDeviceRecord, this does not lay the profile's lighting over the record, and it
    // ignores the success flag.
    ReadLightState(RequestKind::Refresh, [then = std::move(then)](bool) {
        if (then)
            then();
    });
}

void LightRecordModel::WriteProfileSettings(const SettingsWrite& write, CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(done);
        return;
    }
    // Encoded now from m_state. The work captures these bytes by value, so later changes to
    // m_state do not reach this write.
    const LightStateBytes bytes = EncodeLightState(m_state, m_lights.modeValues);
    Request(
        {RequestKind::Settings}, Shown::AsWork,
        [this, bytes, slot = write.slot](transport::CDeviceProtocol& protocol) {
            // write.slot chooses the slot that is written; it need not be m_state's slot.
            const int written = WriteLightState(protocol, bytes, slot);
            if (written != transport::rc::kSuccess)
                platform::TraceF("%s: the lighting state was not written (%d)", Row().folderName,
                                 written);
            return written;
        },
        std::move(done));
}

std::optional<std::array<uint8_t, 6>> LightRecordModel::ReadPowerStatus() {
    std::array<uint8_t, kStatusSize> status{};
    // Read directly on CommandProtocol, not through the queue. A failed read yields no status
    // rather than zeros.
    if (ReadStatusBytes(CommandProtocol(), status) != transport::rc::kSuccess)
        return std::nullopt;
    // The wireless byte is overwritten from the host's own IsWirelessCapable, whatever the device
    // put there.
    status[status_offset::kWireless] = IsWirelessCapable() ? 1 : 0;
    return status;
}

void LightRecordModel::OnEventUsage(uint16_t usage, EventSlot) {
    // Other usages are ignored here, and the base handler is not called for them.
    if (usage == kUsageRefresh) {
        platform::TraceF("%s: event 0x401, reading the lighting state again", Row().folderName);
        // The read is deferred by RefreshDelayMs through RequestRefresh, not done inside the event
        // handler.
        RequestRefresh(RefreshDelayMs());
    }
}

}  // namespace devices::headset
