/*
 * Builds popup menus and a tray icon. CMenuWnd::Init registers the menu control classes, creates a
 * topmost popup owned by a window, copies that window's DPI, then sizes and places itself around a
 * point and shows itself. Choosing a row, by a click notification or by Enter, closes the menu and
 * then sends kMsgMenuClick with a MenuCommand to the owner. Escape, losing focus or a close
 * message close the menu. CTrayIcon leaves display to a host made by a factory shared by the whole
 * process, and forwards icon mouse messages to its owner as the callback message.
 */
#include "ui/menu.h"

#include "ui/builder.h"

namespace ui {

CMenuElementUI::CMenuElementUI() {
    m_textStyle = kAlignLeft | kAlignVCenter | kAlignSingleLine;
    m_textPadding = {8, 0, 8, 0};
    // Place adds up these fixed heights when the layout gives no size.
    m_fixedSize.cy = 26;
}

void CMenuWnd::RegisterControls() {
    CControlFactory::GetInstance()->RegistControl("Menu", &CreateControlOf<CMenuUI>);
    CControlFactory::GetInstance()->RegistControl("MenuElement", &CreateControlOf<CMenuElementUI>);
}

// Example: "  <Menu>" starts with '<' after its blanks and is returned unchanged. Any other
// source, including one that is only blanks, gives an empty string.
std::string CMenuWnd::GetSkinXml() {
    // A source that is layout text builds directly.
    const size_t first = m_source.find_first_not_of(" \t\r\n");
    return first != std::string::npos && m_source[first] == '<' ? m_source : std::string();
}

// The fields are set before Create, so GetSkinXml already sees the source if creation reads it.
// The DPI is copied only from WindowImplBase owners, and before Place, so Scale uses the owner's
// scale. A failed Create returns false with the fields already set.
bool CMenuWnd::Init(CWindowWnd* owner, std::string_view source, UiPoint point, uint32_t align) {
    RegisterControls();
    m_owner = owner;
    m_source = source;
    m_point = point;
    m_align = align;
    if (!Create(owner, "menu", kStylePopup, kExStyleToolWindow | kExStyleTopmost))
        return false;
    // A menu is drawn at its window's scale, like everything in the window.
    if (auto* window = dynamic_cast<WindowImplBase*>(owner);
        window != nullptr && window->GetPaintManager().GetDPI() != m_pm.GetDPI())
        m_pm.SetDPI(window->GetPaintManager().GetDPI());
    Place();
    ShowWindow(true, true);
    return true;
}

CMenuUI* CMenuWnd::GetMenu() const {
    return dynamic_cast<CMenuUI*>(
        const_cast<CPaintManagerUI&>(m_pm).FindSubControlByClass(m_pm.GetRoot(), "Menu"));
}

// Place decides the window rectangle from the layout size and the anchor point.
void CMenuWnd::Place() {
    // The size follows the rows when the layout gives none.
    UiSize size = m_pm.GetInitSize();
    if (size.cx <= 0 || size.cy <= 0) {
        int height = 0;
        if (CMenuUI* menu = GetMenu()) {
            for (int i = 0; i < menu->GetCount(); ++i) {
                CControlUI* row = menu->GetItemAt(i);
                if (row->IsVisible())
                    height += row->GetFixedHeight();
            }
        }
        // Example: three visible rows of 26 give a height of 78 and a width of Scale(160). An
        // empty menu gets at least Scale(10).
        size = {m_pm.Scale(160), std::max(height, m_pm.Scale(10))};
    }
    // Example: point (300, 200), size 160×78 and both flags give the rectangle (140, 122)-(300,
    // 200).
    int x = (m_align & kMenuAlignLeft) != 0 ? m_point.x - size.cx : m_point.x;
    int y = (m_align & kMenuAlignTop) != 0 ? m_point.y - size.cy : m_point.y;
    MoveWindow({x, y, x + size.cx, y + size.cy});
}

bool CMenuWnd::ChooseItem(std::string_view name) {
    if (!IsWindow())
        return false;
    CControlUI* item = m_pm.FindControl(name);
    if (item == nullptr || !item->IsEnabled() || !item->IsVisible())
        return false;
    // The command copies its values, so it stays usable after Close. It lives on the stack, so the
    // owner may read it only during the SendMessage call.
    MenuCommand cmd{item->GetName(), item->GetUserData(), item->GetText()};
    // The menu closes first, so the owner may open another one.
    Close(0);
    if (m_owner != nullptr && m_owner->IsWindow()) {
        m_owner->SendMessage(kMsgMenuClick, 0, reinterpret_cast<intptr_t>(&cmd));
    }
    return true;
}

void CMenuWnd::Notify(TNotifyUI& msg) {
    if ((msg.sType == notify::kItemClick || msg.sType == notify::kClick) &&
        msg.pSender != nullptr && dynamic_cast<CMenuElementUI*>(msg.pSender) != nullptr) {
        // The name is copied because ChooseItem closes the menu, while pSender is valid only
        // during delivery.
        const std::string name = msg.pSender->GetName();
        ChooseItem(name);
        return;
    }
    WindowImplBase::Notify(msg);
}

void CMenuWnd::MoveChoice(int step) {
    CMenuUI* menu = GetMenu();
    if (menu == nullptr || menu->GetCount() == 0)
        return;
    const int count = menu->GetCount();
    int at = menu->GetCurSel();
    // The next item that can be chosen, round the ends.
    for (int tried = 0; tried < count; ++tried) {
        // The choice wraps around: at 3 of 4 with step +1 it goes to (3+1+4)%4 = 0, and from 0
        // with step -1 it goes to 3. With no choice yet, it starts at the first or last row. The
        // current row is tried last, and if no row can be chosen nothing changes.
        at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
        const CControlUI* item = menu->GetItemAt(at);
        if (item != nullptr && item->IsVisible() && item->IsEnabled()) {
            menu->SelectItem(at);
            return;
        }
    }
}

intptr_t CMenuWnd::HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t, bool& handled) {
    if (msg == kMsgKeyDown) {
        // Escape closes, the arrows move the choice, Enter takes it.
        CMenuUI* menu = GetMenu();
        switch (wParam) {
            case kKeyEscape:
                handled = true;
                Close(0);
                return 0;
            case kKeyUp:
            case kKeyDown:
                handled = true;
                MoveChoice(wParam == kKeyDown ? 1 : -1);
                return 0;
            case kKeyReturn:
                handled = true;
                if (menu != nullptr && menu->GetCurSel() >= 0) {
                    if (const CControlUI* item = menu->GetItemAt(menu->GetCurSel()))
                        ChooseItem(item->GetName());
                }
                return 0;
            default:
                break;
        }
    }
    if (msg == kMsgKillFocus) {
        // Clicking elsewhere closes the menu.
        handled = true;
        // The close is posted rather than done here, so it runs after the current message has
        // finished.
        PostMessage(platform::kMsgClose);
        return 0;
    }
    // m_closing keeps a close message that arrives while closing from starting a second Close.
    if (msg == platform::kMsgClose && !m_closing) {
        handled = true;
        Close(0);
        return 0;
    }
    handled = false;
    return 0;
}

