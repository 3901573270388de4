// Resampling: each method against a slow reference written straight from
// its formulas, on small random pictures and on every worker count; the
// edge cases of the maps (one-pixel destinations, taps at the picture's
// edges, rectangles beyond the picture); and the resize of a layer: which
// buffer it writes, its refusals and its modes.
#include "layers/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/engine_settings.h"
#include "common/error_codes.h"
#include "common/hash.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/cpu_features.h"
#include "pixels/scalers.h"
#include "pixels/worker_pool.h"
#include "platform/core/record.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "tests/support/harness.h"

namespace vt {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture in a layer-shaped buffer (spare row and 4 bytes, zero).
struct Picture {
  int32_t width = 0, height = 0;
  Bytes bytes;
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  Bytes Pixels() const { return Bytes(bytes.begin(), bytes.begin() + static_cast<size_t>(width) * height * 4); }
};

Picture Blank(int32_t w, int32_t h) { return {w, h, Bytes(ImageBufferSize(w, h), 0)}; }

// Random bytes from mt19937's raw output, the same on every platform.
Picture RandomPicture(int32_t w, int32_t h, uint32_t seed) {
  Picture p = Blank(w, h);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < static_cast<size_t>(w) * h * 4; ++i) p.bytes[i] = static_cast<uint8_t>(rng() >> 24);
  return p;
}

const uint8_t* At(const Picture& p, int64_t x, int64_t y) { return p.data() + (y * p.width + x) * 4; }

// ---- References, one pixel at a time --------------------------------------------

int64_t Floor(int64_t a, int64_t b) { return static_cast<int64_t>(std::floor(static_cast<double>(a) / b)); }

int32_t CubicTable(int k) {
  const double x = k / 256.0;
  const double c = x <= 1 ? x * x * x - 2 * x * x + 1 : -x * x * x + 5 * x * x - 8 * x + 4;
  return static_cast<int32_t>(std::trunc(256 * c));
}

Picture RefBicubic(const Picture& src, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t w, int32_t h) {
  Picture out = Blank(w, h);
  auto map = [](int64_t i, int64_t count, int64_t span) { return ((i * 65536 / count) * span) >> 8; };
  int32_t firstRow = 0, endRow, firstCol = 0, endCol;
  while (firstRow < h && y0 + (map(firstRow, h, y1 - y0 + 1) >> 8) < 0) ++firstRow;
  for (endRow = firstRow; endRow < h && y0 + (map(endRow, h, y1 - y0 + 1) >> 8) < src.height;) ++endRow;
  while (firstCol < w && x0 + (map(firstCol, w, x1 - x0 + 1) >> 8) < 0) ++firstCol;
  for (endCol = firstCol; endCol < w && x0 + (map(endCol, w, x1 - x0 + 1) >> 8) < src.width;) ++endCol;
  const int64_t size = static_cast<int64_t>(src.width) * src.height * 4;
  for (int32_t i = firstRow; i < endRow; ++i) {
    for (int32_t j = firstCol; j < endCol; ++j) {
      const int64_t my = map(i, h, y1 - y0 + 1), mx = map(j, w, x1 - x0 + 1);
      const int64_t Y = y0 + (my >> 8), X = x0 + (mx >> 8);
      const int fy = static_cast<int>(my & 255), fx = static_cast<int>(mx & 255);
      int64_t sum[4] = {}, weights = 0;
      for (int m = 0; m < 4; ++m)
        for (int n = 0; n < 4; ++n) {
          const int64_t offset = ((Y - 1 + m) * src.width + (X - 1 + n)) * 4;
          if (offset < 0 || offset >= size) continue;
          const int32_t weight =
              CubicTable(std::abs(256 * (m - 1) - fy)) * CubicTable(std::abs(256 * (n - 1) - fx)) / 256;
          weights += weight;
          for (int b = 0; b < 4; ++b) sum[b] += weight * src.data()[offset + b];
        }
      if (weights == 0) weights = 1;
      for (int b = 0; b < 4; ++b)
        out.bytes[(static_cast<size_t>(i) * w + j) * 4 + b] =
            static_cast<uint8_t>(std::clamp<int64_t>(sum[b] / weights, 0, 255));
    }
  }
  return out;
}

uint8_t Contrast(int64_t f) {
  return static_cast<uint8_t>(std::clamp(static_cast<int>(std::trunc((f - 128) * 1.25 + 128)), 0, 255));
}

// u + trunc((v + 256 i) span / d), the fraction through the contrast table.
int64_t RefMap(int64_t i, int64_t origin, int64_t span, int64_t size100, int64_t divisor) {
  const int64_t t = 256 * (origin % 100) / 100;
  const bool shrink = size100 < span;
  const int64_t e = (shrink ? 0 : t) + ((shrink ? t : 0) + 256 * i) * span / divisor;
  return (e & ~int64_t{255}) | Contrast(e & 255);
}

