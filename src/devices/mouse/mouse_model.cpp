/*
 * Keeps the mouse's copies of the profile (key list, DPI stages, system record, light lists) in
 * step with the stored profile and with the mouse. Setters write both the member and the profile;
 * Commit saves and also sends the settings block. Reads and writes go through Request: a work
 * function runs the protocol exchange on copies captured at call time, and a completion function
 * brings the results back into the model. Device events become refreshes, button presses for the
 * light renderer or slot reports, and PublishPreview hands the current lighting to the renderer.
 */
#include "devices/mouse/mouse_model.h"

#include <algorithm>
#include <utility>

#include "macros/macro_store.h"
#include "platform/trace.h"
#include "profiles/profile_paths.h"

namespace devices::mouse {

namespace {

// The key types that name a macro; ForgetMissingMacros passes this test to the base so that only
// such keys are checked against the macro count.
bool IsMacroType(uint8_t type) {
    return type == kMacroKeyType || type == kMacroKeyTypeRepeat;
}

}  // namespace

// The mouse's catalog row supplies both the default profile's folder and the light definition
// index the profile reads.
MouseModel::MouseModel() : DeviceModel(catalog::DeviceKind::Mouse) {
    m_profile.SetDefaultProfilePath(profiles::DefaultProfilePath(Row().folderName));
    m_profile.SetLightDefinitionIndex(Row().fileIndex);
}

MouseModel::~MouseModel() {
    // Stopped here, while this class's overrides the threads call still exist.
    StopThreads();
}

// ---- Profile ----

int MouseModel::LoadCurrentProfile() {
    // The profile is read first so that every getter below sees it; LoadDeviceFiles then publishes
    // the preview from the freshly read light info. Always returns 1.
    ReadCurrentProfile();
    m_keys = m_profile.GetKeyList();
    LoadDeviceFiles();
    m_stages = m_profile.GetDpiStages();
    m_system = m_profile.GetMouseSystem();
    return 1;
}

void MouseModel::LoadDefaultProfile() {
    // The members are refreshed from the default profile before SaveProfileData runs, so the saved
    // data matches what was just loaded.
    m_profile.LoadProfile(m_profile.GetDefaultProfilePath());
    m_keys = m_profile.GetKeyList();
    LoadDeviceFiles();
    m_stages = m_profile.GetDpiStages();
    m_system = m_profile.GetMouseSystem();
    SaveProfileData();
}

int MouseModel::LoadDeviceFiles() {
    // Calls the base setter rather than this class's override, because the light info was just
    // read from the profile and needs no writing back. The light config loads only when the
    // profile names one, and 1 is returned either way.
    DeviceModel::SetLightParams(m_profile.GetLightInfo());
    if (!m_profile.GetLightConfigPath().empty())
        m_profile.LoadLightConfig(m_profile.GetLightConfigPath());
    PublishPreview();
    return 1;
}

void MouseModel::SetLightParams(const profiles::LightModeRecord& record) {
    m_profile.SetLightInfo(record);
    DeviceModel::SetLightParams(record);
}

void MouseModel::SetKeyList(const std::vector<profiles::KeyAssignEntry>& keys) {
    m_keys = keys;
    m_profile.SetKeyList(keys);
}

void MouseModel::BuildProfileLists() {
    // Without a user folder there are no macro names; m_lights receives the mode list whose
    // modeValues TakeBlock and WriteProfileSettings use.
    const std::filesystem::path folder = UserFolder();
    m_macroNames = folder.empty() ? std::vector<std::string>{} : macros::MacroStore(folder).Names();
    ReadLightLists(m_lights);
}

bool MouseModel::ForgetMissingMacros() {
    // The names are reread first so the keys are checked against the current macro count; the key
    // list goes back to the profile only when the base check returns true.
    BuildProfileLists();
    if (!DeviceModel::ForgetMissingMacros(m_keys, m_macroNames.size(), &IsMacroType))
        return false;
    SetKeyList(m_keys);
    return true;
}

size_t MouseModel::MacroCount() const {
    const std::filesystem::path folder = UserFolder();
    return folder.empty() ? 0 : macros::MacroStore(folder).Names().size();
}

// ---- Reading the mouse ----

void MouseModel::TakeTables(const DeviceTables& tables) {
    // The limits and the button map are derived from the new tables at once, so all three always
    // come from the same read.
    m_tables = tables;
    m_limits = m_tables.Limits();
    m_buttons = MapButtons(m_tables.keyTable, m_tables.KeyCount());
}

void MouseModel::TakeBlock(const std::optional<ActiveBlock>& active) {
    // A failed read leaves every member and the profile unchanged.
    if (!active) {
        platform::Trace("mouse: the settings were not read; the page stays");
        return;
    }
    m_slot = active->slot;
    m_lastBlock = active->block;
    const uint8_t value = m_lastBlock[block_offset::kMode];
    // The raw mode byte is looked up in the mode list before decoding. Brightness, speed, the
    // colour flag and the colour are still taken from the block when the mode value is unknown.
    const bool known = std::find(m_lights.modeValues.begin(), m_lights.modeValues.end(), value) !=
                       m_lights.modeValues.end();
    const BlockState state = DecodeSettingsBlock(m_lastBlock, m_lights.modeValues);
    profiles::LightModeRecord light = GetLightParams();
    // A mode value the mode list does not know leaves the mode as it was.
    if (known)
        light.selectItem = state.modeIndex;
    light.brightness = state.brightness;
    light.speed = state.speed;
    light.multiColour = state.multiColour;
    light.red = state.red;
    light.green = state.green;
    light.blue = state.blue;
    SetLightParams(light);
    // Example: the block names stage 2 and the profile has it disabled, so stage 2 becomes active
    // and enabled and the stages go back to the profile. A stage past the stage list is still made
    // active, but nothing is enabled.
    if (state.activeStage) {
        const size_t stage = *state.activeStage;
        m_profile.SetActiveStage(static_cast<int>(stage));
        // The mouse works at the stage it says is active: a profile that has
        // it switched off would show it chosen and off at once.
        if (stage < m_stages.size() && m_stages[stage].enabled == 0) {
            m_stages[stage].enabled = 1;
            m_profile.SetDpiStages(m_stages);
        }
    }
    SaveProfileData();
}

void MouseModel::ReadMouse(RequestKind kind, bool withLimits, std::function<void()> then) {
    struct Read {
        DeviceTables tables;
        int limitsRead = transport::rc::kNoAnswer;
        std::optional<ActiveBlock> block;
    };
    // The work and completion functions share one Read through a shared pointer, and the tables
    // are copied so the work never touches m_tables.
    auto read = std::make_shared<Read>();
    read->tables = m_tables;
    Request(
        {kind}, Shown::AsWork,
        [read, withLimits](transport::CDeviceProtocol& protocol) {
            if (withLimits) {
                read->limitsRead = mouse::ReadDeviceLimits(protocol, read->tables);
                if (read->limitsRead != transport::rc::kSuccess)
                    platform::TraceF("mouse: the device limits were not read (%d)",
                                     read->limitsRead);
            }
            read->block = ReadActiveBlock(protocol);
            // The request succeeds only when the block was read; a failed limits read on its own
            // still counts as success.
            return read->block ? transport::rc::kSuccess : transport::rc::kNoAnswer;
        },
        [this, read, then = std::move(then)](int) {
            // limitsRead starts at kNoAnswer, so without withLimits the old tables are kept. The
            // block is always passed on, TakeBlock ignores a missing one, and the request's code
            // is not checked.
            if (read->limitsRead == transport::rc::kSuccess)
                TakeTables(read->tables);
            TakeBlock(read->block);
            if (then)
                then();
        });
}

void MouseModel::SyncFromDevice(std::function<void()> then) {
    // The profile is taken at once; what the mouse holds follows when it has
    // been read.
    LoadCurrentProfile();
    // Restarting the light thread after the read makes it run with the mode and colours the mouse
    // reported.
    ReadMouse(RequestKind::ReadDevice, true, [this, then = std::move(then)] {
        if (Attached()) {  // unless the mouse went away meanwhile
            StopLightThread();
            StartLightThread();
        }
        if (then)
            then();
    });
}

void MouseModel::RefreshFromDevice(std::function<void()> then) {
    ReadMouse(RequestKind::Refresh, false, std::move(then));
}

// ---- Writing the mouse ----

void MouseModel::WriteProfileSettings(const SettingsWrite& write, CommandQueue::Done done) {
    // A detached mouse gets no request; NotSent reports this to done.
    if (!Attached()) {
        NotSent(done);
        return;
    }
    const std::vector<profiles::DpiStageRecord> stages = m_profile.GetDpiStages();
    const std::vector<profiles::CorrectionPreset> corrections = m_profile.GetCorrectionPresets();
    SettingsInput in;
    in.firstByte = write.firstByte;
    in.flagByte = write.flagByte;
    // A width or height of 0 in the write means the current screen's value.
    in.screenWidth = write.screenWidth != 0 ? write.screenWidth : ScreenWidth();
    in.screenHeight = write.screenHeight != 0 ? write.screenHeight : ScreenHeight();
    in.light = m_profile.GetLightInfo();
    in.modeValues = m_lights.modeValues;
    in.stages = stages;
    in.activeStage = m_profile.GetActiveStage();
    in.system = m_profile.GetMouseSystem();
    in.corrections = corrections;
    // The block is encoded before the request is queued, so the work sends what the profile held
    // at call time even if it changes before the work runs.
    const SettingsBlock block = EncodeSettingsBlock(in);
    Request(
        {RequestKind::Settings}, Shown::AsWork,
        [block, slot = write.slot](transport::CDeviceProtocol& protocol) {
            const int written = WriteSettingsBlock(protocol, block, slot);
            // The profile keeps the change; the window tells the user.
            if (written != transport::rc::kSuccess)
                platform::TraceF("mouse: the settings were not written (%d)", written);
            return written;
        },
        std::move(done));
}

void MouseModel::Commit() {
    SaveProfileData();
    WriteProfileSettings(SettingsWrite{});
}

std::vector<uint8_t> MouseModel::GetMacroList() {
    // The image holds the macros in the order the button table numbers them.
    return MacrosInUse(m_keys, m_buttons, MacroCount());
}

void MouseModel::WriteKeyLayer(int page, CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(done);
        return;
    }
    // The key list, button map and macro count are captured now. Only the info part of the reread
    // tables comes back, and it is stored even when the write failed.
    auto tables = std::make_shared<DeviceTables>(m_tables);
    Request(
        {RequestKind::KeyTables}, Shown::AsWork,
        [tables, keys = m_keys, buttons = m_buttons, macros = MacroCount(),
         page](transport::CDeviceProtocol& protocol) {
            // The key count may have changed since the table was read.
            if (const int info = mouse::ReadDeviceInfo(protocol, *tables);
                info != transport::rc::kSuccess)
                return info;
            // More keys than kMaxKeyCount end the request with kNoAnswer before any table is
            // built.
            if (tables->KeyCount() > kMaxKeyCount) {
                platform::TraceF("mouse: %zu keys do not fit a key table", tables->KeyCount());
                return transport::rc::kNoAnswer;
            }
            const KeyTable table =
                BuildKeyTable(keys, buttons, tables->keyTable, tables->KeyCount(), macros);
            const int written = WriteButtonTable(protocol, table, page);
            if (written != transport::rc::kSuccess)
                platform::TraceF("mouse: the button table was not written (%d)", written);
            return written;
        },
        [this, tables, done = std::move(done)](int code) {
            m_tables.info = tables->info;
            if (done)
                done(code);
        });
}

