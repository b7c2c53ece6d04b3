/*
 * Implements list rows, lists and combos, which share one selection scheme. A row routes presses,
 * double clicks and Return to its owner, and the owner holds the selected index. An owner's AddAt
 * and Remove set or clear the row's owner pointer, shift the selection and renumber the rows from
 * the changed position on, so each row's index stays equal to its child position. A list is a
 * vertical layout whose arrow keys move the selection. A combo is a container that neither lays
 * out nor hit-tests its children, and leaves showing them to one drop-down handler for the whole
 * process.
 */
#include "ui/list.h"

#include <algorithm>

#include "ui/paint_manager.h"

namespace ui {

namespace {

// Any control may be added to a list or combo, so children that are not rows give null here and
// are skipped by the callers.
IListItemUI* AsItem(CControlUI* c) {
    return dynamic_cast<IListItemUI*>(c);
}

// Lists and combos keep their rows' indices and their selected row in step
// with insertions and removals the same way.
void ReindexItems(CContainerUI& owner, int from) {
    // Non-row children are skipped but still take a position, so a row's index is its child
    // position and not a count of rows. Example: children [row, label, row] give the second row
    // index 2.
    for (int i = std::max(0, from); i < owner.GetCount(); ++i) {
        if (IListItemUI* item = AsItem(owner.GetChildAt(i)))
            item->SetIndex(i);
    }
}

// Example: with row 3 selected, an insert at 3 moves the selection to 4, which is the same row,
// while an insert at 5 leaves it at 3. With no selection (-1) it stays -1, because callers clamp
// the index to 0 or more.
int SelectionAfterInsert(int selected, int index) {
    return selected >= index ? selected + 1 : selected;
}

// The row that was selected is gone: nothing is selected any more.
int SelectionAfterRemove(int selected, int index) {
    // Example: with row 4 selected, removing row 2 gives 3, removing row 6 keeps 4, and removing
    // row 4 gives -1.
    if (index == selected)
        return -1;
    return index < selected ? selected - 1 : selected;
}

// Mouse handling shared by both item kinds: a press selects (the owner sends
// "itemclick" and "itemselect"), a double click activates.
bool HandleItemEvent(CControlUI& self, IListItemUI& item, TEventUI& event) {
    // Rows without an owner, such as rows not added through an owner's AddAt or rows already
    // removed, and disabled rows fall through to the base handling. A true result stops the base
    // DoEvent from running.
    if (item.GetOwner() == nullptr || !self.IsEnabled())
        return false;
    switch (event.Type) {
        case UiEvent::ButtonDown:
            item.GetOwner()->OnItemClick(item.GetIndex());
            return true;
        case UiEvent::DblClick:
            item.GetOwner()->OnItemActivate(item.GetIndex());
            return true;
        // Return on a focused row activates it like a double click; any other key goes to the base
        // class.
        case UiEvent::KeyDown:
            if (event.chKey == kKeyReturn) {
                item.GetOwner()->OnItemActivate(item.GetIndex());
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Only a CListUI owner supplies row colours, so combo rows and ownerless rows use their own
// background. A zero list colour means unset: the selected colour is used first, then the hot
// colour, then the row's own colour.
uint32_t ItemBkColor(const CControlUI& self, const IListItemUI& item) {
    auto* list = dynamic_cast<CListUI*>(item.GetOwner());
    if (list == nullptr)
        return self.GetBkColor();
    if (item.IsSelected() && list->GetSelectedItemBkColor() != 0)
        return list->GetSelectedItemBkColor();
    if (self.IsHot() && list->GetHotItemBkColor() != 0)
        return list->GetHotItemBkColor();
    return self.GetBkColor();
}

}  // namespace

void CListLabelElementUI::DoEvent(TEventUI& event) {
    if (HandleItemEvent(*this, *this, event))
        return;
    CLabelUI::DoEvent(event);
}

void CListLabelElementUI::PaintBkColor(IRenderEngine& render) {
    const uint32_t c = ItemBkColor(*this, *this);
    // The top byte acts as alpha, so a zero colour paints nothing and the row stays see-through,
    // which matches PaintsOpaque returning false.
    if ((c & 0xFF000000u) != 0)
        render.FillRect(m_rcItem, c);
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
    if (HandleItemEvent(*this, *this, event))
        return;
    CHorizontalLayoutUI::DoEvent(event);
}

void CListContainerElementUI::PaintBkColor(IRenderEngine& render) {
    const uint32_t c = ItemBkColor(*this, *this);
    if ((c & 0xFF000000u) != 0)
        render.FillRect(m_rcItem, c);
}

// ---- CListUI

CListUI::CListUI() {
    m_vScroll = true;
}

// An out-of-range index appends. The selection shift and the renumbering come after the base
// insert, because ReindexItems reads the new child positions. The container keeps ownership; the
// returned pointer is borrowed.
CControlUI* CListUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
    if (!control)
        return nullptr;
    if (index < 0 || index > GetCount())
        index = GetCount();
    if (IListItemUI* item = AsItem(control.get()))
        item->SetOwner(this);
    CControlUI* raw = CVerticalLayoutUI::AddAt(std::move(control), index);
    m_curSel = SelectionAfterInsert(m_curSel, index);
    ReindexItems(*this, index);
    return raw;
}

// GetItemIndex is negative for controls that are not children, and those are rejected without any
// change. After removal, the rows that followed shift down by one and are renumbered from the
// removed position on.
bool CListUI::Remove(CControlUI* control) {
    const int index = GetItemIndex(control);
    if (index < 0)
        return false;
    if (IListItemUI* item = AsItem(control))
        item->SetOwner(nullptr);
    CVerticalLayoutUI::Remove(control);
    m_curSel = SelectionAfterRemove(m_curSel, index);
    ReindexItems(*this, index);
    return true;
}

// Nothing remains to renumber, so only the selection needs resetting.
void CListUI::RemoveAll() {
    m_curSel = -1;
    CVerticalLayoutUI::RemoveAll();
}

// Index -1 clears the selection. Asking for the current index succeeds without any notification. A
// hidden, disabled or non-row target is refused and leaves the selection as it was. In
// "itemselect", lParam is -1 when nothing was selected before.
bool CListUI::SelectItem(int index, bool takeFocus, bool notify) {
    if (index == m_curSel)
        return true;
    CControlUI* target = GetChildAt(index);
    IListItemUI* item = AsItem(target);
    if (index >= 0 && (item == nullptr || !target->IsVisible() || !target->IsEnabled())) {
        return false;
    }
    const int old = m_curSel;
    if (IListItemUI* prev = AsItem(GetChildAt(old))) {
        prev->SetSelectedMark(false);
        GetChildAt(old)->Invalidate();
    }
    m_curSel = index;
    if (item != nullptr) {
        item->SetSelectedMark(true);
        if (takeFocus)
            target->SetFocus();
        target->Invalidate();
    }
    if (notify)
        Notify(notify::kItemSelect, static_cast<uintptr_t>(index), old);
    return true;
}

// "itemclick" goes out before the selection changes, so its handlers still see the old GetCurSel.
// "itemselect" follows only if the index actually changes, and focus is not moved.
void CListUI::OnItemClick(int index) {
    CControlUI* target = GetChildAt(index);
    if (target == nullptr)
        return;
    target->Notify(notify::kItemClick, static_cast<uintptr_t>(index));
    SelectItem(index, false, true);
}

// This runs in the opposite order to OnItemClick: the row is selected first, so "itemactivate"
// handlers see it as current whenever it could be selected.
void CListUI::OnItemActivate(int index) {
    CControlUI* target = GetChildAt(index);
    if (target == nullptr)
        return;
    SelectItem(index, false, true);
    target->Notify(notify::kItemActivate, static_cast<uintptr_t>(index));
}

void CListUI::EnsureVisible(int index) {
    CContainerUI::EnsureVisible(GetChildAt(index));
}

// With no selection, either arrow gives 0 and selects the first row. At the ends the value clamps.
// Example: 5 rows with row 4 selected and Down gives min(4, 5) = 4, so the key goes to the base
// layout. A hidden or disabled target makes SelectItem fail, and the key also falls through;
// unlike the combo, such rows are not skipped.
void CListUI::DoEvent(TEventUI& event) {
    if (event.Type == UiEvent::KeyDown && GetCount() > 0) {
        int next = m_curSel;
        if (event.chKey == kKeyUp)
            next = std::max(0, m_curSel - 1);
        if (event.chKey == kKeyDown)
            next = std::min(GetCount() - 1, m_curSel + 1);
        if (next != m_curSel && SelectItem(next, false, true)) {
            EnsureVisible(next);
            return;
        }
    }
    CVerticalLayoutUI::DoEvent(event);
}

// The table is built once and shared by every list. Unknown means the name is not a list
// attribute, so the vertical layout gets to try it. "selectedid" only stores the value; DoInit
// applies it later.
AttrResult CListUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CListUI;
    static const AttributeTable<C> kTable = {
        {"itemselectedbkcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.m_selectedBkColor = x; });
         }},
        {"itemhotbkcolor",
         [](C& c, std::string_view v) {
             return WithColor(v, [&](uint32_t x) { c.m_hotBkColor = x; });
         }},
        {"selectedid",
         [](C& c, std::string_view v) {
             auto i = ParseInt(v);
             return i && *i >= 0 ? (c.m_initialSel = *i, true) : false;
         }},
    };
    AttrResult r = kTable.Apply(*this, name, value);
    if (r != AttrResult::Unknown)
        return r;
    return CVerticalLayoutUI::SetAttribute(name, value);
}

// A stored "selectedid" beyond the rows present is ignored, and this selection sends no
// "itemselect".
void CListUI::DoInit() {
    if (m_initialSel >= 0 && m_initialSel < GetCount())
        SelectItem(m_initialSel, false, false);
}

// ---- CComboUI

namespace {
// A function-local static gives one handler for every combo in the process. While it is empty,
// opening and closing only flip m_dropped.
std::function<void(CComboUI&, bool)>& DropDownHandler() {
    static std::function<void(CComboUI&, bool)> handler;
    return handler;
}
}  // namespace

// Combos that are already open report their later close to whichever handler is set at that
// moment.
void CComboUI::SetDropDownHandler(std::function<void(CComboUI&, bool)> handler) {
    DropDownHandler() = std::move(handler);
}

CComboUI::CComboUI() {
    m_textStyle = kAlignLeft | kAlignVCenter | kAlignSingleLine;
    m_textPadding = {4, 0, 4, 0};
}

// An open combo tells the handler it closed, so the handler gets its last call while the combo
// still exists.
CComboUI::~CComboUI() {
    if (m_dropped && DropDownHandler())
        DropDownHandler()(*this, false);
}

// The class defaults from the manager are applied before the text, user data and flag, so these
// explicit values override the defaults. A combo not yet attached to a manager gives its rows no
// defaults. The combo owns the row; the returned pointer is borrowed.
CListLabelElementUI* CComboUI::AddItem(std::string_view text, std::string_view userData,
                                       bool resourceText) {
    auto item = std::make_unique<CListLabelElementUI>();
    // Looks like the items the layout gave: the window's defaults for the class.
    if (CPaintManagerUI* pm = GetManager()) {
        if (const std::string* defaults = pm->GetDefaultAttributeList(item->GetClass()))
            item->ApplyAttributeList(*defaults);
    }
    item->SetText(text);
    item->SetUserData(userData);
    item->SetResourceText(resourceText);
    auto* raw = item.get();
    Add(std::move(item));
    return raw;
}

// This keeps the same rules as CListUI::AddAt, but inserts through the plain container base.
CControlUI* CComboUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
    if (!control)
        return nullptr;
    if (index < 0 || index > GetCount())
        index = GetCount();
    if (IListItemUI* item = AsItem(control.get()))
        item->SetOwner(this);
    CControlUI* raw = CContainerUI::AddAt(std::move(control), index);
    m_curSel = SelectionAfterInsert(m_curSel, index);
    ReindexItems(*this, index);
    return raw;
}

