/*
 * Implements the headless UI test support: a recorder that logs each notification's type, sender
 * name and parameters and answers queries over the log, a driver that turns named-control actions
 * into the mouse, key and character messages a user would produce, a harness that owns the virtual
 * clock and test loop, and a render engine that writes paint calls as text lines. Every driver
 * message goes to the window's HandleMessage, or to a bare paint manager's MessageHandler, and is
 * followed by AwaitDevices. Pointer actions first pass Reachable, which sets LastError when the
 * control could not have been hit.
 */
#include "support/ui_harness.h"

#include <cstdio>

#include "ui/event.h"

namespace testsupport {

using ui::UiPoint;

// A message without a sender is recorded with an empty sender name.
void NotificationRecorder::Notify(ui::TNotifyUI& msg) {
    m_records.push_back(
        {msg.sType, msg.pSender ? msg.pSender->GetName() : std::string(), msg.wParam, msg.lParam});
}

// Each output entry joins type and sender with a colon, so a "click" from control "ok" becomes
// "click:ok".
std::vector<std::string> NotificationRecorder::Sequence(
    const std::vector<std::string>& ignore) const {
    std::vector<std::string> out;
    for (const Record& r : m_records) {
        bool skip = false;
        for (const auto& i : ignore)
            skip = skip || i == r.type;
        if (!skip)
            out.push_back(r.type + ":" + r.sender);
    }
    return out;
}

// An empty sender matches records of that type from any sender.
int NotificationRecorder::Count(std::string_view type, std::string_view sender) const {
    int n = 0;
    for (const Record& r : m_records) {
        if (r.type == type && (sender.empty() || r.sender == sender))
            ++n;
    }
    return n;
}

// Walks the log from newest to oldest, so the most recent match wins. The pointer refers into
// m_records and does not survive Clear or a later Notify that grows the vector.
const NotificationRecorder::Record* NotificationRecorder::Last(std::string_view type,
                                                               std::string_view sender) const {
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        if (it->type == type && (sender.empty() || it->sender == sender))
            return &*it;
    }
    return nullptr;
}

// The paint manager reference is the window's own, so Find and Reachable look at the same tree the
// window's HandleMessage dispatches into.
UiDriver::UiDriver(ui::WindowImplBase& window)
    : m_window(&window), m_pm(window.GetPaintManager()) {}
// m_window stays null, so Send feeds the paint manager's MessageHandler directly.
UiDriver::UiDriver(ui::CPaintManagerUI& pm) : m_pm(pm) {}

// Device work is awaited after every single message. A click therefore lets devices answer between
// the button-down and the button-up.
intptr_t UiDriver::Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    intptr_t result = 0;
    if (m_window != nullptr)
        result = m_window->HandleMessage(msg, wParam, lParam);
    else
        m_pm.MessageHandler(msg, wParam, lParam, result);
    AwaitDevices();
    return result;
}

// The cast yields null when no loop is installed or the loop is not a TestMessageLoop, and then
// nothing is awaited.
void UiDriver::AwaitDevices() {
    // What the input asked of a device is answered before the next input,
    // unless the test looks at the window while a device is at work.
    auto* loop = dynamic_cast<platform::TestMessageLoop*>(ui::CPaintManagerUI::GetMessageLoop());
    if (loop != nullptr && loop->FinishesHeldWork())
        loop->FinishHeldWork();
}

ui::CControlUI* UiDriver::Find(std::string_view name) const {
    // Device pages share their control names; the one the user sees is the
    // one a click reaches.
    ui::CControlUI* first = m_pm.FindControl(name);
    // A hidden first match triggers a search for a visible control of the same name. If none is
    // found, the hidden one is returned so Reachable can report it as hidden.
    if (first == nullptr || first->IsVisible())
        return first;
    ui::CControlUI* shown = ui::FindInTree(m_pm.GetRoot(), [name](ui::CControlUI* c) {
        return c->GetName() == name && c->IsVisible();
    });
    return shown != nullptr ? shown : first;
}

// Checks run in order and the first that fails sets the error. Layout runs first so GetPos
// reflects the current tree.
bool UiDriver::Reachable(ui::CControlUI* control, UiPoint& centre) {
    if (control == nullptr)
        return Fail("no such control");
    m_pm.LayoutIfNeeded();
    if (!control->IsVisible())
        return Fail("'" + control->GetName() + "' is hidden");
    if (!control->IsEnabled())
        return Fail("'" + control->GetName() + "' is disabled");
    const ui::UiRect rc = control->GetPos();
    if (rc.IsEmpty())
        return Fail("'" + control->GetName() + "' has no area");
    // Integer midpoint: the rect 10,20,110,60 gives the centre 60,40.
    centre = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ui::CControlUI* hit = m_pm.FindControl(centre);
    // A hit on a descendant, such as a label inside a button, still counts as reaching the
    // control. Any other hit names the covering control.
    if (hit == nullptr || !(hit == control || control->IsAncestorOf(hit))) {
        return Fail("'" + control->GetName() + "' is covered by '" +
                    (hit ? hit->GetName() : std::string("nothing")) + "'");
    }
    return true;
}

