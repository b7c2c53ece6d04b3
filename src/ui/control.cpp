/*
 * Implements the base control's own state (name, text, visibility, enabled, hot, focus), its
 * geometry and the sizes it reports scaled through its paint manager, and how changes reach the
 * manager as repaint or relayout requests. It also parses the named attributes that configure a
 * control, either one at a time or from a quoted attribute list, and it gives the default event
 * handling and painting that derived controls build on. Almost every method goes through the
 * manager pointer set by SetManager and does nothing, or returns a neutral value, while no manager
 * is attached. A rough text measurement for the null render engine closes the file.
 */
#include "ui/control.h"

#include <algorithm>
#include <cctype>

#include "platform/trace.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ui {

CControlUI::CControlUI() = default;

// An attached manager is handed this control as it is destroyed, through ReapObjects.
CControlUI::~CControlUI() {
    if (m_manager != nullptr)
        m_manager->ReapObjects(this);
}

void CControlUI::SetName(std::string_view name) {
    // An unchanged name returns early so the manager is not notified for nothing.
    if (name == m_name)
        return;
    // The old name is moved out before assignment so the manager receives the previous name, and
    // only once the control has finished its first init.
    std::string old = std::move(m_name);
    m_name = name;
    if (m_manager != nullptr && m_initDone)
        m_manager->OnNameChanged(this, old);
}

// InitControls runs on every call that asks for init, but DoInit only on the first, guarded by
// m_initDone.
void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    m_manager = manager;
    m_parent = parent;
    if (init && manager != nullptr) {
        manager->InitControls(this);
        if (!m_initDone) {
            m_initDone = true;
            DoInit();
        }
    }
}

bool CControlUI::IsAncestorOf(const CControlUI* other) const {
    // Walks up from `other` through its parents, so a control counts as its own ancestor.
    for (const CControlUI* p = other; p != nullptr; p = p->GetParent()) {
        if (p == this)
            return true;
    }
    return false;
}

std::string CControlUI::GetText() const {
    // With resource text on, m_text is a key looked up in the resource manager rather than the
    // shown string.
    if (!m_resourceText)
        return m_text;
    return CResourceManager::GetInstance()->GetText(m_text);
}

void CControlUI::SetText(std::string_view text) {
    if (text == m_text)
        return;
    m_text = text;
    Invalidate();
}

void CControlUI::SetResourceText(bool on) {
    if (on == m_resourceText)
        return;
    m_resourceText = on;
    Invalidate();
}

std::string CControlUI::GetToolTip() const {
    // An empty tooltip is returned as is, with no lookup.
    if (!m_resourceText || m_toolTip.empty())
        return m_toolTip;
    return CResourceManager::GetInstance()->GetText(m_toolTip);
}

const std::string& CControlUI::GetVirtualWnd() const {
    // A control without its own virtual window belongs to its parent's.
    for (const CControlUI* c = this; c != nullptr; c = c->GetParent()) {
        if (!c->m_virtualWnd.empty())
            return c->m_virtualWnd;
    }
    // No one on the chain has a name, so this control's own empty string is returned by reference.
    return m_virtualWnd;
}

void CControlUI::SetVisible(bool visible) {
    if (m_visible == visible)
        return;
    // IsVisible() is read before and after the change, so hot state and focus are cleared only on
    // a real transition from shown to hidden; focus is dropped when it sits on this control or any
    // descendant.
    const bool wasVisible = IsVisible();
    m_visible = visible;
    if (!IsVisible() && m_manager != nullptr && wasVisible) {
        // Transient state does not survive hiding.
        m_hot = false;
        if (m_manager->GetFocus() != nullptr && IsAncestorOf(m_manager->GetFocus())) {
            m_manager->SetFocus(nullptr);
        }
    }
    // The parent relayouts whether the control was shown or hidden.
    NeedParentUpdate();
}

