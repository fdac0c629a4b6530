#!/bin/sh
# Writes the movies the reference examples play (movie/) with our own
# generator. Run from a build folder that has korvane-moviegen:
#   sh tests/games/docs_examples/make_movies.sh build/test/korvane-moviegen
# Tiny on purpose: a few frames of flat colours.
set -e
gen=${1:-korvane-moviegen}
out=$(dirname "$0")/movie
mkdir -p "$out"
# A layer movie: six frames at 30 a second (0.2 s), and the same as MJA.
"$gen" "$out/clip.ogv" width=64 height=48 frames=6 rate=30 keyframes=1
"$gen" "$out/clip.mja" width=64 height=48 frames=6 rate=30
# Its alpha companion: the frames' alpha levels as grey.
"$gen" "$out/clip_m.ogv" width=64 height=48 frames=6 rate=30 keyframes=1 luma=1
# A full-window movie: four frames at 20 a second (0.2 s).
"$gen" "$out/intro.ogv" width=64 height=36 frames=4 rate=20 keyframes=1
