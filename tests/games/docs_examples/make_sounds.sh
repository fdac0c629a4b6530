#!/bin/sh
# Writes the sounds the reference examples play (sound/) with our own
# generator. Run from a build folder that has korvane-soundgen:
#   sh tests/games/docs_examples/make_sounds.sh build/test/korvane-soundgen
# Small on purpose: mono, 22050 Hz, low-quality Vorbis, under two seconds.
set -e
gen=${1:-korvane-soundgen}
out=$(dirname "$0")/sound
mkdir -p "$out"
common="rate=22050 channels=1 amp=9000"
# A short tune of four notes (1.2 s).
"$gen" "$out/theme.ogg" $common quality=0 ms=300 freq=392 then freq=440 then freq=523 then freq=440
# An intro (0.3 s) and the part that loops after it (0.2 s).
"$gen" "$out/loop_a.ogg" $common quality=0 ms=300 freq=330
"$gen" "$out/loop_b.ogg" $common quality=0 ms=200 freq=660
# A click (40 ms, 8-bit WAVE) and a chime (0.2 s).
"$gen" "$out/click.wav" $common bits=8 ms=40 freq=1200
"$gen" "$out/chime.ogg" $common quality=0 ms=200 freq=880
