/*
 * A container owns its children in m_items, in paint order, and passes manager attachment,
 * visibility, layout, hit testing and painting on to them. SetPos lays children out over the
 * client area and derives the scroll range from the content size that LayoutChildren reports.
 * Vertical, horizontal and tab layouts override LayoutChildren, the first two sharing LayoutLine,
 * which places children missing the visible area only lazily. Remove and RemoveAll hand children
 * to the manager for delayed cleanup while it is dispatching, instead of destroying them at once.
 * A tab layout shows one page at a time, chosen at init or by SelectItem.
 */
#include "ui/container.h"

#include <algorithm>

#include "ui/paint_manager.h"

namespace ui {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    // Children go first, while this container is still whole; newest first,
    // which is what the name table removes cheapest.
    while (!m_items.empty())
        m_items.pop_back();
}

CControlUI* CContainerUI::GetChildAt(int index) const {
    // Any index out of range, negative or too large, gives null.
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

// Linear search by pointer; gives -1 when the control is not a direct child.
int CContainerUI::GetItemIndex(const CControlUI* control) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == control)
            return static_cast<int>(i);
    }
    return -1;
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    const int from = GetItemIndex(control);
    // index must name an existing slot, so GetCount() is refused. The control is taken out before
    // it is inserted, so with three items, moving item 0 to index 2 makes it last.
    if (from < 0 || index < 0 || index >= GetCount())
        return false;
    auto owned = std::move(m_items[static_cast<size_t>(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + index, std::move(owned));
    NeedUpdate();
    return true;
}

CControlUI* CContainerUI::Add(std::unique_ptr<CControlUI> control) {
    return AddAt(std::move(control), GetCount());
}

CControlUI* CContainerUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
    if (!control)
        return nullptr;
    // A negative or too large index appends.
    if (index < 0 || index > GetCount())
        index = GetCount();
    CControlUI* raw = control.get();
    m_items.insert(m_items.begin() + index, std::move(control));
    // A child added to a hidden container is hidden through its inherited visibility, not through
    // its own flag.
    if (!IsVisible())
        raw->SetInternVisible(false);
    // Once this container is initialised, a new child is attached with init true and the manager's
    // pending post-init work runs at once; before that, the child is initialised with the rest of
    // the tree.
    if (m_manager != nullptr && m_initDone) {
        raw->SetManager(m_manager, this, true);
        m_manager->FlushPostInit();
    } else {
        raw->SetManager(m_manager, this, false);
    }
    NeedUpdate();
    return raw;
}

