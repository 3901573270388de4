// Throughput of the blend row kernels, one thread, in the manner of a
// low-level blit benchmark: every mode on a 1920 x 1080 frame (memory-bound),
// on a 128 KiB working set (cache-bound) and on random small rectangles.
// Where pixman has the operation, it composites the same buffers in the same
// binary, and a summary prints our rate against its rate.
//
// Kernels: plain (opacity 256 and 128), alpha (opacity 256), mask and
// mask-alpha. pixman composites a8r8g8b8 onto a8r8g8b8 with per-pixel alpha,
// so it is set against our alpha kernel, except add, which has no alpha in
// either.
//
// --level=scalar|sse2|avx2 runs the kernels of that level instead of the
// installed one (scalar and sse2 also keep the span operations off AVX2),
// for comparing levels on one machine.
#include "pixels/blend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pixels/blend_kernels.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#ifdef VANTIR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace vt;

// A rectangle inside the frame, in pixels: top-left corner x, y and size w, h.
struct Rect {
  int x, y, w, h;
};

// The name is both the key under which BuffersFor caches its buffers and a part of every benchmark
// name. randomRects switches RunOurs and RunPixman from whole rows to the rectangle list.
struct Workload {
  const char* name;
  int width, height;
  bool randomRects;
};

// Frame: 2 x 8 MiB. Cache: 2 x 64 KiB. Rects: sizes 1..64 in a frame.
const Workload WORKLOADS[] = {{"frame", 1920, 1080, false}, {"cache", 128, 128, false}, {"rects", 1920, 1080, true}};

// All three blocks are width x height x 4 bytes, so one byte offset addresses the same pixel in
// src, dst and mask. rectPixels is the sum of w x h over rects, which is the pixel count of one
// pass over the list.
struct Buffers {
  int width = 0, height = 0;
  uint8_t* src = nullptr;
  uint8_t* dst = nullptr;
  uint8_t* mask = nullptr;
  std::vector<Rect> rects;
  int64_t rectPixels = 0;
};

// aligned_alloc takes a size that is a multiple of the alignment, so the size is rounded up to 64;
// 128 x 128 x 4 = 65536 and 1920 x 1080 x 4 = 8294400 already are. Each byte is the low byte of
// one draw.
uint8_t* RandomBlock(size_t bytes, std::mt19937& rng) {
  auto* p = static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
  for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(rng());
  return p;
}

// Buffers are cached per workload name in a static map, so "frame" and "rects" get separate blocks
// of the same size. Every benchmark of a workload after the first reuses the same memory. Seeding
// with 1 makes the contents the same on every run.
Buffers& BuffersFor(const Workload& w) {
  static std::map<std::string, Buffers> all;
  Buffers& b = all[w.name];
  // operator[] has just inserted a default entry with null pointers on first use, so a non-null
  // src marks an entry that is already filled.
  if (b.src != nullptr) return b;
  std::mt19937 rng(1);
  b.width = w.width;
  b.height = w.height;
  const size_t bytes = static_cast<size_t>(w.width) * w.height * 4;
  b.src = RandomBlock(bytes, rng);
  b.dst = RandomBlock(bytes, rng);
  b.mask = RandomBlock(bytes, rng);
  if (w.randomRects) {
    for (int i = 0; i < 4096; ++i) {
      Rect r;
      r.w = 1 + static_cast<int>(rng() % 64);
      r.h = 1 + static_cast<int>(rng() % 64);
      // The modulus keeps the rectangle inside the frame. For w = 64, x = rng() % 1857 is at most
      // 1856, so x + w is at most 1920.
      r.x = static_cast<int>(rng() % (w.width - r.w + 1));
      r.y = static_cast<int>(rng() % (w.height - r.h + 1));
      b.rects.push_back(r);
      b.rectPixels += static_cast<int64_t>(r.w) * r.h;
    }
  }
  return b;
}

enum class Kind { PLAIN_256, PLAIN_128, ALPHA_256, MASK, MASK_ALPHA };
// These strings become the last part of benchmark names, and PrintSummary looks runs up by the
// same literals, so a rename here needs the same rename there.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::PLAIN_256:
      return "plain";
    case Kind::PLAIN_128:
      return "plain128";
    case Kind::ALPHA_256:
      return "alpha";
    case Kind::MASK:
      return "mask";
    case Kind::MASK_ALPHA:
      return "maskalpha";
  }
  // This is only reached for a value outside the enumerators.
  return "";
}

