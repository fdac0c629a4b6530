# Our sound generator: a library for tests and benchmarks, and a program for the demo's files.
add_library(korvane_soundgen STATIC ${CMAKE_CURRENT_LIST_DIR}/sound_gen.cpp)
target_include_directories(korvane_soundgen PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(korvane_soundgen PUBLIC PkgConfig::VORBISENC PkgConfig::VORBISFILE)
add_executable(korvane-soundgen ${CMAKE_CURRENT_LIST_DIR}/korvane_soundgen.cpp)
target_link_libraries(korvane-soundgen PRIVATE korvane_soundgen)
set_target_properties(korvane-soundgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
