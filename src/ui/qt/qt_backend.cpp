/*
 * Connects the toolkit-neutral UI layer to Qt. It starts the QApplication, fills the UI layer's
 * static hooks (combo drop-downs, tray icons, file dialogs, window hosts) with Qt-backed versions,
 * and lets QtLoopDriver run the UI message loop from inside Qt's event loop. QtBackend does all of
 * this in its constructor and undoes it in reverse in its destructor. QtUiBackend, built by
 * CreateQtUiBackend only when a display is configured, sets its hooks in Install and drives
 * whatever loop Run is given. Open drop-down popups are kept in one process-wide table keyed by
 * combo, so a later hide finds the popup that is showing.
 */
#include "ui/qt/qt_backend.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "platform/trace.h"
#include "ui/file_dialog.h"
#include "ui/list.h"
#include "ui/menu.h"
#include "ui/qt/qt_loop_driver.h"
#include "ui/qt/qt_ui_backend.h"
#include "ui/qt/qt_window_host.h"

namespace ui::qt {

// The icon may be null; QtTrayHost::Show then falls back to the application's window icon.
QIcon ResourceIcon(int resourceId);  // qt_window_host.cpp

namespace {

// The list of a dropped combo: a pop-up under the combo that paints the
// combo's visible items and hands a click back to it.
class DropDownPopup : public QWidget {
public:
    // Qt::Popup makes a click outside the widget close it, and that close arrives in hideEvent.
    // WA_OpaquePaintEvent is set because paintEvent fills the whole rect. Mouse tracking delivers
    // moves with no button held, which the hot row needs.
    DropDownPopup(CComboUI& combo, QWidget* owner)
        : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), m_combo(&combo) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }
    // Cuts the link to the combo, so hideEvent and any later input leave the combo alone.
    void Detach() { m_combo = nullptr; }
    // Counts only visible items and expects an attached combo. For example, three visible items
    // with no fixed height at 96 DPI give 3 × 28 = 84.
    int ContentHeight() const {
        int h = 0;
        for (int i = 0; i < m_combo->GetCount(); ++i) {
            if (m_combo->GetChildAt(i)->IsOwnVisible())
                h += RowHeight(i);
        }
        return h;
    }

protected:
    // Example: an item with no fixed height at 144 DPI gets Scale(28) = 28 × 144 / 96 = 42.
    int RowHeight(int i) const {
        const int h = m_combo->GetChildAt(i)->GetFixedHeight();
        CPaintManagerUI* pm = m_combo->GetManager();
        return h > 0 ? h : (pm != nullptr ? pm->Scale(28) : 28);
    }
    // Walks rows in the same order and from the same start (inset minus scroll) as paintEvent, so
    // a point maps to the row drawn there. With no scroll and 28-pixel rows, y = 30 falls in row 1
    // (29 to 56). The result is -1 when detached or below the last row.
    int IndexAt(QPoint pt) const {
        if (m_combo == nullptr)
            return -1;
        int y = -m_scroll + kInset;
        for (int i = 0; i < m_combo->GetCount(); ++i) {
            if (!m_combo->GetChildAt(i)->IsOwnVisible())
                continue;
            const int h = RowHeight(i);
            if (pt.y() >= y && pt.y() < y + h)
                return i;
            y += h;
        }
        return -1;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The combo's background colour, or a fixed fallback when it has none; OR-ing in the alpha
        // byte keeps the fill opaque.
        const uint32_t bk =
            m_combo != nullptr && m_combo->GetBkColor() != 0 ? m_combo->GetBkColor() : 0xFF1B1E25;
        painter.fillRect(rect(), QColor::fromRgba(bk | 0xFF000000u));
        painter.setPen(QColor(0x3A, 0x3F, 0x4B));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (m_combo == nullptr || m_combo->GetManager() == nullptr)
            return;
        CPaintManagerUI* pm = m_combo->GetManager();
        // Items paint in the manager's DPI scale, clipped inside the one-pixel border.
        m_engine.Begin(painter, pm->GetScale());
        const UiRect clip{1, 1, width() - 1, height() - 1};
        m_engine.PushClip(clip);
        int y = -m_scroll + kInset;
        for (int i = 0; i < m_combo->GetCount(); ++i) {
            CControlUI* item = m_combo->GetChildAt(i);
            if (!item->IsOwnVisible())
                continue;
            const int h = RowHeight(i);
            const UiRect rc{kInset, y, width() - kInset, y + h};
            y += h;
            // Rows outside the popup are skipped, but y has already moved past them, so later rows
            // keep their place.
            if (rc.bottom < 0 || rc.top > height())
                continue;
            // Each item gets a position in popup coordinates before it paints.
            item->SetPos(rc);
            uint32_t fill = 0;
            if (i == m_combo->GetCurSel())
                fill = m_combo->GetItemSelectedBkColor() ? m_combo->GetItemSelectedBkColor()
                                                         : 0xFF2A2F3A;
            // The hot fill replaces the selected fill; the selected row keeps its accent bar
            // either way.
            if (i == m_hot && item->IsEnabled())
                fill = m_combo->GetItemHotBkColor() ? m_combo->GetItemHotBkColor() : 0xFF323846;
            if (fill != 0)
                m_engine.FillRect(rc, fill);
            if (i == m_combo->GetCurSel())
                m_engine.FillRect({rc.left, rc.top + 4, rc.left + 3, rc.bottom - 4}, 0xFFE8364F);
            item->DoPaint(m_engine, rc);
        }
        m_engine.PopClip();
        m_engine.End();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Repaints only when the row under the mouse changes.
        const int hot = IndexAt(e->position().toPoint());
        if (hot != m_hot) {
            m_hot = hot;
            update();
        }
    }
    // Selection happens on release, not press. A release outside the popup, such as after dragging
    // out of it, selects nothing.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (m_combo == nullptr || e->button() != Qt::LeftButton)
            return;
        if (!rect().contains(e->position().toPoint()))
            return;
        const int index = IndexAt(e->position().toPoint());
        if (index >= 0)
            m_combo->SelectItemByUser(index);  // closes the drop-down
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (m_combo == nullptr)
            return;
        // The step starts from the hot row, or from the current selection when no row is hot. It
        // skips hidden and disabled items and stops at either end without wrapping. With nothing
        // hot or selected, Down starts at item 0 and Up does nothing.
        const int step = e->key() == Qt::Key_Down ? 1 : e->key() == Qt::Key_Up ? -1 : 0;
        if (step != 0) {
            int i = m_hot >= 0 ? m_hot : m_combo->GetCurSel();
            for (i += step; i >= 0 && i < m_combo->GetCount(); i += step) {
                CControlUI* item = m_combo->GetChildAt(i);
                if (item->IsOwnVisible() && item->IsEnabled()) {
                    m_hot = i;
                    update();
                    break;
                }
            }
        } else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_hot >= 0) {
            // Enter selects only when a row is hot.
            m_combo->SelectItemByUser(m_hot);
        } else if (e->key() == Qt::Key_Escape) {
            // Hiding runs hideEvent, which takes the combo out of its dropped state.
            hide();
        }
    }
    void wheelEvent(QWheelEvent* e) override {
        // A standard 120-unit wheel notch scrolls 30 pixels. The clamp stops the last row at the
        // bottom edge. For example, content of 200, an inset total of 2 and a height of 150 give
        // maxScroll = 52.
        const int maxScroll = std::max(0, ContentHeight() + 2 * kInset - height());
        m_scroll = std::clamp(m_scroll - e->angleDelta().y() / 4, 0, maxScroll);
        update();
    }
    void hideEvent(QHideEvent* e) override {
        QWidget::hideEvent(e);
        // Closed by a click elsewhere: the combo is no longer dropped.
        if (m_combo != nullptr && m_combo->IsDropped()) {
            // m_combo is cleared before the combo is told, so anything the combo does in answer,
            // including hiding this popup again, finds it detached and does not come back into
            // this branch.
            CComboUI* combo = m_combo;
            m_combo = nullptr;
            combo->ShowDropDown(false);
        }
        // The popup deletes itself every time it hides; its QPointer in the open table then reads
        // as null.
        deleteLater();
    }

