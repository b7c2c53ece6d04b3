/*
 * Implements the controls of the device picture. Key buttons draw a tinted light, a selected look
 * and a reassigned mark over the ordinary button image. A panel turns a mouse drag into a
 * rectangle and marks every key button the rectangle touches. Setters store state and invalidate
 * only on a change, and painting reads that state later. The panel handles a press, a drag and a
 * release in that order, and ends with ApplySelection and a select-end notification.
 */
#include "controls/device_picture.h"

#include <algorithm>

#include "ui/attributes.h"

namespace ui {

// ---- CDeviceKeyButtonUI

namespace {

// A mark or a look changed: store it and repaint once.
void SetFlag(CControlUI& control, bool& flag, bool on) {
    // An unchanged flag returns early, so repeated calls with the same value cause no repaint.
    if (flag == on)
        return;
    flag = on;
    control.Invalidate();
}

bool SetImageSlot(CControlUI& control, ImageDescription& slot, std::string_view text) {
    auto parsed = ParseImageDescription(text);
    // A description that does not parse leaves the old image in the slot, does not repaint and
    // reports false.
    if (!parsed)
        return false;
    slot = std::move(*parsed);
    control.Invalidate();
    return true;
}

}  // namespace

void CDeviceKeyButtonUI::SetKeyLight(uint32_t colour, uint8_t alpha, bool on) {
    // The preview sets every light many times a second; only a light that
    // changed is drawn again.
    if (colour == m_lightColour && alpha == m_lightAlpha && on == m_lightOn)
        return;
    m_lightColour = colour;
    m_lightAlpha = alpha;
    m_lightOn = on;
    Invalidate();
}

void CDeviceKeyButtonUI::SetReassignedMark(bool on) {
    SetFlag(*this, m_reassigned, on);
}

void CDeviceKeyButtonUI::SetSelectedLook(bool on) {
    SetFlag(*this, m_selectedLook, on);
}

void CDeviceKeyButtonUI::SetEditedMark(bool on) {
    SetFlag(*this, m_edited, on);
}

uint32_t CDeviceKeyButtonUI::TintOf(uint32_t lightColour) {
    // Moves the low byte to the top colour byte and the third byte to the bottom, and forces full
    // alpha: 0x00112233 becomes 0xFF332211.
    const uint32_t red = lightColour & 0xFF;
    const uint32_t green = (lightColour >> 8) & 0xFF;
    const uint32_t blue = (lightColour >> 16) & 0xFF;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

AttrResult CDeviceKeyButtonUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CDeviceKeyButtonUI;
    // The table is built on the first call and shared by every button; each lambda acts on the
    // button passed to Apply.
    static const AttributeTable<C> kTable = {
        {"lightimage", [](C& c, std::string_view v) { return SetImageSlot(c, c.m_lightImage, v); }},
        {"keysetimage",
         [](C& c, std::string_view v) { return SetImageSlot(c, c.m_keySetImage, v); }},
        {"keyunsetimage",
         [](C& c, std::string_view v) { return SetImageSlot(c, c.m_keyUnsetImage, v); }},
        // Older skins name a text colour the picture never shows. Whatever it
        // says, the layout builds and the button stays as it is.
        {"gmnametextcolor", [](C&, std::string_view) { return true; }},
    };
    AttrResult r = kTable.Apply(*this, name, value);
    // A name the table knows returns its own result, true or false; any other name goes to the
    // base button.
    if (r != AttrResult::Unknown)
        return r;
    return CButtonUI::SetAttribute(name, value);
}

void CDeviceKeyButtonUI::DoEvent(TEventUI& event) {
    // A double-click is handled only when the button is enabled and the point is inside it;
    // otherwise it is dropped, and the base class never sees it.
    if (event.Type == UiEvent::DblClick) {
        // The release that follows is the base class's ordinary click.
        if (IsEnabled() && m_rcItem.Contains(event.ptMouse)) {
            // Puts the button in the captured, pushed state that a button-down would leave, then
            // sends the double-click notification.
            m_captured = true;
            m_pushed = true;
            Notify(notify::kDbClick);
            Invalidate();
        }
        return;
    }
    CButtonUI::DoEvent(event);
}

void CDeviceKeyButtonUI::PaintStatusImage(IRenderEngine& render) {
    // The overlays are drawn in this order, light, selected look, then reassigned mark, so the
    // mark lies on top when several are shown.
    CButtonUI::PaintStatusImage(render);
    if (m_lightOn)
        DrawImage(render, m_lightImage, TintOf(m_lightColour), m_lightAlpha);
    if (m_selectedLook)
        DrawImage(render, m_keyUnsetImage);
    if (m_reassigned)
        DrawImage(render, m_keySetImage);
}

// ---- CSelectPanelUI

void CSelectPanelUI::DoEvent(TEventUI& event) {
    // The base layout handles each event before the drag tracking below.
    CVerticalLayoutUI::DoEvent(event);
    switch (event.Type) {
        case UiEvent::ButtonDown:
            if (IsEnabled()) {
                m_pressed = true;
                m_start = event.ptMouse;
            }
            break;
        case UiEvent::MouseMove:
            // Any move after a press starts a drag, even a move of one pixel; without a press,
            // moves change nothing.
            if (m_pressed)
                m_dragging = true;
            if (m_dragging) {
                m_current = event.ptMouse;
                // Orders the two corners so left and top are the smaller values whichever way the
                // mouse went: a drag from (50,40) to (10,90) gives (10,40,50,90).
                m_selection = {std::min(m_start.x, m_current.x), std::min(m_start.y, m_current.y),
                               std::max(m_start.x, m_current.x), std::max(m_start.y, m_current.y)};
                NeedUpdate();
            }
            break;
        case UiEvent::ButtonUp:
            // Cleared on every release, so a release with no drag (a plain click) applies nothing
            // and sends no notification.
            m_pressed = false;
            if (m_dragging) {
                m_dragging = false;
                // Keys are marked only on release, so none change while the rectangle is still
                // moving.
                m_start = m_current;
                ApplySelection();
                NeedUpdate();
                Notify(notify::kClickSelectEnd);
            }
            break;
        default:
            break;
    }
}

void CSelectPanelUI::ApplySelection() {
    for (const auto& child : m_items) {
        // The class name is checked before the cast; a child whose class matches but whose type
        // does not gives a null cast and is skipped.
        if (child->GetClass() != kDeviceKeyButtonClass)
            continue;
        if (auto* key = dynamic_cast<CDeviceKeyButtonUI*>(child.get()))
            key->SetInSelection(key->GetPos().Intersects(m_selection));
    }
}

}  // namespace ui
