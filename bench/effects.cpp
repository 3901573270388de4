// Speed of the image effects on a 1920 x 1080 layer with per-pixel alpha,
// one call of ApplyImageEffect per iteration into a second layer (the
// result's allocation included), on the frame thread alone: every effect,
// the blurs and shadows at radius 1, 16 and 256. Beside them, in the same
// binary, a plain two-pass running-sum box blur (integer division per
// channel) on the same picture at the same radii. A summary prints
// megapixels per second as a Markdown table, and each blur against the
// plain one.
//
// The target bench_effects is built from this file and every
// bench/effects_*.cpp; those register their benchmarks with the BENCHMARK
// macros and run from this main.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "layers/image_effects.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/cpu_features.h"
#include "pixels/pixel_ops.h"
#include "script/object_tree.h"

namespace {

using namespace vt;

// Every case and the plain blur work on this one picture size, so each iteration covers 1920 ×
// 1080 = 2,073,600 pixels, the item count set after each loop and the numerator of the summary's
// rate.
constexpr int32_t WIDTH = 1920;
constexpr int32_t HEIGHT = 1080;

// One row of the table: name is the benchmark's registered name and the summary's row label, and
// effect, v, u and fillMode go straight to ApplyImageEffect. For the blurs and shadows, v equals
// the radius named in the -rN suffix.
struct EffectCase {
  const char* name;
  int32_t effect;
  int32_t v;
  int32_t u;
  int32_t fillMode;
};

// main registers these in this order and PrintSummary walks the same array, so the summary rows
// keep this order.
const EffectCase CASES[] = {
    {"brightness", EFFECT_BRIGHTNESS, 200, 0, 0},
    {"threshold", EFFECT_THRESHOLD, 128, 0, 0},
    {"negative", EFFECT_NEGATIVE, 0, 0, 0},
    {"colour-balance", EFFECT_COLOUR_BALANCE, 0xC04080, 0, 0},
    {"saturation-64", EFFECT_SATURATION, 64, 0, 0},
    {"saturation-220", EFFECT_SATURATION, 220, 0, 0},
    {"sepia", EFFECT_SEPIA, 0, 0, 0},
    {"mirror", EFFECT_MIRROR, 0, 0, 0},
    {"flip", EFFECT_FLIP_VERTICAL, 0, 0, 0},
    {"copy", EFFECT_COPY, 0, 0, 0},
    {"fill-colour", EFFECT_FILL, 0x336699, 0, 1},
    {"fill-alpha", EFFECT_FILL, 0x80, 0, 2},
    {"fill-pixel", EFFECT_FILL, 0x70336699, 0, 3},
    {"blur-r1", EFFECT_BLUR, 1, 0, 0},
    {"blur-r16", EFFECT_BLUR, 16, 0, 0},
    {"blur-r256", EFFECT_BLUR, 256, 0, 0},
    {"blur-horizontal-r1", EFFECT_BLUR_HORIZONTAL, 1, 0, 0},
    {"blur-horizontal-r16", EFFECT_BLUR_HORIZONTAL, 16, 0, 0},
    {"blur-horizontal-r256", EFFECT_BLUR_HORIZONTAL, 256, 0, 0},
    {"blur-vertical-r1", EFFECT_BLUR_VERTICAL, 1, 0, 0},
    {"blur-vertical-r16", EFFECT_BLUR_VERTICAL, 16, 0, 0},
    {"blur-vertical-r256", EFFECT_BLUR_VERTICAL, 256, 0, 0},
    {"blur-running-r1", EFFECT_BLUR_RUNNING, 1, 0, 0},
    {"blur-running-r16", EFFECT_BLUR_RUNNING, 16, 0, 0},
    {"blur-running-r256", EFFECT_BLUR_RUNNING, 256, 0, 0},
    {"shadow-r1", EFFECT_SHADOW, 1, 0, 0},
    {"shadow-r16", EFFECT_SHADOW, 16, 0, 0},
    {"shadow-r256", EFFECT_SHADOW, 256, 0, 0},
    {"shadow-running-r1", EFFECT_SHADOW_RUNNING, 1, 0, 0},
    {"shadow-running-r16", EFFECT_SHADOW_RUNNING, 16, 0, 0},
    {"shadow-running-r256", EFFECT_SHADOW_RUNNING, 256, 0, 0},
    {"mosaic-16", EFFECT_MOSAIC, 16, 0, 0},
    {"scatter-8", EFFECT_SCATTER, 8, 0, 0},
    {"wave-horizontal", EFFECT_WAVE_HORIZONTAL, 20, 30, 0},
    {"wave-vertical", EFFECT_WAVE_VERTICAL, 20, 30, 0},
    {"wave-both", EFFECT_WAVE_BOTH, 20, 30, 0},
    {"swirl", EFFECT_SWIRL, 1800, 0, 0},
};

// These radii must match the -rN suffixes in CASES, because the summary pairs rows by that suffix.
const int32_t PLAIN_RADII[] = {1, 16, 256};

// The fixed seed gives every case and every run the same picture. Each 32-bit draw fills one
// pixel's four bytes in host order, alpha included, so alpha varies from pixel to pixel.
std::vector<uint8_t> RandomPixels() {
  std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 4);
  std::mt19937 rng(42);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    const uint32_t v = rng();
    std::memcpy(&pixels[i], &v, 4);
  }
  return pixels;
}