void UiDriver::MoveMouse(UiPoint pt) {
    Send(ui::kMsgMouseMove, 0, ui::MakePointParam(pt));
}

bool UiDriver::Click(ui::CControlUI* control) {
    UiPoint pt;
    if (!Reachable(control, pt))
        return false;
    // The move comes before the press so the control sees the pointer arrive, as it would with a
    // real mouse.
    MoveMouse(pt);
    Send(ui::kMsgLButtonDown, 0, ui::MakePointParam(pt));
    Send(ui::kMsgLButtonUp, 0, ui::MakePointParam(pt));
    return true;
}

bool UiDriver::Click(std::string_view name) {
    return Click(Find(name));
}

bool UiDriver::DoubleClick(std::string_view name) {
    return DoubleClick(Find(name));
}

bool UiDriver::DoubleClick(ui::CControlUI* control) {
    UiPoint pt;
    if (!Reachable(control, pt))
        return false;
    MoveMouse(pt);
    // Follows the system order for a double click: down, up, double-click, up.
    Send(ui::kMsgLButtonDown, 0, ui::MakePointParam(pt));
    Send(ui::kMsgLButtonUp, 0, ui::MakePointParam(pt));
    Send(ui::kMsgLButtonDblClk, 0, ui::MakePointParam(pt));
    Send(ui::kMsgLButtonUp, 0, ui::MakePointParam(pt));
    return true;
}

bool UiDriver::Key(uint32_t keyCode) {
    // Always returns true. Down and up are each followed by a device wait.
    Send(ui::kMsgKeyDown, keyCode, 0);
    Send(ui::kMsgKeyUp, keyCode, 0);
    return true;
}

bool UiDriver::Type(std::string_view name, std::string_view text) {
    ui::CControlUI* control = Find(name);
    if (!Click(control))
        return false;
    // Without focus, the character messages would go to another control.
    if (m_pm.GetFocus() != control)
        return Fail("'" + std::string(name) + "' did not take the focus");
    // Decodes UTF-8 by hand into one character message per code point. For example, "é" is the
    // bytes C3 A9, so the length is 2 and the code point is (0x03 << 6) | 0x29 = 0xE9.
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            Key(ui::kKeyReturn);
            ++i;
            continue;
        }
        if (c == '\b') {
            Key(ui::kKeyBack);
            ++i;
            continue;
        }
        // The lead byte sets the length: below 0x80 is one byte, 110xxxxx is two, 1110xxxx is
        // three, and anything else is taken as four.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        // A sequence cut short at the end of the text is clamped, so no byte past the text is
        // read.
        len = std::min(len, text.size() - i);
        uint32_t cp = c;
        if (len > 1) {
            // Keeps the lead byte's payload bits. For a length of 2 the mask is 0xFF >> 3 = 0x1F.
            cp = c & (0xFF >> (len + 1));
            for (size_t k = 1; k < len; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
        }
        Send(ui::kMsgChar, cp, 0);
        i += len;
    }
    return true;
}

void UiDriver::KillFocus() {
    // The focus is cleared directly rather than through Send. The device wait that Send would do
    // therefore follows explicitly.
    m_pm.SetFocus(nullptr);
    AwaitDevices();
}

bool UiDriver::Select(std::string_view name, int index) {
    ui::CControlUI* control = Find(name);
    if (auto* combo = dynamic_cast<ui::CComboUI*>(control)) {
        // A combo that is already open is not clicked again, since that click could close it.
        if (!combo->IsDropped() && !Click(combo))
            return false;
        if (!combo->IsDropped())
            return Fail("the drop-down did not open");
        if (!combo->SelectItemByUser(index)) {
            // The drop-down is closed on failure so a later step does not find it still open.
            combo->ShowDropDown(false);
            return Fail("item " + std::to_string(index) + " cannot be chosen");
        }
        // The choice bypasses Send, so device work is awaited here.
        AwaitDevices();
        return true;
    }
    if (auto* list = dynamic_cast<ui::CListUI*>(control)) {
        ui::CControlUI* row = list->GetItemAt(index);
        if (row == nullptr)
            return Fail("no row " + std::to_string(index));
        // Layout comes before scrolling so EnsureVisible works from current row positions. The
        // click then fails if the row is still not reachable.
        m_pm.LayoutIfNeeded();
        list->EnsureVisible(index);
        return Click(row);
    }
    return Fail("'" + std::string(name) + "' is neither a combo nor a list");
}