std::unique_ptr<CControlUI> CContainerUI::Detach(CControlUI* control) {
    const int index = GetItemIndex(control);
    if (index < 0)
        return nullptr;
    auto owned = std::move(m_items[static_cast<size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    // The manager drops its references to the subtree before the child loses its manager and
    // parent; the caller then owns a detached control.
    if (m_manager != nullptr)
        m_manager->ForgetSubtree(owned.get());
    owned->SetManager(nullptr, nullptr, false);
    NeedUpdate();
    return owned;
}

bool CContainerUI::Remove(CControlUI* control) {
    const int index = GetItemIndex(control);
    if (index < 0)
        return false;
    auto owned = std::move(m_items[static_cast<size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    NeedUpdate();
    // While the manager is dispatching, the child is forgotten and handed over for delayed
    // cleanup; otherwise owned is destroyed when this function returns.
    if (m_manager != nullptr && m_manager->IsDispatching()) {
        m_manager->ForgetSubtree(owned.get());
        m_manager->AddDelayedCleanup(std::move(owned));
    }
    return true;
}

bool CContainerUI::RemoveAt(int index) {
    // An invalid index gives null, which Remove does not find, so false is returned.
    return Remove(GetChildAt(index));
}

void CContainerUI::RemoveAll() {
    // The list is emptied and the scroll position reset before any child is destroyed.
    auto items = std::move(m_items);
    m_items.clear();
    m_scrollPos = {};
    NeedUpdate();
    if (m_manager != nullptr && m_manager->IsDispatching()) {
        for (auto& item : items) {
            m_manager->ForgetSubtree(item.get());
            m_manager->AddDelayedCleanup(std::move(item));
        }
    }
    // Children not handed to delayed cleanup are destroyed newest first, as in the destructor.
    while (!items.empty())
        items.pop_back();
}

int CContainerUI::GetChildPadding() const {
    // Scaled on every read, so the stored padding stays in unscaled units.
    return Scale(m_childPadding);
}

UiRect CContainerUI::ScaledInset() const {
    return {Scale(m_inset.left), Scale(m_inset.top), Scale(m_inset.right), Scale(m_inset.bottom)};
}

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal) {
    m_vScroll = vertical;
    m_hScroll = horizontal;
    NeedUpdate();
}

void CContainerUI::SetScrollPos(UiSize pos) {
    // Each axis is held to [0, range], and a negative range counts as 0: with a range of 300, a
    // request of 500 becomes 300.
    pos.cx = std::clamp(pos.cx, 0, std::max(0, m_scrollRange.cx));
    pos.cy = std::clamp(pos.cy, 0, std::max(0, m_scrollRange.cy));
    if (pos == m_scrollPos)
        return;
    m_scrollPos = pos;
    // Only this container's inside moves: lay it out again right away.
    SetPos(m_rcItem);
}

void CContainerUI::EnsureVisible(CControlUI* child) {
    // Ignored for null and for any control for which IsAncestorOf is false.
    if (child == nullptr || !IsAncestorOf(child))
        return;
    const UiRect view = GetClientArea();
    const UiRect rc = child->GetPos();
    int dy = 0;
    if (rc.top < view.top) {
        dy = rc.top - view.top;
    } else if (rc.bottom > view.bottom) {
        // A child below the view scrolls by its overflow, but never so far that its top leaves the
        // view: with view 0..100 and child 80..150, dy is min(50, 80) = 50, and a child taller
        // than the view ends with its top at the view's top.
        dy = std::min(rc.bottom - view.bottom, rc.top - view.top);
    }
    if (dy != 0)
        SetScrollPos({m_scrollPos.cx, m_scrollPos.cy + dy});
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // Children are attached first, with this container as their parent, then the container itself.
    for (auto& item : m_items)
        item->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

void CContainerUI::SetVisible(bool visible) {
    // Returning when nothing changes avoids walking the children again.
    if (m_visible == visible)
        return;
    CControlUI::SetVisible(visible);
    for (auto& item : m_items)
        item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    for (auto& item : m_items)
        item->SetInternVisible(IsVisible());
}

// Only the container's own flag changes; children keep their enabled state.
void CContainerUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
}

void CContainerUI::SetPos(const UiRect& rc) {
    CControlUI::SetPos(rc);
    m_layoutPending = false;
    // Children are laid out at the current scroll position; the range is how far the content
    // overhangs the client area, zero on an axis without a scrollbar. Content 500 tall in an area
    // 200 tall gives range.cy 300.
    const UiSize content = LayoutChildren(GetClientArea());
    const UiRect area = GetClientArea();
    const UiSize range{m_hScroll ? std::max(0, content.cx - area.Width()) : 0,
                       m_vScroll ? std::max(0, content.cy - area.Height()) : 0};
    if (range != m_scrollRange) {
        m_scrollRange = range;
        UiSize clamped{std::min(m_scrollPos.cx, range.cx), std::min(m_scrollPos.cy, range.cy)};
        // When a smaller range leaves the position past its end, the position is pulled back and
        // the children are laid out a second time to match it.
        if (clamped != m_scrollPos) {
            m_scrollPos = clamped;
            LayoutChildren(area);
        }
    }
}

void CContainerUI::SetPosLazy(const UiRect& rc) {
    // Only records the rect and marks the layout pending; children are laid out by a later SetPos.
    // Nothing changes when the rect is the same and no update is owed.
    if (rc == m_rcItem && !m_layoutPending && !m_updateNeeded)
        return;
    m_rcItem = rc;
    m_updateNeeded = false;
    m_layoutPending = true;
}

void CContainerUI::PlaceChild(CControlUI* child, const UiRect& rc, const UiRect& visible) {
    // Children that overlap the visible area are laid out now; the rest only record their rect.
    if (rc.Intersects(visible)) {
        child->SetPos(rc);
    } else {
        child->SetPosLazy(rc);
    }
}

void CContainerUI::PlaceFloat(CControlUI* child, const UiRect& area) {
    const UiRect fp = child->GetFloatPos();
    // Float positions are scaled, relative to the area's top-left, and move with scrolling. The
    // size comes from the fixed width and height, so a float child without them gets an empty
    // rect.
    const int l = area.left + Scale(fp.left) - m_scrollPos.cx;
    const int t = area.top + Scale(fp.top) - m_scrollPos.cy;
    child->SetPos({l, t, l + child->GetFixedWidth(), t + child->GetFixedHeight()});
}

namespace {

// Where a child that is given the whole area goes: inside its padding, cut
// to its fixed size where it has one.
UiRect WholeAreaRect(const CControlUI& item, const UiRect& area) {
    // Padding is taken off first, then a fixed size trims from the left and top edges.
    UiRect rc = area.Deflate(item.GetPadding());
    if (const int w = item.GetFixedWidth(); w > 0)
        rc.right = rc.left + w;
    if (const int h = item.GetFixedHeight(); h > 0)
        rc.bottom = rc.top + h;
    return rc;
}

}  // namespace

UiSize CContainerUI::LayoutChildren(const UiRect& area) {
    // A plain container gives every child the whole area.
    UiSize content;
    for (auto& item : m_items) {
        if (!item->IsVisible())
            continue;
        if (item->IsFloat()) {
            PlaceFloat(item.get(), area);
            continue;
        }
        const UiRect pad = item->GetPadding();
        const UiRect rc = WholeAreaRect(*item, area).Offset(-m_scrollPos.cx, -m_scrollPos.cy);
        PlaceChild(item.get(), rc, area);
        // Padding is added back so the scroll range covers the child's margins; the offset does
        // not change the width or height.
        content.cx = std::max(content.cx, rc.Width() + pad.left + pad.right);
        content.cy = std::max(content.cy, rc.Height() + pad.top + pad.bottom);
    }
    return content;
}

AttrResult CContainerUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CContainerUI;
    // Built once and shared by every container; names not in the table fall through to
    // CControlUI::SetAttribute.
    static const AttributeTable<C> kTable = {
        {"inset",
         [](C& c, std::string_view v) { return WithRect(v, [&](UiRect r) { c.SetInset(r); }); }},
        {"childpadding",
         [](C& c, std::string_view v) { return WithInt(v, [&](int i) { c.SetChildPadding(i); }); }},
        {"groupscope",
         [](C& c, std::string_view v) { return WithBool(v, [&](bool b) { c.SetGroupScope(b); }); }},
        {"mousechild",
         [](C& c, std::string_view v) {
             return WithBool(v, [&](bool b) { c.SetMouseChildEnabled(b); });
         }},
        {"vscrollbar",
         [](C& c, std::string_view v) {
             // Each scrollbar attribute keeps the other axis as it was.
             return WithBool(v, [&](bool b) { c.EnableScrollBar(b, c.m_hScroll); });
         }},
        {"hscrollbar",
         [](C& c, std::string_view v) {
             return WithBool(v, [&](bool b) { c.EnableScrollBar(c.m_vScroll, b); });
         }},
        {"scrollthumbcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.m_scrollThumbColor = x; });
         }},
    };
    // Unknown means the name is not in this table; Ok and BadValue are final.
    AttrResult r = kTable.Apply(*this, name, value);
    if (r != AttrResult::Unknown)
        return r;
    return CControlUI::SetAttribute(name, value);
}

void CContainerUI::DoEvent(TEventUI& event) {
    // Wheel events are handled here only when there is vertical range; otherwise the base handler
    // gets them.
    if (event.Type == UiEvent::ScrollWheel && m_vScroll && m_scrollRange.cy > 0) {
        // The wheel delta comes in wParam: a positive delta scrolls up one line, a negative one
        // scrolls down.
        const int delta = static_cast<int>(static_cast<intptr_t>(event.wParam));
        const UiSize before = m_scrollPos;
        if (delta > 0) {
            LineUp();
        } else if (delta < 0) {
            LineDown();
        }
        // When the position is already at an end and nothing moved, the event goes on to the base
        // handler.
        if (before != m_scrollPos) {
            // Only the user's scrolling is reported; code scrolls silently.
            Notify(notify::kScroll, static_cast<uintptr_t>(m_scrollPos.cy));
            return;
        }
    }
    CControlUI::DoEvent(event);
}

CControlUI* CContainerUI::FindControlAt(UiPoint pt) {
    if (!IsVisible() || !m_rcItem.Contains(pt))
        return nullptr;
    // Children are searched only when mouse children are enabled and the point lies in the client
    // area; otherwise only the container itself can be hit.
    if (m_mouseChildEnabled && GetClientArea().Contains(pt)) {
        // Later children lie on top of earlier ones.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if (!(*it)->IsVisible() || !(*it)->GetPos().Contains(pt))
                continue;
            if (CControlUI* hit = (*it)->FindControlAt(pt))
                return hit;
        }
    }
    // With the mouse disabled, a hit on the container itself gives null.
    return IsMouseEnabled() ? this : nullptr;
}