void CControlUI::SetInternVisible(bool visible) {
    // Unlike SetVisible, there is no early return on an unchanged value and no relayout; focus is
    // cleared only when it is exactly this control, not a descendant.
    m_internVisible = visible;
    if (!visible && m_manager != nullptr && m_manager->GetFocus() == this) {
        m_manager->SetFocus(nullptr);
    }
}

void CControlUI::SetEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // A disabled control cannot stay hot, so the hover look is removed at once.
    if (!enabled)
        m_hot = false;
    Invalidate();
}

bool CControlUI::IsFocused() const {
    return m_manager != nullptr && m_manager->GetFocus() == this;
}

void CControlUI::SetFocus() {
    if (m_manager != nullptr)
        m_manager->SetFocus(this);
}

void CControlUI::SetPos(const UiRect& rc) {
    // A reversed rectangle is clamped to zero size, e.g. {10,10,5,20} becomes {10,10,10,20}.
    UiRect r = rc;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (r != m_rcItem) {
        // Invalidating before assignment repaints the old area; the call after assignment repaints
        // the new one, and it runs even when the rectangle is unchanged.
        Invalidate();
        m_rcItem = r;
    }
    m_updateNeeded = false;
    Invalidate();
}

void CControlUI::SetPosLazy(const UiRect& rc) {
    // Stores the rectangle with no clamping and no repaint, for children that cannot be seen yet.
    m_rcItem = rc;
    m_updateNeeded = false;
}

// The available size is ignored; the base control only knows its scaled fixed size.
UiSize CControlUI::EstimateSize(UiSize) {
    return {GetFixedWidth(), GetFixedHeight()};
}

int CControlUI::Scale(int v) const {
    // Without a manager values stay unscaled.
    return m_manager != nullptr ? m_manager->Scale(v) : v;
}
int CControlUI::GetFixedWidth() const {
    return Scale(m_fixedSize.cx);
}
int CControlUI::GetFixedHeight() const {
    return Scale(m_fixedSize.cy);
}
int CControlUI::GetMinWidth() const {
    return Scale(m_minSize.cx);
}
int CControlUI::GetMaxWidth() const {
    // Stored values of 9999 or more mean no limit and map to 99999 without scaling, e.g. 10000
    // gives 99999 at any scale.
    return m_maxSize.cx >= 9999 ? 99999 : Scale(m_maxSize.cx);
}
int CControlUI::GetMinHeight() const {
    return Scale(m_minSize.cy);
}
int CControlUI::GetMaxHeight() const {
    return m_maxSize.cy >= 9999 ? 99999 : Scale(m_maxSize.cy);
}
UiRect CControlUI::GetPadding() const {
    return {Scale(m_padding.left), Scale(m_padding.top), Scale(m_padding.right),
            Scale(m_padding.bottom)};
}

void CControlUI::SetFixedWidth(int cx) {
    // Negative widths are ignored and an unchanged width causes no relayout.
    if (cx < 0 || cx == m_fixedSize.cx)
        return;
    m_fixedSize.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0 || cy == m_fixedSize.cy)
        return;
    m_fixedSize.cy = cy;
    NeedParentUpdate();
}

void CControlUI::SetFloatPos(const UiRect& pos) {
    m_floatPos = pos;
    // The fixed size follows from the float rectangle, clamped at zero, e.g. {10,20,110,50} gives
    // 100 by 30 and {50,0,10,0} gives 0 by 0.
    m_fixedSize = {std::max(0, pos.right - pos.left), std::max(0, pos.bottom - pos.top)};
    NeedParentUpdate();
}

void CControlUI::NeedUpdate() {
    // The flag is always set; the manager is asked for an update and a repaint only when attached.
    m_updateNeeded = true;
    if (m_manager != nullptr) {
        m_manager->NeedUpdate();
        Invalidate();
    }
}

void CControlUI::NeedParentUpdate() {
    if (m_parent != nullptr) {
        m_parent->NeedUpdate();
    } else {
        // A control with no parent marks itself instead.
        NeedUpdate();
    }
}

