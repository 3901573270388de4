// Speed of the layer resize, each mode on two workloads: 1280 x 720 up to
// 1920 x 1080 and 1920 x 1080 down to 640 x 360, on one and on four
// workers, through ResizeLayerRegion into a second layer of the new size
// (its buffer is kept, so no allocation is timed). Mode 21 runs on both of
// its paths: the worker jobs (with the processor's SSE allowed) and the
// single-thread scaler. pixman scales the same buffers with PIXMAN_OP_SRC
// and a scale transform, nearest and bilinear, beside ours in the same
// binary; a summary prints milliseconds per resize, the four-worker
// speed-up, and ours against pixman's on one worker.
#include "layers/resample.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/engine_settings.h"
#include "common/system_facts.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/cpu_features.h"
#include "pixels/pixel_ops.h"
#include "pixels/worker_pool.h"
#include "script/object_tree.h"
#ifdef VANTIR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace vt;

// One resize case, named in the second part of every benchmark name: "up" scales by 1.5 on each
// axis (1280 → 1920, 720 → 1080), "down" divides by 3 (1920 → 640, 1080 → 360).
struct Workload {
  const char* name;
  int srcW, srcH, dstW, dstH;
};
const Workload WORKLOADS[] = {{"up", 1280, 720, 1920, 1080}, {"down", 1920, 1080, 640, 360}};

// RunOurs copies bilinearJobs into g_engineSettings.sseKernels for every method, so each mode but
// "bilinear-single" runs with the setting at 1.
struct Method {
  const char* name;
  int32_t mode;
  bool bilinearJobs;  // mode 21: the worker jobs (else the single-thread scaler)
};
// Both bilinear entries share RESIZE_BILINEAR, so PrintSummary sets each of them beside the same
// pixman bilinear time.
const Method METHODS[] = {{"nearest", RESIZE_NEAREST, true},           {"bilinear-jobs", RESIZE_BILINEAR, true},
                          {"bilinear-single", RESIZE_BILINEAR, false}, {"bicubic", RESIZE_BICUBIC, true},
                          {"supersample", RESIZE_SUPERSAMPLE, true},   {"lanczos", RESIZE_LANCZOS, true}};

// A node with a record holding a w x h picture (random, or zero).
ObjectNode* MakeLayer(int w, int h, bool random) {
  // The node is made with new, and RunOurs releases its record and deletes it after timing.
  auto* node = new ObjectNode{};
  LayerRecord* r = AttachNewLayerRecord(node);
  uint8_t* pixels = AllocImageBuffer(nullptr, w, h, "bench");
  // The target of a resize is made with random false, so it starts all zero.
  std::memset(pixels, 0, static_cast<size_t>(w) * h * 4);
  if (random) {
    // The fixed seed gives every source the same sequence of values, the same one RunPixman draws
    // from.
    std::mt19937 rng(42);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
      const uint32_t v = rng();
      std::memcpy(pixels + i * 4, &v, 4);
    }
  }
  SetLayerImage(r, pixels, w, h, 1);
  return node;
}

void SetWorkers(int count) {
  // Aborts rather than time a run on a pool of the wrong size.
  if (RestartWorkerThreads(count) != 0) std::abort();
}

void RunOurs(benchmark::State& state, const Workload* w, const Method* m, int workers) {
  // Both layers are built before the timed loop, so only the resize is measured and the target's
  // buffer is reused by every iteration.
  SetWorkers(workers);
  g_engineSettings.sseKernels = m->bilinearJobs ? 1 : 0;
  ObjectNode* source = MakeLayer(w->srcW, w->srcH, true);
  ObjectNode* target = MakeLayer(w->dstW, w->dstH, false);
  for (auto _ : state) {
    // Coordinates are in hundredths of a pixel: for "up" the source spans 0..127900 by 0..71900,
    // the last pixel's position, and the output is 192000 by 108000.
    if (ResizeLayerRegion(source, target, 0, 0, (w->srcW - 1) * 100, (w->srcH - 1) * 100, w->dstW * 100, w->dstH * 100,
                          1, m->mode) != 0)
      state.SkipWithError("resize failed");
    benchmark::DoNotOptimize(static_cast<LayerRecord*>(target->payload)->pixels);
  }
  // Counts output pixels, so both workloads and pixman's rows report comparable rates.
  state.SetItemsProcessed(state.iterations() * w->dstW * w->dstH);
  for (ObjectNode* n : {source, target}) {
    ReleaseLayerRecord(static_cast<LayerRecord*>(n->payload));
    delete n;
  }
  // Puts the setting back to 1 whatever the method set, so code run afterwards sees its usual
  // value.
  g_engineSettings.sseKernels = 1;
}

