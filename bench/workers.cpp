// The worker pool: the cost of the handshake (1000 jobs of a type no worker
// knows, on every worker) and a 1280 x 720 alpha blend (job 103) on 1, 2 and
// 4 workers; a summary prints the blend's speed-up over one worker. With one
// worker the submitting thread runs the job itself: that handshake is the
// call alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/system_facts.h"
#include "layers/compositor.h"
#include "layers/layer_record.h"
#include "pixels/blend.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "pixels/worker_pool.h"

namespace vt {
namespace {

// One blend iteration covers 1280 x 720 = 921,600 pixels, the item count reported for it.
constexpr int32_t WIDTH = 1280;
constexpr int32_t HEIGHT = 720;
// Jobs per handshake iteration, so its rate is jobs per second.
constexpr int JOBS = 1000;

struct Layer {
  // Four bytes per pixel, with one spare row and four spare bytes beyond the 1280 x 720 area. The
  // seeded generator gives every run the same bytes.
  Layer(uint32_t seed) : pixels(static_cast<size_t>(WIDTH) * 4 * (HEIGHT + 1) + 4) {
    std::mt19937 rng(seed);
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng());
    record.width = WIDTH;
    record.height = HEIGHT;
    record.pixels = pixels.data();
    record.opacity = 256;
    record.softness = 256;
    record.blendMode = BLEND_NORMAL;
    record.hasAlpha = 1;
  }
  std::vector<uint8_t> pixels;
  LayerRecord record{};
};

void Handshake(benchmark::State& state) {
  // state.range(0) is the worker count from Arg: 1, 2 or 4.
  if (RestartWorkerThreads(static_cast<int32_t>(state.range(0))) != 0) {
    state.SkipWithError("workers did not start");
    return;
  }
  WorkerJob job{};
  job.type = 0;  // no worker knows it
  for (auto _ : state) {
    for (int i = 0; i < JOBS; ++i) SubmitWorkerJob(job, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * JOBS);
  // Each run stops its pool, so the next Arg starts a fresh one.
  StopWorkerThreads();
}

void AlphaBlend720p(benchmark::State& state) {
  if (RestartWorkerThreads(static_cast<int32_t>(state.range(0))) != 0) {
    state.SkipWithError("workers did not start");
    return;
  }
  // Static, so it is built once and shared by all three worker counts. The destination therefore
  // holds every earlier blend's result, not its seeded bytes.
  static Layer destination(1);
  static Layer source(2);
  for (auto _ : state) {
    // The rectangle is the whole layer. The call gets 0 and HEIGHT where the handshake passes 0
    // and 0.
    SubmitWorkerJob(
        BlendJob(JOB_BLEND_ALPHA, &destination.record, &source.record, nullptr, {0, 0, 0, 0, WIDTH, HEIGHT}), 0,
        HEIGHT);
    benchmark::DoNotOptimize(destination.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
  StopWorkerThreads();
}

// Keeps each run's rate by name for the summary.
class Recorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rate;  // items per second, the best repetition
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregates such as mean and median are skipped. Names end in /real_time because of
      // UseRealTime.
      if (run.run_type != Run::RT_Iteration) continue;
      auto it = run.counters.find("items_per_second");
      if (it == run.counters.end()) continue;
      // A new name starts at 0.0, so the first repetition always becomes the best.
      double& best = rate[run.run_name.str()];
      best = std::max(best, it->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintSummary(const Recorder& r) {
  const auto get = [&](const std::string& name) {
    auto it = r.rate.find(name);
    return it == r.rate.end() ? 0.0 : it->second;
  };
  std::printf("\nworkers  handshake us/job  blend 103 1280x720 ms  speed-up\n");
  // The one-worker blend rate is the base of the speed-up column. A missing run reads as 0 and
  // prints 0.
  const double one = get("AlphaBlend720p/1/real_time");
  for (int n : {1, 2, 4}) {
    const double handshake = get("Handshake/" + std::to_string(n) + "/real_time");
    const double blend = get("AlphaBlend720p/" + std::to_string(n) + "/real_time");
    // Rates become times: 500,000 jobs/s prints 2.00 us/job, and 921,600,000 pixels/s prints 1e3 *
    // 921600 / 921600000 = 1.000 ms. A blend rate twice the one-worker rate prints 2.00.
    std::printf("%7d  %16.2f  %21.3f  %8.2f\n", n, handshake > 0 ? 1e6 / handshake : 0.0,
                blend > 0 ? 1e3 * WIDTH * HEIGHT / blend : 0.0, one > 0 ? blend / one : 0.0);
  }
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
  using namespace vt;
  InstallPixelOps();
  BuildBlendTables();
  benchmark::RegisterBenchmark("Handshake", Handshake)
      ->Arg(1)
      ->Arg(2)
      ->Arg(4)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("AlphaBlend720p", AlphaBlend720p)
      ->Arg(1)
      ->Arg(2)
      ->Arg(4)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  PrintSummary(recorder);
  benchmark::Shutdown();
  return 0;
}
