#!/usr/bin/env python3
"""Writes the mouse's four default shooting patterns into DefaultData/.

Each gun is 30 bullets; a bullet is a left click, a horizontal and a vertical
move that pull against the recoil, and the pause until the next shot. The
patterns are smooth curves rather than hand-typed tables: a steep pull that
eases off as the spray settles, and a slow sideways drift that swings back.
Run it from anywhere; it rewrites the files in place:

    tools/defaultdata/make_shoot_data.py
"""

import json
import math
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = ROOT / "DefaultData"

BULLETS = 30

# name: (pause between shots in ms, first pull down, settled pull down,
#        sideways swing, sideways period in bullets)
GUNS = [
    ("assault rifle", 100, 9, 3, 3, 14),
    ("submachine gun", 67, 6, 2, 2, 10),
    ("light machine gun", 90, 11, 4, 4, 18),
    ("marksman rifle", 180, 14, 10, 1, 6),
]


def event(action, button, delay, kind):
    return {"Action": action, "Button": button, "Delay": delay, "Type": kind}


def bullet(x, y, pause):
    """The six events the editor writes for one bullet (x < 0: to the left)."""
    xa = "down" if x < 0 else "up"
    ya = "up"  # pulling against the recoil: downwards
    return [
        event("down", 1, 10, 1),
        event("up", 1, 0, 1),
        event(xa, abs(x), 5, 4),
        event(ya, y, pause, 5),
        event(xa, 0, 0, 4),
        event(ya, 0, 0, 5),
    ]


def gun(pause, first, settled, swing, period):
    events = []
    for b in range(BULLETS):
        ease = math.exp(-b / 6.0)
        y = round(settled + (first - settled) * ease)
        x = round(swing * math.sin(2 * math.pi * b / period)) if b > 2 else 0
        events += bullet(x, y, pause)
    return {"Events": events}


def write(name, document):
    text = json.dumps(document, indent=3, separators=(",", " : "), ensure_ascii=False,
                      sort_keys=True)
    (OUT / name).write_text(text + "\n", encoding="utf-8")


def main():
    OUT.mkdir(exist_ok=True)
    for number, (_, pause, first, settled, swing, period) in enumerate(GUNS):
        write(f"ShootData_{number}.Shoot", gun(pause, first, settled, swing, period))


if __name__ == "__main__":
    main()
