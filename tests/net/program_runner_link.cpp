// The child-process runner of the end-to-end tests, for the inspector test.
#include "e2e/program_runner.cpp"
