#!/usr/bin/env python3
"""Writes the mouse page and the slider pictures its DPI stages use.

The picture's buttons come from the one description of the mouse in
make_device_pictures.py (which also draws the picture); here they are placed,
scaled, on the page beside the settings. The DPI stage editor is written from
one row description, five times, so the rows can never differ. From it the
script writes
  skin/XML/DeviceXml/mousedevice.xml   the page
  skin/Control/SliderBar_BK1.png       the stage sliders' fill
  skin/Control/SliderBar1_Thumb.png    the active stage's thumb
  skin/Control/SliderBar2_Thumb.png    the other stages' thumb

Run from the repository root: python3 tools/skin/make_mouse.py
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_device_pictures as pictures  # noqa: E402

SCALE = 0.8                    # the picture on the page, of its drawn size
PIC_W = int(round(pictures.MW * SCALE))
PIC_H = int(round(pictures.MH * SCALE))
STAGES = 5
REPORT_RATES = 5

STYLES = """  <Style name="ms_tab" value="width=&quot;92&quot; height=&quot;34&quot; font=&quot;7&quot; align=&quot;center&quot; textcolor=&quot;#FF9AA3B2&quot; hottextcolor=&quot;#FFE9ECF2&quot; selectedtextcolor=&quot;#FFFFFFFF&quot; hotimage=&quot;file='common/tab_hot.svg' corner='4,4,4,4'&quot; selectedimage=&quot;file='common/tab_selected.svg' corner='4,4,4,4'&quot; cursor=&quot;hand&quot;"/>
  <Style name="ms_subtab" value="width=&quot;176&quot; height=&quot;30&quot; font=&quot;7&quot; align=&quot;center&quot; textpadding=&quot;8,0,8,0&quot; textcolor=&quot;#FF9AA3B2&quot; hottextcolor=&quot;#FFE9ECF2&quot; selectedtextcolor=&quot;#FFFFFFFF&quot; hotbkcolor=&quot;#FF1A1E27&quot; selectedbkcolor=&quot;#FF222733&quot; borderround=&quot;6&quot; cursor=&quot;hand&quot;"/>
  <Style name="ms_heading" value="height=&quot;22&quot; font=&quot;4&quot; textcolor=&quot;#FFE9ECF2&quot;"/>
  <Style name="ms_label" value="font=&quot;7&quot; textcolor=&quot;#FF9AA3B2&quot;"/>
  <Style name="ms_note" value="font=&quot;2&quot; textcolor=&quot;#FF6B7385&quot;"/>
  <Style name="ms_card" value="bkcolor=&quot;#FF151821&quot; bordercolor=&quot;#FF232832&quot; bordersize=&quot;1&quot; borderround=&quot;10&quot; inset=&quot;16,10,16,10&quot; childpadding=&quot;6&quot;"/>
  <Style name="ms_pending" value="font=&quot;7&quot; textcolor=&quot;#FF6B7385&quot; align=&quot;center&quot;"/>
  <Style name="ms_swatch" value="width=&quot;30&quot; height=&quot;22&quot; padding=&quot;0,5,0,0&quot; borderround=&quot;6&quot; bordersize=&quot;1&quot; bordercolor=&quot;#FF3A4150&quot; cursor=&quot;hand&quot;"/>"""


def indented(lines, indent):
    return "\n".join(" " * indent + line for line in lines)


def stage_row(i, indent):
    """One DPI stage: its switch, then the stage itself (chosen, value, colour)."""
    return indented([
        '<HorizontalLayout height="32" childpadding="8">',
        f'  <Option name="DPI_enable_check_{i}" style="check" width="22" tooltip="mouse_dpi_enable_tip" resourcetext="true"/>',
        f'  <HorizontalLayout name="DPI_layout_{i}" childpadding="10">',
        f'    <Option name="DPI_select_check_{i}" group="mouse_dpi_stage" style="radio" width="92" text="mouse_dpi_stage_{i}" tooltip="mouse_dpi_select_tip" resourcetext="true"/>',
        f'    <Slider name="DPI_slider_{i}" style="slider" min="0" max="63" padding="0,6,0,0"/>',
        f'    <Edit name="DPI_edit_{i}" style="edit" width="72" numberonly="true" maxchar="5" tooltip="mouse_dpi_edit_tip" resourcetext="true"/>',
        f'    <Button name="DPI_color_option_{i}" style="ms_swatch" tooltip="mouse_dpi_colour_tip" resourcetext="true"/>',
        '  </HorizontalLayout>',
        '</HorizontalLayout>',
    ], indent)


def report_option(i, indent):
    return indented([f'<Option name="polling_rate_option_{i}" group="mouse_report_rate" '
                     f'style="radio" height="30" text="mouse_polling_{i}" resourcetext="true"/>'], indent)


def slider_row(name, text, lo, hi, low_text, high_text, indent):
    return indented([
        f'<Label style="ms_label" height="20" text="{text}" resourcetext="true"/>',
        '<HorizontalLayout height="24" childpadding="8">',
        f'  <Label style="ms_note" width="56" text="{low_text}" resourcetext="true"/>',
        f'  <Slider name="{name}" style="slider" min="{lo}" max="{hi}" padding="0,2,0,0"/>',
        f'  <Label style="ms_note" width="56" text="{high_text}" resourcetext="true" align="right"/>',
        '</HorizontalLayout>',
    ], indent)


PAGE = """<?xml version="1.0" encoding="utf-8"?>
<!-- The mouse page, written by tools/skin/make_mouse.py (the picture's parts
     come from tools/skin/make_device_pictures.py): change the scripts and run
     them again. The function switch follows the device pages' numbering: 0
     holds the lighting and button panels (in the key function switch), 1 the
     macros, 2 the pointer (unused here), 3 the mouse's DPI, pointer and
     shooting pages, between which "mouse_option_layout" chooses. The macro
     and shooting editors take the picture column's room. -->
