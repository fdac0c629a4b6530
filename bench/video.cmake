# Video: a 720p Theora layer per frame beside bare libtheora; a 1080p full-window movie's dropped pictures over 30 s.
korvane_benchmark(video ${CMAKE_CURRENT_SOURCE_DIR}/bench_video.cpp korvane_media korvane_moviegen)
