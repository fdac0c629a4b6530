# The Ogg Theora layer movie over arbitrary bytes.
korvane_fuzz_target(theora ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_theora.cpp korvane_media)
