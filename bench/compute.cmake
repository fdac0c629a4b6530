# Expression evaluation rates beside plain hash-map lookups of the same variables.
korvane_benchmark(compute ${CMAKE_CURRENT_SOURCE_DIR}/bench_compute.cpp korvane_engine)
