// Image effects: every effect through ApplyImageEffect against the plain
// reference (tests/support/effect_reference.h) on random pictures of every
// width up to 67, rectangles at each edge and inside, both parities, the
// values at their edges and per-pixel alpha on and off, into a second layer
// and in place; the facts the formulas promise; the placements and their
// failures; the copies' bookkeeping; and golden hashes of the effects that
// use libm or the generator.
#include "layers/image_effects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "common/hash.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "media/emote_bridge.h"
#include "pixels/effect_kernels.h"
#include "pixels/pixels_reset.h"
#include "platform/core/record.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "tests/support/effect_reference.h"
#include "tests/support/harness.h"

namespace vt {
namespace {

using Bytes = std::vector<uint8_t>;
using test::RefPicture;

// A kernel's pictures from plain buffers: the source srcWidth x srcHeight,
// the destination dstStride pixels wide and dstHeight rows.
EffectBuffers Buffers(uint8_t* dst, const uint8_t* src, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t srcWidth, int32_t srcHeight, int32_t dstStride, int32_t dstHeight) {
  return {{dst, dstStride, dstHeight, dstStride}, Picture(src, srcWidth, srcHeight), {x1, y1, x2, y2}};
}

RefPicture RandomPicture(int32_t w, int32_t h, uint32_t seed, uint8_t hasAlpha) {
  RefPicture p;
  p.width = w;
  p.height = h;
  p.hasAlpha = hasAlpha;
  p.pixels.resize(static_cast<size_t>(w) * h * 4);
  std::mt19937 rng(seed);
  for (uint8_t& byte : p.pixels) byte = static_cast<uint8_t>(rng() >> 24);
  return p;
}

class ImageEffectsTest : public testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override {
    FreeNodes();
    ResetEngine();
  }
  void FreeNodes() {
    for (ObjectNode* node : nodes_) {
      ReleaseLayerRecord(static_cast<LayerRecord*>(node->payload));
      delete node;
    }
    nodes_.clear();
  }

  // A node with a record holding pic (no pixels when pic is null).
  ObjectNode* Layer(const RefPicture* pic) {
    auto* node = new ObjectNode{};
    nodes_.push_back(node);
    LayerRecord* r = AttachNewLayerRecord(node);
    if (pic != nullptr) {
      uint8_t* buffer = AllocImageBuffer(nullptr, pic->width, pic->height, "t");
      std::memcpy(buffer, pic->pixels.data(), pic->pixels.size());
      SetLayerImage(r, buffer, pic->width, pic->height, pic->hasAlpha);
    }
    return node;
  }
  static LayerRecord* Rec(ObjectNode* node) { return static_cast<LayerRecord*>(node->payload); }
  static RefPicture PictureOf(ObjectNode* node) {
    const LayerRecord* r = Rec(node);
    RefPicture p;
    p.width = r->width;
    p.height = r->height;
    p.hasAlpha = r->hasAlpha;
    if (r->pixels != nullptr) p.pixels.assign(r->pixels, r->pixels + static_cast<size_t>(r->width) * r->height * 4);
    return p;
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const auto& call : plat::RecordedCalls())
      if (call.what == "MessageBox") boxes.push_back(call.detail);
    return boxes;
  }

  std::vector<ObjectNode*> nodes_;
};

void ExpectSame(const RefPicture& got, const RefPicture& want, const std::string& what) {
  ASSERT_EQ(got.width, want.width) << what;
  ASSERT_EQ(got.height, want.height) << what;
  EXPECT_EQ(got.hasAlpha, want.hasAlpha) << what;
  if (got.pixels != want.pixels) {
    size_t i = 0;
    while (got.pixels[i] == want.pixels[i]) ++i;
    ADD_FAILURE() << what << ": first difference at pixel " << i / 4 << " channel " << i % 4 << ": got "
                  << int{got.pixels[i]} << ", want " << int{want.pixels[i]};
  }
}

// An effect, its fill mode and the values it is swept with.
struct Sweep {
  int32_t effect;
  int32_t fillMode;
  std::vector<int32_t> values;
  bool wholeOnly;  // the command allows only the whole picture
};

