/*
 * Implements concrete controls on top of CControlUI: word-wrapped text, push buttons, options that
 * act as radio buttons or check boxes, progress bars, sliders, text edits and an HSB colour
 * picker. Each class follows the same pattern: DoEvent turns mouse and keyboard input into state
 * changes and notifications, and SetAttribute looks the name up in a static table, passing unknown
 * names on to its base class. The Paint* overrides pick colours and images from the current state,
 * then defer to the base painting. Mouse-driven controls keep capture state from ButtonDown
 * through MouseMove to ButtonUp, so a press finishes only when those events arrive in that order.
 * Overrides that change the text colour or the text itself swap the member only for the base call
 * and restore it afterwards.
 */
#include "ui/controls.h"

#include <algorithm>
#include <cmath>

#include "ui/paint_manager.h"

namespace ui {

// ---- CTextUI

CTextUI::CTextUI() {
    // Plain text starts at the top-left corner and wraps at word boundaries, unlike the base
    // default of one vertically centred line.
    m_textStyle = kAlignLeft | kAlignTop | kAlignWordBreak;
}

// ---- CButtonUI

CButtonUI::CButtonUI() {
    // Button captions are centred both ways on a single line.
    m_textStyle = kAlignCenter | kAlignVCenter | kAlignSingleLine;
}

// Shared by the Set*Image setters. A description that fails to parse leaves the slot as it was and
// returns false, which the attribute table reports as a failed attribute.
bool CButtonUI::SetImage(ImageDescription& slot, std::string_view description) {
    auto parsed = ParseImageDescription(description);
    if (!parsed)
        return false;
    slot = std::move(*parsed);
    Invalidate();
    return true;
}

// The base decides whether the control is active. Only then does the click notification go out, so
// a disabled button sends nothing.
bool CButtonUI::Activate() {
    if (!CControlUI::Activate())
        return false;
    Notify(notify::kClick);
    return true;
}

// Disabling clears any press in progress, so the button is not painted pushed and a later ButtonUp
// cannot activate it.
void CButtonUI::SetEnabled(bool enabled) {
    if (!enabled) {
        m_pushed = false;
        m_captured = false;
    }
    CControlUI::SetEnabled(enabled);
}

// Hiding drops the press for the same reason as disabling does.
void CButtonUI::SetVisible(bool visible) {
    if (!visible) {
        m_pushed = false;
        m_captured = false;
    }
    CControlUI::SetVisible(visible);
}

// Press, drag and release form a small state machine. m_captured means the press began on this
// button, and m_pushed means the pointer is over it at this moment. Mouse events are handled here
// and never reach the label.
void CButtonUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEvent::ButtonDown:
        case UiEvent::DblClick:
            // Only a press inside the rectangle starts a capture. A double click counts as a
            // second press.
            if (IsEnabled() && m_rcItem.Contains(event.ptMouse)) {
                m_captured = true;
                m_pushed = true;
                Invalidate();
            }
            return;
        case UiEvent::MouseMove:
            // While captured, moving out shows the button raised and moving back in shows it
            // pushed again. Invalidate runs only when that look changes.
            if (m_captured) {
                const bool inside = m_rcItem.Contains(event.ptMouse);
                if (inside != m_pushed) {
                    m_pushed = inside;
                    Invalidate();
                }
            }
            return;
        case UiEvent::ButtonUp:
            if (m_captured) {
                m_captured = false;
                m_pushed = false;
                Invalidate();
                // Releasing outside the rectangle cancels the click. Releasing inside activates,
                // which sends the click notification.
                if (m_rcItem.Contains(event.ptMouse))
                    Activate();
            }
            return;
        case UiEvent::KeyDown:
            // Return or space activate. Any other key goes on to the label.
            if (IsEnabled() && (event.chKey == kKeyReturn || event.chKey == ' ')) {
                Activate();
                return;
            }
            break;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

AttrResult CButtonUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CButtonUI;
    // Built once and shared by every button. The image entries report parse failures through
    // SetImage. The two background colours are stored without a repaint.
    static const AttributeTable<C> kTable = {
        {"normalimage", [](C& c, std::string_view v) { return c.SetNormalImage(v); }},
        {"hotimage", [](C& c, std::string_view v) { return c.SetHotImage(v); }},
        {"pushedimage", [](C& c, std::string_view v) { return c.SetPushedImage(v); }},
        {"disabledimage", [](C& c, std::string_view v) { return c.SetDisabledImage(v); }},
        {"focusedimage", [](C& c, std::string_view v) { return c.SetFocusedImage(v); }},
        {"hottextcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.SetHotTextColor(x); });
         }},
        {"pushedtextcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.SetPushedTextColor(x); });
         }},
        {"hotbkcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.m_hotBkColor = x; });
         }},
        {"pushedbkcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.m_pushedBkColor = x; });
         }},
    };
    // Names the table does not know fall through to the label, then to the base control.
    AttrResult r = kTable.Apply(*this, name, value);
    if (r != AttrResult::Unknown)
        return r;
    return CLabelUI::SetAttribute(name, value);
}

// Pushed beats hot, and a state colour of 0 counts as unset. Nothing is filled when the alpha byte
// of the chosen colour is zero, so a transparent background lets the parent show through.
void CButtonUI::PaintBkColor(IRenderEngine& render) {
    uint32_t color = m_bkColor;
    if (m_pushed && m_pushedBkColor != 0) {
        color = m_pushedBkColor;
    } else if (m_hot && m_hotBkColor != 0) {
        color = m_hotBkColor;
    }
    if ((color & 0xFF000000u) != 0)
        render.FillRect(m_rcItem, color);
}