int MouseModel::WriteMacros(std::span<const uint8_t> numbers, CommandQueue::Done done) {
    const std::filesystem::path folder = UserFolder();
    // With no user folder or no macro numbers nothing is sent, done learns the write was skipped,
    // and 0 is returned.
    if (folder.empty() || numbers.empty()) {
        Skip(done);
        return 0;
    }
    // The capacity the mouse said when it was read.
    const macros::MacroStore::DeviceImage made =
        macros::MacroStore(folder).ImageAt(numbers, m_tables.Limits().macroCapacity);
    // When the store builds no image, its over value goes back to the caller and no request is
    // made.
    if (!made.image)
        return made.over;
    if (!Attached()) {
        NotSent(done);
        return 0;
    }
    auto tables = std::make_shared<DeviceTables>(m_tables);
    Request(
        {RequestKind::Macros}, Shown::AsWork,
        [tables, image = *made.image](transport::CDeviceProtocol& protocol) {
            // A mouse whose capacity shrank since it was read takes none of it.
            if (mouse::ReadDeviceInfo(protocol, *tables) == transport::rc::kSuccess &&
                image.size() > tables->Limits().macroCapacity) {
                platform::TraceF("mouse: the macros no longer fit (%zu bytes)", image.size());
                return transport::rc::kNoAnswer;
            }
            const int written = WriteMacroImage(protocol, image);
            if (written != transport::rc::kSuccess)
                platform::TraceF("mouse: the macros were not written (%d)", written);
            return written;
        },
        [this, tables, done = std::move(done)](int code) {
            m_tables.info = tables->info;
            if (done)
                done(code);
        });
    return 0;
}

