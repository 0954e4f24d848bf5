#!/usr/bin/env python3
"""Draws the 30 icons of the project tree (16 x 16 PNG) into res/tree-icons/.

Each icon is named by its resource number (res/tree-icons/132.png ...); the
numbers come, by image index, from kTreeIconResources in model/QWorkspace.h,
so the index order lives in one place. What each index shows follows the
kinds' GetImageIndex: every kind has an icon for its item, one for its
selected item and one for a disabled object.

Only the standard library is used (zlib and struct write the PNG files), and
the output is the same bytes on every run.

    python3 scripts/make-tree-icons.py [output folder]
"""

import colorsys
import os
import re
import struct
import sys
import zlib

SIZE = 16
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# ---- A small canvas -------------------------------------------------------

class Canvas:
    def __init__(self):
        self.pixels = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def put(self, x, y, colour):
        if colour is None:
            return
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.pixels[y][x] = rgba(colour)

    def fill(self, x0, y0, x1, y1, colour):
        """Fills the rectangle from (x0, y0) to (x1, y1), both included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        self.hline(x0, x1, y0, colour)
        self.hline(x0, x1, y1, colour)
        self.vline(x0, y0, y1, colour)
        self.vline(x1, y0, y1, colour)

    def box(self, x0, y0, x1, y1, fill, edge):
        self.fill(x0, y0, x1, y1, fill)
        self.frame(x0, y0, x1, y1, edge)

    def hline(self, x0, x1, y, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y, colour)

    def vline(self, x, y0, y1, colour):
        for y in range(y0, y1 + 1):
            self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def ellipse(self, cx, cy, rx, ry, fill, edge=None):
        """An ellipse around the pixel centre (cx, cy), radii in pixels."""
        for y in range(SIZE):
            for x in range(SIZE):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if d <= 1.0:
                    inner = ((x - cx) / max(rx - 1, 0.5)) ** 2 + ((y - cy) / max(ry - 1, 0.5)) ** 2
                    self.put(x, y, edge if edge is not None and inner > 1.0 else fill)

    def polygon(self, points, colour):
        """Fills a polygon by the even-odd rule, sampled at pixel centres."""
        for y in range(SIZE):
            py = y + 0.5
            crossings = []
            for i, (xa, ya) in enumerate(points):
                xb, yb = points[(i + 1) % len(points)]
                if (ya <= py < yb) or (yb <= py < ya):
                    crossings.append(xa + (py - ya) * (xb - xa) / (yb - ya))
            crossings.sort()
            for a, b in zip(crossings[0::2], crossings[1::2]):
                for x in range(SIZE):
                    if a <= x + 0.5 < b:
                        self.put(x, y, colour)

    def map(self, function):
        for y in range(SIZE):
            self.pixels[y] = [function(p) if p[3] else p for p in self.pixels[y]]


def rgba(colour):
    if isinstance(colour, int):
        return ((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 255)
    return colour


# ---- The pictograms ---------------------------------------------------------

INK = 0x1E2A3A


def draw_project(c):
    # A briefcase: the project holds everything.
    c.frame(5, 2, 10, 4, 0x5A3A1A)
    c.box(1, 4, 14, 13, 0xB87333, 0x5A3A1A)
    c.hline(2, 13, 8, 0x7A4A20)
    c.fill(7, 7, 8, 9, 0xF2D27A)


def draw_home(c):
    # A house: the selected project, and the top menu of a site.
    c.polygon([(0.5, 8.5), (8, 1), (15.5, 8.5)], 0xC0392B)
    c.line(0, 8, 7, 1, 0x7B241C)
    c.line(8, 1, 15, 8, 0x7B241C)
    c.box(3, 8, 12, 14, 0xF4E6C8, 0x7A5C3A)
    c.box(7, 10, 9, 14, 0x8E5B2E, 0x5A3A1A)
    c.fill(4, 9, 5, 10, 0x5DADE2)


def draw_site(c):
    # A globe: the site on the web.
    c.ellipse(7.5, 7.5, 7.2, 7.2, 0x3498DB, 0x1B4F72)
    c.polygon([(3, 4), (7, 3), (8, 6), (5, 8), (3, 7)], 0x58B947)
    c.polygon([(9, 8), (12, 7), (13, 10), (10, 13), (9, 11)], 0x58B947)
    c.hline(2, 13, 7, 0xAED6F1)
    c.ellipse(7.5, 7.5, 3.2, 7.0, None, 0xAED6F1)


def draw_class(c):
    # A folder: a class groups the site's menus, plug-in pages or data.
    c.box(1, 2, 7, 5, 0xE5B93C, 0x8A6D1E)
    c.box(1, 4, 14, 13, 0xF6D364, 0x8A6D1E)
    c.hline(2, 13, 5, 0xFCE9A8)


def draw_menu(c):
    # A menu panel with its entries.
    c.box(1, 1, 14, 14, 0xFFFFFF, 0x2E4053)
    c.fill(2, 2, 13, 3, 0x2E86C1)
    for y in (6, 9, 12):
        c.fill(3, y, 4, y, 0xE67E22)
        c.hline(6, 12, y, 0x566573)


def draw_link_menu(c):
    # A menu that leads elsewhere: the panel with an arrow.
    draw_menu(c)
    c.fill(8, 8, 15, 15, (0, 0, 0, 0))
    c.box(8, 8, 15, 15, 0x27AE60, 0x145A32)
    c.line(10, 13, 13, 10, 0xFFFFFF)
    c.hline(11, 13, 10, 0xFFFFFF)
    c.vline(13, 10, 12, 0xFFFFFF)


def draw_page(c):
    # A sheet with a folded corner.
    c.polygon([(2, 0.5), (10.5, 0.5), (14, 4), (14, 15.5), (2, 15.5)], 0xFFFFFF)
    c.line(2, 0, 10, 0, 0x34495E)
    c.line(10, 0, 14, 4, 0x34495E)
    c.vline(2, 0, 15, 0x34495E)
    c.vline(14, 4, 15, 0x34495E)
    c.hline(2, 14, 15, 0x34495E)
    c.polygon([(10, 0.5), (10, 4.5), (14, 4.5)], 0xD5DBDB)
    for y in (6, 8, 10, 12):
        c.hline(4, 12, y, 0x85929E)


def draw_content(c):
    # A block of text on a page: a framed paragraph with a heading.
    c.box(1, 2, 14, 13, 0xE8F8F0, 0x1E8449)
    c.fill(3, 4, 9, 5, 0x1E8449)
    for y, end in ((7, 12), (9, 12), (11, 9)):
        c.hline(3, end, y, 0x52BE80)


def draw_data(c):
    # A database cylinder: the product data of a data source.
    c.ellipse(7.5, 12, 6.5, 2.5, 0xDC7633, 0x784212)
    c.fill(2, 3, 13, 12, 0xF0B27A)
    c.vline(1, 3, 12, 0x784212)
    c.vline(14, 3, 12, 0x784212)
    c.ellipse(7.5, 3, 6.5, 2.5, 0xFAD7A0, 0x784212)
    c.hline(3, 12, 8, 0xDC7633)


def draw_data_set(c):
    # A table of selected rows.
    c.box(1, 2, 14, 13, 0xFFFFFF, 0x4A235A)
    c.fill(2, 3, 13, 5, 0x8E44AD)
    for y in (8, 11):
        c.hline(2, 13, y, 0xBB8FCE)
    for x in (5, 10):
        c.vline(x, 6, 12, 0xBB8FCE)
    c.fill(6, 9, 9, 10, 0xF7DC6F)


def draw_object_box(c):
    # A waste bin: deleted objects wait here.
    c.box(2, 2, 13, 4, 0x85929E, 0x2C3E50)
    c.fill(6, 1, 9, 1, 0x2C3E50)
    c.polygon([(3, 4.5), (13, 4.5), (12, 15.5), (4, 15.5)], 0xAEB6BF)
    c.line(3, 5, 4, 15, 0x2C3E50)
    c.line(12, 5, 11, 15, 0x2C3E50)
    c.hline(4, 11, 15, 0x2C3E50)
    for x in (6, 8, 10):
        c.vline(x, 6, 13, 0x5D6D7E)


# ---- The three looks of each kind ----------------------------------------

def selected_look(pixel):
    # Brighter and more vivid, so the selected item stands out.
    r, g, b, a = pixel
    h, light, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
    light = min(1.0, light * 1.1 + 0.06)
    s = min(1.0, s * 1.25 + 0.1)
    r, g, b = colorsys.hls_to_rgb(h, light, s)
    return (round(r * 255), round(g * 255), round(b * 255), a)


def disabled_look(pixel):
    # Washed-out grey for an object that is switched off.
    r, g, b, a = pixel
    grey = round(0.299 * r + 0.587 * g + 0.114 * b)
    grey = round(150 + grey * 0.4)
    return (grey, grey, grey, a)


def normal_look(pixel):
    return pixel


# Image index -> (pictogram, look); see the kinds' GetImageIndex.
ICONS = {
    0: (draw_home, normal_look),          # project selected, top menu
    1: (draw_project, normal_look),       # project
    2: (draw_project, disabled_look),
    3: (draw_site, selected_look),        # site
    4: (draw_site, normal_look),
    5: (draw_site, disabled_look),
    6: (draw_class, selected_look),       # class
    7: (draw_class, normal_look),
    8: (draw_class, disabled_look),
    9: (draw_menu, selected_look),        # normal menu
    10: (draw_menu, normal_look),
    11: (draw_menu, disabled_look),
    12: (draw_link_menu, selected_look),  # link menu (object or URL)
    13: (draw_link_menu, normal_look),
    14: (draw_link_menu, disabled_look),
    15: (draw_page, selected_look),       # page
    16: (draw_page, normal_look),
    17: (draw_page, disabled_look),
    18: (draw_content, selected_look),    # content
    19: (draw_content, normal_look),
    20: (draw_content, disabled_look),
    21: (draw_data, selected_look),       # data object
    22: (draw_data, normal_look),
    23: (draw_data, disabled_look),
    24: (draw_data_set, selected_look),   # data set
    25: (draw_data_set, normal_look),
    26: (draw_data_set, disabled_look),
    27: (draw_object_box, selected_look), # object box (and genre nodes)
    28: (draw_object_box, normal_look),
    29: (draw_object_box, disabled_look),
}


# ---- PNG --------------------------------------------------------------------

def png_bytes(canvas):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in canvas.pixels)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def resource_numbers():
    with open(os.path.join(ROOT, "model", "QWorkspace.h"), encoding="utf-8") as header:
        text = header.read()
    match = re.search(r"kTreeIconResources\[30\]\s*=\s*\{(.*?)\};", text, re.S)
    if not match:
        sys.exit("kTreeIconResources not found in model/QWorkspace.h")
    numbers = [int(n) for n in re.findall(r"\b\d+\b", re.sub(r"//[^\n]*", "", match.group(1)))]
    if len(numbers) != 30 or len(set(numbers)) != 30:
        sys.exit("kTreeIconResources must hold 30 different numbers")
    return numbers


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "res", "tree-icons")
    os.makedirs(folder, exist_ok=True)
    for index, number in enumerate(resource_numbers()):
        draw, look = ICONS[index]
        canvas = Canvas()
        draw(canvas)
        canvas.map(look)
        with open(os.path.join(folder, "%d.png" % number), "wb") as out:
            out.write(png_bytes(canvas))
    print("30 icons in %s" % folder)


if __name__ == "__main__":
    main()
