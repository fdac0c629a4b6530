# The image decoders over arbitrary bytes: PNG, JPEG (with an alpha plane), PSD (merged image and layers).
korvane_fuzz_target(png ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_png.cpp korvane_gfx)
korvane_fuzz_target(jpeg ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_jpeg.cpp korvane_gfx)
korvane_fuzz_target(psd ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_psd.cpp korvane_gfx)
