/*
 * Checks the pixel scalers against references written in this file straight from their formulas,
 * one pixel at a time. Nearest, bilinear on the calling thread, threaded bilinear and the
 * supersample worker job each run on cases that grow, shrink, start inside a pixel or reach past
 * the source's edges, and every result must equal its reference byte for byte. The threaded
 * scalers run on 0 up to MAX_WORKERS workers, where 0 means the worker pool is stopped. Bilinear
 * coordinates are in hundredths of a pixel and positions in 1/256 pixel.
 */
#include "pixels/scalers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pixels/pixel_ops.h"
#include "pixels/worker_pool.h"
#include "shell/engine_reset.h"

namespace vt {
namespace {

// ---- References written plainly from the formulas, one pixel at a time ----

int64_t FloorDiv(int64_t x, int64_t n) { return x >= 0 ? x / n : -((-x + n - 1) / n); }

// Sharpens a 1/256 fraction around the midpoint by 1.25 and clamps it. 127 becomes 126.75 and then
// 126, 0 becomes -32 and then 0, and 255 becomes 286.75 and then 255.
int RefFraction(int f) { return std::clamp(static_cast<int>((f - 128) * 1.25 + 128), 0, 255); }

// A source picture with its zeroed spare row and bytes.
struct Picture {
  // Only the first w * h pixels come from the seeded generator. The spare row and the extra pixel
  // stay zero, so bilinear reads at x + 1 and y + 1 stay inside the buffer and are reproducible.
  Picture(int32_t w, int32_t h, uint32_t seed) : width(w), height(h), bytes(static_cast<size_t>(w) * 4 * (h + 1) + 4) {
    std::mt19937 rng(seed);
    for (size_t i = 0; i < static_cast<size_t>(w) * h * 4; ++i) bytes[i] = static_cast<uint8_t>(rng());
  }
  int P(int64_t x, int64_t y, int k) const { return bytes[(y * width + x) * 4 + k]; }
  int32_t width, height;
  std::vector<uint8_t> bytes;
};

// Source rectangle, destination size; pixels for nearest, 1/100 pixel for
// the bilinear scalers.
struct Scale {
  // For nearest, x1 and y1 are inclusive source corners in pixels. For the bilinear cases all six
  // values are hundredths.
  int32_t x0, y0, x1, y1, w, h;
};

std::vector<uint8_t> RefNearest(const Picture& s, const Scale& c) {
  std::vector<uint8_t> out(static_cast<size_t>(c.w) * c.h * 4);
  // The step is a 16.16 fixed-point ratio. For 23 columns scaled to 41, (23 << 16) / 41 = 36764,
  // and column 40 maps to 40 * 36764 >> 16 = 22, the last source column.
  const int64_t cs = ((int64_t{c.x1} - c.x0 + 1) << 16) / c.w;
  const int64_t rs = ((int64_t{c.y1} - c.y0 + 1) << 16) / c.h;
  for (int32_t i = 0; i < c.h; ++i) {
    for (int32_t j = 0; j < c.w; ++j) {
      const int64_t x = c.x0 + ((j * cs) >> 16), y = c.y0 + ((i * rs) >> 16);
      // Output outside the source is left at zero, so the scaler must clear those bytes.
      if (x < 0 || x >= s.width || y < 0 || y >= s.height) continue;
      for (int k = 0; k < 4; ++k) out[(static_cast<size_t>(i) * c.w + j) * 4 + k] = static_cast<uint8_t>(s.P(x, y, k));
    }
  }
  return out;
}

// The position of output index i in 1/256 pixel from floor(a / 100).
int64_t RefPosition(int32_t a, int32_t b, int32_t extent, int64_t i) {
  // Dividing by one pixel less than the extent puts the first and the last output pixels on the
  // ends of the span, and an extent of one pixel divides by 100 instead of 0. For 0 to 63900 at
  // extent 128000, index 1279 gives 256 * 1279 * 63900 / 127900 = 639 * 256.
  const int64_t span = b - a;
  const int64_t d = extent == 100 ? 100 : extent - 100;
  const int64_t t = 256 * (a % 100) / 100;
  // When the output is narrower than the span, the sub-pixel start t is scaled together with the
  // index; otherwise it is added unscaled.
  return extent < span ? (256 * i + t) * span / d : t + 256 * i * span / d;
}

// threaded: the workers' vertical arithmetic (no fraction table on rows).
std::vector<uint8_t> RefBilinear(const Picture& s, const Scale& c, bool threaded) {
  const int32_t w = c.w / 100, h = c.h / 100;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  const int64_t bx = FloorDiv(c.x0, 100), by = FloorDiv(c.y0, 100);
  for (int32_t i = 0; i < h; ++i) {
    const int64_t py = RefPosition(c.y0, c.y1, c.h, i);
    const int64_t y = by + (py >> 8);
    if (y < 0 || y >= s.height) continue;
    // Columns always go through the fraction table. On the threaded path rows use the raw
    // fraction, while the calling-thread path passes rows through the table as well.
    const int fy = threaded ? static_cast<int>(py & 255) : RefFraction(static_cast<int>(py & 255));
    for (int32_t j = 0; j < w; ++j) {
      const int64_t px = RefPosition(c.x0, c.x1, c.w, j);
      const int64_t x = bx + (px >> 8);
      if (x < 0 || x >= s.width) continue;
      const int fx = RefFraction(static_cast<int>(px & 255));
      for (int k = 0; k < 4; ++k) {
        const int tl = s.P(x, y, k), tr = s.P(x + 1, y, k), bl = s.P(x, y + 1, k), br = s.P(x + 1, y + 1, k);
        int v;
        if (threaded) {
          // The threaded arithmetic keeps the full 16-bit products, divides each half by 65536 and
          // clamps the sum. The other path rounds down after each pass, so the two can differ by a
          // step.
          const int top = tl * (256 - fx) + tr * fx, bottom = bl * (256 - fx) + br * fx;
          v = std::min(255, top * (256 - fy) / 65536 + bottom * fy / 65536);
        } else {
          const int top = (tl * (256 - fx) + tr * fx) >> 8, bottom = (bl * (256 - fx) + br * fx) >> 8;
          v = (top * (256 - fy) + bottom * fy) >> 8;
        }
        out[(static_cast<size_t>(i) * w + j) * 4 + k] = static_cast<uint8_t>(v);
      }
    }
  }
  return out;
}

// The supersampling job over the whole destination: its column map of the
// doubled grid (through the fraction table) and the 2 x 2 average.
std::vector<int32_t> DoubledColumnMap(const Scale& c) {
  // Builds twice as many column positions as output pixels. Each keeps its integer part through
  // the ~255 mask and has its fraction replaced by the table value.
  const int32_t w = c.w / 100;
  std::vector<int32_t> map(2 * w);
  const int64_t span = c.x1 - c.x0, t = 256 * (c.x0 % 100) / 100;
  const int64_t d2 = 2 * c.w - 100 == 0 ? 100 : 2 * c.w - 100;
  // The start offset is split in the same way as in RefPosition: scaled with the index when
  // shrinking, added after the scaling when growing.
  const int64_t v = c.w < span ? t : 0, u = c.w < span ? 0 : t;
  for (int32_t l = 0; l < 2 * w; ++l) {
    const int64_t p = u + (v + 256 * l) * span / d2;
    map[l] = static_cast<int32_t>((p & ~int64_t{255}) + RefFraction(static_cast<int>(p & 255)));
  }
  return map;
}

std::vector<uint8_t> RefSupersample(const Picture& s, const Scale& c, const std::vector<int32_t>& map) {
  const int32_t w = c.w / 100, h = c.h / 100;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  const int64_t bx = FloorDiv(c.x0, 100), by = FloorDiv(c.y0, 100);
  // Rows use the same doubled grid as the columns, but their fractions reach sample without the
  // table.
  const int64_t span = c.y1 - c.y0, t = 256 * (c.y0 % 100) / 100;
  const int64_t d2 = 2 * c.h - 100 == 0 ? 100 : 2 * c.h - 100;
  const int64_t o = c.h < span ? t : 0, u = c.h < span ? 0 : t;
  const auto sample = [&](int64_t pos, int64_t ypos, int k) {
    const int64_t x = bx + (pos >> 8), y = by + (ypos >> 8);
    const int fx = static_cast<int>(pos & 255), fy = static_cast<int>(ypos & 255);
    const int top = (s.P(x, y, k) * (256 - fx) + s.P(x + 1, y, k) * fx) >> 8;
    const int bottom = (s.P(x, y + 1, k) * (256 - fx) + s.P(x + 1, y + 1, k) * fx) >> 8;
    return (top * (256 - fy) + bottom * fy) >> 8;
  };
  // Rounds halves up, so 3 and 4 average to 4.
  const auto avg = [](int p, int q) { return (p + q + 1) >> 1; };
  for (int32_t i = 0; i < h; ++i) {
    // Each output row samples the doubled-grid rows 2i and 2i + 1, at 512 * i and 512 * i + 256
    // before scaling.
    const int64_t y0 = u + (512 * i + o) * span / d2, y1 = u + (512 * i + 256 + o) * span / d2;
    // If either sample row falls below the source, the whole output row stays zero.
    if (by + (y0 >> 8) >= s.height || by + (y1 >> 8) >= s.height) continue;
    for (int32_t j = 0; j < w; ++j) {
      for (int k = 0; k < 4; ++k) {
        // Pairs of samples are averaged vertically first and the two column results after, and
        // this order decides the rounding.
        const int a = avg(sample(map[2 * j], y0, k), sample(map[2 * j], y1, k));
        const int b = avg(sample(map[2 * j + 1], y0, k), sample(map[2 * j + 1], y1, k));
        out[(static_cast<size_t>(i) * w + j) * 4 + k] = static_cast<uint8_t>(avg(a, b));
      }
    }
  }
  return out;
}

class ScalerTest : public testing::Test {
 protected:
  // Pixel ops are installed once for the suite, after the reset.
  static void SetUpTestSuite() {
    ResetEngine();
    InstallPixelOps();
  }
  static void TearDownTestSuite() { ResetEngine(); }
  void TearDown() override { StopWorkerThreads(); }

