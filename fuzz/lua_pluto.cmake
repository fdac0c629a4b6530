korvane_fuzz_target(lua_pluto ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_lua_pluto.cpp korvane_lua)
