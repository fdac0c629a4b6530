#!/usr/bin/env python3
"""The picture toolkit of our generators (shapes, a 5x7 pixel font, PNG
writing), and the layer pictures of the first demo, which the sample story
and the docs' test games still use some of (star, ring, sliders, hint).

Every picture is computed here from shapes (gradients, discs, a ring, a
star, rounded panels) and a built-in 5x7 pixel font, so the demo carries no
outside artwork. Python 3 standard library only: zlib and struct write the
PNG files (8-bit RGB or RGBA, one IDAT chunk, the "Sub" filter on every
row). The output is the same bytes on every run with the same zlib.

Usage: tools/gen/make_demo_images.py OUTPUT_FOLDER
(the sample story's pictures come from make_story_images.py; this one no
longer writes into demo/image by default, so it cannot overwrite them)
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- PNG output


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, pixels, alpha):
    """pixels: rows of (r, g, b, a) floats 0..1, premultiplied=False."""
    channels = 4 if alpha else 3
    raw = bytearray()
    for row in pixels:
        line = bytearray()
        for r, g, b, a in row:
            line += bytes((to_byte(r), to_byte(g), to_byte(b)))
            if alpha:
                line.append(to_byte(a))
        # "Sub" filter: each byte minus the same channel of the left pixel;
        # smooth gradients become runs of small numbers that deflate well.
        filtered = bytearray(line)
        for i in range(len(line) - 1, channels - 1, -1):
            filtered[i] = (line[i] - line[i - channels]) & 0xFF
        raw.append(1)
        raw += filtered
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def to_byte(v):
    return max(0, min(255, int(v * 255 + 0.5)))


# ----------------------------------------------------------- canvas helpers


class Canvas:
    def __init__(self, width, height, colour=(0.0, 0.0, 0.0, 0.0)):
        self.width = width
        self.height = height
        self.rows = [[colour] * width for _ in range(height)]

    def over(self, x, y, colour, coverage):
        """Lays `colour` with `coverage` (0..1) over the pixel (non-premultiplied)."""
        if coverage <= 0:
            return
        r, g, b, a = colour
        a *= min(coverage, 1.0)
        dr, dg, db, da = self.rows[y][x]
        out_a = a + da * (1 - a)
        if out_a <= 0:
            return
        k = da * (1 - a)
        self.rows[y][x] = ((r * a + dr * k) / out_a, (g * a + dg * k) / out_a, (b * a + db * k) / out_a, out_a)

    def paint(self, distance, shade, box=None):
        """Fills the shape whose signed distance (pixels, < 0 inside) is
        distance(px, py) at pixel centres, anti-aliased over one pixel;
        shade(px, py) gives the colour."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(y0, 0), min(y1, self.height)):
            py = y + 0.5
            for x in range(max(x0, 0), min(x1, self.width)):
                px = x + 0.5
                d = distance(px, py)
                if d < 0.5:
                    self.over(x, y, shade(px, py), 0.5 - d)

    def save(self, path, alpha=True):
        write_png(path, self.width, self.height, self.rows, alpha)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def rgb(hex_text, alpha=1.0):
    v = int(hex_text, 16)
    return ((v >> 16) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, alpha)


def rounded_box(cx, cy, half_w, half_h, radius):
    def distance(px, py):
        qx = abs(px - cx) - half_w + radius
        qy = abs(py - cy) - half_h + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return distance


