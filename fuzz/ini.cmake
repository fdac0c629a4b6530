korvane_fuzz_target(ini ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ini.cpp korvane_app)
