/*
 * Implements top-level windows over a pluggable host and the process's message loop. CWindowWnd
 * holds the host and a loop handle: Create registers with the loop and sends create and size
 * messages, Close asks the window before DestroyWindow tears it down, and the other calls reach
 * the host only while the window exists. WindowImplBase builds its control tree from a skin on
 * create and routes each message to HandleCustomMessage, its own handlers, the paint manager and
 * finally the base's system commands. Headless hosts keep state in memory and run modal windows
 * through one process-wide handler.
 */
#include "ui/window.h"

#include <algorithm>

#include "platform/trace.h"

namespace ui {

namespace {

// Function-local statics are created on first use and shared by every headless host and every
// window.
std::function<void(CWindowWnd&)>& ModalHandler() {
    static std::function<void(CWindowWnd&)> handler;
    return handler;
}

IWindowHostFactory*& Factory() {
    static IWindowHostFactory* factory = nullptr;
    return factory;
}

}  // namespace

// Only a show that takes focus counts as an activation; hiding never counts.
void HeadlessWindowHost::Show(ShowState state, bool activate) {
    m_state = state;
    if (activate && state != ShowState::Hidden)
        ++m_activations;
}

void HeadlessWindowHost::SetModalHandler(std::function<void(CWindowWnd&)> handler) {
    ModalHandler() = std::move(handler);
}

// The shared handler, if set, stands in for an event loop; a window it leaves open is closed with
// -1, so ShowModal then returns -1.
void HeadlessWindowHost::RunModal(CWindowWnd& window) {
    if (ModalHandler())
        ModalHandler()(window);
    if (window.IsWindow())
        window.Close(-1);
}

std::unique_ptr<IWindowHost> HeadlessHostFactory::CreateHost(CWindowWnd&, CWindowWnd*) {
    return std::make_unique<HeadlessWindowHost>();
}

IWindowHostFactory& GetWindowHostFactory() {
    static HeadlessHostFactory headless;
    // Without a factory, or after SetWindowHostFactory(nullptr), windows get headless hosts.
    return Factory() != nullptr ? *Factory() : headless;
}

void SetWindowHostFactory(IWindowHostFactory* factory) {
    Factory() = factory;
}

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
    // Unregisters only if still registered, since DestroyWindow and WindowImplBase's destructor
    // set the handle to kNoWindow first.
    if (m_loop != nullptr && m_handle != platform::kNoWindow)
        m_loop->Unregister(m_handle);
    if (m_host)
        m_host->Destroy();
}

IWindowHost& CWindowWnd::Host() const {
    // One host shared by every window not yet created, so the accessors always have a host to use;
    // anything written to it is seen by all such windows.
    static HeadlessWindowHost detached;  // for a window not created yet
    return m_host ? *m_host : detached;
}

bool CWindowWnd::Create(CWindowWnd* parent, std::string_view title, uint32_t style,
                        uint32_t exStyle, int x, int y, int cx, int cy) {
    // Creating twice fails, and the loop must be set on the paint manager before any window is
    // created.
    if (IsWindow())
        return false;
    m_loop = CPaintManagerUI::GetMessageLoop();
    if (m_loop == nullptr) {
        platform::Trace("ui: a window needs the message loop (CPaintManagerUI::SetMessageLoop)");
        return false;
    }
    m_parent = parent;
    m_closing = false;
    m_host = GetWindowHostFactory().CreateHost(*this, parent);
    m_host->SetTitle(std::string(title));
    m_host->SetStyle(style, exStyle);
    m_host->SetTopmost((exStyle & kExStyleTopmost) != 0);
    m_host->SetRect({x, y, x + cx, y + cy});
    // Registered before kMsgCreate is handled, so the window already has its loop handle while
    // creating.
    m_handle = m_loop->Register(this);
    HandleMessage(kMsgCreate, 0, 0);
    if (!IsWindow())
        return false;  // closed while creating
    // The size message carries the host's rectangle as it is now, which differs from cx and cy
    // when the create handler resized it, as WindowImplBase does for a skin's initial size.
    const UiRect rc = m_host->GetRect();
    HandleMessage(kMsgSize, 0, MakePointParam({rc.Width(), rc.Height()}));
    // Without the visible style the window stays hidden until ShowWindow; the no-activate extended
    // style shows it without focus.
    if ((style & kStyleVisible) != 0)
        ShowWindow(true, (exStyle & kExStyleNoActivate) == 0);
    return true;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (!IsWindow())
        return;
    m_host->Show(show ? ShowState::Normal : ShowState::Hidden, takeFocus);
    HandleMessage(kMsgShowWindow, show ? 1 : 0, 0);
}

bool CWindowWnd::IsVisible() const {
    return IsWindow() && m_host->GetShowState() != ShowState::Hidden;
}

bool CWindowWnd::IsMinimized() const {
    return IsWindow() && m_host->GetShowState() == ShowState::Minimized;
}