Picture RefSupersample(const Picture& src, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t W, int64_t H) {
  const int32_t w = static_cast<int32_t>(W / 100), h = static_cast<int32_t>(H / 100);
  Picture out = Blank(w, h);
  const int64_t bx = Floor(x0, 100), by = Floor(y0, 100), span = y1 - y0, t = 256 * (y0 % 100) / 100;
  auto sampleRow = [&](int64_t i, int half) {
    const int64_t d2 = 2 * H - 100 == 0 ? 100 : 2 * H - 100;
    const int64_t o = H < span ? t : 0, u = H < span ? 0 : t;
    return u + (512 * i + 256 * half + o) * span / d2;  // truncating, as every map
  };
  auto col2 = [&](int64_t l) { return RefMap(l, x0, x1 - x0, W, 2 * W - 100 == 0 ? 100 : 2 * W - 100); };
  auto rowOk = [&](int64_t i) {
    const int64_t r = by + (RefMap(i, y0, span, H, H == 100 ? 100 : H - 100) >> 8);
    const int64_t a = by + (sampleRow(i, 0) >> 8), b = by + (sampleRow(i, 1) >> 8);
    return r >= 0 && r < src.height && a >= 0 && a < src.height && b >= 0 && b < src.height;
  };
  auto colOk = [&](int64_t j) {
    const int64_t c = bx + (RefMap(j, x0, x1 - x0, W, W == 100 ? 100 : W - 100) >> 8);
    const int64_t a = bx + (col2(2 * j) >> 8), b = bx + (col2(2 * j + 1) >> 8);
    return c >= 0 && c < src.width && a >= 0 && a < src.width && b >= 0 && b < src.width;
  };
  int32_t firstRow = 0, endRow, firstCol = 0, endCol;
  while (firstRow < h && !rowOk(firstRow)) ++firstRow;
  for (endRow = firstRow; endRow < h && rowOk(endRow);) ++endRow;
  while (firstCol < w && !colOk(firstCol)) ++firstCol;
  for (endCol = firstCol; endCol < w && colOk(endCol);) ++endCol;
  auto sample = [&](int64_t cx, int64_t cy, int b) {
    const int64_t x = bx + (cx >> 8), y = by + (cy >> 8);
    const int fx = static_cast<int>(cx & 255), fy = static_cast<int>(cy & 255);
    const uint8_t* tl = At(src, x, y);
    const uint8_t* bl = At(src, x, y + 1);
    const int top = (tl[b] * (256 - fx) + tl[b + 4] * fx) >> 8;
    const int bottom = (bl[b] * (256 - fx) + bl[b + 4] * fx) >> 8;
    return (top * (256 - fy) + bottom * fy) >> 8;
  };
  auto avg = [](int p, int q) { return (p + q + 1) >> 1; };
  for (int32_t i = firstRow; i < endRow; ++i)
    for (int32_t j = firstCol; j < endCol; ++j)
      for (int b = 0; b < 4; ++b) {
        const int64_t ya = sampleRow(i, 0), yb = sampleRow(i, 1), xa = col2(2 * j), xb = col2(2 * j + 1);
        out.bytes[(static_cast<size_t>(i) * w + j) * 4 + b] = static_cast<uint8_t>(
            avg(avg(sample(xa, ya, b), sample(xa, yb, b)), avg(sample(xb, ya, b), sample(xb, yb, b))));
      }
  return out;
}

// Lanczos: the weights are evaluated with the same expressions in the same
// order as the resampler's (c - k0 - t, not c - k), so that the doubles
// agree to the last bit.
double RefSinc(double x) {
  const double pi = static_cast<double>(3.1415927f);
  return x == 0 ? 1 : std::sin(pi * x) / (pi * x);
}
double RefLanczos2(double x) { return std::fabs(x) >= 2 ? 0 : RefSinc(std::fabs(x)) * RefSinc(std::fabs(x) / 2); }

// One pass: `lines` lines of n samples (stride apart, lines lineStep apart)
// into lines of N samples.
void RefLanczosPass(const uint8_t* in, int64_t inStride, int64_t inLineStep, uint8_t* out, int64_t outStride,
                    int64_t outLineStep, int64_t lines, int64_t n, int64_t N) {
  const double s = (n == 1 || N == 1) ? static_cast<double>(N) / n : static_cast<double>(N - 1) / (n - 1);
  const double f = std::min(s, 1.0);
  const double r = 2 / f;
  for (int64_t line = 0; line < lines; ++line)
    for (int64_t j = 0; j < N; ++j) {
      const double c = j / s;
      const int64_t k0 = static_cast<int64_t>(std::floor(c - r)), k1 = static_cast<int64_t>(std::ceil(c + r));
      int64_t sum[4] = {}, weights = 1;
      for (int64_t k = k0; k <= k1; ++k) {
        if (k < 0 || k >= n) continue;
        const int64_t t = k - k0;
        const auto weight = static_cast<int32_t>(65536 * f * RefLanczos2((c - k0 - t) * f));
        weights += weight;
        for (int b = 0; b < 4; ++b) sum[b] += weight * in[(line * inLineStep + k * inStride) * 4 + b];
      }
      for (int b = 0; b < 4; ++b)
        out[(line * outLineStep + j * outStride) * 4 + b] =
            static_cast<uint8_t>(std::clamp<int64_t>(sum[b] / (weights == 0 ? 1 : weights), 0, 255));
    }
}

