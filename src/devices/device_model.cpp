/*
 * Forms the base of a device kind's model. It keeps the settings taken from the kind's row, access
 * to the profile data, the live lighting state and the device's threads. Requests to the device go
 * through m_queue, and event threads reach the UI thread through messages to the loop target that
 * EnsureLoopTarget registers and HandleMessage handles. A light thread runs renderer passes on
 * timer ticks and offers frames to the queue while the device streams; otherwise the picture makes
 * the passes, and m_passLock decides who makes each one. Kinds override the device vocabulary; the
 * base versions only load the profile or report success at once.
 */
#include "devices/device_model.h"

#include <algorithm>
#include <limits>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "profiles/basic_profiledata.h"
#include "profiles/json_file.h"
#include "profiles/light_files.h"
#include "profiles/profile_paths.h"

namespace devices {
namespace {

// Posted by an event thread: start the selector item's refresh timer
// (wParam = delay in milliseconds).
constexpr uint32_t kMsgStartRefreshTimer = platform::kMsgApp + 0x0102;
// Posted by an event thread: an event code for the kind (wParam = the code |
// the event slot << 16).
constexpr uint32_t kMsgEventCode = platform::kMsgApp + 0x0103;

// Light counts come from fixed tables; anything larger is a programming
// error that must not turn into a huge allocation.
constexpr int kMaxLights = 1024;

// The light thread's pace while the command protocol is closed.
constexpr int64_t kClosedIdleUs = 100'000;

// Event usages after which the device is read again.
constexpr uint16_t kUsageRefresh1 = 0x401;
constexpr uint16_t kUsageRefresh2 = 0x402;

}  // namespace

// The frame sender is set here, once, before any frame can be offered, as the queue requires.
DeviceModel::DeviceModel(catalog::DeviceKind kind) : m_kind(kind) {
    m_queue.SetName(Row().folderName);
    m_queue.SetFrameSender(
        [this](transport::CDeviceProtocol& protocol, std::span<const uint8_t> frame) {
            return SendLightFrame(protocol, frame);
        });
}

DeviceModel::~DeviceModel() {
    // Kinds stop the threads in their own destructors, while their overrides
    // still exist; this is the base's own safety net.
    StopThreads();
    // Unregistered only if EnsureLoopTarget ever got a handle from the loop.
    platform::MessageLoop* loop = m_loop.load();
    if (loop != nullptr && m_loopHandle.load() != platform::kNoWindow)
        loop->Unregister(m_loopHandle.load());
}

void DeviceModel::StopThreads() {
    // A request waiting for a silent receiver is released by closing the links.
    m_command.Disconnect();
    m_queue.Stop();
    StopLightThread();
    CloseEventCollection(EventSlot::Cable);
    CloseEventCollection(EventSlot::Receiver);
}

// ---- Set-up

void DeviceModel::Configure(catalog::DeviceKind kind, const catalog::DeviceEntry& identity) {
    // Everything taken from the row is reset here: light records, wireless state, folder, light
    // configuration and option value. The profile name is cleared, and the model registers with
    // the loop if it has one and has not registered yet.
    m_kind = kind;
    const catalog::KindRow& row = Row();
    SetLightCount(row.lightCount);
    SetWirelessCapable(row.wireless);
    m_profileName.clear();
    m_deviceFolder = row.folderName;
    m_lightConfig = row.lightConfiguration;
    SetIdentity(identity);
    SetOptionValue(row.optionValue);
    m_queue.SetName(row.folderName);
    EnsureLoopTarget();
}

void DeviceModel::SetIdentity(const catalog::DeviceEntry& entry) {
    m_identity = entry;
    m_deviceType.store(entry.type);
}

void DeviceModel::SetLightCount(int count) {
    // Counts are clamped: -5 gives no lights and 5000 gives 1024. The records are reset to
    // defaults and the preview is resized to match.
    const size_t n = static_cast<size_t>(std::clamp(count, 0, kMaxLights));
    m_lightRecords.assign(n, profiles::LightModeRecord{});
    m_preview.SetLightCount(n);
}

void DeviceModel::SetWirelessCapable(bool on) {
    m_wirelessCapable.store(on);
    // Turning wireless off also unpauses the power status, since SetPowerStatusPaused will not
    // pause a device without wireless.
    if (!on)
        m_powerPaused.store(false);
    if (m_powerItem != nullptr)
        m_powerItem->SetWirelessCapable(on);
}

void DeviceModel::SetPowerItem(IPowerItem* item) {
    m_powerItem = item;
    if (m_powerItem != nullptr)
        m_powerItem->SetWirelessCapable(IsWirelessCapable());
}

void DeviceModel::SetPowerStatusPaused(bool on) {
    // Pausing is refused for a device without wireless; unpausing is always stored.
    if (on && !IsWirelessCapable())
        return;
    m_powerPaused.store(on);
}

void DeviceModel::SetScreenSize(int width, int height) {
    m_screenWidth = width;
    m_screenHeight = height;
}

void DeviceModel::SetHostLighting(bool on) {
    // Turning host lighting off only stores the flag. The light thread sees it on its next pass
    // through its loop.
    m_hostLighting.store(on);
    if (on)
        WakeLightThread();
    // Only a kind whose row asks for it, connected by its cable type, is told. The request is
    // quiet, so a failure is only traced.
    if (on && Row().tellsHostLighting && GetDeviceType() == Row().cableType) {
        Request(
            {RequestKind::HostLighting}, Shown::Quietly,
            [](transport::CDeviceProtocol& protocol) { return protocol.EnableHostLighting(); },
            [](int rc) {
                if (rc != 1)
                    platform::TraceF("device: host lighting not confirmed by the keyboard (%d)",
                                     rc);
            });
    }
}

void DeviceModel::WakeLightThread() {
    // Taken here, like the first tick, so a clock that moves on before the
    // thread wakes still counts that tick.
    m_lightResumeTickUs.store(platform::NextTickUs(platform::CurrentClock().NowUs()));
    m_lightWake.Set();
}

void DeviceModel::Changed() {
    if (m_observer != nullptr)
        m_observer->OnModelChanged();
}

std::optional<std::string> DeviceModel::TakeUserNotice() {
    // The notice is handed out once: a second call returns nullopt.
    return std::exchange(m_userNotice, std::nullopt);
}

// ---- The device's vocabulary

// NOLINTNEXTLINE(performance-unnecessary-value-param): the kinds' overrides keep it
void DeviceModel::SyncFromDevice(std::function<void()> then) {
    // The base reads nothing from the device; it loads the profile and then calls then on the same
    // thread.
    LoadCurrentProfile();
    if (then)
        then();
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the kinds' overrides keep it
void DeviceModel::RefreshFromDevice(std::function<void()> then) {
    if (then)
        then();
}

void DeviceModel::RefreshPowerStatus() {
    if (!Attached() || IsPowerStatusPaused())
        return;
    // The result is shared between the queue thread, which fills it, and the UI thread, which
    // reads it in done. It is skipped while detached or paused.
    auto status = std::make_shared<std::optional<std::array<uint8_t, 6>>>();
    Request(
        {RequestKind::Status}, Shown::Quietly,
        [this, status](transport::CDeviceProtocol&) {
            *status = ReadPowerStatus();
            // 1 means a status was read; done checks the result itself and ignores the code.
            return *status ? 1 : 0;
        },
        [this, status](int) {
            if (*status && m_powerItem != nullptr)
                m_powerItem->SetStatus(**status);
        });
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the kinds' overrides keep it
void DeviceModel::WriteProfileSettings(const SettingsWrite& /*write*/, CommandQueue::Done done) {
    // The base sends nothing, and done hears success at once on the caller's thread, not through
    // the queue.
    Skip(done);
}

void DeviceModel::Skip(const CommandQueue::Done& done) {
    if (done)
        done(transport::rc::kSuccess);
}

void DeviceModel::NotSent(const CommandQueue::Done& done) {
    // Like Skip, done runs at once, here with kNoAnswer.
    if (done)
        done(transport::rc::kNoAnswer);
}

// ---- Profile data

void DeviceModel::SetOptionValue(int value) {
    m_optionValue = value;
    // Every option change resets the profile's device index to 0.
    if (profiles::CBasicProfiledata* profile = ProfileData())
        profile->SetDeviceIndex(0);
}

std::string DeviceModel::GetProfileName() {
    const profiles::CBasicProfiledata* profile = ProfileData();
    return profile != nullptr ? profile->GetProfilePath().string() : std::string();
}

void DeviceModel::SaveProfileData() {
    profiles::CBasicProfiledata* profile = ProfileData();
    if (profile == nullptr)
        return;
    // A failed save is only traced; callers are not told.
    if (platform::Status saved = profile->Save(); !saved)
        platform::TraceF("%s: the profile was not saved: %s", GetDeviceFolderName().c_str(),
                         saved.error().message.c_str());
}

void DeviceModel::ReadCurrentProfile() {
    profiles::CBasicProfiledata* profile = ProfileData();
    if (profile == nullptr)
        return;
    // Without a file path for the current profile name, the profile loads whatever path it already
    // held.
    if (const std::optional<std::filesystem::path> path =
            profiles::ProfileFilePath(GetDeviceFolderName(), GetCurrentProfileName()))
        profile->SetProfilePath(*path);
    profile->SetLightConfigPath(profiles::LightConfigPath(GetDeviceFolderName()));
    profile->LoadProfile(profile->GetProfilePath());
}

// Only the normal layer is checked. Example: with 3 macros, a key bound to macro 3 or above takes
// its default code but keeps its position; one bound to macro 2 stays as it is.
bool DeviceModel::ForgetMissingMacros(std::vector<profiles::KeyAssignEntry>& keys, size_t macros,
                                      bool (*isMacro)(uint8_t type)) {
    bool changed = false;
    for (profiles::KeyAssignEntry& key : keys) {
        if (isMacro(key.normal.type) && key.normal.param1 >= macros) {
            const uint16_t position = key.normal.position;
            key.normal = key.defaultCode;
            key.normal.position = position;
            changed = true;
        }
    }
    return changed;
}

std::filesystem::path DeviceModel::UserFolder() const {
    // A folder name that fails IsSafeFileName gives an empty path, and DefaultProfilePath does the
    // same.
    if (!platform::IsSafeFileName(m_deviceFolder)) {
        platform::Trace("device: no user folder for device folder name '" + m_deviceFolder + "'");
        return {};
    }
    return profiles::ProfileFolder(m_deviceFolder);
}

std::filesystem::path DeviceModel::DefaultDataFolder() {
    return profiles::DefaultDataFolder();
}

std::filesystem::path DeviceModel::DefaultProfilePath() const {
    if (!platform::IsSafeFileName(m_deviceFolder))
        return {};
    return profiles::DefaultProfilePath(m_deviceFolder);
}

void DeviceModel::ReadLightLists(LightLists& lists) const {
    const int index = Row().fileIndex;
    const Json::Value defaults = profiles::CJsonFile().Read(profiles::DefaultLightListPath());
    // Each part of the lists keeps its previous content when the defaults lack it. The three mode
    // lists are cleared and rebuilt together so their lengths stay equal.
    if (const auto modes = profiles::DefaultLightModes(defaults, index)) {
        lists.modeNames.clear();
        lists.modeVisible.clear();
        lists.modeValues.clear();
        for (const profiles::DefaultLightMode& mode : *modes) {
            lists.modeNames.push_back(mode.name);
            lists.modeVisible.push_back(mode.visible ? 1 : 0);
            lists.modeValues.push_back(mode.value);
        }
    }
    if (auto areas = profiles::LightAreaNames(defaults, index))
        lists.areaNames = std::move(*areas);
    const Json::Value definition =
        profiles::CJsonFile().Read(profiles::LightConfigPath(m_deviceFolder));
    if (auto names = profiles::LightDefinitionNames(definition, index))
        lists.userLightNames = std::move(*names);
}

// ---- Lighting

void DeviceModel::SetLightParams(const profiles::LightModeRecord& record) {
    {
        // GetLightParams copies under the same lock, so a reader never sees a half-written record.
        platform::ScopedLock lock(m_paramsMutex);
        m_lightParams = record;
    }
    PublishPreview();
}

profiles::LightModeRecord DeviceModel::GetLightParams() const {
    platform::ScopedLock lock(m_paramsMutex);
    return m_lightParams;
}

void DeviceModel::SetAudioLight(const profiles::AudioLightRecord& record) {
    m_audioLight = record;
    if (profiles::CBasicProfiledata* profile = ProfileData())
        profile->SetAudioLightInfo(record);
    PublishPreview();
}

PreviewLighting DeviceModel::CurrentLighting() const {
    return LightingOf(GetLightParams());
}

void DeviceModel::OnAudioLevels(std::span<const int32_t> levels) {
    if (m_renderer)
        m_renderer->OnAudioLevels(levels);
}

void DeviceModel::SetAudioBands(std::span<const int32_t> values) {
    if (m_renderer)
        m_renderer->SetAudioBands(values);
}

void DeviceModel::SetLedColour(int index, LedColour rgba) {
    // Negative indices are ignored, and GetLedColour returns 0 for them.
    if (index >= 0)
        m_preview.SetLedColour(static_cast<size_t>(index), rgba);
}

LedColour DeviceModel::GetLedColour(int index) const {
    return index >= 0 ? m_preview.GetLedColour(static_cast<size_t>(index)) : 0;
}

void DeviceModel::SetLightRenderer(std::unique_ptr<ILightRenderer> renderer) {
    {
        // No pass runs half with the old renderer and half with the new.
        platform::ScopedLock lock(m_passLock);
        m_renderer = std::move(renderer);
    }
    PublishPreview();
}

void DeviceModel::MakePassesForPicture() {
    // The picture makes passes only while the light thread runs, the link is open and the device
    // does not stream; while it streams, the light thread makes every pass.
    if (!m_lightThread.Running() || !m_command.IsOpen() || StreamsLightFrames())
        return;
    // The picture never waits for the light thread: a pass under way makes
    // this frame's passes.
    if (!m_passLock.try_lock())
        return;
    MakeDuePasses(platform::CurrentClock().NowUs(), kMostPassesPerFrame);
    m_passLock.unlock();
}

// ---- Light thread

void DeviceModel::StartLightThread() {
    // The first tick is taken here, so a clock that moves on before the thread
    // runs still counts that tick.
    const int64_t firstTick = platform::NextTickUs(platform::CurrentClock().NowUs());
    {
        platform::ScopedLock lock(m_passLock);
        m_nextPassUs = firstTick;
    }
    // A zero wake time until the thread sets its first one.
    m_lightWakeUs.store(0);
    m_lightThread.Start("light", [this](platform::Event& stop) { LightThreadBody(stop); });
}

void DeviceModel::StopLightThread() {
    m_lightThread.Stop();
}

// One timer tick's pass of the renderer.
void DeviceModel::LightPass(int64_t tickUs) {
    // Every tick is counted, including ticks where the synchronised effect or a missing renderer
    // means no pass is made.
    m_lightPasses.fetch_add(1);
    // While the lights follow the synchronised effect, that effect drives them.
    if (IsSynchronised() || !m_renderer)
        return;
    // The renderer gets the tick in milliseconds: a tick at 2,500,000 us is 2500.
    m_renderer->Pass(m_preview, static_cast<uint32_t>(tickUs / 1000));
}

// The caller holds m_passLock. latest is the tick before NextTickUs(now). Example with tick length
// T and most 4: if m_nextPassUs is latest-2T, then 2 < 4 and passes run at latest-2T, latest-T and
// latest. If it is 4T or more behind, no pass runs and m_nextPassUs moves to latest+T.
void DeviceModel::MakeDuePasses(int64_t nowUs, int most) {
    const int64_t latest = platform::NextTickUs(nowUs) - platform::kTimerTickUs;
    if (m_nextPassUs > latest)
        return;
    if ((latest - m_nextPassUs) / platform::kTimerTickUs >= most) {
        m_nextPassUs = latest + platform::kTimerTickUs;  // fell behind: skip, do not burst
        return;
    }
    for (; m_nextPassUs <= latest; m_nextPassUs += platform::kTimerTickUs)
        LightPass(m_nextPassUs);
}

void DeviceModel::LightThreadBody(platform::Event& stop) {
    platform::IClock& clock = platform::CurrentClock();
    int64_t lastBuiltUs = 0;
    int64_t lastOfferedUs = 0;
    bool streaming = false;
    for (;;) {
        // On each change of streaming the queue is told, and the last offered frame is forgotten,
        // so the first frame after the change is always offered.
        if (streaming != StreamsLightFrames()) {
            streaming = !streaming;
            m_queue.SetStreaming(streaming);
            m_offeredFrameSize = 0;
        }
        if (!m_command.IsOpen()) {
            m_lightWakeUs.store(clock.NowUs() + kClosedIdleUs);
            // While the link is closed, the thread checks every 100 ms; a false return means stop
            // was set.
            if (!clock.WaitUntil(m_lightWakeUs.load(), &stop))
                break;
            platform::ScopedLock lock(m_passLock);
            // The next pass is taken from the present, so a reopened link does not replay the
            // closed time.
            m_nextPassUs = platform::NextTickUs(clock.NowUs());
            continue;
        }
        if (!StreamsLightFrames()) {
            // Only the picture wants the lights: it makes their passes as it
            // shows them. Rest until the device takes frames, then go on from
            // the next tick.
            m_lightWakeUs.store(std::numeric_limits<int64_t>::max());
            // Index 0 is the stop event. Any other wake, such as WakeLightThread, goes on.
            if (platform::WaitForAny({&stop, &m_lightWake}, platform::kInfinite) == 0)
                break;
            platform::ScopedLock lock(m_passLock);
            // The larger value is kept, so a resume never moves the pass time backwards.
            m_nextPassUs = std::max(m_nextPassUs, m_lightResumeTickUs.load());
            continue;
        }
        {
            platform::ScopedLock lock(m_passLock);
            // The wake time is read under the lock because the picture may move m_nextPassUs.
            m_lightWakeUs.store(m_nextPassUs);
        }
        if (!clock.WaitUntil(m_lightWakeUs.load(), &stop))
            break;
        const int64_t now = clock.NowUs();
        int64_t tick = 0;
        {
            platform::ScopedLock lock(m_passLock);
            if (m_nextPassUs > now)
                continue;  // the picture made that pass
            tick = m_nextPassUs;
            LightPass(tick);
            m_nextPassUs += platform::kTimerTickUs;
            if (m_nextPassUs <= now)
                m_nextPassUs = platform::NextTickUs(now);  // fell behind: skip, do not burst
        }
        if (!IsSynchronised() && StreamsLightFrames() &&
            tick - lastBuiltUs >= kLightStreamPeriodUs) {
            lastBuiltUs = tick;
            OfferLightFrame(tick, lastOfferedUs);
        }
    }
    m_queue.SetStreaming(false);
    platform::Trace("device: light thread stopped");
}

void DeviceModel::OfferLightFrame(int64_t tickUs, int64_t& lastOfferedUs) {
    const size_t size = BuildLightFrame(m_streamFrame);
    if (size == 0)
        return;
    // The command queue sends it, before anything else waiting there.
    const bool same =
        size == m_offeredFrameSize &&
        std::equal(m_streamFrame.begin(), m_streamFrame.begin() + size, m_offeredFrame.begin());
    // An unchanged frame is offered again only after kLightKeepAliveUs; a changed one is offered
    // at once.
    if (same && tickUs - lastOfferedUs < kLightKeepAliveUs)
        return;
    lastOfferedUs = tickUs;
    std::copy_n(m_streamFrame.begin(), size, m_offeredFrame.begin());
    m_offeredFrameSize = size;
    m_queue.OfferFrame(std::span<const uint8_t>(m_streamFrame.data(), size));
}

// ---- Command queue

void DeviceModel::Request(RequestKey key, Shown shown, CommandQueue::Work work,
                          CommandQueue::Done done) {
    // The model is registered with the loop before the request, if a loop was given.
    EnsureLoopTarget();
    m_queue.Submit(key, shown, std::move(work), std::move(done));
}

bool DeviceModel::IsLinkAlive() {
    // A cabled device always counts as alive; a receiver must be open and answer CheckLink.
    return !m_command.IsReceiver() || (m_command.IsOpen() && m_command.CheckLink());
}

void DeviceModel::CheckLinkSoon() {
    Request(
        {RequestKind::LinkCheck}, Shown::Quietly,
        [this](transport::CDeviceProtocol&) { return IsLinkAlive() ? 1 : 0; },
        [this](int alive) {
            // Only a result of 1 counts as alive; the work returns 0 otherwise.
            if (m_selectorItem != nullptr)
                m_selectorItem->OnLinkChecked(alive == 1);
        });
}

// ---- Event threads

DeviceModel::EventSlot DeviceModel::SlotOfType(catalog::DeviceType type) {
    // Receiver device types use the Receiver slot, and every other type uses the Cable slot.
    return catalog::IsReceiverType(type) ? EventSlot::Receiver : EventSlot::Cable;
}

transport::CHidChannel& DeviceModel::EventChannelOf(EventSlot slot) {
    return m_event.ChannelOf(slot == EventSlot::Receiver ? transport::ConnectionMode::Receiver
                                                         : transport::ConnectionMode::Cable);
}

bool DeviceModel::IsEventCollectionOpen(EventSlot slot) const {
    return m_eventChannels[static_cast<size_t>(slot)].open.load();
}

bool DeviceModel::IsEventThreadRunning(EventSlot slot) const {
    return m_eventChannels[static_cast<size_t>(slot)].thread.Running();
}

void DeviceModel::SetLoop(platform::MessageLoop* loop) {
    // Only the first loop is kept; later calls are ignored even with a different loop.
    if (m_loop.load() != nullptr)
        return;  // given once, with the first window
    m_loop.store(loop);
    m_queue.SetLoop(loop);
}

bool DeviceModel::EnsureLoopTarget() {
    // Registration happens once; later calls return true without asking the loop again.
    if (m_loopHandle.load() != platform::kNoWindow)
        return true;
    platform::MessageLoop* loop = m_loop.load();
    if (loop == nullptr)
        return false;
    m_loopHandle.store(loop->Register(this));
    return m_loopHandle.load() != platform::kNoWindow;
}

bool DeviceModel::OpenEventCollection(std::string_view path, EventSlot slot) {
    EventChannel& channel = m_eventChannels[static_cast<size_t>(slot)];
    // Any thread and channel already in the slot are closed first, so each slot has at most one
    // reader.
    CloseEventCollection(slot);
    EnsureLoopTarget();
    bool opened = false;
    {
        platform::ScopedLock io(m_event.IoLock());
        opened = EventChannelOf(slot).Open(path, transport::HidAccess::Read);
        channel.open.store(opened);
    }
    if (!opened)
        platform::Trace("device: cannot open event collection " + std::string(path));
    // The thread starts even if the open failed; then it only waits to be stopped.
    channel.thread.Start("device events",
                         [this, slot](platform::Event& stop) { EventThreadBody(stop, slot); });
    return opened;
}

void DeviceModel::CloseEventCollection(EventSlot slot) {
    EventChannel& channel = m_eventChannels[static_cast<size_t>(slot)];
    // Nothing to do when the slot neither runs a thread nor holds an open channel.
    if (!channel.thread.Running() && !channel.open.load())
        return;
    // The thread waits in a read without a time-out: closing the channel is
    // what releases it, so the stop request comes first and the close second.
    channel.thread.RequestStop();
    {
        platform::ScopedLock io(m_event.IoLock());
        channel.open.store(false);
        EventChannelOf(slot).Close();
    }
    channel.thread.Join();
}

void DeviceModel::EventThreadBody(platform::Event& stop, EventSlot slot) {
    EventChannel& state = m_eventChannels[static_cast<size_t>(slot)];
    transport::CHidChannel& channel = EventChannelOf(slot);
    std::array<uint8_t, 64> report{};
    while (!stop.IsSet()) {
        if (!state.open.load()) {
            // Nothing to read: wait to be stopped.
            stop.Wait();
            break;
        }
        size_t length = 0;
        // A failed read waits up to 100 ms or until stopped, then checks the state again.
        if (!channel.Read(report, length, platform::kInfinite)) {
            // Closed (stop follows) or the device went away: do not spin on it.
            stop.Wait(platform::Millis(100));
            continue;
        }
        // Decoding reads the channel's report items, which closing the channel
        // clears: decode under the lock the close takes, on a channel still open.
        uint16_t usage = 0;
        {
            platform::ScopedLock io(m_event.IoLock());
            if (!state.open.load() || !channel.UnpackInputReport({report.data(), length}))
                continue;
            const std::span<const uint16_t> usages = channel.FirstInputUsageList();
            // Only the first usage of a report counts, and 0 means none.
            usage = usages.empty() ? 0 : usages.front();
        }
        if (usage != 0)
            OnEventUsage(usage, slot);
    }
    platform::Trace("device: event thread stopped");
}

void DeviceModel::OnEventUsage(uint16_t usage, EventSlot) {
    // Only these two usages lead anywhere here; the slot is not used.
    if (usage == kUsageRefresh1 || usage == kUsageRefresh2) {
        platform::TraceF("device: event 0x%X, reading the device again", usage);
        RequestRefresh(RefreshDelayMs());
    }
}

void DeviceModel::RequestRefresh(uint32_t delayMs) {
    // Sent through the loop, so the selector item's RefreshSoon runs on the UI thread.
    PostToLoop(kMsgStartRefreshTimer, delayMs);
}

void DeviceModel::PostEvent(uint16_t code, EventSlot slot) {
    // Example: code 0x1234 from slot value 1 gives 0x11234. HandleMessage takes the low 16 bits
    // and bit 16 only.
    PostToLoop(kMsgEventCode, code | static_cast<uintptr_t>(slot) << 16);
}

void DeviceModel::PostToLoop(uint32_t msg, uintptr_t wParam) {
    platform::MessageLoop* loop = m_loop.load();
    const platform::WindowHandle handle = m_loopHandle.load();
    // Without a loop or a registered handle, the message is dropped.
    if (loop != nullptr && handle != platform::kNoWindow)
        loop->Post(handle, msg, wParam);
}

intptr_t DeviceModel::HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t) {
    if (msg == kMsgStartRefreshTimer) {
        if (m_selectorItem != nullptr)
            m_selectorItem->RefreshSoon(static_cast<uint32_t>(wParam));
        // Returns 1 for the two messages handled here and 0 for any other.
        return 1;
    }
    if (msg == kMsgEventCode) {
        OnEventCode(static_cast<uint16_t>(wParam & 0xFFFF),
                    static_cast<EventSlot>((wParam >> 16) & 1));
        return 1;
    }
    return 0;
}

}  // namespace devices
