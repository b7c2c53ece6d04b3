/*
 * Keeps the keyboard's profile, key assignments, lighting state and per-key colours in step with
 * the device. Reads go through ReadKeyboard on the command queue: TakeTables builds the position
 * maps, and TakeRecord decodes the active record into m_state, the light parameters and the
 * profile. Writes encode the profile's lighting and system over m_lastRecord, the last record
 * read. The light thread uses m_streamMaps and m_streamKeyCount under m_streamMutex while
 * TakeTables replaces them, and m_streamsFrames tells it whether frames are streamed.
 */
#include "devices/keyboard/keyboard_model.h"

#include <algorithm>
#include <utility>

#include "macros/macro_store.h"
#include "platform/trace.h"
#include "profiles/profile_paths.h"

namespace devices::keyboard {

namespace {

// Key types that refer to a macro by number. ForgetMissingMacros checks only keys of these types.
bool IsMacroType(uint8_t type) {
    return type == kMacroKeyType || type == kMacroKeyTypeRepeat;
}

}  // namespace

KeyboardModel::KeyboardModel() : DeviceModel(catalog::DeviceKind::Keyboard) {
    // The default profile path is fixed once, from the kind's folder name.
    m_profile.SetDefaultProfilePath(profiles::DefaultProfilePath(Row().folderName));
}

KeyboardModel::~KeyboardModel() {
    // Stopped here, while this class's overrides the threads call still exist.
    StopThreads();
}

// ---- Profile ----

int KeyboardModel::LoadCurrentProfile() {
    ReadCurrentProfile();
    // Keys are copied out before LoadDeviceFiles runs. The system record, the fn flag and the
    // custom colours are taken afterwards, all from the file just read.
    m_keys = m_profile.GetKeyList();
    LoadDeviceFiles();
    m_system = m_profile.GetKeyboardSystem();
    m_fnEdit = m_profile.GetFnKeysetFlag();
    // These are the colours of the profile's current group, sized to GetLightCount.
    m_customColours = m_profile.GetCustomColours(m_profile.GetCustomGroupIndex(), GetLightCount());
    return 1;
}

void KeyboardModel::LoadDefaultProfile() {
    // Unlike LoadCurrentProfile, this does not reload the fn flag or the custom colours.
    m_profile.LoadProfile(m_profile.GetDefaultProfilePath());
    m_keys = m_profile.GetKeyList();
    LoadDeviceFiles();
    m_system = m_profile.GetKeyboardSystem();
    SaveProfileData();
}

int KeyboardModel::LoadDeviceFiles() {
    const profiles::LightModeRecord light = m_profile.GetLightInfo();
    DeviceModel::SetLightParams(light);
    SetAudioLight(m_profile.GetAudioLightInfo());
    // m_state takes the profile's lighting with the profile's select index as its mode. The active
    // slot, the direction and the zone mode keep whatever the last read gave.
    m_state.mode = light.selectItem;
    m_state.brightness = light.brightness;
    m_state.speed = light.speed;
    m_state.multiColour = light.multiColour;
    m_state.red = light.red;
    m_state.green = light.green;
    m_state.blue = light.blue;
    m_state.customGroup = light.customGroup;
    PublishPreview();
    return 1;
}

void KeyboardModel::SetLightParams(const profiles::LightModeRecord& record) {
    // The method works on a copy so the caller's record keeps its red. For example, 0xFF arrives
    // and 0xFE is stored, while any other red passes unchanged.
    profiles::LightModeRecord light = record;
    // The keyboard takes a full red as the end of its colour data.
    if (light.red == 0xFF)
        light.red = 0xFE;
    m_profile.SetLightInfo(light);
    DeviceModel::SetLightParams(light);
}

void KeyboardModel::SetKeyList(const std::vector<profiles::KeyAssignEntry>& keys) {
    // The model and the profile hold the same list. Callers that edit m_keys in place pass it back
    // through here to reach the profile.
    m_keys = keys;
    m_profile.SetKeyList(keys);
}

void KeyboardModel::SetSystemStages(const profiles::KeyboardSystemRecord& system) {
    m_system = system;
    m_profile.SetKeyboardSystem(system);
}

void KeyboardModel::SetFnEditing(bool on) {
    m_fnEdit = on;
    m_profile.SetFnKeysetFlag(on);
}

void KeyboardModel::BuildProfileLists() {
    const std::filesystem::path folder = UserFolder();
    // Without a user folder the name list is empty.
    m_macroNames = folder.empty() ? std::vector<std::string>{} : macros::MacroStore(folder).Names();
    ReadLightLists(m_lights);
}

bool KeyboardModel::ForgetMissingMacros() {
    // The names are rebuilt first so the count compared against is current. The profile is updated
    // only when the base reports a change.
    BuildProfileLists();
    if (!DeviceModel::ForgetMissingMacros(m_keys, m_macroNames.size(), &IsMacroType))
        return false;
    SetKeyList(m_keys);
    return true;
}

void KeyboardModel::SetKeyAssignment(int position, const profiles::KeyAssignEntry& entry) {
    // Positions outside the list are ignored. Nothing is sent to the keyboard here; only the model
    // and the profile change.
    if (position < 0 || static_cast<size_t>(position) >= m_keys.size())
        return;
    m_keys[static_cast<size_t>(position)] = entry;
    SetKeyList(m_keys);
}

void KeyboardModel::SetVoiceSensitivity(uint8_t value) {
    profiles::LightModeRecord light = GetLightParams();
    light.voiceSensitivity = value;
    // This goes through this class's SetLightParams, so the red adjustment and the profile update
    // apply here as well.
    SetLightParams(light);
    SetSynchronised(false);
}

// ---- Reading the keyboard ----

void KeyboardModel::TakeTables(const DeviceTables& tables) {
    // The UI-side maps are built first and then copied under m_streamMutex. BuildLightFrame on the
    // light thread therefore never pairs maps from one read with a key count from another.
    m_tables = tables;
    m_maps = BuildPositionMaps(m_tables.keyMatrix, m_tables.KeyCount(), m_tables.ledTable);
    platform::ScopedLock lock(m_streamMutex);
    m_streamMaps = m_maps;
    m_streamKeyCount = m_tables.KeyCount();
}

void KeyboardModel::ApplyRecordState(const RecordState& read) {
    m_state.activeSlot = read.activeSlot;
    // The host-driven modes come back as the keyboard's marker: the program
    // keeps its own mode then.
    const profiles::LightModeRecord before = GetLightParams();
    // A record with no mode index keeps the mode the program already had.
    m_state.mode = read.modeIndex.value_or(before.selectItem);
    m_state.brightness = read.brightness;
    m_state.speed = read.speed;
    m_state.direction = read.direction;
    m_state.multiColour = read.multiColour;
    m_state.red = read.red;
    m_state.green = read.green;
    m_state.blue = read.blue;
    m_state.zzccMode = read.zzccMode;
    m_state.customGroup = read.customGroup;
    // Built from the previous parameters so that fields the record lacks, such as voice
    // sensitivity, stay as they were.
    profiles::LightModeRecord light = before;
    light.selectItem = m_state.mode;
    light.brightness = m_state.brightness;
    light.speed = m_state.speed;
    light.direction = m_state.direction;
    light.multiColour = m_state.multiColour;
    light.red = m_state.red;
    light.green = m_state.green;
    light.blue = m_state.blue;
    light.zzccLedMode = m_state.zzccMode;
    light.customGroup = m_state.customGroup;
    DeviceModel::SetLightParams(light);
    // Only the three flags that were read change. The other system fields keep the values in
    // m_system.
    m_system.sixKeyFlag = read.sixKey;
    m_system.winLockFlag = read.winLock;
    m_system.winKeyFlag = read.winKey;
    m_profile.SetKeyboardSystem(m_system);
    m_profile.SetLightInfo(light);
    // The keyboard's group is the one whose colours are painted from now on:
    // keeping the last group's would write them into this one.
    if (m_profile.GetCustomGroupIndex() != light.customGroup) {
        m_profile.SetCustomGroupIndex(light.customGroup);
        m_customColours = m_profile.GetCustomColours(light.customGroup, GetLightCount());
    }
    // Everything taken from the keyboard is saved to the profile file and then previewed.
    SaveProfileData();
    PublishPreview();
}

void KeyboardModel::TakeRecord(const std::optional<ActiveRecord>& active) {
    // A read that fails tells nothing about the keyboard: the state and the
    // profile stay as they are instead of taking zeros.
    if (!active) {
        platform::Trace("keyboard: the configuration was not read; the state stays");
        return;
    }
    // The record is kept whole so that later settings writes and slot events start from the
    // keyboard's own bytes.
    m_lastRecord = active->record;
    // Tested on the raw record before ApplyRecordState replaces the light parameters.
    const bool keyboardWaitsForFrames = m_lastRecord[record_offset::kMode] == kHostDrivenModeValue;
    ApplyRecordState(DecodeConfigRecord(m_lastRecord, m_lights.modeValues));
    // In the per-key mode the colours are the keyboard's.
    if (InCustomMode())
        ReadCustomColours();
    // A keyboard left waiting for the host's frames by an earlier session
    // would stay dark while the picture shows the profile's effect: it takes
    // that effect instead.
    const int mode = CurrentModeValue();
    // Example: the raw mode byte is the host-driven marker, but the profile's mode maps to a
    // non-host-driven effect, so the settings are written and the keyboard shows that effect. If
    // the profile's mode is host-driven itself, nothing is written here.
    if (keyboardWaitsForFrames && mode != kHostDrivenModeA && mode != kHostDrivenModeB)
        WriteProfileSettings(SettingsWrite{});
}

void KeyboardModel::ReadKeyboard(RequestKind kind, bool withTables, std::function<void()> then) {
    struct Read {
        DeviceTables tables;
        // Stays kNoAnswer when tables are not asked for, so TakeTables is skipped.
        int tablesRead = transport::rc::kNoAnswer;
        std::optional<ActiveRecord> record;
    };
    auto read = std::make_shared<Read>();
    // A copy of the current tables, so a failed or skipped read leaves m_tables alone.
    read->tables = m_tables;
    Request(
        {kind}, Shown::AsWork,
        [read, withTables](transport::CDeviceProtocol& protocol) {
            if (withTables) {
                read->tablesRead = keyboard::ReadDeviceTables(protocol, read->tables);
                if (read->tablesRead != transport::rc::kSuccess)
                    platform::TraceF("keyboard: the key tables were not read (%d)",
                                     read->tablesRead);
            }
            read->record = ReadActiveRecord(protocol);
            // Only the record decides the returned code. A table failure is traced but not
            // returned.
            return read->record ? transport::rc::kSuccess : transport::rc::kNoAnswer;
        },
        [this, read, then = std::move(then)](int) {
            // The completion ignores the code and relies on what the work stored. TakeRecord
            // handles a missing record itself.
            if (read->tablesRead == transport::rc::kSuccess)
                TakeTables(read->tables);
            TakeRecord(read->record);
            if (then)
                then();
        });
}

void KeyboardModel::SyncFromDevice(std::function<void()> then) {
    // The profile is taken at once; what the keyboard holds follows when it
    // has been read.
    LoadCurrentProfile();
    // Only a full sync reads the tables along with the record; refreshes read the record alone.
    ReadKeyboard(RequestKind::ReadDevice, true, [this, then = std::move(then)] {
        // The lights start again from the state just read, unless the
        // keyboard went away meanwhile.
        if (Attached()) {
            StopLightThread();
            StartLightThread();
        }
        if (then)
            then();
    });
}

void KeyboardModel::RefreshFromDevice(std::function<void()> then) {
    // std::exchange clears the flag that OnEventCode set, so one profile-change event reloads the
    // profile once.
    if (std::exchange(m_resyncWithProfile, false)) {
        LoadCurrentProfile();
        m_profileReloaded = true;
    }
    ReadKeyboard(RequestKind::Refresh, false, std::move(then));
}

// ---- Writing the keyboard ----

void KeyboardModel::WriteProfileSettings(const SettingsWrite& write, CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(done);
        return;
    }
    // Encoded now, on the calling thread. The work gets this record by value.
    const ConfigRecord record =
        EncodeConfigRecord(m_lastRecord, write.firstByte, m_profile.GetLightInfo(),
                           m_profile.GetKeyboardSystem(), m_lights.modeValues);
    Request(
        {RequestKind::Settings}, Shown::AsWork,
        [record, slot = write.slot](transport::CDeviceProtocol& protocol) {
            const int written = WriteRecord(protocol, record, slot);
            if (written != transport::rc::kSuccess)
                platform::TraceF("keyboard: the configuration was not written (%d)", written);
            return written;
        },
        std::move(done));
}