Picture RefLanczos(const Picture& src, int32_t w, int32_t h) {
  Picture temp = Blank(w, src.height), out = Blank(w, h);
  RefLanczosPass(src.data(), 1, src.width, temp.data(), 1, w, src.height, src.width, w);
  RefLanczosPass(temp.data(), w, 1, out.data(), w, 1, w, src.height, h);
  return out;
}

// ---- The resamplers against the references ----------------------------------------

class ResampleTest : public testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override {
    for (ObjectNode* node : nodes_) {
      ReleaseLayerRecord(static_cast<LayerRecord*>(node->payload));
      delete node;
    }
    ResetEngine();
  }

  // A node with a record holding pic (or no pixels).
  ObjectNode* Layer(const Picture* pic, uint8_t hasAlpha = 1) {
    auto* node = new ObjectNode{};
    nodes_.push_back(node);
    LayerRecord* r = AttachNewLayerRecord(node);
    if (pic != nullptr) {
      uint8_t* buffer = AllocImageBuffer(nullptr, pic->width, pic->height, "t");
      std::memcpy(buffer, pic->data(), pic->bytes.size());
      SetLayerImage(r, buffer, pic->width, pic->height, hasAlpha);
    }
    return node;
  }
  static LayerRecord* Rec(ObjectNode* node) { return static_cast<LayerRecord*>(node->payload); }
  static Bytes PixelsOf(ObjectNode* node) {
    const LayerRecord* r = Rec(node);
    return Bytes(r->pixels, r->pixels + static_cast<size_t>(r->width) * r->height * 4);
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const auto& call : plat::RecordedCalls())
      if (call.what == "MessageBox") boxes.push_back(call.detail);
    return boxes;
  }

  std::vector<ObjectNode*> nodes_;
};

// Rectangles in pixels (bicubic) or 1/100 pixel (supersampling), into
// destination sizes that enlarge, shrink, keep, flip and leave the picture.
struct RegionCase {
  int32_t srcW, srcH, x0, y0, x1, y1, w, h;
};

TEST_F(ResampleTest, BicubicMatchesItsReference) {
  const RegionCase cases[] = {
      {9, 7, 0, 0, 8, 6, 9, 7},     {9, 7, 0, 0, 8, 6, 23, 17}, {17, 13, 2, 1, 15, 12, 5, 4},
      {16, 16, 0, 0, 15, 15, 1, 1}, {5, 9, 0, 0, 4, 8, 13, 1},  {8, 8, -3, -2, 10, 11, 12, 12},
      {8, 8, 5, 5, 20, 20, 9, 9},   {12, 5, 11, 4, 0, 0, 7, 6}, {1, 1, 0, 0, 0, 0, 3, 2},
      {3, 40, 0, 3, 2, 30, 4, 11},
  };
  for (const RegionCase& c : cases) {
    const Picture src = RandomPicture(c.srcW, c.srcH, 7 + c.w * 31 + c.h);
    const Picture want = RefBicubic(src, c.x0, c.y0, c.x1, c.y1, c.w, c.h);
    for (uint8_t workers = 1; workers <= 4; ++workers) {
      ASSERT_EQ(RestartWorkerThreads(workers), 0);
      Picture out = Blank(c.w, c.h);
      std::memset(out.data(), 0xEE, static_cast<size_t>(c.w) * c.h * 4);  // cleared parts must be written
      ResampleBicubic(out.data(), src.data(), c.x0, c.y0, c.x1, c.y1, c.srcW, c.srcH, c.w, c.h);
      ASSERT_EQ(out.Pixels(), want.Pixels()) << c.srcW << "x" << c.srcH << " (" << c.x0 << "," << c.y0 << ")-(" << c.x1
                                             << "," << c.y1 << ") -> " << c.w << "x" << c.h << " on " << int(workers);
    }
  }
}

TEST_F(ResampleTest, BicubicTablesAndEdgeTaps) {
  const int32_t* k = BicubicKernelTable();
  EXPECT_EQ(k[0], 256);
  EXPECT_EQ(k[256], 0);
  EXPECT_EQ(k[384], -32);  // c(1.5) = -0.125
  EXPECT_EQ(k[512], 0);
  EXPECT_EQ(k[128], 160);  // c(0.5) = 0.625
  const int32_t* d = BicubicTapDistanceTable();
  EXPECT_EQ(d[0 * 256 + 0], 256);
  EXPECT_EQ(d[0 * 256 + 255], 511);
  EXPECT_EQ(d[1 * 256 + 40], 40);
  EXPECT_EQ(d[3 * 256 + 255], 257);

  // A rectangle starting at column 0: the taps left of it are the last
  // pixels of the rows above (the previous row in the buffer), and on the
  // first row there is nothing before the picture to take.
  Picture src = RandomPicture(6, 5, 3);
  auto runHalf = [&] {
    Picture out = Blank(12, 10);
    ResampleBicubic(out.data(), src.data(), 0, 0, 5, 4, 6, 5, 12, 10);
    return out;
  };
  const Picture before = runHalf();
  uint8_t* lastOfRow1 = src.data() + (1 * 6 + 5) * 4;
  for (int b = 0; b < 4; ++b) lastOfRow1[b] ^= 0xFF;
  const Picture after = runHalf();
  EXPECT_EQ(after.Pixels(), RefBicubic(src, 0, 0, 5, 4, 12, 10).Pixels());
  // Output column 1 samples between source columns 0 and 1, so its taps
  // start at column -1: the end of the row above.
  EXPECT_NE(std::memcmp(At(before, 1, 4), At(after, 1, 4), 4), 0);
}

