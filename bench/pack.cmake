# Reading pack archive entries beside plain files; loading a 100,000-entry index.
korvane_benchmark(pack ${CMAKE_CURRENT_SOURCE_DIR}/bench_pack.cpp korvane_fs)
