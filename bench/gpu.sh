#!/usr/bin/env bash
# Runs bench_gpu on the current display, or on an Xvfb server with Mesa when
# there is none: bench/gpu.sh [BENCH_GPU] [benchmark options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/bench/bench/bench_gpu}"
shift || true
if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@"