void CButtonUI::PaintStatusImage(IRenderEngine& render) {
    // Order of precedence: disabled, pushed, hot, focused. A state whose image is empty falls back
    // to the normal image, not to a lower state. The foreground image is always drawn on top.
    const ImageDescription* image = &m_normalImage;
    if (!IsEnabled()) {
        if (!m_disabledImage.IsEmpty())
            image = &m_disabledImage;
    } else if (m_pushed) {
        if (!m_pushedImage.IsEmpty())
            image = &m_pushedImage;
    } else if (m_hot) {
        if (!m_hotImage.IsEmpty())
            image = &m_hotImage;
    } else if (IsFocused() && !m_focusedImage.IsEmpty()) {
        image = &m_focusedImage;
    }
    DrawImage(render, *image);
    DrawImage(render, m_foreImage);
}

// CLabelUI::PaintText reads m_textColor, so the state colour is swapped in only for that call and
// the configured colour is restored afterwards. A disabled button keeps its own colours.
void CButtonUI::PaintText(IRenderEngine& render) {
    const uint32_t saved = m_textColor;
    if (IsEnabled() && m_pushed && m_pushedTextColor != 0) {
        m_textColor = m_pushedTextColor;
    } else if (IsEnabled() && m_hot && m_hotTextColor != 0) {
        m_textColor = m_hotTextColor;
    }
    CLabelUI::PaintText(render);
    m_textColor = saved;
}

// ---- COptionUI

COptionUI::~COptionUI() {
    // Takes this option out of its group's membership list in the manager, so the list does not
    // keep a pointer to a destroyed control.
    if (m_manager != nullptr && !m_group.empty())
        m_manager->RemoveOptionGroup(m_group, this);
}

// Runs once on joining a manager. A "selected" attribute parsed earlier only set the flag.
// Clearing it and going back through Selected makes the group rules and the tab binding apply now.
void COptionUI::DoInit() {
    if (!m_group.empty())
        m_manager->AddOptionGroup(m_group, this);
    if (m_selected) {
        // A layout may mark more than one option of a group selected; the last wins.
        m_selected = false;
        Selected(true, false);
        // The bound tab layout is looked up by name and may not be registered yet. Selecting it
        // waits for DoPostInit, after the whole tree is registered.
        if (m_bindTabIndex >= 0)
            DeferPostInit();
    }
}

// Setting the same name does nothing. Before DoInit has run, only the name is stored, and DoInit
// registers it later.
void COptionUI::SetGroup(std::string_view group) {
    if (group == m_group)
        return;
    if (m_manager != nullptr && m_initDone && !m_group.empty()) {
        m_manager->RemoveOptionGroup(m_group, this);
    }
    m_group = group;
    if (m_manager != nullptr && m_initDone && !m_group.empty()) {
        m_manager->AddOptionGroup(m_group, this);
    }
}

// If the option is already selected, the bound tab page is shown at once. Otherwise it is shown on
// the next selection.
void COptionUI::BindTabLayout(std::string_view tabName, int index) {
    m_bindTabName = tabName;
    m_bindTabIndex = index;
    if (m_selected)
        SelectBoundTab();
}

// Needs a manager, a non-negative index and a name. If no control of that name is a tab layout,
// nothing happens.
void COptionUI::SelectBoundTab() {
    if (m_manager == nullptr || m_bindTabIndex < 0 || m_bindTabName.empty())
        return;
    if (auto* tab = m_manager->FindControlAs<CTabLayoutUI>(m_bindTabName)) {
        tab->SelectItem(m_bindTabIndex);
    }
}

// Finds the nearest ancestor container marked as a group scope. Options that share a group name
// but sit under different scope containers do not deselect each other, and options with no such
// ancestor all share the null scope.
const CControlUI* COptionUI::GroupScopeOf(const CControlUI* option) {
    for (const CControlUI* p = option->GetParent(); p != nullptr; p = p->GetParent()) {
        const auto* container = dynamic_cast<const CContainerUI*>(p);
        if (container != nullptr && container->IsGroupScope())
            return container;
    }
    return nullptr;
}

// Unchanged selection returns early, so no notification repeats. Programmatic callers pass
// notify=false.
void COptionUI::Selected(bool selected, bool notify) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (m_selected && m_manager != nullptr && !m_group.empty() && m_initDone) {
        if (const auto* group = m_manager->GetOptionGroup(m_group)) {
            // The loop walks a copy of the member list. Other members are cleared directly, with
            // no notification and no tab change; only this option reports.
            const std::vector<CControlUI*> members = *group;
            const CControlUI* scope = GroupScopeOf(this);
            for (CControlUI* c : members) {
                auto* other = dynamic_cast<COptionUI*>(c);
                if (other != nullptr && other != this && other->m_selected &&
                    GroupScopeOf(other) == scope) {
                    other->m_selected = false;
                    other->Invalidate();
                }
            }
        }
    }
    // Only selecting moves the bound tab. Deselecting leaves the tab page where it is.
    if (m_selected && m_initDone)
        SelectBoundTab();
    Invalidate();
    if (notify)
        Notify(notify::kSelectChanged, m_selected ? 1 : 0);
}