std::vector<uint8_t> KeyboardModel::GetMacroList() {
    const std::filesystem::path folder = UserFolder();
    const size_t macros = folder.empty() ? 0 : macros::MacroStore(folder).Names().size();
    return MacrosInUse(m_keys, m_maps, macros);
}

void KeyboardModel::WriteKeyAssignments(std::vector<profiles::KeyAssignEntry> keys,
                                        CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(done);
        return;
    }
    const std::filesystem::path folder = UserFolder();
    const size_t macros = folder.empty() ? 0 : macros::MacroStore(folder).Names().size();
    auto tables = std::make_shared<DeviceTables>(m_tables);
    // The work receives copies of the tables, keys and maps, so changes made on the UI thread
    // meanwhile do not alter this write.
    Request(
        {RequestKind::KeyTables}, Shown::AsWork,
        [tables, keys = std::move(keys), maps = m_maps,
         macros](transport::CDeviceProtocol& protocol) {
            // The key count may have changed since the tables were read.
            if (const int info = keyboard::ReadDeviceInfo(protocol, *tables);
                info != transport::rc::kSuccess)
                return info;
            // Built with the key count just read on the queue, not the count from the last full
            // read.
            const KeyTables built =
                BuildKeyTables(keys, maps, tables->keyMatrix, tables->KeyCount(), macros);
            const int written = WriteKeyTables(protocol, built);
            if (written != transport::rc::kSuccess)
                platform::TraceF("keyboard: the key tables were not written (%d)", written);
            return written;
        },
        [this, tables, done = std::move(done)](int code) {
            // Only the info part is taken back, whatever the code. The key matrix and the LED
            // table stay as they were read.
            m_tables.info = tables->info;
            if (done)
                done(code);
        });
}

