#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while each (seconds, default
# 60), as many at once as there are processors (or the number given third),
# starting from the seeds in fuzz/corpus/<target>/ (made by our tools when
# missing). A target that finds a fault shows the end of its log, and the
# script fails once all have run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${3:-$(nproc)}

fuzz_one() {
  local bin=$1 seconds=$2
  local name work
  name=$(basename "$bin")
  work=$(mktemp -d)
  # Crash, leak, timeout and slow inputs land in the build folder, never in
  # the folder the script was started from.
  local artifacts="$build/fuzz-artifacts/$name/"
  mkdir -p "$artifacts"
  [ -d "fuzz/corpus/${name#fuzz_}" ] && cp -r "fuzz/corpus/${name#fuzz_}/." "$work/"
  echo "fuzzing $name for ${seconds}s"
  if ! "$bin" -artifact_prefix="$artifacts" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$work" 2>"$work.log"; then
    tail -50 "$work.log"
    echo "$name found a fault (its input is in $artifacts)"
    return 1
  fi
  rm -rf "$work" "$work.log"
}
export -f fuzz_one
export build

targets=()
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] && targets+=("$bin")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz"; exit 1; }
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1" "$2"' _ {} "$seconds" || {
  echo "fuzzing found a fault"
  exit 1
}