// Grouped options act as radio buttons: a click on the selected one changes nothing. Ungrouped
// options act as check boxes and toggle.
bool COptionUI::Activate() {
    // "click" first (some pages act on clicks of options), then the selection.
    if (!CButtonUI::Activate())
        return false;
    if (!m_group.empty()) {
        if (!m_selected)
            Selected(true, true);
    } else {
        Selected(!m_selected, true);
    }
    return true;
}

AttrResult COptionUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = COptionUI;
    // "selected" goes through Selected without notifying, so a layout never sends selection
    // events. The two bind attributes each keep the other's current value, so they may come in
    // either order.
    static const AttributeTable<C> kTable = {
        {"group",
         [](C& c, std::string_view v) {
             c.SetGroup(v);
             return true;
         }},
        {"selected",
         [](C& c, std::string_view v) {
             return WithBool(v, [&](bool b) { c.Selected(b, false); });
         }},
        {"selectedimage", [](C& c, std::string_view v) { return c.SetSelectedImage(v); }},
        {"selectedhotimage", [](C& c, std::string_view v) { return c.SetSelectedHotImage(v); }},
        {"selecteddisabledimage",
         [](C& c, std::string_view v) { return c.SetSelectedDisabledImage(v); }},
        {"selectedtextcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.SetSelectedTextColor(x); });
         }},
        {"selectedbkcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.SetSelectedBkColor(x); });
         }},
        {"bindtabindex",
         [](C& c, std::string_view v) {
             return WithInt(v, [&](int i) { c.BindTabLayout(c.m_bindTabName, i); });
         }},
        {"bindtablayoutname",
         [](C& c, std::string_view v) {
             c.BindTabLayout(v, c.m_bindTabIndex);
             return true;
         }},
    };
    AttrResult r = kTable.Apply(*this, name, value);
    if (r != AttrResult::Unknown)
        return r;
    return CButtonUI::SetAttribute(name, value);
}

// A selected option uses its selected colour when that colour has a nonzero alpha. Otherwise it
// uses the button's pushed, hot or normal colour.
void COptionUI::PaintBkColor(IRenderEngine& render) {
    if (m_selected && (m_selectedBkColor & 0xFF000000u) != 0) {
        render.FillRect(m_rcItem, m_selectedBkColor);
        return;
    }
    CButtonUI::PaintBkColor(render);
}

// When selected, the disabled image beats the hot one, and both fall back to m_selectedImage. If
// the chosen image is empty, the option paints like an unselected button.
void COptionUI::PaintStatusImage(IRenderEngine& render) {
    if (m_selected) {
        const ImageDescription* image = &m_selectedImage;
        if (!IsEnabled() && !m_selectedDisabledImage.IsEmpty())
            image = &m_selectedDisabledImage;
        else if (m_hot && !m_selectedHotImage.IsEmpty())
            image = &m_selectedHotImage;
        if (!image->IsEmpty()) {
            DrawImage(render, *image);
            DrawImage(render, m_foreImage);
            return;
        }
    }
    CButtonUI::PaintStatusImage(render);
}

// The label's PaintText is called directly so the button's pushed and hot colours cannot replace
// the selected colour. Both swapped members are restored afterwards.
void COptionUI::PaintText(IRenderEngine& render) {
    if (m_selected && m_selectedTextColor != 0 && IsEnabled()) {
        const uint32_t saved = m_textColor;
        const uint32_t savedHot = m_hotTextColor;
        m_textColor = m_selectedTextColor;
        m_hotTextColor = 0;
        // The selected colour wins over the button's pushed colour, so the label paints it.
        CLabelUI::PaintText(render);  // NOLINT(bugprone-parent-virtual-call)
        m_textColor = saved;
        m_hotTextColor = savedHot;
        return;
    }
    CButtonUI::PaintText(render);
}

// ---- CProgressUI

void CProgressUI::SetMinValue(int v) {
    // The bounds are kept ordered by pulling the other bound along. The current value is then
    // clamped again. For example, with min 0, max 100 and value 50, SetMaxValue(30) leaves a range
    // of 0..30 with value 30.
    m_min = v;
    if (m_max < m_min)
        m_max = m_min;
    SetValue(m_value);
}

void CProgressUI::SetMaxValue(int v) {
    m_max = v;
    if (m_min > m_max)
        m_min = m_max;
    SetValue(m_value);
}

// Out-of-range values are clamped, not rejected. A repaint happens only when the stored value
// actually changes.
void CProgressUI::SetValue(int value) {
    value = std::clamp(value, m_min, m_max);
    if (value == m_value)
        return;
    m_value = value;
    Invalidate();
}

AttrResult CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CProgressUI;
    // Each entry calls the public setter, so the bounds stay ordered whatever order the layout
    // gives "min", "max" and "value" in.
    static const AttributeTable<C> kTable = {
        {"min",
         [](C& c, std::string_view v) { return WithInt(v, [&](int i) { c.SetMinValue(i); }); }},
        {"max",
         [](C& c, std::string_view v) { return WithInt(v, [&](int i) { c.SetMaxValue(i); }); }},
        {"value",
         [](C& c, std::string_view v) { return WithInt(v, [&](int i) { c.SetValue(i); }); }},
        {"hor",
         [](C& c, std::string_view v) { return WithBool(v, [&](bool b) { c.SetHorizontal(b); }); }},
        {"forecolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.m_foreColor = x; });
         }},
    };
    AttrResult r = kTable.Apply(*this, name, value);
    if (r != AttrResult::Unknown)
        return r;
    return CLabelUI::SetAttribute(name, value);
}

