# Scenario parser throughput beside a plain pass over the same bytes.
korvane_benchmark(parser ${CMAKE_CURRENT_SOURCE_DIR}/bench_parser.cpp korvane_script)