// ---- DPI stages ----

void MouseModel::SetDpiStages(const std::vector<profiles::DpiStageRecord>& stages) {
    m_stages = stages;
    m_profile.SetDpiStages(stages);
}

void MouseModel::ExtendStages(size_t count) {
    if (m_stages.size() < count)
        m_stages.resize(count);
}

void MouseModel::SetActiveStage(int stage) {
    // Stages outside 0..kStageControls-1 are ignored, here and in the stage setters below.
    if (stage < 0 || stage >= kStageControls)
        return;
    m_profile.SetActiveStage(stage);
}

void MouseModel::SetStageColour(int stage, uint32_t rgb) {
    if (stage < 0 || stage >= kStageControls)
        return;
    ExtendStages(static_cast<size_t>(stage) + 1);
    profiles::DpiStageRecord& s = m_stages[static_cast<size_t>(stage)];
    // rgb is read as 0xRRGGBB, so 0x12AB34 gives red 0x12, green 0xAB and blue 0x34. Unlike the
    // value and enabled setters, a colour change is committed to the mouse and announced through
    // Changed at once.
    s.red = static_cast<uint8_t>(rgb >> 16);
    s.green = static_cast<uint8_t>(rgb >> 8);
    s.blue = static_cast<uint8_t>(rgb);
    SetDpiStages(m_stages);
    Commit();
    Changed();
}