void CControlUI::Invalidate() {
    // Hidden, unattached or zero-sized controls add nothing to the dirty region.
    if (m_manager != nullptr && IsVisible() && !m_rcItem.IsEmpty()) {
        m_manager->Invalidate(m_rcItem);
    }
}

bool CControlUI::SetBkImage(std::string_view description) {
    auto parsed = ParseImageDescription(description);
    // A description that fails to parse is traced and the current image stays; false makes the
    // attribute count as a bad value.
    if (!parsed) {
        platform::Trace(parsed.error().message);
        return false;
    }
    m_bkImage = std::move(*parsed);
    Invalidate();
    return true;
}

bool CControlUI::SetForeImage(std::string_view description) {
    auto parsed = ParseImageDescription(description);
    if (!parsed) {
        platform::Trace(parsed.error().message);
        return false;
    }
    m_foreImage = std::move(*parsed);
    Invalidate();
    return true;
}

// Keywords are case-insensitive and start from the current style, so a horizontal and a vertical
// keyword combine; each keyword clears only the flags named with it, and "top" only clears the
// vertical flags. Unknown words give nullopt.
static std::optional<uint32_t> ParseAlign(std::string_view v, uint32_t current) {
    const std::string s = ToLower(v);
    uint32_t style = current;
    if (s == "left") {
        style = (style & ~(kAlignCenter | kAlignRight)) | kAlignLeft;
    } else if (s == "center") {
        style = (style & ~(kAlignRight)) | kAlignCenter;
    } else if (s == "right") {
        style = (style & ~(kAlignCenter)) | kAlignRight;
    } else if (s == "top") {
        style &= ~(kAlignVCenter | kAlignBottom);
    } else if (s == "vcenter") {
        style = (style & ~kAlignBottom) | kAlignVCenter;
    } else if (s == "bottom") {
        style = (style & ~kAlignVCenter) | kAlignBottom;
    } else {
        return std::nullopt;
    }
    return style;
}