private:
    static constexpr int kInset = 1;
    CComboUI* m_combo;
    QtRenderEngine m_engine;
    int m_hot = -1;
    int m_scroll = 0;
};

QHash<CComboUI*, QPointer<DropDownPopup>>& OpenDropDowns() {
    // A function-local static, so the table exists from first use. Because it holds QPointers, an
    // entry whose popup was deleted reads as absent.
    static QHash<CComboUI*, QPointer<DropDownPopup>> open;
    return open;
}

void ShowDropDown(CComboUI& combo, bool show) {
    auto& open = OpenDropDowns();
    if (!show) {
        // The entry is taken out and the popup detached before hide, so its hideEvent does not
        // call back into the combo.
        QPointer<DropDownPopup> popup = open.take(&combo);
        if (popup) {
            popup->Detach();
            popup->hide();
        }
        return;
    }
    CPaintManagerUI* pm = combo.GetManager();
    QtWindowHost* host = pm != nullptr ? QtHostOf(pm->GetWindow()) : nullptr;
    // Without a manager or a Qt host widget, no popup opens.
    if (host == nullptr || host->Widget() == nullptr)
        return;
    QWidget* owner = host->Widget();
    auto* popup = new DropDownPopup(combo, owner);
    open.insert(&combo, popup);
    const UiRect rc = combo.GetPos();
    const UiSize box = combo.GetDropBoxSize();
    const int width = box.cx > 0 ? pm->Scale(box.cx) : rc.Width();
    // The height is the content plus 2 border pixels, capped at the scaled drop box height or 150.
    // For example, ten 28-pixel rows at 96 DPI give min(282, 150) = 150.
    const int height = std::min(popup->ContentHeight() + 2, pm->Scale(box.cy > 0 ? box.cy : 150));
    QPoint at = owner->mapToGlobal(QPoint(rc.left, rc.bottom + pm->Scale(2)));
    // Open upwards when there is no room below.
    if (QScreen* screen = owner->screen()) {
        const QRect avail = screen->availableGeometry();
        // If the popup would pass the bottom of the screen's available area, it opens 2 scaled
        // pixels above the combo instead.
        if (at.y() + height > avail.bottom())
            at = owner->mapToGlobal(QPoint(rc.left, rc.top - pm->Scale(2) - height));
    }
    // At least 4 pixels high, even when no item is visible.
    popup->setGeometry(at.x(), at.y(), width, std::max(height, 4));
    popup->show();
}

