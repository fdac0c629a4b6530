#!/usr/bin/env bash
# Fuzzes one target with libFuzzer for a while: scripts/fuzz.sh TARGET SECONDS
# (TARGET is a name given to korvane_fuzz_target in fuzz/*.cmake, such as
# "parser"; "all" runs every
# target one after another). Builds with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz. New inputs go to
# build/fuzz/corpus/TARGET (seeded from fuzz/corpus/TARGET, which stays as it
# is); crashes, leaks and time-outs go to build/fuzz/findings/TARGET. The last
# line of each run says how many inputs were executed and what was found.
# Exit status: 0 when nothing was found, 1 when a target found something.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS   (TARGET: a fuzz target name, or all)" >&2
  exit 2
fi
target="$1"
seconds="$2"

bash "$root/scripts/setup.sh"
build="$root/build/fuzz"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_LIBFUZZER=ON -DKORVANE_SANITIZE=ON -DKORVANE_BUILD_BENCH=OFF >/dev/null
fi

# The targets the fuzz lists declare, in file order.
mapfile -t known < <(sed -n 's/^korvane_fuzz_target(\([a-z_0-9]*\).*/\1/p' "$root"/fuzz/*.cmake)
targets=()
if [ "$target" = all ]; then
  targets=("${known[@]}")
else
  if ! printf '%s\n' "${known[@]}" | grep -qx -- "$target"; then
    echo "fuzz: no target \"$target\" (known: ${known[*]})" >&2
    exit 2
  fi
  targets+=("$target")
fi

status=0
for name in "${targets[@]}"; do
  cmake --build "$build" --target "fuzz_$name" >/dev/null
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  log="$build/findings/$name.log"
  # -rss_limit_mb: the engine's own limits keep real inputs far below it.
  set +e
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1
  set -e
  executed="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  # Crashes, leaks, time-outs and memory blow-ups are findings; slow units
  # (inputs that took longer than libFuzzer's report threshold) are listed
  # beside them for a look.
  found="$(find "$findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)"
  slow="$(find "$findings" -type f -name 'slow-unit-*' | wc -l)"
  echo "fuzz $name: ${seconds} s, ${executed:-?} executions, $found findings, $slow slow inputs (log: $log)"
  [ "$found" -eq 0 ] || status=1
done
exit "$status"
