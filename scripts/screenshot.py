#!/usr/bin/env python3
"""Makes the README's picture of the main screen from a real run: the built program in tmux at
80x25 on the bundled sample list, the screen read with capture-pane -e, each cell drawn in its
colours as an SVG.

    python3 scripts/screenshot.py [BUILD_DIR] [OUT.svg]     # build, docs/main-screen.svg
"""

import os
import shutil
import sys
import tempfile
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from tmux_harness import Terminal  # noqa: E402

COLS, ROWS = 80, 25
CELL_W, CELL_H = 9, 16
# The VGA text palette by ANSI colour number (0-7 normal, 8-15 bright).
PALETTE = ["#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
           "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF"]


def default_settings():
    """The settings of a wizard whose every default was accepted, the list at its first entry."""
    image = bytearray(176)
    for offset, text in ((1, b"John Doe"), (32, b"SysOp"), (63, b"-1:-1/-1.-1"), (88, b"ATDP"), (129, b"|")):
        image[offset] = len(text)
        image[offset + 1:offset + 1 + len(text)] = text
    image[84:88] = b"\x01\x00\x01\x00"
    image[170] = 3
    image[171:175] = b"\x0d\x1c\x0a\x1c"
    image[175] = 1
    return bytes(image)


def capture_main_screen(build):
    folder = tempfile.mkdtemp(prefix="zalvor-screenshot-")
    try:
        for name in ("zalvor", "RODO_ZEV.DAT"):
            shutil.copy2(os.path.join(build, name), os.path.join(folder, name))
        with open(os.path.join(folder, "zalvor.CFG"), "wb") as f:
            f.write(default_settings())
        with Terminal([os.path.join(folder, "zalvor")], cwd=folder, cols=COLS, rows=ROWS) as t:
            t.wait_for_text("Датиpован: ")
            t.wait_for_row(3, lambda r: r[39:69].strip() != "", what="the information pane")
            cells = t.cells()
            t.send_keys("Escape")
            t.wait_exit()
        return cells
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def colour(index, default):
    return PALETTE[default if index is None else index]


def svg_of(cells):
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{COLS * CELL_W}" height="{ROWS * CELL_H}" '
           f'viewBox="0 0 {COLS * CELL_W} {ROWS * CELL_H}">',
           '<title>Zalvor BBS Viewer/Converter: the main screen</title>',
           f'<rect width="{COLS * CELL_W}" height="{ROWS * CELL_H}" fill="#000000"/>',
           '<g font-family="DejaVu Sans Mono, Consolas, monospace" font-size="14" xml:space="preserve">']
    for r, row in enumerate(cells[:ROWS]):
        row = row[:COLS]
        # Backgrounds, a rectangle a run of one colour.
        c = 0
        while c < len(row):
            bg = colour(row[c].bg, 0)
            end = c
            while end < len(row) and colour(row[end].bg, 0) == bg:
                end += 1
            if bg != "#000000":
                out.append(f'<rect x="{c * CELL_W}" y="{r * CELL_H}" width="{(end - c) * CELL_W}" '
                           f'height="{CELL_H}" fill="{bg}"/>')
            c = end
        # Glyphs, a text a run of one colour, stretched to its cells.
        c = 0
        while c < len(row):
            fg = colour(row[c].fg, 7)
            end = c
            while end < len(row) and colour(row[end].fg, 7) == fg:
                end += 1
            text = "".join(cell.ch for cell in row[c:end])
            if text.strip():
                out.append(f'<text x="{c * CELL_W}" y="{r * CELL_H + 12}" fill="{fg}" '
                           f'textLength="{(end - c) * CELL_W}" lengthAdjust="spacingAndGlyphs">'
                           f'{escape(text)}</text>')
            c = end
    out.append("</g>")
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs", "main-screen.svg")
    svg = svg_of(capture_main_screen(build))
    temp = target + ".tmp"
    with open(temp, "w", encoding="utf-8") as f:
        f.write(svg)
    os.replace(temp, target)
    print(f"wrote {target}")


if __name__ == "__main__":
    main()
