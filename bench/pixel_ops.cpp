// Throughput of the main span operations of both sets (and of the AVX2
// bodies of the SSE set's alpha blends, named "-avx2"), in pixels per second,
// single-threaded, on three working sets: a 1920 x 1080 frame (memory-bound),
// 128 KiB of destination and layer rows (cache-bound), and random small
// rectangles inside a frame (short rows, head and tail heavy). Plain copy,
// fill, add and alpha-over run beside pixman where it is present.
#include "pixels/pixel_ops.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pixels/pixel_tables.h"
#ifdef VANTIR_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using vt::PixelOpTable;

// A 64-byte aligned image with random bytes.
struct Image {
  // Owned alone: copying is deleted and the destructor frees the block.
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  Image(int w, int h, uint32_t seed) : width(w), height(h) {
    // 64 bytes beyond the pixels; only the w × h × 4 pixel bytes are filled from the seeded
    // generator, so every run sees the same data.
    pixels = static_cast<uint8_t*>(std::aligned_alloc(64, static_cast<size_t>(w) * h * 4 + 64));
    std::mt19937 rng(seed);
    for (size_t i = 0; i < static_cast<size_t>(w) * h * 4; ++i) pixels[i] = static_cast<uint8_t>(rng());
  }
  ~Image() { std::free(pixels); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  // Rows are packed with no padding: row 10 of a 1920-wide image starts 10 × 1920 × 4 = 76,800
  // bytes in.
  uint8_t* Row(int y) { return pixels + static_cast<size_t>(y) * width * 4; }
};

struct Rect {
  int x, y, w, h;
};

// Working sets by index: 0 frame, 1 cache, 2 small rectangles.
const char* const SET_NAMES[] = {"frame1080", "cache128k", "rects"};

// Destination, layer and mask of one size, seeded 1, 2 and 3. Kind 1 is 128 × 128, so the
// destination and layer are 64 KiB each, 128 KiB together.
struct WorkingSet {
  Image dst, src, mask;
  std::vector<Rect> rects;
  int64_t pixelsPerPass = 0;
  explicit WorkingSet(int kind)
      : dst(kind == 1 ? 128 : 1920, kind == 1 ? 128 : 1080, 1),
        src(dst.width, dst.height, 2),
        mask(dst.width, dst.height, 3) {
    // 256 rectangles of 1 to 64 pixels a side; x is drawn below width − w, so each rectangle lies
    // inside the frame.
    if (kind == 2) {
      std::mt19937 rng(5);
      for (int i = 0; i < 256; ++i) {
        Rect r{};
        r.w = 1 + static_cast<int>(rng() % 64);
        r.h = 1 + static_cast<int>(rng() % 64);
        r.x = static_cast<int>(rng() % (dst.width - r.w));
        r.y = static_cast<int>(rng() % (dst.height - r.h));
        rects.push_back(r);
      }
    } else {
      // The frame and cache sets use one rectangle over the whole image.
      rects.push_back({0, 0, dst.width, dst.height});
    }
    // Pixels touched by one pass: 1920 × 1080 = 2,073,600 for the frame set.
    for (const Rect& r : rects) pixelsPerPass += static_cast<int64_t>(r.w) * r.h;
  }
};

// Each set is built on first use and never freed, so every benchmark of a kind shares the same
// buffers; kind must be 0, 1 or 2.
WorkingSet& SetOf(int kind) {
  static WorkingSet* sets[3] = {};
  if (sets[kind] == nullptr) sets[kind] = new WorkingSet(kind);
  return *sets[kind];
}

using RowOp = std::function<void(const PixelOpTable&, uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n)>;

// Calls the operation once per rectangle row, passing the byte offset x × 4 and the length w × 4
// in bytes, not pixels.
void RunRows(benchmark::State& state, int kind, int level, bool avx2, const RowOp& op) {
  WorkingSet& ws = SetOf(kind);
  const PixelOpTable table = vt::PixelOpsOfLevel(level, avx2);
  for (auto _ : state) {
    for (const Rect& r : ws.rects) {
      for (int y = r.y; y < r.y + r.h; ++y) {
        const size_t off = static_cast<size_t>(r.x) * 4;
        op(table, ws.dst.Row(y) + off, ws.src.Row(y) + off, ws.mask.Row(y) + off, static_cast<size_t>(r.w) * 4);
      }
    }
    // Keeps the writes to the destination from being dropped as unused.
    benchmark::ClobberMemory();
  }
  // Items are pixels, so the rate is pixels per second.
  state.SetItemsProcessed(state.iterations() * ws.pixelsPerPass);
}

// differsBySet also registers the older set (level 1); hasAvx2Body also registers the AVX2 body
// when the CPU reports it.
struct NamedOp {
  const char* name;
  RowOp op;
  bool differsBySet;
  bool hasAvx2Body = false;
};

std::vector<NamedOp> Ops() {
  return {
      {"ClearBytes",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t*, const uint8_t*, size_t n) { t.ClearBytes(d, n); }, false},
      {"FillPixels",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t*, const uint8_t*, size_t n) {
         t.FillPixels(d, n, 0xFF336699u);
       },
       false},
      {"CopyBytes",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) { t.CopyBytes(d, s, n); },
       false},
      {"BlendOpacity/200",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) {
         t.BlendOpacity(d, s, 200, n);
       },
       true},
      {"BlendAlpha",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) { t.BlendAlpha(d, s, 0, n); },
       true, true},
      {"BlendAlphaOpacity/200",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) {
         t.BlendAlphaOpacity(d, s, 200, n);
       },
       true, true},
      {"BlendRule/hard",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n) {
         // The hard and soft rule blends differ only in the fifth argument, 256 against 64.
         t.BlendRule(d, s, m, 128, 256, n);
       },
       true},
      {"BlendRule/soft",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n) {
         t.BlendRule(d, s, m, 128, 64, n);
       },
       true},
      {"AddSaturate",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) { t.AddSaturate(d, s, n); },
       false},
      {"AddSaturateAlpha",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) {
         t.AddSaturateAlpha(d, s, 0, n);
       },
       true},
      {"Multiply",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) { t.Multiply(d, s, n); },
       false},
      {"Screen",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) { t.Screen(d, s, n); }, false},
      {"ScreenOpacity/200",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) {
         t.ScreenOpacity(d, s, 200, n);
       },
       false},
      {"AlphaOver",
       [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) { t.AlphaOver(d, s, n); },
       false},
  };
}

