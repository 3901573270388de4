#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs them all, or those named (effects:
# the image effects and the rotation beside pixman). Each program runs its
# reference library itself and prints its own summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTIR_BENCH=ON -DVANTIR_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)"
for bin in build-bench/bench/bench_*; do
  name=$(basename "$bin")
  if [ $# -gt 0 ] && [[ ! " $* " == *" ${name#bench_} "* ]]; then continue; fi
  echo "== $name"
  "$bin" --benchmark_min_time=0.2
done
