# Whole save files (container and the global, system and game payloads) over arbitrary bytes.
korvane_fuzz_target(save ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_save.cpp korvane_save korvane_engine)