void KeyboardModel::WriteKeyLayer(int /*page*/, CommandQueue::Done done) {
    // The page argument is unused; the whole key list is written.
    WriteKeyAssignments(m_keys, std::move(done));
}

int KeyboardModel::WriteMacros(std::span<const uint8_t> numbers, CommandQueue::Done done) {
    const std::filesystem::path folder = UserFolder();
    // With no folder or no macro numbers, the write is skipped and 0 is returned.
    if (folder.empty() || numbers.empty()) {
        Skip(done);
        return 0;
    }
    // The capacity the keyboard said when it was read.
    const macros::MacroStore::DeviceImage made =
        macros::MacroStore(folder).ImageAt(numbers, m_tables.MacroCapacity());
    // When ImageAt gives no image, made.over is returned and nothing is queued.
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
            // A keyboard whose capacity shrank since it was read takes none of it.
            if (keyboard::ReadDeviceInfo(protocol, *tables) == transport::rc::kSuccess &&
                image.size() > tables->MacroCapacity()) {
                platform::TraceF("keyboard: the macros no longer fit (%zu bytes, room for %zu)",
                                 image.size(), tables->MacroCapacity());
                return transport::rc::kNoAnswer;
            }
            const int written = WriteMacroImage(protocol, image);
            if (written != transport::rc::kSuccess)
                platform::TraceF("keyboard: the macros were not written (%d)", written);
            return written;
        },
        [this, tables, done = std::move(done)](int code) {
            m_tables.info = tables->info;
            if (done)
                done(code);
        });
    // 0 means the macros were queued, skipped or not sent. A non-zero return only ever comes from
    // made.over.
    return 0;
}

