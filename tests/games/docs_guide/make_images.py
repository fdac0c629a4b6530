#!/usr/bin/env python3
"""Draws the pictures of the getting-started guide and of the tag examples.

The guide's game (tests/games/docs_guide/image/ and, for the demo's story
scene, demo/image/) gets a character, two choice buttons and, for the
guide, the demo's night sky; the examples (tests/games/docs_examples/image/)
get small pictures for a 320x240 screen and a greyscale rule image. Python 3
standard library only, through the demo's picture helpers.

Usage: tests/games/docs_guide/make_images.py   (from the repository root)
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "gen"))

import make_demo_images as pic  # noqa: E402


def character(path):
    """180x400 figure: a head, hair and a long coat, lit from the left."""
    w, h = 180, 400
    c = pic.Canvas(w, h)
    coat = pic.polygon([(90, 120), (150, 170), (170, 400), (10, 400), (30, 170)])
    c.paint(coat, lambda px, py: pic.mix(pic.rgb("5070c0"), pic.rgb("203060"), px / w))
    head = lambda px, py: math.hypot(px - 90, py - 80) - 48
    c.paint(head, lambda px, py: pic.mix(pic.rgb("ffe0c8"), pic.rgb("e0b090"), px / w))
    hair = lambda px, py: max(math.hypot(px - 90, py - 70) - 54, py - 78)
    c.paint(hair, lambda px, py: pic.rgb("402030"))
    c.save(path)


def button(path, text):
    pic.panel(path, 420, 64, text, 4)


def write_gray_png(path, width, height, value):
    """8-bit greyscale PNG; value(x, y) gives 0..255."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += bytes(value(x, y) for x in range(width))
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + pic.png_chunk(b"IHDR", header)
    data += pic.png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + pic.png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def small_background(path):
    c = pic.Canvas(320, 240)
    for y in range(240):
        c.rows[y] = [pic.mix(pic.rgb("203070"), pic.rgb("70a0d0"), y / 239.0)] * 320
    c.save(path, alpha=False)


def small_box(path, width, height, colour):
    c = pic.Canvas(width, height)
    box = pic.rounded_box(width / 2.0, height / 2.0, width / 2.0 - 1, height / 2.0 - 1, 8)
    c.paint(box, lambda px, py: pic.rgb(colour))
    c.save(path)


def main():
    guide = os.path.join(ROOT, "tests", "games", "docs_guide", "image")
    demo = os.path.join(ROOT, "demo", "image")
    examples = os.path.join(ROOT, "tests", "games", "docs_examples", "image")
    for folder in (guide, examples):
        os.makedirs(folder, exist_ok=True)
    pic.background(os.path.join(guide, "bg.png"))
    for folder, prefix in ((guide, ""), (demo, "story_")):
        character(os.path.join(folder, prefix + "aoi.png"))
        button(os.path.join(folder, prefix + "choice_park.png"), "THE PARK")
        button(os.path.join(folder, prefix + "choice_home.png"), "STAY HOME")
    small_background(os.path.join(examples, "bg.png"))
    small_box(os.path.join(examples, "chara.png"), 64, 96, "f0c040")
    small_box(os.path.join(examples, "button.png"), 96, 32, "40c080")
    write_gray_png(os.path.join(examples, "rule.png"), 320, 240, lambda x, y: (x * 255) // 319)


if __name__ == "__main__":
    main()
