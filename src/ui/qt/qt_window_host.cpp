/*
 * Hosts each program window in a frameless Qt widget. HostWidget translates Qt input, paint and
 * window events into the program's messages, and QtWindowHost carries the window's requests (show,
 * geometry, flags, title, cursor, tooltips, modality) back to Qt. Each message goes through
 * QtWindowHost::Dispatch, which reports whether the window survived. A shared alive flag lets
 * delayed callbacks and outer calls notice that the host has gone. Invalidations are gathered and
 * handed to Qt just before it repaints. A single QLineEdit overlay is placed over whichever
 * editable control has focus and keeps its text in step with that control.
 */
#include "ui/qt/qt_window_host.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include "platform/messages.h"
#include "ui/controls.h"
#include "ui/menu.h"
#include "ui/resource_manager.h"

namespace ui::qt {

namespace {

// Background shown before the controls paint (and where none paints).
constexpr QRgb kWindowBackground = 0xFF111318;

// Letters map to uppercase ASCII and digits to ASCII digits. F1 to F24 map to 0x70 to 0x87. Keys
// with no mapping return 0 and send no key message.
uint32_t VirtualKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<uint32_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<uint32_t>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<uint32_t>(0x70 + (key - Qt::Key_F1));
    switch (key) {
        case Qt::Key_Backspace:
            return kKeyBack;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return kKeyTab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kKeyReturn;
        case Qt::Key_Escape:
            return kKeyEscape;
        case Qt::Key_Space:
            return 0x20;
        case Qt::Key_PageUp:
            return 0x21;
        case Qt::Key_PageDown:
            return 0x22;
        case Qt::Key_End:
            return kKeyEnd;
        case Qt::Key_Home:
            return kKeyHome;
        case Qt::Key_Left:
            return kKeyLeft;
        case Qt::Key_Up:
            return kKeyUp;
        case Qt::Key_Right:
            return kKeyRight;
        case Qt::Key_Down:
            return kKeyDown;
        case Qt::Key_Insert:
            return 0x2D;
        case Qt::Key_Delete:
            return kKeyDelete;
        case Qt::Key_Shift:
            return 0x10;
        case Qt::Key_Control:
            return 0x11;
        case Qt::Key_Alt:
            return 0x12;
        default:
            return 0;
    }
}

// Only Shift, Control and Alt are carried; other modifiers are dropped.
intptr_t Modifiers(Qt::KeyboardModifiers m) {
    intptr_t r = 0;
    if (m & Qt::ShiftModifier)
        r |= kModShift;
    if (m & Qt::ControlModifier)
        r |= kModCtrl;
    if (m & Qt::AltModifier)
        r |= kModAlt;
    return r;
}

intptr_t PointParam(const QPointF& p) {
    return MakePointParam({static_cast<int>(p.x()), static_cast<int>(p.y())});
}

// Cursor kinds without their own Qt shape fall back to the arrow.
Qt::CursorShape CursorShape(CursorKind c) {
    switch (c) {
        case CursorKind::IBeam:
            return Qt::IBeamCursor;
        case CursorKind::Wait:
            return Qt::WaitCursor;
        case CursorKind::Cross:
            return Qt::CrossCursor;
        case CursorKind::UpArrow:
            return Qt::UpArrowCursor;
        case CursorKind::Size:
        case CursorKind::SizeAll:
            return Qt::SizeAllCursor;
        case CursorKind::SizeNWSE:
            return Qt::SizeFDiagCursor;
        case CursorKind::SizeNESW:
            return Qt::SizeBDiagCursor;
        case CursorKind::SizeWE:
            return Qt::SizeHorCursor;
        case CursorKind::SizeNS:
            return Qt::SizeVerCursor;
        case CursorKind::No:
            return Qt::ForbiddenCursor;
        case CursorKind::Hand:
            return Qt::PointingHandCursor;
        case CursorKind::Icon:
        case CursorKind::Arrow:
        default:
            return Qt::ArrowCursor;
    }
}

// QColor reads the value as 0xAARRGGBB. Alpha is written as 0 to 255, as the rgba() in Qt style
// sheets accepts.
QString ColorCss(uint32_t argb) {
    const QColor c = QColor::fromRgba(argb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// Controls a press lands on that keep the press for themselves even inside
// the caption area.
bool IsInteractive(const CControlUI* c) {
    // A press on any of these controls goes to the control instead of starting a window drag.
    // Derived classes count too, because dynamic_cast matches them.
    return dynamic_cast<const CButtonUI*>(c) != nullptr ||
           dynamic_cast<const CEditUI*>(c) != nullptr ||
           dynamic_cast<const CSliderUI*>(c) != nullptr ||
           dynamic_cast<const CComboUI*>(c) != nullptr ||
           dynamic_cast<const CListUI*>(c) != nullptr;
}

}  // namespace

// A per-resource icon named ICON_<id> is tried first, then ICON_APP. With neither, the icon is a
// null QIcon.
QIcon ResourceIcon(int resourceId) {
    auto* res = CResourceManager::GetInstance();
    std::string file = res->GetImagePath("ICON_" + std::to_string(resourceId));
    if (file.empty())
        file = res->GetImagePath("ICON_APP");
    if (file.empty())
        return {};
    return QIcon(ResolveImagePath(file));
}

// ---- HostWidget

HostWidget::HostWidget(QtWindowHost* host, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_host(host) {
    // The controls and PaintInto's fallback fill cover every painted pixel, so Qt skips erasing
    // the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Text arrives through key events and the overlay editor, not through an input method on this
    // widget.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Mouse tracking delivers moves with no button held, which hover effects need.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

bool HostWidget::event(QEvent* event) {
    // Qt is about to repaint what it was told of: the rest goes in first.
    if (event->type() == QEvent::UpdateRequest && m_host != nullptr)
        m_host->FlushInvalidated();
    return QWidget::event(event);
}

void HostWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (m_host == nullptr) {
        painter.fillRect(event->rect(), QColor::fromRgba(kWindowBackground));
        return;
    }
    // A few changed controls far apart are painted rect by rect, so what lies
    // between them is not painted again; many are painted in one pass, since
    // each pass walks the whole tree.
    // A repaint Qt started itself (an expose) leaves what is waiting for the next.
    m_host->FlushInvalidated();
    const QRegion& region = event->region();
    // Example: a region of 40 small rects above kMaxPaintPasses is painted once over their
    // bounding rect. Three rects are painted in three passes.
    if (region.rectCount() > kMaxPaintPasses) {
        m_host->PaintInto(painter, region.boundingRect());
        return;
    }
    for (const QRect& rect : region)
        m_host->PaintInto(painter, rect);
}

void HostWidget::mousePressEvent(QMouseEvent* event) {
    if (m_host == nullptr)
        return;
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (m_host->IsCaptionPoint(pt)) {
            QWindow* w = windowHandle();
            // When the platform cannot move the window itself, the window follows the mouse by
            // hand, using the cursor's offset from the frame's corner.
            if (w == nullptr || !w->startSystemMove()) {
                m_manualDrag = true;
                m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
            }
            return;
        }
        // Dispatch returning true means the window still exists after the message, but m_host is
        // checked again before the overlay is synced.
        if (m_host->Dispatch(kMsgLButtonDown, 1, PointParam(event->position())) &&
            m_host != nullptr)
            m_host->SyncEditOverlay();
    } else if (event->button() == Qt::RightButton) {
        m_host->Dispatch(kMsgRButtonDown, 2, PointParam(event->position()));
    }
}

void HostWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (m_host == nullptr)
        return;
    // The release that ends a manual drag is swallowed, so the window never sees an unpaired
    // button-up.
    if (m_manualDrag && event->button() == Qt::LeftButton) {
        m_manualDrag = false;
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (m_host->Dispatch(kMsgLButtonUp, 0, PointParam(event->position())) && m_host != nullptr)
            m_host->SyncEditOverlay();
    } else if (event->button() == Qt::RightButton) {
        m_host->Dispatch(kMsgRButtonUp, 0, PointParam(event->position()));
    }
}

void HostWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_host == nullptr || event->button() != Qt::LeftButton)
        return;
    // Double-clicks on the caption are dropped, so the window never sees one there.
    if (m_host->IsCaptionPoint(event->position().toPoint()))
        return;
    m_host->Dispatch(kMsgLButtonDblClk, 1, PointParam(event->position()));
}