// ---- Custom colours ----

bool KeyboardModel::InCustomMode() const {
    const size_t index = GetLightParams().selectItem;
    // An index past the mode list does not count as custom mode.
    return index < m_lights.modeValues.size() && m_lights.modeValues[index] == kCustomPerKeyMode;
}

void KeyboardModel::SelectCustomGroup(int group) {
    // Groups outside [0, kMaxCustomColourGroups) are ignored.
    if (group < 0 || group >= profiles::kMaxCustomColourGroups)
        return;
    const auto value = static_cast<uint8_t>(group);
    profiles::LightModeRecord light = GetLightParams();
    const bool changed = light.customGroup != value || m_state.customGroup != value ||
                         m_profile.GetCustomGroupIndex() != group;
    // m_state takes the group even when nothing else changes. The parameters, the profile and the
    // file change only when one of the three sources differed.
    m_state.customGroup = value;
    if (!changed)
        return;
    light.customGroup = value;
    DeviceModel::SetLightParams(light);
    m_profile.SetLightInfo(light);
    m_profile.SetCustomGroupIndex(group);
    SaveProfileData();
}

void KeyboardModel::WriteColours(uint8_t group, bool scaleByAlpha, CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(done);
        return;
    }
    std::vector<LightColour> lights(m_customColours.size());
    // Each custom colour becomes a LightColour, alpha included, before BuildColourTable lays them
    // out by m_maps and the key count.
    std::transform(m_customColours.begin(), m_customColours.end(), lights.begin(),
                   [](const profiles::CustomColourRecord& c) {
                       return LightColour{c.red, c.green, c.blue, c.alpha};
                   });
    // Built on the calling thread; the work holds its own copy of the table.
    const ColourTable table = BuildColourTable(lights, m_maps, m_tables.KeyCount(), scaleByAlpha);
    Request(
        {RequestKind::CustomColours, group}, Shown::AsWork,
        [table, group](transport::CDeviceProtocol& protocol) {
            const int written = WriteColourPage(protocol, group, table);
            if (written != transport::rc::kSuccess)
                platform::TraceF("keyboard: the custom colours were not written (%d)", written);
            return written;
        },
        std::move(done));
}