// An empty range draws no bar and also avoids dividing by zero.
void CProgressUI::PaintStatusImage(IRenderEngine& render) {
    if (m_max <= m_min)
        return;
    UiRect rc = m_rcItem;
    // Width times offset is worked out in 64 bits so large ranges cannot overflow. For example,
    // with width 200, min 0, max 100 and value 25, the bar ends at left + 50. A vertical bar grows
    // up from the bottom.
    const int64_t span = m_max - m_min;
    if (m_horizontal) {
        rc.right =
            rc.left + static_cast<int>(static_cast<int64_t>(rc.Width()) * (m_value - m_min) / span);
    } else {
        rc.top = rc.bottom -
                 static_cast<int>(static_cast<int64_t>(rc.Height()) * (m_value - m_min) / span);
    }
    if (rc.IsEmpty())
        return;
    if ((m_foreColor & 0xFF000000u) != 0)
        render.FillRect(rc, m_foreColor);
    // The image is laid over the whole rectangle but clipped to the filled part, so it stays at
    // full size and is not stretched.
    if (!m_foreImage.IsEmpty()) {
        // The bar picture spans the whole control; the value uncovers part of it.
        render.PushClip(rc);
        render.DrawImage(m_rcItem, m_foreImage, 0, 255);
        render.PopClip();
    }
}

// ---- CSliderUI

CSliderUI::CSliderUI() = default;

// Thumb sizes are stored unscaled and go through the DPI scale on each read.
UiSize CSliderUI::GetThumbSize() const {
    return {Scale(m_thumbSize.cx), Scale(m_thumbSize.cy)};
}

// Rounds to the nearest step counted from m_min. For example, with min 0 and step 5, 7 becomes 5
// and 8 becomes 10. The second clamp catches rounding above max: with max 13, 13 would become 15.
int CSliderUI::Snap(int value) const {
    value = std::clamp(value, m_min, m_max);
    if (m_step > 1)
        value = m_min + (value - m_min + m_step / 2) / m_step * m_step;
    return std::clamp(value, m_min, m_max);
}

// The thumb is centred on the value's point. For odd sizes the extra pixel falls to the right or
// bottom.
UiRect CSliderUI::GetThumbRect() const {
    const UiSize t = GetThumbSize();
    const UiPoint c = PointOfValue(m_value);
    return {c.x - t.cx / 2, c.y - t.cy / 2, c.x - t.cx / 2 + t.cx, c.y - t.cy / 2 + t.cy};
}

// The thumb centre moves over a track shortened by one thumb length, so the thumb never sticks out
// of the control. For example, with width 200, thumb 20, range 0..100 and value 50, the track is
// 180 and x = left + 10 + 90.
UiPoint CSliderUI::PointOfValue(int value) const {
    const UiSize t = GetThumbSize();
    // max(1, …) keeps an empty range from dividing by zero, so every value maps to the start of
    // the track.
    const int span = std::max(1, m_max - m_min);
    value = std::clamp(value, m_min, m_max);
    if (m_horizontal) {
        const int track = std::max(0, m_rcItem.Width() - t.cx);
        const int x = m_rcItem.left + t.cx / 2 +
                      static_cast<int>(static_cast<int64_t>(track) * (value - m_min) / span);
        return {x, (m_rcItem.top + m_rcItem.bottom) / 2};
    }
    const int track = std::max(0, m_rcItem.Height() - t.cy);
    const int y = m_rcItem.bottom - t.cy / 2 -
                  static_cast<int>(static_cast<int64_t>(track) * (value - m_min) / span);
    return {(m_rcItem.left + m_rcItem.right) / 2, y};
}

// The reverse of PointOfValue. The pointer is clamped to the track, so points past either end give
// min or max.
int CSliderUI::ValueAtPoint(UiPoint pt) const {
    const UiSize t = GetThumbSize();
    const int64_t span = m_max - m_min;
    int64_t pos;
    int64_t track;
    if (m_horizontal) {
        track = std::max(1, m_rcItem.Width() - t.cx);
        pos = pt.x - (m_rcItem.left + t.cx / 2);
    } else {
        track = std::max(1, m_rcItem.Height() - t.cy);
        pos = (m_rcItem.bottom - t.cy / 2) - pt.y;
    }
    pos = std::clamp<int64_t>(pos, 0, track);
    // Rounded to the nearest value, so PointOfValue and ValueAtPoint agree.
    const int value = m_min + static_cast<int>((pos * span + track / 2) / track);
    return Snap(value);
}