TEST_F(ImageEffectsTest, EveryEffectMatchesItsReference) {
  const std::vector<int32_t> radii = {0, 1, 2, 3, 7, 40, 256, -5};
  const std::vector<int32_t> levels = {0, 1, 127, 128, 255, 256};
  const Sweep sweeps[] = {
      {1, 0, levels, false},
      {2, 0, radii, false},
      {3, 0, radii, false},
      {4, 0, radii, false},
      {5, 0, radii, false},
      {6, 0, radii, false},
      {7, 0, radii, false},
      {9, 0, {0}, false},
      {10, 0, {0, 1, 2, 3, 4, 7, 40, 256}, true},
      {11, 0, {0, 1}, false},
      {12, 0, {0x808080, 0, 0xFF8080, 0x00FF7F, 0x123456, 0xFFFFFF, 0x7F8081}, false},
      {19, 0, levels, false},
      {20, 0, {0, 1, 2, 3, 4, 5, 16, 256}, true},
      {21, 0, {0, 3, -7, 40, 1000}, false},
      {22, 0, {0, 3, -7, 40, 1000}, false},
      {23, 0, {0, 3, -7, 40, 1000}, false},
      {24, 1, {0x123456, static_cast<int32_t>(0x80FFFFFF)}, false},
      {24, 2, {0, 255, 0x1280, 0x11FF}, false},
      {24, 3, {0x00123456, -1, static_cast<int32_t>(0xFEFFFFFF), 0x7F000000}, false},
      {27, 0, {0, 1}, false},
      {29, 0, {0, 1, 64, 127, 128, 129, 200, 255, 256}, false},
      {37, 0, {0, 1}, false},
      {38, 0, {0}, false},
      {39, 0, {0, 1, 450, -900, 3600, 12345}, false},
  };
  uint32_t scatterState = 1;
  for (const Sweep& s : sweeps) {
    int32_t round = 0;
    for (int32_t width = 1; width <= 67; ++width) {
      const int32_t height = 1 + (width + 5) % 6;  // 1 x 1 first
      // Rectangles: the whole picture, touching the left and top edges,
      // touching the right and bottom edges, inside (odd and even starts),
      // and one reaching beyond the picture (clamped).
      struct Area {
        int32_t x1, y1, x2, y2;
      };
      const int32_t xm = width / 3, ym = height / 3;
      std::vector<Area> areas = {{0, 0, width - 1, height - 1}};
      if (!s.wholeOnly) {
        areas.push_back({0, 0, width - 1 - xm, height - 1 - ym});
        areas.push_back({xm, ym, width - 1, height - 1});
        areas.push_back({std::min(1, width - 1), 0, std::max(std::min(1, width - 1), width - 2), height - 1});
        areas.push_back({std::min(2, width - 1), ym, std::max(std::min(2, width - 1), width - 1 - xm), height - 1});
        areas.push_back({xm, -3, width + 5, height + 2});
      }
      for (const Area& a : areas) {
        ++round;
        const int32_t v = s.values[static_cast<size_t>(round) % s.values.size()];
        const int32_t u = (round * 37) % 720 - 360;
        // Each value meets both alpha flags, with and without a second
        // layer, as the rounds cycle through the values.
        const int32_t cycle = round / static_cast<int32_t>(s.values.size());
        const uint8_t hasAlpha = static_cast<uint8_t>(cycle & 1);
        const int32_t n = (cycle / 2) % 2;
        const RefPicture target = RandomPicture(width, height, static_cast<uint32_t>(round * 131 + s.effect), hasAlpha);
        // The second layer's picture: small, or of the result's size (then
        // written over, so every pixel must be written).
        const bool whole = s.effect == 19 || s.effect == 24;
        const int32_t rw = whole ? width : std::min(a.x2, width - 1) - std::max(a.x1, 0) + 1;
        const int32_t rh = whole ? height : std::min(a.y2, height - 1) - std::max(a.y1, 0) + 1;
        const RefPicture old = round % 3 == 0 ? RandomPicture(rw, rh, 10, 0) : RandomPicture(3, 2, 9, 0);
        const auto want =
            test::RefApply(s.effect, target, old, a.x1, a.y1, a.x2, a.y2, v, u, n, s.fillMode, scatterState);
        ObjectNode* t = Layer(&target);
        ObjectNode* second = Layer(&old);
        ASSERT_EQ(ApplyImageEffect(s.effect, t, second, a.x1, a.y1, a.x2, a.y2, v, u, n, s.fillMode), 0);
        const std::string what = "effect " + std::to_string(s.effect) + " mode " + std::to_string(s.fillMode) + " " +
                                 std::to_string(width) + "x" + std::to_string(height) + " rect (" +
                                 std::to_string(a.x1) + "," + std::to_string(a.y1) + ")-(" + std::to_string(a.x2) +
                                 "," + std::to_string(a.y2) + ") v " + std::to_string(v) + " u " + std::to_string(u) +
                                 " alpha " + std::to_string(hasAlpha) + " n " + std::to_string(n);
        ExpectSame(PictureOf(t), want.target, "target, " + what);
        ExpectSame(PictureOf(second), want.second, "second, " + what);
        FreeNodes();
        if (HasFailure()) return;
      }
    }
  }
}