// Indexed by blend mode number, so entry i names mode i in benchmark names and in the summary
// rows.
const char* MODE_NAMES[BLEND_MODE_COUNT] = {"normal",    "add",        "subtract",    "multiply",   "divide",
                                            "screen",    "lighten",    "darken",      "difference", "exclusion",
                                            "overlay",   "colordodge", "colorburn",   "linearburn", "hardlight",
                                            "softlight", "vividlight", "linearlight", "pinlight"};

// The kernel tables hold two entries per mode. The odd entry, 2 * mode + 1, is called here with
// opacity 256, and the even entry, 2 * mode, with 128. The mask kinds also pass 64 and the mask
// row m. bytes is the row length in bytes, four per pixel.
inline void BlendRow(Kind kind, int mode, uint8_t* d, const uint8_t* s, const uint8_t* m, size_t bytes) {
  switch (kind) {
    case Kind::PLAIN_256:
      return g_blendKernels.plain[2 * mode + 1](d, s, 256, bytes);
    case Kind::PLAIN_128:
      return g_blendKernels.plain[2 * mode](d, s, 128, bytes);
    case Kind::ALPHA_256:
      return g_blendKernels.alpha[2 * mode + 1](d, s, 256, bytes);
    case Kind::MASK:
      return g_blendKernels.mask[2 * mode](d, s, m, 128, 64, bytes);
    case Kind::MASK_ALPHA:
      return g_blendKernels.maskAlpha[2 * mode](d, s, m, 128, 64, bytes);
  }
}

// dst is blended in place and never restored, so each iteration blends onto the previous result.
// The pixel count feeds items_per_second, which Recorder reads.
void RunOurs(benchmark::State& state, const Workload* w, Kind kind, int mode) {
  Buffers& b = BuffersFor(*w);
  const size_t stride = static_cast<size_t>(b.width) * 4;
  int64_t pixels = 0;
  for (auto _ : state) {
    if (w->randomRects) {
      for (const Rect& r : b.rects) {
        // With the 1920-wide frame the stride is 7680. A rectangle at x = 10, y = 2 starts at 2 x
        // 7680 + 40 = 15400, and each row below adds one stride.
        const size_t base = static_cast<size_t>(r.y) * stride + static_cast<size_t>(r.x) * 4;
        for (int y = 0; y < r.h; ++y) {
          const size_t o = base + y * stride;
          BlendRow(kind, mode, b.dst + o, b.src + o, b.mask + o, static_cast<size_t>(r.w) * 4);
        }
      }
      // Overlapping rectangles are counted once per rectangle, matching the work done.
      pixels += b.rectPixels;
    } else {
      for (int y = 0; y < b.height; ++y) {
        const size_t o = y * stride;
        BlendRow(kind, mode, b.dst + o, b.src + o, b.mask + o, stride);
      }
      pixels += static_cast<int64_t>(b.width) * b.height;
    }
    // ClobberMemory keeps the compiler from treating the writes into dst as dead and dropping
    // them.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(pixels);
}

#ifdef VANTIR_HAVE_PIXMAN
// The mode gives the pixman run the name of our mode, so the summary prints its rate on that
// mode's row.
struct PixmanOp {
  int mode;
  pixman_op_t op;
};
// Modes missing from this list get no pixman run, and the summary prints "-" in their pixman and
// ratio columns.
const PixmanOp PIXMAN_OPS[] = {
    {BLEND_NORMAL, PIXMAN_OP_OVER},           {BLEND_ADD, PIXMAN_OP_ADD},
    {BLEND_MULTIPLY, PIXMAN_OP_MULTIPLY},     {BLEND_SCREEN, PIXMAN_OP_SCREEN},
    {BLEND_OVERLAY, PIXMAN_OP_OVERLAY},       {BLEND_DARKEN, PIXMAN_OP_DARKEN},
    {BLEND_LIGHTEN, PIXMAN_OP_LIGHTEN},       {BLEND_DIFFERENCE, PIXMAN_OP_DIFFERENCE},
    {BLEND_EXCLUSION, PIXMAN_OP_EXCLUSION},   {BLEND_COLOR_DODGE, PIXMAN_OP_COLOR_DODGE},
    {BLEND_COLOR_BURN, PIXMAN_OP_COLOR_BURN}, {BLEND_HARD_LIGHT, PIXMAN_OP_HARD_LIGHT},
    {BLEND_SOFT_LIGHT, PIXMAN_OP_SOFT_LIGHT},
};

// The images wrap the same src and dst blocks that RunOurs uses, so both work on identical memory.
// No mask image is passed. For rectangles, source and destination use the same x, y, as in
// RunOurs.
void RunPixman(benchmark::State& state, const Workload* w, pixman_op_t op) {
  Buffers& b = BuffersFor(*w);
  const int stride = b.width * 4;
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, b.width, b.height, reinterpret_cast<uint32_t*>(b.src), stride);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, b.width, b.height, reinterpret_cast<uint32_t*>(b.dst), stride);
  int64_t pixels = 0;
  for (auto _ : state) {
    if (w->randomRects) {
      for (const Rect& r : b.rects) pixman_image_composite32(op, src, nullptr, dst, r.x, r.y, 0, 0, r.x, r.y, r.w, r.h);
      pixels += b.rectPixels;
    } else {
      pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, b.width, b.height);
      pixels += static_cast<int64_t>(b.width) * b.height;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(pixels);
  // The images were created on caller memory, so unreferencing them leaves the cached blocks in
  // place for later runs.
  pixman_image_unref(src);
  pixman_image_unref(dst);
}
#endif

