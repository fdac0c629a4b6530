#!/bin/sh
# How the demo's sounds were made: our own tone generator, korvane-soundgen
# (built with the engine: cmake --build BUILD --target korvane-soundgen).
#   sh demo/sound/make_sounds.sh BUILD/korvane-soundgen
# Mono, 22050 Hz, Vorbis at the lowest quality: a few kilobytes each.
set -e
gen=${1:-korvane-soundgen}
out=$(dirname "$0")
common="rate=22050 channels=1 quality=0"
# The music: an intro of four notes (2.4 s), then eight notes that loop
# (4.8 s). "splay file=sound/theme_a.ogg" plays the intro once, then
# theme_b.ogg over and over.
"$gen" "$out/theme_a.ogg" $common amp=6000 ms=600 freq=262 then freq=330 then freq=392 then freq=523
"$gen" "$out/theme_b.ogg" $common amp=6000 ms=600 freq=440 then freq=392 then freq=330 then freq=392 \
    then freq=349 then freq=330 then freq=294 then freq=262
# The button's click (60 ms) and the star's chime (two notes, 0.4 s).
"$gen" "$out/click.ogg" $common amp=9000 ms=60 freq=1500
"$gen" "$out/chime.ogg" $common amp=7000 ms=200 freq=1047 then freq=1319
