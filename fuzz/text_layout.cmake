# Message layer layout over arbitrary text, styles and operations: line breaking, prohibitions, indents, ruby, pages.
korvane_fuzz_target(text_layout ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_text_layout.cpp korvane_text)