// The compositor's ramp at progress 128, softness 64: about half the mask
// bytes blend, some partly.
void BuildRuleRamp128() {
  // The entry is 32 x i - 3968 clipped at 255, plus 1. i = 128 gives 128 and is stored as 129. i =
  // 132 and above clip and store 256. i = 124 stores 1, and the formula is below zero for smaller
  // i.
  const int p = 128, k = 64;
  for (int i = 0; i < 256; ++i) RuleRampTable[i] = std::min(255, ((i * k) >> 1) + (k >> 1) * p - 128 * k + p) + 1;
}

// An example name is "ours/frame/normal/plain". The summary builds the same string to find a run's
// rate, and pixman runs use "op" as the kind.
std::string Name(const char* who, const char* workload, int mode, const char* kind) {
  return std::string(who) + "/" + workload + "/" + MODE_NAMES[mode] + "/" + kind;
}

// Keeps each run's rate by name for the summary.
class Recorder : public benchmark::ConsoleReporter {
 public:
  // A missing key is created at 0.0, so the first repetition's rate always replaces it.
  std::map<std::string, double> rate;  // Mpix/s, the best repetition
  // Only iteration rows are kept. Mean, median and other aggregate rows are skipped so they cannot
  // displace the best repetition. The rows are then passed on so the console table still prints.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      auto it = run.counters.find("items_per_second");
      if (it == run.counters.end()) continue;
      double& best = rate[run.run_name.str()];
      best = std::max(best, it->second.value / 1e6);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// get gives -1 for a run that did not take place, for example one filtered out or pixman not
// built. cell turns any negative value into "-".
void PrintSummary(const Recorder& r) {
  auto get = [&](const std::string& name) {
    auto it = r.rate.find(name);
    return it == r.rate.end() ? -1.0 : it->second;
  };
  auto cell = [](double v) {
    if (v < 0) return std::string("      -");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%7.0f", v);
    return std::string(buf);
  };
  std::printf("\nMpix/s, one thread (plain = opacity 256, plain128 = opacity 128, alpha = per-pixel alpha at 256)\n");
  for (const Workload& w : WORKLOADS) {
    std::printf("\n%s (%dx%d%s)\n", w.name, w.width, w.height, w.randomRects ? ", 4096 rectangles 1..64" : "");
    std::printf("%-12s %7s %7s %7s %7s %7s %7s %7s\n", "mode", "plain", "plain128", "alpha", "mask", "maskalph",
                "pixman", "ratio");
    for (int mode = 0; mode < BLEND_MODE_COUNT; ++mode) {
      const double pixman = get(Name("pixman", w.name, mode, "op"));
      // The ratio compares our alpha kernel with pixman, except for add, which uses plain.
      const double ours = get(Name("ours", w.name, mode, mode == BLEND_ADD ? "plain" : "alpha"));
      std::string ratio = "      -";
      if (pixman > 0 && ours > 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%7.2f", ours / pixman);
        ratio = buf;
      }
      std::printf(
          "%-12s %s %s %s %s %s %s %s\n", MODE_NAMES[mode], cell(get(Name("ours", w.name, mode, "plain"))).c_str(),
          cell(get(Name("ours", w.name, mode, "plain128"))).c_str(),
          cell(get(Name("ours", w.name, mode, "alpha"))).c_str(), cell(get(Name("ours", w.name, mode, "mask"))).c_str(),
          cell(get(Name("ours", w.name, mode, "maskalpha"))).c_str(), cell(pixman).c_str(), ratio.c_str());
    }
  }
  std::printf("\nratio = ours / pixman: our alpha kernel against pixman's operator (add: plain against ADD)\n");
}

}  // namespace

