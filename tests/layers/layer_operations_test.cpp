// The layer operations against plain references written from their
// formulas: placement clip, rotation (every angle, both modes), drawing
// over, crossfade, rule transition, pixel comparisons, trim and margins, on
// random pictures of many sizes, with smaller further layers and with one
// layer named twice.
#include "layers/layer_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/errors.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "platform/core/record.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "tests/support/harness.h"

namespace vt {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture stored as rows of BGRA bytes, four per pixel. At computes the offset in 64 bits and
// does not check bounds, so callers must keep x and y inside w and h.
struct Pic {
  int32_t w = 0, h = 0;
  Bytes px;
  uint8_t* At(int64_t x, int64_t y) { return px.data() + (y * w + x) * 4; }
  const uint8_t* At(int64_t x, int64_t y) const { return px.data() + (y * w + x) * 4; }
};

// The same seed always gives the same bytes. With fewColours each byte is 0 or 0x40, so two pixels
// match with a chance of 1 in 16.
Pic Random(int32_t w, int32_t h, uint32_t seed, bool fewColours = false) {
  std::mt19937 g(seed);
  Pic p{w, h, Bytes(static_cast<size_t>(w) * h * 4)};
  for (size_t i = 0; i < p.px.size(); ++i) p.px[i] = static_cast<uint8_t>(fewColours ? (g() % 2) * 0x40 : g());
  return p;
}

// ---- References ---------------------------------------------------------------------

void RefSteps(int32_t t, int64_t* c, int64_t* s) {
  // Cosine and sine in 16.16 fixed point, e.g. t = 30 gives c = trunc(65536 · cos 30°) = 56755.
  // Right angles come exactly from the table, indexed 0 to 3 by t / 90, so t must already lie in 0
  // to 359.
  if (t % 90 == 0) {
    const int64_t cs[4][2] = {{65536, 0}, {0, 65536}, {-65536, 0}, {0, -65536}};
    *c = cs[t / 90][0], *s = cs[t / 90][1];
    return;
  }
  *c = static_cast<int64_t>(std::trunc(65536.0 * std::cos(t * 3.1415926535 / 180.0)));
  *s = static_cast<int64_t>(std::trunc(65536.0 * std::sin(t * 3.1415926535 / 180.0)));
}

// Pixel by pixel from the mapping; floorShift false takes the whole pixel
// by truncation toward zero instead (to show where the two differ).
void RefRotate(Pic& dst, const Pic& src, int32_t angle, int32_t mode, bool floorShift = true) {
  // Angles fold into 0 to 359, so -90 turns as 270; any mode other than 11 and 12 leaves dst as it
  // was.
  int32_t t = angle % 360;
  if (t < 0) t += 360;
  if (mode != 11 && mode != 12) return;
  int64_t c = 0, s = 0;
  RefSteps(t, &c, &s);
  // Integer centre: a 7 x 5 picture turns about (3, 2).
  const int64_t cx = src.w / 2, cy = src.h / 2;
  auto whole = [&](int64_t v) { return floorShift ? (v >> 16) : v / 65536; };
  for (int32_t y = 0; y < src.h; ++y) {
    std::vector<int64_t> sx(src.w), sy(src.w);
    std::vector<bool> inside(src.w);
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < src.w; ++x) {
      // Each destination pixel reads the source at centre + rotated (x − cx, y − cy) in 16.16. The
      // shift in whole() rounds toward minus infinity, so -0.5 (-32768) becomes -1, which lies
      // outside, while division would give 0.
      sx[x] = whole(cx * 65536 + c * (x - cx) - s * (y - cy));
      sy[x] = whole(cy * 65536 + s * (x - cx) + c * (y - cy));
      inside[x] = sx[x] >= 0 && sx[x] < src.w && sy[x] >= 0 && sy[x] < src.h;
      // The first and last destination x in the row whose source lies inside the picture.
      if (inside[x]) {
        if (first < 0) first = x;
        last = x;
      }
    }
    // Mode 11, and any right-angle turn, clears the outside pixels before the first inside one or
    // after the last (the whole row when none is inside). Mode 12 at other angles keeps dst's
    // bytes there. Outside pixels that lie between the first and last are never cleared.
    const bool fill = mode == 11 || t == 90 || t == 270;
    for (int32_t x = 0; x < src.w; ++x) {
      if (inside[x])
        std::memcpy(dst.At(x, y), src.At(sx[x], sy[x]), 4);
      else if (fill && (first < 0 || x < first || x > last))
        std::memset(dst.At(x, y), 0, 4);
    }
  }
}

// The weight for rule key k at a = 256 − P and softness s. With s = 256 the edge is hard: 0 below
// 256 − a, otherwise 256. For a = 128 and s = 64: k = 255 gives 4096 + 128 − 8192 + 8160 = 4192,
// capped to 255, plus 1 = 256; k = 100 gives −768 + 1 = −767. The int64 arithmetic keeps s =
// 100000 from overflowing.
int64_t RefRampWeight(int32_t a, int32_t s, int32_t k) {
  if (s == 256) return k < 256 - a ? 0 : 256;
  return std::min<int64_t>(255, int64_t{a} * (s >> 1) + a - int64_t{128} * s + ((int64_t{k} * s) >> 1)) + 1;
}