  // Runs scale at 0 (no threads) to 4 workers; every result must equal
  // expected.
  template <typename F>
  static void OnEveryWorkerCount(const std::vector<uint8_t>& expected, F scale, const char* what, int index) {
    for (int32_t workers = 0; workers <= MAX_WORKERS; ++workers) {
      if (workers == 0) {
        StopWorkerThreads();
      } else {
        ASSERT_EQ(RestartWorkerThreads(workers), 0);
      }
      // Filling with 0xA5 makes any byte the scaler leaves unwritten differ from the reference,
      // whose cleared bytes are zero.
      std::vector<uint8_t> out(expected.size(), 0xA5);
      scale(out.data());
      ASSERT_EQ(out, expected) << what << " case " << index << " on " << workers << " workers";
    }
  }
};

TEST_F(ScalerTest, FractionTableAndPositions) {
  const uint8_t* table = ScaleFractionTable();
  // Every one of the 256 table entries must equal the reference sharpening.
  for (int f = 0; f < 256; ++f) EXPECT_EQ(table[f], RefFraction(f)) << f;
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[127], 126);
  EXPECT_EQ(table[128], 128);
  EXPECT_EQ(table[255], 255);
  // 640 to 1280 pixels: the first and the last output column fall on the
  // first and the last source column.
  EXPECT_EQ(ScalePosition(0, 63900, 128000, 128000, 0), 0);
  EXPECT_EQ(ScalePosition(0, 63900, 128000, 128000, 1279), 639 * 256);
  // One output pixel: divisor 100, not 0.
  EXPECT_EQ(ScalePosition(0, 900, 100, 100, 0), 0);
  // In reference terms, 150 % 100 = 50 hundredths becomes t = 128, and the output is narrower than
  // the 850 span, so t is scaled with the index: (256 + 128) * 850 / 100.
  EXPECT_EQ(ScalePosition(150, 1000, 100, 200, 1), (256 + 128) * 850 / 100);
}

TEST_F(ScalerTest, NearestEqualsItsReferenceOnEveryWorkerCount) {
  const Picture source(23, 17, 1);
  const Scale cases[] = {
      {0, 0, 22, 16, 41, 29},    // up
      {0, 0, 22, 16, 9, 5},      // down
      {3, 2, 14, 11, 7, 13},     // a rectangle inside
      {-4, -3, 30, 20, 17, 19},  // beyond every edge: cleared rows and columns
      {0, 0, 22, 16, 1, 1},      // one pixel
      {5, 5, 5, 5, 3, 2},        // one source pixel
      {10, 0, 2, 16, 5, 5},      // right before left: all cleared
  };
  int index = 0;
  for (const Scale& c : cases) {
    const std::vector<uint8_t> expected = RefNearest(source, c);
    OnEveryWorkerCount(
        expected,
        [&](uint8_t* out) {
          ScaleNearestThreaded(out, source.bytes.data(), c.x0, c.y0, c.x1, c.y1, source.width, source.height, c.w, c.h);
        },
        "nearest", index++);
  }
}

const Scale BILINEAR_CASES[] = {
    {0, 0, 600, 400, 1300, 1100},         // up
    {0, 0, 2200, 1600, 900, 500},         // down
    {0, 0, 2200, 1600, 2100, 800},        // down, 21 columns: two blocks of 8 and five more
    {150, 250, 1730, 1290, 1100, 700},    // origin inside a pixel
    {0, 0, 2200, 1600, 2300, 100},        // one row high: divisor 100
    {0, 0, 2200, 1600, 100, 700},         // one column wide
    {0, 0, 3000, 2000, 1500, 1300},       // past the right and bottom edges
    {-250, -120, 2000, 1500, 1700, 900},  // before the left and top edges
    {0, 0, 2200, 1600, 2300, 1700},       // 1:1
};

// The bilinear scalers on both widths of their rows: with AVX2, shrinking
// rows go through in one go; without it, and growing, in two passes.
std::vector<uint8_t> RowWidths() { return HasAvx2PixelOps() ? std::vector<uint8_t>{0, 1} : std::vector<uint8_t>{0}; }

TEST_F(ScalerTest, BilinearOnTheCallingThreadEqualsItsReference) {
  const Picture source(23, 17, 2);
  for (uint8_t avx2 : RowWidths()) {
    // Selects the row kernels; RowWidths offers 1 only where AVX2 ops exist.
    g_avx2Kernels = avx2;
    int index = 0;
    for (const Scale& c : BILINEAR_CASES) {
      const std::vector<uint8_t> expected = RefBilinear(source, c, false);
      std::vector<uint8_t> out(expected.size(), 0xA5);
      ScaleBilinear(out.data(), source.bytes.data(), c.x0, c.y0, c.x1, c.y1, source.width, source.height, c.w, c.h);
      EXPECT_EQ(out, expected) << "case " << index << (avx2 != 0 ? " with AVX2" : "");
      ++index;
    }
  }
}

TEST_F(ScalerTest, ThreadedBilinearEqualsItsReferenceOnEveryWorkerCount) {
  const Picture source(23, 17, 3);
  bool differsVertically = false;
  for (uint8_t avx2 : RowWidths()) {
    g_avx2Kernels = avx2;
    int index = 0;
    for (const Scale& c : BILINEAR_CASES) {
      const std::vector<uint8_t> expected = RefBilinear(source, c, true);
      // Records whether any case gives different results on the two reference paths.
      differsVertically = differsVertically || expected != RefBilinear(source, c, false);
      OnEveryWorkerCount(
          expected,
          [&](uint8_t* out) {
            ScaleBilinearThreaded(out, source.bytes.data(), c.x0, c.y0, c.x1, c.y1, source.width, source.height, c.w,
                                  c.h);
          },
          avx2 != 0 ? "bilinear with AVX2" : "bilinear", index++);
    }
  }
  // At least one case must differ, which shows the threaded reference is not the calling-thread
  // one by accident.
  EXPECT_TRUE(differsVertically) << "the two paths differ by design";
}

TEST_F(ScalerTest, SupersampleJobEqualsItsReferenceOnEveryWorkerCount) {
  const Picture source(23, 17, 4);
  const Scale cases[] = {
      {0, 0, 2100, 1500, 900, 500},                                     // down
      {0, 0, 1000, 800, 3100, 2300},                                    // up
      {150, 250, 1730, 1290, 1100, 700}, {0, 0, 2100, 1500, 100, 100},  // one pixel: divisors 100 on both grids
      {0, 0, 2100, 3000, 900, 900},                                     // sample rows past the bottom: cleared
  };
  int index = 0;
  for (const Scale& c : cases) {
    const std::vector<int32_t> map = DoubledColumnMap(c);
    const std::vector<uint8_t> expected = RefSupersample(source, c, map);
    OnEveryWorkerCount(
        expected,
        [&](uint8_t* out) {
          // The job covers the output columns from 0 to c.w / 100 pixels, and SubmitWorkerJob
          // covers rows 0 to c.h / 100. The source rectangle and the destination size stay in
          // hundredths, and map must live until the submit returns.
          WorkerJob job{};
          job.type = JOB_SCALE_SUPERSAMPLE;
          job.firstColumn = 0;
          job.endColumn = c.w / 100;
          job.sourceX = c.x0;
          job.sourceY = c.y0;
          job.sourceRight = c.x1;
          job.sourceBottom = c.y1;
          job.sourceWidth = source.width;
          job.sourceHeight = source.height;
          job.destinationWidth = c.w;
          job.destinationHeight = c.h;
          job.destination = out;
          job.source = source.bytes.data();
          job.columnMap = map.data();
          SubmitWorkerJob(job, 0, c.h / 100);
        },
        "supersample", index++);
  }
}

TEST_F(ScalerTest, FewerRowsThanWorkersAndMissingPictures) {
  const Picture source(5, 3, 5);
  ASSERT_EQ(RestartWorkerThreads(4), 0);
  // Two destination rows on four workers.
  const Scale c{0, 0, 400, 200, 700, 200};
  std::vector<uint8_t> out(7 * 2 * 4, 0xA5);
  ScaleBilinearThreaded(out.data(), source.bytes.data(), c.x0, c.y0, c.x1, c.y1, 5, 3, c.w, c.h);
  EXPECT_EQ(out, RefBilinear(source, c, true));
  // No source: the destination is cleared; no destination, or an empty one:
  // nothing happens.
  ScaleBilinearThreaded(out.data(), nullptr, c.x0, c.y0, c.x1, c.y1, 5, 3, c.w, c.h);
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0));
  std::fill(out.begin(), out.end(), 0xA5);
  ScaleNearestThreaded(out.data(), nullptr, 0, 0, 4, 2, 5, 3, 7, 2);
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0));
  // A null destination, a zero width, and a width of 99 (less than one pixel) must all return
  // without writing; out is not checked after these calls.
  ScaleBilinear(nullptr, source.bytes.data(), c.x0, c.y0, c.x1, c.y1, 5, 3, c.w, c.h);
  ScaleNearestThreaded(out.data(), source.bytes.data(), 0, 0, 4, 2, 5, 3, 0, 2);
  ScaleBilinear(out.data(), source.bytes.data(), c.x0, c.y0, c.x1, c.y1, 5, 3, 99, c.h);
}

}  // namespace
}  // namespace vt