// Takes --level=... out of the arguments; false for an unknown level.
bool ChooseLevel(int* argc, char** argv) {
  // argv is compacted in place, keeping argv[0] and every argument that is not --level, so
  // benchmark::Initialize never sees --level. Each valid --level refills the tables, so the last
  // one wins. A bad one sets the result to false but the scan goes on.
  int out = 1;
  bool ok = true;
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--level=", 0) != 0) {
      argv[out++] = argv[i];
      continue;
    }
    // 8 is the length of "--level=".
    const std::string name = arg.substr(8);
    blend::KernelLevel level = blend::KernelLevel::SCALAR;
    if (name == "sse2") {
      level = blend::KernelLevel::SSE2;
    } else if (name == "avx2") {
      level = blend::KernelLevel::AVX2;
    } else if (name != "scalar") {
      ok = false;
      continue;
    }
    if (!blend::KernelLevelSupported(level)) {
      ok = false;
      continue;
    }
    blend::FillKernelTables(&g_blendKernels, level);
    // Below AVX2, g_pixelOps is rebuilt from g_pixelOpLevel with false as the second argument.
    if (level != blend::KernelLevel::AVX2) g_pixelOps = PixelOpsOfLevel(g_pixelOpLevel, false);
  }
  *argc = out;
  return ok;
}

// The pixel operations and blend tables are installed before ChooseLevel because it overwrites
// them. ChooseLevel runs before benchmark::Initialize, which would reject --level as an
// unrecognised flag.
int main(int argc, char** argv) {
  InstallPixelOps();
  BuildBlendTables();
  BuildRuleRamp128();
  if (!ChooseLevel(&argc, argv)) {
    std::fprintf(stderr, "--level takes scalar, sse2 or avx2 (one this processor runs)\n");
    return 1;
  }
  for (const Workload& w : WORKLOADS) {
    for (int mode = 0; mode < BLEND_MODE_COUNT; ++mode) {
      for (Kind kind : {Kind::PLAIN_256, Kind::PLAIN_128, Kind::ALPHA_256, Kind::MASK, Kind::MASK_ALPHA}) {
        // &w points into the static WORKLOADS array, so it stays valid while the benchmarks run.
        benchmark::RegisterBenchmark(Name("ours", w.name, mode, KindName(kind)).c_str(), RunOurs, &w, kind, mode)
            ->Unit(benchmark::kMillisecond);
      }
    }
#ifdef VANTIR_HAVE_PIXMAN
    for (const PixmanOp& p : PIXMAN_OPS) {
      benchmark::RegisterBenchmark(Name("pixman", w.name, p.mode, "op").c_str(), RunPixman, &w, p.op)
          ->Unit(benchmark::kMillisecond);
    }
#endif
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Recorder recorder;
  // The recorder sees every row as it is reported, so its rates are complete when PrintSummary
  // reads them.
  benchmark::RunSpecifiedBenchmarks(&recorder);
  PrintSummary(recorder);
  benchmark::Shutdown();
  return 0;
}
