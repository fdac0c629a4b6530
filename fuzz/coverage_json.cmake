# Route-coverage files (korvane --coverage, read by korvane-tool coverage) over arbitrary bytes.
korvane_fuzz_target(coverage_json ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_coverage_json.cpp korvane_app)
