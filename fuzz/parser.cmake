korvane_fuzz_target(parser ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_parser.cpp korvane_script)