// ---- Fixture ------------------------------------------------------------------------

class LayerOperationsTest : public testing::Test {
 protected:
  // Each test starts from a reset engine with the pixel kernels installed into g_pixelOps, which
  // the references below also call.
  void SetUp() override {
    ResetEngine();
    InstallPixelOps();
  }
  void TearDown() override {
    // Every node the fixture made, shared ones included, has its record released and is then
    // deleted.
    for (ObjectNode* node : nodes_) {
      ReleaseLayerRecord(static_cast<LayerRecord*>(node->payload));
      delete node;
    }
    ResetEngine();
  }
  // A picture of zero width leaves the record without a picture; the opacity is stored either way.
  ObjectNode* Layer(const Pic& pic, uint8_t hasAlpha = 0, int16_t opacity = 256) {
    auto* node = new ObjectNode{};
    nodes_.push_back(node);
    LayerRecord* r = AttachNewLayerRecord(node);
    if (pic.w > 0) {
      uint8_t* buffer = AllocImageBuffer(nullptr, pic.w, pic.h, "t");
      std::memcpy(buffer, pic.px.data(), pic.px.size());
      SetLayerImage(r, buffer, pic.w, pic.h, hasAlpha);
    }
    r->opacity = opacity;
    return node;
  }
  // A second node sharing the record of another.
  ObjectNode* Share(ObjectNode* other) {
    auto* node = new ObjectNode{};
    nodes_.push_back(node);
    // Both nodes now name one record, so a write through either one shows through both.
    AttachLayerRecord(node, Rec(other));
    return node;
  }
  static LayerRecord* Rec(ObjectNode* node) { return static_cast<LayerRecord*>(node->payload); }
  static Pic PicOf(ObjectNode* node) {
    const LayerRecord* r = Rec(node);
    return {r->width, r->height, Bytes(r->pixels, r->pixels + static_cast<size_t>(r->width) * r->height * 4)};
  }
  // The details of the recorded MessageBox calls, in call order.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const auto& call : plat::RecordedCalls())
      if (call.what == "MessageBox") boxes.push_back(call.detail);
    return boxes;
  }
  std::vector<ObjectNode*> nodes_;
};

// ---- Placement ----------------------------------------------------------------------

