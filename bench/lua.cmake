korvane_benchmark(lua ${CMAKE_CURRENT_SOURCE_DIR}/bench_lua.cpp korvane_lua)