class QtTrayHost : public ITrayHost {
public:
    explicit QtTrayHost(CTrayIcon& owner) : m_owner(owner) {
        // A plain click reaches the owner as a left-button-up message and a context click as a
        // right-button-up message. The icon is the connection context, so both connections end
        // with it.
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon,
                         [this](QSystemTrayIcon::ActivationReason why) {
                             if (why == QSystemTrayIcon::Trigger)
                                 m_owner.OnIconMessage(kMsgLButtonUp);
                             else if (why == QSystemTrayIcon::Context)
                                 m_owner.OnIconMessage(kMsgRButtonUp);
                         });
        QObject::connect(&m_waitForTray, &QTimer::timeout, &m_icon,
                         [this] { ShowWhenThereIsATray(); });
    }
    void Show(int iconId, const std::string& tip) override {
        // Records that the icon is wanted, so a later poll can still show it if no tray exists
        // yet.
        QIcon icon = ResourceIcon(iconId);
        if (icon.isNull())
            icon = QApplication::windowIcon();
        m_icon.setIcon(icon);
        m_icon.setToolTip(QString::fromStdString(tip));
        m_wanted = true;
        ShowWhenThereIsATray();
    }
    void Hide() override {
        // Clearing the wish and stopping the poll together keeps a pending poll from showing the
        // icon again.
        m_wanted = false;
        m_waitForTray.stop();
        m_icon.hide();
    }
    bool TrayReachable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

private:
    // A panel started after the program (autostart) brings its tray later:
    // look again now and then until it is there.
    void ShowWhenThereIsATray() {
        if (!m_wanted)
            return;
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            m_waitForTray.stop();
            m_icon.show();
            return;
        }
        // The timer repeats, so it looks again every kTrayLookMs until a tray appears or Hide
        // stops it; a running poll is not restarted.
        if (!m_waitForTray.isActive())
            m_waitForTray.start(kTrayLookMs);
    }

    static constexpr int kTrayLookMs = 3000;
    CTrayIcon& m_owner;
    QSystemTrayIcon m_icon;
    QTimer m_waitForTray;
    bool m_wanted = false;
};

std::unique_ptr<ITrayHost> MakeTrayHost(CTrayIcon& owner) {
    return std::make_unique<QtTrayHost>(owner);
}

class QtFileDialogs : public IFileDialogs {
public:
    // Opens a modal dialog, parented on the owner's widget when the owner is hosted by Qt. Save
    // allows any name; open needs an existing file. The result is nullopt on cancel or when
    // nothing is selected; otherwise it is the first selected file.
    std::optional<std::string> Ask(const FileDialogRequest& request) override {
        QWidget* parent = nullptr;
        if (QtWindowHost* host = QtHostOf(request.owner))
            parent = host->Widget();
        QFileDialog dialog(parent, QString::fromStdString(request.title),
                           QString::fromStdString(request.initialPath));
        QStringList filters;
        for (const std::string& f : request.filters)
            filters << QString::fromStdString(f);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!request.defaultExtension.empty())
            dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front().toStdString();
    }
};

