# Frames per second of 200 image layers at 1280×720 through the stage and the software renderer; memcpy of one frame.
korvane_benchmark(layers ${CMAKE_CURRENT_SOURCE_DIR}/bench_layers.cpp korvane_display)