// The facts the formulas promise, on small pictures written out.
TEST_F(ImageEffectsTest, FormulasGiveTheirPromisedResults) {
  auto row = [](std::vector<uint32_t> pixels) {
    RefPicture p;
    p.width = static_cast<int32_t>(pixels.size());
    p.height = 1;
    p.hasAlpha = 1;
    p.pixels.resize(pixels.size() * 4);
    std::memcpy(p.pixels.data(), pixels.data(), p.pixels.size());
    return p;
  };
  struct Case {
    const char* what;
    int32_t effect, v, fillMode;
    std::vector<uint32_t> in, out;
  } cases[] = {
      {"brightness 128 keeps", 1, 128, 0, {0x11223344, 0x80FF0001}, {0x11223344, 0x80FF0001}},
      {"brightness 0 subtracts 128", 1, 0, 0, {0x11FF8081, 0x807F0010}, {0x117F0001, 0x80000000}},
      {"brightness 256 adds 128", 1, 256, 0, {0x11FF8081, 0x807F0010}, {0x11FFFFFF, 0x80FF8090}},
      {"balance neutral keeps", 12, 0x808080, 0, {0x11223344, 0x80FF0001}, {0x11223344, 0x80FF0001}},
      {"balance 0 makes black", 12, 0, 0, {0x11223344, 0x80FF0001}, {0x11000000, 0x80000000}},
      // red 255: c + 127 (255 - c) / 128, truncated: 34 -> 253, 0 -> 253
      {"balance red up", 12, 0xFF8080, 0, {0x11223344, 0x80000001}, {0x11FD3344, 0x80FD0001}},
      {"saturation 0 is grey", 29, 0, 0, {0x10306090}, {0x10606060}},
      {"saturation 128 keeps", 29, 128, 0, {0x10306090}, {0x10306090}},
      // grey 0x60: distances -48, 0, +48 doubled: 0x00, 0x60, 0xC0
      {"saturation 256 doubles", 29, 256, 0, {0x10306090}, {0x100060C0}},
      // grey 110: red (+130) would pass 255 and blue (-100) 0; t = min(128,
      // 15 * 128 / 130, 1280 / 100) = 12 moves all three by 12/128 of their
      // distance, floored
      {"saturation 256 stops together", 29, 256, 0, {0x10F0500A}, {0x10FC4D00}},
      {"threshold 0 makes white", 19, 0, 0, {0x10000000, 0x20FFFFFF}, {0x10FFFFFF, 0x20FFFFFF}},
      {"threshold 256 makes black", 19, 256, 0, {0x10000000, 0x20FFFFFF}, {0x10000000, 0x20000000}},
      {"horizontal blur radius 1", 3, 1, 0, {0x00000000, 0x5A5A5A5A, 0xB4B4B4B4}, {0x2D2D2D2D, 0x5A5A5A5A, 0x87878787}},
      {"horizontal blur radius 10",
       3,
       10,
       0,
       {0x00000000, 0x5A5A5A5A, 0xB4B4B4B4},
       {0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A}},
      {"negative", 27, 0, 0, {0x12345678}, {0x12CBA987}},
      {"mirror", 11, 0, 0, {1, 2, 3}, {3, 2, 1}},
      {"fill colour keeps nothing but the colour", 24, 0x7F123456, 1, {0x00FFFFFF}, {0xFF123456}},
  };
  for (const Case& c : cases) {
    const RefPicture in = row(c.in);
    ObjectNode* t = Layer(&in);
    ASSERT_EQ(ApplyImageEffect(c.effect, t, nullptr, 0, 0, in.width - 1, 0, c.v, 0, 0, c.fillMode), 0) << c.what;
    EXPECT_EQ(PictureOf(t).pixels, row(c.out).pixels) << c.what;
  }

  // Mosaic 4 on 10 x 10: the grid lines at 1, 5 and 9 in both directions.
  RefPicture ramp = RandomPicture(10, 10, 5, 1);
  for (int32_t i = 0; i < 100; ++i) std::memcpy(&ramp.pixels[4 * i], &i, 4);
  ObjectNode* m = Layer(&ramp);
  ASSERT_EQ(ApplyImageEffect(EFFECT_MOSAIC, m, nullptr, 0, 0, 9, 9, 4, 0, 0, 0), 0);
  const RefPicture mosaic = PictureOf(m);
  auto blue = [&](int x, int y) { return mosaic.pixels[(y * 10 + x) * 4]; };
  EXPECT_EQ(blue(0, 0), 0);            // the 1 x 1 corner block
  EXPECT_EQ(blue(1, 0), (1 + 4) / 2);  // columns 1..4 of row 0
  EXPECT_EQ(blue(5, 1), 31);           // columns 5..8 of rows 1..4: 25 + 6.5
  EXPECT_EQ(blue(9, 9), 99);           // the last 1 x 1 block
  EXPECT_EQ(blue(1, 1), blue(4, 4));   // one block
  EXPECT_NE(blue(4, 4), blue(5, 5));   // the next

  // A wave that pushes a one-column rectangle at x2 = 0 to the right: the
  // clamp to x2 - 1 would be column -1; it stays at column 0.
  const RefPicture column = RandomPicture(1, 3, 8, 0);
  ObjectNode* c = Layer(&column);
  ASSERT_EQ(ApplyImageEffect(EFFECT_WAVE_HORIZONTAL, c, nullptr, 0, 0, 0, 2, 40, 90, 0, 0), 0);
  EXPECT_EQ(PictureOf(c).pixels, column.pixels);
}

