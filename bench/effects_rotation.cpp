// The layer rotation on a 1920 x 1080 picture, one thread: 30 degrees in
// both modes and the exact quarter turn, beside pixman's transform of the
// same buffer (bilinear filter, no repeat) into a buffer of the same size.
// Items are destination pixels, so the rates compare directly. Part of the
// effects program (bench/effects.cpp holds its main).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "layers/layer_operations.h"

#ifdef VANTIR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t W = 1920;
constexpr int32_t H = 1080;

std::vector<uint32_t>& Source() {
  static std::vector<uint32_t> pixels = [] {
    std::vector<uint32_t> p(static_cast<size_t>(W) * H);
    std::mt19937 g(3);
    for (uint32_t& v : p) v = g() | 0xff000000u;
    return p;
  }();
  return pixels;
}

std::vector<uint32_t>& Destination() {
  static std::vector<uint32_t> pixels(static_cast<size_t>(W) * H);
  return pixels;
}

void BM_RotateLayer(benchmark::State& state) {
  const auto t = static_cast<int32_t>(state.range(0));
  const auto mode = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    vt::RotatePixels(reinterpret_cast<uint8_t*>(Destination().data()),
                     reinterpret_cast<const uint8_t*>(Source().data()), W, H, t, mode);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_RotateLayer)
    ->ArgNames({"angle", "mode"})
    ->Args({30, vt::ROTATE_FILL_UNCOVERED})
    ->Args({30, vt::ROTATE_COVERED_ONLY})
    ->Args({90, vt::ROTATE_FILL_UNCOVERED})
    ->Unit(benchmark::kMillisecond);

#ifdef VANTIR_HAVE_PIXMAN
void BM_PixmanRotate(benchmark::State& state) {
  const double r = static_cast<double>(state.range(0)) * 3.1415926535 / 180.0;
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, Source().data(), W * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, Destination().data(), W * 4);
  // About the picture's centre, destination to source.
  pixman_f_transform_t f;
  pixman_f_transform_init_translate(&f, -W / 2, -H / 2);
  pixman_f_transform_rotate(&f, nullptr, std::cos(r), std::sin(r));
  pixman_f_transform_translate(&f, nullptr, W / 2, H / 2);
  pixman_transform_t t;
  pixman_transform_from_pixman_f_transform(&t, &f);
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_PixmanRotate)->ArgName("angle")->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
