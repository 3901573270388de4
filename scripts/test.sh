#!/usr/bin/env bash
# Sets up a fresh machine, builds vantir and runs every test: the normal
# build, the tools, the include and layout checks, every benchmark once (that it runs),
# the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded frames and
# the sound thread and the worker pool under ThreadSanitizer, the demo in a
# real window on a virtual X server (a ctest test), and a minute of fuzzing per target.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

bash scripts/deps.sh
bash scripts/check-includes.sh
bash scripts/format-check.sh

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIR_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")
echo "== every benchmark runs its cases"
bash scripts/bench-smoke.sh build

echo "== sanitizers (address, undefined)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTIR_SANITIZE=ON -DVANTIR_WITH_SDL=OFF \
  -DCMAKE_CXX_FLAGS="-O1" >/dev/null
cmake --build build-asan -j "$jobs"
# Leak detection off: Mesa unloads its driver (at eglTerminate) while the
# driver's globals still hold memory, which then reads as leaked. The
# ctest media_sound_leaks turns it on for itself.
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs")

echo "== thread sanitizer (frames, input and the pause gate on the script thread, shutdown, the sound thread, the worker pool, the compositor, movies)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTIR_TSAN=ON -DVANTIR_WITH_SDL=OFF \
  -DCMAKE_CXX_FLAGS="-O1" >/dev/null
cmake --build build-tsan -j "$jobs" --target vantir tests_shell tests_media tests_layers tests_render tests_platform
VANTIR_HEADLESS=1 VANTIR_BUILD_DIR="$root/build-tsan" TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/tests_shell \
  --gtest_filter='FrameTest.*:RunningGameTest.*:ScriptThreadGateTest.*:ShutdownTest.*:InputScriptGameTest.*:InputPollTest.*:MovieGameTest.ThreadedFramesPlayThroughTheMainThread'
# The compositor's blends on four workers.
VANTIR_HEADLESS=1 TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/tests_layers \
  --gtest_filter='CompositorTest.*:CompositorCaseTest.*'
# The sound thread beside producers on the script thread and the headless
# mixer on a thread of its own; Ogg halves handed over from the decode worker;
# loads and starts whose work runs outside the engine lock.
VANTIR_HEADLESS=1 TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/tests_media \
  --gtest_filter='SoundStartTest.*:SoundThreadsTest.*:SoundCommandsTest.*:SoundRefillTest.*:SoundCommandWorkTest.*'
# The platform's events, threads and virtual clock; the worker pool: every
# job on one to four workers, two submitters at once, start failures and
# shutdown; the resamplers' bands and VCG parts inflated on one to four
# workers (small images; the 8192 x 8192 picture left out).
VANTIR_HEADLESS=1 TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/tests_platform --gtest_filter='ThreadsTest.*:MoviePlayerTest.*:PlatformTest.VirtualClock*'
VANTIR_HEADLESS=1 TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/tests_layers \
  --gtest_filter='WorkerPoolTest.*:ResampleTest.*:VcgTest.*:-VcgTest.LargestPictureLoads'
VANTIR_HEADLESS=1 TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/tests_render --gtest_filter='ScalerTest.*:PresentationTest.*'

if ls fuzz/*.cpp >/dev/null 2>&1; then
  echo "== fuzz (a minute per target, as many at once as there are processors)"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIR_FUZZ=ON -DVANTIR_TESTS=OFF \
    -DVANTIR_WITH_SDL=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j "$jobs"
  bash scripts/fuzz.sh build-fuzz 60
fi
echo "== all tests passed"
