#!/usr/bin/env python3
"""Draws the pictures of the bundled sample story into demo/image/.

The places (a seaside street at dusk, the hill with the observatory, the
dome inside, the harbour at night), the two characters, the falling stars,
the lanterns, the ending cards and a greyscale rule image for wipes are all
computed here from gradients and shapes, with the canvas, shapes and 5x7
pixel font of make_demo_images.py beside this file. Python 3 standard
library only; the same bytes on every run with the same zlib.

Usage: tools/gen/make_story_images.py [OUTPUT_FOLDER]   (default demo/image)
"""

import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_demo_images import (Canvas, draw_text, mix, png_chunk, polygon, rgb,  # noqa: E402
                              rounded_box, text_width)

W, H = 1280, 720


def rand_sequence(seed):
    """A fixed pseudo-random sequence (the same on every run)."""
    while True:
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        yield seed


def sky(c, stops, height):
    """Fills rows 0..height with a vertical gradient through `stops`
    [(t, colour), ...]."""
    for y in range(height):
        t = y / max(1, height - 1)
        for (t0, a), (t1, b) in zip(stops, stops[1:]):
            if t0 <= t <= t1:
                colour = mix(a, b, (t - t0) / (t1 - t0))
                break
        c.rows[y] = [colour] * c.width


def stars(c, count, seed, bottom):
    r = rand_sequence(seed)
    for _ in range(count):
        x = next(r) % c.width
        y = next(r) % bottom
        c.over(x, y, (1.0, 1.0, 0.95, 1.0), 0.3 + (next(r) % 100) / 150.0)


def fill_rect(c, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(c.height, y1)):
        row = c.rows[y]
        for x in range(max(0, x0), min(c.width, x1)):
            if colour[3] >= 1.0:
                row[x] = colour
            else:
                c.over(x, y, colour, 1.0)


def sea(c, top, near, far, glint_x, glint_colour):
    """The sea from row `top` down: a gradient with a shimmering band of
    light under glint_x (the sun or the moon)."""
    for y in range(top, c.height):
        t = (y - top) / max(1, c.height - 1 - top)
        base = mix(far, near, t)
        row = c.rows[y]
        for x in range(c.width):
            wave = 0.5 + 0.5 * math.sin(x * 0.09 + y * 0.7) * math.sin(y * 1.3)
            spread = 30 + 260 * t
            glint = max(0.0, 1.0 - abs(x - glint_x) / spread) * wave
            row[x] = mix(base, glint_colour, glint * 0.7)


def houses(c, base_y, seed, colour, window_colour):
    """A row of house silhouettes with pitched roofs and lit windows."""
    r = rand_sequence(seed)
    x = -20
    while x < c.width:
        width = 90 + next(r) % 90
        height = 80 + next(r) % 110
        top = base_y - height
        fill_rect(c, x, top, x + width, base_y, colour)
        roof = polygon([(x - 8, top + 1), (x + width / 2, top - 34 - next(r) % 20), (x + width + 8, top + 1)])
        c.paint(roof, lambda px, py: colour, (x - 10, top - 60, x + width + 10, top + 2))
        for wy in range(top + 16, base_y - 26, 38):
            for wx in range(x + 14, x + width - 24, 34):
                if next(r) % 3:
                    fill_rect(c, wx, wy, wx + 16, wy + 20, window_colour)
        x += width + 6 + next(r) % 20


def street(path):
    """The seaside street at dusk: an orange-to-violet sky, the sun low over
    the sea, houses along the promenade."""
    c = Canvas(W, H)
    sky(c, [(0.0, rgb("3a2a6a")), (0.45, rgb("c0607a")), (1.0, rgb("ffb070"))], 430)
    c.paint(lambda px, py: math.hypot(px - 900, py - 400) - 46, lambda px, py: rgb("fff0c0"), (840, 340, 960, 431))
    sea(c, 430, rgb("2a2050"), rgb("d08070"), 900, rgb("fff0c0"))
    houses(c, 560, 7, rgb("24183a"), rgb("ffd080"))
    fill_rect(c, 0, 560, W, 600, rgb("3a2c48"))  # the promenade
    for x in range(60, W, 220):  # street lamps
        fill_rect(c, x, 470, x + 6, 560, rgb("18102a"))
        c.paint(lambda px, py, x=x: math.hypot(px - x - 3, py - 466) - 9, lambda px, py: rgb("ffe8a0"),
                (x - 12, 452, x + 18, 480))
    c.save(path, alpha=False)


