# The MJA movie reader over arbitrary bytes.
korvane_fuzz_target(mja ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_mja.cpp korvane_media)
