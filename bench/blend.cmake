# Blend routines and the resampler on a 1920×1080 frame, beside memcpy of the same bytes.
korvane_benchmark(blend ${CMAKE_CURRENT_SOURCE_DIR}/bench_blend.cpp korvane_gfx)