TEST_F(ImageEffectsTest, PlacementsCropInPlaceAndIntoTheSecondLayer) {
  const RefPicture pic = RandomPicture(100, 100, 3, 0);
  // A brightness on (10, 10)-(19, 19) leaves a 10 x 10 layer.
  ObjectNode* t = Layer(&pic);
  ASSERT_EQ(ApplyImageEffect(EFFECT_BRIGHTNESS, t, nullptr, 10, 10, 19, 19, 200, 0, 0, 0), 0);
  EXPECT_EQ(Rec(t)->width, 10);
  EXPECT_EQ(Rec(t)->height, 10);
  // A threshold keeps 100 x 100 and changes only the rectangle.
  ObjectNode* t2 = Layer(&pic);
  ASSERT_EQ(ApplyImageEffect(EFFECT_THRESHOLD, t2, nullptr, 10, 10, 19, 19, 100, 0, 0, 0), 0);
  const RefPicture after = PictureOf(t2);
  ASSERT_EQ(after.width, 100);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      const bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
      const size_t at = (static_cast<size_t>(y) * 100 + x) * 4;
      if (!inside) {
        ASSERT_EQ(std::memcmp(&after.pixels[at], &pic.pixels[at], 4), 0) << x << "," << y;
      }
    }

  // Fill mode 2 with alpha 255: over the whole picture the flag clears,
  // over a part it is set; into a second layer the second takes the flag
  // and the target keeps its own.
  RefPicture withAlpha = pic;
  withAlpha.hasAlpha = 1;
  ObjectNode* f = Layer(&withAlpha);
  ASSERT_EQ(ApplyImageEffect(EFFECT_FILL, f, nullptr, 0, 0, 99, 99, 255, 0, 0, 2), 0);
  EXPECT_EQ(Rec(f)->hasAlpha, 0);
  ASSERT_EQ(ApplyImageEffect(EFFECT_FILL, f, nullptr, 0, 0, 98, 99, 255, 0, 0, 2), 0);
  EXPECT_EQ(Rec(f)->hasAlpha, 1);
  ObjectNode* g = Layer(&withAlpha);
  ObjectNode* into = Layer(&pic);
  ASSERT_EQ(ApplyImageEffect(EFFECT_FILL, g, into, 0, 0, 99, 99, static_cast<int32_t>(0xFF00FF00), 0, 1, 3), 0);
  EXPECT_EQ(Rec(into)->hasAlpha, 0);
  EXPECT_EQ(Rec(g)->hasAlpha, 1);
  EXPECT_EQ(PictureOf(g).pixels, withAlpha.pixels);

  // Nothing happens: a target without a picture, an inverted or outside
  // rectangle, an unknown effect, the copies without a second layer.
  ObjectNode* bare = Layer(nullptr);
  EXPECT_EQ(ApplyImageEffect(EFFECT_BLUR, bare, nullptr, 0, 0, 9, 9, 1, 0, 0, 0), 0);
  EXPECT_EQ(ApplyImageEffect(EFFECT_BLUR, nullptr, nullptr, 0, 0, 9, 9, 1, 0, 0, 0), 0);
  ObjectNode* keep = Layer(&pic);
  for (const auto& r : std::vector<std::vector<int32_t>>{{5, 0, 4, 9}, {0, 9, 9, 8}, {100, 0, 120, 9}, {0, -9, 9, -1}})
    EXPECT_EQ(ApplyImageEffect(EFFECT_BRIGHTNESS, keep, nullptr, r[0], r[1], r[2], r[3], 0, 0, 0, 0), 0);
  for (int32_t effect : {0, 13, 18, 28, 30, 40, EFFECT_COPY, EFFECT_COPY_DISPLAY})
    EXPECT_EQ(ApplyImageEffect(effect, keep, nullptr, 0, 0, 99, 99, 0, 0, 0, 0), 0);
  ExpectSame(PictureOf(keep), pic, "untouched");
  EXPECT_TRUE(test::ReportedCodes().empty());

  // The target named as its own second layer: the result as from a copy.
  ObjectNode* self = Layer(&pic);
  ASSERT_EQ(ApplyImageEffect(EFFECT_SEPIA, self, self, 20, 30, 59, 49, 0, 0, 1, 0), 0);
  uint32_t state = 1;
  ExpectSame(PictureOf(self), test::RefKernel(EFFECT_SEPIA, pic, 20, 30, 59, 49, 0, 0, state), "self");
}