// The closed combo shows the selected row's text, and removal may change which row that is, so the
// combo repaints.
bool CComboUI::Remove(CControlUI* control) {
    const int index = GetItemIndex(control);
    if (index < 0)
        return false;
    if (IListItemUI* item = AsItem(control))
        item->SetOwner(nullptr);
    CContainerUI::Remove(control);
    m_curSel = SelectionAfterRemove(m_curSel, index);
    ReindexItems(*this, index);
    Invalidate();
    return true;
}

void CComboUI::RemoveAll() {
    m_curSel = -1;
    CContainerUI::RemoveAll();
    Invalidate();
}

// Hidden rows stay in the combo and keep their index; only the user choice paths and the arrow
// keys pass over them.
bool CComboUI::SetItemVisible(int index, bool visible) {
    CControlUI* item = GetChildAt(index);
    if (item == nullptr)
        return false;
    item->SetVisible(visible);
    return true;
}

// This reads the row's own flag, because the rows are not shown inside the closed combo.
bool CComboUI::IsItemVisible(int index) const {
    CControlUI* item = GetChildAt(index);
    return item != nullptr && item->IsOwnVisible();
}

// Focus is taken even when the index is unchanged or rejected. Any index from -1 to count-1 is
// accepted without checking visibility or enabled state, since that check belongs to
// SelectItemByUser.
bool CComboUI::SelectItem(int index, bool takeFocus, bool notify) {
    if (takeFocus)
        SetFocus();
    if (index == m_curSel)
        return true;
    if (index >= GetCount() || index < -1)
        return false;
    const int old = m_curSel;
    if (IListItemUI* prev = AsItem(GetChildAt(old)))
        prev->SetSelectedMark(false);
    m_curSel = index;
    if (IListItemUI* item = AsItem(GetChildAt(index)))
        item->SetSelectedMark(true);
    Invalidate();
    if (notify)
        Notify(notify::kItemSelect, static_cast<uintptr_t>(index), old);
    return true;
}