TEST_F(ResampleTest, SupersampleMatchesItsReference) {
  const RegionCase cases[] = {
      {9, 7, 0, 0, 800, 600, 900, 700},
      {9, 7, 0, 0, 800, 600, 2300, 1700},
      {17, 13, 250, 130, 1510, 1170, 500, 400},
      {16, 16, 0, 0, 1500, 1500, 100, 100},
      {5, 9, 0, 0, 400, 800, 1300, 100},
      {8, 8, -310, -250, 1000, 1130, 1250, 1210},
      {8, 8, 550, 520, 2000, 2000, 950, 990},
      {12, 5, 1100, 400, 0, 0, 700, 600},
      {1, 1, 0, 0, 0, 0, 300, 250},
      {3, 40, 0, 350, 200, 3040, 400, 1150},
      {640, 2, 0, 0, 63900, 100, 128000, 400},
  };
  for (const RegionCase& c : cases) {
    const Picture src = RandomPicture(c.srcW, c.srcH, 11 + c.w + c.h);
    const Picture want = RefSupersample(src, c.x0, c.y0, c.x1, c.y1, c.w, c.h);
    for (uint8_t workers = 1; workers <= 4; ++workers) {
      ASSERT_EQ(RestartWorkerThreads(workers), 0);
      Picture out = Blank(c.w / 100, c.h / 100);
      std::memset(out.data(), 0xEE, static_cast<size_t>(out.width) * out.height * 4);
      ResampleSupersample(out.data(), src.data(), c.x0, c.y0, c.x1, c.y1, c.srcW, c.srcH, c.w, c.h);
      ASSERT_EQ(out.Pixels(), want.Pixels()) << c.srcW << "x" << c.srcH << " (" << c.x0 << "," << c.y0 << ")-(" << c.x1
                                             << "," << c.y1 << ") -> " << c.w << "x" << c.h << " on " << int(workers);
    }
  }
}

TEST_F(ResampleTest, SupersampleEdgeCases) {
  // One pixel wide: the doubled grid's divisor is 2 * 100 - 100 = 100, so
  // its two sample columns fall on source columns 0 and 2.56 * span / 100.
  // A picture whose columns hold their own index shows where they landed.
  Picture src = Blank(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) std::memset(src.data() + (y * 4 + x) * 4, x * 60, 4);
  Picture out = Blank(1, 3);
  ResampleSupersample(out.data(), src.data(), 0, 0, 100, 200, 4, 3, 100, 300);
  // Columns 0 and 256 * 100 / 100 = 1 whole: (0 + 60 + 1) >> 1 = 30 per row.
  for (int y = 0; y < 3; ++y) EXPECT_EQ(*At(out, 0, y), 30) << y;

  // A rectangle reaching past the bottom: rows whose samples would fall
  // past the picture are cleared rather than read from beyond the buffer
  // (AddressSanitizer watches the read).
  const Picture tall = RandomPicture(6, 4, 5);
  std::vector<uint8_t> exact(tall.bytes.begin(), tall.bytes.end());  // exactly the layer-sized buffer
  Picture deep = Blank(6, 9);
  ResampleSupersample(deep.data(), exact.data(), 0, 0, 500, 800, 6, 4, 600, 900);
  EXPECT_EQ(deep.Pixels(), RefSupersample(tall, 0, 0, 500, 800, 600, 900).Pixels());
  EXPECT_EQ(Bytes(At(deep, 0, 8), At(deep, 0, 8) + 24), Bytes(24, 0));
}

TEST_F(ResampleTest, LanczosMatchesItsReference) {
  const struct {
    int32_t srcW, srcH, w, h;
  } cases[] = {{9, 7, 9, 7}, {9, 7, 23, 17}, {17, 13, 5, 4}, {16, 16, 1, 1}, {5, 9, 13, 1},
               {1, 1, 3, 2}, {1, 6, 4, 3},   {40, 3, 7, 8},  {2, 2, 64, 1},  {64, 1, 2, 5}};
  for (const auto& c : cases) {
    const Picture src = RandomPicture(c.srcW, c.srcH, 19 + c.w + c.h);
    const Picture want = RefLanczos(src, c.w, c.h);
    for (uint8_t workers = 1; workers <= 4; ++workers) {
      ASSERT_EQ(RestartWorkerThreads(workers), 0);
      Picture out = Blank(c.w, c.h);
      ASSERT_EQ(ResampleLanczos(out.data(), src.data(), c.srcW, c.srcH, c.w, c.h), 0);
      ASSERT_EQ(out.Pixels(), want.Pixels())
          << c.srcW << "x" << c.srcH << " -> " << c.w << "x" << c.h << " on " << int(workers);
    }
  }
}

