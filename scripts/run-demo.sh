#!/usr/bin/env bash
# Sets up a fresh machine, builds vantir and the demo game (packed by our
# tools into build/demo/data.vpf), and runs the demo:
#   build/vantir --game build/demo
# Set VANTIR_HEADLESS=1 to run without a display: the message boxes then go
# to standard error and the frames run on a virtual clock.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vantir demo
exec build/vantir --game build/demo "$@"