<Window>
  <Theme source="THEME_STYLES"/>
{styles}
  <NorvalisMouseDevice name="mouse_device">
    <HorizontalLayout name="mouse_page" inset="24,12,0,0" childpadding="8">
      <VerticalLayout name="mouse_picture_column" width="{col_w}">
        <Control/>
        <HorizontalLayout height="{pic_h}">
          <Control/>
          <SelectPanel name="mouse_device_key_light" width="{pic_w}" height="{pic_h}" bkcolor="#FF0F1115" bkimage="device/mouse/mouse.svg">
{buttons}
          </SelectPanel>
          <Control/>
        </HorizontalLayout>
        <Text name="device_tishi_info" style="ms_note" height="36" align="center" text="mouse_picture_hint" resourcetext="true"/>
        <Control/>
      </VerticalLayout>
      <DeviceProfile name="DeviceProfileItem">
        <VerticalLayout childpadding="8">
          <HorizontalLayout name="mouse_page_tabs" height="34" inset="0,0,24,0" childpadding="4">
            <Combo name="device_profile_combo" style="combo" width="120"/>
            <Button name="profile_fun_spread_btn" style="btn" width="36" height="32" text="profile_menu_text" tooltip="profile_menu_tip" resourcetext="true"/>
            <Control width="1" padding="8,6,8,6" bkcolor="#FF2E3440"/>
            <Option name="deng_Op_tab" group="mouse_page_tab" style="ms_tab" text="page_tab_lighting" resourcetext="true" selected="true"/>
            <Option name="key_Op_tab" group="mouse_page_tab" style="ms_tab" text="mouse_tab_buttons" resourcetext="true"/>
            <Option name="macro_Op_tab" group="mouse_page_tab" style="ms_tab" text="page_tab_macros" resourcetext="true"/>
            <Option name="system_Op_tab" group="mouse_page_tab" style="ms_tab" text="mouse_tab_performance" resourcetext="true"/>
            <Control/>
          </HorizontalLayout>
          <Control height="1" padding="0,0,24,0" bkcolor="#FF1E222A"/>
          <TabLayout name="device_function_switch" inset="0,2,24,10">
            <TabLayout name="device_key_function_switch">
              <VerticalLayout name="mouse_light_page">
                <Include source="XML_LIGHTCONTROL_COMPACT"/>
              </VerticalLayout>
              <VerticalLayout name="mouse_key_page">
                <Label name="keyset_hint" style="ms_pending" text="mouse_keyset_hint" resourcetext="true"/>
                <Include source="XML_KEYSET"/>
              </VerticalLayout>
              <Control/>
            </TabLayout>
            <Include source="XML_MACROCONTROL"/>
            <Control/>
            <VerticalLayout name="mouse_system_page" childpadding="10">
              <HorizontalLayout name="mouse_option_layout" height="30" childpadding="6">
                <Option name="mouse_device_seting_option_0" group="mouse_setting_page" style="ms_subtab" text="mouse_page_dpi" resourcetext="true" selected="true"/>
                <Option name="mouse_device_seting_option_1" group="mouse_setting_page" style="ms_subtab" text="mouse_page_pointer" resourcetext="true"/>
                <Option name="mouse_device_seting_option_2" group="mouse_setting_page" style="ms_subtab" text="mouse_page_shooting" resourcetext="true"/>
                <Control/>
              </HorizontalLayout>
              <TabLayout name="mouse_device_seting_layout">
                <HorizontalLayout name="mouse_dpi_page" childpadding="12">
                  <VerticalLayout style="ms_card">
                    <HorizontalLayout height="22">
                      <Label style="ms_heading" text="mouse_dpi_title" resourcetext="true"/>
                      <Label style="ms_note" width="150" align="right" text="mouse_dpi_unit" resourcetext="true"/>
                    </HorizontalLayout>
{stages}
                    <Control/>
                  </VerticalLayout>
                  <VerticalLayout style="ms_card" width="150">
                    <Label style="ms_heading" text="mouse_polling_title" resourcetext="true"/>
{rates}
                    <Control/>
                  </VerticalLayout>
                </HorizontalLayout>
                <VerticalLayout name="mouse_pointer_page" style="ms_card">
                  <Label style="ms_heading" text="mouse_pointer_title" resourcetext="true"/>
{pointer}
                  <HorizontalLayout height="32" childpadding="12">
                    <Option name="pointer_precision_check" style="switch" text="mouse_pointer_precision" resourcetext="true"/>
                    <Option name="scrolls_page_check" style="switch" text="mouse_scroll_page" resourcetext="true"/>
                  </HorizontalLayout>
                  <Text style="ms_note" height="32" text="mouse_pointer_note" resourcetext="true"/>
                  <Control/>
                </VerticalLayout>
                <Include source="XML_SHOOTCONTROL"/>
              </TabLayout>
            </VerticalLayout>
          </TabLayout>
        </VerticalLayout>
        <VerticalLayout name="profile_menu_layout" float="true" pos="0,38,340,192" visible="false" bkcolor="#FF1C2029" bordercolor="#FF3A4150" bordersize="1" borderround="10" inset="12,10,12,10" childpadding="6">
          <Label style="ms_heading" text="profile_menu_title" resourcetext="true"/>
          <HorizontalLayout height="30" childpadding="6">
            <Edit name="device_profile_name_edit" style="edit" height="30" maxchar="64"/>
            <Button name="device_profile_edit_save_btn" style="btn" width="90" height="30" text="profile_rename" resourcetext="true"/>
          </HorizontalLayout>
          <HorizontalLayout height="28" childpadding="6">
            <Button name="device_add_btn" style="btn" height="28" text="profile_new" resourcetext="true"/>
            <Button name="device_copy_btn" style="btn" height="28" text="profile_copy" resourcetext="true"/>
            <Button name="device_sub_btn" style="btn" height="28" text="profile_delete" resourcetext="true"/>
          </HorizontalLayout>
          <HorizontalLayout height="28" childpadding="6">
            <Button name="device_import_btn" style="btn" height="28" text="profile_import" resourcetext="true"/>
            <Button name="device_export_btn" style="btn" height="28" text="profile_export" resourcetext="true"/>
            <Button name="device_reset_btn" style="btn" height="28" text="profile_reset" resourcetext="true"/>
          </HorizontalLayout>
        </VerticalLayout>
      </DeviceProfile>
    </HorizontalLayout>
  </NorvalisMouseDevice>