// The kernels on plain buffers: the result lands at (0, 0) of a larger
// destination, whose other pixels stay; arguments outside the pictures
// write nothing.
TEST_F(ImageEffectsTest, KernelsWriteOnlyTheirResult) {
  const RefPicture src = RandomPicture(13, 9, 21, 1);
  const int32_t stride = 20, rows = 12;
  const Bytes canvas(static_cast<size_t>(stride) * rows * 4, 0xA5);
  using Kernel = void (*)(const EffectBuffers&, int32_t v);
  const struct {
    const char* what;
    int32_t effect, v;
    Kernel run;
  } kernels[] = {
      {"saturation", EFFECT_SATURATION, 200, [](const EffectBuffers& b, int32_t v) { SaturateRect(b, v); }},
      {"blur", EFFECT_BLUR, 2, [](const EffectBuffers& b, int32_t v) { EffectBlur(b, v, 1); }},
      {"mirror", EFFECT_MIRROR, 0, [](const EffectBuffers& b, int32_t) { EffectMirror(b); }},
      {"swirl", EFFECT_SWIRL, 900, [](const EffectBuffers& b, int32_t v) { EffectSwirl(b, v); }},
      {"wave", EFFECT_WAVE_BOTH, 3, [](const EffectBuffers& b, int32_t v) { EffectWave(b, v, 0, 3); }},
  };
  for (const auto& k : kernels) {
    const int32_t v = k.v;
    Bytes out = canvas;
    k.run(Buffers(out.data(), src.pixels.data(), 2, 1, 11, 7, 13, 9, stride, rows), v);
    uint32_t state = 1;
    const RefPicture want = test::RefKernel(k.effect, src, 2, 1, 11, 7, v, 0, state);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < stride; ++x) {
        const uint8_t* got = &out[(static_cast<size_t>(y) * stride + x) * 4];
        if (x < want.width && y < want.height) {
          ASSERT_EQ(std::memcmp(got, &want.pixels[(static_cast<size_t>(y) * want.width + x) * 4], 4), 0)
              << k.what << " at " << x << "," << y;
        } else {
          ASSERT_EQ(std::memcmp(got, &canvas[0], 4), 0) << k.what << " wrote outside at " << x << "," << y;
        }
      }
    // Outside the source, inverted, or larger than the destination.
    for (const EffectBuffers& bad : {Buffers(out.data(), src.pixels.data(), 0, 0, 13, 8, 13, 9, stride, rows),
                                     Buffers(out.data(), src.pixels.data(), -1, 0, 5, 8, 13, 9, stride, rows),
                                     Buffers(out.data(), src.pixels.data(), 5, 0, 4, 8, 13, 9, stride, rows),
                                     Buffers(out.data(), src.pixels.data(), 0, 0, 12, 8, 13, 9, 12, rows),
                                     Buffers(out.data(), src.pixels.data(), 0, 0, 12, 8, 13, 9, stride, 8),
                                     Buffers(nullptr, src.pixels.data(), 0, 0, 12, 8, 13, 9, stride, rows)}) {
      out = canvas;
      k.run(bad, v);
      EXPECT_EQ(out, canvas) << k.what;
    }
  }
}

