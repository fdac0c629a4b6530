#!/bin/sh
# How the story's sounds were made: our own tone generator, korvane-soundgen
# (built with the engine: ninja -C BUILD korvane-soundgen).
#   sh demo/sound/make_sounds.sh BUILD/korvane-soundgen
# Mono, 22050 Hz, Vorbis at the lowest quality: a few kilobytes each.
set -e
gen=${1:-korvane-soundgen}
out=$(dirname "$0")
common="rate=22050 channels=1 quality=0"

# melody FILE AMP MS NOTE... : one tone per note (Hz), each MS long.
melody() {
    file=$1 amp=$2 ms=$3
    shift 3
    args="freq=$1"
    shift
    for note in "$@"; do args="$args then freq=$note"; done
    # shellcheck disable=SC2086
    "$gen" "$out/$file" $common amp="$amp" ms="$ms" $args
}

# Music with an intro: NAME_a.ogg plays once, then NAME_b.ogg loops.
# The street at dusk: a bright arpeggio, then a festival tune.
melody street_a.ogg 6000 600 262 330 392 523
melody street_b.ogg 6000 300 392 440 392 330 294 330 392 440 523 440 392 330 294 262 294 330
# The hill at night: slow and low.
melody night_a.ogg 5500 800 220 262 330 440
melody night_b.ogg 5500 700 440 392 330 294 330 392 440 330
# The harbour: a rocking tune in D.
melody sea_a.ogg 5500 600 294 370 440 587
melody sea_b.ogg 5500 600 440 370 294 370 392 330 277 330
# The endings: played once, rising.
melody ending.ogg 6500 500 523 494 440 392 440 494 523 659 784 1047
# The grandfather's music box: small, high notes.
melody musicbox.ogg 5000 180 1319 1175 1047 1175 1319 1319 1319 1175 1175 1175 1319 1568 1568 \
    1319 1175 1047 1175 1319 1319 1319 1319 1175 1175 1319 1175 1047
# Effects: the wind and the waves (low drifting tones, looped), the wheel's
# clank, a button's click and a chime.
melody wind.ogg 3000 400 98 104 110 117 110 104 98 92
melody waves.ogg 3500 500 73 82 98 82 73 65 73 82
melody clank.ogg 9000 70 180 120 90
melody click.ogg 9000 60 1500
melody chime.ogg 7000 200 1047 1319
# Aoi's voice line: a few quick syllable-like tones.
melody voice_aoi.ogg 7000 110 392 440 523 494 440 349