// The node is made with new, outside the object tree, and holds its own copy of pixels. FreeLayer
// reads the record back through node->payload.
ObjectNode* MakeLayer(const std::vector<uint8_t>& pixels) {
  auto* node = new ObjectNode{};
  LayerRecord* r = AttachNewLayerRecord(node);
  uint8_t* buffer = AllocImageBuffer(nullptr, WIDTH, HEIGHT, "bench");
  std::memcpy(buffer, pixels.data(), pixels.size());
  SetLayerImage(r, buffer, WIDTH, HEIGHT, 1);
  return node;
}

void FreeLayer(ObjectNode* node) {
  ReleaseLayerRecord(static_cast<LayerRecord*>(node->payload));
  delete node;
}

// Both layers start from the same pixels, and every call covers the whole picture. A nonzero
// return marks the run as an error, and Recorder then leaves it out of the summary. DoNotOptimize
// on the second layer's pixels keeps the result from being discarded.
void RunEffect(benchmark::State& state, const EffectCase* c) {
  const std::vector<uint8_t> pixels = RandomPixels();
  ObjectNode* target = MakeLayer(pixels);
  ObjectNode* second = MakeLayer(pixels);
  for (auto _ : state) {
    if (ApplyImageEffect(c->effect, target, second, 0, 0, WIDTH - 1, HEIGHT - 1, c->v, c->u, 1, c->fillMode) != 0)
      state.SkipWithError("effect failed");
    benchmark::DoNotOptimize(static_cast<LayerRecord*>(second->payload)->pixels);
  }
  state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
  FreeLayer(target);
  FreeLayer(second);
}

// The plain box blur: across into a temporary picture, then down, each with
// a running sum per channel and a division per output byte.
void PlainBoxBlur(uint8_t* dst, const uint8_t* src, uint8_t* temp, int32_t w, int32_t h, int32_t r,
                  std::vector<int32_t>& columns) {
  // Horizontal pass into temp over the window [x - r, x + r], clipped to the row. The sum is
  // primed with pixels 0..min(w - 1, r) for x = 0. Each later step adds the pixel entering at x +
  // r and drops the one leaving at x - r - 1, so the cost per pixel does not grow with r.
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * w * 4;
    uint8_t* t = temp + static_cast<size_t>(y) * w * 4;
    int32_t sum[4] = {};
    for (int32_t x = 0; x <= std::min(w - 1, r); ++x)
      for (int c = 0; c < 4; ++c) sum[c] += s[4 * x + c];
    for (int32_t x = 0; x < w; ++x) {
      if (x > 0) {
        if (x + r < w)
          for (int c = 0; c < 4; ++c) sum[c] += s[4 * (x + r) + c];
        if (x - r - 1 >= 0)
          for (int c = 0; c < 4; ++c) sum[c] -= s[4 * (x - r - 1) + c];
      }
      // n counts the pixels inside the clipped window. For r = 16 and x = 0 it is 16 - 0 + 1 = 17.
      // For x = 100 it is 116 - 84 + 1 = 33. The largest sum is 255 × 513 = 130,815, so int32
      // cannot overflow.
      const int32_t n = std::min(w - 1, x + r) - std::max(0, x - r) + 1;
      for (int c = 0; c < 4; ++c) t[4 * x + c] = static_cast<uint8_t>(sum[c] / n);
    }
  }
  // The vertical pass treats each of the w × 4 = 7,680 bytes of a row as its own column with its
  // own running sum. The columns vector is passed in so its storage is reused across iterations.
  const size_t lanes = static_cast<size_t>(w) * 4;
  columns.assign(lanes, 0);
  for (int32_t y = 0; y <= std::min(h - 1, r); ++y)
    for (size_t i = 0; i < lanes; ++i) columns[i] += temp[y * lanes + i];
  for (int32_t y = 0; y < h; ++y) {
    if (y > 0) {
      if (y + r < h)
        for (size_t i = 0; i < lanes; ++i) columns[i] += temp[(y + r) * lanes + i];
      if (y - r - 1 >= 0)
        for (size_t i = 0; i < lanes; ++i) columns[i] -= temp[(y - r - 1) * lanes + i];
    }
    // Same clipping as the horizontal pass: for r = 256 and y = 0, n = 256 - 0 + 1 = 257.
    const int32_t n = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
    for (size_t i = 0; i < lanes; ++i) dst[y * lanes + i] = static_cast<uint8_t>(columns[i] / n);
  }
}