// Pressing on the track jumps straight to the pointer's value, while pressing on the thumb keeps
// the value so the drag starts from where it is. A press alone sends no notification.
void CSliderUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEvent::ButtonDown:
        case UiEvent::DblClick:
            if (IsEnabled()) {
                m_captured = true;
                if (!GetThumbRect().Contains(event.ptMouse))
                    SetValue(ValueAtPoint(event.ptMouse));
                Invalidate();
            }
            return;
        case UiEvent::MouseMove:
            // Each change while dragging sends a move notification. The release always sends the
            // final value, even when it did not change.
            if (m_captured) {
                const int v = ValueAtPoint(event.ptMouse);
                if (v != m_value) {
                    SetValue(v);
                    Notify(notify::kMoveValueChanged, static_cast<uintptr_t>(m_value));
                }
            }
            return;
        case UiEvent::ButtonUp:
            if (m_captured) {
                m_captured = false;
                SetValue(ValueAtPoint(event.ptMouse));
                Invalidate();
                Notify(notify::kValueChanged, static_cast<uintptr_t>(m_value));
            }
            return;
        case UiEvent::ScrollWheel:
            // The sign of wParam picks the direction. Each wheel event moves one step, however
            // large the delta.
            if (IsEnabled()) {
                const int delta = static_cast<int>(static_cast<intptr_t>(event.wParam));
                const int v = Snap(m_value + (delta > 0 ? m_step : -m_step));
                if (v != m_value) {
                    SetValue(v);
                    Notify(notify::kValueChanged, static_cast<uintptr_t>(m_value));
                }
            }
            return;
        case UiEvent::KeyDown:
            // Left and Down lower the value, Right and Up raise it, Home and End jump to the
            // bounds. Other keys leave v unchanged, so nothing is sent.
            if (IsEnabled()) {
                int v = m_value;
                if (event.chKey == kKeyLeft || event.chKey == kKeyDown)
                    v -= m_step;
                if (event.chKey == kKeyRight || event.chKey == kKeyUp)
                    v += m_step;
                if (event.chKey == kKeyHome)
                    v = m_min;
                if (event.chKey == kKeyEnd)
                    v = m_max;
                v = Snap(v);
                if (v != m_value) {
                    SetValue(v);
                    Notify(notify::kValueChanged, static_cast<uintptr_t>(m_value));
                }
            }
            return;
        case UiEvent::KillFocus:  // losing the window mid-drag ends the drag like a release
        default:
            break;
    }
    CProgressUI::DoEvent(event);
}

AttrResult CSliderUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CSliderUI;
    // A step or thumb size that is not positive, or that fails to parse, makes the attribute fail.
    // "sendmove" succeeds only when its value is a valid bool.
    static const AttributeTable<C> kTable = {
        {"step",
         [](C& c, std::string_view v) {
             auto i = ParseInt(v);
             if (!i || *i <= 0)
                 return false;
             c.SetChangeStep(*i);
             return true;
         }},
        {"thumbsize",
         [](C& c, std::string_view v) {
             auto s = ParseSize(v);
             if (!s || s->cx < 0 || s->cy < 0)
                 return false;
             c.SetThumbSize(*s);
             return true;
         }},
        {"thumbimage",
         [](C& c, std::string_view v) {
             return WithImage(v, [&](ImageDescription d) { c.m_thumbImage = std::move(d); });
         }},
        {"thumbhotimage",
         [](C& c, std::string_view v) {
             return WithImage(v, [&](ImageDescription d) { c.m_thumbHotImage = std::move(d); });
         }},
        {"thumbpushedimage",
         [](C& c, std::string_view v) {
             return WithImage(v, [&](ImageDescription d) { c.m_thumbPushedImage = std::move(d); });
         }},
        {"thumbdisabledimage",
         [](C& c, std::string_view v) {
             return WithImage(v,
                              [&](ImageDescription d) { c.m_thumbDisabledImage = std::move(d); });
         }},
        {"disabledbkimage",
         [](C& c, std::string_view v) {
             return WithImage(v, [&](ImageDescription d) { c.m_disabledBkImage = std::move(d); });
         }},
        {"sendmove", [](C&, std::string_view v) { return ParseBool(v).has_value(); }},
    };
    AttrResult r = kTable.Apply(*this, name, value);
    if (r != AttrResult::Unknown)
        return r;
    return CProgressUI::SetAttribute(name, value);
}

// When disabled, the disabled track image replaces the normal background image. Otherwise the
// background is painted as usual.
void CSliderUI::PaintBkImage(IRenderEngine& render) {
    if (!IsEnabled() && !m_disabledBkImage.IsEmpty()) {
        DrawImage(render, m_disabledBkImage);
        return;
    }
    CProgressUI::PaintBkImage(render);
}

// Enabled, the value bar is drawn first, then the thumb on top of it. The thumb image priority is
// pushed (during a drag), then hot, then normal.
void CSliderUI::PaintStatusImage(IRenderEngine& render) {
    // Off, the slider shows its track and its thumb off, and no value bar.
    if (!IsEnabled() && !m_thumbDisabledImage.IsEmpty()) {
        render.DrawImage(GetThumbRect(), m_thumbDisabledImage, 0, 255);
        return;
    }
    CProgressUI::PaintStatusImage(render);
    const ImageDescription* image = &m_thumbImage;
    if (m_captured && !m_thumbPushedImage.IsEmpty()) {
        image = &m_thumbPushedImage;
    } else if (m_hot && !m_thumbHotImage.IsEmpty()) {
        image = &m_thumbHotImage;
    }
    if (!image->IsEmpty())
        render.DrawImage(GetThumbRect(), *image, 0, 255);
}

// ---- CEditUI

CEditUI::CEditUI() {
    // Edits show the text cursor and keep 4 unscaled pixels of text inset on each side.
    m_cursor = CursorKind::IBeam;
    m_textPadding = {4, 0, 4, 0};
}

// Negative limits become 0. Re-applying the current text cuts it to the new limit right away.
void CEditUI::SetMaxChar(int n) {
    m_maxChar = std::max(0, n);
    SetText(m_text);
}

