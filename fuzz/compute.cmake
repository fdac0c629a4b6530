# The expression evaluator and the dollar-sign attribute evaluation on arbitrary bytes.
korvane_fuzz_target(compute ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_compute.cpp korvane_engine)