void* FailingAllocate(size_t) { return nullptr; }

TEST_F(ImageEffectsTest, FailuresReportAndChangeNothing) {
  const RefPicture pic = RandomPicture(12, 9, 4, 1);
  const RefPicture old = RandomPicture(3, 2, 5, 0);
  struct Case {
    const char* what;
    int32_t effect, v;
  } cases[] = {{"blur", EFFECT_BLUR, 3},
               {"running blur", EFFECT_BLUR_RUNNING, 3},
               {"horizontal blur", EFFECT_BLUR_HORIZONTAL, 300},
               {"vertical blur", EFFECT_BLUR_VERTICAL, 2},
               {"shadow", EFFECT_SHADOW, 1},
               {"running shadow", EFFECT_SHADOW_RUNNING, 2},
               {"swirl", EFFECT_SWIRL, 900}};
  // The second layer's own picture, of another size or of the result's
  // (which the effect would write over).
  const RefPicture sameSize = RandomPicture(10, 7, 6, 0);
  for (const Case& c : cases) {
    for (int32_t n = 0; n < 3; ++n) {
      ResetErrorReporter();
      SetEffectScratchAllocator(FailingAllocate);
      ObjectNode* t = Layer(&pic);
      const RefPicture& before = n == 2 ? sameSize : old;
      ObjectNode* second = Layer(&before);
      EXPECT_EQ(ApplyImageEffect(c.effect, t, second, 1, 1, 10, 7, c.v, 0, n != 0 ? 1 : 0, 0), -1) << c.what;
      SetEffectScratchAllocator(nullptr);
      EXPECT_EQ(test::ReportedCodes(), std::vector<int32_t>{ERROR_FILE_NO_MEMORY}) << c.what;
      ExpectSame(PictureOf(t), pic, c.what);
      ExpectSame(PictureOf(second), before, c.what);
    }
  }

  // A result wider than 8192: the box and 100010. 8192 columns pass.
  for (int32_t width : {8192, 8193}) {
    ResetErrorReporter();
    plat::ClearRecorded();
    ObjectNode* wide = Layer(nullptr);
    LayerRecord* r = Rec(wide);
    const size_t bytes = static_cast<size_t>(width) * 4 * 2;
    r->pixels = static_cast<uint8_t*>(std::calloc(bytes + width * 4 + 4, 1));
    r->width = width;
    r->height = 2;
    ObjectNode* second = Layer(&old);
    for (int32_t effect : {EFFECT_NEGATIVE, EFFECT_THRESHOLD, EFFECT_BLUR}) {
      const int32_t result = ApplyImageEffect(effect, wide, second, 0, 0, width - 1, 1, 1, 0, 1, 0);
      if (width == 8192) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Rec(second)->width, 8192);
      } else {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(Rec(second)->width, 3);
      }
    }
    if (width == 8192) {
      EXPECT_TRUE(test::ReportedCodes().empty());
    } else {
      EXPECT_EQ(test::ReportedCodes(), std::vector<int32_t>(3, ERROR_OUT_OF_MEMORY));
      const auto boxes = Boxes();
      ASSERT_EQ(boxes.size(), 3u);
      EXPECT_NE(boxes[0].find("ＣＧサイズが大きすぎます。X=8193, Y=2"), std::string::npos) << boxes[0];
    }
  }
}

struct FakePlayer {};