AttrResult CControlUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CControlUI;
    // Built once and shared by every control; each entry returns whether its value was accepted.
    static const AttributeTable<C> kTable = {
        {"name",
         [](C& c, std::string_view v) {
             c.SetName(v);
             return true;
         }},
        {"text",
         [](C& c, std::string_view v) {
             c.SetText(v);
             return true;
         }},
        {"resourcetext",
         [](C& c, std::string_view v) {
             return WithBool(v, [&](bool b) { c.SetResourceText(b); });
         }},
        {"tooltip",
         [](C& c, std::string_view v) {
             c.SetToolTip(v);
             return true;
         }},
        {"userdata",
         [](C& c, std::string_view v) {
             c.SetUserData(v);
             return true;
         }},
        {"virtualwnd",
         [](C& c, std::string_view v) {
             c.SetVirtualWnd(v);
             return true;
         }},
        {"visible",
         [](C& c, std::string_view v) { return WithBool(v, [&](bool b) { c.SetVisible(b); }); }},
        {"enabled",
         [](C& c, std::string_view v) { return WithBool(v, [&](bool b) { c.SetEnabled(b); }); }},
        {"mouse",
         [](C& c, std::string_view v) {
             return WithBool(v, [&](bool b) { c.SetMouseEnabled(b); });
         }},
        {"keyboard",
         [](C& c, std::string_view v) {
             return WithBool(v, [&](bool b) { c.SetKeyboardEnabled(b); });
         }},
        {"float",
         [](C& c, std::string_view v) { return WithBool(v, [&](bool b) { c.SetFloat(b); }); }},
        {"pos",
         [](C& c, std::string_view v) { return WithRect(v, [&](UiRect r) { c.SetFloatPos(r); }); }},
        {"padding",
         [](C& c, std::string_view v) { return WithRect(v, [&](UiRect r) { c.SetPadding(r); }); }},
        {"width",
         [](C& c, std::string_view v) { return WithCount(v, [&](int i) { c.SetFixedWidth(i); }); }},
        {"height",
         [](C& c, std::string_view v) {
             return WithCount(v, [&](int i) { c.SetFixedHeight(i); });
         }},
        {"minwidth",
         [](C& c, std::string_view v) { return WithInt(v, [&](int i) { c.SetMinWidth(i); }); }},
        {"maxwidth",
         [](C& c, std::string_view v) { return WithInt(v, [&](int i) { c.SetMaxWidth(i); }); }},
        {"minheight",
         [](C& c, std::string_view v) { return WithInt(v, [&](int i) { c.SetMinHeight(i); }); }},
        {"maxheight",
         [](C& c, std::string_view v) { return WithInt(v, [&](int i) { c.SetMaxHeight(i); }); }},
        {"bkcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.SetBkColor(x); });
         }},
        {"bkimage", [](C& c, std::string_view v) { return c.SetBkImage(v); }},
        {"foreimage", [](C& c, std::string_view v) { return c.SetForeImage(v); }},
        {"bordercolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.SetBorderColor(x); });
         }},
        {"focusbordercolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.m_focusBorderColor = x; });
         }},
        {"bordersize",
         [](C& c, std::string_view v) { return WithInt(v, [&](int i) { c.SetBorderSize(i); }); }},
        {"borderround",
         [](C& c, std::string_view v) { return WithInt(v, [&](int i) { c.m_borderRound = i; }); }},
        {"font", [](C& c, std::string_view v) { return WithInt(v, [&](int i) { c.SetFont(i); }); }},
        {"textcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.SetTextColor(x); });
         }},
        {"disabledtextcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.SetDisabledTextColor(x); });
         }},
        {"textpadding",
         [](C& c, std::string_view v) {
             return WithRect(v, [&](UiRect r) { c.SetTextPadding(r); });
         }},
        {"align",
         [](C& c, std::string_view v) {
             // Both align and valign accept every keyword ParseAlign knows.
             auto a = ParseAlign(v, c.m_textStyle);
             if (!a)
                 return false;
             c.SetTextStyle(*a);
             return true;
         }},
        {"valign",
         [](C& c, std::string_view v) {
             auto a = ParseAlign(v, c.m_textStyle);
             if (!a)
                 return false;
             c.SetTextStyle(*a);
             return true;
         }},
        {"wordbreak",
         [](C& c, std::string_view v) {
             return WithBool(v, [&](bool b) {
                 // Word breaking and single-line are kept opposite: turning one on turns the other
                 // off.
                 c.m_textStyle = b ? ((c.m_textStyle | kAlignWordBreak) & ~kAlignSingleLine)
                                   : ((c.m_textStyle & ~kAlignWordBreak) | kAlignSingleLine);
             });
         }},
        {"endellipsis",
         [](C& c, std::string_view v) {
             return WithBool(v, [&](bool b) {
                 c.m_textStyle =
                     b ? (c.m_textStyle | kAlignEndEllipsis) : (c.m_textStyle & ~kAlignEndEllipsis);
             });
         }},
        {"cursor",
         [](C& c, std::string_view v) {
             auto k = ParseCursor(v);
             if (!k)
                 return false;
             c.SetCursor(*k);
             return true;
         }},
        {"style",
         [](C& c, std::string_view v) {
             // A style needs a manager to look it up; an unknown style name fails.
             if (c.m_manager == nullptr)
                 return false;
             const std::string* list = c.m_manager->GetStyle(v);
             if (list == nullptr)
                 return false;
             // The style name is recorded before its list is applied, so a list that fails partway
             // leaves the name and the attributes set before the failure.
             c.m_style = v;
             // ApplyAttributeList calls the virtual SetAttribute, so a style may carry attributes
             // that only a derived control knows.
             return c.ApplyAttributeList(*list) == AttrResult::Ok;
         }},
    };
    return kTable.Apply(*this, name, value);
}