void KeyboardModel::WriteCustomColours(CommandQueue::Done done) {
    // Every change of the custom colours ends here; the preview shows them too.
    PublishPreview();
    // Outside the per-key mode nothing is sent, but the preview above has already been updated.
    if (!InCustomMode()) {
        Skip(done);
        return;
    }
    WriteColours(GetLightParams().customGroup, false, std::move(done));
}

void KeyboardModel::WriteCustomColoursScaled(CommandQueue::Done done) {
    // The current group's colours are reloaded from the profile first and then written scaled by
    // alpha. This method does not check the mode.
    const int group = m_profile.GetCustomGroupIndex();
    m_customColours = m_profile.GetCustomColours(group, GetLightCount());
    WriteColours(static_cast<uint8_t>(group), true, std::move(done));
}

void KeyboardModel::ReadCustomColours(CommandQueue::Done done) {
    if (!Attached()) {
        NotSent(done);
        return;
    }
    const uint8_t group = GetLightParams().customGroup;
    // Three bytes per key, with the key count capped at kMaxKeyCount. For example, 104 keys under
    // the cap read 312 bytes.
    const size_t bytes = std::min(m_tables.KeyCount(), kMaxKeyCount) * 3;
    // A whole page buffer is shared by the work and the completion. Only its first `bytes` bytes
    // are used.
    auto page = std::make_shared<std::array<uint8_t, kTableBytes>>();
    Request(
        {RequestKind::CustomColours, group}, Shown::AsWork,
        [page, group, bytes](transport::CDeviceProtocol& protocol) {
            return ReadColourPage(protocol, group, std::span(*page).first(bytes));
        },
        [this, page, group, bytes, done = std::move(done)](int read) {
            if (read == transport::rc::kSuccess) {
                TakeCustomColours(std::span(*page).first(bytes), group);
            } else {
                // What the user painted stays, on screen and in the keyboard.
                platform::TraceF("keyboard: the custom colours were not read (%d); they stay",
                                 read);
            }
            if (done)
                done(read);
        });
}

void KeyboardModel::TakeCustomColours(std::span<const uint8_t> page, uint8_t group) {
    m_customColours.resize(static_cast<size_t>(GetLightCount()));
    // Each light takes its colour from its LED slot, so slot 5 reads bytes 15, 16 and 17. Slots
    // past kMaxLedSlot or past the page's end are skipped, and those lights keep their colours.
    for (size_t i = 0; i < m_customColours.size() && i < kKeyPositions; ++i) {
        const size_t slot = m_maps.ledSlot[i];
        if (slot > kMaxLedSlot || slot * 3 + 2 >= page.size())
            continue;
        m_customColours[i].red = page[slot * 3];
        m_customColours[i].green = page[slot * 3 + 1];
        m_customColours[i].blue = page[slot * 3 + 2];
    }
    // The colours are stored in the profile and read back, so m_customColours takes the profile's
    // form. WriteCustomColours then previews them and writes them in custom mode.
    m_profile.SetCustomColours(m_customColours, group);
    m_customColours = m_profile.GetCustomColours(group, GetLightCount());
    WriteCustomColours();
}

