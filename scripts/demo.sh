#!/usr/bin/env bash
# Installs what is missing, builds the engine and runs it on the bundled sample
# story (demo/). Extra arguments go to the engine (e.g. --headless).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target korvane korvane-tool
"$build/korvane" "$root/demo" "$@"
