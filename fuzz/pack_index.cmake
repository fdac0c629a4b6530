# The pack archive index reader over arbitrary bytes, every entry read back.
korvane_fuzz_target(pack_index ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pack_index.cpp korvane_fs)