void KeyboardModel::StoreCustomColours() {
    m_profile.SetCustomColours(m_customColours, GetLightParams().customGroup);
    SaveProfileData();
}

void KeyboardModel::PaintCustomKey(int position) {
    // Acts only in custom mode, and only for a position within the light count.
    if (!InCustomMode() || position < 0 || position >= GetLightCount())
        return;
    // The list is resized first, so a shorter list read from the profile still reaches the
    // position.
    m_customColours.resize(static_cast<size_t>(GetLightCount()));
    const profiles::LightModeRecord light = GetLightParams();
    profiles::CustomColourRecord& colour = m_customColours[static_cast<size_t>(position)];
    colour.red = light.red;
    colour.green = light.green;
    colour.blue = light.blue;
    StoreCustomColours();
    WriteCustomColours();
}

void KeyboardModel::FillCustomColours(bool on) {
    // With `on` false, every filled entry becomes a value-initialised colour.
    const profiles::LightModeRecord light = GetLightParams();
    // The keyboard takes a full red as the end of its colour data.
    const profiles::CustomColourRecord colour =
        on ? profiles::CustomColourRecord{light.red == 0xFF ? uint8_t{0xFE} : light.red,
                                          light.green, light.blue, 0}
           : profiles::CustomColourRecord{};
    m_customColours.resize(static_cast<size_t>(GetLightCount()));
    // Only the first kNamedPositions entries are filled; lights beyond them keep their colours.
    const size_t lights =
        std::min(m_customColours.size(), kNamedPositions);  // keys, not spare lights
    for (size_t i = 0; i < lights; ++i) {
        m_customColours[i].red = colour.red;
        m_customColours[i].green = colour.green;
        m_customColours[i].blue = colour.blue;
    }
    WriteCustomColours();
    StoreCustomColours();
}

void KeyboardModel::ReloadCustomGroup() {
    const int group = m_profile.GetCustomGroupIndex();
    // Re-reads the current group from the profile, replacing m_customColours with it before
    // writing.
    m_customColours = m_profile.GetCustomColours(group, GetLightCount());
    WriteCustomColours();
}

// ---- Status and events ----

std::optional<std::array<uint8_t, 6>> KeyboardModel::ReadPowerStatus() {
    transport::CDeviceProtocol& protocol = CommandProtocol();
    // A closed or unlinked protocol gives no status, and no read is tried.
    if (!protocol.IsOpen() || !protocol.CheckLink())
        return std::nullopt;
    std::array<uint8_t, kStatusBytes> status{};
    if (keyboard::ReadStatus(protocol, status) != transport::rc::kSuccess)
        return std::nullopt;
    // Byte 3 is overwritten with whether the link goes through a receiver.
    status[3] = protocol.IsReceiver() ? 1 : 0;  // connected wirelessly
    return status;
}

void KeyboardModel::OnEventUsage(uint16_t usage, EventSlot slot) {
    const DeviceEvent event = DecodeEventCode(usage);
    // A resync with a profile change is posted for the UI thread, and a plain resync goes to the
    // base handler. Slot and key events are posted; any other event is dropped.
    if (const auto* resync = std::get_if<ResyncEvent>(&event)) {
        if (resync->profileChanged) {
            // Acted on by the refresh, on the UI thread.
            PostEvent(usage, slot);
            return;
        }
        DeviceModel::OnEventUsage(usage, slot);
        return;
    }
    if (std::holds_alternative<SlotEvent>(event) || std::holds_alternative<KeyEvent>(event))
        PostEvent(usage, slot);
}

