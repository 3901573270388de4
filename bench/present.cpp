// The presenter's scaling: a 1280 x 720 frame scaled bilinearly to 1920 x
// 1080 by ScaleBilinear (one thread) and ScaleBilinearThreaded on 1 and 4
// workers, beside pixman's bilinear scale of the same buffer into a buffer
// of the same size (a8r8g8b8, PIXMAN_FILTER_BILINEAR, SRC); and the whole
// PresentFrame of a maximised window (scale and blit into the canvas).
// Every case sets SetItemsProcessed to the output pixels, so the rates
// compare directly; main prints ours against pixman's. Headless blits record
// no hash of the canvas unless one is asked for, so the presenter is
// measured alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#ifdef VANTIR_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "common/screen_state.h"
#include "common/window_record.h"
#include "layers/layer_record.h"
#include "pixels/scalers.h"
#include "pixels/worker_pool.h"
#include "platform/core/backend.h"
#include "platform/desktop/windows.h"
#include "render/presentation.h"
#include "script/object_tree.h"

namespace {

constexpr int32_t SRC_W = 1280;
constexpr int32_t SRC_H = 720;
constexpr int32_t DST_W = 1920;
constexpr int32_t DST_H = 1080;

// The source with its spare row and pixel, seeded noise.
std::vector<uint32_t>& Source() {
  static std::vector<uint32_t> pixels = [] {
    std::vector<uint32_t> p(static_cast<size_t>(SRC_W) * (SRC_H + 1) + 1, 0);
    std::mt19937 random(1105);
    for (size_t i = 0; i < static_cast<size_t>(SRC_W) * SRC_H; ++i) p[i] = random() | 0xFF000000u;
    return p;
  }();
  return pixels;
}

std::vector<uint32_t>& Destination() {
  static std::vector<uint32_t> pixels(static_cast<size_t>(DST_W) * DST_H + DST_W + 1);
  return pixels;
}

void Workers(int32_t count) {
  if (vt::RunningWorkerCount() != count) vt::RestartWorkerThreads(count);
}

void BM_ScaleBilinear(benchmark::State& state) {
  Workers(1);
  auto* src = reinterpret_cast<const uint8_t*>(Source().data());
  auto* dst = reinterpret_cast<uint8_t*>(Destination().data());
  for (auto _ : state) {
    vt::ScaleBilinear(dst, src, 0, 0, (SRC_W - 1) * 100, (SRC_H - 1) * 100, SRC_W, SRC_H, DST_W * 100, DST_H * 100);
    benchmark::DoNotOptimize(dst);
  }
  state.SetItemsProcessed(state.iterations() * DST_W * DST_H);
}
BENCHMARK(BM_ScaleBilinear)->Unit(benchmark::kMillisecond);

void BM_ScaleBilinearThreaded(benchmark::State& state) {
  Workers(static_cast<int32_t>(state.range(0)));
  auto* src = reinterpret_cast<const uint8_t*>(Source().data());
  auto* dst = reinterpret_cast<uint8_t*>(Destination().data());
  for (auto _ : state) {
    vt::ScaleBilinearThreaded(dst, src, 0, 0, (SRC_W - 1) * 100, (SRC_H - 1) * 100, SRC_W, SRC_H, DST_W * 100,
                              DST_H * 100);
    benchmark::DoNotOptimize(dst);
  }
  state.SetItemsProcessed(state.iterations() * DST_W * DST_H);
}
BENCHMARK(BM_ScaleBilinearThreaded)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScaleNearestThreaded(benchmark::State& state) {
  Workers(static_cast<int32_t>(state.range(0)));
  auto* src = reinterpret_cast<const uint8_t*>(Source().data());
  auto* dst = reinterpret_cast<uint8_t*>(Destination().data());
  for (auto _ : state) {
    vt::ScaleNearestThreaded(dst, src, 0, 0, SRC_W - 1, SRC_H - 1, SRC_W, SRC_H, DST_W, DST_H);
    benchmark::DoNotOptimize(dst);
  }
  state.SetItemsProcessed(state.iterations() * DST_W * DST_H);
}
BENCHMARK(BM_ScaleNearestThreaded)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// A maximised window: the scale and the blit into its canvas.
void BM_PresentFrameMaximised(benchmark::State& state) {
  Workers(static_cast<int32_t>(state.range(0)));
  plat::SelectBackend(plat::Backend::HEADLESS);
  static vt::LayerRecord layer{};
  static vt::ObjectNode node{};
  layer.width = SRC_W;
  layer.height = SRC_H;
  layer.visible = 1;
  layer.pixels = reinterpret_cast<uint8_t*>(Source().data());
  layer.updateRect = {0, 0, SRC_W - 1, SRC_H - 1};
  node.payload = &layer;
  vt::WindowRecord& w = vt::MainWindow();
  plat::WindowCreateParams params;
  params.clientWidth = DST_W;
  params.clientHeight = DST_H;
  if (w.handle == 0) w.handle = plat::CreateWindow(params);
  vt::g_maximized = 1;
  vt::g_clientWidth = vt::g_drawnWidth = DST_W;
  vt::g_clientHeight = vt::g_drawnHeight = DST_H;
  vt::ResizeFrameBuffer();
  for (auto _ : state) vt::PresentFrame(&w, &node);
  state.SetItemsProcessed(state.iterations() * DST_W * DST_H);
}
BENCHMARK(BM_PresentFrameMaximised)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VANTIR_HAVE_PIXMAN
void BM_PixmanBilinear(benchmark::State& state) {
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, SRC_W, SRC_H, Source().data(), SRC_W * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, DST_W, DST_H, Destination().data(), DST_W * 4);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(SRC_W) / DST_W),
                              pixman_double_to_fixed(static_cast<double>(SRC_H) / DST_H));
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, DST_W, DST_H);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * DST_W * DST_H);
}
BENCHMARK(BM_PixmanBilinear)->Unit(benchmark::kMillisecond);
#endif

// Keeps each benchmark's rate for the summary.
class Summary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) rates[r.benchmark_name()] = it->second.value;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Summary summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  vt::StopWorkerThreads();
  const auto pixman = summary.rates.find("BM_PixmanBilinear");
  if (pixman == summary.rates.end() || pixman->second <= 0) return 0;
  std::printf("\nbilinear 1280x720 -> 1920x1080, ours against pixman (higher is faster):\n");
  for (const auto& [name, rate] : summary.rates) {
    if (name.find("Bilinear") == std::string::npos || name == "BM_PixmanBilinear") continue;
    std::printf("  %-40s %5.2fx\n", name.c_str(), rate / pixman->second);
  }
  return 0;
}