bool CContainerUI::HidesUnder(const UiRect& rect) const {
    if (CControlUI::HidesUnder(rect))
        return true;
    // Hides the rect either by itself or through a child that hides it.
    return IsVisible() && TopmostHiding(rect) != m_items.size();
}

// Gives the index of the topmost child that hides the rect, or size() when none does or the rect
// is not wholly inside the client area.
size_t CContainerUI::TopmostHiding(const UiRect& rect) const {
    if (GetClientArea().Intersect(rect) != rect)
        return m_items.size();
    for (size_t i = m_items.size(); i-- > 0;) {
        if (m_items[i]->HidesUnder(rect))
            return i;
    }
    return m_items.size();
}

void CContainerUI::DoPaint(IRenderEngine& render, const UiRect& paint) {
    if (!m_rcItem.Intersects(paint))
        return;
    // A child that paints the whole repaint opaque hides the container's own
    // painting and the children under it (a picture's lights repainting over
    // it, while the window's background would be filled again beneath).
    const size_t hiding = TopmostHiding(paint);
    // With a hiding child at index i, painting starts at i, skipping the container's own painting
    // and children 0 to i-1.
    const size_t first = hiding == m_items.size() ? 0 : hiding;
    if (hiding == m_items.size())
        CControlUI::DoPaint(render, paint);
    const UiRect clip = GetClientArea().Intersect(paint);
    if (clip.IsEmpty() || m_items.empty())
        return;
    // The painter is clipped to `paint` already; a container around the whole
    // of it needs no clip of its own (the common case when a few keys repaint).
    const bool narrower = clip != paint;
    // clip equals paint only when the repaint lies wholly inside the client area.
    if (narrower)
        render.PushClip(clip);
    for (size_t i = first; i < m_items.size(); ++i) {
        CControlUI& item = *m_items[i];
        if (!item.IsVisible() || !item.GetPos().Intersects(clip))
            continue;
        item.DoPaint(render, clip);
    }
    // Drawn after the children and inside the same clip, so it stays on top.
    PaintScrollThumb(render);
    if (narrower)
        render.PopClip();
}