// Parses name="value" or name='value' pairs, e.g. ` width="40" text='a b'` sets width 40 and text
// "a b". There is no escaping, so a value cannot hold its own quote. It stops at the first
// failure, keeping the attributes already applied, and writes `error` only when given.
AttrResult CControlUI::ApplyAttributeList(std::string_view list, std::string* error) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && std::isspace(static_cast<unsigned char>(list[i])))
            ++i;
        if (i >= list.size())
            break;
        size_t eq = list.find('=', i);
        // The quote must follow '=' directly: `width= "4"` fails, while trailing spaces before '='
        // are trimmed from the name below.
        if (eq == std::string_view::npos || eq + 1 >= list.size() ||
            (list[eq + 1] != '"' && list[eq + 1] != '\'')) {
            if (error)
                *error = "malformed attribute list: " + std::string(list);
            return AttrResult::BadValue;
        }
        std::string_view name = list.substr(i, eq - i);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) {
            name.remove_suffix(1);
        }
        const char quote = list[eq + 1];
        // The value ends at the next matching quote, searched from just after the opening one.
        size_t end = list.find(quote, eq + 2);
        if (end == std::string_view::npos) {
            if (error)
                *error = "unterminated value in attribute list: " + std::string(list);
            return AttrResult::BadValue;
        }
        std::string_view value = list.substr(eq + 2, end - eq - 2);
        AttrResult r = SetAttribute(name, value);
        if (r != AttrResult::Ok) {
            if (error) {
                *error = (r == AttrResult::Unknown ? "unknown attribute '" : "bad value for '") +
                         std::string(name) + "'" +
                         (r == AttrResult::Unknown ? "" : ": '" + std::string(value) + "'");
            }
            return r;
        }
        // The scan resumes right after the closing quote, so pairs need not be separated by
        // whitespace.
        i = end + 1;
    }
    return AttrResult::Ok;
}

void CControlUI::Event(TEventUI& event) {
    // Event is the entry point; behaviour lives in the virtual DoEvent.
    DoEvent(event);
}

void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEvent::MouseEnter:
            // A disabled control does not become hot, and the mouse-leave branch then has nothing
            // to undo.
            if (IsEnabled()) {
                m_hot = true;
                Notify(notify::kMouseEnter);
                Invalidate();
            }
            return;
        case UiEvent::MouseLeave:
            if (m_hot) {
                m_hot = false;
                Notify(notify::kMouseLeave);
                Invalidate();
            }
            return;
        case UiEvent::SetFocus:
        case UiEvent::KillFocus:
            Invalidate();
            return;
        case UiEvent::Timer:
            // A control that does not handle its own timer hands it to the window.
            Notify(notify::kTimer, event.wParam);
            return;
        case UiEvent::ScrollWheel:
        case UiEvent::ButtonDown:
        case UiEvent::ButtonUp:
        case UiEvent::DblClick:
        case UiEvent::RButtonDown:
        case UiEvent::RButtonUp:
        case UiEvent::ContextMenu:
            // Unhandled mouse input goes to the parent (a row handles clicks
            // on its labels, a scrollable container wheel turns).
            if (m_parent != nullptr)
                m_parent->DoEvent(event);
            return;
        default:
            return;
    }
}

bool CControlUI::Activate() {
    // The base control only checks that it can be used; derived controls add what activation does.
    return IsVisible() && IsEnabled();
}

CControlUI* CControlUI::FindControlAt(UiPoint pt) {
    // Hidden or mouse-disabled controls are transparent to hit tests; otherwise the base control
    // returns itself.
    if (!IsVisible() || !IsMouseEnabled() || !m_rcItem.Contains(pt))
        return nullptr;
    return this;
}

void CControlUI::DoPaint(IRenderEngine& render, const UiRect& paint) {
    // Controls outside the paint rectangle skip all drawing.
    if (!m_rcItem.Intersects(paint))
        return;
    // Layers go back colour, back image, fore image, text, then border, so the border is drawn
    // over everything.
    PaintBkColor(render);
    PaintBkImage(render);
    PaintStatusImage(render);
    PaintText(render);
    PaintBorder(render);
}