def hill(path):
    """Night over the hill: a starry sky, the moon, the hill's dark curve
    and the observatory dome on its top with a lit door."""
    c = Canvas(W, H)
    sky(c, [(0.0, rgb("070a20")), (0.7, rgb("1c2050")), (1.0, rgb("3a3068"))], H)
    stars(c, 320, 99, 520)
    # A crescent: the moon's disc less a disc shifted up and right.
    c.paint(lambda px, py: max(math.hypot(px - 220, py - 130) - 42, 38 - math.hypot(px - 236, py - 122)),
            lambda px, py: rgb("f4f0d8"), (170, 80, 270, 180))
    # The hill's top stays above the message window (which starts at 470).
    ground = rgb("0c0a18")
    for x in range(W):
        top = int(350 + 140 * ((x - 760) / 700.0) ** 2)
        for y in range(max(0, top), H):
            c.rows[y][x] = mix(ground, rgb("1a1430"), (y - top) / 300.0)
    c.paint(lambda px, py: math.hypot(px - 760, py - 290) - 80, lambda px, py: rgb("b8bcd0"),
            (670, 200, 850, 291))
    fill_rect(c, 680, 290, 841, 360, rgb("9098b0"))
    fill_rect(c, 748, 312, 772, 360, rgb("ffd890"))  # the door
    fill_rect(c, 753, 210, 767, 290, rgb("303450"))  # the slit in the dome
    c.save(path, alpha=False)


def dome(path):
    """Inside the dome: dark curved walls, the open slit full of stars, and
    the telescope on its mount."""
    c = Canvas(W, H)
    for y in range(H):
        row = c.rows[y]
        for x in range(W):
            shade = 0.12 + 0.1 * (1 - abs(x - 640) / 640.0) - 0.04 * y / H
            row[x] = (shade * 0.8, shade * 0.75, shade * 1.2, 1.0)
    slit = Canvas(220, 480)
    sky(slit, [(0.0, rgb("05081a")), (1.0, rgb("1a2050"))], 480)
    stars(slit, 90, 5, 480)
    for y in range(480):
        c.rows[20 + y][530:750] = slit.rows[y]
    fill_rect(c, 0, 680, W, H, rgb("181628"))
    c.save(path, alpha=False)


def telescope(path):
    """The telescope on its mount, 460x500, drawn over the dome's shutter
    at (500, 220): the tube points up through the slit."""
    c = Canvas(460, 500)
    tube = polygon([(20, 300), (400, 10), (440, 62), (60, 350)])
    c.paint(tube, lambda px, py: mix(rgb("c8c8d8"), rgb("60607a"), py / 340.0), (0, 0, 460, 360))
    fill_rect(c, 100, 320, 140, 460, rgb("40405a"))
    c.paint(polygon([(20, 500), (120, 440), (220, 500)]), lambda px, py: rgb("303048"), (10, 430, 230, 500))
    c.save(path)