void HostWidget::mouseMoveEvent(QMouseEvent* event) {
    if (m_host == nullptr)
        return;
    if (m_manualDrag) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    m_host->Dispatch(kMsgMouseMove, 0, PointParam(event->position()));
}

void HostWidget::enterEvent(QEnterEvent* event) {
    if (m_host != nullptr)
        m_host->Dispatch(kMsgMouseHover, 0, PointParam(event->position()));
}

void HostWidget::leaveEvent(QEvent*) {
    if (m_host != nullptr)
        m_host->Dispatch(kMsgMouseLeave, 0, 0);
}

void HostWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_host != nullptr)
        m_host->WatchScreens();
}

void HostWidget::wheelEvent(QWheelEvent* event) {
    if (m_host == nullptr)
        return;
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    // A negative delta such as -120 is sign-extended through intptr_t, so its bits survive the
    // unsigned wParam.
    m_host->Dispatch(kMsgMouseWheel, static_cast<uintptr_t>(static_cast<intptr_t>(delta)),
                     PointParam(event->position()));
}

void HostWidget::keyPressEvent(QKeyEvent* event) {
    if (m_host == nullptr)
        return;
    // A false result means the window was destroyed while handling the raw key, so nothing more is
    // sent.
    if (!DispatchRawKey(*event, true))
        return;
    intptr_t mods = Modifiers(event->modifiers());
    // The modifiers with Backtab may lack Shift; Shift is set so the window always sees Shift+Tab.
    if (event->key() == Qt::Key_Backtab)
        mods |= kModShift;
    if (const uint32_t vk = VirtualKey(event->key())) {
        if (!m_host->Dispatch(kMsgKeyDown, vk, mods) || m_host == nullptr)
            return;
    }
    // Printable text follows as characters, as a keyboard's character messages do.
    const QString text = event->text();
    // Control characters and DEL are skipped, since keys such as Return and Backspace already went
    // out as key messages.
    for (const char32_t cp : text.toUcs4()) {
        if (cp < 0x20 || cp == 0x7F)
            continue;
        if (!m_host->Dispatch(kMsgChar, cp, mods) || m_host == nullptr)
            return;
    }
    // A key may move focus onto or off an edit control, so the overlay is realigned.
    m_host->SyncEditOverlay();
}