#ifdef VANTIR_HAVE_PIXMAN
// Runs on the calling thread alone; it is registered with a worker count of 1.
void RunPixman(benchmark::State& state, const Workload* w, pixman_filter_t filter) {
  std::vector<uint32_t> src(static_cast<size_t>(w->srcW) * w->srcH), dst(static_cast<size_t>(w->dstW) * w->dstH);
  std::mt19937 rng(42);
  for (uint32_t& v : src) v = rng();
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, w->srcW, w->srcH, src.data(), w->srcW * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, w->dstW, w->dstH, dst.data(), w->dstW * 4);
  pixman_transform_t t;
  // pixman's transform maps destination to source, so the factor is source over destination: 1280
  // / 1920 ≈ 0.667 for "up", 1920 / 640 = 3 for "down".
  pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(w->srcW) / w->dstW),
                              pixman_double_to_fixed(static_cast<double>(w->srcH) / w->dstH));
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, filter, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, w->dstW, w->dstH);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * w->dstW * w->dstH);
  // The images wrap the vectors' memory, so they are released here while both vectors are still
  // alive.
  pixman_image_unref(s);
  pixman_image_unref(d);
}
#endif

// Gives names such as "ours/up/bilinear-jobs/4"; PrintSummary rebuilds the same strings to look
// results up, so both must keep this form.
std::string Name(const char* who, const Workload& w, const char* method, int workers) {
  return std::string(who) + "/" + w.name + "/" + method + "/" + std::to_string(workers);
}

// Keeps each run's time per resize (ms, the best repetition) by name.
class Recorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Skips aggregate rows such as mean and median, failed runs and runs with no iterations, so
      // only plain repetitions feed the minimum.
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      // Accumulated real time is in seconds: 2.5 s over 500 iterations gives 2.5 × 1000 / 500 = 5
      // ms per resize.
      const double each = run.real_accumulated_time * 1e3 / static_cast<double>(run.iterations);
      auto [it, fresh] = ms.emplace(run.run_name.function_name, each);
      // With repetitions, the first entry is kept and then lowered to the fastest one.
      if (!fresh) it->second = std::min(it->second, each);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintSummary(const Recorder& r) {
  // A name that never ran, such as pixman's without pixman, gives -1, which cell prints as "-".
  auto get = [&](const std::string& name) {
    auto it = r.ms.find(name);
    return it == r.ms.end() ? -1.0 : it->second;
  };
  auto cell = [](double v, const char* format) {
    if (v <= 0) return std::string("-");
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return std::string(buf);
  };
  std::printf("\nms per resize (processors: %u)\n", g_processorCount);
  std::printf("| workload | mode | 1 worker | 4 workers | speed-up | pixman | pixman / ours (1 worker) |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const Workload& w : WORKLOADS) {
    for (const Method& m : METHODS) {
      // Speed-up is one over four: 8 ms on one worker and 2.5 ms on four prints 3.20x; in the last
      // column a value above 1 means ours took less time than pixman.
      const double one = get(Name("ours", w, m.name, 1));
      const double four = get(Name("ours", w, m.name, 4));
      double pixman = -1;
      // Only nearest and bilinear have a pixman counterpart; the other modes keep -1 and show
      // dashes.
      if (m.mode == RESIZE_NEAREST) pixman = get(Name("pixman", w, "nearest", 1));
      if (m.mode == RESIZE_BILINEAR) pixman = get(Name("pixman", w, "bilinear", 1));
      char label[64];
      std::snprintf(label, sizeof label, "%s %dx%d -> %dx%d", w.name, w.srcW, w.srcH, w.dstW, w.dstH);
      std::printf("| %s | %d %s | %s | %s | %s | %s | %s |\n", label, m.mode, m.name, cell(one, "%.3f").c_str(),
                  cell(four, "%.3f").c_str(), cell(one > 0 && four > 0 ? one / four : -1, "%.2fx").c_str(),
                  cell(pixman, "%.3f").c_str(), cell(pixman > 0 && one > 0 ? pixman / one : -1, "%.2f").c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Processor features are detected and pixel routines installed before any benchmark runs.
  DetectCpuFeatures();
  InstallPixelOps();
  const unsigned processors = std::thread::hardware_concurrency();
  // Clamped so the count fits a uint8_t: 512 processors record 255.
  g_processorCount = static_cast<uint8_t>(std::min(processors, 255u));
  for (const Workload& w : WORKLOADS) {
    for (const Method& m : METHODS)
      for (int workers : {1, 4})
        benchmark::RegisterBenchmark(Name("ours", w, m.name, workers).c_str(), RunOurs, &w, &m, workers)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#ifdef VANTIR_HAVE_PIXMAN
    benchmark::RegisterBenchmark(Name("pixman", w, "nearest", 1).c_str(), RunPixman, &w, PIXMAN_FILTER_NEAREST)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(Name("pixman", w, "bilinear", 1).c_str(), RunPixman, &w, PIXMAN_FILTER_BILINEAR)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
  }
  // Called after registration, so filter and repetition flags apply to the benchmarks registered
  // above.
  benchmark::Initialize(&argc, argv);
  // Leftover arguments that the library did not recognise end the program with 1 before anything
  // runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  PrintSummary(recorder);
  benchmark::Shutdown();
  // Workers are stopped only after the summary, once every benchmark has finished.
  StopWorkerThreads();
  return 0;
}
