#!/usr/bin/env python3
"""Draws the pictures the pages of docs/guide/ add to the getting-started
ones: menu buttons with their words, and a slider's track and handle.
Python 3 standard library only, through the demo's picture helpers.

Usage: tests/games/guide_pages/make_images.py   (from the repository root)
"""

import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "gen"))

import make_demo_images as pic  # noqa: E402

BUTTONS = {"start": "START", "load": "LOAD", "settings": "SETTINGS", "quit": "QUIT", "back": "BACK",
           "save": "SAVE"}


def main():
    out = os.path.join(ROOT, "tests", "games", "guide_pages", "image")
    os.makedirs(out, exist_ok=True)
    for name, text in BUTTONS.items():
        pic.panel(os.path.join(out, "button_" + name + ".png"), 300, 56, text, 4)
    pic.slider_track(os.path.join(out, "slider_track.png"))
    pic.slider_knob(os.path.join(out, "slider_knob.png"))


if __name__ == "__main__":
    main()
