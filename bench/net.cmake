# HTTP GET of 10 MB from a local server; engine frames with the debugging server answering "var".
korvane_benchmark(net ${CMAKE_CURRENT_SOURCE_DIR}/bench_net.cpp korvane_engine)
