#pragma once
// DeviceModel: the program's model of one device, apart from any window. It
// owns the device's command and event protocols and its command queue, its
// lighting (the parameters, the LED list, the renderer and the light thread),
// its event threads and its profile data; a page (CNorvalisUSBDevice) shows
// it and turns what the user does into its calls.
//
// What a Part may ask of a device beyond this base it asks through a small
// capability interface (devices/capabilities.h) that a kind's model offers or
// not: `model.As<IKeyTables>()`.
//
// Threads. The UI thread calls everything but what is marked otherwise. The
// command queue makes every exchange with the device; the light thread makes
// the lighting passes and offers frames to the queue; the event threads read
// the event collections and reach the UI thread only by posting to its loop.
// State shared with them is atomic or locked.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/device_catalog.h"
#include "devices/command_queue.h"
#include "devices/light_preview.h"
#include "devices/light_renderer.h"
#include "platform/message_loop.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "profiles/profile_records.h"
#include "transport/device_protocol.h"

namespace profiles {
class CBasicProfiledata;
}

namespace devices {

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

// What a model tells whoever shows it (its page), on the UI thread.
class IModelObserver {
public:
    virtual ~IModelObserver() = default;
    // What the page shows changed: the device was read, or said something.
    virtual void OnModelChanged() = 0;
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

// What WriteProfileSettings puts into the device's settings record besides
// the profile. Every caller today writes slot 0 with the values below.
struct SettingsWrite {
    uint8_t slot = 0;
    uint8_t firstByte = 0;
    uint8_t flagByte = 1;
    int screenWidth = 0;
    int screenHeight = 0;
};

class DeviceModel : public platform::IMessageTarget {
public:
    // Event collections: the device's own, and the receiver's for a device
    // reached through its 2.4 GHz receiver.
    enum class EventSlot { Cable = 0, Receiver = 1 };

    explicit DeviceModel(catalog::DeviceKind kind);
    ~DeviceModel() override;
    DeviceModel(const DeviceModel&) = delete;
    DeviceModel& operator=(const DeviceModel&) = delete;

    // The capability `C` (devices/capabilities.h), or null where the kind
    // has none.
    template <class C>
    C* As() {
        return dynamic_cast<C*>(this);
    }
    template <class C>
    const C* As() const {
        return dynamic_cast<const C*>(this);
    }

    // ---- Set up by the device manager ----
    // The kind's row and the interface it is reached through; sizes the
    // light lists.
    void Configure(catalog::DeviceKind kind, const catalog::DeviceEntry& identity);
    const catalog::KindRow& Row() const { return catalog::Kind(m_kind); }
    catalog::DeviceKind GetKind() const { return m_kind; }
    // The identity of the interface the device is reached through now.
    void SetIdentity(const catalog::DeviceEntry& entry);
    const catalog::DeviceEntry& GetIdentity() const { return m_identity; }
    catalog::DeviceType GetDeviceType() const { return m_deviceType.load(); }
    void SetWirelessCapable(bool on);
    bool IsWirelessCapable() const { return m_wirelessCapable.load(); }
    // Resizes the LED colour list and the per-light records, zeroing every light.
    void SetLightCount(int count);
    int GetLightCount() const { return static_cast<int>(m_lightRecords.size()); }
    // The UI thread's loop, where outcomes and events go (given once).
    void SetLoop(platform::MessageLoop* loop);
    void SetObserver(IModelObserver* observer) { m_observer = observer; }
    void SetSelectorItem(ISelectorItem* item) { m_selectorItem = item; }
    void SetPowerItem(IPowerItem* item);
    ISelectorItem* SelectorItem() const { return m_selectorItem; }
    IPowerItem* PowerItem() const { return m_powerItem; }

    // ---- What the window says ----
    // Ignored unless the device is wireless-capable.
    void SetPowerStatusPaused(bool on);
    bool IsPowerStatusPaused() const { return m_powerPaused.load(); }
    // On a kind whose row says so, switching it on also tells the device
    // that the host drives its lights (every time: after a resume it needs
    // it again).
    void SetHostLighting(bool on);
    bool IsHostLighting() const { return m_hostLighting.load(); }
    void SetWindowActive(bool on) { m_windowActive.store(on); }
    bool IsWindowActive() const { return m_windowActive.load(); }
    // Whether the main window is on screen. Unlike the window-active flag it
    // stays set while the pointer is elsewhere. While it is clear no frame is
    // presented, so only a device taking the frames keeps its lights passing.
    void SetWindowShown(bool on) { m_windowShown.store(on); }
    bool IsWindowShown() const { return m_windowShown.load(); }
    // Whether this device's page is the one the window shows; a page out of
    // sight draws no preview (the device still gets its frames).
    void SetPageShown(bool on) { m_pageShown.store(on); }
    bool IsPageShown() const { return m_pageShown.load(); }
    void SetSynchronised(bool on) { m_synchronised.store(on); }
    bool IsSynchronised() const { return m_synchronised.load(); }
    // The screen's size in pixels, taken once at start (some kinds keep it in
    // their settings record).
    void SetScreenSize(int width, int height);
    int ScreenWidth() const { return m_screenWidth; }
    int ScreenHeight() const { return m_screenHeight; }

