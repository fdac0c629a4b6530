# The backlog's part of a game save: pages, font stacks, records and tween lists read back and replayed.
korvane_fuzz_target(backlog ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_backlog.cpp korvane_text)
