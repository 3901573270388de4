#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs them all, or those named (effects:
# the image effects and the rotation beside pixman). With
# script_loop, the same loop also runs in Lua 5.4 as the reference, and the
# ratio of the two speeds is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTIR_BENCH=ON -DVANTIR_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)"
for bin in build-bench/bench/bench_*; do
  name=$(basename "$bin")
  if [ $# -gt 0 ] && [[ ! " $* " == *" ${name#bench_} "* ]]; then continue; fi
  echo "== $name"
  if [ "$name" = bench_script_loop ]; then
    json=$(mktemp)
    "$bin" --benchmark_min_time=0.2 --benchmark_out="$json" --benchmark_out_format=json
    ours=$(grep -o '"rounds/s": [0-9.e+]*' "$json" | head -n 1 | awk '{print $2}')
    rm -f "$json"
    lua=$(lua5.4 bench/script_loop.lua | awk '{print $2}')
    awk -v ours="$ours" -v lua="$lua" 'BEGIN {
      printf "script loop: %.2fM rounds/s compiled script, %.2fM rounds/s Lua 5.4; Lua / script = %.2f\n",
        ours / 1e6, lua / 1e6, lua / ours }'
  else
    "$bin" --benchmark_min_time=0.2
  fi
done
