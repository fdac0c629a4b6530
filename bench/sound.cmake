# Sound: 32 voices mixed (a multiple of real time) and refilled per frame; Vorbis decoding beside bare vorbisfile.
korvane_benchmark(sound ${CMAKE_CURRENT_SOURCE_DIR}/bench_sound.cpp korvane_media korvane_soundgen)
