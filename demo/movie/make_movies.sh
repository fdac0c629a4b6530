#!/bin/sh
# Writes the story's movie with our own generator. Run from a build folder
# that has korvane-moviegen:
#   sh demo/movie/make_movies.sh build/test/korvane-moviegen
# The "old festival film" Aoi remembers: 24 frames of faded colours with a
# moving pattern, 8 a second, looped in a layer by story_prologue.iet.
set -e
gen=${1:-korvane-moviegen}
out=$(dirname "$0")
"$gen" "$out/festival.ogv" width=160 height=90 frames=24 rate=8 keyframes=24 textured=1