TEST_F(LayerOperationsTest, PlacementClipsToBothPictures) {
  // Expected blocks traced by hand: a 6 x 5 source at (7, 6) on a 10 x 8 destination leaves min(10
  // − 7, 6) = 3 columns and min(8 − 6, 5) = 2 rows, starting at source (0, 0).
  const struct {
    int32_t dw, dh, sw, sh;
    int64_t x, y;
    ClipBlock want;  // source x, y, destination x, y, width, rows
  } cases[] = {
      {10, 8, 4, 3, 2, 1, {0, 0, 2, 1, 4, 3}},
      {10, 8, 4, 3, -5, 0, {5, 0, 0, 0, -1, 3}},  // wholly left: nothing
      {10, 8, 6, 3, -5, -2, {5, 2, 0, 0, 1, 1}},
      {10, 8, 6, 5, 7, 6, {0, 0, 7, 6, 3, 2}},  // over the right and bottom edges
      {10, 8, 30, 30, -3, -4, {3, 4, 0, 0, 10, 8}},
      {10, 8, 4, 3, 10, 0, {0, 0, 10, 0, 0, 3}},
      {10, 8, 4, 3, INT32_MAX, INT32_MIN, {0, 4, 10, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const ClipBlock b = ClipPlacement(c.dw, c.dh, c.sw, c.sh, c.x, c.y);
    const std::string what = std::to_string(c.x) + "," + std::to_string(c.y);
    // An empty block's position is not pinned; it only needs no width or no rows. INT32_MAX and
    // INT32_MIN as 64-bit positions must also give an empty block.
    if (c.want.width > 0 && c.want.rows > 0) {
      EXPECT_EQ(b.sourceX, c.want.sourceX) << what;
      EXPECT_EQ(b.sourceY, c.want.sourceY) << what;
      EXPECT_EQ(b.destX, c.want.destX) << what;
      EXPECT_EQ(b.destY, c.want.destY) << what;
      EXPECT_EQ(b.width, c.want.width) << what;
      EXPECT_EQ(b.rows, c.want.rows) << what;
    } else {
      EXPECT_TRUE(b.width <= 0 || b.rows <= 0) << what;
    }
  }
}

// ---- Rotation -----------------------------------------------------------------------

TEST_F(LayerOperationsTest, RotationMatchesItsReferenceAtEveryAngle) {
  // A single pixel, odd and even sides, and a tall, narrow picture.
  const struct { int32_t w, h; } sizes[] = {{1, 1}, {7, 5}, {16, 9}, {2, 13}};
  for (const auto& size : sizes) {
    const Pic src = Random(size.w, size.h, 11 + size.w);
    // dst starts out random, so the test can see that the pixels a mode should leave alone are
    // kept.
    const Pic before = Random(size.w, size.h, 99 + size.h);
    for (int32_t angle = -360; angle <= 360; ++angle) {
      for (int32_t mode : {11, 12}) {
        Pic want = before, got = before;
        RefRotate(want, src, angle, mode);
        int32_t t = angle % 360;
        if (t < 0) t += 360;
        // RotatePixels takes the folded angle and the reference the raw one, so the check also
        // covers the folding.
        RotatePixels(got.px.data(), src.px.data(), size.w, size.h, t, mode);
        ASSERT_EQ(got.px, want.px) << size.w << "x" << size.h << " angle " << angle << " mode " << mode;
      }
    }
  }
}

TEST_F(LayerOperationsTest, RotationMatchesItsReferenceAtEveryWidth) {
  // Every width from 1 to 67, at three heights and a spread of angles that includes every right
  // angle.
  for (int32_t w = 1; w <= 67; ++w) {
    for (int32_t h : {1, 4, 31}) {
      const Pic src = Random(w, h, static_cast<uint32_t>(w * 7 + h));
      const Pic before = Random(w, h, static_cast<uint32_t>(w * 5 + h));
      for (int32_t t : {0, 1, 30, 45, 90, 135, 180, 200, 270, 313, 359}) {
        for (int32_t mode : {11, 12}) {
          Pic want = before, got = before;
          RefRotate(want, src, t, mode);
          RotatePixels(got.px.data(), src.px.data(), w, h, t, mode);
          ASSERT_EQ(got.px, want.px) << w << "x" << h << " angle " << t << " mode " << mode;
        }
      }
    }
  }
}

TEST_F(LayerOperationsTest, RotationTakesTheFloorOfNegativePositions) {
  // At 30 degrees on 6 x 6 some destination pixels map to source x between
  // -1 and 0: their whole pixel is -1 (outside), not 0.
  const Pic src = Random(6, 6, 5);
  Pic floorRef = Random(6, 6, 6), truncRef = floorRef, got = floorRef;
  RefRotate(floorRef, src, 30, 12, true);
  RefRotate(truncRef, src, 30, 12, false);
  // Without this check the test could pass with rounding toward zero.
  ASSERT_NE(floorRef.px, truncRef.px);  // the case tells the two apart
  RotatePixels(got.px.data(), src.px.data(), 6, 6, 30, 12);
  EXPECT_EQ(got.px, floorRef.px);
}

TEST_F(LayerOperationsTest, RotateLayerDestinationsAndFlags) {
  const Pic src = Random(100, 50, 1);
  const Pic other = Random(100, 50, 2);
  auto expect = [&](const Pic& before, int32_t angle, int32_t mode) {
    Pic want = before;
    RefRotate(want, src, angle, mode);
    return want.px;
  };
  const Pic cleared{100, 50, Bytes(100 * 50 * 4, 0)};

  // Into the target: a cleared picture of the same size; 90 keeps 100 x 50.
  ObjectNode* a = Layer(src, 0);
  // With no second layer the target itself is turned into a cleared picture of its own size: at 90
  // degrees it stays 100 x 50 rather than becoming 50 x 100, and its alpha flag becomes 1.
  ASSERT_EQ(RotateLayer(a, nullptr, 0, 0, 0, 0, 90, 0, 12), 0);
  EXPECT_EQ(PicOf(a).w, 100);
  EXPECT_EQ(PicOf(a).h, 50);
  EXPECT_EQ(PicOf(a).px, expect(cleared, 90, 12));
  EXPECT_EQ(Rec(a)->hasAlpha, 1);

  // The flag: 180 keeps the target's, 45 sets it; -90 turns as 270.
  const struct {
    int32_t angle;
    uint8_t alphaIn, alphaOut;
  } flags[] = {{180, 0, 0}, {180, 1, 1}, {45, 0, 1}, {-90, 0, 1}, {-180, 0, 0}, {0, 1, 1}};
  // At 0 and ±180 degrees the target keeps its alpha flag; the other angles here set it to 1.
  for (const auto& f : flags) {
    ObjectNode* node = Layer(src, f.alphaIn);
    ASSERT_EQ(RotateLayer(node, nullptr, 0, 0, 0, 0, f.angle, 0, 11), 0);
    EXPECT_EQ(Rec(node)->hasAlpha, f.alphaOut) << f.angle;
    EXPECT_EQ(PicOf(node).px, expect(cleared, f.angle, 11)) << f.angle;
  }
  Pic minus90 = cleared, plus270 = cleared;
  RefRotate(minus90, src, -90, 11);
  RefRotate(plus270, src, 270, 11);
  // -90 and 270 give the same reference picture.
  EXPECT_EQ(minus90.px, plus270.px);

  // A second layer of the same size keeps its buffer and, in mode 12, the
  // corners it held; one of another size takes a cleared picture of the
  // target's size.
  ObjectNode* t = Layer(src, 0);
  ObjectNode* same = Layer(other, 0);
  // A second layer of the same size keeps its buffer pointer; in mode 12 its corners keep its old
  // pixels (other), and the target is left as it was.
  const uint8_t* kept = Rec(same)->pixels;
  ASSERT_EQ(RotateLayer(t, same, 0, 0, 0, 0, 45, 1, 12), 0);
  EXPECT_EQ(Rec(same)->pixels, kept);
  EXPECT_EQ(PicOf(same).px, expect(other, 45, 12));
  EXPECT_EQ(PicOf(t).px, src.px);
  // At 100 x 49 the second layer differs in size from the target, so it is replaced by a cleared
  // 100 x 50 picture before the turn.
  ObjectNode* wide = Layer(Random(100, 49, 3), 0);
  ASSERT_EQ(RotateLayer(t, wide, 0, 0, 0, 0, 45, 1, 12), 0);
  EXPECT_EQ(PicOf(wide).w, 100);
  EXPECT_EQ(PicOf(wide).h, 50);
  EXPECT_EQ(PicOf(wide).px, expect(cleared, 45, 12));
  EXPECT_EQ(Rec(wide)->hasAlpha, 1);

  // The same layer as target and second, and two nodes sharing a record,
  // give what two layers with equal pictures give.
  for (bool shared : {false, true}) {
    ObjectNode* self = Layer(src, 0);
    ObjectNode* into = shared ? Share(self) : self;
    // Writing into the source's own record must read the source as it was before: the result
    // equals turning src over a copy of src.
    ASSERT_EQ(RotateLayer(self, into, 0, 0, 0, 0, 30, 1, 12), 0);
    EXPECT_EQ(PicOf(into).px, expect(src, 30, 12)) << shared;
  }

  // A mode without a rotation leaves a cleared picture.
  ObjectNode* none = Layer(src, 0);
  // Mode 13 is neither 11 nor 12, so the reference draws nothing over the cleared picture.
  ASSERT_EQ(RotateLayer(none, nullptr, 0, 0, 0, 0, 30, 0, 13), 0);
  EXPECT_EQ(PicOf(none).px, cleared.px);
}

// ---- Combinations -------------------------------------------------------------------

// Placements of a 9 x 7 target on a 12 x 10 layer: inside, over each edge,
// over a corner, outside.
const struct {
  int32_t x, y;
} PLACES[] = {{0, 0}, {2, 1}, {-5, 0}, {0, -3}, {6, 0}, {0, 6}, {-4, 8}, {11, 9}, {12, 0}, {-9, -7}, {3, 3}};

// The block of a source of sw x sh at (x, y) on a destination of dw x dh,
// clipped to more pictures (w, h each) read at the source position, found
// pixel by pixel: calls f(dx, dy, sx, sy) for each pixel of it.
template <class F>
void ForBlock(int32_t dw, int32_t dh, int32_t sw, int32_t sh, int32_t x, int32_t y,
              std::vector<std::pair<int32_t, int32_t>> more, F f) {
  // sx = dx − x, and each extra size narrows the block. Pixels are visited in row order, so each
  // row's block pixels come as one run, and the first visit to a row marks where its run starts.
  for (int32_t dy = 0; dy < dh; ++dy)
    for (int32_t dx = 0; dx < dw; ++dx) {
      const int32_t sx = dx - x, sy = dy - y;
      bool in = sx >= 0 && sy >= 0 && sx < sw && sy < sh;
      for (auto [w, h] : more) in = in && sx < w && sy < h;
      if (in) f(dx, dy, sx, sy);
    }
}

TEST_F(LayerOperationsTest, DrawOverMatchesTheRowKernels) {
  const Pic top = Random(9, 7, 21), bottom = Random(12, 10, 22);
  for (const auto& p : PLACES) {
    for (int16_t opacity : {0, 100, 256}) {
      for (bool scaled : {false, true}) {
        // The block found pixel by pixel; each of its rows through the row
        // kernel the opacities choose (whose bytes the kernel tests pin).
        Pic want = bottom;
        // The start and end columns of the block in each destination row, and the source pixel
        // under its start; -1 marks a row the block misses.
        std::vector<int32_t> rowStart(want.h, -1), rowEnd(want.h, -1), srcX(want.h), srcY(want.h);
        ForBlock(12, 10, 9, 7, p.x, p.y, {}, [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy) {
          if (rowStart[dy] < 0) rowStart[dy] = dx, srcX[dy] = sx, srcY[dy] = sy;
          rowEnd[dy] = dx;
        });
        // Unscaled drawing at opacity 0 draws nothing, so the picture and its alpha flag of 0 both
        // stay.
        const bool drawn = scaled || opacity != 0;
        for (int32_t dy = 0; dy < want.h && drawn; ++dy) {
          if (rowStart[dy] < 0) continue;
          const size_t bytes = static_cast<size_t>(rowEnd[dy] - rowStart[dy] + 1) * 4;
          uint8_t* d = want.At(rowStart[dy], dy);
          const uint8_t* s = top.At(srcX[dy], srcY[dy]);
          // Opacity 256 takes the kernel without an opacity; the scaled kernels get 200, the
          // opacity given below to the lower layer d.
          if (!scaled)
            opacity == 256 ? g_pixelOps.AlphaOver(d, s, bytes) : g_pixelOps.AlphaOverOpacity(d, s, opacity, bytes);
          else
            opacity == 256 ? g_pixelOps.AlphaOverScaled(d, s, 200, bytes)
                           : g_pixelOps.AlphaOverTwoFactors(d, s, 200, opacity, bytes);
        }
        ObjectNode* t = Layer(top, 0, opacity);
        ObjectNode* d = Layer(bottom, 0, 200);
        ASSERT_EQ(scaled ? DrawLayerOverScaled(t, d, p.x, p.y, 0, 0, 1) : DrawLayerOver(t, d, p.x, p.y, 0, 0, 1), 0);
        EXPECT_EQ(PicOf(d).px, want.px) << p.x << "," << p.y << " opacity " << opacity << " scaled " << scaled;
        EXPECT_EQ(Rec(d)->hasAlpha, drawn ? 1 : 0);
        // The upper layer is never written.
        EXPECT_EQ(PicOf(t).px, top.px);
      }
    }
  }
  // x = -5 clips the target's five leftmost columns.
  Pic opaque = Random(9, 7, 3);
  // Every pixel is made opaque, so the drawn columns show the upper picture's colours exactly.
  for (size_t i = 3; i < opaque.px.size(); i += 4) opaque.px[i] = 255;
  ObjectNode* t = Layer(opaque);
  ObjectNode* d = Layer(bottom);
  ASSERT_EQ(DrawLayerOver(t, d, -5, 0, 0, 0, 1), 0);
  const Pic drawn = PicOf(d);
  // Destination columns 0 to 3 hold source columns 5 to 8 (colour bytes only); column 4 lies past
  // the 9 − 5 = 4 drawn columns and is left untouched.
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(std::memcmp(drawn.At(x, 0), opaque.At(x + 5, 0), 3), 0) << x;
  EXPECT_EQ(std::memcmp(PicOf(d).At(4, 0), bottom.At(4, 0), 4), 0);
}

TEST_F(LayerOperationsTest, CrossfadeMatchesItsFormula) {
  const Pic first = Random(9, 7, 31), second = Random(9, 7, 32), small = Random(4, 5, 33), out = Random(12, 10, 34);
  for (const auto& p : PLACES) {
    for (int32_t v : {-7, -1, 0, 127, 255, 256, 100000}) {
      for (bool smallSecond : {false, true}) {
        const Pic& other = smallSecond ? small : second;
        // Progress: v below 256 gains 1, anything higher gives 256, and nothing goes below 0. So
        // -7 and -1 give 0, 0 gives 1, 127 gives 128, and 255 and above give 256.
        const int32_t t = std::max(0, v < 256 ? v + 1 : 256);
        // The block found pixel by pixel; each of its rows through the
        // kernel (whose rounding depends on the place in the span).
        Pic want = out;
        std::vector<int32_t> start(want.h, -1), end(want.h, -1), srcX(want.h), srcY(want.h);
        // The smaller second layer (4 x 5) also bounds the block.
        ForBlock(12, 10, 9, 7, p.x, p.y, {{other.w, other.h}}, [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy) {
          if (start[dy] < 0) start[dy] = dx, srcX[dy] = sx, srcY[dy] = sy;
          end[dy] = dx;
        });
        for (int32_t dy = 0; dy < want.h; ++dy)
          if (start[dy] >= 0)
            g_pixelOps.Crossfade(want.At(start[dy], dy), first.At(srcX[dy], srcY[dy]), other.At(srcX[dy], srcY[dy]), t,
                                 static_cast<size_t>(end[dy] - start[dy] + 1) * 4);
        // Its formula where the kernel works pixel by pixel (a span's tail).
        if (start[0] >= 0 && (end[0] - start[0] + 1) % 2 == 1) {
          const uint8_t* o = want.At(end[0], 0);
          const uint8_t* a = first.At(srcX[0] + end[0] - start[0], srcY[0]);
          const uint8_t* b = other.At(srcX[0] + end[0] - start[0], srcY[0]);
          for (int k = 0; k < 4; ++k)
            ASSERT_EQ(o[k], static_cast<uint8_t>(a[k] + static_cast<int>(std::floor((b[k] - a[k]) * t / 256.0))));
        }
        ObjectNode* n1 = Layer(first);
        ObjectNode* n2 = Layer(other);
        ObjectNode* n3 = Layer(out);
        // v goes in raw, so the function under test must fold it to t itself.
        ASSERT_EQ(CrossfadeLayers(n1, n2, n3, p.x, p.y, 0, 0, v, 2), 0);
        EXPECT_EQ(PicOf(n3).px, want.px) << p.x << "," << p.y << " v " << v << " small " << smallSecond;
        // The output is marked as having alpha whatever it held before.
        EXPECT_EQ(Rec(n3)->hasAlpha, 1);
      }
    }
  }
  // Output into the target itself reads the target as it was.
  ObjectNode* self = Layer(first);
  ObjectNode* other = Layer(second);
  ObjectNode* twin = Layer(first);
  ObjectNode* twinOut = Layer(first);
  // Crossfading into the target itself must match crossfading twin copies into a separate output.
  ASSERT_EQ(CrossfadeLayers(self, other, self, 2, 1, 0, 0, 100, 2), 0);
  ASSERT_EQ(CrossfadeLayers(twin, other, twinOut, 2, 1, 0, 0, 100, 2), 0);
  EXPECT_EQ(PicOf(self).px, PicOf(twinOut).px);
}

TEST_F(LayerOperationsTest, RuleTransitionMatchesItsFormula) {
  const Pic from = Random(9, 7, 41), to = Random(9, 7, 42), rule = Random(9, 7, 43), out = Random(12, 10, 44);
  const Pic smallTo = Random(5, 7, 45), smallRule = Random(9, 3, 46);
  for (const auto& p : PLACES) {
    for (int32_t v : {-3, 0, 1, 64, 128, 254, 255, 400}) {
      for (int32_t u : {256, 0, 1, 64, 255, 100000, -70000}) {
        for (bool small : {false, true}) {
          const Pic& b = small ? smallTo : to;
          const Pic& r = small ? smallRule : rule;
          // P = min(v, 255) has no floor at 0: v = -3 gives a = 259 and goes through the weights,
          // while only v = 0 copies the target.
          const int32_t P = std::min(v, 255);
          Pic want = out;
          std::vector<std::pair<int32_t, int32_t>> clip;
          // The second layer bounds the block only when it is read (P not 0), and the rule only
          // when weights are used.
          if (P != 0) clip.push_back({b.w, b.h});
          if (P != 0 && 256 - P > 1) clip.push_back({r.w, r.h});
          ForBlock(12, 10, 9, 7, p.x, p.y, clip, [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy) {
            uint8_t* o = want.At(dx, dy);
            if (P == 0) {
              std::memcpy(o, from.At(sx, sy), 4);
            } else if (256 - P <= 1) {
              std::memcpy(o, b.At(sx, sy), 4);
            } else {
              // The key is byte 0, the blue byte of the rule's BGRA pixel.
              const int64_t w = RefRampWeight(256 - P, u, r.At(sx, sy)[0]);
              for (int k = 0; k < 4; ++k) {
                const int64_t f = from.At(sx, sy)[k], s = b.At(sx, sy)[k];
                // A weight of 256 gives s − (s − f) = f, the target's byte; any weight of 1 or
                // less gives the second layer's byte.
                o[k] = w > 1 ? static_cast<uint8_t>(s - ((w * (s - f)) >> 8)) : static_cast<uint8_t>(s);
              }
            }
          });
          ObjectNode* n1 = Layer(from);
          ObjectNode* n2 = Layer(b);
          ObjectNode* n3 = Layer(r);
          ObjectNode* n4 = Layer(out);
          ASSERT_EQ(RuleTransitionLayers(n1, n2, n3, n4, p.x, p.y, 0, 0, v, u, 3), 0);
          ASSERT_EQ(PicOf(n4).px, want.px) << p.x << "," << p.y << " v " << v << " u " << u << " small " << small;
          EXPECT_EQ(Rec(n4)->hasAlpha, 1);
        }
      }
    }
  }
  // Progress 128 with a hard edge: the second layer where the rule's blue
  // is below 128, the target elsewhere.
  Pic ruleBlue = Random(9, 7, 47);
  ObjectNode* n1 = Layer(from);
  ObjectNode* n2 = Layer(to);
  ObjectNode* n3 = Layer(ruleBlue);
  ObjectNode* n4 = Layer(out);
  // At P = 128 with u = 256 the weight is 0 where blue is below 128 and 256 elsewhere, so those
  // pixels show the second layer and the rest show the target.
  ASSERT_EQ(RuleTransitionLayers(n1, n2, n3, n4, 0, 0, 0, 0, 128, 256, 3), 0);
  const Pic got = PicOf(n4);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 9; ++x)
      EXPECT_EQ(std::memcmp(got.At(x, y), (ruleBlue.At(x, y)[0] < 128 ? to : from).At(x, y), 4), 0) << x << "," << y;
}

TEST_F(LayerOperationsTest, RuleBlendRowMatchesItsFormulaAtEveryWidth) {
  std::mt19937 g(7);
  // RuleRampTable is filled directly with values from -30 to 269, so both weights of 1 or less and
  // weights above 256 occur; the row function reads this table, not RefRampWeight.
  for (int32_t i = 0; i < 256; ++i) RuleRampTable[i] = static_cast<int32_t>(g() % 300) - 30;
  for (size_t width = 1; width <= 67; ++width) {
    const Pic f = Random(static_cast<int32_t>(width), 1, 50 + width), s = Random(static_cast<int32_t>(width), 1, 51),
              k = Random(static_cast<int32_t>(width), 1, 52 + width);
    Bytes want(width * 4), got(width * 4);
    for (size_t p = 0; p < width * 4; p += 4) {
      // The weight comes from the table at the key's blue byte; products are int32, and the right
      // shift floors negative differences.
      const int32_t w = RuleRampTable[k.px[p]];
      for (int b = 0; b < 4; ++b)
        want[p + b] =
            w > 1 ? static_cast<uint8_t>(s.px[p + b] - ((w * (s.px[p + b] - f.px[p + b])) >> 8)) : s.px[p + b];
    }
    // Widths of 1 to 67 pixels, passed as bytes at four per pixel.
    RuleBlendRow(f.px.data(), s.px.data(), k.px.data(), got.data(), width * 4);
    ASSERT_EQ(got, want) << width;
  }
}

TEST_F(LayerOperationsTest, ComparisonsKeepDifferingOrMatchingPixels) {
  // Two colours per byte, so that many pixels are equal.
  const Pic top = Random(9, 7, 61, true), bottom = Random(12, 10, 62, true);
  for (const auto& p : PLACES) {
    for (bool matching : {false, true}) {
      // Keeping matches clears unequal pixels and keeps equal ones. Keeping differences clears
      // equal pixels and copies the upper picture's pixel where the two differ. Outside the block
      // the lower picture is untouched.
      Pic want = bottom;
      ForBlock(12, 10, 9, 7, p.x, p.y, {}, [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy) {
        const bool equal = std::memcmp(want.At(dx, dy), top.At(sx, sy), 4) == 0;
        if (matching && !equal) std::memset(want.At(dx, dy), 0, 4);
        if (!matching) {
          if (equal)
            std::memset(want.At(dx, dy), 0, 4);
          else
            std::memcpy(want.At(dx, dy), top.At(sx, sy), 4);
        }
      });
      ObjectNode* t = Layer(top);
      ObjectNode* d = Layer(bottom);
      ASSERT_EQ(matching ? KeepMatchingPixels(t, d, p.x, p.y, 0, 0, 1) : KeepDifferingPixels(t, d, p.x, p.y, 0, 0, 1),
                0);
      EXPECT_EQ(PicOf(d).px, want.px) << p.x << "," << p.y << " matching " << matching;
      EXPECT_EQ(Rec(d)->hasAlpha, 1);
    }
  }
  // One layer against itself: all equal.
  ObjectNode* self = Layer(top);
  // A layer compared with itself finds every pixel equal, so the whole picture becomes zero.
  ASSERT_EQ(KeepDifferingPixels(self, self, 0, 0, 0, 0, 1), 0);
  EXPECT_EQ(PicOf(self).px, Bytes(top.px.size(), 0));
}

// ---- Trim and margins ---------------------------------------------------------------

TEST_F(LayerOperationsTest, TrimCutsToTheOpaqueBounds) {
  // The colour is 0x11 and every alpha is 0 except at pixel (3, 4), which has alpha 9. two adds
  // (6, 1) with alpha 1, so its bounds run from x 3 to 6 and from y 1 to 4.
  Pic one{8, 8, Bytes(8 * 8 * 4, 0x11)};
  for (size_t i = 3; i < one.px.size(); i += 4) one.px[i] = 0;
  one.At(3, 4)[3] = 9;
  Pic two = one;
  two.At(6, 1)[3] = 1;
  // As the cases show, 15 cuts all four sides and 0 cuts none; each flag cuts only its own side
  // and leaves the others at the picture's edge.
  const struct {
    const Pic* pic;
    int32_t sides;
    int32_t left, top, right, bottom;
  } cases[] = {
      {&one, 15, 3, 4, 3, 4},
      {&one, 0, 0, 0, 7, 7},
      {&two, 15, 3, 1, 6, 4},
      {&two, TRIM_TOP, 0, 1, 7, 7},
      {&two, TRIM_LEFT | TRIM_BOTTOM, 3, 0, 7, 4},
      {&two, TRIM_RIGHT, 0, 0, 6, 7},
  };
  for (const auto& c : cases) {
    for (bool intoSecond : {false, true}) {
      // The target is marked as having alpha, and the result keeps 1 in either destination.
      ObjectNode* t = Layer(*c.pic, 1);
      ObjectNode* s = Layer(Random(2, 2, 1), 0);
      ASSERT_EQ(TrimToContent(t, s, intoSecond ? 1 : 0, c.sides), 0);
      const Pic got = PicOf(intoSecond ? s : t);
      const int32_t w = c.right - c.left + 1, h = c.bottom - c.top + 1;
      ASSERT_EQ(got.w, w) << c.sides;
      ASSERT_EQ(got.h, h) << c.sides;
      for (int32_t y = 0; y < h; ++y)
        EXPECT_EQ(std::memcmp(got.At(0, y), c.pic->At(c.left, c.top + y), static_cast<size_t>(w) * 4), 0) << c.sides;
      EXPECT_EQ(Rec(intoSecond ? s : t)->hasAlpha, 1);
      if (intoSecond) {
        // Trimming into the second layer leaves the target's picture untouched.
        EXPECT_EQ(PicOf(t).px, c.pic->px);
      }
    }
  }
  // A second layer of the trimmed size is written in place.
  ObjectNode* t = Layer(two, 0);
  // The trimmed size of two is 4 x 4, the same as this second layer, so its buffer is reused; its
  // alpha flag takes the target's 0 over its own 1.
  ObjectNode* s = Layer(Random(4, 4, 2), 1);
  const uint8_t* kept = Rec(s)->pixels;
  ASSERT_EQ(TrimToContent(t, s, 1, 15), 0);
  EXPECT_EQ(Rec(s)->pixels, kept);
  // The 16 bytes are the first row of four pixels, starting at (3, 1).
  EXPECT_EQ(std::memcmp(PicOf(s).At(0, 0), two.At(3, 1), 16), 0);
  EXPECT_EQ(Rec(s)->hasAlpha, 0);
  // Without any pixel of non-zero alpha the picture stays.
  Pic clear{5, 3, Bytes(5 * 3 * 4, 0x40)};
  for (size_t i = 3; i < clear.px.size(); i += 4) clear.px[i] = 0;
  ObjectNode* c = Layer(clear);
  ASSERT_EQ(TrimToContent(c, nullptr, 0, 15), 0);
  EXPECT_EQ(PicOf(c).w, 5);
  EXPECT_EQ(PicOf(c).px, clear.px);
}

TEST_F(LayerOperationsTest, MarginsWidenOrCutThePicture) {
  const Pic src = Random(20, 20, 71);
  // The new size is left + 20 + right by top + 20 + bottom, so -5, 3, 2, -19 gives 18 x 3. The
  // alpha flag becomes 1 when any margin is positive and otherwise keeps the target's.
  const struct {
    int32_t left, right, top, bottom;
    uint8_t alphaIn, alphaOut;
  } cases[] = {
      {10, 10, 0, 0, 0, 1},   {0, 0, 0, 0, 0, 0},    {-5, 3, 2, -19, 0, 1}, {-3, -4, -5, -6, 1, 1},
      {-3, -4, -5, -6, 0, 0}, {0, 8172, 0, 0, 0, 1}, {0, 0, 8172, 0, 1, 1}, {-19, -0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    for (bool intoSecond : {false, true}) {
      ObjectNode* t = Layer(src, c.alphaIn);
      ObjectNode* s = Layer(Random(3, 3, 1), 0);
      ASSERT_EQ(AddCanvasMargins(t, s, intoSecond ? 1 : 0, c.left, c.right, c.top, c.bottom), 0);
      const Pic got = PicOf(intoSecond ? s : t);
      const int32_t w = c.left + 20 + c.right, h = c.top + 20 + c.bottom;
      ASSERT_EQ(got.w, w);
      ASSERT_EQ(got.h, h);
      // Pictures over 100 on a side are sampled every 97th row and every 89th column to keep the
      // check short.
      for (int32_t y = 0; y < h; y += (h > 100 ? 97 : 1))
        for (int32_t x = 0; x < w; x += (w > 100 ? 89 : 1)) {
          const int32_t sx = x - c.left, sy = y - c.top;
          // Pixels outside the old picture must equal TRANSPARENT_PIXEL_COLOR, compared as one
          // 32-bit word in host byte order.
          uint32_t want = TRANSPARENT_PIXEL_COLOR;
          if (sx >= 0 && sy >= 0 && sx < 20 && sy < 20) std::memcpy(&want, src.At(sx, sy), 4);
          uint32_t have = 0;
          std::memcpy(&have, got.At(x, y), 4);
          ASSERT_EQ(have, want) << c.left << "," << c.right << "," << c.top << "," << c.bottom << " at " << x << ","
                                << y;
        }
      EXPECT_EQ(Rec(intoSecond ? s : t)->hasAlpha, c.alphaOut);
    }
  }
  // Margins leaving no picture: the size box; leaving more than 8192 on
  // either side (also in 64 bits): the oversize box and 100010; nothing
  // changes.
  const struct {
    int32_t left, right, top, bottom;
    const char* box;
    int32_t code;
  } refused[] = {
      {-10, -10, 0, 0, "リサイズ後のサイズが不正です。", 0},
      {0, 0, -20, 0, "リサイズ後のサイズが不正です。", 0},
      {8173, 0, 0, 0, "ＣＧサイズが大きすぎます。X=8193, Y=20", ERROR_OUT_OF_MEMORY},
      {0, 0, 0, 8173, "ＣＧサイズが大きすぎます。X=20, Y=8193", ERROR_OUT_OF_MEMORY},
      {INT32_MAX, INT32_MAX, 0, 0, "ＣＧサイズが大きすぎます。", ERROR_OUT_OF_MEMORY},
  };
  // Each refused case starts from a reset engine, so the box count and the reported codes cover
  // that case alone; each call returns -1 and leaves the picture as it was. A size of 0 or less
  // (-10 and -10 on 20 columns, or a top of -20) shows only the size box; 8173 + 20 = 8193 exceeds
  // 8192 and also reports ERROR_OUT_OF_MEMORY; two INT32_MAX margins pass 32 bits and are still
  // refused.
  for (const auto& r : refused) {
    ResetEngine();
    InstallPixelOps();
    ObjectNode* t = Layer(src, 0);
    EXPECT_EQ(AddCanvasMargins(t, nullptr, 0, r.left, r.right, r.top, r.bottom), -1);
    EXPECT_EQ(PicOf(t).px, src.px);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << r.box;
    EXPECT_NE(boxes[0].find(r.box), std::string::npos) << boxes[0];
    EXPECT_EQ(test::ReportedCodes(), r.code != 0 ? std::vector<int32_t>{r.code} : std::vector<int32_t>{});
  }
  // 8192 wide passes.
  ObjectNode* t = Layer(src, 0);
  // 8172 + 20 = 8192 exactly, and 20 − 17 = 3 rows.
  ASSERT_EQ(AddCanvasMargins(t, nullptr, 0, 8172, 0, 0, -17), 0);
  EXPECT_EQ(PicOf(t).w, 8192);
  EXPECT_EQ(PicOf(t).h, 3);
}

}  // namespace
}  // namespace vt
