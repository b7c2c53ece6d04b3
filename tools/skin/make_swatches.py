#!/usr/bin/env python3
"""Draws the colour picker's pictures into skin/common/.

- swatch_frame, swatch_hot, swatch_selected (SVG): laid over a colour swatch,
  they round its corners into the dialog's background and draw its rim: a
  faint line, a brighter one under the pointer, a ring for the chosen swatch.
- preview_frame (SVG, a nine-patch): the same for the large preview.
- base1.png: the preview's picture while the multi-colour choice is on; the
  program names it with this fixed file name. It is a hue sweep drawn here
  with nothing but the standard library, at twice its 96-dpi size.

Run from the repository root: python3 tools/skin/make_swatches.py
"""
import colorsys
import pathlib
import struct
import zlib

OUT = pathlib.Path(__file__).resolve().parents[2] / "skin" / "common"
DIALOG = "#171A21"  # the picker's background, where the swatches sit


def rim(size, radius, inner):
    """The outside of a rounded square in the dialog's colour, then `inner`."""
    s, r = size, radius
    outside = (f"M0 0H{s}V{s}H0Z "
               f"M{r} 0H{s - r}A{r} {r} 0 0 1 {s} {r}V{s - r}A{r} {r} 0 0 1 {s - r} {s}"
               f"H{r}A{r} {r} 0 0 1 0 {s - r}V{r}A{r} {r} 0 0 1 {r} 0Z")
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{s}" height="{s}" '
            f'viewBox="0 0 {s} {s}">\n'
            f'<path d="{outside}" fill="{DIALOG}" fill-rule="evenodd"/>\n{inner}</svg>\n')


def ring(size, radius, inset, width, colour, opacity=1.0):
    d = inset + width / 2
    return (f'<rect x="{d}" y="{d}" width="{size - 2 * d}" height="{size - 2 * d}" '
            f'rx="{max(radius - d, 0.5)}" fill="none" stroke="{colour}" '
            f'stroke-opacity="{opacity}" stroke-width="{width}"/>\n')


def swatches():
    size, radius = 22, 5
    pictures = {
        "swatch_frame.svg": ring(size, radius, 0, 1, "#FFFFFF", 0.16),
        "swatch_hot.svg": ring(size, radius, 0, 1.5, "#FFFFFF", 0.7),
        "swatch_selected.svg": ring(size, radius, 0, 2, "#FFFFFF")
        + ring(size, radius, 2, 1, "#0D0F14", 0.55),
    }
    for name, inner in pictures.items():
        (OUT / name).write_text(rim(size, radius, inner), encoding="utf-8")
    # Drawn as a nine-patch with corner='8,8,8,8': 24 x 24, corners of 8.
    (OUT / "preview_frame.svg").write_text(
        rim(24, 8, ring(24, 8, 0, 1, "#FFFFFF", 0.16)), encoding="utf-8")


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def multicolour():
    width, height = 400, 112
    rows = []
    for y in range(height):
        row = []
        # A little lighter at the top, as lit from above.
        lift = 0.18 * (1 - y / (height - 1))
        for x in range(width):
            r, g, b = colorsys.hsv_to_rgb(x / width, 0.92 - lift, 1.0)
            row += [round(r * 255), round(g * 255), round(b * 255)]
        rows.append(row)
    (OUT / "base1.png").write_bytes(png(width, height, rows))


if __name__ == "__main__":
    swatches()
    multicolour()