// Bounds given in reverse order are swapped, so the range is always ordered.
void CEditUI::SetNumberRange(int minValue, int maxValue) {
    m_hasRange = true;
    m_minNumber = std::min(minValue, maxValue);
    m_maxNumber = std::max(minValue, maxValue);
}

// Rejects control characters and DEL. In number mode only ASCII digits pass, so a minus sign
// cannot be typed.
bool CEditUI::Accepts(uint32_t cp) const {
    if (cp < 0x20 || cp == 0x7F)
        return false;
    if (m_numberOnly)
        return cp >= '0' && cp <= '9';
    return true;
}

// The programmatic path: text is cut to m_maxChar code points, counted from UTF-8 lead bytes, but
// it is not filtered by Accepts and sends no notification. For example, with maxChar 3, "héllo"
// becomes "hél".
void CEditUI::SetText(std::string_view text) {
    std::string kept;
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t len = c < 0x80         ? 1
                           : (c >> 5) == 6  ? 2
                           : (c >> 4) == 14 ? 3
                           : (c >> 3) == 30 ? 4
                                            : 1;
        if (static_cast<int>(count) >= m_maxChar)
            break;
        kept.append(text.substr(i, len));
        ++count;
        i += len;
    }
    TakeText(kept);
}

// The typing path. Each code point is decoded, then filtered by Accepts and by the length limit.
// Rejected characters are skipped and the rest are still inserted. A notification goes out only if
// something was added.
bool CEditUI::InsertText(std::string_view text) {
    if (m_readOnly || !IsEnabled())
        return false;
    std::string next = m_text;
    size_t length = Utf8Length(next);
    bool changed = false;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        len = std::min(len, text.size() - i);
        uint32_t cp = c;
        if (len > 1) {
            // The lead-byte mask keeps its payload bits (0x1F for 2 bytes, 0x0F for 3, 0x07 for
            // 4). For example, C3 A9 decodes to (0x03 << 6) | 0x29 = 0xE9. A sequence cut short at
            // the end uses only the bytes that are there.
            cp = c & (0xFF >> (len + 1));
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += len;
        if (!Accepts(cp) || static_cast<int>(length) >= m_maxChar)
            continue;
        Utf8Append(next, cp);
        ++length;
        changed = true;
    }
    if (!changed)
        return false;
    TakeText(next);
    Notify(notify::kTextChanged);
    return true;
}

// Replaces the whole text as if typed, for example by a paste: it applies the same filter and
// length limit as InsertText. Nothing happens, and nothing is sent, when the filtered result
// equals the current text.
bool CEditUI::SetTextByUser(std::string_view text) {
    if (m_readOnly || !IsEnabled())
        return false;
    const std::string before = m_text;
    std::string kept;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        len = std::min(len, text.size() - i);
        uint32_t cp = c;
        if (len > 1) {
            cp = c & (0xFF >> (len + 1));
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += len;
        if (Accepts(cp) && static_cast<int>(Utf8Length(kept)) < m_maxChar)
            Utf8Append(kept, cp);
    }
    if (kept == before)
        return false;
    TakeText(kept);
    Notify(notify::kTextChanged);
    return true;
}

// Removes the last code point, not just the last byte.
bool CEditUI::Backspace() {
    if (m_readOnly || !IsEnabled() || m_text.empty())
        return false;
    std::string next = m_text;
    Utf8PopBack(next);
    TakeText(next);
    Notify(notify::kTextChanged);
    return true;
}

// Forces the text into the number range when editing ends. Digits too long for an int count as
// above the range and become the maximum, and text that does not parse becomes the minimum. For
// example, with a range of 1..100, "250" becomes "100". Empty text is left alone.
void CEditUI::ApplyRange() {
    if (!m_hasRange || m_text.empty())
        return;
    auto v = ParseInt(m_text);
    long long n = v ? *v
                    : (m_text.find_first_not_of("0123456789") == std::string::npos
                           ? static_cast<long long>(m_maxNumber) + 1  // too long for int
                           : m_minNumber);
    const long long clamped = std::clamp<long long>(n, m_minNumber, m_maxNumber);
    const std::string text = std::to_string(clamped);
    if (text != m_text) {
        TakeText(text);
        Notify(notify::kTextChanged);
    }
}

// Typed characters come as Char events. Control characters are dropped here and Accepts screens
// the rest. Key downs other than Backspace and Return are consumed without reaching the label.
void CEditUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEvent::Char:
            if (event.chKey >= 0x20) {
                std::string s;
                Utf8Append(s, event.chKey);
                InsertText(s);
            }
            return;
        case UiEvent::KeyDown:
            if (event.chKey == kKeyBack) {
                Backspace();
            } else if (event.chKey == kKeyReturn) {
                // The range is applied before kReturn, so handlers of that notification see the
                // clamped text.
                ApplyRange();
                Notify(notify::kReturn);
            }
            return;
        case UiEvent::KillFocus:
            ApplyRange();
            Invalidate();
            return;
        case UiEvent::SetFocus:
            Invalidate();
            return;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

