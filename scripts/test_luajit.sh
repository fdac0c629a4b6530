#!/usr/bin/env bash
# The second, cheaper configuration: the Lua host on LuaJIT 2.1 instead of
# Lua 5.1. Builds only what the Lua tests need (no sanitizers, no
# benchmarks) and runs the Lua unit tests and the Lua end-to-end tests.
# The whole test run on LuaJIT: build every target here and run `ctest`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"

build="$root/build/luajit"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_LUAJIT=ON \
  -DKORVANE_WERROR=ON -DKORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target korvane korvane-tool korvane_tests_lua korvane_tests_e2e \
  fuzz_lua_pluto
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600 -R '^(CLuaFixture|CPlutoTest|LuaHost)\.|^fuzz_replay_lua_pluto$'
