# Our movie generator: a library for tests and benchmarks, and a program for the demo's movie.
pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET GLOBAL theoraenc ogg)
add_library(korvane_moviegen STATIC ${CMAKE_CURRENT_LIST_DIR}/movie_gen.cpp)
target_include_directories(korvane_moviegen PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(korvane_moviegen PUBLIC PkgConfig::THEORAENC PkgConfig::VORBISENC JPEG::JPEG)
add_executable(korvane-moviegen ${CMAKE_CURRENT_LIST_DIR}/korvane_moviegen.cpp)
target_link_libraries(korvane-moviegen PRIVATE korvane_moviegen)
set_target_properties(korvane-moviegen PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