void MouseModel::SetStageValue(int stage, int value) {
    if (stage < 0 || stage >= kStageControls)
        return;
    ExtendStages(static_cast<size_t>(stage) + 1);
    // Negative values become 0, larger ones keep only their low 16 bits, and only dpiX is set.
    m_stages[static_cast<size_t>(stage)].dpiX = static_cast<uint16_t>(std::max(value, 0));
    SetDpiStages(m_stages);
}

void MouseModel::SetStageEnabled(int stage, bool on) {
    if (stage < 0 || stage >= kStageControls)
        return;
    ExtendStages(static_cast<size_t>(stage) + 1);
    m_stages[static_cast<size_t>(stage)].enabled = on ? 1 : 0;
    SetDpiStages(m_stages);
}

uint32_t MouseModel::GetStageColour(int stage) const {
    // Returns 0 for a stage outside the range or without a record; otherwise it reverses
    // SetStageColour's split.
    if (stage < 0 || stage >= kStageControls || static_cast<size_t>(stage) >= m_stages.size())
        return 0;
    const profiles::DpiStageRecord& s = m_stages[static_cast<size_t>(stage)];
    return static_cast<uint32_t>(s.red) << 16 | static_cast<uint32_t>(s.green) << 8 | s.blue;
}

// ---- The system record ----