void CContainerUI::PaintScrollThumb(IRenderEngine& render) {
    // Where the view is in the content: a thin thumb along the right edge.
    if (!m_vScroll || m_scrollRange.cy <= 0 || (m_scrollThumbColor & 0xFF000000u) == 0)
        return;
    const UiRect view = GetClientArea();
    const int viewH = view.Height();
    const int contentH = viewH + m_scrollRange.cy;
    if (viewH <= 0)
        return;
    // Thumb length is the view squared over the content, but at least 16 scaled: view 200 and
    // range 300 give 200*200/500 = 80. Its top moves across viewH - thumbH as the position goes
    // from 0 to the range; at 150 it is 120*150/300 = 60 below view.top.
    const int thumbH = std::max(Scale(16), viewH * viewH / contentH);
    const int top = view.top + (viewH - thumbH) * m_scrollPos.cy / m_scrollRange.cy;
    const int width = Scale(4);
    // 4 scaled pixels wide, 2 scaled pixels in from the right edge.
    render.FillRect({view.right - width - Scale(2), top, view.right - Scale(2), top + thumbH},
                    m_scrollThumbColor);
}

// Column and row layouts share one algorithm along their main axis.
namespace {

// Picks the main or the cross component of a size by orientation.
struct Axis {
    bool vertical;
    int Main(UiSize s) const { return vertical ? s.cy : s.cx; }
    int Cross(UiSize s) const { return vertical ? s.cx : s.cy; }
};

// Two passes. The first sums padding, fixed main sizes held to min and max, and the child padding
// between children, counting children whose estimated main size is zero as adjustable; the second
// shares the leftover space and places each child. With avail 300, fixed 100 and three
// adjustables, expand is 66, the remainder 2, and the last adjustable child gets 68.
UiSize LayoutLine(CContainerUI& self, std::vector<std::unique_ptr<CControlUI>>& items,
                  const UiRect& area, UiSize scroll, bool vertical,
                  const std::function<void(CControlUI*, const UiRect&)>& place,
                  const std::function<void(CControlUI*)>& placeFloat) {
    const Axis ax{vertical};
    const int avail = vertical ? area.Height() : area.Width();
    const int crossAvail = vertical ? area.Width() : area.Height();
    const int childPadding = self.GetChildPadding();
    int fixed = 0;
    int adjustables = 0;
    int count = 0;
    for (auto& item : items) {
        if (!item->IsVisible() || item->IsFloat())
            continue;
        // Both passes ask for the estimate with the size of the whole area.
        const UiSize est = item->EstimateSize({area.Width(), area.Height()});
        const UiRect pad = item->GetPadding();
        fixed += vertical ? pad.top + pad.bottom : pad.left + pad.right;
        int m = ax.Main(est);
        if (m == 0) {
            ++adjustables;
        } else {
            const int lo = vertical ? item->GetMinHeight() : item->GetMinWidth();
            const int hi = vertical ? item->GetMaxHeight() : item->GetMaxWidth();
            // A max below the min is raised to the min, so the min wins.
            fixed += std::clamp(m, lo, std::max(lo, hi));
        }
        ++count;
    }
    if (count > 1)
        fixed += (count - 1) * childPadding;
    // When fixed exceeds avail, adjustables get 0 before their own min is applied.
    const int expand = adjustables > 0 ? std::max(0, (avail - fixed) / adjustables) : 0;
    int remainder = adjustables > 0 ? std::max(0, (avail - fixed) - expand * adjustables) : 0;

    // Starts one scroll offset before the area's edge, so scrolling moves every child.
    int pos = (vertical ? area.top - scroll.cy : area.left - scroll.cx);
    int crossContent = 0;
    bool first = true;
    for (auto& item : items) {
        if (!item->IsVisible())
            continue;
        // Float children take no main-axis space and no child padding.
        if (item->IsFloat()) {
            placeFloat(item.get());
            continue;
        }
        if (!first)
            pos += childPadding;
        first = false;
        const UiRect pad = item->GetPadding();
        const UiSize est = item->EstimateSize({area.Width(), area.Height()});
        int m = ax.Main(est);
        const int lo = vertical ? item->GetMinHeight() : item->GetMinWidth();
        const int hi = std::max(lo, vertical ? item->GetMaxHeight() : item->GetMaxWidth());
        if (m == 0) {
            m = expand;
            // The last adjustable child takes the remainder so the shares add up to the leftover
            // space.
            if (--adjustables == 0)
                m += remainder;
        }
        // Min and max also apply to adjustable children, so the line may overflow or leave space.
        m = std::clamp(m, lo, hi);
        int c = ax.Cross(est);
        const int crossPad = vertical ? pad.left + pad.right : pad.top + pad.bottom;
        // A zero cross estimate stretches the child across the area, less its padding.
        if (c == 0)
            c = std::max(0, crossAvail - crossPad);
        const int clo = vertical ? item->GetMinWidth() : item->GetMinHeight();
        const int chi = std::max(clo, vertical ? item->GetMaxWidth() : item->GetMaxHeight());
        c = std::clamp(c, clo, chi);
        UiRect rc;
        if (vertical) {
            pos += pad.top;
            const int x = area.left + pad.left - scroll.cx;
            // Leading padding is added before the child and trailing padding after it, so the next
            // child starts past both.
            rc = {x, pos, x + c, pos + m};
            pos += m + pad.bottom;
        } else {
            pos += pad.left;
            const int y = area.top + pad.top - scroll.cy;
            rc = {pos, y, pos + m, y + c};
            pos += m + pad.right;
        }
        crossContent = std::max(crossContent, c + crossPad);
        place(item.get(), rc);
    }
    // Measured from the scrolled start, so the content size does not depend on the scroll
    // position.
    const int mainContent = pos - (vertical ? area.top - scroll.cy : area.left - scroll.cx);
    return vertical ? UiSize{crossContent, mainContent} : UiSize{mainContent, crossContent};
}

}  // namespace