TEST_F(ResampleTest, LanczosWeightsAndOnePixelSizes) {
  EXPECT_EQ(Sinc(0), 1);
  EXPECT_NEAR(Sinc(0.5), 2 / 3.1415927, 1e-7);
  EXPECT_EQ(Lanczos2(2), 0);
  EXPECT_EQ(Lanczos2(-2.5), 0);
  EXPECT_EQ(Lanczos2(0), 1);
  EXPECT_EQ(Lanczos2(-0.75), Lanczos2(0.75));

  LanczosWeights table;
  // 9 -> 5 shrinks: s = 4 / 8, r = 4, trunc(1 + 8) + 3 = 12 taps, 6 indices.
  ASSERT_TRUE(BuildLanczosWeights(table, true, 9, 1, 5, 1));
  EXPECT_EQ(table.scale, 0.5);
  EXPECT_EQ(table.support, 4);
  EXPECT_EQ(table.taps, 12);
  EXPECT_EQ(table.count, 6);
  // Index 1: c = 2, k0 = -2: tap 4 is the centre, 65536 * 0.5 * 1; tap 0
  // lies at the window's edge.
  EXPECT_EQ(table.weights[4 * table.count + 1], 32768);
  EXPECT_EQ(table.weights[0 * table.count + 1], 0);
  // 5 -> 9 enlarges: s = 2, but the window keeps unit spacing: r = 2, 8 taps.
  ASSERT_TRUE(BuildLanczosWeights(table, true, 5, 1, 9, 1));
  EXPECT_EQ(table.scale, 2);
  EXPECT_EQ(table.support, 2);
  EXPECT_EQ(table.taps, 8);
  EXPECT_EQ(table.weights[2 * table.count + 2], 65536);  // c = 1, k0 = -1
  // One pixel on either side: the plain ratio, no division by zero.
  ASSERT_TRUE(BuildLanczosWeights(table, false, 1, 50, 1, 1));
  EXPECT_EQ(table.scale, 1.0 / 50);
  EXPECT_EQ(table.support, 100);
  EXPECT_EQ(table.taps, 204);
  ASSERT_TRUE(BuildLanczosWeights(table, true, 1, 1, 7, 1));
  EXPECT_EQ(table.scale, 7);
  FreeLanczosWeights(table);

  // Enlarging 2x or 3x: with the window spaced like the destination, every
  // tap of each in-between pixel would sit on a zero and the pixel would
  // come out black; here it lies between its neighbours.
  Picture ramp = Blank(4, 1);
  for (int x = 0; x < 4; ++x) std::memset(ramp.data() + x * 4, 40 + 60 * x, 4);
  for (int w : {7, 10}) {
    Picture out = Blank(w, 1);
    ASSERT_EQ(ResampleLanczos(out.data(), ramp.data(), 4, 1, w, 1), 0);
    for (int x = 1; x + 1 < w; ++x) {
      EXPECT_GE(out.data()[x * 4], out.data()[(x - 1) * 4]) << w << " at " << x;
      EXPECT_GT(out.data()[x * 4 + 3], 30) << w << " at " << x;
    }
  }

  // A flat picture stays flat whatever the sizes, one pixel included.
  Picture flat = Blank(7, 5);
  for (int i = 0; i < 35; ++i) std::memcpy(flat.data() + i * 4, "\x10\x80\xF0\xFF", 4);
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {1, 9}, {13, 1}, {3, 2}}) {
    Picture out = Blank(w, h);
    ASSERT_EQ(ResampleLanczos(out.data(), flat.data(), 7, 5, w, h), 0);
    for (int i = 0; i < w * h; ++i) {
      // The weight sum starts at 1, so a flat value may come out lower by one per pass.
      EXPECT_NEAR(out.data()[i * 4 + 1], 0x80, 2) << w << "x" << h;
      EXPECT_NEAR(out.data()[i * 4 + 3], 0xFF, 2) << w << "x" << h;
    }
  }
}

// The Lanczos weights come from sin() in double precision, so their
// truncation to integers can in principle differ between C libraries:
// these hashes were made on Linux (glibc, x86-64) and pin its results.
TEST_F(ResampleTest, LanczosGoldenHashes) {
  const struct {
    int32_t srcW, srcH, w, h;
    uint32_t crc;
  } cases[] = {{64, 48, 160, 120, 0x20D62D16}, {160, 90, 37, 23, 0x641B2B84}, {33, 33, 1, 33, 0xD8DE1ECA}};
  for (const auto& c : cases) {
    const Picture src = RandomPicture(c.srcW, c.srcH, 1234);
    Picture out = Blank(c.w, c.h);
    ASSERT_EQ(ResampleLanczos(out.data(), src.data(), c.srcW, c.srcH, c.w, c.h), 0);
    const Bytes pixels = out.Pixels();
    EXPECT_EQ(ComputeCrc32(pixels.data(), pixels.size()), c.crc)
        << c.srcW << "x" << c.srcH << " -> " << c.w << "x" << c.h;
  }
}