void MouseModel::SetMouseSystem(const profiles::MouseSystemRecord& system) {
    m_system = system;
    // The six fields are packed in pairs, the first in the low 16 bits and the second above it:
    // doubleClickTime 500 with pointerSpeed 10 gives 500 | 10 << 16 = 655860.
    m_profile.SetMouseSystem(system.doubleClickTime | system.pointerSpeed << 16,
                             system.pointerPrecision | system.scrollPage << 16,
                             system.wheelLines | system.reportStage << 16);
}

// ---- Status and events ----

std::optional<std::array<uint8_t, 6>> MouseModel::ReadPowerStatus() {
    transport::CDeviceProtocol& protocol = CommandProtocol();
    // The buffer is returned as the six-byte array, so kStatusBytes must be six.
    std::array<uint8_t, kStatusBytes> status{};
    if (mouse::ReadStatus(protocol, status) != transport::rc::kSuccess)
        return std::nullopt;
    // The wireless byte does not come from the mouse's answer: it is 1 when the protocol goes
    // through a receiver and 0 otherwise.
    status[status_byte::kWireless] = protocol.IsReceiver() ? 1 : 0;
    return status;
}

void MouseModel::OnEventUsage(uint16_t usage, EventSlot slot) {
    // The event slot decides how the code is decoded. Refresh events go to the base, presses reach
    // the light renderer as a press with no key position, slot events go to PostEvent, and
    // anything else is dropped.
    const EventLink link = slot == EventSlot::Cable ? EventLink::Cable : EventLink::Receiver;
    const DeviceEvent event = DecodeEventCode(usage, link);
    if (std::holds_alternative<RefreshEvent>(event)) {
        DeviceModel::OnEventUsage(usage, slot);
    } else if (std::holds_alternative<PressEvent>(event)) {
        if (ILightRenderer* renderer = LightRenderer())
            renderer->OnKeyEvent(kAnyKey, kKeyPressed);
    } else if (std::holds_alternative<SlotEvent>(event)) {
        PostEvent(usage, slot);
    }
}

void MouseModel::OnEventCode(uint16_t code, EventSlot slot) {
    const EventLink link = slot == EventSlot::Cable ? EventLink::Cable : EventLink::Receiver;
    const DeviceEvent decoded = DecodeEventCode(code, link);
    const auto* event = std::get_if<SlotEvent>(&decoded);
    // Only a mouse the program talks to reports its slot and stage.
    if (event == nullptr || !Attached())
        return;
    // The slot is always taken. An out-of-range stage is ignored by SetActiveStage, but the
    // profile is still saved, and Changed fires in every case.
    m_slot = event->slot;
    if (event->activeStage) {
        SetActiveStage(*event->activeStage);
        SaveProfileData();
    }
    Changed();
}

// ---- Lighting ----

void MouseModel::PublishPreview() {
    ILightRenderer* renderer = LightRenderer();
    if (renderer == nullptr)
        return;
    // Only the select item, the lighting and the effect steps are filled; everything else keeps
    // its defaults. No restart is requested, because MouseEffects restarts by itself when the
    // select item changes and rewinds its player when the steps differ.
    PreviewSettings settings;
    settings.selectItem = GetLightParams().selectItem;
    settings.light = CurrentLighting();
    settings.effectSteps = m_profile.GetLightEffectList();
    renderer->Publish(std::move(settings), false);
}

}  // namespace devices::mouse