AttrResult CEditUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CEditUI;
    // "minnumber" and "maxnumber" each fill in the other bound when no range exists yet (INT32_MAX
    // or 0), and otherwise keep the range ordered.
    static const AttributeTable<C> kTable = {
        {"maxchar",
         [](C& c, std::string_view v) { return WithCount(v, [&](int i) { c.SetMaxChar(i); }); }},
        {"numberonly",
         [](C& c, std::string_view v) { return WithBool(v, [&](bool b) { c.SetNumberOnly(b); }); }},
        {"minnumber",
         [](C& c, std::string_view v) {
             return WithInt(v, [&](int i) {
                 c.SetNumberRange(i, c.m_hasRange ? std::max(i, c.m_maxNumber) : INT32_MAX);
             });
         }},
        {"maxnumber",
         [](C& c, std::string_view v) {
             return WithInt(v, [&](int i) {
                 c.SetNumberRange(c.m_hasRange ? std::min(i, c.m_minNumber) : 0, i);
             });
         }},
        {"readonly",
         [](C& c, std::string_view v) { return WithBool(v, [&](bool b) { c.SetReadOnly(b); }); }},
        {"password",
         [](C& c, std::string_view v) { return WithBool(v, [&](bool b) { c.m_password = b; }); }},
        {"nativebkcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.m_nativeBkColor = x; });
         }},
    };
    AttrResult r = kTable.Apply(*this, name, value);
    if (r != AttrResult::Unknown)
        return r;
    r = CLabelUI::SetAttribute(name, value);
    // The layout's text may be a text id (a sample, a hint); what is typed or
    // set later is the text itself.
    if (name == "text" && r == AttrResult::Ok)
        m_textIsId = true;
    return r;
}

// Every real change of the text goes through here. It clears the text-id flag, so only the
// layout's original text is ever looked up as a resource.
void CEditUI::TakeText(std::string_view text) {
    m_textIsId = false;
    CLabelUI::SetText(text);
}

// While the layout's text id is still in place, it resolves through the label, in the current
// language. After any edit, the raw text is returned as typed.
std::string CEditUI::GetText() const {
    return m_textIsId ? CLabelUI::GetText() : GetRawText();
}

// Draws one '*' per code point. Resource lookup is turned off so the stars are drawn as they are,
// and both members are restored after the label has painted.
void CEditUI::PaintText(IRenderEngine& render) {
    if (!m_password) {
        CLabelUI::PaintText(render);
        return;
    }
    const std::string saved = m_text;
    m_text.assign(Utf8Length(saved), '*');
    const bool savedRes = m_resourceText;
    m_resourceText = false;
    CLabelUI::PaintText(render);
    m_text = saved;
    m_resourceText = savedRes;
}

// ---- CColorPaletteUI

uint32_t HsbToArgb(int hue, int saturation, int brightness) {
    // Hue is wrapped into 0..359, negatives included, and split into six 60° sectors. Saturation
    // and brightness are clamped to 0..100. For example, hue 120 at 100/100 gives sector 2 with f
    // = 0 and p = t = 0, so the result is 0xFF00FF00.
    const double h = ((hue % 360) + 360) % 360 / 60.0;
    const double s = std::clamp(saturation, 0, 100) / 100.0;
    const double v = std::clamp(brightness, 0, 100) / 100.0;
    const int i = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    // Sector 0; the others change it below.
    double r = v;
    double g = t;
    double b = p;
    switch (i) {
        case 0:
            break;
        case 1:
            r = q;
            g = v;
            b = p;
            break;
        case 2:
            r = p;
            g = v;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = v;
            break;
        case 4:
            r = t;
            g = p;
            b = v;
            break;
        default:
            r = v;
            g = p;
            b = q;
            break;
    }
    // Each channel is rounded to 0..255. Alpha is always opaque.
    auto ch = [](double x) { return static_cast<uint32_t>(std::lround(x * 255.0)); };
    return 0xFF000000u | (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

// The inverse of HsbToArgb, with alpha ignored. For example, 0xFF00FF00 has its maximum in green
// with d = 1, so h = 60 · 2 = 120, with saturation 100 and brightness 100. Grey has d = 0, so hue
// 0 and saturation 0.
void ArgbToHsb(uint32_t argb, int& hue, int& saturation, int& brightness) {
    const double r = ((argb >> 16) & 0xFF) / 255.0;
    const double g = ((argb >> 8) & 0xFF) / 255.0;
    const double b = (argb & 0xFF) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx - mn;
    double h = 0;
    if (d > 0) {
        if (mx == r) {
            h = 60 * std::fmod((g - b) / d, 6.0);
        } else if (mx == g) {
            h = 60 * ((b - r) / d + 2);
        } else {
            h = 60 * ((r - g) / d + 4);
        }
    }
    // fmod keeps the sign of (g − b), so a red-sector hue can come out negative and is wrapped
    // into 0..359.
    if (h < 0)
        h += 360;
    hue = static_cast<int>(std::lround(h)) % 360;
    saturation = mx > 0 ? static_cast<int>(std::lround(d / mx * 100)) : 0;
    brightness = static_cast<int>(std::lround(mx * 100));
}

CColorPaletteUI::CColorPaletteUI() = default;

// The colour is not stored. It is rebuilt from hue, saturation and brightness on each call.
uint32_t CColorPaletteUI::GetSelectColor() const {
    return HsbToArgb(m_hue, m_saturation, m_brightness);
}

// The colour is broken down into the three HSB members. Rounding means a colour read back with
// GetSelectColor may differ slightly from the one set.
void CColorPaletteUI::SetSelectColor(uint32_t argb) {
    ArgbToHsb(argb, m_hue, m_saturation, m_brightness);
    Invalidate();
}

// The part picked at ButtonDown decides what moves, even after the pointer leaves that part.
// Coordinates are clamped, so dragging outside pins the value at an edge.
void CColorPaletteUI::PickAt(UiPoint pt) {
    const int barTop = m_rcItem.bottom - GetBarHeight();
    const int fieldBottom = barTop - Scale(m_barGap);
    const uint32_t before = GetSelectColor();
    if (m_dragPart == Part::Field) {
        const int w = std::max(1, m_rcItem.Width() - 1);
        const int h = std::max(1, fieldBottom - m_rcItem.top - 1);
        const int x = std::clamp(pt.x - m_rcItem.left, 0, w);
        const int y = std::clamp(pt.y - m_rcItem.top, 0, h);
        // For example, at width 361, w = 360 and x = 180 gives hue 180 · 360 / 361 = 179.
        // Saturation runs from 100 on the top row down to 0 on the bottom row of the field.
        m_hue = std::min(359, x * 360 / (w + 1));
        m_saturation = 100 - y * 100 / h;
    } else if (m_dragPart == Part::Bar) {
        const int w = std::max(1, m_rcItem.Width() - 1);
        const int x = std::clamp(pt.x - m_rcItem.left, 0, w);
        // For example, at width 201, w = 200 and x = 100 gives brightness 50.
        m_brightness = x * 100 / w;
    }
    Invalidate();
    // Only a real change notifies, and the new ARGB value goes in wParam.
    if (GetSelectColor() != before)
        Notify(notify::kColorChanged, GetSelectColor());
}

void CColorPaletteUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEvent::ButtonDown:
            if (IsEnabled()) {
                const int barTop = m_rcItem.bottom - GetBarHeight();
                // At or below barTop is the bar, above the gap is the field, and a press in the
                // gap starts no drag.
                m_dragPart = event.ptMouse.y >= barTop                    ? Part::Bar
                             : event.ptMouse.y < barTop - Scale(m_barGap) ? Part::Field
                                                                          : Part::None;
                PickAt(event.ptMouse);
            }
            return;
        case UiEvent::MouseMove:
            if (m_dragPart != Part::None)
                PickAt(event.ptMouse);
            return;
        case UiEvent::ButtonUp:
            // The release picks once more at the final point, then ends the drag.
            if (m_dragPart != Part::None) {
                PickAt(event.ptMouse);
                m_dragPart = Part::None;
            }
            return;
        default:
            break;
    }
    CControlUI::DoEvent(event);
}