    // ---- The device's vocabulary ----
    // The device came (or came back): the profile is taken at once, and the
    // device is read on its command queue; `then` runs on the UI thread once
    // what it said is taken.
    virtual void SyncFromDevice(std::function<void()> then);
    // The device asked to be read again (an event), on its command queue.
    virtual void RefreshFromDevice(std::function<void()> then);
    // Asks for the status bytes (battery, charging, link) unless paused; the
    // power item hears them.
    virtual void RefreshPowerStatus();
    // Reads the current profile's files into the profile data and takes them.
    virtual int LoadCurrentProfile() { return 0; }
    // The installed default profile replaces the current one, and is saved.
    virtual void LoadDefaultProfile() {}
    // Takes the profile's lighting (and its light files) into the device.
    virtual int LoadDeviceFiles() { return 0; }
    // The lists the device reads from files (light modes, macros' names).
    virtual void BuildProfileLists() {}
    // Writes the settings record, taken from the profile as it is now, on the
    // command queue; `done` hears the protocol's return code on the UI thread
    // (1: the device took it). A write still waiting is replaced by a newer one.
    virtual void WriteProfileSettings(const SettingsWrite& write, CommandQueue::Done done = {});

    // ---- The profile ----
    void SetCurrentProfileName(std::string name) { m_profileName = std::move(name); }
    const std::string& GetCurrentProfileName() const { return m_profileName; }
    // The profile file's path, as the profile data has it.
    std::string GetProfileName();
    void SaveProfileData();
    void SetOptionValue(int value);
    int GetOptionValue() const { return m_optionValue; }
    const std::string& GetDeviceFolderName() const { return m_deviceFolder; }
    const std::string& GetLightConfigName() const { return m_lightConfig; }
    // The user's folder of this device kind, created on demand; empty when the
    // device folder name would not stay one folder inside the data folder.
    std::filesystem::path UserFolder() const;
    static std::filesystem::path DefaultDataFolder();
    std::filesystem::path DefaultProfilePath() const;

    // ---- Lighting ----
    // Stores the parameters (a kind also into its profile) and hands them to
    // the renderer.
    virtual void SetLightParams(const profiles::LightModeRecord& record);
    profiles::LightModeRecord GetLightParams() const;
    void SetAudioLight(const profiles::AudioLightRecord& record);
    const profiles::AudioLightRecord& GetAudioLight() const { return m_audioLight; }
    // The lighting parameters as the renderers take them.
    PreviewLighting CurrentLighting() const;
    // The audio recorder's band levels and band values, for the renderer's
    // audio-reactive modes.
    void OnAudioLevels(std::span<const int32_t> levels);
    void SetAudioBands(std::span<const int32_t> values);
    void SetLedColour(int index, LedColour rgba);
    LedColour GetLedColour(int index) const;
    LightPreviewEngine& Preview() { return m_preview; }
    // What draws the lights: handed over by whoever builds the device (the
    // program takes its kind's from app/devicemanager/light_renderers.h)
    // before its threads run; the model publishes its settings to it at once.
    // Without one the lights stay dark.
    void SetLightRenderer(std::unique_ptr<ILightRenderer> renderer);
    ILightRenderer* LightRenderer() { return m_renderer.get(); }
    // UI thread, as a frame is presented: the passes due since the last one,
    // unless the light thread makes them for a device taking the frames.
    void MakePassesForPicture();

    // ---- Threads ----
    transport::CDeviceProtocol& CommandProtocol() { return m_command; }
    const transport::CDeviceProtocol& CommandProtocol() const { return m_command; }
    bool Attached() const { return m_command.IsOpen(); }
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
    // thread. A request made while a check runs is answered by one more.
    void CheckLinkSoon();
    // The device's lighting: on each timer tick a pass of its renderer. While
    // the device takes the frames, the light thread makes the passes on their
    // ticks and hands each frame to the command queue; otherwise it rests and
    // the picture makes the passes due as it shows them. While the command
    // protocol is closed nothing passes.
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
    // Closes the links (so that an exchange waiting for an answer returns at
    // once) and stops every thread. A kind calls it in its destructor, while
    // the overrides its threads call still exist.
    void StopThreads();

    // Something the user should be told (a language key), once: the device
    // manager shows it after the device came.
    std::optional<std::string> TakeUserNotice();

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
    // Reads this kind's lists into `lists`; a list whose file says nothing
    // stays as it was.
    void ReadLightLists(LightLists& lists) const;
    // Tells the observer that what it shows changed.
    void Changed();
    // Queues a notice for the user (TakeUserNotice).
    void NoticeForUser(std::string key) { m_userNotice = std::move(key); }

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