</Window>
"""


def scaled_parts():
    parts = []
    for name, (l, t, r, b), userdata, light, key in pictures.mouse_parts():
        rect = tuple(int(round(v * SCALE)) for v in (l, t, r, b))
        parts.append((name, rect, userdata, light, key))
    return parts


def page():
    buttons = pictures.buttons(scaled_parts(), 0, 0, "            ")
    pointer = "\n".join([
        slider_row("pointer_speed_slider", "mouse_pointer_speed", 1, 20, "mouse_slow", "mouse_fast", 18),
        slider_row("scroll_speed_slider", "mouse_scroll_lines", 1, 20, "mouse_few", "mouse_many", 18),
        slider_row("double_click_slider", "mouse_double_click", 200, 900, "mouse_fast", "mouse_slow", 18),
    ])
    return PAGE.format(styles=STYLES, col_w=PIC_W + 12, pic_w=PIC_W, pic_h=PIC_H, buttons=buttons,
                       stages="\n".join(stage_row(i, 20) for i in range(STAGES)),
                       rates="\n".join(report_option(i, 20) for i in range(REPORT_RATES)),
                       pointer=pointer)


# ---------------------------------------------------------------- pictures

def png(width, height, pixel):
    """A PNG of `pixel(x, y)` -> (r, g, b, a), each channel 0..255."""
    rows = b""
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row += bytes(pixel(x, y))
        rows += bytes(row)
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data
                                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def coverage(inside, x, y, n=4):
    """How much of pixel (x, y) `inside(px, py)` covers, by n x n samples."""
    hits = 0
    for i in range(n):
        for j in range(n):
            hits += inside(x + (i + 0.5) / n, y + (j + 0.5) / n)
    return hits / (n * n)


def over(top, bottom):
    """Colour `top` (r, g, b, alpha 0..1) over `bottom` (same form)."""
    ta, ba = top[3], bottom[3]
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0, 0, 0, 0)
    return tuple((top[k] * ta + bottom[k] * ba * (1 - ta)) / a for k in range(3)) + (a,)


def hexrgb(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))


def fill_bar(x, y):
    """The stage slider's fill: a rounded bar, dark to bright accent."""
    def inside(px, py):
        if not 7 <= py <= 13:
            return False
        cx = min(max(px, 3), 37)
        return (px - cx) ** 2 + (py - 10) ** 2 <= 9
    c = coverage(inside, x, y)
    t = x / 39
    lo, hi = hexrgb("#9E1C33"), hexrgb("#FF5A70")
    rgb = tuple(int(round(lo[k] + (hi[k] - lo[k]) * t)) for k in range(3))
    return rgb + (int(round(255 * c)),)


