#!/usr/bin/env bash
# Sets up a fresh machine, builds vantir and the demo game, and runs the demo.
# Set VANTIR_HEADLESS=1 to run without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vantir
exec build/vantir "$@"
