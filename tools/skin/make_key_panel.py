#!/usr/bin/env python3
"""Writes the key assignment panel's layout, skin/XML/KeySet/keyset.xml.

The panel's key picker is a small copy of the keyboard picture: one option
"keyboard_key_<n>" for each picker key n, placed over the cap of the key that
produces the same key in tools/skin/make_keyboard.py's geometry table, so the
picker can never drift from the picture it shows.

Run from the repository root: python3 tools/skin/make_key_panel.py
"""
import os
import sys
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_keyboard as kb  # noqa: E402

# The picker's keys in the order of its options: the text id each names
# (empty: no key). Rows 104 and 115..125 give nothing and get no option.
PICKER = [
    "Esc", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Print Scr", "Scroll Lock", "Pause", "`", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
    "-", "=", "BackSpace", "Insert", "Home", "Page Up", "Num Lock", "Num /", "Num *", "Num -",
    "Tab", "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "xiegang", "Delete",
    "End", "Page Down", "Num 7", "Num 8", "Num 9", "Caplk", "A", "S", "D", "F", "G", "H", "J",
    "K", "L", ";", "'", "Enter", "Num 4", "Num 5", "Num 6", "Num +", "LShift", "Z", "X", "C",
    "V", "B", "N", "M", "<", ".", "/", "RShift", "Up", "Num 1", "Num 2", "Num 3", "Num Enter",
    "LCtrl", "LWin", "LAlt", "Space", "RAlt", "FN", "App", "RCtrl", "Left", "Down", "Right",
    "Num 0", "Decimal", "", "RWin", "M1", "M2", "M3", "M4", "M5", "K56", "K14", "K45", "K107",
] + [""] * 11

PICKER_W, PICKER_H = 420, 142
SCALE = PICKER_W / kb.WIDTH

FUNCTIONS = [  # (page, text id)
    (0, "keyset_fun_none"), (1, "keyset_fun_mouse"), (2, "keyset_fun_swing"),
    (3, "keyset_fun_wheel"), (4, "keyset_fun_dpi"), (5, "keyset_fun_fire"),
    (6, "keyset_fun_keyboard"), (11, "keyset_fun_shortcut"), (7, "keyset_fun_media"),
    (8, "keyset_fun_system"), (9, "keyset_fun_macro"), (10, "keyset_fun_gun"),
]
MOUSE = ["mouse_key_left", "mouse_key_middle", "mouse_key_right", "mouse_key_forward",
         "mouse_key_back"]
DPI = ["mouse_key_DPI_add", "mouse_key_DPI_sub", "mouse_key_DPI_loop"]
MEDIA = ["media_text", "media_play", "media_stop", "media_prev", "media_next", "media_vol_sub",
         "media_vol_add", "media_mute", "web_text", "web_refresh", "wed_stop", "wed_back",
         "wed_forward", "wed_favorite", "web_search", "media_mypc", "media_calc", "media_mail"]
SYSTEM = ["system_power", "system_sleep", "system_wake_up"]
SHORTCUTS = ["custem_open", "custem_new", "custem_undo", "custem_save", "custem_copy",
             "custem_cut", "custem_paste", "custem_find", "custem_select_all", "custem_narrow",
             "custem_magnify"]
RUN_MODES = ["keyset_run_0", "keyset_run_1", "keyset_run_2", "keyset_run_3", "keyset_run_repeat"]
GUN_KEYS = ["keyset_gun_0", "keyset_gun_1", "keyset_gun_2", "keyset_gun_3"]
MODIFIERS = ["keyset_mod_none", "keyset_mod_ctrl", "keyset_mod_shift", "keyset_mod_alt",
             "keyset_mod_win"]


def items(ids, userdata=None):
    out = []
    for i, tid in enumerate(ids):
        ud = "" if userdata is None else ' userdata="%d"' % userdata[i]
        out.append('<ListLabelElement text=%s resourcetext="true"%s/>' % (quoteattr(tid), ud))
    return "".join(out)


def combo(name, ids, width=260):
    return ('<Combo name="%s" style="combo" width="%d" selectedid="0">%s</Combo>'
            % (name, width, items(ids)))


def row(label, control, height=32):
    return ('<HorizontalLayout height="%d" childpadding="12"><Label style="ks_label" text=%s '
            'resourcetext="true"/>%s</HorizontalLayout>' % (height, quoteattr(label), control))


def edit(name, width=64):
    return '<Edit name="%s" style="edit" width="%d" maxchar="10"/>' % (name, width)


def page(*rows):
    return '<VerticalLayout childpadding="8" inset="0,4,0,0">%s</VerticalLayout>' % "".join(rows)


def repeat_row(prefix):
    return ('<HorizontalLayout height="32" childpadding="8">'
            '<Label style="ks_label" text="keyset_repeats" resourcetext="true"/>%s'
            '<Label style="ks_small" text="keyset_delay" resourcetext="true"/>%s'
            '<Label style="ks_small" text="keyset_speed" resourcetext="true"/>%s'
            '</HorizontalLayout>' % (edit(prefix + "_num_edit", 56), edit(prefix + "_delay_edit", 56),
                                     edit(prefix + "_speed_edit", 56)))


def picker():
    by_tid = {k[7]: k for k in kb.KEYS}
    opts = []
    for n, name in enumerate(PICKER):
        if not name:
            continue
        k = by_tid.get("keyboard_key_" + name)
        if k is None:
            sys.exit("make_key_panel: picker key %d (%s) is not on the picture" % (n, name))
        l, t, r, b = kb.button_rect(k)
        opts.append('<Option name="keyboard_key_%d" group="keyset_picker" float="true" '
                    'pos="%d,%d,%d,%d" style="ks_pick" tooltip=%s resourcetext="true"/>'
                    % (n, round(l * SCALE), round(t * SCALE), round(r * SCALE), round(b * SCALE),
                       quoteattr("keyboard_key_" + name)))
    return ('<Container name="keyset_picker" width="%d" height="%d" bkimage="file=\'device/keyboard/'
            'keyboard.svg\' dest=\'0,0,%d,%d\'">%s</Container>'
            % (PICKER_W, PICKER_H, PICKER_W, PICKER_H, "".join(opts)))


def layout():
    modifiers = "".join(
        '<Option name="key_ComBox_check_%d" group="keyset_modifier" style="radio" width="%d" '
        'text=%s resourcetext="true"/>' % (i, 70, quoteattr(t)) for i, t in enumerate(MODIFIERS))
    pages = [
        page('<Label style="ks_note" text="keyset_page_none" resourcetext="true"/>'),
        page(row("keyset_button", combo("keyset_mousekey_combo", MOUSE))),
        page(row("keyset_direction", combo("keyset_mouseswing_combo",
                                           ["keyset_dir_left", "keyset_dir_right"])),
             repeat_row("keyset_mouseswing")),
        page(row("keyset_direction", combo("keyset_mousewheel_combo",
                                           ["keyset_dir_up", "keyset_dir_down"])),
             repeat_row("keyset_mousewheel")),
        page(row("keyset_dpi", combo("keyset_mousedpi_combo", DPI))),
        page(row("keyset_interval", edit("keyset_mousefire_interval_edit")),
             row("keyset_shots", edit("keyset_mousefire_num_edit"))),
        ('<HorizontalLayout childpadding="16" inset="0,4,0,0">'
         '<VerticalLayout width="236" childpadding="4">'
         '<Label style="ks_label" text="keyset_modifier" resourcetext="true" height="22"/>'
         '<HorizontalLayout height="30">%s</HorizontalLayout>'
         '<HorizontalLayout height="30">%s</HorizontalLayout>'
         '<Label style="ks_label" text="keyset_key" resourcetext="true" height="22"/>'
         '<Edit name="keyset_keyboard_text_edit" style="edit" readonly="true" '
         'tooltip="keyset_key_tip" resourcetext="true"/>'
         '</VerticalLayout>%s</HorizontalLayout>'
         % ("".join(modifiers.split("/>")[i] + "/>" for i in range(3)),
            "".join(modifiers.split("/>")[i] + "/>" for i in range(3, 5)), picker())),
        page(row("keyset_media", combo("keyset_media_combo", MEDIA))),
        page(row("keyset_system", combo("keyset_system_combo", SYSTEM))),
        page(row("keyset_macro", '<Combo name="keyset_macro_combo" style="combo" width="260"/>'),
             row("keyset_run", combo("keyset_macro_over_combo", RUN_MODES)),
             '<HorizontalLayout name="keyset_macro_cycle_layout" height="32" childpadding="12" '
             'visible="false"><Label style="ks_label" text="keyset_times" resourcetext="true"/>%s'
             '</HorizontalLayout>' % edit("keyset_macro_cycle_edit")),
        page(row("keyset_gun", combo("keyset_gunkey_combo", GUN_KEYS))),
        page(row("keyset_shortcut", combo("keyset_combokey_combo", SHORTCUTS))),
    ]
    return TEMPLATE.format(functions=items([t for _, t in FUNCTIONS], [p for p, _ in FUNCTIONS]),
                           pages="\n        ".join(pages))


TEMPLATE = """<?xml version="1.0" encoding="utf-8"?>
<!-- The key assignment panel, on the keyboard's and the mouse's key pages.
     Written by tools/skin/make_key_panel.py: change the script and run it
     again. Pages of function_switch_tablayout follow the function list's
     page numbers (the items' user data). -->
<Window>
  <Theme source="THEME_STYLES"/>
  <Style name="ks_heading" value="height=&quot;22&quot; font=&quot;4&quot; textcolor=&quot;#FFE9ECF2&quot;"/>
  <Style name="ks_label" value="width=&quot;96&quot; font=&quot;7&quot; textcolor=&quot;#FF9AA3B2&quot;"/>
  <Style name="ks_small" value="width=&quot;44&quot; font=&quot;7&quot; textcolor=&quot;#FF9AA3B2&quot; align=&quot;right&quot;"/>
  <Style name="ks_note" value="height=&quot;32&quot; font=&quot;7&quot; textcolor=&quot;#FF6B7385&quot;"/>
  <Style name="ks_pick" value="cursor=&quot;hand&quot; hotimage=&quot;file='device/keyboard/key_hot.svg' corner='4,4,4,4'&quot; selectedimage=&quot;file='device/keyboard/key_selected.svg' corner='4,4,4,4'&quot;"/>
  <KeySetControl name="KeySetControlItem">
    <HorizontalLayout name="keyset_layout" childpadding="16">
      <VerticalLayout width="224" childpadding="6">
        <Label style="ks_heading" text="keyset_title" resourcetext="true"/>
        <Combo name="keyset_function_combo" style="combo" selectedid="0">{functions}</Combo>
        <Control/>
        <HorizontalLayout height="30" childpadding="8">
          <Button name="key_butt_keysave" style="btn_primary" text="keyset_apply" resourcetext="true"/>
          <Button name="key_butt_keycancel" style="btn" text="keyset_cancel" resourcetext="true"/>
        </HorizontalLayout>
        <HorizontalLayout height="30" childpadding="8">
          <Button name="key_butt_keydefalut" style="btn" text="keyset_default" resourcetext="true"/>
          <Button name="key_butt_prosave" style="btn" text="keyset_store" resourcetext="true" tooltip="keyset_store_tip"/>
        </HorizontalLayout>
      </VerticalLayout>
      <Control width="1" bkcolor="#FF232832"/>
      <TabLayout name="function_switch_tablayout">
        {pages}
      </TabLayout>
    </HorizontalLayout>
  </KeySetControl>
</Window>
"""


def main():
    kb.build_table()
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    path = os.path.join(root, "skin/XML/KeySet/keyset.xml")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(layout())
    print("key panel: %d picker keys" % sum(1 for p in PICKER if p))


if __name__ == "__main__":
    main()
