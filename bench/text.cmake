# Glyphs rendered into the atlas beside bare FreeType, a page of text laid out, and frames of a full message layer.
korvane_benchmark(text ${CMAKE_CURRENT_SOURCE_DIR}/bench_text.cpp korvane_text)