void HostWidget::keyReleaseEvent(QKeyEvent* event) {
    if (m_host == nullptr)
        return;
    if (!DispatchRawKey(*event, false))
        return;
    if (const uint32_t vk = VirtualKey(event->key()))
        m_host->Dispatch(kMsgKeyUp, vk, Modifiers(event->modifiers()));
}

bool HostWidget::DispatchRawKey(const QKeyEvent& event, bool down) {
    // X11 and Wayland number keys as the kernel does, plus 8.
    constexpr quint32 kKernelOffset = 8;
    const quint32 native = event.nativeScanCode();
    // Auto-repeats and codes of 8 or less send no raw message, and processing continues. Example:
    // native code 38 is sent as 30.
    if (native <= kKernelOffset || event.isAutoRepeat())
        return true;
    return m_host->Dispatch(kMsgRawKey, native - kKernelOffset, down ? 1 : 0) && m_host != nullptr;
}

bool HostWidget::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the overlay editor are intercepted; every other event goes to the base
    // filter.
    if (m_host == nullptr || watched != m_host->EditOverlay() || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!DispatchRawKey(*key, true))
        return true;
    // Tab, Escape and Return are taken from the editor and handled as the window's own keys. Other
    // keys reach the editor.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        const intptr_t mods = key->key() == Qt::Key_Backtab ? kModShift : 0;
        if (m_host->Dispatch(kMsgKeyDown, kKeyTab, mods) && m_host != nullptr)
            m_host->SyncEditOverlay();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        m_host->Dispatch(kMsgKeyDown, kKeyEscape, 0);
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        m_host->OnEditReturn();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HostWidget::focusOutEvent(QFocusEvent* event) {
    // Losing focus only passes the event to QWidget; no message is dispatched.
    QWidget::focusOutEvent(event);
}

void HostWidget::resizeEvent(QResizeEvent*) {
    if (m_host != nullptr)
        m_host->OnGeometryChanged(geometry());
}

void HostWidget::moveEvent(QMoveEvent*) {
    if (m_host != nullptr)
        m_host->OnGeometryChanged(geometry());
}

void HostWidget::closeEvent(QCloseEvent* event) {
    // The window decides (a main window only hides itself).
    event->ignore();
    if (m_host != nullptr)
        m_host->Dispatch(kMsgSysCommand, kScClose, 0);
}

void HostWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hides the host asked for itself are marked by m_hiding and filtered in OnHiddenByQt.
    // Spontaneous hides from the window system are not passed on.
    if (m_host != nullptr && !event->spontaneous())
        m_host->OnHiddenByQt();
}

void HostWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (m_host == nullptr)
        return;
    if (event->type() == QEvent::ActivationChange) {
        const bool active = isActiveWindow();
        // On deactivation the window first hears it lost focus, then that it is no longer active.
        if (!active)
            m_host->Dispatch(kMsgKillFocus, 0, 0);
        // The window may watch its activation (a main window repaints its
        // device's picture only while active).
        if (m_host != nullptr)
            m_host->Dispatch(platform::kMsgActivate, active ? 1 : 0, 0);
    }
}

// ---- QtWindowHost

QtWindowHost::QtWindowHost(CWindowWnd& window, CWindowWnd* parent) : m_window(window) {
    QWidget* parentWidget = nullptr;
    // A child window's widget is parented to its parent's widget, when that parent has a Qt host.
    if (QtWindowHost* p = QtHostOf(parent))
        parentWidget = p->Widget();
    // Menu windows become Qt pop-ups once ApplyFlags runs.
    m_popup = dynamic_cast<CMenuWnd*>(&window) != nullptr;
    m_widget = new HostWidget(this, parentWidget, Qt::Window | Qt::FramelessWindowHint);
    // Windows with a paint manager draw through this host's engine.
    if (auto* impl = dynamic_cast<WindowImplBase*>(&window))
        impl->GetPaintManager().SetRenderEngine(&m_engine);
}

QtWindowHost::~QtWindowHost() {
    *m_alive = false;
    for (const QMetaObject::Connection& c : m_screenConnections)
        QObject::disconnect(c);
    // A RunModal loop still running returns once this host is destroyed.
    if (m_modalLoop != nullptr)
        m_modalLoop->quit();
    if (auto* impl = dynamic_cast<WindowImplBase*>(&m_window)) {
        CPaintManagerUI& pm = impl->GetPaintManager();
        // The engine is detached only if it is still this host's, so an engine set by someone else
        // is left alone.
        if (&pm.GetRenderEngine() == &m_engine)
            pm.SetRenderEngine(nullptr);
    }
    if (m_widget) {
        m_widget->Detach();
        m_widget->hide();
        // Events of the widget may still be on the stack.
        m_widget->deleteLater();
    }
}

CPaintManagerUI* QtWindowHost::PaintManager() const {
    auto* impl = dynamic_cast<WindowImplBase*>(&m_window);
    return impl != nullptr ? &impl->GetPaintManager() : nullptr;
}

bool QtWindowHost::Dispatch(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (m_destroyed || !m_window.IsWindow())
        return false;
    // The local copy keeps the flag alive even if HandleMessage destroys this host. If it reads
    // false, the member reads to its right are short-circuited and never touch a destroyed object.
    const std::shared_ptr<bool> alive = m_alive;
    m_window.HandleMessage(msg, wParam, lParam);
    return *alive && !m_destroyed && m_window.IsWindow();
}

