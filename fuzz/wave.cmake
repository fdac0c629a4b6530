# The WAVE reader over arbitrary bytes.
korvane_fuzz_target(wave ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_wave.cpp korvane_media)