// temp and out are allocated before the loop, so the timing covers only the two passes.
void RunPlainBlur(benchmark::State& state, int32_t radius) {
  const std::vector<uint8_t> pixels = RandomPixels();
  std::vector<uint8_t> temp(pixels.size()), out(pixels.size());
  std::vector<int32_t> columns;
  for (auto _ : state) {
    PlainBoxBlur(out.data(), pixels.data(), temp.data(), WIDTH, HEIGHT, radius, columns);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}

// Any effect value from EFFECT_BLUR to EFFECT_SHADOW_RUNNING inclusive counts as a blur, and only
// those rows get a plain comparison.
bool IsBlur(int32_t effect) { return effect >= EFFECT_BLUR && effect <= EFFECT_SHADOW_RUNNING; }

// Registration and the summary lookup both build the name here, for example "plain-box-blur-r16",
// so the two always agree.
std::string PlainName(int32_t radius) { return "plain-box-blur-r" + std::to_string(radius); }

// Keeps each run's real and processor time per iteration, in seconds: the
// machine may be shared, and the processor time is what the work cost.
class Recorder : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double real = 0, cpu = 0;
  };
  // Keyed by function_name, which for RegisterBenchmark is the name it was given. The summary can
  // therefore look up c.name directly.
  std::map<std::string, Times> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Skips aggregate rows, errored runs and zero-iteration runs, which would divide by zero.
      // With repetitions, each later repetition overwrites the earlier one under the same key.
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const double n = static_cast<double>(run.iterations);
      times[run.run_name.function_name] = {run.real_accumulated_time / n, run.cpu_accumulated_time / n};
    }
    // Forwarding keeps the normal console table printed as well.
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintSummary(const Recorder& recorder) {
  // Converts seconds per iteration to megapixels per second: 2,073,600 / 0.010 s / 1e6 = 207.36.
  // It returns -1 for a missing name or a zero time.
  auto mpix = [&](const std::string& name, bool cpu) {
    auto it = recorder.times.find(name);
    if (it == recorder.times.end()) return -1.0;
    const double seconds = cpu ? it->second.cpu : it->second.real;
    return seconds > 0 ? WIDTH * HEIGHT / seconds / 1e6 : -1.0;
  };
  std::printf(
      "\n1920 x 1080, one thread, Mpix/s by processor time (wall clock)\n\n"
      "| effect | ours | plain box blur | ours / plain |\n|---|---|---|---|\n");
  for (const EffectCase& c : CASES) {
    const std::string name = c.name;
    std::string plain;
    // The suffix is compared at the end of the name only, so "blur-r16" matches "-r16" and not
    // "-r1", and is paired with plain-box-blur-r16.
    for (int32_t r : PLAIN_RADII) {
      const std::string suffix = "-r" + std::to_string(r);
      if (IsBlur(c.effect) && name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        plain = PlainName(r);
    }
    const double ours = mpix(name, true);
    if (ours < 0) continue;  // not run (a filter)
    if (!plain.empty()) {
      // The last column divides rates, so a value above 1 means this effect outran the plain blur.
      std::printf("| %s | %.0f (%.0f) | %.0f (%.0f) | %.2f |\n", c.name, ours, mpix(name, false), mpix(plain, true),
                  mpix(plain, false), ours / mpix(plain, true));
    } else {
      std::printf("| %s | %.0f (%.0f) | | |\n", c.name, ours, mpix(name, false));
    }
  }
}

}  // namespace

// CPU detection and the pixel operations are set up before any benchmark is registered or run.
int main(int argc, char** argv) {
  DetectCpuFeatures();
  InstallPixelOps();
  for (const EffectCase& c : CASES)
    benchmark::RegisterBenchmark(c.name, RunEffect, &c)->Unit(benchmark::kMillisecond)->UseRealTime();
  for (int32_t r : PLAIN_RADII)
    benchmark::RegisterBenchmark(PlainName(r).c_str(), RunPlainBlur, r)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  // Unknown arguments end the program with 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  // The summary comes after every run has been recorded and before Shutdown.
  PrintSummary(recorder);
  benchmark::Shutdown();
  return 0;
}