AttrResult CColorPaletteUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CColorPaletteUI;
    // "selectcolor" goes through SetSelectColor and is stored as HSB. "barheight" accepts only
    // values that parse as a count.
    static const AttributeTable<C> kTable = {
        {"barheight",
         [](C& c, std::string_view v) { return WithCount(v, [&](int i) { c.m_barHeight = i; }); }},
        {"thumbimage",
         [](C& c, std::string_view v) {
             return WithImage(v, [&](ImageDescription d) { c.m_thumbImage = std::move(d); });
         }},
        {"selectcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.SetSelectColor(x); });
         }},
    };
    AttrResult r = kTable.Apply(*this, name, value);
    if (r != AttrResult::Unknown)
        return r;
    return CControlUI::SetAttribute(name, value);
}

void CColorPaletteUI::PaintBkImage(IRenderEngine& render) {
    // The field: hue across (six blends between the primaries and secondaries),
    // saturation fading to white downwards. The bar: brightness across.
    const int barTop = m_rcItem.bottom - GetBarHeight();
    const int fieldBottom = barTop - Scale(m_barGap);
    const int w = m_rcItem.Width();
    if (w <= 0)
        return;
    // Six horizontal gradients, each between neighbouring full-saturation hues 60° apart, span the
    // field. The last one ends at 360, which wraps back to red.
    for (int i = 0; i < 6; ++i) {
        const int l = m_rcItem.left + w * i / 6;
        const int r = m_rcItem.left + w * (i + 1) / 6;
        render.FillGradient({l, m_rcItem.top, r, fieldBottom}, HsbToArgb(i * 60, 100, 100),
                            HsbToArgb((i + 1) * 60, 100, 100), true);
    }
    // A vertical wash from transparent to opaque white lays the saturation fade over the hues.
    render.FillGradient({m_rcItem.left, m_rcItem.top, m_rcItem.right, fieldBottom}, 0x00FFFFFFu,
                        0xFFFFFFFFu, false);
    // The bar runs from black to the chosen hue and saturation at full brightness.
    render.FillGradient({m_rcItem.left, barTop, m_rcItem.right, m_rcItem.bottom}, 0xFF000000u,
                        HsbToArgb(m_hue, m_saturation, 100), true);
    // Where the chosen colour sits.
    const int fieldH = std::max(1, fieldBottom - m_rcItem.top - 1);
    // The ring marks the chosen hue and saturation. A bright tick on the bar marks the brightness.
    const int cx = m_rcItem.left + m_hue * (w - 1) / 359;
    const int cy = m_rcItem.top + (100 - m_saturation) * fieldH / 100;
    const int r = Scale(5);
    render.DrawBorder({cx - r, cy - r, cx + r, cy + r}, Scale(2), 0xFFFFFFFFu, 2 * r);
    const int bx = m_rcItem.left + m_brightness * (w - 1) / 100;
    render.FillRect({bx - Scale(2), barTop - Scale(2), bx + Scale(2), m_rcItem.bottom + Scale(2)},
                    0xFFFFFFFFu);
    // A background image from the base control, if set, is drawn over the palette.
    CControlUI::PaintBkImage(render);
}

}  // namespace ui