bool UiDriver::Drag(std::string_view name, int value, int steps) {
    auto* slider = dynamic_cast<ui::CSliderUI*>(Find(name));
    if (slider == nullptr)
        return Fail("no slider '" + std::string(name) + "'");
    UiPoint pt;
    if (!Reachable(slider, pt))
        return false;
    // The press starts at the point of the current value, the thumb, not at the slider's centre.
    const UiPoint from = slider->PointOfValue(slider->GetValue());
    const UiPoint to = slider->PointOfValue(value);
    MoveMouse(from);
    Send(ui::kMsgLButtonDown, 0, ui::MakePointParam(from));
    // Steps are clamped to at least 1 so the division never uses zero. Moving from x=10 to x=110
    // in 4 steps goes to 35, 60, 85 and 110; the last step always lands exactly on the target.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        const UiPoint p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        Send(ui::kMsgMouseMove, 0, ui::MakePointParam(p));
    }
    Send(ui::kMsgLButtonUp, 0, ui::MakePointParam(to));
    return true;
}

bool UiDriver::Wheel(std::string_view name, int delta) {
    UiPoint pt;
    if (!Reachable(Find(name), pt))
        return false;
    // The signed cast keeps a negative delta's bits in the unsigned wParam.
    Send(ui::kMsgMouseWheel, static_cast<uintptr_t>(static_cast<intptr_t>(delta)),
         ui::MakePointParam(pt));
    return true;
}

// Members are built in declaration order: the clock first, then the scoped clock and the loop that
// use it. The loop becomes the paint manager's global loop until the destructor clears it.
UiHarness::UiHarness() : m_scoped(m_clock), m_loop(m_clock) {
    ui::CPaintManagerUI::SetMessageLoop(&m_loop);
}

UiHarness::~UiHarness() {
    ui::CPaintManagerUI::SetMessageLoop(nullptr);
}

std::unique_ptr<TestWindow> UiHarness::CreateWindow(std::string skin, std::string* error,
                                                    ui::UiSize size) {
    auto window = std::make_unique<TestWindow>(std::move(skin));
    const bool ok = window->Create(nullptr, "test", ui::kStylePopup | ui::kStyleVisible, 0, 0, 0,
                                   size.cx, size.cy);
    if (!ok) {
        if (error != nullptr)
            *error = window->GetBuildError();
        return nullptr;
    }
    // Layout runs before returning so a first Click finds controls with positions.
    window->GetPaintManager().LayoutIfNeeded();
    return window;
}

// Gives "left,top,right,bottom", for example "0,0,800,600".
static std::string RectText(const ui::UiRect& rc) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", rc.left, rc.top, rc.right, rc.bottom);
    return buf;
}

void RecordingRenderEngine::PushClip(const ui::UiRect& rc) {
    calls.push_back("clip " + RectText(rc));
    // Depth is raised before the max is taken, so two nested pushes give a maxClipDepth of 2.
    maxClipDepth = std::max(maxClipDepth, ++clipDepth);
}
void RecordingRenderEngine::PopClip() {
    calls.push_back("unclip");
    --clipDepth;
}
void RecordingRenderEngine::FillRect(const ui::UiRect& rc, uint32_t argb) {
    char buf[32];
    // The colour is written as eight uppercase hex digits, for example FF00FF00.
    std::snprintf(buf, sizeof buf, "%08X", argb);
    calls.push_back("fill " + RectText(rc) + " " + buf);
}
// Only the rect and width are recorded. Colour and rounding never show up in calls.
void RecordingRenderEngine::DrawBorder(const ui::UiRect& rc, int width, uint32_t, int) {
    calls.push_back("border " + RectText(rc) + " " + std::to_string(width));
}
bool RecordingRenderEngine::DrawImage(const ui::UiRect& rc, const ui::ImageDescription& image,
                                      uint32_t, uint8_t) {
    calls.push_back("image " + RectText(rc) + " " + image.file);
    return true;
}
void RecordingRenderEngine::DrawText(const ui::UiRect& rc, std::string_view text,
                                     const ui::FontInfo& font, int, uint32_t, uint32_t) {
    // The line holds the font id and the text, but not scale, colour or alignment.
    calls.push_back("text " + RectText(rc) + " font" + std::to_string(font.id) + " " +
                    std::string(text));
}

}  // namespace testsupport
