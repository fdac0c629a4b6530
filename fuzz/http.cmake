korvane_fuzz_target(http_response ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_http_response.cpp korvane_net)
korvane_fuzz_target(debug_request ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_debug_request.cpp korvane_net)