bool CControlUI::HidesUnder(const UiRect& rect) const {
    // True only when `rect` lies wholly inside this control, since the intersection must equal
    // `rect`.
    return IsVisible() && PaintsOpaque() && m_rcItem.Intersect(rect) == rect;
}

void CControlUI::PaintBkColor(IRenderEngine& render) {
    // An opaque colour under a picture is drawn with the picture, in one go.
    if ((m_bkColor & 0xFF000000u) == 0 || (PaintsOpaque() && !m_bkImage.IsEmpty()))
        return;
    if (m_borderRound > 0)
        render.FillRoundRect(m_rcItem, m_bkColor, Scale(m_borderRound));
    else
        render.FillRect(m_rcItem, m_bkColor);
}

void CControlUI::PaintBkImage(IRenderEngine& render) {
    // An opaque control with a back image draws the image on its back colour here, which is why
    // PaintBkColor skipped that colour.
    if (PaintsOpaque() && !m_bkImage.IsEmpty())
        render.DrawImageOnColour(m_rcItem, m_bkImage, m_bkColor);
    else
        DrawImage(render, m_bkImage);
}

void CControlUI::PaintStatusImage(IRenderEngine& render) {
    DrawImage(render, m_foreImage);
}

uint32_t CControlUI::CurrentTextColor() const {
    return IsEnabled() ? m_textColor : m_disabledTextColor;
}

void CControlUI::PaintText(IRenderEngine& render) {
    const std::string text = GetText();
    if (text.empty())
        return;
    // Text padding is scaled like the other sizes before the text rectangle is shrunk.
    const UiRect tp{Scale(m_textPadding.left), Scale(m_textPadding.top), Scale(m_textPadding.right),
                    Scale(m_textPadding.bottom)};
    // Without a manager the text uses a default font and a scale of 100.
    const FontInfo& font = m_manager != nullptr ? m_manager->GetFontOrDefault(m_font) : FontInfo{};
    render.DrawText(m_rcItem.Deflate(tp), text, font, m_manager ? m_manager->GetScale() : 100,
                    CurrentTextColor(), m_textStyle);
}

void CControlUI::PaintBorder(IRenderEngine& render) {
    if (m_borderSize <= 0)
        return;
    uint32_t color = m_borderColor;
    // The focus colour applies only while focused and when it is nonzero.
    if (IsFocused() && m_focusBorderColor != 0)
        color = m_focusBorderColor;
    // A border colour with zero alpha is not drawn.
    if ((color & 0xFF000000u) != 0) {
        render.DrawBorder(m_rcItem, Scale(m_borderSize), color, Scale(m_borderRound));
    }
}

bool CControlUI::DrawImage(IRenderEngine& render, const ImageDescription& image, uint32_t tint,
                           uint8_t alpha) {
    // An empty image draws nothing and reports false.
    if (image.IsEmpty())
        return false;
    return render.DrawImage(m_rcItem, image, tint, alpha);
}

bool CControlUI::SetTimer(uintptr_t id, uint32_t elapseMs) {
    // Without a manager no timer is set and false is returned.
    return m_manager != nullptr && m_manager->SetTimer(this, id, elapseMs);
}

void CControlUI::KillTimer(uintptr_t id) {
    if (m_manager != nullptr)
        m_manager->KillTimer(this, id);
}

void CControlUI::DeferPostInit() {
    if (m_manager != nullptr)
        m_manager->DeferPostInit(this);
}

void CControlUI::Notify(std::string_view type, uintptr_t wParam, intptr_t lParam) {
    if (m_manager != nullptr)
        m_manager->SendNotify(this, type, wParam, lParam);
}

UiSize NullRenderEngine::MeasureText(std::string_view text, const FontInfo& font, int scale) {
    // A rough estimate: each character of Utf8Length is 60% of the scaled font size wide and the
    // height is that size plus 4, e.g. size 12 at scale 150 gives 18, so "abc" measures 3×10 by
    // 22.
    const int size = font.size * scale / 100;
    return {static_cast<int>(Utf8Length(text)) * (size * 6 / 10), size + 4};
}

}  // namespace ui