def harbour(path):
    """The harbour at night: the moon over the sea, a pier running out and
    the lighthouse on the breakwater."""
    c = Canvas(W, H)
    sky(c, [(0.0, rgb("080c24")), (1.0, rgb("283868"))], 400)
    stars(c, 200, 31, 360)
    c.paint(lambda px, py: math.hypot(px - 420, py - 150) - 50, lambda px, py: rgb("fffbe8"), (360, 90, 480, 210))
    sea(c, 400, rgb("0a1430"), rgb("203060"), 420, rgb("e8f0ff"))
    fill_rect(c, 980, 250, 1020, 400, rgb("d8d0c8"))  # the lighthouse
    fill_rect(c, 975, 230, 1025, 252, rgb("ffe8a0"))
    c.paint(polygon([(970, 232), (1000, 200), (1030, 232)]), lambda px, py: rgb("802830"), (965, 195, 1035, 235))
    fill_rect(c, 860, 395, 1180, 410, rgb("201c30"))  # the breakwater
    pier = polygon([(0, 560), (700, 520), (700, 540), (0, 620)])
    c.paint(pier, lambda px, py: rgb("3a2a28"), (0, 510, 710, 630))
    for x in range(40, 700, 110):
        fill_rect(c, x, 540 - x * 40 // 700, x + 10, 650, rgb("2a1e1c"))
    c.save(path, alpha=False)


def person(path, hair, skin, clothes, trim, long_hair):
    """A 360x600 standing figure: hair, face with eyes, body with a collar.
    long_hair gives the hair a fall down to the shoulders."""
    w, h = 360, 600
    c = Canvas(w, h)
    cx = 180.0
    if long_hair:
        c.paint(rounded_box(cx, 200, 96, 130, 60), lambda px, py: hair, (70, 60, 290, 340))
    body = polygon([(cx - 70, 250), (cx + 70, 250), (cx + 130, 330), (cx + 150, 600), (cx - 150, 600), (cx - 130, 330)])
    c.paint(body, lambda px, py: mix(mix(clothes, (1, 1, 1, 1), 0.15), clothes, (px - 30) / 300.0), (20, 240, 340, 600))
    collar = polygon([(cx - 70, 250), (cx, 320), (cx + 70, 250), (cx + 40, 250), (cx, 290), (cx - 40, 250)])
    c.paint(collar, lambda px, py: trim, (100, 245, 260, 325))
    c.paint(rounded_box(cx, 240, 22, 24, 8), lambda px, py: mix(skin, (0, 0, 0, 1), 0.12), (150, 210, 210, 266))
    c.paint(lambda px, py: math.hypot((px - cx) / 74.0, (py - 160) / 86.0) * 74 - 74,
            lambda px, py: mix(skin, mix(skin, (0.8, 0.4, 0.3, 1), 0.3), (py - 100) / 160.0), (100, 70, 260, 250))
    c.paint(lambda px, py: max(math.hypot((px - cx) / 82.0, (py - 140) / 80.0) * 80 - 80, py - 125),
            lambda px, py: hair, (90, 50, 270, 130))
    for ex in (cx - 28, cx + 28):
        c.paint(lambda px, py, ex=ex: math.hypot((px - ex) / 8.0, (py - 170) / 12.0) * 8 - 8,
                lambda px, py: rgb("2a1e30"), (int(ex) - 12, 150, int(ex) + 12, 190))
        c.paint(lambda px, py, ex=ex: math.hypot(px - ex + 2, py - 165) - 3, lambda px, py: rgb("ffffff"),
                (int(ex) - 8, 158, int(ex) + 4, 172))
    mouth = polygon([(cx - 16, 204), (cx + 16, 204), (cx, 214)])
    c.paint(mouth, lambda px, py: rgb("c05a5a"), (160, 200, 200, 218))
    c.save(path)


def meteor(path):
    """A 240x16 falling star: a bright head trailing a fading tail."""
    c = Canvas(240, 16)
    c.paint(lambda px, py: abs(py - 8) - 1.5 * px / 240.0 - 0.5,
            lambda px, py: (0.8, 0.9, 1.0, (px / 240.0) ** 2), (0, 0, 240, 16))
    c.paint(lambda px, py: math.hypot(px - 230, py - 8) - 6, lambda px, py: rgb("ffffff"), (220, 0, 240, 16))
    c.save(path)


def lantern(path):
    """A 64x88 paper lantern with a warm glow."""
    c = Canvas(64, 88)
    for y in range(88):
        for x in range(64):
            d = math.hypot((x + 0.5 - 32) / 32.0, (y + 0.5 - 48) / 40.0)
            if d < 1:
                c.over(x, y, rgb("ffb040", 0.4), (1 - d) ** 1.5)
    c.paint(rounded_box(32, 48, 18, 24, 10), lambda px, py: mix(rgb("fff0b0"), rgb("ff8030"), (py - 24) / 48.0),
            (10, 20, 54, 76))
    fill_rect(c, 22, 20, 42, 26, rgb("5a2a18"))
    fill_rect(c, 22, 70, 42, 76, rgb("5a2a18"))
    c.save(path)


def card(path, lines, accent):
    """A 1280x720 ending card: a dark gradient with the lines of pixel
    text centred and an accent rule."""
    c = Canvas(W, H)
    sky(c, [(0.0, rgb("05060f")), (1.0, mix(rgb("05060f"), accent, 0.35))], H)
    stars(c, 120, 77, H)
    top = 260
    for text, scale in lines:
        draw_text(c, text, (W - text_width(text, scale)) // 2, top, scale, rgb("fff0c0"), shadow=rgb("000000", 0.6))
        top += 7 * scale + 30
    fill_rect(c, 440, top, 840, top + 4, accent)
    c.save(path, alpha=False)


def write_gray_png(path, width, height, value):
    """An 8-bit greyscale PNG whose pixel (x, y) is value(x, y) (0..255)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += bytes(value(x, y) for x in range(width))
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "demo", "image")
    os.makedirs(out, exist_ok=True)

    def at(name):
        return os.path.join(out, name)

    street(at("bg_street.png"))
    hill(at("bg_hill.png"))
    dome(at("bg_dome.png"))
    telescope(at("telescope.png"))
    harbour(at("bg_harbour.png"))
    person(at("chara_aoi.png"), rgb("3a1e2e"), rgb("f6d2b8"), rgb("3a5aa8"), rgb("f0f0ff"), True)
    person(at("chara_haru.png"), rgb("1a1a22"), rgb("eec8a8"), rgb("2e7a5a"), rgb("f0d070"), False)
    meteor(at("meteor.png"))
    lantern(at("lantern.png"))
    card(at("end_stars.png"), [("ENDING", 4), ("THE STARLIGHT DOME", 6)], rgb("60a0ff"))
    card(at("end_lanterns.png"), [("ENDING", 4), ("LANTERNS ON THE SEA", 6)], rgb("ff9040"))
    # The wipe's rule: dark on the left, light on the right, with a slant,
    # so the new picture sweeps in from the left.
    write_gray_png(at("rule_sweep.png"), W, H, lambda x, y: min(255, max(0, (x * 220 // W) + (y * 35 // H))))


if __name__ == "__main__":
    main()
