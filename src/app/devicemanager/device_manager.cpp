/*
 * Builds a power item, a selector item and a device page from layouts for each device kind, and
 * drives them from discovery. Discovery runs either on its own worker or in passes the caller
 * runs; it claims list entries and reports them through DiscoverySink as attach and detach window
 * messages. OnAttach builds the kind's UI on first need and opens either the command link, over
 * cable or receiver, or an event collection; OnDetach switches to the other link or tears down.
 * ShowItem keeps the selector, the page switches and the no-device notice consistent, and host
 * state is remembered and forwarded to every built page. Tasks posted to the UI thread hold a weak
 * copy of m_alive and do nothing once it is reset.
 */
#include "app/devicemanager/device_manager.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/devicemanager/device_option_ui.h"
#include "app/devicemanager/light_renderers.h"
#include "app/devicemanager/power_item_ui.h"
#include "devices/norvalis_usb_device.h"
#include "platform/trace.h"
#include "routing/window_messages.h"
#include "routing/worker_slots.h"
#include "ui/controls.h"

namespace devicemanager {

using catalog::DeviceKind;
using catalog::KindRow;
using routing::WindowMessage;
using transport::ConnectionMode;

namespace {

constexpr std::string_view kDeviceSwitch = "device_switch";
constexpr std::string_view kSelectorContainer = "device_select_layout";
constexpr std::string_view kNoDeviceNotice = "No_device_Link";
// The "no device" notice's own parts, and the parts that stand in their place
// while a supported device is there that this user may not open.
constexpr std::string_view kNoDeviceParts[] = {"nodevice_icon_row", "nodevice_title",
                                               "nodevice_text"};
constexpr std::string_view kNoAccessParts[] = {"noaccess_title", "noaccess_text", "noaccess_fix"};

const char* KindName(DeviceKind kind) {
    return catalog::Kind(kind).folderName;
}

ConnectionMode LinkOf(catalog::DeviceType type) {
    // Every type that is not a receiver type opens as a cable link.
    return catalog::IsReceiverType(type) ? ConnectionMode::Receiver : ConnectionMode::Cable;
}

}  // namespace

// Discovery reports from its thread: attach and detach are sent (handled
// before the pass goes on, given up when the slot is stopped), the first pass
// posts the activation message.
class DeviceManager::DiscoverySink final : public IDiscoverySink {
public:
    DiscoverySink(IDeviceManagerHost& host, platform::Event* cancel,
                  std::function<void(bool)> onAccessBlocked)
        : m_host(host), m_cancel(cancel), m_onAccessBlocked(std::move(onAccessBlocked)) {}
    // The list index travels as the message's wParam.
    void OnAttach(size_t index) override { Send(routing::kMsgDeviceAttach, index); }
    void OnDetach(size_t index) override { Send(routing::kMsgDeviceDetach, index); }
    void OnFirstPass() override {
        if (platform::MessageLoop* loop = m_host.Loop())
            loop->Post(m_host.Handle(), routing::Messages().activation.load(), 0, 0);
    }
    // Called on the discovery thread; the callback given by StartDiscovery moves the work to the
    // UI thread.
    void OnAccessBlocked(bool blocked) override { m_onAccessBlocked(blocked); }

private:
    void Send(uint32_t msg, size_t index) {
        if (platform::MessageLoop* loop = m_host.Loop())
            loop->Send(m_host.Handle(), msg, index, 0, m_cancel);
    }
    IDeviceManagerHost& m_host;
    platform::Event* m_cancel;
    std::function<void(bool)> m_onAccessBlocked;
};

DeviceManager::DeviceManager(IDeviceManagerHost& host, DeviceManagerOptions options)
    : m_host(host), m_options(options) {}

// Resetting m_alive first makes tasks already posted with a weak copy of it do nothing; then the
// kind UIs are unhooked.
DeviceManager::~DeviceManager() {
    m_alive.reset();
    RemoveKindUis();
}

// The handlers capture this, so the router must not run them once this manager is gone.
void DeviceManager::Bind(routing::Router& router) {
    router.Bind(routing::RouteTarget::DeviceSelect,
                [this](const routing::Routed& r) { OnDeviceSelect(r); });
    router.Bind(routing::RouteTarget::DeviceStep,
                [this](const routing::Routed& r) { OnDeviceStep(r); });
    router.Bind(routing::RouteTarget::DeviceSynchronise,
                [this](const routing::Routed& r) { OnSynchroniseOption(r); });
    // Attach and detach carry a device list index in wParam; every handler here returns 0.
    router.Bind(WindowMessage::DeviceAttach, [this](uintptr_t w, intptr_t, bool&) {
        OnAttach(w);
        return intptr_t{0};
    });
    router.Bind(WindowMessage::DeviceDetach, [this](uintptr_t w, intptr_t, bool&) {
        OnDetach(w);
        return intptr_t{0};
    });
    router.Bind(WindowMessage::ShowSelectorItem, [this](uintptr_t w, intptr_t l, bool&) {
        OnShowSelectorItem(w, l);
        return intptr_t{0};
    });
    router.Bind(routing::WindowTimer::DeviceActivity, [this] { m_activity.OnTick(); });
}

void DeviceManager::OnWindowInit() {
    // Kinds marked builtAhead get their UI before any device is there. Each is described by the
    // first command entry with the kind's vendor id, product id and cable type, or by a default
    // entry when none matches. Discovery starts only afterwards, so its first attaches find those
    // UIs.
    for (const KindRow& row : catalog::kKinds) {
        if (!row.builtAhead)
            continue;
        DeviceEntry entry;
        for (const DeviceEntry& candidate : m_deviceList.Entries()) {
            if (candidate.IsCommand() && candidate.vendorId == row.vendorId &&
                candidate.productId == row.productId && candidate.type == row.cableType) {
                entry = candidate;
                break;
            }
        }
        BuildKindUi(row.kind, entry);
    }
    StartDiscovery();
}

void DeviceManager::OnWindowDestroy() {
    RemoveKindUis();
}

void DeviceManager::OnLanguageChanged() {
    // Only pages already built are told; the status line follows.
    for (const KindUi& kind : m_kindUis) {
        if (kind.device != nullptr)
            kind.device->RefreshTexts();
    }
    m_activity.Show();
}

// ---- Discovery ----

void DeviceManager::StartDiscovery() {
    // An injected scanner is used as given; otherwise the manager creates and owns one.
    IHidScanner* scanner = m_options.scanner;
    if (scanner == nullptr) {
        m_ownScanner = std::make_unique<ChannelHidScanner>();
        scanner = m_ownScanner.get();
    }
    // Null without a worker thread, in which case sends from the sink have no stop event.
    platform::Event* stop =
        m_options.discoveryThread ? m_host.WorkerStopEvent(routing::kSlotDiscovery) : nullptr;
    // The notice changes on the UI thread, unless the manager is gone by then.
    auto onAccessBlocked = [this, alive = std::weak_ptr<bool>(m_alive)](bool blocked) {
        if (platform::MessageLoop* loop = m_host.Loop()) {
            // This runs on the discovery thread, so it only posts; the posted task checks the weak
            // flag before touching the manager.
            loop->PostTask([this, alive, blocked] {
                if (alive.lock())
                    ShowAccessNotice(blocked);
            });
        }
    };
    // Discovery keeps references to the list, the scanner and the sink, so these are created
    // before it.
    m_discoverySink = std::make_unique<DiscoverySink>(m_host, stop, std::move(onAccessBlocked));
    // The real HID world wakes its discovery thread with hot-plug events.
    if (m_options.discoveryThread && m_options.scanner == nullptr)
        m_ownChanges = std::make_unique<KernelHidChanges>();
    // m_ownChanges stays null without a worker or with an injected scanner, and Discovery then
    // gets no hot-plug source.
    m_discovery =
        std::make_unique<Discovery>(m_deviceList, *scanner, *m_discoverySink, m_ownChanges.get());
    // Without a worker, discovery runs only through RunDiscoveryPass.
    if (!m_options.discoveryThread)
        return;
    Discovery* discovery = m_discovery.get();
    // The worker reaches the discovery through a raw pointer and runs it with the slot's stop
    // event.
    m_host.StartWorker(routing::kSlotDiscovery, "discovery",
                       [discovery](platform::Event& stopEvent) { discovery->Run(stopEvent); });
}

void DeviceManager::ShowAccessNotice(bool blocked) {
    // The choice is kept in m_accessBlocked; the no-device and no-access parts are shown in
    // opposite ways, and parts missing from the layout are skipped.
    m_accessBlocked = blocked;
    for (std::string_view name : kNoDeviceParts) {
        if (ui::CControlUI* part = m_host.FindControl(name))
            part->SetVisible(!blocked);
    }
    for (std::string_view name : kNoAccessParts) {
        if (ui::CControlUI* part = m_host.FindControl(name))
            part->SetVisible(blocked);
    }
}

bool DeviceManager::RunDiscoveryPass() {
    // Returns false in worker mode or before StartDiscovery made a Discovery; otherwise it returns
    // the result of one pass.
    if (m_options.discoveryThread || !m_discovery)
        return false;
    return m_discovery->RunPass();
}

// ---- Kind UIs ----

const DeviceManager::KindUi* DeviceManager::UiOf(DeviceKind kind) const {
    const size_t index = catalog::KindIndex(kind);
    // Null for a kind outside m_kindUis; the accessors below also give null while a kind has no UI
    // built.
    return index < m_kindUis.size() ? &m_kindUis[index] : nullptr;
}

devices::CNorvalisUSBDevice* DeviceManager::DeviceOf(DeviceKind kind) const {
    const KindUi* ui = UiOf(kind);
    return ui != nullptr ? ui->device : nullptr;
}

CDeviceOptionUI* DeviceManager::SelectorItemOf(DeviceKind kind) const {
    const KindUi* ui = UiOf(kind);
    return ui != nullptr ? ui->selector : nullptr;
}

CMpDevicePowerUI* DeviceManager::PowerItemOf(DeviceKind kind) const {
    const KindUi* ui = UiOf(kind);
    return ui != nullptr ? ui->power : nullptr;
}

bool DeviceManager::BuildKindUi(DeviceKind kind, const DeviceEntry& entry) {
    // A kind is built at most once: once its selector item exists, every later call returns false.
    if (SelectorItemOf(kind) != nullptr)
        return false;
    const KindRow& row = catalog::Kind(kind);
    auto* powerSwitch = dynamic_cast<ui::CTabLayoutUI*>(m_host.FindControl(row.powerSwitch));
    auto* deviceSwitch = dynamic_cast<ui::CTabLayoutUI*>(m_host.FindControl(kDeviceSwitch));
    auto* selectorLayout = dynamic_cast<ui::CContainerUI*>(m_host.FindControl(kSelectorContainer));
    // All three host containers must exist before anything is built.
    if (powerSwitch == nullptr || deviceSwitch == nullptr || selectorLayout == nullptr) {
        platform::Trace("DEVICES the main layout has no device selector");
        return false;
    }

    std::unique_ptr<ui::CControlUI> powerBuilt = m_host.BuildLayout(catalog::kPowerItemLayout);
    if (!powerBuilt)
        return false;
    std::unique_ptr<ui::CControlUI> selectorBuilt = m_host.BuildLayout(row.selectorLayout);
    if (!selectorBuilt)
        return false;
    std::unique_ptr<ui::CControlUI> pageBuilt = m_host.BuildLayout(row.pageLayout);
    if (!pageBuilt)
        return false;
    // A layout whose root is some other control cannot stand in for the item.
    auto* power = dynamic_cast<CMpDevicePowerUI*>(powerBuilt.get());
    auto* selector = dynamic_cast<CDeviceOptionUI*>(selectorBuilt.get());
    auto* device = dynamic_cast<devices::CNorvalisUSBDevice*>(pageBuilt.get());
    // Every check comes before the first Add, so on any failure the host layout is unchanged and
    // the built trees are freed with their unique_ptrs.
    if (power == nullptr || selector == nullptr || device == nullptr) {
        platform::TraceF(
            "DEVICES the %s layouts do not hold a power item, a selector item and a device page",
            row.folderName);
        return false;
    }

    // From here the containers own the built trees; power, selector and device stay as raw
    // pointers into them.
    powerSwitch->Add(std::move(powerBuilt));
    power->SetKind(row.cableType, row.variant);

    device->SetManager(&m_host.PaintManager(), nullptr, false);
    devices::DevicePageSetup setup = devices::DevicePageSetup::ForKind(row);
    setup.mainWindow = m_host.Handle();
    setup.powerItem = power;
    setup.identity = entry;
    device->Configure(setup);
    device->Model().SetLightRenderer(MakeLightRenderer(row.lightRenderer));

    // Read before Add, this is the index the new page gets, which the option binds to below; with
    // two pages already present, the page lands at 2.
    const int pageIndex = deviceSwitch->GetCount();
    deviceSwitch->Add(std::move(pageBuilt));

    selectorLayout->Add(std::move(selectorBuilt));
    selector->SetSynchronised(false);
    if (ui::COptionUI* option = selector->SelectOption()) {
        option->SetGroup(row.tabHeader);
        option->BindTabLayout(kDeviceSwitch, pageIndex);
    }
    selector->SetPowerSwitchName(row.powerSwitch);
    // The power item was added above, so its index in the kind's power switch is known here.
    selector->SetPowerPageIndex(powerSwitch->GetItemIndex(power));
    selector->SetKind(row.cableType, row.variant);
    selector->SetShown(false);
    selector->LinkDevice(device);
    selector->SetMainWindow(m_host.Handle(), static_cast<int>(catalog::KindIndex(kind)));
    m_activity.SetName(kind, selector->Icons().nameText);
    // From now on the kind's queue reports busy and failed work to the status line.
    device->Model().Queue().SetListener(&m_activity.ListenerOf(kind));
    // Devices start with host lighting on and the window shown; only an
    // earlier "off" needs telling.
    if (row.followsHost && !m_hostLighting)
        device->Model().SetHostLighting(false);
    // Window shown and screen size, as last set, are handed on every time.
    device->Model().SetWindowShown(m_windowShown);
    device->Model().SetScreenSize(m_screenSize.cx, m_screenSize.cy);

    // Recorded last, only after every step went through; from then on SelectorItemOf finds the
    // item.
    m_kindUis[catalog::KindIndex(kind)] = {device, selector, power};
    platform::TraceF("DEVICES built the %s page", row.folderName);
    return true;
}

void DeviceManager::RemoveKindUis() {
    // Each device loses its listener and its links to both items, and closes its command link,
    // before the items leave their containers; pages in device_switch are left in place. Clearing
    // each KindUi means a second call, such as the destructor's after OnWindowDestroy, finds
    // nothing to do.
    auto* selectorLayout = dynamic_cast<ui::CContainerUI*>(m_host.FindControl(kSelectorContainer));
    for (size_t i = 0; i < m_kindUis.size(); ++i) {
        KindUi& kind = m_kindUis[i];
        auto* powerSwitch =
            dynamic_cast<ui::CContainerUI*>(m_host.FindControl(catalog::kKinds[i].powerSwitch));
        if (kind.device != nullptr) {
            kind.device->Model().Queue().SetListener(nullptr);
            kind.device->SetSelectorItem(nullptr);
            kind.device->SetPowerItem(nullptr);
            kind.device->Model().CommandProtocol().Disconnect();
        }
        if (kind.selector != nullptr && selectorLayout != nullptr)
            selectorLayout->Remove(kind.selector);
        if (kind.power != nullptr && powerSwitch != nullptr)
            powerSwitch->Remove(kind.power);
        kind = {};
    }
    m_currentDevice = nullptr;
}

// ---- Attach and detach ----

void DeviceManager::OnAttach(size_t index) {
    if (index >= m_deviceList.Size())
        return;
    const DeviceEntry entry = m_deviceList.Entry(index);
    if (entry.attached == 0)
        return;  // gone again before we got to it
    const std::optional<DeviceKind> kind = catalog::KindOfType(entry.type);
    if (!kind) {
        platform::Trace("DEVICES attached an interface of no known kind");
        return;
    }
    // The UI is built when the first interface of a kind arrives. A receiver entry with a pair is
    // described by its paired entry, and a non-command entry by the first command entry with the
    // kind's cable type, if one is listed. So an event collection that arrives first still builds
    // the page with the cable's ids.
    if (SelectorItemOf(*kind) == nullptr) {
        // The kind's device is described by its command entry by cable.
        DeviceEntry command = entry;
        if (catalog::IsReceiverType(entry.type) && entry.paired != 0)
            command = m_deviceList.Entry(entry.pairedIndex);
        if (!entry.IsCommand()) {
            for (const DeviceEntry& e : m_deviceList.Entries()) {
                if (e.IsCommand() && e.type == catalog::Kind(*kind).cableType) {
                    command = e;
                    break;
                }
            }
        }
        BuildKindUi(*kind, command);
    }
    platform::TraceF("DEVICES %s interface added", KindName(*kind));
    devices::CNorvalisUSBDevice* device = DeviceOf(*kind);
    if (device == nullptr)
        return;  // no UI: nothing is shown for it
    // Command entries go to the command link; other entries open an event collection in the slot
    // their type selects.
    if (entry.IsCommand()) {
        AttachCommand(index, entry, *kind);
    } else {
        device->Model().OpenEventCollection(entry.path,
                                            devices::DeviceModel::SlotOfType(entry.type));
    }
    // The host hears of the arrival, then any notice the model holds for the user is shown.
    m_host.OnDeviceArrived();
    ShowDeviceNotice(*kind);
}

void DeviceManager::ShowDeviceNotice(DeviceKind kind) {
    devices::CNorvalisUSBDevice* device = DeviceOf(kind);
    if (device == nullptr)
        return;
    std::optional<std::string> notice = device->Model().TakeUserNotice();
    if (!notice)
        return;
    platform::TraceF("DEVICES %s: telling the user %s", KindName(kind), notice->c_str());
    // Told from the loop, not from inside the change: discovery waits for it.
    auto show = [this, alive = std::weak_ptr<bool>(m_alive), key = std::move(*notice)] {
        if (alive.lock())
            m_host.ShowMessage(key, true, routing::MessageKind::Notice);
    };
    // The notice is shown at once when there is no loop or the task cannot be posted.
    if (platform::MessageLoop* loop = m_host.Loop(); loop != nullptr && loop->PostTask(show))
        return;
    show();
}

void DeviceManager::AttachCommand(size_t index, const DeviceEntry& entry, DeviceKind kind) {
    // Called only from OnAttach after DeviceOf gave a device, so device is not null here.
    devices::CNorvalisUSBDevice* device = DeviceOf(kind);
    CDeviceOptionUI* item = SelectorItemOf(kind);
    transport::CDeviceProtocol& protocol = device->Model().CommandProtocol();
    if (entry.paired != 0) {
        const DeviceEntry other = m_deviceList.Entry(entry.pairedIndex);
        // The pair is reachable the other way when the other entry is attached, points back at
        // this one, and the protocol is already open. A kind that prefers its cable and is open on
        // its receiver moves when its cable entry arrives; otherwise nothing changes and the item
        // is left as it is.
        if (other.attached != 0 && other.pairedIndex == index && protocol.IsOpen()) {
            // Reachable the other way already: a kind that prefers its cable
            // moves to it; anything else stays where it is.
            if (catalog::Kind(kind).prefersCable && !catalog::IsReceiverType(entry.type) &&
                protocol.IsReceiver())
                SwitchConnection(kind, entry);
            return;
        }
    }
    const ConnectionMode link = LinkOf(entry.type);
    if (!protocol.IsOpen()) {
        if (protocol.Connect(link, entry.path)) {
            // On a receiver with a pair, the identity comes from the paired entry.
            device->Model().SetIdentity(link == ConnectionMode::Receiver && entry.paired != 0
                                            ? m_deviceList.Entry(entry.pairedIndex)
                                            : entry);
        } else {
            platform::TraceF("DEVICES cannot open the %s", KindName(kind));
        }
    }
    // The preview runs while the device is there; an absent device costs nothing.
    if (protocol.IsOpen() && !device->Model().IsLightThreadRunning())
        device->Model().StartLightThread();
    if (item == nullptr)
        return;
    // Only a cable link shows the item here, selecting it only when no item is visible; the sync
    // timer starts in every case, even when opening failed.
    if (link == ConnectionMode::Cable)
        ShowItem(kind, true, !AnyItemVisible());
    item->SetTimer(kTimerSync, kSyncDelayMs);
}

void DeviceManager::OnDetach(size_t index) {
    if (index >= m_deviceList.Size())
        return;
    const DeviceEntry entry = m_deviceList.Entry(index);
    const std::optional<DeviceKind> kind = catalog::KindOfType(entry.type);
    devices::CNorvalisUSBDevice* device = kind ? DeviceOf(*kind) : nullptr;
    if (device == nullptr)
        return;
    // Losing an event collection only closes its slot; the command link is untouched.
    if (!entry.IsCommand()) {
        device->Model().CloseEventCollection(devices::DeviceModel::SlotOfType(entry.type));
        return;
    }
    platform::TraceF("DEVICES %s lost", KindName(*kind));
    transport::CDeviceProtocol& protocol = device->Model().CommandProtocol();
    const DeviceEntry other =
        entry.paired != 0 ? m_deviceList.Entry(entry.pairedIndex) : DeviceEntry{};
    // While the pair entry is still attached the device is kept. The switch happens only when the
    // protocol is on the link that went; otherwise the link in use is left alone.
    if (other.attached != 0) {
        // One link went but the other is there: the device carries on
        // through it. (A device left on its dead link would look connected
        // while every write failed.)
        if (protocol.IsOpen() && protocol.Mode() == LinkOf(entry.type))
            SwitchConnection(*kind, other);
        return;
    }
    // Neither link is left: the queue's waiting work is dropped, link checks and the preview stop,
    // and the item is hidden, which selects another shown item if this one was on screen.
    protocol.Disconnect();
    device->Model().Queue().DropWaiting();
    StopLinkChecks(*kind);
    device->Model().StopLightThread();
    HideItem(*kind);
}

void DeviceManager::SwitchConnection(DeviceKind kind, const DeviceEntry& target) {
    devices::CNorvalisUSBDevice* device = DeviceOf(kind);
    CDeviceOptionUI* item = SelectorItemOf(kind);
    if (device == nullptr || item == nullptr)
        return;
    transport::CDeviceProtocol& protocol = device->Model().CommandProtocol();
    const bool toReceiver = LinkOf(target.type) == ConnectionMode::Receiver;
    if (!protocol.SwitchTo(LinkOf(target.type), target.path)) {
        // Neither way reaches the device now: it is gone from the list until
        // discovery brings it back.
        platform::TraceF("DEVICES cannot switch the %s to its %s", KindName(kind),
                         toReceiver ? "receiver" : "cable");
        HideItem(kind);
        return;
    }
    // Child windows are closed only after a switch went through.
    m_host.CloseChildWindows();
    if (toReceiver) {
        platform::TraceF("DEVICES %s now on its receiver", KindName(kind));
        // Asked off the UI thread, then every 50 ms on the clock until it answers.
        if (device->Model().IsWirelessCapable())
            item->StartLinkProbe(kLinkProbeAttempts);
        // The link timer starts whether or not a probe was started.
        item->SetTimer(kTimerLink, kLinkFirstMs);
    } else {
        platform::TraceF("DEVICES %s now on its cable", KindName(kind));
        item->StopLinkProbe();
        item->SetTimer(kTimerSync, kSyncDelayMs);
        // lParam 1 asks OnShowSelectorItem to show the item if it is hidden, selecting it only
        // when no item is visible.
        m_host.SendMessage(routing::kMsgShowSelectorItem, catalog::KindIndex(kind), 1);
        if (device->Model().IsWirelessCapable())
            device->Model().RefreshPowerStatus();
    }
}

void DeviceManager::StopLinkChecks(DeviceKind kind) {
    if (CDeviceOptionUI* item = SelectorItemOf(kind))
        item->ForgetLinkQuestions();
}

// ---- Showing and hiding ----

bool DeviceManager::AnyItemVisible() const {
    return std::any_of(m_kindUis.begin(), m_kindUis.end(), [](const KindUi& k) {
        return k.selector != nullptr && k.selector->IsShown();
    });
}

void DeviceManager::ShowItem(DeviceKind kind, bool visible, bool select) {
    CDeviceOptionUI* item = SelectorItemOf(kind);
    if (item == nullptr)
        return;
    // With select, the page switch moves to the option's bound tab, and the kind's power switch
    // moves to the item's power page or out of sight when it has none; the item's device becomes
    // current.
    item->SetShown(visible);
    auto* deviceSwitch = dynamic_cast<ui::CTabLayoutUI*>(m_host.FindControl(kDeviceSwitch));
    auto* powerSwitch =
        dynamic_cast<ui::CTabLayoutUI*>(m_host.FindControl(catalog::Kind(kind).powerSwitch));
    if (select) {
        ui::COptionUI* option = item->SelectOption();
        if (deviceSwitch != nullptr && option != nullptr)
            deviceSwitch->SelectItem(option->GetBindTabIndex());
        if (powerSwitch != nullptr) {
            if (item->GetPowerPageIndex() >= 0) {
                powerSwitch->SetVisible(true);
                powerSwitch->SelectItem(item->GetPowerPageIndex());
            } else {
                powerSwitch->SetVisible(false);
            }
        }
        if (option != nullptr)
            option->Selected(true, false);
        m_currentDevice = item->GetDevice();
    }
    // The counts cover the shown selector items of every kind, after this item's change.
    int visibleCount = 0;
    int synchronisedCount = 0;
    for (const KindUi& k : m_kindUis) {
        if (k.selector == nullptr || !k.selector->IsShown())
            continue;
        ++visibleCount;
        if (k.selector->IsSynchronised())
            ++synchronisedCount;
    }
    if (ui::CControlUI* notice = m_host.FindControl(kNoDeviceNotice))
        notice->SetVisible(visibleCount == 0);
    // With nothing shown, the notice appears, both switches go back to page 0 and no device is
    // current.
    if (visibleCount == 0) {
        if (powerSwitch != nullptr)
            powerSwitch->SelectItem(0);
        if (deviceSwitch != nullptr)
            deviceSwitch->SelectItem(0);
        m_currentDevice = nullptr;
    }
    // Only the page on screen draws its preview.
    for (const KindUi& k : m_kindUis) {
        if (k.device == nullptr)
            continue;
        // Only the current device's model hears that its page is shown; every other model hears
        // that it is not.
        const bool onScreen = k.device == m_currentDevice;
        k.device->Model().SetPageShown(onScreen);
        if (onScreen && k.selector != nullptr)
            k.selector->PresentSoon();
    }
    // Synchronising is offered from two shown items; with fewer than two synchronised, every item
    // is reset, so one synchronised item among three shown loses its mark.
    m_syncOffered = visibleCount >= 2;
    if (synchronisedCount < 2) {
        for (const KindUi& k : m_kindUis) {
            if (k.selector != nullptr)
                k.selector->SetSynchronised(false);
        }
    }
}

void DeviceManager::HideItem(DeviceKind kind) {
    CDeviceOptionUI* item = SelectorItemOf(kind);
    if (item == nullptr)
        return;
    std::optional<DeviceKind> other;
    // Only hiding the item on screen closes child windows and the menu and moves the selection to
    // the first other shown kind in catalog order; with none, ShowItem's empty case resets the
    // switches.
    if (item->IsShown() && item->IsItemSelected()) {
        m_host.CloseChildWindows();
        m_host.CloseMenu();
        for (const KindRow& row : catalog::kKinds) {
            CDeviceOptionUI* candidate = SelectorItemOf(row.kind);
            if (row.kind != kind && candidate != nullptr && candidate->IsShown()) {
                other = row.kind;
                break;
            }
        }
    }
    ShowItem(kind, false, false);
    if (other)
        ShowItem(*other, true, true);
}

void DeviceManager::OnShowSelectorItem(uintptr_t wParam, intptr_t lParam) {
    // wParam is a catalog kind index; lParam 0 hides, 1 shows a hidden item, and any other value
    // does nothing.
    if (wParam >= catalog::kKindCount)
        return;
    const DeviceKind kind = catalog::kKinds[wParam].kind;
    CDeviceOptionUI* item = SelectorItemOf(kind);
    if (item == nullptr)
        return;
    if (lParam == 0) {
        HideItem(kind);
    } else if (lParam == 1 && !item->IsShown()) {
        ShowItem(kind, true, !AnyItemVisible());
    }
}

void DeviceManager::OnDeviceSelect(const routing::Routed& routed) {
    if (routed.notify == nullptr)
        return;
    // Walks up from the sender to the nearest selector item; a hidden item, or one with an index
    // outside the catalog, is ignored.
    for (ui::CControlUI* c = routed.notify->pSender; c != nullptr; c = c->GetParent()) {
        if (auto* item = dynamic_cast<CDeviceOptionUI*>(c)) {
            const int index = item->GetSelectorIndex();
            if (item->IsShown() && index >= 0 && index < static_cast<int>(catalog::kKindCount))
                ShowItem(catalog::kKinds[static_cast<size_t>(index)].kind, true, true);
            return;
        }
    }
}

void DeviceManager::OnSynchroniseOption(const routing::Routed& routed) {
    // The option only chooses the item's icon pair.
    auto* option =
        routed.notify != nullptr ? dynamic_cast<ui::COptionUI*>(routed.notify->pSender) : nullptr;
    // A sender that is not an option gives a null start, so nothing changes; ShowItem may later
    // clear the mark again.
    for (ui::CControlUI* c = option; c != nullptr; c = c->GetParent()) {
        if (auto* item = dynamic_cast<CDeviceOptionUI*>(c)) {
            item->SetSynchronised(option->IsSelected());
            return;
        }
    }
}

void DeviceManager::OnDeviceStep(const routing::Routed& routed) {
    // Any sender other than "device_select_prev" steps forward.
    const int step = routed.sender == "device_select_prev" ? -1 : 1;
    // In the order the items stand in the selector.
    auto* layout = dynamic_cast<ui::CContainerUI*>(m_host.FindControl(kSelectorContainer));
    if (layout == nullptr)
        return;
    std::vector<CDeviceOptionUI*> shown;
    int current = -1;
    for (int i = 0; i < layout->GetCount(); ++i) {
        auto* item = dynamic_cast<CDeviceOptionUI*>(layout->GetItemAt(i));
        if (item == nullptr || !item->IsShown())
            continue;
        if (item->IsItemSelected())
            current = static_cast<int>(shown.size());
        shown.push_back(item);
    }
    if (shown.empty())
        return;
    const int count = static_cast<int>(shown.size());
    // Wraps both ways: current 0, step -1 and three shown items give ((-1 % 3) + 3) % 3 = 2, the
    // last. With nothing selected, the first shown item is chosen whichever way the step goes.
    const int next = current < 0 ? 0 : ((current + step) % count + count) % count;
    const int index = shown[static_cast<size_t>(next)]->GetSelectorIndex();
    if (index >= 0 && index < static_cast<int>(catalog::kKindCount))
        ShowItem(catalog::kKinds[static_cast<size_t>(index)].kind, true, true);
}

// ---- What every device hears ----

void DeviceManager::SetHostLighting(bool on) {
    // Remembered so that pages built later start with it; only kinds that follow the host hear it.
    m_hostLighting = on;
    for (const KindRow& row : catalog::kKinds) {
        devices::CNorvalisUSBDevice* device = DeviceOf(row.kind);
        if (device != nullptr && row.followsHost)
            device->Model().SetHostLighting(on);
    }
}

void DeviceManager::SetScreenSize(ui::UiSize size) {
    // Remembered for pages built later, and told to every built page.
    m_screenSize = size;
    for (const KindUi& k : m_kindUis) {
        if (k.device != nullptr)
            k.device->Model().SetScreenSize(size.cx, size.cy);
    }
}

void DeviceManager::SetWindowActive(bool active) {
    // Not remembered, so a page built later does not hear the last value.
    for (const KindRow& row : catalog::kKinds) {
        devices::CNorvalisUSBDevice* device = DeviceOf(row.kind);
        if (device != nullptr && row.followsHost)
            device->Model().SetWindowActive(active);
    }
}

void DeviceManager::SetWindowShown(bool shown) {
    // An unchanged value does nothing; on showing, every selector also presents itself soon.
    if (shown == m_windowShown)
        return;
    m_windowShown = shown;
    for (const KindUi& k : m_kindUis) {
        if (k.device != nullptr)
            k.device->Model().SetWindowShown(shown);
        if (k.selector != nullptr && shown)
            k.selector->PresentSoon();
    }
}

void DeviceManager::RecheckDevices() {
    // Every kind is checked against one snapshot of the list, taken once.
    const std::vector<DeviceEntry> entries = m_deviceList.Entries();
    for (const KindRow& row : catalog::kKinds) {
        devices::CNorvalisUSBDevice* device = DeviceOf(row.kind);
        std::optional<size_t> cable;
        std::optional<size_t> receiver;
        // When several attached command entries of one link are listed, the last one in the list
        // is kept.
        for (size_t i = 0; i < entries.size(); ++i) {
            const DeviceEntry& e = entries[i];
            if (e.attached == 0 || catalog::KindOfType(e.type) != row.kind)
                continue;
            if (!e.IsCommand()) {
                // Reopened on the node the list holds now; the old one may be gone.
                if (device != nullptr)
                    device->Model().OpenEventCollection(e.path,
                                                        devices::DeviceModel::SlotOfType(e.type));
                continue;
            }
            (catalog::IsReceiverType(e.type) ? receiver : cable) = i;
        }
        if (device != nullptr) {
            // An event slot with no attached, listed entry of the kind is closed.
            for (auto slot : {devices::DeviceModel::EventSlot::Cable,
                              devices::DeviceModel::EventSlot::Receiver}) {
                const bool listed = std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
                    return e.attached != 0 && !e.IsCommand() &&
                           catalog::KindOfType(e.type) == row.kind &&
                           devices::DeviceModel::SlotOfType(e.type) == slot;
                });
                if (!listed)
                    device->Model().CloseEventCollection(slot);
            }
        }
        transport::CDeviceProtocol* protocol =
            device != nullptr ? &device->Model().CommandProtocol() : nullptr;
        // With no open link, the cable entry is attached in preference to the receiver's, which
        // also builds the UI if the kind has none.
        if (protocol == nullptr || !protocol->IsOpen()) {
            // Not open: attached meanwhile (or never opened); attach it now.
            if (cable || receiver)
                OnAttach(cable ? *cable : *receiver);
            continue;
        }
        // Open: stay on the link in use where it is still listed, else the other.
        const bool onReceiver = protocol->IsReceiver();
        // The link in use is kept if it is still listed, else the other is used; a device open on
        // its receiver with only the cable listed reopens on its cable.
        std::optional<size_t> target = onReceiver ? receiver : cable;
        if (!target)
            target = onReceiver ? cable : receiver;
        if (!target) {
            platform::TraceF("DEVICES %s went while the system slept", row.folderName);
            protocol->Disconnect();
            device->Model().Queue().DropWaiting();
            StopLinkChecks(row.kind);
            device->Model().StopLightThread();
            HideItem(row.kind);
            continue;
        }
        const DeviceEntry& entry = entries[*target];
        // Even an unchanged link is closed and reopened on the path listed now, with waiting work
        // dropped first.
        protocol->Disconnect();
        device->Model().Queue().DropWaiting();
        if (!protocol->Connect(LinkOf(entry.type), entry.path)) {
            platform::TraceF("DEVICES cannot open the %s again", row.folderName);
            StopLinkChecks(row.kind);
            device->Model().StopLightThread();
            HideItem(row.kind);
            continue;
        }
        platform::TraceF("DEVICES %s opened again after sleep", row.folderName);
        CDeviceOptionUI* item = SelectorItemOf(row.kind);
        if (item == nullptr)
            continue;
        // As in AttachCommand, only a cable link shows a hidden item, and the sync timer starts.
        if (LinkOf(entry.type) == ConnectionMode::Cable && !item->IsShown())
            ShowItem(row.kind, true, !AnyItemVisible());
        item->SetTimer(kTimerSync, kSyncDelayMs);
    }
}

void DeviceManager::ClearPowerStatusPause() {
    // Only kinds that pause power status and have a built page are told.
    for (const KindRow& row : catalog::kKinds) {
        devices::CNorvalisUSBDevice* device = DeviceOf(row.kind);
        if (device != nullptr && row.pausesPowerStatus)
            device->Model().SetPowerStatusPaused(false);
    }
}

}  // namespace devicemanager
