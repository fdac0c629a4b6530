# The Ogg Vorbis wrapper over arbitrary bytes.
korvane_fuzz_target(vorbis ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_vorbis.cpp korvane_media)