// PlaceChild decides between laying out now and lazily, by overlap with the unscrolled area.
UiSize CVerticalLayoutUI::LayoutChildren(const UiRect& area) {
    return LayoutLine(
        *this, m_items, area, m_scrollPos, true,
        [&](CControlUI* c, const UiRect& rc) { PlaceChild(c, rc, area); },
        [&](CControlUI* c) { PlaceFloat(c, area); });
}

UiSize CHorizontalLayoutUI::LayoutChildren(const UiRect& area) {
    return LayoutLine(
        *this, m_items, area, m_scrollPos, false,
        [&](CControlUI* c, const UiRect& rc) { PlaceChild(c, rc, area); },
        [&](CControlUI* c) { PlaceFloat(c, area); });
}

CControlUI* CTabLayoutUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
    if (!control)
        return nullptr;
    if (index < 0 || index > GetCount())
        index = GetCount();
    // Inserting at or before the selected page moves it one to the right, so the same page stays
    // selected.
    if (m_initDone && m_curSel >= 0 && index <= m_curSel)
        ++m_curSel;
    CControlUI* raw = CContainerUI::AddAt(std::move(control), index);
    // Before init, pages keep their own visibility; DoInit chooses the page.
    if (!m_initDone)
        return raw;  // the first page is chosen at init
    // When nothing is selected the new page becomes current and is shown; otherwise it is added
    // hidden.
    if (m_curSel < 0) {
        m_curSel = index;
        raw->SetVisible(true);
    } else {
        raw->SetVisible(false);
    }
    return raw;
}

