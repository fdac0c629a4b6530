# Encoding conversions and the encoding detector on arbitrary bytes.
korvane_fuzz_target(encoding ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_encoding.cpp korvane_fs)
