#include "devices/norvalis_usb_device.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "controls/device_picture.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "profiles/basic_profiledata.h"
#include "profiles/json_file.h"
#include "profiles/light_files.h"
#include "profiles/profile_paths.h"
#include "ui/builder.h"
#include "ui/paint_manager.h"

namespace devices {
namespace {

// Posted by an event thread: start the selector item's refresh timer
// (wParam = delay in milliseconds).
constexpr uint32_t kMsgStartRefreshTimer = platform::kMsgApp + 0x0102;

// Light count and key count come from fixed tables; anything larger is a
// programming error that must not turn into a huge allocation.
constexpr int kMaxButtons = 1024;

// The light thread's pace while the command protocol is closed.
constexpr int64_t kClosedIdleUs = 100'000;

// Event usages after which the device is read again.
constexpr uint16_t kUsageRefresh1 = 0x401;
constexpr uint16_t kUsageRefresh2 = 0x402;

// Splits "prefix_number" at the last '_'; the number must be all decimal digits.
struct NumberedName {
    std::string_view prefix;  // up to and including the '_'
    int number = -1;
};

std::optional<NumberedName> SplitNumbered(std::string_view name) {
    const size_t underscore = name.rfind('_');
    if (underscore == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = name.substr(underscore + 1);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return NumberedName{name.substr(0, underscore + 1), number};
}

int ClampCount(int count) {
    return std::clamp(count, 0, kMaxButtons);
}

}  // namespace

CNorvalisUSBDevice::CNorvalisUSBDevice() {
    m_queue.SetFrameSender(
        [this](transport::CDeviceProtocol& protocol, std::span<const uint8_t> frame) {
            return SendLightFrame(protocol, frame);
        });
}

CNorvalisUSBDevice::~CNorvalisUSBDevice() {
    // Device classes stop their threads in their own destructors, while their
    // overrides still exist; this is the base's own safety net. Closing the
    // links releases a request still waiting for an answer.
    StopCommandQueue();
    StopLightThread();
    CloseEventCollection(EventSlot::Cable);
    CloseEventCollection(EventSlot::Receiver);
    platform::MessageLoop* loop = m_loop.load();
    if (loop != nullptr && m_loopHandle.load() != platform::kNoWindow)
        loop->Unregister(m_loopHandle.load());
}

// ---- Picture

void CNorvalisUSBDevice::InitDevicePage() {
    ScanPicture();
}

void CNorvalisUSBDevice::ScanPicture() {
    if (m_layoutFile.empty()) {
        SetKeyCount(0);
        SetLightCount(0);
        return;
    }
    std::fill(m_keyButtons.begin(), m_keyButtons.end(), nullptr);
    std::fill(m_lightButtons.begin(), m_lightButtons.end(), nullptr);
    m_picturePanel = nullptr;
    for (int i = 0; i < GetChildCount(); ++i) {
        if (GetChildAt(i)->GetClass() == ui::kSelectPanelClass) {
            m_picturePanel = GetChildAt(i);
            break;
        }
    }
    if (m_picturePanel == nullptr) {
        // Pages usually wrap the picture in a layout of their own.
        m_picturePanel = ui::FindInTree(
            this, [](ui::CControlUI* c) { return c->GetClass() == ui::kSelectPanelClass; });
    }
    if (m_picturePanel == nullptr)
        return;
    for (int i = 0; i < m_picturePanel->GetChildCount(); ++i) {
        auto* button = dynamic_cast<ui::CDeviceKeyButtonUI*>(m_picturePanel->GetChildAt(i));
        if (button == nullptr)
            continue;
        if (auto key = SplitNumbered(button->GetName());
            key && ui::EqualsNoCase(key->prefix, "key_") && key->number < GetKeyCount()) {
            m_keyButtons[static_cast<size_t>(key->number)] = button;
        }
        if (auto light = SplitNumbered(button->GetUserData());
            light && ui::EqualsNoCase(light->prefix, "light_") && light->number < GetLightCount()) {
            m_lightButtons[static_cast<size_t>(light->number)] = button;
            button->SetKeyLight(0xFFFFFF, 255, true);
        }
    }
}

ui::CDeviceKeyButtonUI* CNorvalisUSBDevice::GetKeyButton(int index) const {
    if (index < 0 || index >= GetKeyCount())
        return nullptr;
    return m_keyButtons[static_cast<size_t>(index)];
}

ui::CDeviceKeyButtonUI* CNorvalisUSBDevice::GetLightButton(int index) const {
    if (index < 0 || index >= GetLightCount())
        return nullptr;
    return m_lightButtons[static_cast<size_t>(index)];
}

// ---- Configuration

DevicePageSetup DevicePageSetup::ForKind(const catalog::KindRow& row) {
    DevicePageSetup setup;
    setup.kind = row.kind;
    setup.layoutFile = row.pageLayout;
    setup.keyCount = row.keyCount;
    setup.lightCount = row.lightCount;
    setup.wireless = row.wireless;
    setup.fourth = row.fourth;
    setup.folderName = row.folderName;
    setup.optionValue = row.optionValue;
    setup.lightConfiguration = row.lightConfiguration;
    setup.eventRefreshDelayMs = row.eventRefreshDelayMs;
    return setup;
}

void CNorvalisUSBDevice::Configure(const DevicePageSetup& setup) {
    m_kind = setup.kind;
    m_layoutFile = setup.layoutFile;
    m_mainWindow = setup.mainWindow;
    SetKeyCount(setup.keyCount);
    SetLightCount(setup.lightCount);
    m_selectorIndex = static_cast<int>(catalog::KindIndex(setup.kind));
    SetWirelessCapable(setup.wireless);
    m_profileName.clear();
    m_deviceFolder = setup.folderName;
    SetPowerItem(setup.powerItem);
    SetIdentity(setup.identity);
    SetOptionValue(setup.optionValue);
    m_lightConfig = setup.lightConfiguration;
    m_refreshDelayMs = setup.eventRefreshDelayMs;
    m_queue.SetName(catalog::Kind(setup.kind).folderName);
    EnsureLoopTarget();
    InitDevicePage();
}

void CNorvalisUSBDevice::SetLightRenderer(std::unique_ptr<ILightRenderer> renderer) {
    {
        // No pass runs half with the old renderer and half with the new.
        std::lock_guard lock(m_passLock);
        m_renderer = std::move(renderer);
    }
    PublishPreview();
}

void CNorvalisUSBDevice::SetKeyCount(int count) {
    m_keyButtons.assign(static_cast<size_t>(ClampCount(count)), nullptr);
}

void CNorvalisUSBDevice::SetLightCount(int count) {
    const size_t n = static_cast<size_t>(ClampCount(count));
    m_lightButtons.assign(n, nullptr);
    m_lightRecords.assign(n, profiles::LightModeRecord{});
    m_preview.SetLightCount(n);
    m_presentLeds.assign(n, 0);
    m_presentedFrameSize = 0;
}

void CNorvalisUSBDevice::SetWirelessCapable(bool on) {
    m_wirelessCapable.store(on);
    if (!on)
        m_powerPaused.store(false);
    if (auto* power = dynamic_cast<IPowerItem*>(m_powerItem))
        power->SetWirelessCapable(on);
}

void CNorvalisUSBDevice::SetPowerItem(ui::CControlUI* item) {
    m_powerItem = item;
    if (auto* power = dynamic_cast<IPowerItem*>(m_powerItem))
        power->SetWirelessCapable(IsWirelessCapable());
}

void CNorvalisUSBDevice::SetIdentity(const catalog::DeviceEntry& entry) {
    m_identity = entry;
    m_deviceType.store(entry.type);
}

void CNorvalisUSBDevice::SetPowerStatusPaused(bool on) {
    if (on && !IsWirelessCapable())
        return;
    m_powerPaused.store(on);
}

void CNorvalisUSBDevice::SetHostLighting(bool on) {
    m_hostLighting.store(on);
    if (on)
        WakeLightThread();
    if (on && GetDeviceType() == catalog::DeviceType::KeyboardCable) {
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

void CNorvalisUSBDevice::WakeLightThread() {
    // Taken here, like the first tick, so a clock that moves on before the
    // thread wakes still counts that tick.
    m_lightResumeTickUs.store(platform::NextTickUs(platform::CurrentClock().NowUs()));
    m_lightWake.Set();
}

// ---- Profile data

void CNorvalisUSBDevice::SetOptionValue(int value) {
    m_optionValue = value;
    if (profiles::CBasicProfiledata* profile = ProfileData())
        profile->SetDeviceIndex(0);
}

void CNorvalisUSBDevice::SaveProfileFiles() {
    profiles::CBasicProfiledata* profile = ProfileData();
    if (profile == nullptr)
        return;
    if (const std::optional<std::filesystem::path> path =
            profiles::ProfileFilePath(GetDeviceFolderName(), GetCurrentProfileName()))
        profile->SetProfilePath(*path);
    profile->SetLightConfigPath(profiles::LightConfigPath(GetDeviceFolderName()));
}

std::string CNorvalisUSBDevice::GetProfileName() {
    const profiles::CBasicProfiledata* profile = ProfileData();
    return profile != nullptr ? profile->GetProfilePath().string() : std::string();
}

void CNorvalisUSBDevice::SaveProfileData() {
    profiles::CBasicProfiledata* profile = ProfileData();
    if (profile == nullptr)
        return;
    if (platform::Status saved = profile->Save(); !saved)
        platform::TraceF("%s: the profile was not saved: %s", GetDeviceFolderName().c_str(),
                         saved.error().message.c_str());
}

void CNorvalisUSBDevice::ReadCurrentProfile() {
    SaveProfileFiles();
    if (profiles::CBasicProfiledata* profile = ProfileData())
        profile->LoadProfile(profile->GetProfilePath());
}

bool CNorvalisUSBDevice::ForgetMissingMacros(std::vector<profiles::KeyAssignEntry>& keys,
                                             size_t macros, bool (*isMacro)(uint8_t type)) {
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

void CNorvalisUSBDevice::SetWindowShown(bool on) {
    m_windowShown.store(on);
}

void CNorvalisUSBDevice::SetPageShown(bool on) {
    m_pageShown.store(on);
}

void CNorvalisUSBDevice::OnAudioLevels(std::span<const int32_t> levels) {
    if (m_renderer)
        m_renderer->OnAudioLevels(levels);
}

void CNorvalisUSBDevice::SetAudioBands(std::span<const int32_t> values) {
    if (m_renderer)
        m_renderer->SetAudioBands(values);
}

// ---- Lighting parameters

void CNorvalisUSBDevice::SetLightParams(const profiles::LightModeRecord& record) {
    std::lock_guard lock(m_paramsMutex);
    m_lightParams = record;
}

profiles::LightModeRecord CNorvalisUSBDevice::GetLightParams() const {
    std::lock_guard lock(m_paramsMutex);
    return m_lightParams;
}

void CNorvalisUSBDevice::ReadLightLists(LightLists& lists) const {
    const int index = catalog::Kind(m_kind).fileIndex;
    const Json::Value defaults = profiles::CJsonFile().Read(profiles::DefaultLightListPath());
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

PreviewLighting CNorvalisUSBDevice::CurrentLighting() const {
    return LightingOf(GetLightParams());
}

void CNorvalisUSBDevice::SetAudioLight(const profiles::AudioLightRecord& record) {
    m_audioLight = record;
    if (m_lightingPanel != nullptr)
        m_lightingPanel->SetAudioLightInfo(record);
}

profiles::AudioLightRecord CNorvalisUSBDevice::GetAudioLight(TakeButtonColour take) {
    if (m_lightingPanel != nullptr)
        m_audioLight = m_lightingPanel->GetAudioLightInfo(take == TakeButtonColour::Yes);
    return m_audioLight;
}

// ---- Preview

void CNorvalisUSBDevice::SetLedColour(int index, LedColour rgba) {
    if (index >= 0)
        m_preview.SetLedColour(static_cast<size_t>(index), rgba);
}

LedColour CNorvalisUSBDevice::GetLedColour(int index) const {
    return index >= 0 ? m_preview.GetLedColour(static_cast<size_t>(index)) : 0;
}

void CNorvalisUSBDevice::PresentFrame() {
    if (!IsHostLighting())
        return;
    // The passes due since the last frame, unless the light thread makes them
    // for a device taking the frames (or is in the middle of one).
    if (m_lightThread.Running() && m_command.IsOpen() && !StreamsLightFrames()) {
        std::unique_lock lock(m_passLock, std::try_to_lock);
        if (lock.owns_lock())
            MakeDuePasses(platform::CurrentClock().NowUs(), kMostPassesPerFrame);
    }
    // The picture shows the lights only beside the lighting controls; on the
    // other pages the keys stand dark, so their captions read well.
    const bool shown = m_functionPage == FunctionPage::Lighting;
    const size_t n = m_preview.Snapshot(m_presentLeds);
    for (size_t i = 0; i < n && i < m_lightButtons.size(); ++i) {
        ui::CDeviceKeyButtonUI* button = m_lightButtons[i];
        if (button == nullptr || !button->IsVisible())
            continue;
        const uint32_t colour = shown ? LightPreviewEngine::ButtonColour(m_presentLeds[i]) : 0;
        button->SetKeyLight(colour & 0x00FFFFFFu, shown ? LedIntensity(m_presentLeds[i]) : 0, true);
    }
    m_presentedFrameSize = m_preview.BuildFrame(m_presentedFrame);
}

void CNorvalisUSBDevice::SetLightMap(const std::map<int, int>& map) {
    std::lock_guard lock(m_lightListLock);
    m_lightMap = map;
}

// ---- Function pages

ui::CTabLayoutUI* CNorvalisUSBDevice::FunctionSwitch() {
    if (m_functionSwitch == nullptr)
        m_functionSwitch = dynamic_cast<ui::CTabLayoutUI*>(ui::FindInTree(
            this, [](ui::CControlUI* c) { return c->GetName() == "device_function_switch"; }));
    return m_functionSwitch;
}

ui::CTabLayoutUI* CNorvalisUSBDevice::KeyFunctionSwitch() {
    if (m_keyFunctionSwitch == nullptr)
        m_keyFunctionSwitch = dynamic_cast<ui::CTabLayoutUI*>(ui::FindInTree(
            this, [](ui::CControlUI* c) { return c->GetName() == "device_key_function_switch"; }));
    return m_keyFunctionSwitch;
}

void CNorvalisUSBDevice::SetFunctionPage(FunctionPage page) {
    m_functionPage = page;
    ui::CTabLayoutUI* function = FunctionSwitch();
    ui::CTabLayoutUI* keyFunction = KeyFunctionSwitch();
    if (function == nullptr || keyFunction == nullptr)
        return;
    // The system page has a panel of its own on the keyboard and mouse by
    // cable; elsewhere it shares the key panel's third page.
    const catalog::DeviceType device = GetDeviceType();
    const bool ownSystemPanel =
        device == catalog::DeviceType::KeyboardCable || device == catalog::DeviceType::MouseCable;
    switch (page) {
        case FunctionPage::Macros:
        case FunctionPage::Surround:
            function->SelectItem(1);
            return;
        case FunctionPage::Cursor:
            function->SelectItem(2);
            return;
        case FunctionPage::System:
            if (ownSystemPanel) {
                function->SelectItem(3);
                return;
            }
            break;
        default:
            break;
    }
    function->SelectItem(0);
    int keyPage = 0;
    if (page == FunctionPage::Keys || page == FunctionPage::Voice)
        keyPage = 1;
    else if (page == FunctionPage::System || page == FunctionPage::Magic)
        keyPage = 2;
    keyFunction->SelectItem(keyPage);
}

// ---- Folders

std::filesystem::path CNorvalisUSBDevice::UserFolder() const {
    if (!platform::IsSafeFileName(m_deviceFolder)) {
        platform::Trace("device: no user folder for device folder name '" + m_deviceFolder + "'");
        return {};
    }
    return profiles::ProfileFolder(m_deviceFolder);
}

const std::vector<profiles::KeyAssignEntry>& CNorvalisUSBDevice::GetKeyList() const {
    static const std::vector<profiles::KeyAssignEntry> kNoKeys;
    return kNoKeys;
}

std::filesystem::path CNorvalisUSBDevice::DefaultDataFolder() {
    return profiles::DefaultDataFolder();
}

std::filesystem::path CNorvalisUSBDevice::DefaultProfilePath() const {
    if (!platform::IsSafeFileName(m_deviceFolder))
        return {};
    return profiles::DefaultProfilePath(m_deviceFolder);
}

// ---- Light thread

void CNorvalisUSBDevice::StartLightThread() {
    // The first tick is taken here, so a clock that moves on before the thread
    // runs still counts that tick.
    const int64_t firstTick = platform::NextTickUs(platform::CurrentClock().NowUs());
    {
        std::lock_guard lock(m_passLock);
        m_nextPassUs = firstTick;
    }
    m_lightWakeUs.store(0);
    m_lightThread.Start("light", [this](platform::Event& stop) { LightThreadBody(stop); });
}

void CNorvalisUSBDevice::StopLightThread() {
    m_lightThread.Stop();
}

// One timer tick's pass of the renderer.
void CNorvalisUSBDevice::LightPass(int64_t tickUs) {
    m_lightPasses.fetch_add(1);
    // While the lights follow the synchronised effect, that effect drives them.
    if (IsSynchronised() || !m_renderer)
        return;
    m_renderer->Pass(m_preview, static_cast<uint32_t>(tickUs / 1000));
}

void CNorvalisUSBDevice::MakeDuePasses(int64_t nowUs, int most) {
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

void CNorvalisUSBDevice::LightThreadBody(platform::Event& stop) {
    platform::IClock& clock = platform::CurrentClock();
    int64_t lastBuiltUs = 0;
    int64_t lastOfferedUs = 0;
    bool streaming = false;
    for (;;) {
        if (streaming != StreamsLightFrames()) {
            streaming = !streaming;
            m_queue.SetStreaming(streaming);
            m_offeredFrameSize = 0;
        }
        if (!m_command.IsOpen()) {
            m_lightWakeUs.store(clock.NowUs() + kClosedIdleUs);
            if (!clock.WaitUntil(m_lightWakeUs.load(), &stop))
                break;
            std::lock_guard lock(m_passLock);
            m_nextPassUs = platform::NextTickUs(clock.NowUs());
            continue;
        }
        if (!StreamsLightFrames()) {
            // Only the picture wants the lights: it makes their passes as it
            // shows them. Rest until the device takes frames, then go on from
            // the next tick.
            m_lightWakeUs.store(std::numeric_limits<int64_t>::max());
            if (platform::WaitForAny({&stop, &m_lightWake}, platform::kInfinite) == 0)
                break;
            std::lock_guard lock(m_passLock);
            m_nextPassUs = std::max(m_nextPassUs, m_lightResumeTickUs.load());
            continue;
        }
        {
            std::lock_guard lock(m_passLock);
            m_lightWakeUs.store(m_nextPassUs);
        }
        if (!clock.WaitUntil(m_lightWakeUs.load(), &stop))
            break;
        const int64_t now = clock.NowUs();
        int64_t tick = 0;
        {
            std::lock_guard lock(m_passLock);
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

void CNorvalisUSBDevice::OfferLightFrame(int64_t tickUs, int64_t& lastOfferedUs) {
    const size_t size = BuildLightFrame(m_streamFrame);
    if (size == 0)
        return;
    // The command queue sends it, before anything else waiting there.
    const bool same =
        size == m_offeredFrameSize &&
        std::equal(m_streamFrame.begin(), m_streamFrame.begin() + size, m_offeredFrame.begin());
    if (same && tickUs - lastOfferedUs < kLightKeepAliveUs)
        return;
    lastOfferedUs = tickUs;
    std::copy_n(m_streamFrame.begin(), size, m_offeredFrame.begin());
    m_offeredFrameSize = size;
    m_queue.OfferFrame(std::span<const uint8_t>(m_streamFrame.data(), size));
}

// ---- Command queue

void CNorvalisUSBDevice::Request(RequestKey key, Shown shown, CommandQueue::Work work,
                                 CommandQueue::Done done) {
    EnsureLoopTarget();
    m_queue.Submit(key, shown, std::move(work), std::move(done));
}

void CNorvalisUSBDevice::Skip(CommandQueue::Done done) {
    if (done)
        done(transport::rc::kSuccess);
}

void CNorvalisUSBDevice::NotSent(CommandQueue::Done done) {
    if (done)
        done(transport::rc::kNoAnswer);
}

void CNorvalisUSBDevice::CheckLinkSoon() {
    Request(
        {RequestKind::LinkCheck}, Shown::Quietly,
        [this](transport::CDeviceProtocol&) { return IsLinkAlive() ? 1 : 0; },
        [this](int alive) {
            if (auto* item = dynamic_cast<ISelectorItem*>(m_selectorItem))
                item->OnLinkChecked(alive == 1);
        });
}

void CNorvalisUSBDevice::PollStatusSoon() {
    auto status = std::make_shared<std::optional<std::array<uint8_t, 6>>>();
    Request(
        {RequestKind::Status}, Shown::Quietly,
        [this, status](transport::CDeviceProtocol&) {
            *status = ReadPowerStatus();
            return *status ? 1 : 0;
        },
        [this, status](int) {
            if (*status)
                OnPowerStatus(**status);
        });
}

void CNorvalisUSBDevice::StopCommandQueue() {
    // A request waiting for a silent receiver is released by closing the links.
    m_command.Disconnect();
    m_queue.Stop();
}

// ---- Event threads

CNorvalisUSBDevice::EventSlot CNorvalisUSBDevice::SlotOfType(catalog::DeviceType type) {
    return catalog::IsReceiverType(type) ? EventSlot::Receiver : EventSlot::Cable;
}

transport::CHidChannel& CNorvalisUSBDevice::EventChannelOf(EventSlot slot) {
    return m_event.ChannelOf(slot == EventSlot::Receiver ? transport::ConnectionMode::Receiver
                                                         : transport::ConnectionMode::Cable);
}

bool CNorvalisUSBDevice::IsEventCollectionOpen(EventSlot slot) const {
    return m_eventChannels[static_cast<size_t>(slot)].open.load();
}

bool CNorvalisUSBDevice::IsEventThreadRunning(EventSlot slot) const {
    return m_eventChannels[static_cast<size_t>(slot)].thread.Running();
}

bool CNorvalisUSBDevice::EnsureLoopTarget() {
    if (m_loopHandle.load() != platform::kNoWindow)
        return true;
    platform::MessageLoop* loop = ui::CPaintManagerUI::GetMessageLoop();
    if (loop == nullptr)
        return false;
    m_loop.store(loop);
    m_queue.SetLoop(loop);
    m_loopHandle.store(loop->Register(this));
    return m_loopHandle.load() != platform::kNoWindow;
}

bool CNorvalisUSBDevice::OpenEventCollection(std::string_view path, EventSlot slot) {
    EventChannel& channel = m_eventChannels[static_cast<size_t>(slot)];
    CloseEventCollection(slot);
    EnsureLoopTarget();
    bool opened = false;
    {
        std::lock_guard io(m_event.IoLock());
        opened = EventChannelOf(slot).Open(path, transport::HidAccess::Read);
        channel.open.store(opened);
    }
    if (!opened)
        platform::Trace("device: cannot open event collection " + std::string(path));
    channel.thread.Start("device events",
                         [this, slot](platform::Event& stop) { EventThreadBody(stop, slot); });
    return opened;
}

void CNorvalisUSBDevice::CloseEventCollection(EventSlot slot) {
    EventChannel& channel = m_eventChannels[static_cast<size_t>(slot)];
    if (!channel.thread.Running() && !channel.open.load())
        return;
    // The thread waits in a read without a time-out: closing the channel is
    // what releases it, so the stop request comes first and the close second.
    channel.thread.RequestStop();
    {
        std::lock_guard io(m_event.IoLock());
        channel.open.store(false);
        EventChannelOf(slot).Close();
    }
    channel.thread.Join();
}

void CNorvalisUSBDevice::EventThreadBody(platform::Event& stop, EventSlot slot) {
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
        if (!channel.Read(report, length, platform::kInfinite)) {
            // Closed (stop follows) or the device went away: do not spin on it.
            stop.Wait(platform::Millis(100));
            continue;
        }
        // Decoding reads the channel's report items, which closing the channel
        // clears: decode under the lock the close takes, on a channel still open.
        uint16_t usage = 0;
        {
            std::lock_guard io(m_event.IoLock());
            if (!state.open.load() || !channel.UnpackInputReport({report.data(), length}))
                continue;
            const std::span<const uint16_t> usages = channel.FirstInputUsageList();
            usage = usages.empty() ? 0 : usages.front();
        }
        if (usage != 0)
            OnEventUsage(usage, slot);
    }
    platform::Trace("device: event thread stopped");
}

void CNorvalisUSBDevice::OnEventUsage(uint16_t usage, EventSlot) {
    if (usage == kUsageRefresh1 || usage == kUsageRefresh2) {
        platform::TraceF("device: event 0x%X, reading the device again", usage);
        RequestRefresh(RefreshDelayMs());
    }
}

void CNorvalisUSBDevice::RequestRefresh(uint32_t delayMs) {
    PostToLoop(kMsgStartRefreshTimer, delayMs);
}

void CNorvalisUSBDevice::PostToLoop(uint32_t msg, uintptr_t wParam) {
    platform::MessageLoop* loop = m_loop.load();
    const platform::WindowHandle handle = m_loopHandle.load();
    if (loop != nullptr && handle != platform::kNoWindow)
        loop->Post(handle, msg, wParam);
}

intptr_t CNorvalisUSBDevice::HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t) {
    if (msg == kMsgStartRefreshTimer) {
        if (auto* item = dynamic_cast<ISelectorItem*>(m_selectorItem))
            item->RefreshSoon(static_cast<uint32_t>(wParam));
        return 1;
    }
    return 0;
}

// ---- Notifications

void CNorvalisUSBDevice::Notify(ui::TNotifyUI& msg) {
    if (msg.pSender == nullptr)
        return;
    if (msg.pSender == this || IsAncestorOf(msg.pSender))
        NotifyPump(msg);
}

// ---- Registration

namespace {

constexpr std::array<ui::ControlClass, 1> kDeviceClasses = {{
    {kDeviceFactoryName, kDeviceClass, &ui::CreateControlOf<CNorvalisUSBDevice>},
}};

}  // namespace

std::span<const ui::ControlClass> DeviceControlClasses() {
    return kDeviceClasses;
}

void RegisterDeviceControls() {
    ui::RegisterControlClasses(kDeviceClasses);
}

}  // namespace devices
