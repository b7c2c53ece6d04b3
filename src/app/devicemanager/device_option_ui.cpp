/*
 * Gives each selector item its icons and runs the timers behind it. IconsForKind turns a kind code
 * and variant into picture paths and a name text, and SetKind applies them to the item's named
 * children. DoEvent sends each timer to its handler. A sync reads the device, then starts the
 * frames, the power-status reads and, on a receiver, the periodic link checks. Link checks are
 * asked through CheckLinkSoon and answered in OnLinkChecked, which uses three wait flags to pass
 * one answer to the sync, the periodic check and the probe. Show and hide requests reach the main
 * window as a sent message carrying the item's selector index.
 */
#include "app/devicemanager/device_option_ui.h"

#include <array>
#include <utility>

#include "app/devicemanager/power_item_ui.h"
#include "platform/trace.h"
#include "routing/window_messages.h"
#include "ui/paint_manager.h"

namespace devicemanager {

namespace {

constexpr std::string_view kIconFolder = "common/device_ico/";

// All four pictures share the folder and stem; for example, stem "kb_device" gives
// "common/device_ico/kb_device_normal.png" through
// "common/device_ico/kb_device_synchro_selected.png".
DeviceIcons MakeIcons(std::string_view stem, std::string_view nameText) {
    const std::string base = std::string(kIconFolder) + std::string(stem);
    DeviceIcons icons;
    icons.normal = base + "_normal.png";
    icons.selected = base + "_selected.png";
    icons.synchroNormal = base + "_synchro_normal.png";
    icons.synchroSelected = base + "_synchro_selected.png";
    icons.nameText = nameText;
    return icons;
}

// Each entry pairs a class name and a layout tag with its factory, so layout files can create both
// selector controls.
constexpr std::array<ui::ControlClass, 2> kSelectorClasses = {{
    {"CDeviceOptionUI", "DeviceOption", &ui::CreateControlOf<CDeviceOptionUI>},
    {"CMpDevicePowerUI", "MpDevicePower", &ui::CreateControlOf<CMpDevicePowerUI>},
}};

}  // namespace

std::span<const ui::ControlClass> SelectorControlClasses() {
    return kSelectorClasses;
}

// Kind 3 depends on the variant: 1 and 0 pick different pictures, and any other variant returns
// changes=false, so SetKind keeps the item's previous icons. Kinds 4 and 7 share one set, and
// unlisted codes get the default set.
DeviceIcons IconsForKind(int kind, int variant) {
    switch (kind) {
        case 1:
            return MakeIcons("kb_device", "kb_device_name_text");
        case 2:
            return MakeIcons("ms_device", "ms_device_name_text");
        case 3:
            if (variant == 1)
                return MakeIcons("soft_mp_device", "soft_mp_device_name_text");
            if (variant == 0)
                return MakeIcons("hard_mp_device", "hard_mp_device_name_text");
            return DeviceIcons{.changes = false};
        case 4:
        case 7:
            return MakeIcons("hd_device", "hd_device_name_text");
        case 5:
            return MakeIcons("hub_device", "hub_device_name_text");
        default:
            return MakeIcons("unknow_device", "unknow_device_name_text");
    }
}

CDeviceOptionUI::CDeviceOptionUI() = default;

// The main window unlinks the device before it removes an item; the window's
// tear-down may destroy the device page first, so nothing here touches it.
CDeviceOptionUI::~CDeviceOptionUI() = default;

// These lookups go through the paint manager by name and give null while the item has no manager,
// so every caller checks the result.
ui::COptionUI* CDeviceOptionUI::SelectOption() {
    return GetManager() ? GetManager()->FindSubControlAs<ui::COptionUI>(this, "device_select")
                        : nullptr;
}

ui::COptionUI* CDeviceOptionUI::SynchroOption() {
    return GetManager()
               ? GetManager()->FindSubControlAs<ui::COptionUI>(this, "synchro_device_select")
               : nullptr;
}

ui::CLabelUI* CDeviceOptionUI::NameLabel() {
    return GetManager() ? GetManager()->FindSubControlAs<ui::CLabelUI>(this, "device_select_name")
                        : nullptr;
}

// Kind and variant are stored even when the icons do not change, so GetKind reflects the latest
// call.
void CDeviceOptionUI::SetKind(catalog::DeviceType kind, int variant) {
    m_kind = kind;
    m_variant = variant;
    DeviceIcons icons = IconsForKind(catalog::TypeCode(kind), variant);
    if (!icons.changes)
        return;
    m_icons = std::move(icons);
    ApplyIcons();
    // The name is a language text, shown in the user's language.
    if (ui::CLabelUI* label = NameLabel()) {
        label->SetResourceText(true);
        label->SetText(m_icons.nameText);
    }
}

void CDeviceOptionUI::SetSynchronised(bool on) {
    if (ui::COptionUI* synchro = SynchroOption())
        synchro->Selected(on, false);
    // Icons are chosen after the flag is set, because ApplyIcons reads IsSynchronised to pick
    // between the two pairs.
    ApplyIcons();
}

bool CDeviceOptionUI::IsSynchronised() {
    ui::COptionUI* synchro = SynchroOption();
    return synchro != nullptr && synchro->IsSelected();
}

void CDeviceOptionUI::ApplyIcons() {
    ui::COptionUI* option = SelectOption();
    // Nothing is applied before the layout exists or before SetKind supplied icons, since the
    // normal path is empty until then.
    if (option == nullptr || m_icons.normal.empty())
        return;
    const bool synchro = IsSynchronised();
    const std::string& normal = synchro ? m_icons.synchroNormal : m_icons.normal;
    const std::string& selected = synchro ? m_icons.synchroSelected : m_icons.selected;
    option->SetNormalImage("file='" + normal + "'");
    option->SetSelectedImage("file='" + selected + "'");
    // Hovering shows the selected picture, fading in.
    option->SetHotImage("file='" + selected + "' fade='150'");
}

void CDeviceOptionUI::SetShown(bool shown) {
    m_shown = shown;
    SetVisible(shown);
}

bool CDeviceOptionUI::IsItemSelected() {
    ui::COptionUI* option = SelectOption();
    return option != nullptr && option->IsSelected();
}

void CDeviceOptionUI::LinkDevice(devices::CNorvalisUSBDevice* device) {
    m_device = device;
    if (device != nullptr)
        device->SetSelectorItem(this);
}

// The message is sent, not posted, with the selector index as wParam and 1 or 0 as lParam. Without
// a loop or a window from SetMainWindow, the request is dropped.
void CDeviceOptionUI::AskMainWindow(bool show) {
    platform::MessageLoop* loop = ui::CPaintManagerUI::GetMessageLoop();
    if (loop == nullptr || m_mainWindow == platform::kNoWindow)
        return;
    loop->Send(m_mainWindow, routing::kMsgShowSelectorItem, static_cast<uintptr_t>(m_selectorIndex),
               show ? 1 : 0);
}

// Non-timer events and unknown timer ids go to the base layout.
void CDeviceOptionUI::DoEvent(ui::TEventUI& event) {
    if (event.Type != ui::UiEvent::Timer) {
        ui::CHorizontalLayoutUI::DoEvent(event);
        return;
    }
    switch (event.wParam) {
        case kTimerPresentFrame:
            OnPresentFrame();
            return;
        case kTimerSync:
            OnSync();
            return;
        case kTimerRefresh:
            OnRefresh();
            return;
        case kTimerPowerStatus:
            OnPowerStatus();
            return;
        case kTimerLink:
            OnLink();
            return;
        case kTimerLinkProbe:
            OnLinkProbe();
            return;
        default:
            ui::CHorizontalLayoutUI::DoEvent(event);
            return;
    }
}

void CDeviceOptionUI::OnPresentFrame() {
    if (m_device == nullptr) {
        StopFrames();
        return;
    }
    // Each light button the frame changed asks for its own repaint.
    m_device->PresentFrame();
    if (!m_device->Model().CommandProtocol().IsOpen()) {
        StopFrames();
        return;
    }
    // Nobody sees the picture: no frames until it shows again (a device that
    // takes the frames itself gets them from its light thread).
    m_framesResting = !m_device->Model().IsWindowShown() || !m_device->Model().IsPageShown();
    // For example, FinishSync starts frames at 5 ms. On the first tick the period 5 is not 50, so
    // the timer is reset to 50 ms, and later ticks leave it alone.
    if (m_framesResting)
        StopFrames();
    else if (m_framesEveryMs != kPresentFramePeriodMs)
        RunFramesEvery(kPresentFramePeriodMs);  // after a first frame that came sooner
}

void CDeviceOptionUI::RunFramesEvery(uint32_t ms) {
    SetTimer(kTimerPresentFrame, ms);
    m_framesEveryMs = ms;
}

void CDeviceOptionUI::StopFrames() {
    KillTimer(kTimerPresentFrame);
    m_framesEveryMs = 0;
}

void CDeviceOptionUI::PresentSoon() {
    // Only frames already running or resting: the first one waits for the
    // device's first read.
    const bool running = m_manager != nullptr && m_manager->HasTimer(this, kTimerPresentFrame);
    // If frames run, they restart at 5 ms. If they rest, the flag is cleared and they start. If
    // neither holds (no sync yet), nothing starts.
    if (running || std::exchange(m_framesResting, false))
        RunFramesEvery(kFirstFrameDelayMs);
}

// Killing first makes a newer request push the refresh back to delayMs from now, so close requests
// merge into one read.
void CDeviceOptionUI::RefreshSoon(uint32_t delayMs) {
    KillTimer(kTimerRefresh);
    SetTimer(kTimerRefresh, delayMs);
}

bool CDeviceOptionUI::OnOpenReceiver() const {
    return m_device != nullptr && m_device->Model().CommandProtocol().IsReceiver() &&
           m_device->Model().CommandProtocol().IsOpen();
}

// The sync timer fires once. On an open receiver, finishing waits for OnLinkChecked. Otherwise it
// finishes now, and a closed receiver still gets the link timer.
void CDeviceOptionUI::OnSync() {
    KillTimer(kTimerSync);
    if (m_device == nullptr)
        return;
    transport::CDeviceProtocol& protocol = m_device->Model().CommandProtocol();
    if (protocol.IsReceiver() && protocol.IsOpen()) {
        // Whether the wireless device answers is asked off the UI thread.
        m_syncAwaitsLink = true;
        m_device->Model().CheckLinkSoon();
        return;
    }
    FinishSync(protocol.IsReceiver());
}

// This uses m_device unchecked, so both callers test it first.
void CDeviceOptionUI::FinishSync(bool onReceiver) {
    transport::CDeviceProtocol& protocol = m_device->Model().CommandProtocol();
    m_device->SyncFromDevice();
    RunFramesEvery(kFirstFrameDelayMs);
    if (WatchesPowerStatus() && protocol.IsOpen())
        SetTimer(kTimerPowerStatus, kPowerFirstMs);
    if (onReceiver)
        SetTimer(kTimerLink, kLinkFirstMs);
}

// One answer can settle all three waiting parties in turn: the sync, the periodic check and the
// probe. The receiver state is read once before any of them acts.
void CDeviceOptionUI::OnLinkChecked(bool alive) {
    if (m_device == nullptr)
        return;
    // The device may have moved to its cable or gone meanwhile: an answer
    // about a receiver no longer in use changes nothing.
    const bool receiver = OnOpenReceiver();
    if (std::exchange(m_syncAwaitsLink, false) && receiver) {
        if (!alive) {
            // The wireless device is out of reach: stay out of the list and look again.
            m_linked = false;
            // Out of reach: a shown item is hidden and the whole sync retries after 3000 ms,
            // without starting frames or power reads.
            if (m_shown)
                AskMainWindow(false);
            SetTimer(kTimerSync, kSyncRetryMs);
        } else {
            AskMainWindow(true);
            m_linked = true;
            FinishSync(true);
        }
    }
    if (std::exchange(m_linkAwaitsLink, false) &&
        m_device->Model().CommandProtocol().IsReceiver()) {
        if (alive) {
            // The device is re-read only on the change from unlinked to linked. A hidden item is
            // shown, and battery devices get a fresh power read.
            if (!m_linked)
                m_device->SyncFromDevice();
            m_linked = true;
            if (!m_shown) {
                AskMainWindow(true);
                if (m_device->Model().IsWirelessCapable())
                    m_device->Model().RefreshPowerStatus();
            }
        } else {
            m_linked = false;
            if (m_shown)
                AskMainWindow(false);
        }
        // The periodic check reschedules every 3000 ms whatever the answer.
        SetTimer(kTimerLink, kLinkPeriodMs);
    }
    m_probeAwaitsLink = false;
    // With 26 attempts, each failed answer decrements the count, and the 26th failure reaches zero
    // and reads the power status anyway. Any success reads it at once. If the device has left its
    // open receiver, the probe just stops.
    if (m_probesLeft > 0) {
        if (!receiver) {
            StopLinkProbe();
        } else if (alive || --m_probesLeft == 0) {
            m_probesLeft = 0;
            m_device->Model().RefreshPowerStatus();
        } else {
            platform::TraceF("DEVICES %s does not answer through its receiver",
                             m_device->Model().GetDeviceFolderName().c_str());
            SetTimer(kTimerLinkProbe, kLinkProbeIntervalMs);
        }
    }
}

// A null device or a non-positive count starts nothing. A pending probe timer is killed, so a
// restart begins with an immediate question.
void CDeviceOptionUI::StartLinkProbe(int attempts) {
    if (m_device == nullptr || attempts <= 0)
        return;
    m_probesLeft = attempts;
    KillTimer(kTimerLinkProbe);
    m_probeAwaitsLink = true;
    m_device->Model().CheckLinkSoon();
}

void CDeviceOptionUI::StopLinkProbe() {
    m_probesLeft = 0;
    KillTimer(kTimerLinkProbe);
}

// After this AwaitsLinkAnswer is false, so a late answer settles nothing and only a still-running
// probe could react.
void CDeviceOptionUI::ForgetLinkQuestions() {
    StopLinkProbe();
    m_syncAwaitsLink = false;
    m_linkAwaitsLink = false;
    m_probeAwaitsLink = false;
}

// The probe timer fires once. If StopLinkProbe zeroed the count meanwhile, no further question is
// asked.
void CDeviceOptionUI::OnLinkProbe() {
    KillTimer(kTimerLinkProbe);
    if (m_device != nullptr && m_probesLeft > 0) {
        m_probeAwaitsLink = true;
        m_device->Model().CheckLinkSoon();
    }
}

void CDeviceOptionUI::OnRefresh() {
    KillTimer(kTimerRefresh);
    if (m_device != nullptr)
        m_device->RefreshFromDevice();
}

// While the device has a battery or charges a phone, the read repeats every 5000 ms. Otherwise it
// happens just once.
void CDeviceOptionUI::OnPowerStatus() {
    KillTimer(kTimerPowerStatus);
    if (m_device == nullptr)
        return;
    m_device->Model().RefreshPowerStatus();
    if (WatchesPowerStatus())
        SetTimer(kTimerPowerStatus, kPowerPeriodMs);
}

bool CDeviceOptionUI::WatchesPowerStatus() const {
    // A battery, or a charging pad whose phone comes and goes.
    return m_device->Model().IsWirelessCapable() ||
           catalog::Kind(m_device->Model().GetKind()).chargesPhone;
}

void CDeviceOptionUI::OnLink() {
    KillTimer(kTimerLink);
    // On a device that is not on its receiver, the link timer lapses and nothing reschedules it
    // here.
    if (m_device == nullptr || !m_device->Model().CommandProtocol().IsReceiver())
        return;
    // The answer comes back in OnLinkChecked, which looks again later.
    m_linkAwaitsLink = true;
    m_device->Model().CheckLinkSoon();
}

}  // namespace devicemanager