// ---- The resize of a layer ----------------------------------------------------------------

TEST_F(ResampleTest, ResizeRunsEachModeOnTheRectangle) {
  const Picture src = RandomPicture(20, 14, 77);
  const int32_t x0 = 150, y0 = 230, x1 = 1720, y1 = 1190, W = 1100, H = 1700;
  const Picture bicubic = RefBicubic(src, x0 / 100, y0 / 100, x1 / 100, y1 / 100, 11, 17);
  const Picture super = RefSupersample(src, x0, y0, x1, y1, W, H);
  const Picture lanczos = RefLanczos(src, 11, 17);
  const struct {
    int32_t mode;
    const Picture* want;
  } cases[] = {{RESIZE_BICUBIC, &bicubic},
               {RESIZE_SUPERSAMPLE, &super},
               {RESIZE_LANCZOS, &lanczos},
               {0x300 | RESIZE_BICUBIC, &bicubic}};  // only the low byte counts
  for (const auto& c : cases) {
    ObjectNode* target = Layer(&src, 0);
    ASSERT_EQ(ResizeLayerRegion(target, nullptr, x0, y0, x1, y1, W, H, 0, c.mode), 0) << c.mode;
    EXPECT_EQ(Rec(target)->width, 11);
    EXPECT_EQ(Rec(target)->height, 17);
    EXPECT_EQ(Rec(target)->hasAlpha, 0);
    EXPECT_EQ(PixelsOf(target), c.want->Pixels()) << c.mode;
  }
  EXPECT_TRUE(test::ReportedCodes().empty());

  // Lanczos takes the whole picture whatever the rectangle.
  ObjectNode* other = Layer(&src);
  ASSERT_EQ(ResizeLayerRegion(other, nullptr, 500, 500, 900, 700, W, H, 0, RESIZE_LANCZOS), 0);
  EXPECT_EQ(PixelsOf(other), lanczos.Pixels());

  // Every mode gives the same bytes on one to four workers.
  for (int32_t mode : {RESIZE_NEAREST, RESIZE_BILINEAR, RESIZE_BICUBIC, RESIZE_SUPERSAMPLE, RESIZE_LANCZOS}) {
    Bytes first;
    for (uint8_t workers = 1; workers <= 4; ++workers) {
      ASSERT_EQ(RestartWorkerThreads(workers), 0);
      ObjectNode* t = Layer(&src);
      ASSERT_EQ(ResizeLayerRegion(t, nullptr, x0, y0, x1, y1, W, H, 0, mode), 0);
      if (workers == 1) first = PixelsOf(t);
      EXPECT_EQ(PixelsOf(t), first) << mode << " on " << int(workers);
    }
  }
}

// Modes 10 and 21 hand the rectangle to the frame's scalers: nearest in
// pixels, bilinear in 1/100 pixel, on the worker jobs where the processor
// has SSE and the settings allow it, else on the calling thread. The two
// bilinear paths blend rows differently.
TEST_F(ResampleTest, NearestAndBilinearUseTheScalers) {
  const Picture src = RandomPicture(23, 17, 8);
  const RegionCase cases[] = {
      {23, 17, 0, 0, 2200, 1600, 4100, 3300},       {23, 17, 150, 270, 1930, 1450, 900, 700},
      {23, 17, 0, 0, 2200, 1600, 1700, 100},        {23, 17, 0, 0, 2200, 1600, 100, 900},
      {23, 17, -400, -300, 2900, 2500, 1500, 1500},
  };
  for (const RegionCase& c : cases) {
    const int32_t w = c.w / 100, h = c.h / 100;
    Picture nearest = Blank(w, h), jobs = Blank(w, h), single = Blank(w, h);
    ScaleNearestThreaded(nearest.data(), src.data(), c.x0 / 100, c.y0 / 100, c.x1 / 100, c.y1 / 100, 23, 17, w, h);
    ScaleBilinearThreaded(jobs.data(), src.data(), c.x0, c.y0, c.x1, c.y1, 23, 17, c.w, c.h);
    ScaleBilinear(single.data(), src.data(), c.x0, c.y0, c.x1, c.y1, 23, 17, c.w, c.h);
    const struct {
      int32_t mode;
      uint8_t sse, setting;
      const Picture* want;
    } paths[] = {{RESIZE_NEAREST, 1, 1, &nearest},
                 {RESIZE_BILINEAR, 1, 1, &jobs},
                 {RESIZE_BILINEAR, 1, 0, &single},
                 {RESIZE_BILINEAR, 0, 1, &single}};
    for (const auto& path : paths) {
      g_cpuFeatures.sse = path.sse;
      g_engineSettings.sseKernels = path.setting;
      ObjectNode* target = Layer(&src);
      ASSERT_EQ(ResizeLayerRegion(target, nullptr, c.x0, c.y0, c.x1, c.y1, c.w, c.h, 0, path.mode), 0);
      EXPECT_EQ(PixelsOf(target), path.want->Pixels())
          << path.mode << " sse " << int(path.sse) << "/" << int(path.setting) << " -> " << c.w << "x" << c.h;
    }
  }
  // The paths agree on the first row (no vertical fraction) and differ
  // below it.
  Picture jobs = Blank(41, 33), single = Blank(41, 33);
  ScaleBilinearThreaded(jobs.data(), src.data(), 0, 0, 2200, 1600, 23, 17, 4100, 3300);
  ScaleBilinear(single.data(), src.data(), 0, 0, 2200, 1600, 23, 17, 4100, 3300);
  EXPECT_EQ(Bytes(jobs.data(), jobs.data() + 41 * 4), Bytes(single.data(), single.data() + 41 * 4));
  EXPECT_NE(jobs.Pixels(), single.Pixels());

  // 640 -> 1280 across: output column 1279 is source column 639 on both
  // paths.
  Picture wide = RandomPicture(640, 2, 9);
  for (uint8_t setting : {1, 0}) {
    g_cpuFeatures.sse = 1;
    g_engineSettings.sseKernels = setting;
    ObjectNode* target = Layer(&wide);
    ASSERT_EQ(ResizeLayerRegion(target, nullptr, 0, 0, 63900, 100, 128000, 200, 0, RESIZE_BILINEAR), 0);
    const Bytes out = PixelsOf(target);
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(Bytes(out.begin() + (y * 1280 + 1279) * 4, out.begin() + (y * 1280 + 1280) * 4),
                Bytes(At(wide, 639, y), At(wide, 639, y) + 4))
          << "setting " << int(setting) << " row " << y;
      EXPECT_EQ(Bytes(out.begin() + y * 1280 * 4, out.begin() + (y * 1280 + 1) * 4),
                Bytes(At(wide, 0, y), At(wide, 0, y) + 4));
    }
  }
}