TEST_F(ImageEffectsTest, CopiesCarryDisplayFieldsAndTheMotionPlayer) {
  const RefPicture pic = RandomPicture(16, 8, 6, 1);
  const RefPicture old = RandomPicture(4, 4, 7, 0);
  ObjectNode* t = Layer(&pic);
  ObjectNode* second = Layer(&old);
  LayerRecord* from = Rec(t);
  LayerRecord* to = Rec(second);
  from->visible = 1;
  from->opacity = 77;
  from->x = 30;
  from->y = -4;
  from->blendMode = 5;
  from->scaleX = 5000;
  from->angleZ = 12.5f;
  from->colourTone = 0x102030;
  from->secondLayerFactor = 99;
  std::strcpy(from->maskName, "mask.png");
  std::strcpy(from->secondLayerName, "other");
  std::strcpy(from->imageFileName, "actor.psb");
  // The second layer's GIF frames go; ASan sees a leak if they are lost.
  to->gifFrames = static_cast<GifFrame**>(std::calloc(GIF_FRAME_TABLE_SIZE, sizeof(GifFrame*)));
  to->gifFrames[0] = static_cast<GifFrame*>(std::malloc(64));
  FakePlayer player, secondPlayer;
  from->gpuKind = GPU_KIND_PLAYER;
  from->motionPlayer = reinterpret_cast<EmotePlayer*>(&player);
  to->gpuKind = GPU_KIND_PLAYER;
  to->motionPlayer = reinterpret_cast<EmotePlayer*>(&secondPlayer);
  EmotePlayerTable[0] = to;
  EmotePlayerTable[2] = from;
  EmotePlayerTable[3] = from;

  ASSERT_EQ(ApplyImageEffect(EFFECT_COPY_DISPLAY, t, second, 2, 1, 9, 6, 0, 0, 1, 0), 0);
  uint32_t state = 1;
  ExpectSame(PictureOf(second), test::RefKernel(EFFECT_COPY, pic, 2, 1, 9, 6, 0, 0, state), "copy");
  EXPECT_EQ(to->opacity, 77);
  EXPECT_EQ(to->x, 30);
  EXPECT_EQ(to->y, -4);
  EXPECT_EQ(to->blendMode, 5);
  EXPECT_EQ(to->scaleX, 5000);
  EXPECT_EQ(to->angleZ, 12.5f);
  EXPECT_EQ(to->colourTone, 0x102030);
  EXPECT_EQ(to->secondLayerFactor, 99);
  EXPECT_EQ(to->hasAlpha, 1);
  EXPECT_NE(to->maskName, from->maskName);
  EXPECT_STREQ(to->maskName, "mask.png");
  EXPECT_NE(to->secondLayerName, from->secondLayerName);
  EXPECT_STREQ(to->secondLayerName, "other");
  EXPECT_EQ(to->gifFrames, nullptr);
  // The player moved: the second's own was released, the table follows.
  EXPECT_EQ(to->motionPlayer, reinterpret_cast<EmotePlayer*>(&player));
  EXPECT_EQ(to->gpuKind, GPU_KIND_PLAYER);
  EXPECT_STREQ(to->imageFileName, "actor.psb");
  EXPECT_EQ(from->motionPlayer, nullptr);
  EXPECT_EQ(from->gpuKind, GPU_KIND_TEXTURE);
  EXPECT_STREQ(from->imageFileName, "");
  EXPECT_EQ(EmotePlayerTable[0], nullptr);
  EXPECT_EQ(EmotePlayerTable[2], to);
  EXPECT_EQ(EmotePlayerTable[3], to);
  EXPECT_EQ(from->width, 16);  // the target keeps its picture

  // Effect 9 copies only the pixels, and sets the player's values.
  ObjectNode* third = Layer(&old);
  LayerRecord* plain = Rec(third);
  plain->motionValue1 = plain->motionValue2 = plain->motionValue3 = 0.25f;
  plain->motionSwitch = 0;
  ASSERT_EQ(ApplyImageEffect(EFFECT_COPY, second, third, 0, 0, 3, 3, 0, 0, 1, 0), 0);
  EXPECT_EQ(plain->motionPlayer, reinterpret_cast<EmotePlayer*>(&player));
  EXPECT_EQ(plain->motionValue1, 1.0f);
  EXPECT_EQ(plain->motionValue2, 1.0f);
  EXPECT_EQ(plain->motionValue3, 1.0f);
  EXPECT_EQ(plain->motionSwitch, 1);
  EXPECT_EQ(plain->opacity, 256);  // display fields untouched
  EXPECT_EQ(plain->width, 4);
  EXPECT_EQ(EmotePlayerTable[2], plain);
  // Players are not ours to free.
  for (ObjectNode* node : {t, second, third}) Rec(node)->motionPlayer = nullptr;
}

// The scatter's generator from seed 1, and the reset that restarts it.
TEST_F(ImageEffectsTest, ScatterGeneratorRestartsWithThePixelFloor) {
  const int32_t first[] = {41, 18467, 6334, 26500, 19169};
  for (int32_t want : first) EXPECT_EQ(NextScatterRandom(), want);
  ResetPixels();
  EXPECT_EQ(NextScatterRandom(), 41);
}

