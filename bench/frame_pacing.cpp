// The frame pacer on the real clock: 600 frames at 60 frames a second, idle
// or with some work in each frame. Reports the spread of the frame start
// times: the intervals between starts (mean, standard deviation, smallest,
// largest) and how far each start lies from the ideal start (first start +
// n x 1000/60 ms), in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/core/backend.h"
#include "shell/main_loop.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int FRAMES = 600;

void Spin(std::chrono::microseconds work) {
  const Clock::time_point end = Clock::now() + work;
  while (Clock::now() < end) {
  }
}

void BM_FramePacing(benchmark::State& state) {
  plat::SelectBackend(plat::Backend::REAL);
  const std::chrono::microseconds work(state.range(0));
  std::vector<double> starts;
  for (auto _ : state) {
    vt::ResetMainLoop();
    vt::ResetFrameReference();
    starts.clear();
    for (int i = 0; i < FRAMES; ++i) {
      vt::PaceFrame();
      starts.push_back(std::chrono::duration<double, std::micro>(Clock::now().time_since_epoch()).count());
      Spin(work);
    }
  }
  std::vector<double> intervals;
  for (size_t i = 1; i < starts.size(); ++i) intervals.push_back(starts[i] - starts[i - 1]);
  double mean = 0;
  for (double d : intervals) mean += d;
  mean /= static_cast<double>(intervals.size());
  double var = 0;
  for (double d : intervals) var += (d - mean) * (d - mean);
  var /= static_cast<double>(intervals.size());
  double worstDrift = 0;
  for (size_t i = 0; i < starts.size(); ++i) {
    const double ideal = starts[0] + static_cast<double>(i) * 1e6 / 60.0;
    worstDrift = std::max(worstDrift, std::fabs(starts[i] - ideal));
  }
  state.counters["interval_mean_us"] = mean;
  state.counters["interval_stddev_us"] = std::sqrt(var);
  state.counters["interval_min_us"] = *std::min_element(intervals.begin(), intervals.end());
  state.counters["interval_max_us"] = *std::max_element(intervals.begin(), intervals.end());
  state.counters["start_drift_max_us"] = worstDrift;
  state.counters["total_ms"] = (starts.back() - starts.front()) / 1000.0;
}
// Idle frames, and frames that work 5 ms and 12 ms of their 16.7.
BENCHMARK(BM_FramePacing)->Arg(0)->Arg(5000)->Arg(12000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
