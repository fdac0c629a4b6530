# The backlog: opening its page view over many kept pages, scrolling the layer view, memory per kept page.
korvane_benchmark(backlog ${CMAKE_CURRENT_SOURCE_DIR}/bench_backlog.cpp korvane_text)
