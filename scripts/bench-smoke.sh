#!/usr/bin/env bash
# Runs every benchmark once, as briefly as the library allows, and fails if
# one cannot run its case ("ERROR OCCURRED": a set-up that no longer loads,
# an engine left unwired). The figures themselves are not checked here.
set -uo pipefail
build=${1:-build}
failed=0
for program in "$build"/bench/bench_*; do
  [ -x "$program" ] || continue
  if ! output=$(VANTIR_HEADLESS=1 "$program" --benchmark_min_time=0.001 2>&1); then
    echo "$program: exit status $?"; failed=1
  fi
  if grep -q 'ERROR OCCURRED' <<<"$output"; then
    echo "$program:"; grep 'ERROR OCCURRED' <<<"$output"; failed=1
  fi
done
exit "$failed"