void CWindowWnd::SetShowState(ShowState state) {
    if (IsWindow())
        m_host->Show(state, state != ShowState::Hidden);
}

int CWindowWnd::ShowModal() {
    if (!IsWindow())
        return -1;
    m_modal = true;
    // -1 stays when the modal run ends without a Close that recorded a result.
    m_modalResult = -1;
    if (m_parent != nullptr && m_parent->IsWindow())
        m_parent->Host().Activate();
    ShowWindow(true, true);
    m_host->RunModal(*this);
    m_modal = false;
    return m_modalResult;
}

void CWindowWnd::Close(int result) {
    // m_closing stops a second Close from re-entering while the close message is being handled.
    if (!IsWindow() || m_closing)
        return;
    m_modalResult = result;
    m_closing = true;
    // The window may refuse (a handled close that does not destroy).
    if (HandleMessage(platform::kMsgClose, static_cast<uintptr_t>(result), 0) != 0) {
        m_closing = false;
        return;
    }
    DestroyWindow();
}

void CWindowWnd::DestroyWindow() {
    if (!IsWindow())
        return;
    // The destroy message goes out while the host and handle still exist; OnFinalMessage comes
    // last, after the window is unregistered and its handle cleared.
    HandleMessage(platform::kMsgDestroy, 0, 0);
    m_host->Destroy();
    m_loop->Unregister(m_handle);
    m_handle = platform::kNoWindow;
    OnFinalMessage();
}

void CWindowWnd::CenterWindow() {
    if (!IsWindow())
        return;
    const UiRect rc = m_host->GetRect();
    UiRect area = m_host->GetScreenRect();
    if (m_parent != nullptr && m_parent->IsVisible())
        area = m_parent->GetWindowRect();
    // A window larger than the area keeps its top-left corner (its title bar)
    // on the screen.
    const UiRect screen = m_host->GetScreenRect();
    // E.g. a 400-wide window in a 1920-wide area starting at 0 gets x = 760; a 2400-wide one would
    // get -240 and is held at the screen's left edge.
    const int x = std::max(area.left + (area.Width() - rc.Width()) / 2, screen.left);
    const int y = std::max(area.top + (area.Height() - rc.Height()) / 2, screen.top);
    MoveWindow({x, y, x + rc.Width(), y + rc.Height()});
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    if (!IsWindow())
        return;
    const UiRect rc = m_host->GetRect();
    MoveWindow({rc.left, rc.top, rc.left + cx, rc.top + cy});
}

void CWindowWnd::MoveWindow(const UiRect& rc) {
    if (!IsWindow())
        return;
    const UiRect old = m_host->GetRect();
    m_host->SetRect(rc);
    // A pure move sends no size message; only a change of width or height does.
    if (old.Width() != rc.Width() || old.Height() != rc.Height()) {
        HandleMessage(kMsgSize, 0, MakePointParam({rc.Width(), rc.Height()}));
    }
}

UiRect CWindowWnd::GetWindowRect() const {
    return IsWindow() ? m_host->GetRect() : UiRect{};
}

void CWindowWnd::SetTopmost(bool on) {
    if (IsWindow())
        m_host->SetTopmost(on);
}

void CWindowWnd::SetIcon(int resourceId) {
    if (IsWindow())
        m_host->SetIcon(resourceId);
}

void CWindowWnd::SetTitle(std::string_view title) {
    if (IsWindow())
        m_host->SetTitle(std::string(title));
}

// Synchronous through the loop; with no window it returns 0, the same as a handler's 0.
intptr_t CWindowWnd::SendMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (!IsWindow())
        return 0;
    return m_loop->Send(m_handle, msg, wParam, lParam);
}

bool CWindowWnd::PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    return IsWindow() && m_loop->Post(m_handle, msg, wParam, lParam);
}

bool CWindowWnd::SetTimer(uintptr_t id, uint32_t elapseMs, platform::TimerMode mode) {
    if (!IsWindow())
        return false;
    m_loop->SetTimer(m_handle, id, elapseMs, mode);
    return true;
}

void CWindowWnd::KillTimer(uintptr_t id) {
    if (IsWindow())
        m_loop->KillTimer(m_handle, id);
}

intptr_t CWindowWnd::HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t) {
    // System commands map to show states or to a close with result 0; every other message,
    // kMsgClose included, gets 0, which lets Close go on to destroy.
    if (msg == kMsgSysCommand) {
        switch (wParam) {
            case kScMinimize:
                SetShowState(ShowState::Minimized);
                return 0;
            case kScMaximize:
                SetShowState(ShowState::Maximized);
                return 0;
            case kScRestore:
                SetShowState(ShowState::Normal);
                return 0;
            case kScClose:
                Close(0);
                return 0;
            default:
                return 0;
        }
    }
    return 0;
}

