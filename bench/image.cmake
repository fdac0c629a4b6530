# Decoding 1080p PNG and JPEG through our loaders beside the bare libraries; loader-thread throughput for 200 images.
korvane_benchmark(image ${CMAKE_CURRENT_SOURCE_DIR}/bench_image.cpp korvane_gfx)