namespace {
// The factory is null by default, so tray icons then only record their state.
std::unique_ptr<ITrayHost> (*&TrayFactory())(CTrayIcon&) {
    static std::unique_ptr<ITrayHost> (*factory)(CTrayIcon&) = nullptr;
    return factory;
}
}  // namespace

void CTrayIcon::SetTrayHostFactory(std::unique_ptr<ITrayHost> (*factory)(CTrayIcon&)) {
    TrayFactory() = factory;
}

CTrayIcon::CTrayIcon() = default;

CTrayIcon::~CTrayIcon() {
    DeleteTrayIcon();
}

// An existing icon is removed first. The icon counts as visible even when no factory or host
// exists.
void CTrayIcon::CreateTrayIcon(platform::WindowHandle owner, int iconId, std::string_view tip,
                               uint32_t callbackMsg) {
    DeleteTrayIcon();
    m_owner = owner;
    m_iconId = iconId;
    m_tip = tip;
    m_callbackMsg = callbackMsg;
    if (TrayFactory() != nullptr)
        m_host = TrayFactory()(*this);
    if (m_host)
        m_host->Show(iconId, m_tip);
    m_visible = true;
}

void CTrayIcon::DeleteTrayIcon() {
    if (!m_visible)
        return;
    if (m_host)
        m_host->Hide();
    m_host.reset();
    m_visible = false;
}

// A hidden icon only stores the tip.
void CTrayIcon::SetTooltipText(std::string_view tip) {
    m_tip = tip;
    if (m_host && m_visible)
        m_host->Show(m_iconId, m_tip);
}

void CTrayIcon::OnIconMessage(uint32_t mouseMsg) {
    platform::MessageLoop* loop = CPaintManagerUI::GetMessageLoop();
    if (!m_visible || loop == nullptr)
        return;
    // The message goes through Send, with the icon id in wParam and the mouse message in lParam.
    // It is dropped while the icon is hidden or when there is no message loop.
    loop->Send(m_owner, m_callbackMsg, static_cast<uintptr_t>(m_iconId),
               static_cast<intptr_t>(mouseMsg));
}

}  // namespace ui