void CWindowWnd::OnDPIChanged(int oldDpi, int newDpi) {
    // A zero or negative old DPI would make the scaling below meaningless or divide by zero, so
    // nothing changes.
    if (!IsWindow() || oldDpi <= 0)
        return;
    const UiRect rc = m_host->GetRect();
    // Both sides scale by new/old: 800 wide moving from 96 to 144 becomes 800 * 144 / 96 = 1200;
    // integer division rounds down.
    ResizeClient(rc.Width() * newDpi / oldDpi, rc.Height() * newDpi / oldDpi);
}

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() {
    // Runs before the base destructor, which then sees kNoWindow and only destroys the host.
    if (m_loop != nullptr && m_handle != platform::kNoWindow) {
        m_loop->Unregister(m_handle);
        m_handle = platform::kNoWindow;
    }
}

void WindowImplBase::Notify(TNotifyUI& msg) {
    NotifyPump(msg);
}

std::unique_ptr<CControlUI> WindowImplBase::CreateControl(std::string_view) {
    return nullptr;
}

intptr_t WindowImplBase::MessageHandler(uint32_t, uintptr_t, intptr_t, bool& handled) {
    handled = false;
    return 0;
}

intptr_t WindowImplBase::HandleCustomMessage(uint32_t, uintptr_t, intptr_t, bool& handled) {
    handled = false;
    return 0;
}

intptr_t WindowImplBase::OnCreate() {
    // The paint manager is initialised and this window becomes its notify target and message
    // filter before the skin is built with it.
    m_pm.Init(this, GetWindowClassName());
    m_pm.SetNotifyWindow(this);
    m_pm.AddMessageFilter(this);
    CDialogBuilder builder;
    std::string xml = GetSkinXml();
    // A non-empty GetSkinXml is used in place of the skin named by GetSkinFile.
    auto root = builder.Create(xml.empty() ? GetSkinFile() : xml, this, &m_pm);
    if (!root) {
        m_buildError = root.error().message;
        platform::Trace("ui: cannot build " + GetWindowClassName() + ": " + m_buildError);
        // A negative result makes HandleMessage destroy the window, so Create returns false; the
        // reason stays in m_buildError.
        return -1;
    }
    m_buildError.clear();
    m_pm.AttachDialog(std::move(*root));
    const UiSize init = m_pm.GetInitSize();
    // A skin's initial size, scaled for DPI, replaces the created size; Create sends the matching
    // size message after this returns.
    if (init.cx > 0 && init.cy > 0) {
        const UiRect rc = m_host->GetRect();
        m_host->SetRect(
            {rc.left, rc.top, rc.left + m_pm.Scale(init.cx), rc.top + m_pm.Scale(init.cy)});
    }
    InitWindow();
    m_pm.SendNotify(m_pm.GetRoot(), notify::kWindowInit);
    return 0;
}

intptr_t WindowImplBase::OnClose(bool& handled) {
    handled = false;
    return 0;
}

intptr_t WindowImplBase::OnDestroy(bool& handled) {
    handled = false;
    return 0;
}

intptr_t WindowImplBase::OnSize(UiSize size, bool& handled) {
    handled = false;
    // The paint manager learns the client size here; an unhandled kMsgSize goes no further.
    m_pm.SetClientSize(size);
    if (m_pm.GetRoot() != nullptr)
        m_pm.SendNotify(m_pm.GetRoot(), notify::kWindowSize);
    return 0;
}

intptr_t WindowImplBase::OnTimer(uintptr_t, bool& handled) {
    handled = false;
    return 0;
}

intptr_t WindowImplBase::HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    bool handled = false;
    // kMsgCreate never reaches HandleCustomMessage; a failed OnCreate destroys the window and
    // returns -1.
    if (msg == kMsgCreate)
        return OnCreate() < 0 ? (DestroyWindow(), -1) : 0;
    const intptr_t custom = HandleCustomMessage(msg, wParam, lParam, handled);
    if (handled)
        return custom;
    intptr_t result = 0;
    // Close, destroy and size stop here whether handled or not, returning 0 when unhandled; only
    // timers fall through to the paint manager and the base.
    switch (msg) {
        case platform::kMsgClose:
            result = OnClose(handled);
            if (handled)
                return result;
            return 0;
        case platform::kMsgDestroy:
            result = OnDestroy(handled);
            if (handled)
                return result;
            return 0;
        case kMsgSize: {
            const UiPoint p = PointFromParam(lParam);
            result = OnSize({p.x, p.y}, handled);
            if (handled)
                return result;
            return 0;
        }
        case platform::kMsgTimer:
            result = OnTimer(wParam, handled);
            if (handled)
                return result;
            break;
        default:
            break;
    }
    // The paint manager claims a message by returning true with its result set; otherwise the base
    // handles system commands.
    if (m_pm.MessageHandler(msg, wParam, lParam, result))
        return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

}  // namespace ui