bool CTabLayoutUI::Remove(CControlUI* control) {
    const int index = GetItemIndex(control);
    if (index < 0)
        return false;
    if (!CContainerUI::Remove(control))
        return false;
    // After the current page is removed, the page now at its index, or the last page, is selected:
    // with three pages, removing page 2 selects page 1. m_curSel is cleared first so SelectItem
    // does not see the index as unchanged.
    if (index == m_curSel) {
        m_curSel = -1;
        if (GetCount() > 0)
            SelectItem(std::min(index, GetCount() - 1));
    } else if (index < m_curSel) {
        // Removing a page before the current one moves the index down by one.
        --m_curSel;
    }
    return true;
}

void CTabLayoutUI::RemoveAll() {
    // Reset before the pages go, so no removed page stays selected.
    m_curSel = -1;
    CContainerUI::RemoveAll();
}

void CTabLayoutUI::DoInit() {
    // Layouts name the first page with "selectedid"; until then page 0 shows.
    const int sel = (m_initialSel >= 0 && m_initialSel < GetCount()) ? m_initialSel : 0;
    // Cleared so that SelectItem does not skip an index equal to a stale m_curSel.
    m_curSel = -1;
    if (GetCount() > 0)
        SelectItem(sel);
}

bool CTabLayoutUI::SelectItem(int index, bool notify) {
    if (index < 0 || index >= GetCount())
        return false;
    // Selecting the current page succeeds without a notification.
    if (index == m_curSel)
        return true;
    const int old = m_curSel;
    m_curSel = index;
    // Afterwards exactly one page is visible.
    for (int i = 0; i < GetCount(); ++i)
        GetChildAt(i)->SetVisible(i == index);
    NeedUpdate();
    if (notify)
        Notify(notify::kTabSelect, static_cast<uintptr_t>(index), old);
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* page, bool notify) {
    const int index = GetItemIndex(page);
    return index >= 0 && SelectItem(index, notify);
}

AttrResult CTabLayoutUI::SetAttribute(std::string_view name, std::string_view value) {
    if (EqualsNoCase(name, "selectedid")) {
        auto v = ParseInt(value);
        // A negative value or a non-number is a bad value. An index past the end is stored but
        // falls back to page 0 at init; after init, SelectItem refuses it without an error.
        if (!v || *v < 0)
            return AttrResult::BadValue;
        m_initialSel = *v;
        if (m_initDone)
            SelectItem(*v);
        return AttrResult::Ok;
    }
    return CContainerUI::SetAttribute(name, value);
}

// Pages fill the whole area without the scroll offset and are laid out at once, not lazily; hidden
// pages are skipped.
UiSize CTabLayoutUI::LayoutChildren(const UiRect& area) {
    UiSize content;
    for (auto& item : m_items) {
        if (!item->IsVisible())
            continue;
        if (item->IsFloat()) {
            PlaceFloat(item.get(), area);
            continue;
        }
        const UiRect rc = WholeAreaRect(*item, area);
        item->SetPos(rc);
        content = {std::max(content.cx, rc.Width()), std::max(content.cy, rc.Height())};
    }
    return content;
}

}  // namespace ui