// The drop-down closes before the same-index check, so choosing the current row again closes it
// without sending "itemselect". If the combo is disabled, nothing closes.
bool CComboUI::SelectItemByUser(int index) {
    CControlUI* item = GetChildAt(index);
    if (!IsEnabled() || item == nullptr || !item->IsOwnVisible() || !item->IsEnabled()) {
        return false;
    }
    ShowDropDown(false);
    if (index == m_curSel)
        return true;
    return SelectItem(index, false, true);
}

void CComboUI::OnItemClick(int index) {
    SelectItemByUser(index);
}

std::string CComboUI::GetText() const {
    CControlUI* item = GetChildAt(m_curSel);
    return item != nullptr ? item->GetText() : std::string();
}

// Opening is refused for a disabled or invisible combo, but closing is always allowed. m_dropped
// is set before the handler runs, so IsDropped already gives the new state there. "dropdown" is
// sent only when the combo opens.
void CComboUI::ShowDropDown(bool show) {
    if (show == m_dropped)
        return;
    if (show && (!IsEnabled() || !IsVisible()))
        return;
    m_dropped = show;
    if (DropDownHandler())
        DropDownHandler()(*this, show);
    Invalidate();
    if (show)
        Notify(notify::kDropDown);
}

// When the base refuses activation, the drop-down stays as it is; otherwise each activation
// toggles it.
bool CComboUI::Activate() {
    if (!CControlUI::Activate())
        return false;
    ShowDropDown(!m_dropped);
    return true;
}