TEST_F(ResampleTest, ResizeIntoASecondLayer) {
  const Picture src = RandomPicture(12, 10, 5);
  const Picture want = RefBicubic(src, 0, 0, 11, 9, 6, 5);
  const Picture garbage = RandomPicture(6, 5, 99);
  const Picture larger = RandomPicture(9, 8, 98);
  struct Case {
    const char* what;
    const Picture* second;
    uint8_t keepBuffer;
    bool kept;
  } cases[] = {
      {"same size", &garbage, 0, true},         {"same size, keepBuffer", &garbage, 1, true},
      {"larger, keepBuffer", &larger, 1, true}, {"larger", &larger, 0, false},
      {"no pixels", nullptr, 1, false},
  };
  for (const Case& c : cases) {
    ObjectNode* target = Layer(&src, 1);
    ObjectNode* second = Layer(c.second, 0);
    Rec(second)->keepBuffer = c.keepBuffer;
    uint8_t* before = Rec(second)->pixels;
    ASSERT_EQ(ResizeLayerRegion(target, second, 0, 0, 1100, 900, 600, 500, 1, RESIZE_BICUBIC), 0) << c.what;
    EXPECT_EQ(Rec(second)->pixels == before, c.kept) << c.what;
    EXPECT_EQ(Rec(second)->width, 6) << c.what;
    EXPECT_EQ(Rec(second)->height, 5) << c.what;
    EXPECT_EQ(PixelsOf(second), want.Pixels()) << c.what;
    // A new buffer brings the source's alpha flag; a kept one keeps its own.
    EXPECT_EQ(Rec(second)->hasAlpha, c.kept ? 0 : 1) << c.what;
    // The spare row and bytes after the picture are zero for the bilinear
    // reads, in a kept larger buffer too.
    EXPECT_EQ(Bytes(Rec(second)->pixels + 120, Rec(second)->pixels + 120 + 28), Bytes(28, 0)) << c.what;
    EXPECT_EQ(Rec(target)->width, 12) << c.what;
    EXPECT_EQ(PixelsOf(target), src.Pixels()) << c.what;
  }

  // A second layer that is the target, or shares its record, has the
  // source's buffer: it gets a new one instead of being read and written
  // at once.
  const Picture same = RandomPicture(6, 5, 4);
  const Picture half = RefBicubic(same, 3, 2, 5, 4, 6, 5);
  for (bool shared : {false, true}) {
    ObjectNode* target = Layer(&same, 1);
    ObjectNode* second = target;
    if (shared) {
      second = new ObjectNode{};
      nodes_.push_back(second);
      AttachSharedRecord(second, Rec(target));
    }
    uint8_t* before = Rec(target)->pixels;
    ASSERT_EQ(ResizeLayerRegion(target, second, 300, 200, 500, 400, 600, 500, 1, RESIZE_BICUBIC), 0);
    EXPECT_NE(Rec(second)->pixels, before) << shared;
    EXPECT_EQ(PixelsOf(second), half.Pixels()) << shared;
  }
}