def thumb(ring):
    """A round thumb: a soft halo, a white face and a ring in `ring`."""
    def pixel(x, y):
        d = lambda px, py: math.hypot(px - 8, py - 8)
        halo = coverage(lambda px, py: d(px, py) <= 7.4, x, y)
        ring_cov = coverage(lambda px, py: d(px, py) <= 7.2, x, y)
        face = coverage(lambda px, py: d(px, py) <= 5.2, x, y)
        r = hexrgb(ring)
        colour = (0, 0, 0, 0)
        colour = over(r + (0.25 * halo,), colour)
        colour = over(r + (ring_cov,), colour)
        colour = over((255, 255, 255, face), colour)
        return tuple(int(round(v)) for v in colour[:3]) + (int(round(255 * colour[3])),)
    return pixel


def write(root, rel, content):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb" if isinstance(content, bytes) else "w") as f:
        f.write(content)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    write(root, "skin/XML/DeviceXml/mousedevice.xml", page())
    write(root, "skin/Control/SliderBar_BK1.png", png(40, 20, fill_bar))
    write(root, "skin/Control/SliderBar1_Thumb.png", png(16, 16, thumb("#E8364F")))
    write(root, "skin/Control/SliderBar2_Thumb.png", png(16, 16, thumb("#6B7385")))
    print("mouse page: %d x %d picture, %d stages" % (PIC_W, PIC_H, STAGES))


if __name__ == "__main__":
    main()