// A press toggles the drop-down, and the release is consumed here. On losing focus the combo
// closes, then the event continues to the base. The wheel goes to the parent, so the view under a
// closed combo scrolls instead of the selection changing.
void CComboUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEvent::ButtonDown:
            if (IsEnabled())
                Activate();
            return;
        case UiEvent::ButtonUp:
            return;
        case UiEvent::KillFocus:
            ShowDropDown(false);
            break;
        case UiEvent::KeyDown: {
            if (!IsEnabled())
                break;
            // Down gives +1 and Up gives -1. Escape and every other key give 0.
            int step = event.chKey == kKeyDown ? 1 : event.chKey == kKeyUp ? -1 : 0;
            if (event.chKey == kKeyEscape) {
                ShowDropDown(false);
                return;
            }
            if (step != 0) {
                // Moves to the next visible item.
                for (int i = m_curSel + step; i >= 0 && i < GetCount(); i += step) {
                    if (GetChildAt(i)->IsOwnVisible() && GetChildAt(i)->IsEnabled()) {
                        SelectItem(i, false, true);
                        break;
                    }
                }
                return;
            }
            break;
        }
        case UiEvent::ScrollWheel:
            if (m_parent != nullptr)
                m_parent->DoEvent(event);
            return;
        default:
            break;
    }
    // The items live in the drop-down, not inside the closed combo.
    CControlUI::DoEvent(event);  // NOLINT(bugprone-parent-virtual-call)
}

