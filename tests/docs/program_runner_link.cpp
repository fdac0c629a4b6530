// The end-to-end tests' program runner, shared with this suite.
#include "e2e/program_runner.cpp"
