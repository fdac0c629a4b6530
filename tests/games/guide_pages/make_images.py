#!/usr/bin/env python3
"""Draws the pictures the pages of docs/guide/ add to the getting-started
ones: a slider's track and handle.
Python 3 standard library only, through the demo's picture helpers.

Usage: tests/games/guide_pages/make_images.py   (from the repository root)
"""

import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "gen"))

import make_demo_images as pic  # noqa: E402


def main():
    out = os.path.join(ROOT, "tests", "games", "guide_pages", "image")
    os.makedirs(out, exist_ok=True)
    pic.slider_track(os.path.join(out, "slider_track.png"))
    pic.slider_knob(os.path.join(out, "slider_knob.png"))


if __name__ == "__main__":
    main()
