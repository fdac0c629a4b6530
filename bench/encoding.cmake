# Encoding detection and conversion throughput beside glibc iconv.
korvane_benchmark(encoding ${CMAKE_CURRENT_SOURCE_DIR}/bench_encoding.cpp korvane_fs)
