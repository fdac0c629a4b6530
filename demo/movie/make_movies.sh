#!/bin/sh
# Writes the demo's movie with our own generator. Run from a build folder
# that has korvane-moviegen:
#   sh demo/movie/make_movies.sh build/test/korvane-moviegen
# Eight frames of flat colours at 4 a second, looped by movie.iet.
set -e
gen=${1:-korvane-moviegen}
out=$(dirname "$0")
"$gen" "$out/colours.ogv" width=160 height=90 frames=8 rate=4 keyframes=8
