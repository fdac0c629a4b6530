# Frames per second of 50 frame animations at 1280×720 through the stage and the software renderer; memcpy of one frame.
korvane_benchmark(anime ${CMAKE_CURRENT_SOURCE_DIR}/bench_anime.cpp korvane_display)
