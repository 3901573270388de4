// The compositor on a full-HD scene: eight full-screen layers with alpha
// over the screen, recomposed from scratch, and a 600 x 40 dirty rectangle
// (a typewriter line) over the same scene, each on one and on four workers.
// pixman's OVER composites the same eight layers (a8r8g8b8 onto a8r8g8b8)
// in the same binary as a yardstick; its arithmetic differs (premultiplied,
// rounded), so only the rates compare. A summary prints both workloads on
// one and four workers, four workers against one, and pixman's time; run
// it with repetitions (--benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true) on a shared machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_scene.h"
#include "bench/summary_reporter.h"
#include "common/window_record.h"
#include "layers/compositor.h"
#include "layers/layer_record.h"
#include "pixels/blend.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "pixels/worker_pool.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "shell/tree_roots.h"
#include "tools/image_writer.h"

#if VANTIR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace vt;

constexpr int32_t W = 1920;
constexpr int32_t H = 1080;
constexpr int LAYERS = 8;
// The typewriter line.
constexpr int32_t LINE_X = 200, LINE_Y = 900, LINE_W = 600, LINE_H = 40;

std::vector<LayerRecord*> g_layers;

// The engine with a 1920 x 1080 screen and eight full-screen layers with
// alpha; made once.
void MakeScene() {
  static bool made = false;
  if (made) return;
  made = true;
  bench::StartSceneEngine(W, H);
  g_layers = bench::AddFullScreenLayers(W, H, LAYERS);
}

LayerRecord* Screen() { return static_cast<LayerRecord*>(FindNodeByPath(g_layerRoot, "W0", 1)->payload); }

// Marks the rectangle dirty on the screen and composes the window.
void ComposeRect(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  LayerRecord* screen = Screen();
  screen->dirtyRect = {x1, y1, x2, y2};
  screen->dirty = 1;
  screen->dirtyMarkCount = 1;
  screen->needsCompose = 1;
  ComposeWindow(&MainWindow());
  ResetDirtyRects(g_layerRoot->firstChild);
}

void BM_ComposeFullScreen(benchmark::State& state) {
  MakeScene();
  RestartWorkerThreads(static_cast<int32_t>(state.range(0)));
  g_compositorCounts = {};
  for (auto _ : state) ComposeRect(0, 0, W - 1, H - 1);
  state.counters["layers"] =
      static_cast<double>(g_compositorCounts.blendJobs) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * W * H * 4 * LAYERS);
}

void BM_ComposeTypewriterLine(benchmark::State& state) {
  MakeScene();
  RestartWorkerThreads(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) ComposeRect(LINE_X, LINE_Y, LINE_X + LINE_W - 1, LINE_Y + LINE_H - 1);
  StopWorkerThreads();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * LINE_W * LINE_H * 4 * LAYERS);
}

#if VANTIR_HAVE_PIXMAN
// pixman: clear the area, then OVER each layer onto it, as the compositor
// does without a cover.
void RunPixman(benchmark::State& state, int32_t x, int32_t y, int32_t w, int32_t h) {
  MakeScene();
  std::vector<uint32_t> screen(static_cast<size_t>(W) * H);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, screen.data(), W * 4);
  std::vector<pixman_image_t*> layers;
  for (LayerRecord* r : g_layers)
    layers.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, reinterpret_cast<uint32_t*>(r->pixels), W * 4));
  const pixman_color_t clear = {0, 0, 0, 0};
  const pixman_box32_t box = {x, y, x + w, y + h};
  for (auto _ : state) {
    pixman_image_fill_boxes(PIXMAN_OP_SRC, dst, &clear, 1, &box);
    for (pixman_image_t* l : layers) pixman_image_composite32(PIXMAN_OP_OVER, l, nullptr, dst, x, y, 0, 0, x, y, w, h);
  }
  for (pixman_image_t* l : layers) pixman_image_unref(l);
  pixman_image_unref(dst);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w * h * 4 * LAYERS);
}
void BM_PixmanOverFullScreen(benchmark::State& state) { RunPixman(state, 0, 0, W, H); }
void BM_PixmanOverTypewriterLine(benchmark::State& state) { RunPixman(state, LINE_X, LINE_Y, LINE_W, LINE_H); }
BENCHMARK(BM_PixmanOverFullScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixmanOverTypewriterLine)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

// The argument is the number of workers.
BENCHMARK(BM_ComposeFullScreen)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComposeTypewriterLine)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PrintSummary(const bench::SummaryReporter& r) {
  const auto get = [&](const std::string& name) {
    const auto it = r.times.find(name);
    return it == r.times.end() ? 0.0 : it->second;
  };
  std::printf("\n| workload | 1 worker | 4 workers | 4 / 1 | pixman |\n|---|---|---|---|---|\n");
  const auto row = [&](const char* label, const std::string& ours, const std::string& pixman, const char* unit) {
    const double one = get(ours + "/1/real_time");
    const double four = get(ours + "/4/real_time");
    std::printf("| %s | %.2f %s | %.2f %s | %.2f | %.2f %s |\n", label, one, unit, four, unit,
                one > 0 ? four / one : 0.0, get(pixman + "/real_time"), unit);
  };
  row("8 layers 1920 x 1080", "BM_ComposeFullScreen", "BM_PixmanOverFullScreen", "ms");
  row("600 x 40 over 8 layers", "BM_ComposeTypewriterLine", "BM_PixmanOverTypewriterLine", "us");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  StopWorkerThreads();
  return 0;
}
