#pragma once
// CNorvalisUSBDevice: the base of every device class. One object is at once
// the device's page in the window (a horizontal layout built from the device's
// layout file, holding its picture and settings) and the program's model of
// the device: its command protocol, its lighting preview, its light thread
// and its event threads.
//
// Threads. The UI thread calls everything that touches controls. The light
// thread steps the preview on timer ticks and hands frames to the device; the
// event threads block on the event collection and reach the UI only by
// posting to the UI loop. State shared with them is atomic or locked.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/device_catalog.h"
#include "devices/command_queue.h"
#include "devices/light_preview.h"
#include "devices/light_renderer.h"
#include "platform/message_loop.h"
#include "platform/thread.h"
#include "profiles/profile_records.h"
#include "transport/device_protocol.h"
#include "ui/builder.h"
#include "ui/container.h"
#include "ui/notify_pump.h"

namespace keys {
class CKeySetControlUI;
}  // namespace keys
namespace macros {
class CMacroControlUI;
}  // namespace macros

namespace ui {
class CDeviceKeyButtonUI;
class CTabLayoutUI;
}  // namespace ui

namespace profiles {
class CBasicProfiledata;
}

namespace devices {

inline constexpr std::string_view kDeviceClass = "NorvalisUSBDevice";
inline constexpr std::string_view kDeviceFactoryName = "CNorvalisUSBDevice";

// What a device needs of its lighting panel (the panel implements it).
class ILightingPanel {
public:
    virtual ~ILightingPanel() = default;
    virtual void SetAudioLightInfo(const profiles::AudioLightRecord& record) = 0;
    virtual profiles::AudioLightRecord GetAudioLightInfo(bool takeButtonColour) = 0;
    // The panel's device type numbers: 1 keyboard, 2 mouse, 3 mousepad, 4 and
    // 7 headset.
    virtual void SetDeviceType(int type) = 0;
    // The built-in modes (text ids) with their visibility, and the sliders' maxima.
    virtual void SetModeList(std::span<const std::string> names, std::span<const uint8_t> visible,
                             int maxBrightness, int maxSpeed) = 0;
    virtual void ShowLightSettings(const profiles::LightModeRecord& record) = 0;
    virtual void SetCustomGroup(int group) = 0;
    // -1 when the panel has no group list.
    virtual int GetCustomGroup() = 0;
};

// What a device asks of its selector item (the item implements it).
class ISelectorItem {
public:
    virtual ~ISelectorItem() = default;
    // Read the device again after `delayMs`; an earlier request is replaced.
    virtual void RefreshSoon(uint32_t delayMs) = 0;
    // The answer to CheckLinkSoon, on the UI thread.
    virtual void OnLinkChecked(bool alive) = 0;
};

// What a device tells its power item (the item implements it).
class IPowerItem {
public:
    virtual ~IPowerItem() = default;
    virtual void SetWirelessCapable(bool on) = 0;
    // The first six bytes of the device's status answer.
    virtual void SetStatus(std::span<const uint8_t, 6> status) = 0;
};

// A device that takes the host's frames gets one at most this often (the
// window's own frame pace); a frame that shows nothing new goes again only
// after the keep-alive time, well within the 200 ms after which a keyboard
// gives up on host lighting.
inline constexpr int64_t kLightStreamPeriodUs = 50'000;
inline constexpr int64_t kLightKeepAliveUs = 100'000;

// While only the picture shows the lights, their passes are made as a frame
// is presented (20 a second, three or four ticks' passes each): a wake of the
// light thread costs more than a pass. More passes than this due at once (the
// picture was out of sight) are skipped, not made in a burst.
inline constexpr int kMostPassesPerFrame = 8;

// The light modes a device's page offers (names, whether each is shown, the
// device's own numbers), its light areas and the user's light effect names,
// from the installed and the user's light files.
struct LightLists {
    std::vector<std::string> modeNames;
    std::vector<uint8_t> modeVisible;
    std::vector<int32_t> modeValues;
    std::vector<std::string> areaNames;
    std::vector<std::string> userLightNames;
};

// The pages of a device, in the order of the window's page tabs.
enum class FunctionPage : int {
    Lighting = 1,
    Keys = 2,
    Macros = 3,
    System = 4,
    Cursor = 5,
    Voice = 6,
    Magic = 7,
    Surround = 8,
};

// How a device page is set up: from its kind's catalogue row, plus where it
// lives in the window.
struct DevicePageSetup {
    catalog::DeviceKind kind = catalog::DeviceKind::Keyboard;
    std::string layoutFile;
    int keyCount = 0;
    int lightCount = 0;
    bool wireless = false;
    int32_t fourth = -1;  // the mouse page's own value
    std::string folderName;
    int optionValue = 0;
    std::string lightConfiguration;
    uint32_t eventRefreshDelayMs = 500;
    platform::WindowHandle mainWindow = platform::kNoWindow;
    ui::CControlUI* powerItem = nullptr;
    catalog::DeviceEntry identity;

