# The serialization stream reader over arbitrary bytes, in every layout.
korvane_fuzz_target(serializer ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_serializer.cpp korvane_save)
