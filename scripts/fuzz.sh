#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds each, starting
# from the seeds in fuzz/corpus/<target>/ (made by our tools when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-20}
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  work=$(mktemp -d)
  [ -d "fuzz/corpus/${name#fuzz_}" ] && cp -r "fuzz/corpus/${name#fuzz_}/." "$work/"
  echo "fuzzing $name for ${seconds}s"
  "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$work" 2>"$work.log" || {
    tail -50 "$work.log"; echo "$name found a fault"; exit 1; }
  rm -rf "$work" "$work.log"
done