// Halving: each destination row reads two source rows.
void RunDownsample(benchmark::State& state, int kind, int level) {
  // Reads source rows 2y and 2y + 1 through the one call per output row; only kinds 0 and 1 are
  // registered for it.
  WorkingSet& ws = SetOf(kind);
  const PixelOpTable table = vt::PixelOpsOfLevel(level, false);
  const int outW = ws.src.width / 2, outH = ws.src.height / 2;
  for (auto _ : state) {
    for (int y = 0; y < outH; ++y) table.Downsample2x2(ws.dst.Row(y), ws.src.Row(2 * y), ws.src.width, outW);
    benchmark::ClobberMemory();
  }
  // Counts output pixels: 960 × 540 = 518,400 per pass on the frame set.
  state.SetItemsProcessed(state.iterations() * int64_t{outW} * outH);
}

#ifdef VANTIR_HAVE_PIXMAN
// pixman on the same rectangles: the whole set in one call per rectangle.
void RunPixman(benchmark::State& state, int kind, int what) {
  // Wraps the same buffers, so pixman works on the bytes the span operations use; pixman_blt and
  // pixman_fill take the stride in 32-bit words, hence stride / 4, and 32 bits per pixel.
  WorkingSet& ws = SetOf(kind);
  const int stride = ws.dst.width * 4;
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, ws.dst.width, ws.dst.height,
                                                 reinterpret_cast<uint32_t*>(ws.dst.pixels), stride);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, ws.src.width, ws.src.height,
                                                 reinterpret_cast<uint32_t*>(ws.src.pixels), stride);
  for (auto _ : state) {
    for (const Rect& r : ws.rects) {
      // what 0 copies, 1 fills, 2 adds and any other value composites over, in the order of
      // pixmanNames.
      switch (what) {
        case 0:
          pixman_blt(reinterpret_cast<uint32_t*>(ws.src.pixels), reinterpret_cast<uint32_t*>(ws.dst.pixels), stride / 4,
                     stride / 4, 32, 32, r.x, r.y, r.x, r.y, r.w, r.h);
          break;
        case 1:
          pixman_fill(reinterpret_cast<uint32_t*>(ws.dst.pixels), stride / 4, 32, r.x, r.y, r.w, r.h, 0xFF336699u);
          break;
        case 2:
          pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, r.x, r.y, 0, 0, r.x, r.y, r.w, r.h);
          break;
        default:
          pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, r.x, r.y, 0, 0, r.x, r.y, r.w, r.h);
          break;
      }
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * ws.pixelsPerPass);
}
#endif

void RegisterAll() {
  // The rule ramp must be filled before any BlendRule runs: entries below 128 are 0, the rest 256.
  for (int i = 0; i < 256; ++i) vt::RuleRampTable[i] = i < 128 ? 0 : 256;
  const auto ops = Ops();
  for (int kind = 0; kind < 3; ++kind) {
    for (const NamedOp& op : ops) {
      for (bool avx2 : {false, true}) {
        // An AVX2 variant only for operations with such a body, and only when the CPU reports
        // AVX2.
        if (avx2 && !(op.hasAvx2Body && vt::HasAvx2PixelOps())) continue;
        for (int level : {3, 1}) {
          // The older set is registered only without AVX2 and only for operations that differ by
          // set; for example BlendAlpha on the frame gets "BlendAlpha/sse/frame1080",
          // "BlendAlpha/sse-avx2/frame1080" and "BlendAlpha/older/frame1080".
          if (level == 1 && (avx2 || !op.differsBySet)) continue;
          const std::string set = std::string(level == 1 ? "older" : "sse") + (avx2 ? "-avx2" : "");
          const std::string name = std::string(op.name) + "/" + set + "/" + SET_NAMES[kind];
          // Copied into the lambda because ops is gone once registration returns.
          RowOp fn = op.op;
          benchmark::RegisterBenchmark(
              name.c_str(), [kind, level, avx2, fn](benchmark::State& s) { RunRows(s, kind, level, avx2, fn); });
        }
      }
    }
    // Downsampling needs a whole image, so the rectangle set is left out.
    if (kind != 2) {
      for (int level : {3, 1}) {
        const std::string name = std::string("Downsample2x2") + (level == 1 ? "/older/" : "/sse/") + SET_NAMES[kind];
        benchmark::RegisterBenchmark(name.c_str(),
                                     [kind, level](benchmark::State& s) { RunDownsample(s, kind, level); });
      }
    }
#ifdef VANTIR_HAVE_PIXMAN
    const char* pixmanNames[] = {"pixman_blt", "pixman_fill", "pixman_ADD", "pixman_OVER"};
    for (int what = 0; what < 4; ++what) {
      const std::string name = std::string(pixmanNames[what]) + "/" + SET_NAMES[kind];
      benchmark::RegisterBenchmark(name.c_str(), [kind, what](benchmark::State& s) { RunPixman(s, kind, what); });
    }
#endif
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Registration comes before Initialize so the filter from the command line sees every registered
  // name.
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