    static DevicePageSetup ForKind(const catalog::KindRow& row);
};

// What WriteProfileSettings puts into the device's settings record besides
// the profile. Every caller today writes slot 0 with the values below.
struct SettingsWrite {
    uint8_t slot = 0;
    uint8_t firstByte = 0;
    uint8_t flagByte = 1;
    int screenWidth = 0;
    int screenHeight = 0;
};

// Whether GetAudioLight takes the colour shown on the panel's colour button.
enum class TakeButtonColour { No, Yes };

class CNorvalisUSBDevice : public ui::CHorizontalLayoutUI,
                           public ui::CNotifyPump,
                           public ui::INotifyUI,
                           public platform::IMessageTarget {
public:
    // Event collections: the device's own, and the receiver's for a device
    // reached through its 2.4 GHz receiver.
    enum class EventSlot { Cable = 0, Receiver = 1 };

    CNorvalisUSBDevice();
    ~CNorvalisUSBDevice() override;

    std::string_view GetClass() const override { return kDeviceClass; }

    // ---- Virtual operations ----
    // Scans the picture (see ScanPicture).
    virtual void InitDevicePage();
    virtual int LoadDeviceFiles() { return 0; }
    // UI thread: shows the LED colour list on the light buttons and builds the
    // device frame (PresentedFrame) while host lighting is on.
    virtual void PresentFrame();
    virtual void SetLedColour(int index, LedColour rgba);
    virtual LedColour GetLedColour(int index) const;
    // The device came (or came back): the profile is shown at once, and the
    // device is read on its command queue; what it says is shown when it
    // has said it.
    virtual void SyncFromDevice() {}
    // The device asked to be read again (an event), on its command queue.
    virtual void RefreshFromDevice() {}
    virtual void RefreshPowerStatus() {}
    // On the cable a device is always reachable; through the receiver only
    // while the receiver says its device answers. Runs on the command queue
    // (CheckLinkSoon), so it touches nothing but the protocol.
    virtual bool IsLinkAlive() {
        return !m_command.IsReceiver() || (m_command.IsOpen() && m_command.CheckLink());
    }
    virtual int LoadCurrentProfile() { return 0; }
    virtual void UpdatePage() {}
    virtual void ApplyKeyLayer() {}
    virtual void LoadDefaultProfile() {}
    // The macros the keys use, by their number in the macro list, in the
    // order they go into the device's macro image.
    virtual std::vector<uint8_t> GetMacroList() { return {}; }

    // ---- Writing the device ----
    // Each is taken from the profile as it is now and sent on the command
    // queue; `done` hears the protocol's return code on the UI thread (1:
    // the device took it). A write still waiting is replaced by a newer one.
    // The key tables of the profile's keys.
    virtual void WriteKeyLayer(int /*page*/, CommandQueue::Done done = {}) {
        Skip(std::move(done));
    }
    // The macro image of `macros`. At once: 0 when it fits (or there is
    // nothing to send), else how many events too long it is, plus one (then
    // nothing is sent). The image goes to the device on the command queue.
    virtual int WriteMacros(std::span<const uint8_t> /*macros*/, CommandQueue::Done done = {}) {
        Skip(std::move(done));
        return 0;
    }
    // The settings record.
    virtual void WriteProfileSettings(const SettingsWrite& /*write*/,
                                      CommandQueue::Done done = {}) {
        Skip(std::move(done));
    }
    virtual void BuildProfileLists() {}
    virtual void SetLightMap(const std::map<int, int>& map);
    virtual void SetFunctionPage(FunctionPage page);
    virtual FunctionPage GetFunctionPage() const { return m_functionPage; }
    // Every kind keeps its profile data the same way: its files named after
    // the current profile, saved and named as one.
    virtual void SaveProfileFiles();
    virtual std::string GetProfileName();
    virtual void SaveProfileData();
    virtual void SetOptionValue(int value);
    virtual int GetOptionValue() const { return m_optionValue; }
    virtual void SetLightParams(const profiles::LightModeRecord& record);
    virtual void SetAudioLight(const profiles::AudioLightRecord& record);
    virtual profiles::AudioLightRecord GetAudioLight(TakeButtonColour take);
    virtual void SelectKey(int index) { m_selectedKey = index; }
    virtual void SelectKey2(int index) { m_selectedKey2 = index; }
    // The page's key assignment panel, for the kinds that have one.
    virtual keys::CKeySetControlUI* GetKeyPanel() { return nullptr; }
    // The page's macro editor, for the kinds that have one.
    virtual macros::CMacroControlUI* GetMacroPanel() { return nullptr; }
    // Whether key `index` may be given another function on the current page.
    virtual bool IsKeyAssignable(int /*index*/) const { return true; }
    // Takes what the key panel shows as the selected key's function.
    virtual void ApplyKeyPanel() {}
    // After the key functions were stored on the device: the picture marks
    // the keys that differ from their defaults.
    virtual void MarkReassignedKeys() {}
    // The keys of the profile in use, for the kinds whose keys may play
    // macros; empty for the others.
    virtual const std::vector<profiles::KeyAssignEntry>& GetKeyList() const;
    // Stores the keys, also into the profile; the kinds without keys ignore it.
    virtual void SetKeyList(const std::vector<profiles::KeyAssignEntry>& /*keys*/) {}
    // The keys' captions say again what each key does (after the macros'
    // names changed).
    virtual void UpdateAllKeyCaptions() {}
    // In a per-key colour mode: the key takes the current colour.
    virtual void PaintCustomKey(int /*position*/) {}
    // Key capture: the key the user pressed, by its virtual-key code and
    // extended flag, becomes the selected key's function on the key page.
    virtual void OnCapturedKey(uint16_t /*virtualKey*/, bool /*extended*/) {}
    // The interface language changed: texts the device composed itself.
    virtual void RefreshTexts() {}
    // Something the user should be told (a language key), once: the device
    // manager shows it after the device came.
    virtual std::optional<std::string> TakeUserNotice() { return std::nullopt; }
    // A settings control of the device's page changed (the window routes the
    // settings pages' notifications here): its name, and the number after a
    // numbered name (-1 otherwise).
    virtual void OnSettingsControl(std::string_view /*name*/, int /*number*/) {}
    // A settings slider of the page is being dragged (the value is not final).
    virtual void OnSettingsDrag(std::string_view /*name*/, int /*number*/) {}
    // The audio recorder's band levels and band values, for the preview's
    // audio-reactive modes.
    void OnAudioLevels(std::span<const int32_t> levels);
    void SetAudioBands(std::span<const int32_t> values);

    profiles::LightModeRecord GetLightParams() const;

    // ---- Set up by the device manager ----
    // Takes the whole setup in the order the page needs it, then scans the
    // picture (InitDevicePage). The page's paint manager is set before.
    void Configure(const DevicePageSetup& setup);
    // Resizes the key-button list.
    void SetKeyCount(int count);
    // Resizes the light lists and the LED colour list, zeroing every light.
    void SetLightCount(int count);
    void SetWirelessCapable(bool on);
    void SetPowerItem(ui::CControlUI* item);
    // The identity of the interface the device is reached through now.
    void SetIdentity(const catalog::DeviceEntry& entry);

    // ---- Further setters ----
    void SetCurrentProfileName(std::string name) { m_profileName = std::move(name); }
    void SetSelectorItem(ui::CControlUI* item) { m_selectorItem = item; }
    void SetLightingPanel(ILightingPanel* panel) { m_lightingPanel = panel; }
    void SetProfilePanel(ui::CControlUI* panel) { m_profilePanel = panel; }
    // Ignored unless the device is wireless-capable.
    void SetPowerStatusPaused(bool on);
    // On a cable keyboard, switching it on also tells the keyboard that the
    // host drives its lights (every time: after a resume the keyboard needs it again).
    void SetHostLighting(bool on);
    void SetWindowActive(bool on) { m_windowActive.store(on); }
    // Whether the main window is on screen. Unlike the window-active flag it
    // stays set while the pointer is elsewhere. While it is clear no frame is
    // presented, so only a device taking the frames keeps its lights passing.
    void SetWindowShown(bool on);
    // Whether this device's page is the one the window shows; a page out of
    // sight draws no preview (the device still gets its frames).
    void SetPageShown(bool on);
    void SetSynchronised(bool on) { m_synchronised.store(on); }
    // The screen's size in pixels, taken once at start; the kinds that keep
    // it in their settings record take it.
    virtual void SetScreenSize(int /*width*/, int /*height*/) {}

    // ---- Accessors ----
    const std::string& GetLayoutFileName() const { return m_layoutFile; }
    platform::WindowHandle GetMainWindow() const { return m_mainWindow; }
    int GetKeyCount() const { return static_cast<int>(m_keyButtons.size()); }
    int GetLightCount() const { return static_cast<int>(m_lightButtons.size()); }
    int GetSelectorIndex() const { return m_selectorIndex; }
    bool IsWirelessCapable() const { return m_wirelessCapable.load(); }
    const std::string& GetCurrentProfileName() const { return m_profileName; }
    const std::string& GetDeviceFolderName() const { return m_deviceFolder; }
    const std::string& GetLightConfigName() const { return m_lightConfig; }
    ui::CControlUI* GetPowerItem() const { return m_powerItem; }
    ui::CControlUI* GetSelectorItem() const { return m_selectorItem; }
    ui::CControlUI* GetPicturePanel() const { return m_picturePanel; }
    ILightingPanel* GetLightingPanel() const { return m_lightingPanel; }
    ui::CControlUI* GetProfilePanel() const { return m_profilePanel; }
    const catalog::DeviceEntry& GetIdentity() const { return m_identity; }
    catalog::DeviceType GetDeviceType() const { return m_deviceType.load(); }
    catalog::DeviceKind GetKind() const { return m_kind; }
    int GetSelectedKey() const { return m_selectedKey; }
    int GetSelectedKey2() const { return m_selectedKey2; }
    bool IsPowerStatusPaused() const { return m_powerPaused.load(); }
    bool IsHostLighting() const { return m_hostLighting.load(); }
    bool IsWindowActive() const { return m_windowActive.load(); }
    bool IsWindowShown() const { return m_windowShown.load(); }
    bool IsPageShown() const { return m_pageShown.load(); }
    bool IsSynchronised() const { return m_synchronised.load(); }
    // Null where the picture has no button of that number.
    ui::CDeviceKeyButtonUI* GetKeyButton(int index) const;
    ui::CDeviceKeyButtonUI* GetLightButton(int index) const;
    const std::map<int, int>& GetLightMap() const { return m_lightMap; }

    transport::CDeviceProtocol& CommandProtocol() { return m_command; }
    const transport::CDeviceProtocol& CommandProtocol() const { return m_command; }
    transport::CDeviceProtocol& EventProtocol() { return m_event; }
    LightPreviewEngine& Preview() { return m_preview; }
    // What draws the lights: handed over by whoever builds the page (the
    // program takes its kind's from app/devicemanager/light_renderers.h)
    // before the device's threads run; the device publishes its settings to
    // it at once. Without one the lights stay dark.
    void SetLightRenderer(std::unique_ptr<ILightRenderer> renderer);
    ILightRenderer* LightRenderer() { return m_renderer.get(); }

    // ---- Device folders ----
    // The user's folder of this device kind, created on demand; empty when the
    // device folder name would not stay one folder inside the data folder.
    std::filesystem::path UserFolder() const;
    static std::filesystem::path DefaultDataFolder();
    std::filesystem::path DefaultProfilePath() const;

    // ---- Threads ----
    // The device's command queue: every exchange with the device runs there,
    // never on the UI thread.
    CommandQueue& Queue() { return m_queue; }
    // Runs `work` on the command queue; `done` gets its return code on the UI
    // thread.
    void Request(RequestKey key, Shown shown, CommandQueue::Work work,
                 CommandQueue::Done done = {});
    // Asks on the command queue whether the device answers (IsLinkAlive): a
    // silent receiver keeps its exchange waiting for seconds, and the window
    // must not wait with it. The selector item hears the answer on the UI
    // thread (ISelectorItem::OnLinkChecked). A request made while a check
    // runs is answered by one more check.
    void CheckLinkSoon();
    // Closes the links (so that an exchange waiting for an answer returns at
    // once) and ends the command queue. A device class calls it in its
    // destructor, while the overrides its requests call still exist.
    void StopCommandQueue();
    // Asks on the command queue for the six status bytes (ReadPowerStatus);
    // they come back on the UI thread to OnPowerStatus.
    void PollStatusSoon();
    // The device's lighting preview: on each timer tick a pass of its
    // renderer. While the device takes the frames, the light thread makes the
    // passes on their ticks and hands it each frame; otherwise it rests and
    // PresentFrame makes the passes due as the picture shows them. While the
    // command protocol is closed nothing passes.
    void StartLightThread();
    void StopLightThread();
    bool IsLightThreadRunning() const { return m_lightThread.Running(); }
    // Tick passes made (diagnostics and tests).
    uint64_t LightPasses() const { return m_lightPasses.load(); }
    // The clock time the light thread waits for next (the largest time while
    // it rests): once later than the clock's time, the thread has made every
    // pass due.
    int64_t LightWakeUs() const { return m_lightWakeUs.load(); }

    // Opens the event collection of that slot for reading and starts its
    // event thread (also when the open fails: the thread then only waits to
    // be stopped).
    bool OpenEventCollection(std::string_view path, EventSlot slot);
    // Stops the slot's event thread and closes its collection.
    void CloseEventCollection(EventSlot slot);
    bool IsEventCollectionOpen(EventSlot slot) const;
    // Whether the slot's event thread runs (also while its open failed).
    bool IsEventThreadRunning(EventSlot slot) const;
    // The slot an interface of this device type uses.
    static EventSlot SlotOfType(catalog::DeviceType type);

    // ---- Notifications ----
    // Hands a notification to this device's map when its sender lies in the
    // device's own page.
    void Notify(ui::TNotifyUI& msg) override;
    intptr_t HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

protected:
    // The kind's profile data (it owns it); none in the base.
    virtual profiles::CBasicProfiledata* ProfileData() { return nullptr; }
    // Points the profile data at the current profile's files and reads them.
    void ReadCurrentProfile();
    // Gives each key bound to a macro past the last of `macros` its default
    // code back (keeping its place); true when any key changed.
    static bool ForgetMissingMacros(std::vector<profiles::KeyAssignEntry>& keys, size_t macros,
                                    bool (*isMacro)(uint8_t type));
    // The picture scan of InitDevicePage, shared with the device classes.
    void ScanPicture();
    // The lighting parameters as the effect steps take them.
    PreviewLighting CurrentLighting() const;
    // Reads this kind's lists into `lists`; a list whose file says nothing
    // stays as it was.
    void ReadLightLists(LightLists& lists) const;

    // Hands the renderer what it draws from (the light settings, the mode,
    // the light files' lists), whenever any of it changed.
    virtual void PublishPreview() {}

    // Light thread: the current frame as the device takes it, into `out`;
    // the bytes written (0: nothing to send). While the device takes frames
    // (StreamsLightFrames) the light thread offers one to the command queue
    // every kLightStreamPeriodUs when it changed, else every kLightKeepAliveUs.
    virtual size_t BuildLightFrame(std::span<uint8_t> /*out*/) { return 0; }
    // Command queue: sends a frame BuildLightFrame made; false when the
    // device did not take it.
    virtual bool SendLightFrame(transport::CDeviceProtocol& /*protocol*/,
                                std::span<const uint8_t> /*frame*/) {
        return true;
    }
    // Whether the device takes the light thread's frames now (host-driven
    // lighting); a device that does keeps animating with the window hidden.
    // A class whose answer turns true calls WakeLightThread.
    virtual bool StreamsLightFrames() const { return false; }
    void WakeLightThread();

    // Command queue: the device's six status bytes, or nothing when it cannot
    // say. Touches only the protocol.
    virtual std::optional<std::array<uint8_t, 6>> ReadPowerStatus() { return std::nullopt; }
    // UI thread: the status bytes PollStatusSoon asked for.
    virtual void OnPowerStatus(const std::array<uint8_t, 6>& /*status*/) {}

    // Event thread hook: the first usage of each input report (never 0).
    // The base asks the selector item to re-read the device on 0x401 and 0x402.
    virtual void OnEventUsage(uint16_t usage, EventSlot slot);
    // Event thread: starts the selector item's refresh timer, on the UI thread.
    void RequestRefresh(uint32_t delayMs);
    // Any thread: hands a message to this device on the UI thread.
    void PostToLoop(uint32_t msg, uintptr_t wParam);
    uint32_t RefreshDelayMs() const { return m_refreshDelayMs; }

    // Hands `done` the code of a write with nothing to send: done.
    static void Skip(CommandQueue::Done done);
    // Hands `done` the code of a write to a device that is not attached.
    static void NotSent(CommandQueue::Done done);
    bool Attached() const { return m_command.IsOpen(); }

    // The device frame PresentFrame last built (UI thread).
    std::span<const uint8_t> PresentedFrame() const {
        return {m_presentedFrame.data(), m_presentedFrameSize};
    }

    // One lighting record per light, zeroed when the light count is set.
    std::vector<profiles::LightModeRecord>& LightRecords() { return m_lightRecords; }

    // Locks for the subclasses' profile data and light lists.
    platform::CriticalSection m_profileLock;
    platform::CriticalSection m_lightListLock;

private:
    struct EventChannel {
        std::atomic<bool> open{false};
        platform::WorkerThread thread;
    };

    void LightThreadBody(platform::Event& stop);
    // Hands the command queue the current frame when it changed or the
    // keep-alive time has passed.
    void OfferLightFrame(int64_t tickUs, int64_t& lastOfferedUs);
    void LightPass(int64_t tickUs);
    // The passes due by this time, the older ones skipped beyond `most`.
    void MakeDuePasses(int64_t nowUs, int most);
    void EventThreadBody(platform::Event& stop, EventSlot slot);
    transport::CHidChannel& EventChannelOf(EventSlot slot);
    ui::CTabLayoutUI* FunctionSwitch();
    ui::CTabLayoutUI* KeyFunctionSwitch();
    bool EnsureLoopTarget();

    transport::CDeviceProtocol m_command;
    transport::CDeviceProtocol m_event;
    // After the protocol it talks through, so it goes first.
    CommandQueue m_queue{m_command, "device"};
    std::atomic<bool> m_synchronised{false};
    ILightingPanel* m_lightingPanel = nullptr;
    ui::CControlUI* m_profilePanel = nullptr;
    ui::CControlUI* m_picturePanel = nullptr;
    ui::CControlUI* m_selectorItem = nullptr;
    ui::CControlUI* m_powerItem = nullptr;
    ui::CTabLayoutUI* m_functionSwitch = nullptr;
    ui::CTabLayoutUI* m_keyFunctionSwitch = nullptr;
    std::string m_layoutFile;
    platform::WindowHandle m_mainWindow = platform::kNoWindow;
    std::string m_profileName;
    std::string m_lightConfig;
    std::string m_deviceFolder;
    catalog::DeviceKind m_kind = catalog::DeviceKind::Keyboard;
    std::atomic<catalog::DeviceType> m_deviceType{catalog::DeviceType::None};
    int m_selectorIndex = -1;
    int m_selectedKey = -1;
    int m_selectedKey2 = -1;
    FunctionPage m_functionPage = FunctionPage::Lighting;
    uint32_t m_refreshDelayMs = 500;
    std::vector<ui::CDeviceKeyButtonUI*> m_keyButtons;
    std::vector<ui::CDeviceKeyButtonUI*> m_lightButtons;
    std::map<int, int> m_lightMap;
    std::vector<profiles::LightModeRecord> m_lightRecords;  // one per light

    mutable std::mutex m_paramsMutex;  // guards m_lightParams
    profiles::LightModeRecord m_lightParams;
    profiles::AudioLightRecord m_audioLight;
    int m_optionValue = 0;

    std::atomic<bool> m_hostLighting{true};
    std::atomic<bool> m_windowActive{true};
    std::atomic<bool> m_windowShown{true};
    std::atomic<bool> m_wirelessCapable{false};
    std::atomic<bool> m_powerPaused{false};
    catalog::DeviceEntry m_identity;

    LightPreviewEngine m_preview;
    std::unique_ptr<ILightRenderer> m_renderer;
    std::atomic<bool> m_pageShown{true};
    // Reused every frame: the UI thread's copy of the LED list and frame.
    std::vector<LedColour> m_presentLeds;
    std::array<uint8_t, kReactiveLights * 3> m_presentedFrame{};
    size_t m_presentedFrameSize = 0;
    // The light thread's frames to the device: the one being made and the
    // last one offered.
    std::array<uint8_t, CommandQueue::kMaxFrameBytes> m_streamFrame{};
    std::array<uint8_t, CommandQueue::kMaxFrameBytes> m_offeredFrame{};
    size_t m_offeredFrameSize = 0;

    platform::WorkerThread m_lightThread;
    platform::Event m_lightWake{platform::Event::ResetMode::Auto};
    // The tick a resting light thread goes on from, taken by whoever wakes it.
    std::atomic<int64_t> m_lightResumeTickUs{0};
    std::atomic<int64_t> m_lightWakeUs{0};
    std::atomic<uint64_t> m_lightPasses{0};
    // The passes' state, shared by the light thread and PresentFrame (which
    // never waits for it): the next tick to pass.
    std::mutex m_passLock;
    int64_t m_nextPassUs = 0;
    std::array<EventChannel, 2> m_eventChannels;

    // Set on the UI thread, read by the event threads.
    std::atomic<platform::MessageLoop*> m_loop{nullptr};
    std::atomic<platform::WindowHandle> m_loopHandle{platform::kNoWindow};
};

// The device page classes as layouts name them: the device base, which also
// stands in for the kinds whose classes are not in the program yet.
std::span<const ui::ControlClass> DeviceControlClasses();
// Registers them with the control factory (by name and by tag).
void RegisterDeviceControls();

}  // namespace devices
