# The ".rft" rendered-font reader over arbitrary bytes: header, metadata, table entries and glyph images.
korvane_fuzz_target(rendered_font ${CMAKE_CURRENT_SOURCE_DIR}/rendered_font.cpp korvane_text)
