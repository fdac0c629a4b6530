# Saving and loading a large game state; the file beside gzip -6 of its payload.
korvane_benchmark(save ${CMAKE_CURRENT_SOURCE_DIR}/bench_save.cpp korvane_engine korvane_platform ZLIB::ZLIB)