TEST_F(ResampleTest, ResizeRefusals) {
  const Picture src = RandomPicture(8, 6, 1);
  struct Case {
    const char* what;
    int32_t W, H, mode;
    int32_t code;
    const char* box;
  } cases[] = {
      {"wider than 8192", 819300, 500, RESIZE_BICUBIC, ERROR_OUT_OF_MEMORY, "X=8193, Y=5"},
      {"taller than 8192", 500, 819300, RESIZE_BICUBIC, ERROR_OUT_OF_MEMORY, "X=5, Y=8193"},
      {"both huge", INT32_MAX, INT32_MAX, RESIZE_NEAREST, ERROR_OUT_OF_MEMORY, "X=21474836, Y=21474836"},
      {"0 wide", 99, 500, RESIZE_BICUBIC, ERROR_FILE_NO_MEMORY, nullptr},
      {"0 high", 500, 0, RESIZE_LANCZOS, ERROR_FILE_NO_MEMORY, nullptr},
      {"negative", -500, 500, RESIZE_SUPERSAMPLE, ERROR_FILE_NO_MEMORY, nullptr},
  };
  for (const Case& c : cases) {
    ResetEngine();
    ObjectNode* target = Layer(&src);
    ObjectNode* second = Layer(&src);
    for (int intoSecond = 0; intoSecond < 2; ++intoSecond) {
      ResetErrorReporter();
      plat::ClearRecorded();
      EXPECT_EQ(ResizeLayerRegion(target, second, 0, 0, 700, 500, c.W, c.H, intoSecond, c.mode), -1) << c.what;
      EXPECT_EQ(test::ReportedCodes(), std::vector<int32_t>{c.code}) << c.what;
      const auto boxes = Boxes();
      if (c.box != nullptr) {
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_NE(boxes[0].find(std::string("ＣＧサイズが大きすぎます。") + c.box), std::string::npos) << boxes[0];
      } else {
        EXPECT_TRUE(boxes.empty()) << c.what;
      }
      for (ObjectNode* n : {target, second}) {
        EXPECT_EQ(Rec(n)->width, 8) << c.what;
        EXPECT_EQ(PixelsOf(n), src.Pixels()) << c.what;
      }
    }
  }

  // Missing layers, records or pictures: -1, nothing reported.
  ResetErrorReporter();
  ObjectNode* empty = Layer(nullptr);
  ObjectNode* full = Layer(&src);
  ObjectNode bare{};
  EXPECT_EQ(ResizeLayerRegion(nullptr, full, 0, 0, 700, 500, 400, 400, 1, RESIZE_BICUBIC), -1);
  EXPECT_EQ(ResizeLayerRegion(full, nullptr, 0, 0, 700, 500, 400, 400, 1, RESIZE_BICUBIC), -1);
  EXPECT_EQ(ResizeLayerRegion(empty, full, 0, 0, 700, 500, 400, 400, 1, RESIZE_BICUBIC), -1);
  EXPECT_EQ(ResizeLayerRegion(&bare, nullptr, 0, 0, 700, 500, 400, 400, 0, RESIZE_BICUBIC), -1);
  EXPECT_TRUE(test::ReportedCodes().empty());
  EXPECT_EQ(PixelsOf(full), src.Pixels());
}

TEST_F(ResampleTest, UnknownModesClear) {
  const Picture src = RandomPicture(8, 6, 2);
  const Picture garbage = RandomPicture(4, 3, 3);
  for (int32_t mode : {0, 20, 22, 30, 50, 52, 255, 0x100}) {
    ObjectNode* target = Layer(&src);
    ObjectNode* second = Layer(&garbage);  // the same size: its buffer is kept and must be cleared
    ASSERT_EQ(ResizeLayerRegion(target, second, 0, 0, 700, 500, 400, 300, 1, mode), 0) << mode;
    EXPECT_EQ(PixelsOf(second), Bytes(48, 0)) << mode;
    ASSERT_EQ(ResizeLayerRegion(target, nullptr, 0, 0, 700, 500, 300, 200, 0, mode), 0) << mode;
    EXPECT_EQ(Rec(target)->width, 3);
    EXPECT_EQ(PixelsOf(target), Bytes(24, 0)) << mode;
  }
}

void* FailingAllocate(size_t) { return nullptr; }

// The second allocation (the weights after the temporary picture) fails.
int g_allocations = 0;
void* FailSecondAllocate(size_t size) { return ++g_allocations == 2 ? nullptr : std::malloc(size); }

TEST_F(ResampleTest, FailedLanczosAllocationLeavesTheDestination) {
  const Picture src = RandomPicture(8, 6, 2);
  const Picture old = RandomPicture(4, 3, 3);
  for (auto allocate : {FailingAllocate, FailSecondAllocate}) {
    for (int intoSecond = 0; intoSecond < 2; ++intoSecond) {
      ResetErrorReporter();
      g_allocations = 0;
      SetResampleAllocator(allocate);
      ObjectNode* target = Layer(&src);
      ObjectNode* second = Layer(&old);
      EXPECT_EQ(ResizeLayerRegion(target, second, 0, 0, 700, 500, 400, 300, intoSecond, RESIZE_LANCZOS), -1);
      EXPECT_EQ(test::ReportedCodes(), std::vector<int32_t>{ERROR_FILE_NO_MEMORY});
      EXPECT_EQ(PixelsOf(second), old.Pixels());
      EXPECT_EQ(PixelsOf(target), src.Pixels());
      EXPECT_EQ(Rec(target)->width, 8);
      SetResampleAllocator(nullptr);
    }
  }
}

}  // namespace
}  // namespace vt