// Wave and swirl take sin, cos and hypot from libm, the scatter its numbers
// from the generator: these hashes were made on Linux (glibc, x86-64) and
// pin the results.
TEST_F(ImageEffectsTest, GoldenHashesOfLibmAndGeneratorEffects) {
  const RefPicture pic = RandomPicture(97, 61, 2024, 1);
  struct Case {
    int32_t effect, x1, y1, x2, y2, v, u;
    uint32_t crc;
  } cases[] = {
      {EFFECT_WAVE_HORIZONTAL, 0, 0, 96, 60, 12, 30, 0x19FE6DF0},
      {EFFECT_WAVE_VERTICAL, 0, 0, 96, 60, -9, 100, 0xEA962EF3},
      {EFFECT_WAVE_BOTH, 5, 3, 90, 58, 25, -45, 0x8341BBD8},
      {EFFECT_SWIRL, 0, 0, 96, 60, 1800, 0, 0x4CFB4225},
      {EFFECT_SWIRL, 10, 5, 60, 40, -3600, 0, 0x6E1384ED},
      {EFFECT_SCATTER, 0, 0, 96, 60, 9, 0, 0x4C8A89BA},
  };
  for (const Case& c : cases) {
    ObjectNode* t = Layer(&pic);
    ASSERT_EQ(ApplyImageEffect(c.effect, t, nullptr, c.x1, c.y1, c.x2, c.y2, c.v, c.u, 0, 0), 0);
    const RefPicture out = PictureOf(t);
    EXPECT_EQ(ComputeCrc32(out.pixels.data(), out.pixels.size()), c.crc) << "effect " << c.effect << " v " << c.v;
  }
}

// The averages at the sums where a division in single precision could
// round wrongly: exact multiples k n and one below, for every k and window
// counts n up to 600 and at the ends of the single-precision range.
TEST_F(ImageEffectsTest, WindowAveragesAreExactAtEveryMultiple) {
  std::vector<int32_t> counts;
  for (int32_t n = 1; n <= 600; ++n) counts.push_back(n);
  for (int32_t n : {1023, 4095, 8191, 8192, 16383, 16384, 16385}) counts.push_back(n);
  const int32_t w = 64;  // 256 lanes: lane k sums to k n (or k n - 1)
  for (int32_t n : counts) {
    for (int32_t below = 0; below < 2; ++below) {
      Bytes src(static_cast<size_t>(w) * 4 * n);
      for (int32_t y = 0; y < n; ++y)
        for (int32_t k = 0; k < 256; ++k) src[static_cast<size_t>(y) * w * 4 + k] = static_cast<uint8_t>(k);
      if (below != 0)
        for (int32_t k = 1; k < 256; ++k) src[k] = static_cast<uint8_t>(k - 1);  // row 0 one less
      Bytes out(src.size(), 0);
      ASSERT_TRUE(EffectBlurVertical(Buffers(out.data(), src.data(), 0, 0, w - 1, n - 1, w, n, w, n), n, 1));
      for (int32_t y = 0; y < n; y += std::max(1, n / 7))
        for (int32_t k = 0; k < 256; ++k) {
          const int32_t want = below != 0 && k > 0 ? k - 1 : k;
          ASSERT_EQ(out[static_cast<size_t>(y) * w * 4 + k], want) << "n " << n << " k " << k << " below " << below;
        }
    }
  }
}

// Windows longer than the single-precision division covers take the
// integer one: both against sums over prefix sums.
TEST_F(ImageEffectsTest, VeryLongWindowsStayExact) {
  for (bool horizontal : {true, false}) {
    const int32_t length = 20000;
    const int32_t w = horizontal ? length : 1;
    const int32_t h = horizontal ? 1 : length;
    const RefPicture pic = RandomPicture(w, h, 11, 1);
    Bytes out(pic.pixels.size(), 0);
    const EffectBuffers b = Buffers(out.data(), pic.pixels.data(), 0, 0, w - 1, h - 1, w, h, w, h);
    const int32_t radius = 12000;
    ASSERT_TRUE(horizontal ? EffectBlurHorizontal(b, radius, 1) : EffectBlurVertical(b, radius, 1));
    std::vector<int64_t> prefix(static_cast<size_t>(length + 1) * 4, 0);
    for (int32_t i = 0; i < length; ++i)
      for (int c = 0; c < 4; ++c) prefix[(i + 1) * 4 + c] = prefix[i * 4 + c] + pic.pixels[i * 4 + c];
    for (int32_t i = 0; i < length; ++i) {
      const int32_t from = std::max(0, i - radius), to = std::min(length - 1, i + radius);
      for (int c = 0; c < 4; ++c) {
        const int64_t sum = prefix[(to + 1) * 4 + c] - prefix[from * 4 + c];
        ASSERT_EQ(out[i * 4 + c], sum / (to - from + 1)) << horizontal << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace vt
