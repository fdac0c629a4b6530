# Per-frame cost of advancing 10,000 running tweens beside the same curves computed in a plain loop.
korvane_benchmark(tween ${CMAKE_CURRENT_SOURCE_DIR}/bench_tween.cpp korvane_display)