// Face names layouts use that a Linux desktop does not have.
void AddFontSubstitutions() {
    const QStringList fallbacks = {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC"),
                                   QStringLiteral("Noto Sans Thai"), QStringLiteral("DejaVu Sans")};
    for (const char* face : {"Verdana Unicode MS", "Verdana", "Microsoft YaHei", "微软雅黑",
                             "Arial", "Tahoma", "Segoe UI", "Sans"}) {
        // Each listed face resolves to the fallbacks in list order, the first one installed
        // winning.
        QFont::insertSubstitutions(QString::fromUtf8(face), fallbacks);
    }
}

}  // namespace

// The application object and its looks, shared by both ways of starting Qt.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv) {
    std::unique_ptr<QApplication> app;
    // A QApplication is created only when none exists yet; otherwise null comes back, so the
    // caller owns only what it created.
    if (QCoreApplication::instance() == nullptr)
        app = std::make_unique<QApplication>(argc, argv);
    // Closing the last window does not end exec. Quitting goes through the message loop, whose
    // driver calls QCoreApplication::exit.
    QApplication::setQuitOnLastWindowClosed(false);
    // Tooltips in the skin's colours rather than the desktop's light ones.
    qApp->setStyleSheet(
        QStringLiteral("QToolTip{color:#E9ECF2;background-color:#1C2029;border:1px solid #3C4454;"
                       "padding:4px 6px;}"));
    AddFontSubstitutions();
    return app;
}

// Members are destroyed in reverse order, so the loop outlives the driver that watches it, and the
// application goes last.
struct QtBackend::State {
    std::unique_ptr<QApplication> app;
    platform::MessageLoop loop;
    std::unique_ptr<QtLoopDriver> driver;
    QtWindowHostFactory factory;
    QtFileDialogs dialogs;
};

QtBackend::QtBackend(int& argc, char** argv) : m_state(std::make_unique<State>()) {
    // The application exists before the driver creates its timer and notifier. Only after that are
    // the hooks published.
    m_state->app = StartApplication(argc, argv);
    m_state->driver = std::make_unique<QtLoopDriver>(m_state->loop);
    CPaintManagerUI::SetMessageLoop(&m_state->loop);
    SetWindowHostFactory(&m_state->factory);
    SetFileDialogs(&m_state->dialogs);
    CTrayIcon::SetTrayHostFactory(&MakeTrayHost);
    CComboUI::SetDropDownHandler(&ShowDropDown);
}

QtBackend::~QtBackend() {
    // Hooks are cleared in reverse order of installation, before any Qt object goes away. The
    // message loop is cleared only if it is still this one, and the driver is destroyed first so
    // it drops its wake hook while the loop is alive.
    CComboUI::SetDropDownHandler({});
    CTrayIcon::SetTrayHostFactory(nullptr);
    SetFileDialogs(nullptr);
    SetWindowHostFactory(nullptr);
    if (CPaintManagerUI::GetMessageLoop() == &m_state->loop)
        CPaintManagerUI::SetMessageLoop(nullptr);
    m_state->driver.reset();
}

platform::MessageLoop& QtBackend::Loop() {
    return m_state->loop;
}

int QtBackend::Run() {
    // Blocks until the driver calls QCoreApplication::exit when the loop asks to quit, and returns
    // that code.
    return QApplication::exec();
}

// Picks the accepted value nearest the primary screen's logical DPI, or 96 with no screen. The
// strict comparison keeps the earlier value on a tie, so 108 stays 96 while 110 becomes 120.
int ScreenDpi() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return 96;
    const double dpi = screen->logicalDotsPerInch();
    static constexpr int kAccepted[] = {48, 72, 96, 120, 144, 168, 192};
    int best = 96;
    for (int v : kAccepted) {
        if (std::abs(v - dpi) < std::abs(best - dpi))
            best = v;
    }
    return best;
}

bool PrivateFont::Load(const std::string& path) {
    // One object holds at most one font file. A failed load leaves it with none.
    Unload();
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
    if (id < 0)
        return false;
    m_id = id;
    for (const QString& family : QFontDatabase::applicationFontFamilies(id))
        m_families.push_back(family.toStdString());
    return true;
}