def polygon(points):
    """Signed distance to a closed polygon (even-odd inside test)."""
    edges = list(zip(points, points[1:] + points[:1]))

    def distance(px, py):
        best = float("inf")
        inside = False
        for (ax, ay), (bx, by) in edges:
            ex, ey = bx - ax, by - ay
            t = max(0.0, min(1.0, ((px - ax) * ex + (py - ay) * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(px - ax - ex * t, py - ay - ey * t))
            if (ay > py) != (by > py) and px < ax + (py - ay) * ex / (by - ay):
                inside = not inside
        return -best if inside else best
    return distance


# ------------------------------------------------------------ the 5x7 font

FONT = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    " ": ["....."] * 7,
}


def text_width(text, scale):
    return (len(text) * 6 - 1) * scale


def draw_text(canvas, text, left, top, scale, colour, shadow=None):
    """Pixel text: each font dot is a scale x scale square; an optional
    shadow one dot down and right."""
    layers = ([(shadow, scale // 2 or 1)] if shadow else []) + [(colour, 0)]
    for paint, offset in layers:
        for i, ch in enumerate(text.upper()):
            glyph = FONT.get(ch, FONT[" "])
            for gy, line in enumerate(glyph):
                for gx, dot in enumerate(line):
                    if dot != "#":
                        continue
                    x0 = left + (i * 6 + gx) * scale + offset
                    y0 = top + gy * scale + offset
                    for y in range(y0, y0 + scale):
                        for x in range(x0, x0 + scale):
                            if 0 <= x < canvas.width and 0 <= y < canvas.height:
                                canvas.over(x, y, paint, 1.0)


# ---------------------------------------------------------------- pictures


def background(path):
    """1280x720 night sky: a vertical gradient, a glow near the horizon and
    a scatter of small stars from a fixed pseudo-random sequence."""
    w, h = 1280, 720
    top, middle, bottom = rgb("0b1030"), rgb("2a1a58"), rgb("5a2a60")
    c = Canvas(w, h)
    for y in range(h):
        t = y / (h - 1)
        base = mix(top, middle, t / 0.6) if t < 0.6 else mix(middle, bottom, (t - 0.6) / 0.4)
        row = c.rows[y]
        for x in range(w):
            # A soft glow centred low on the screen.
            glow = max(0.0, 1.0 - math.hypot((x - 640) / 700.0, (y - 760) / 380.0))
            row[x] = mix(base, rgb("c06080"), glow * 0.45)
    seed = 12345
    for _ in range(260):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = seed % w
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        y = seed % (h * 2 // 3)
        bright = 0.35 + (seed % 100) / 160.0
        c.over(x, y, (1.0, 1.0, 0.95, 1.0), bright)
        if seed % 7 == 0:  # a few larger ones with a faint cross
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if 0 <= x + dx < w and 0 <= y + dy < h:
                    c.over(x + dx, y + dy, (1.0, 1.0, 0.95, 1.0), bright * 0.5)
    c.save(path, alpha=False)


def star(path):
    """160x160 five-pointed star, gold with a lighter centre."""
    size, centre, outer, inner = 160, 80.0, 76.0, 31.0
    points = []
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / 5
        points.append((centre + radius * math.cos(angle), centre + 4 + radius * math.sin(angle)))
    edge = polygon(points)
    c = Canvas(size, size)
    gold, light, rim = rgb("f0a020"), rgb("fff4b0"), rgb("a05a10")
    c.paint(edge, lambda px, py: rim)
    c.paint(lambda px, py: edge(px, py) + 3.0,
            lambda px, py: mix(light, gold, math.hypot(px - centre, py - centre - 4) / 60.0))
    c.save(path)


def orb(path, colour):
    """96x96 glowing ball: a halo, a shaded disc and a highlight."""
    size, centre = 96, 48.0
    c = Canvas(size, size)
    base = rgb(colour)
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - centre, y + 0.5 - centre)
            if d < 47:
                c.over(x, y, base[:3] + (0.35,), (1 - d / 47) ** 1.5)
    dark = mix(base, (0, 0, 0, 1), 0.45)
    c.paint(lambda px, py: math.hypot(px - centre, py - centre) - 30,
            lambda px, py: mix(mix(base, (1, 1, 1, 1), 0.35), dark, math.hypot(px - 38, py - 38) / 46.0))
    c.paint(lambda px, py: math.hypot(px - 39, py - 37) - 7, lambda px, py: (1, 1, 1, 0.75))
    c.save(path)


def ring(path):
    """192x192 ring of twelve dashes, so that turning shows; drawn bright
    for the add mode."""
    size, centre = 192, 96.0
    c = Canvas(size, size)
    colour = rgb("60c0ff")

    def dashes(px, py):
        dx, dy = px - centre, py - centre
        band = abs(math.hypot(dx, dy) - 80) - 8
        angle = (math.atan2(dy, dx) + math.pi) % (math.pi / 6)
        gap = (abs(angle - math.pi / 12) - math.pi / 20) * 80  # arc length from the dash's middle
        return max(band, gap)

    c.paint(lambda px, py: abs(math.hypot(px - centre, py - centre) - 64) - 1.5, lambda px, py: colour[:3] + (0.6,))
    c.paint(dashes, lambda px, py: colour)
    c.save(path)


def panel(path, width, height, text, scale):
    """A rounded, half-transparent panel with a light border and a title."""
    c = Canvas(width, height)
    cx, cy = width / 2.0, height / 2.0
    frame = rounded_box(cx, cy, cx - 1, cy - 1, 18)
    c.paint(frame, lambda px, py: rgb("d8d0ff", 0.95))
    c.paint(lambda px, py: frame(px, py) + 4,
            lambda px, py: mix(rgb("302860", 0.85), rgb("141030", 0.85), py / height))
    left = (width - text_width(text, scale)) // 2
    top = (height - 7 * scale) // 2
    draw_text(c, text, left, top, scale, rgb("fff0c0"), shadow=rgb("000000", 0.6))
    c.save(path)


def button(path):
    """220x64 button: a vertical gradient in a rounded border, "CLICK ME"."""
    width, height = 220, 64
    c = Canvas(width, height)
    frame = rounded_box(110, 32, 109, 31, 30)
    c.paint(frame, lambda px, py: rgb("ffffff"))
    c.paint(lambda px, py: frame(px, py) + 3, lambda px, py: mix(rgb("ff8a5a"), rgb("c0305a"), py / height))
    text = "CLICK ME"
    draw_text(c, text, (width - text_width(text, 4)) // 2, (height - 28) // 2, 4, rgb("ffffff"),
              shadow=rgb("601030", 0.8))
    c.save(path)


def hint(path):
    """The text shown while the pointer is over the button."""
    text = "CLICK TO FADE THE ORBS"
    width, height = text_width(text, 3) + 12, 7 * 3 + 12
    c = Canvas(width, height)
    c.paint(rounded_box(width / 2.0, height / 2.0, width / 2.0 - 1, height / 2.0 - 1, 8),
            lambda px, py: rgb("000000", 0.55))
    draw_text(c, text, 6, 6, 3, rgb("ffe080"))
    c.save(path)


def stripes(path):
    """512x24 band of diagonal stripes; the demo shows part of it (clip)."""
    width, height = 512, 24
    c = Canvas(width, height)
    a, b = rgb("ffd060"), rgb("7050c0")
    for y in range(height):
        for x in range(width):
            t = ((x + y) % 32) / 32.0
            # Soft stripe edges: a triangle wave through a steep ramp.
            s = max(0.0, min(1.0, (abs(t - 0.5) - 0.25) * 8 + 0.5))
            c.over(x, y, mix(a, b, s), 1.0)
    c.save(path, alpha=False)


def slider_track(path):
    """320x24 slider track: a dark rounded groove with a light edge."""
    width, height = 320, 24
    c = Canvas(width, height)
    frame = rounded_box(width / 2.0, height / 2.0, width / 2.0 - 1, 7, 7)
    c.paint(frame, lambda px, py: rgb("d8d0ff", 0.95))
    c.paint(lambda px, py: frame(px, py) + 2, lambda px, py: mix(rgb("141030"), rgb("302860"), px / width))
    c.save(path)


def slider_knob(path):
    """24x24 slider handle: a light disc with a dark rim."""
    c = Canvas(24, 24)
    c.paint(lambda px, py: math.hypot(px - 12, py - 12) - 11, lambda px, py: rgb("302860"))
    c.paint(lambda px, py: math.hypot(px - 12, py - 12) - 9,
            lambda px, py: mix(rgb("fff0c0"), rgb("ffb060"), math.hypot(px - 9, py - 9) / 14.0))
    c.save(path)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_demo_images.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    background(os.path.join(out, "bg.png"))
    star(os.path.join(out, "star.png"))
    orb(os.path.join(out, "orb_red.png"), "ff4050")
    orb(os.path.join(out, "orb_green.png"), "40e070")
    orb(os.path.join(out, "orb_blue.png"), "4080ff")
    ring(os.path.join(out, "ring.png"))
    panel(os.path.join(out, "title.png"), 560, 96, "KORVANE LAYER DEMO", 4)
    button(os.path.join(out, "button.png"))
    hint(os.path.join(out, "hint.png"))
    stripes(os.path.join(out, "stripes.png"))
    slider_track(os.path.join(out, "slider_track.png"))
    slider_knob(os.path.join(out, "slider_knob.png"))
    panel(os.path.join(out, "label_music.png"), 200, 40, "MUSIC", 3)
    panel(os.path.join(out, "label_effects.png"), 200, 40, "EFFECTS", 3)


if __name__ == "__main__":
    main()