    // Command queue: whether the device answers. On the cable a device is
    // always reachable; through the receiver only while the receiver says
    // its device answers. Touches only the protocol.
    bool IsLinkAlive();
    // Command queue: the device's six status bytes, or nothing when it cannot
    // say. Touches only the protocol.
    virtual std::optional<std::array<uint8_t, 6>> ReadPowerStatus() { return std::nullopt; }

    // Event thread hook: the first usage of each input report (never 0).
    // The base asks for the device to be read again on 0x401 and 0x402.
    virtual void OnEventUsage(uint16_t usage, EventSlot slot);
    // UI thread: an event code a kind handed over with PostEvent.
    virtual void OnEventCode(uint16_t /*code*/, EventSlot /*slot*/) {}
    // Event thread: hands an event code to OnEventCode on the UI thread.
    void PostEvent(uint16_t code, EventSlot slot);
    // Any thread: asks the selector item to read the device again after
    // `delayMs`, on the UI thread.
    void RequestRefresh(uint32_t delayMs);
    uint32_t RefreshDelayMs() const { return Row().eventRefreshDelayMs; }

    // Hands `done` the code of a write with nothing to send: done.
    static void Skip(const CommandQueue::Done& done);
    // Hands `done` the code of a write to a device that is not attached.
    static void NotSent(const CommandQueue::Done& done);

    // One lighting record per light, zeroed when the light count is set.
    std::vector<profiles::LightModeRecord>& LightRecords() { return m_lightRecords; }

private:
    struct EventChannel {
        std::atomic<bool> open{false};
        platform::WorkerThread thread;
    };

    void LightThreadBody(platform::Event& stop);
    // Hands the command queue the current frame when it changed or the
    // keep-alive time has passed.
    void OfferLightFrame(int64_t tickUs, int64_t& lastOfferedUs);
    void LightPass(int64_t tickUs) REQUIRES(m_passLock);
    // The passes due by this time, the older ones skipped beyond `most`.
    void MakeDuePasses(int64_t nowUs, int most) REQUIRES(m_passLock);
    void EventThreadBody(platform::Event& stop, EventSlot slot);
    transport::CHidChannel& EventChannelOf(EventSlot slot);
    bool EnsureLoopTarget();
    void PostToLoop(uint32_t msg, uintptr_t wParam);

    catalog::DeviceKind m_kind;
    transport::CDeviceProtocol m_command;
    transport::CDeviceProtocol m_event;
    // After the protocol it talks through, so it goes first.
    CommandQueue m_queue{m_command, "device"};
    catalog::DeviceEntry m_identity;
    std::atomic<catalog::DeviceType> m_deviceType{catalog::DeviceType::None};
    std::string m_profileName;
    std::string m_lightConfig;
    std::string m_deviceFolder;
    int m_optionValue = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    std::optional<std::string> m_userNotice;

    IModelObserver* m_observer = nullptr;
    ISelectorItem* m_selectorItem = nullptr;
    IPowerItem* m_powerItem = nullptr;

    mutable platform::Mutex m_paramsMutex;
    profiles::LightModeRecord m_lightParams GUARDED_BY(m_paramsMutex);
    profiles::AudioLightRecord m_audioLight;
    std::vector<profiles::LightModeRecord> m_lightRecords;  // one per light

    std::atomic<bool> m_synchronised{false};
    std::atomic<bool> m_hostLighting{true};
    std::atomic<bool> m_windowActive{true};
    std::atomic<bool> m_windowShown{true};
    std::atomic<bool> m_pageShown{true};
    std::atomic<bool> m_wirelessCapable{false};
    std::atomic<bool> m_powerPaused{false};

    LightPreviewEngine m_preview;
    std::unique_ptr<ILightRenderer> m_renderer;
    platform::WorkerThread m_lightThread;
    platform::Event m_lightWake{platform::Event::ResetMode::Auto};
    // The tick a resting light thread goes on from, taken by whoever wakes it.
    std::atomic<int64_t> m_lightResumeTickUs{0};
    std::atomic<int64_t> m_lightWakeUs{0};
    std::atomic<uint64_t> m_lightPasses{0};
    // The passes' state, shared by the light thread and the picture (which
    // never waits for it): the next tick to pass.
    platform::Mutex m_passLock;
    int64_t m_nextPassUs GUARDED_BY(m_passLock) = 0;
    // The light thread's frames to the device: the one being made and the
    // last one offered.
    std::array<uint8_t, CommandQueue::kMaxFrameBytes> m_streamFrame{};
    std::array<uint8_t, CommandQueue::kMaxFrameBytes> m_offeredFrame{};
    size_t m_offeredFrameSize = 0;
    std::array<EventChannel, 2> m_eventChannels;

    // Set on the UI thread, read by the event threads.
    std::atomic<platform::MessageLoop*> m_loop{nullptr};
    std::atomic<platform::WindowHandle> m_loopHandle{platform::kNoWindow};
};

}  // namespace devices