void CComboUI::DoInit() {
    if (m_initialSel >= 0 && m_initialSel < GetCount())
        SelectItem(m_initialSel, false, false);
}

// Hit-testing stops at the combo itself, so clicks inside it reach the combo and not its rows.
CControlUI* CComboUI::FindControlAt(UiPoint pt) {
    // The items live in the drop-down, not inside the closed combo.
    return CControlUI::FindControlAt(pt);  // NOLINT(bugprone-parent-virtual-call)
}

// The rows get no rectangles from the combo itself.
UiSize CComboUI::LayoutChildren(const UiRect&) {
    // Items are laid out by the drop-down that shows them.
    return {};
}

void CComboUI::DoPaint(IRenderEngine& render, const UiRect& paint) {
    if (!m_rcItem.Intersects(paint))
        return;
    PaintBkColor(render);
    PaintBkImage(render);
    // The first non-empty one of these is used: the disabled image when disabled, the pushed image
    // while open, the hot image while hot, and the normal image otherwise. Example: a disabled
    // combo with no disabled image but with a hot image shows the hot image when hot.
    const ImageDescription* image = &m_normalImage;
    if (!IsEnabled() && !m_disabledImage.IsEmpty()) {
        image = &m_disabledImage;
    } else if (m_dropped && !m_pushedImage.IsEmpty()) {
        image = &m_pushedImage;
    } else if (m_hot && !m_hotImage.IsEmpty()) {
        image = &m_hotImage;
    }
    DrawImage(render, *image);
    PaintText(render);
    PaintBorder(render);
}

// Names the table does not know fall through to the container. "dropboxsize" only stores the size
// for the drop-down to read; the default is {0, 150}.
AttrResult CComboUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CComboUI;
    static const AttributeTable<C> kTable = {
        {"normalimage",
         [](C& c, std::string_view v) {
             return WithImage(v, [&](ImageDescription d) { c.m_normalImage = std::move(d); });
         }},
        {"hotimage",
         [](C& c, std::string_view v) {
             return WithImage(v, [&](ImageDescription d) { c.m_hotImage = std::move(d); });
         }},
        {"pushedimage",
         [](C& c, std::string_view v) {
             return WithImage(v, [&](ImageDescription d) { c.m_pushedImage = std::move(d); });
         }},
        {"disabledimage",
         [](C& c, std::string_view v) {
             return WithImage(v, [&](ImageDescription d) { c.m_disabledImage = std::move(d); });
         }},
        {"selectedid",
         [](C& c, std::string_view v) {
             auto i = ParseInt(v);
             return i && *i >= 0 ? (c.m_initialSel = *i, true) : false;
         }},
        {"dropboxsize",
         [](C& c, std::string_view v) {
             auto s = ParseSize(v);
             return s ? (c.m_dropBoxSize = *s, true) : false;
         }},
        {"itemselectedbkcolor",
         [](C& c, std::string_view v) {
             auto x = ParseColor(v);
             return x ? (c.m_itemSelectedBkColor = *x, true) : false;
         }},
        {"itemhotbkcolor",
         [](C& c, std::string_view v) {
             auto x = ParseColor(v);
             return x ? (c.m_itemHotBkColor = *x, true) : false;
         }},
    };
    AttrResult r = kTable.Apply(*this, name, value);
    if (r != AttrResult::Unknown)
        return r;
    return CContainerUI::SetAttribute(name, value);
}

}  // namespace ui
