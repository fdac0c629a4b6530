# Frames per second of the GPU renderer beside the software renderer: 200 layers at 1280×720, a 1920×1080 cross-fade.
korvane_benchmark(gpu ${CMAKE_CURRENT_SOURCE_DIR}/bench_gpu.cpp korvane_display korvane_platform_gl)