void QtWindowHost::PaintInto(QPainter& painter, const QRect& clip) {
    CPaintManagerUI* pm = PaintManager();
    if (pm == nullptr || m_destroyed)
        return;
    // A root with an opaque background paints every pixel itself; a fill under
    // it would double the cost of each repaint for nothing.
    const CControlUI* root = pm->GetRoot();
    // A missing root or a background with alpha below 0xFF gets the dark fill first, so nothing
    // unpainted shows through.
    if (root == nullptr || (root->GetBkColor() >> 24) != 0xFF)
        painter.fillRect(clip, QColor::fromRgba(kWindowBackground));
    m_engine.Begin(painter, pm->GetScale());
    // QRect right() and bottom() are inclusive and UiRect's are exclusive: QRect(10,20,30,40)
    // becomes {10,20,40,60}.
    pm->Paint(m_engine, UiRect{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
    m_engine.End();
    // Focus may have moved without input (code called SetFocus).
    if (m_syncedFocus != pm->GetFocus())
        ScheduleSync();
}

bool QtWindowHost::IsCaptionPoint(QPoint pt) const {
    CPaintManagerUI* pm = PaintManager();
    if (pm == nullptr)
        return false;
    const UiRect cap = pm->GetCaptionRect();
    // A caption whose bottom is 0 or less disables caption dragging altogether.
    if (cap.bottom <= 0)
        return false;
    const UiSize client = pm->GetClientSize();
    // The caption rect is in unscaled units. Its right value is a margin from the client's right
    // edge, not a coordinate; the other three values are scaled as coordinates.
    const UiRect area{pm->Scale(cap.left), pm->Scale(cap.top), client.cx - pm->Scale(cap.right),
                      pm->Scale(cap.bottom)};
    if (!area.Contains({pt.x(), pt.y()}))
        return false;
    CControlUI* hit = pm->FindControl(UiPoint{pt.x(), pt.y()});
    return !IsInteractive(hit);
}

void QtWindowHost::ApplyFlags() {
    if (!m_widget)
        return;
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    if (m_popup) {
        flags |= Qt::Popup;
    } else {
        // Without a pop-up, the tool-window style picks Qt::Tool over Qt::Window.
        flags |= (m_exStyle & kExStyleToolWindow) != 0 ? Qt::Tool : Qt::Window;
    }
    if (m_topmost)
        flags |= Qt::WindowStaysOnTopHint;
    if ((m_exStyle & kExStyleNoActivate) != 0) {
        flags |= Qt::WindowDoesNotAcceptFocus;
        m_widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // Flags are set only when they differ, because setting them recreates the native window.
    if (m_widget->windowFlags() != flags) {
        const bool visible = m_widget->isVisible();
        // Qt hides a window whose flags change; that is not the user hiding it.
        m_hiding = true;
        m_widget->setWindowFlags(flags);
        m_hiding = false;
        // Recreating the window can lose its position and size, so the stored rect is applied
        // again, and the window is shown again if it was visible.
        m_widget->setGeometry(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height());
        if (visible)
            m_widget->show();
    }
}

void QtWindowHost::SetTitle(const std::string& title) {
    if (m_widget)
        m_widget->setWindowTitle(QString::fromStdString(title));
}

void QtWindowHost::SetStyle(uint32_t style, uint32_t exStyle) {
    m_style = style;
    m_exStyle = exStyle;
    ApplyFlags();
}

void QtWindowHost::Show(ShowState state, bool activate) {
    if (!m_widget || m_destroyed)
        return;
    m_state = state;
    switch (state) {
        case ShowState::Hidden:
            m_hiding = true;
            m_widget->hide();
            m_hiding = false;
            return;
        case ShowState::Normal:
            m_widget->showNormal();
            break;
        case ShowState::Minimized:
            m_widget->showMinimized();
            // A minimized window returns before activation, as a hidden one does.
            return;
        case ShowState::Maximized:
            m_widget->showMaximized();
            break;
    }
    if (activate) {
        m_widget->raise();
        m_widget->activateWindow();
    }
}

void QtWindowHost::SetRect(const UiRect& rc) {
    m_rect = rc;
    if (!m_widget)
        return;
    // The flag stops OnGeometryChanged from treating the host's own resize as a user resize.
    m_settingRect = true;
    // Width and height are kept at least 1, because Qt refuses an empty geometry.
    m_widget->setGeometry(rc.left, rc.top, std::max(1, rc.Width()), std::max(1, rc.Height()));
    m_settingRect = false;
    SyncEditOverlay();
}

void QtWindowHost::OnGeometryChanged(const QRect& g) {
    if (m_settingRect)
        return;
    const UiRect rc{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    // A move only updates the stored rect; only a change of size sends the size message.
    const bool resized = rc.Width() != m_rect.Width() || rc.Height() != m_rect.Height();
    m_rect = rc;
    if (resized)
        Dispatch(kMsgSize, 0, MakePointParam({rc.Width(), rc.Height()}));
}

void QtWindowHost::WatchScreens() {
    QWindow* window = m_widget ? m_widget->windowHandle() : nullptr;
    // Runs only once, and only after show, because the QWindow handle exists only then.
    if (m_watchingScreens || window == nullptr)
        return;
    m_watchingScreens = true;
    const std::shared_ptr<bool> alive = m_alive;
    // Wraps a callback so it ignores the signal's arguments and does nothing once the host is
    // gone.
    auto guarded = [alive](auto f) {
        return [alive, f](auto&&...) {
            if (*alive)
                f();
        };
    };
    // Connections are kept so the destructor can cut them; the widget, their context object, is
    // deleted only later.
    m_screenConnections.push_back(
        QObject::connect(window, &QWindow::screenChanged, m_widget, [this, alive](QScreen* screen) {
            if (!*alive)
                return;
            WatchScreen(screen);
            OnDisplayChanged();
        }));
    m_screenConnections.push_back(QObject::connect(qApp, &QGuiApplication::screenAdded, m_widget,
                                                   guarded([this] { OnDisplayChanged(); })));
    m_screenConnections.push_back(QObject::connect(qApp, &QGuiApplication::screenRemoved, m_widget,
                                                   guarded([this] { OnDisplayChanged(); })));
    WatchScreen(window->screen());
}

void QtWindowHost::WatchScreen(QScreen* screen) {
    // Only the window's own monitor: its size and its DPI.
    if (m_screen)
        QObject::disconnect(m_screen, nullptr, m_widget, nullptr);
    m_screen = screen;
    if (screen == nullptr)
        return;
    m_dpi = qRound(screen->logicalDotsPerInch());
    const std::shared_ptr<bool> alive = m_alive;
    QObject::connect(screen, &QScreen::geometryChanged, m_widget, [this, alive](const QRect&) {
        if (*alive)
            OnDisplayChanged();
    });
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, m_widget,
                     [this, alive](qreal dpi) {
                         if (*alive)
                             OnDpiChanged(dpi);
                     });
}

void QtWindowHost::OnDisplayChanged() {
    Dispatch(kMsgDisplayChange, 0, 0);
}

void QtWindowHost::OnDpiChanged(qreal dpi) {
    const int newDpi = qRound(dpi);
    // Values outside 1 to 0xFFFF are ignored so the DPI fits in 16 bits when packed below. An
    // unchanged DPI is ignored too.
    if (newDpi <= 0 || newDpi > 0xFFFF || newDpi == m_dpi)
        return;
    const int oldDpi = m_dpi > 0 ? m_dpi : 96;
    m_dpi = newDpi;
    // As a desktop suggests it: the same place, the size scaled to the new DPI.
    const UiRect suggested{m_rect.left, m_rect.top, m_rect.left + m_rect.Width() * newDpi / oldDpi,
                           m_rect.top + m_rect.Height() * newDpi / oldDpi};
    // The new DPI goes in both the low and the high 16 bits.
    const uintptr_t both = static_cast<uintptr_t>(newDpi) | static_cast<uintptr_t>(newDpi) << 16;
    // The suggested rect is a local, so its address is valid only while the message is handled.
    Dispatch(kMsgDpiChanged, both, reinterpret_cast<intptr_t>(&suggested));
}

void QtWindowHost::OnHiddenByQt() {
    // A pop-up closed by a click outside it: the window hears it lost the focus.
    if (m_hiding || m_destroyed)
        return;
    m_state = ShowState::Hidden;
    if (m_popup)
        Dispatch(kMsgKillFocus, 0, 0);
}

void QtWindowHost::SetTopmost(bool on) {
    if (on == m_topmost)
        return;
    m_topmost = on;
    // A window that exists takes the hint as it stands: new widget flags
    // would create its native window again and map it once more.
    if (m_widget && m_widget->windowHandle() != nullptr) {
        m_widget->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, on);
        m_widget->overrideWindowFlags(
            m_widget->windowFlags().setFlag(Qt::WindowStaysOnTopHint, on));
        return;
    }
    ApplyFlags();
}

void QtWindowHost::Invalidate(const UiRect& rc) {
    if (!m_widget || m_destroyed || rc.IsEmpty() || !m_widget->isVisible())
        return;
    // A few changed controls are repainted each on its own. Past that (a whole
    // keyboard of changing lights) the repaint becomes the one rect around
    // them: a region of many rects costs Qt a clip of many spans for every
    // picture drawn, which it blends on pool threads. Qt hears of the rest
    // once, just before it repaints.
    if (m_dirtyCount == 0) {
        // The first invalidation goes to Qt at once, which schedules the repaint. The later ones
        // are only recorded, with the first seeding the bounding rect.
        m_widget->update(rc.left, rc.top, rc.Width(), rc.Height());
        m_dirtyBounds = rc;
    } else {
        if (m_dirtyCount < kMaxPaintPasses)
            m_dirty[static_cast<size_t>(m_dirtyCount)] = rc;
        m_dirtyBounds = m_dirtyBounds.Union(rc);
    }
    ++m_dirtyCount;
}

void QtWindowHost::FlushInvalidated() {
    if (m_dirtyCount > 1 && m_widget && !m_destroyed) {
        const UiRect& b = m_dirtyBounds;
        // Example: three invalidations send slots 1 and 2 to Qt. If more than kMaxPaintPasses
        // arrive, one update of their union is sent, which also covers the first.
        if (m_dirtyCount > kMaxPaintPasses) {
            m_widget->update(b.left, b.top, b.Width(), b.Height());
        } else {
            for (int i = 1; i < m_dirtyCount; ++i) {
                const UiRect& r = m_dirty[static_cast<size_t>(i)];
                m_widget->update(r.left, r.top, r.Width(), r.Height());
            }
        }
    }
    // The count is reset even when nothing was sent, so the next invalidation starts a new batch.
    m_dirtyCount = 0;
}

void QtWindowHost::SetIcon(int resourceId) {
    if (m_widget)
        m_widget->setWindowIcon(ResourceIcon(resourceId));
}

void QtWindowHost::SetCursor(CursorKind cursor) {
    if (m_widget)
        m_widget->setCursor(CursorShape(cursor));
}

void QtWindowHost::ShowToolTip(const std::string& text, const UiRect& near) {
    if (!m_widget)
        return;
    // The tooltip appears two pixels below the control, and Qt hides it when the mouse leaves the
    // control's rect.
    const QPoint at = m_widget->mapToGlobal(QPoint(near.left, near.bottom + 2));
    QToolTip::showText(at, QString::fromStdString(text), m_widget,
                       QRect(near.left, near.top, near.Width(), near.Height()));
}

void QtWindowHost::HideToolTip() {
    QToolTip::hideText();
}

UiRect QtWindowHost::GetScreenRect() const {
    QScreen* screen = m_widget ? m_widget->screen() : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, a fixed 1920x1080 area is reported.
    if (screen == nullptr)
        return {0, 0, 1920, 1080};
    const QRect g = screen->availableGeometry();
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

UiPoint QtWindowHost::GetCursorPos() const {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void QtWindowHost::RunModal(CWindowWnd& window) {
    if (!m_widget || m_destroyed)
        return;
    // Modality only takes effect on a window that is shown again.
    m_hiding = true;
    m_widget->hide();
    m_hiding = false;
    m_widget->setWindowModality(Qt::ApplicationModal);
    m_widget->show();
    m_state = ShowState::Normal;
    m_widget->raise();
    m_widget->activateWindow();
    QEventLoop loop;
    const std::shared_ptr<bool> alive = m_alive;
    // The pointer lets Destroy and the destructor quit the nested loop.
    m_modalLoop = &loop;
    // The loop is skipped if the window died during show or activation.
    if (window.IsWindow() && !m_destroyed)
        loop.exec();
    // The host may have been destroyed while the loop ran, so its member is cleared only if it is
    // still alive.
    if (*alive)
        m_modalLoop = nullptr;
}

void QtWindowHost::Activate() {
    if (m_widget && m_widget->isVisible()) {
        m_widget->raise();
        m_widget->activateWindow();
    }
}

void QtWindowHost::Destroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The overlay no longer writes text into the window's controls.
    m_editTarget = nullptr;
    if (m_widget) {
        m_hiding = true;
        m_widget->hide();
        m_hiding = false;
    }
    if (m_modalLoop != nullptr)
        m_modalLoop->quit();
}

void QtWindowHost::ScheduleSync() {
    // Calls arriving before the queued sync has run share it.
    if (m_syncQueued || !m_widget)
        return;
    m_syncQueued = true;
    // A zero-delay timer runs the sync once control returns to the event loop. It is tied to the
    // widget and guarded by the alive flag.
    QTimer::singleShot(0, m_widget.data(), [this, alive = m_alive] {
        if (!*alive)
            return;
        m_syncQueued = false;
        SyncEditOverlay();
    });
}

void QtWindowHost::CommitEdit() {
    if (m_editTarget != nullptr && m_edit)
        m_editTarget->SetTextByUser(m_edit->text().toStdString());
}

void QtWindowHost::OnEditReturn() {
    // The text is committed before Return is sent, so the control handles Return with the latest
    // text.
    CommitEdit();
    const std::shared_ptr<bool> alive = m_alive;
    if (Dispatch(kMsgKeyDown, kKeyReturn, 0) && *alive && m_editTarget != nullptr && m_edit) {
        // The control may have corrected the text (a number range).
        m_edit->setText(QString::fromStdString(m_editTarget->GetText()));
    }
}

void QtWindowHost::SyncEditOverlay() {
    CPaintManagerUI* pm = PaintManager();
    if (pm == nullptr || !m_widget)
        return;
    m_syncedFocus = pm->GetFocus();  // compared only, never used
    auto* edit = m_destroyed ? nullptr : dynamic_cast<CEditUI*>(pm->GetFocus());
    // Hidden, disabled or read-only edits get no overlay.
    if (edit != nullptr && (!edit->IsVisible() || !edit->IsEnabled() || edit->IsReadOnly()))
        edit = nullptr;
    if (edit == nullptr) {
        m_editTarget = nullptr;
        if (m_edit && m_edit->isVisible()) {
            m_edit->hide();
            // Focus goes back to the host widget, so keys reach the window's controls again.
            m_widget->setFocus();
        }
        return;
    }
    if (!m_edit) {
        m_edit = new QLineEdit(m_widget);
        m_edit->setFrame(false);
        // The host widget filters the editor's keys to handle Tab, Escape and Return itself.
        m_edit->installEventFilter(m_widget);
        // Each user edit is written straight to the control. Text set by code does not emit
        // textEdited, so it is not echoed back.
        QObject::connect(m_edit, &QLineEdit::textEdited, m_widget, [this, alive = m_alive] {
            if (*alive)
                CommitEdit();
        });
    }
    const bool retarget = edit != m_editTarget;
    m_editTarget = edit;
    const UiRect rc = edit->GetPos();
    const UiRect tp = edit->GetTextPadding();
    // The overlay sits inside the control's text padding, scaled to the window's DPI,
    // horizontally. Vertically it is inset one pixel from the control's edges.
    const UiRect inner = rc.Deflate(
        {pm->Scale(tp.left), pm->Scale(tp.top), pm->Scale(tp.right), pm->Scale(tp.bottom)});
    m_edit->setGeometry(inner.left, rc.top + 1, std::max(1, inner.Width()),
                        std::max(1, rc.Height() - 2));
    // Font, limits, echo mode, validator, colours and text are reset only when focus moves to
    // another edit, so repositioning keeps what the user typed and selected.
    if (retarget) {
        m_edit->setFont(MakeFont(pm->GetFontOrDefault(edit->GetFont()), pm->GetScale()));
        m_edit->setMaxLength(std::max(0, edit->GetMaxChar()));
        m_edit->setEchoMode(edit->IsPasswordMode() ? QLineEdit::Password : QLineEdit::Normal);
        if (edit->IsNumberOnly()) {
            // A digits-only validator is parented to the editor, so it is deleted with the editor.
            m_edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
        } else {
            m_edit->setValidator(nullptr);
        }
        // The background is the control's native colour, else its own background colour, else a
        // dark default; it is forced opaque below.
        const uint32_t bk = edit->GetNativeBkColor() != 0 ? edit->GetNativeBkColor()
                            : edit->GetBkColor() != 0     ? edit->GetBkColor()
                                                          : 0xFF12151B;
        m_edit->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:none;"
                                             "selection-background-color:#E8364F;"
                                             "selection-color:white;padding:0px;}")
                                  .arg(ColorCss(bk | 0xFF000000u), ColorCss(edit->GetTextColor())));
        m_edit->setText(QString::fromStdString(edit->GetText()));
        // Moving to another edit selects all its text, so typing replaces it.
        m_edit->selectAll();
    }
    if (!m_edit->isVisible())
        m_edit->show();
    if (!m_edit->hasFocus())
        m_edit->setFocus();
}

std::unique_ptr<IWindowHost> QtWindowHostFactory::CreateHost(CWindowWnd& window,
                                                             CWindowWnd* parent) {
    return std::make_unique<QtWindowHost>(window, parent);
}

QtWindowHost* QtHostOf(CWindowWnd* window) {
    // Windows that are not live have no host.
    if (window == nullptr || !window->IsWindow())
        return nullptr;
    return dynamic_cast<QtWindowHost*>(&window->Host());
}

}  // namespace ui::qt