void KeyboardModel::OnEventCode(uint16_t code, EventSlot) {
    const DeviceEvent event = DecodeEventCode(code);
    if (const auto* resync = std::get_if<ResyncEvent>(&event)) {
        if (resync->profileChanged)
            m_resyncWithProfile = true;
        // Every resync asks for a delayed refresh, with or without a profile change.
        RequestRefresh(RefreshDelayMs());
        return;
    }
    if (const auto* slot = std::get_if<SlotEvent>(&event)) {
        // Only a keyboard the program talks to reports its slots.
        if (!Attached())
            return;
        // The active slot, and the sub-state byte when one is given, go into the kept state. The
        // next settings write, encoded over m_lastRecord, carries that byte.
        m_state.activeSlot = slot->activeSlot;
        if (slot->subState)
            m_lastRecord[record_offset::kSubState] = *slot->subState;
        Changed();
        return;
    }
    // Key presses drive the reactive lighting preview.
    if (const auto* key = std::get_if<KeyEvent>(&event)) {
        ILightRenderer* renderer = LightRenderer();
        if (renderer == nullptr)
            return;
        // Searches the position map in order. The first match is reported, and a key with no match
        // is ignored.
        for (size_t position = 0; position < kKeyPositions; ++position) {
            if (m_maps.deviceKey[position] == key->deviceKey) {
                renderer->OnKeyEvent(static_cast<int>(position),
                                     key->pressed ? kKeyPressed : kKeyReleased);
                return;
            }
        }
    }
}

// ---- Lighting preview and live colours ----

int KeyboardModel::CurrentModeValue() const {
    const size_t index = GetLightParams().selectItem;
    // Returns -1 when the select index is past the mode list.
    return index < m_lights.modeValues.size() ? m_lights.modeValues[index] : -1;
}

void KeyboardModel::PublishPreview() {
    const int mode = CurrentModeValue();
    // The host drives the keyboard's lights in these modes; the light thread
    // streams the frames then, whether or not the window is on screen.
    const bool streams = mode == kHostDrivenModeA || mode == kHostDrivenModeB;
    // std::exchange stores the new flag. The thread is woken only when streaming turns on.
    if (streams != m_streamsFrames.exchange(streams) && streams)
        WakeLightThread();
    ILightRenderer* renderer = LightRenderer();
    if (renderer == nullptr)
        return;
    PreviewSettings settings;
    settings.mode = mode;
    settings.light = CurrentLighting();
    // The zone colour the user chose, not the one last read.
    settings.zzccMode = GetLightParams().zzccLedMode;
    settings.audio = m_profile.GetAudioLightInfo();
    // Nothing else sets the host colour: it is the colour the user chose.
    settings.hostColour = settings.light.colour;
    for (size_t i = 0; i < m_customColours.size() && i < settings.customColours.size(); ++i) {
        const profiles::CustomColourRecord& c = m_customColours[i];
        settings.customColours[i] = {c.red, c.green, c.blue};
    }
    settings.effectSteps = m_profile.GetLightEffectList();
    settings.lightList = m_profile.GetLightList();
    renderer->Publish(std::move(settings), false);
}

size_t KeyboardModel::BuildLightFrame(std::span<uint8_t> out) {
    // Takes a snapshot of the renderer's LEDs. The first n entries are split into their three
    // colour parts and their intensity.
    const size_t n = Preview().Snapshot(m_streamLeds);
    for (size_t i = 0; i < n; ++i) {
        const LedColour c = m_streamLeds[i];
        m_streamLights[i] = {LedFirst(c), LedSecond(c), LedThird(c), LedIntensity(c)};
    }
    {
        // The lock covers the maps and the count that TakeTables copies, and it is held only while
        // the table is filled.
        platform::ScopedLock lock(m_streamMutex);
        if (m_streamKeyCount == 0)
            return 0;  // the tables are not read yet: nothing to place the colours by
        FillColourTable(m_streamTable, std::span(m_streamLights).first(n), m_streamMaps,
                        m_streamKeyCount, true);
    }
    // At most out.size() bytes are copied, and the return value is the number copied.
    const size_t size = std::min(m_streamTable.size, out.size());
    std::copy_n(m_streamTable.bytes.begin(), size, out.begin());
    return size;
}

bool KeyboardModel::SendLightFrame(transport::CDeviceProtocol& protocol,
                                   std::span<const uint8_t> frame) {
    // True only for kSuccess.
    return protocol.StreamLightFrame(frame) == transport::rc::kSuccess;
}

}  // namespace devices::keyboard