void PrivateFont::Unload() {
    // m_id below zero means nothing is loaded, so a second call does nothing.
    if (m_id < 0)
        return;
    QFontDatabase::removeApplicationFont(m_id);
    m_id = -1;
    m_families.clear();
}

namespace {

class QtFontRegistry final : public IFontRegistry {
public:
    // The handle is Qt's application font id; nullopt means Qt refused the file.
    std::optional<int> AddFontFile(const std::string& path) override {
        const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
        if (id < 0)
            return std::nullopt;
        return id;
    }
    void RemoveFont(int handle) override { QFontDatabase::removeApplicationFont(handle); }
};

UiRect ToUiRect(const QRect& r) {
    // Converts QRect's inclusive corners to an exclusive right and bottom: QRect(0, 0, 1920, 1080)
    // becomes {0, 0, 1920, 1080}.
    return UiRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

class QtDesktopInfo final : public IDesktopInfo {
public:
    UiRect MonitorRect(const UiRect& window) const override {
        const QScreen* screen = ScreenOf(window);
        return screen != nullptr ? ToUiRect(screen->geometry()) : UiRect{0, 0, 1920, 1080};
    }
    // The strip the desktop keeps for its panel: what the available area leaves
    // out of the monitor on one side.
    std::optional<UiRect> PanelRect(const UiRect& monitor) const override {
        const QScreen* screen = ScreenOf(monitor);
        if (screen == nullptr)
            return std::nullopt;
        const QRect full = screen->geometry();
        const QRect free = screen->availableGeometry();
        if (free == full || free.isEmpty())
            return std::nullopt;
        QRect panel = full;
        // Only one side is reported, checked in the order top, bottom, left, right. For a
        // 1080-high screen whose free area starts at row 32, the panel is {0, 0, 1920, 32}.
        if (free.top() > full.top())
            panel.setBottom(free.top() - 1);
        else if (free.bottom() < full.bottom())
            panel.setTop(free.bottom() + 1);
        else if (free.left() > full.left())
            panel.setRight(free.left() - 1);
        else
            panel.setLeft(free.right() + 1);
        return ToUiRect(panel);
    }
    UiPoint CursorPos() const override {
        const QPoint p = QCursor::pos();
        return UiPoint{p.x(), p.y()};
    }

private:
    static QScreen* ScreenOf(const UiRect& r) {
        // Uses the screen under the rect's centre, falling back to the primary screen, which can
        // still be null.
        QScreen* screen =
            QGuiApplication::screenAt(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        return screen != nullptr ? screen : QGuiApplication::primaryScreen();
    }
};

class QtUiBackend final : public IUiBackend {
public:
    // The fixed arguments are static because QApplication keeps the argc and argv it is given for
    // its whole lifetime.
    QtUiBackend() : m_app(StartApplication(s_argc, s_argv)) {}
    ~QtUiBackend() override { Uninstall(); }

    const char* Name() const override { return "qt"; }
    IFontRegistry* Fonts() override { return &m_fonts; }
    IWindowHostFactory& Hosts() override { return m_hosts; }
    const IDesktopInfo& Desktop() const override { return m_desktop; }
    // Window hosts are not set here; the caller reaches them through Hosts().
    void Install() override {
        SetFileDialogs(&m_dialogs);
        CTrayIcon::SetTrayHostFactory(&MakeTrayHost);
        CComboUI::SetDropDownHandler(&ShowDropDown);
    }
    void Uninstall() override {
        CComboUI::SetDropDownHandler({});
        CTrayIcon::SetTrayHostFactory(nullptr);
        SetFileDialogs(nullptr);
    }
    int Run(platform::MessageLoop& loop) override {
        // The driver exists only for the length of exec, pumping the given loop until it asks to
        // quit.
        QtLoopDriver driver(loop);
        return QApplication::exec();
    }

private:
    static inline int s_argc = 1;
    static inline char s_name[] = "quillon";
    static inline char* s_argv[] = {s_name, nullptr};

    std::unique_ptr<QApplication> m_app;
    QtFontRegistry m_fonts;
    QtWindowHostFactory m_hosts;
    QtDesktopInfo m_desktop;
    QtFileDialogs m_dialogs;
};

bool HasDisplay() {
    // Any one of these variables set and non-empty counts as a display, including an explicit Qt
    // platform choice.
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && v[0] != '\0')
            return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<IUiBackend> CreateQtUiBackend() {
    // Returns null instead of starting a QApplication with no display.
    if (!HasDisplay())
        return nullptr;
    return std::make_unique<QtUiBackend>();
}

}  // namespace ui::qt
