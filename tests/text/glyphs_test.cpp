// Glyph blitting bit for bit against plain references on synthetic cells
// (every gradient in every orientation, both blitters, both cell modes),
// the stamps of the decorations, the bounds of the box, alpha accumulation,
// and golden hashes of a Japanese line rendered by FreeType.
#include "text/glyphs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "common/errors.h"
#include "common/hash.h"
#include "layers/layer_record.h"
#include "platform/text/cp932.h"
#include "platform/text/fonts.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "text/font_catalogue.h"
#include "text/glyph_raster.h"
#include "text/message_state.h"
#include "text/text_style.h"
#include "tools/image_writer.h"

namespace vt {
namespace {

// Converts UTF-8 literals to the CP932 bytes that the glyph functions take.
std::string Sjis(const char* utf8) { return plat::Utf8ToCp932(utf8); }

// A layer of its own, outside the tree.
struct TestLayer {
  ObjectNode node{};
  LayerRecord record{};
  std::vector<uint8_t> pixels;
  // The ground is random bytes from the seed, so two layers with the same seed start identical,
  // and any pixel a blit writes wrongly, or should not write, shows in a comparison.
  TestLayer(int32_t w, int32_t h, uint32_t seed) : pixels(static_cast<size_t>(w * h * 4)) {
    std::mt19937 rng(seed);
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng());
    record.width = w;
    record.height = h;
    record.pixels = pixels.data();
    // The node points at this object's own record, so a TestLayer must not be copied: the copy's
    // node would point at the original's record.
    node.payload = &record;
  }
};

// A synthetic cell for a size: side CellWidthTable[size].
enum class Pattern { FULL, ONE_PER_BLOCK, CHECKERBOARD, RANDOM };
// Replaces the current style's cell with a 1-bit cell of side CellWidthTable[size], rows of side /
// 8 bytes, where a 0 bit is ink as inkAt reads it. Bytes left 0xFF have no ink and FULL is all
// ink. ONE_PER_BLOCK inks columns 0 and 4 of each byte on every fourth row, one pixel per 4 x 4
// block. CHECKERBOARD alternates rows inking odd and even columns, eight pixels per 4 x 4 block.
void MakeCell(int32_t size, Pattern pattern) {
  GlyphCell& cell = g_glyphCells[g_currentTextStyle];
  ReleaseGlyphCell(&cell);
  const int32_t side = CellWidthTable[size];
  cell.bits = plat::CreateMonoCell(side);
  cell.cellSize = side;
  cell.byteCount = side * side / 8;
  // Seeded by the size, so the RANDOM cell is the same on every run for a given size.
  std::mt19937 rng(static_cast<uint32_t>(size));
  const int32_t rowBytes = side / 8;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t k = 0; k < rowBytes; ++k) {
      uint8_t b = 0xFF;
      switch (pattern) {
        case Pattern::FULL:
          b = 0x00;
          break;
        case Pattern::ONE_PER_BLOCK:
          b = y % 4 == 0 ? 0x77 : 0xFF;  // the top-left pixel of each 4x4 block
          break;
        case Pattern::CHECKERBOARD:
          b = y % 2 == 0 ? 0xAA : 0x55;
          break;
        case Pattern::RANDOM:
          b = static_cast<uint8_t>(rng());
          break;
      }
      cell.bits[y * rowBytes + k] = b;
    }
}

// The plain reference of both blitters, written from their rules pixel by
// pixel: corners found by where each cell corner lands on the screen, ink
// counted bit by bit.
void ReferenceBlit(bool smooth, int32_t colour, int32_t colour2, uint8_t gradient, uint8_t orientation, int32_t size,
                   int32_t height, int32_t x, int32_t y, uint8_t transparentCell, TestLayer& layer) {
  const GlyphCell& cell = g_glyphCells[g_currentTextStyle];
  // A zero or negative size or height draws nothing.
  if (size <= 0 || height <= 0) return;
  // Out-of-range orientations and gradients fall back to 0, and colour2 == -1 means the single
  // colour; the test feeds gradient 9 and orientation 4 to reach these branches.
  if (orientation > 3) orientation = 0;
  if (gradient > 8) gradient = 0;
  if (colour2 == -1) colour2 = colour;
  const int32_t w = size;
  const int32_t h = height;
  // Orientations 1 and 3 turn the cell a quarter, so the screen box is height wide and size tall;
  // the whole box must fit in the layer or nothing is drawn.
  const bool turned = orientation == 1 || orientation == 3;
  const int32_t boxW = turned ? h : w;
  const int32_t boxH = turned ? w : h;
  if (x < 0 || y < 0 || x + boxW > layer.record.width || y + boxH > layer.record.height) return;
  // Maps cell row i, column j to the screen. Orientation 1 turns clockwise: with h = 10, row 0
  // lands in column x + 9 and column j in row y + j. Orientation 2 is a half turn, and 3 turns the
  // other way.
  auto place = [&](int32_t i, int32_t j, int32_t* px, int32_t* py) {
    switch (orientation) {
      case 0:
        *px = x + j;
        *py = y + i;
        break;
      case 1:
        *px = x + h - 1 - i;
        *py = y + j;
        break;
      case 2:
        *px = x + w - 1 - j;
        *py = y + h - 1 - i;
        break;
      default:
        *px = x + i;
        *py = y + w - 1 - j;
        break;
    }
  };
  // Screen layouts: A, B or M at top-left, top-right, bottom-left, bottom-right.
  static const char* const LAYOUT[9] = {"AAAA", "AABB", "BBAA", "ABAB", "BABA", "AMMB", "MABM", "BMMA", "MBAM"};
  // Channel 0 is red (bits 16 to 23), 1 green and 2 blue; the layer stores blue, green, red,
  // alpha, hence rgb[2 - k] below.
  auto channel = [](int32_t c, int k) { return (c >> (16 - 8 * k)) & 0xFF; };
  // Where each cell corner lands, found on a 2 x 2 box (a one-row or
  // one-column box has no corners of its own).
  int32_t corner[4][3];
  const int32_t ci[4] = {0, 0, 1, 1};
  const int32_t cj[4] = {0, 1, 0, 1};
  // For each cell corner the turn gives its screen corner (sx, sy), whose letter in LAYOUT picks
  // colour A, colour B or the midpoint M, truncated toward zero: 255 + (0 - 255) / 2 = 128.
  for (int c = 0; c < 4; ++c) {
    int32_t sx = 0;
    int32_t sy = 0;
    switch (orientation) {
      case 0:
        sx = cj[c];
        sy = ci[c];
        break;
      case 1:
        sx = 1 - ci[c];
        sy = cj[c];
        break;
      case 2:
        sx = 1 - cj[c];
        sy = 1 - ci[c];
        break;
      default:
        sx = ci[c];
        sy = 1 - cj[c];
        break;
    }
    const char which = LAYOUT[gradient][sy * 2 + sx];
    for (int k = 0; k < 3; ++k) {
      const int32_t a = channel(colour, k);
      const int32_t b = channel(colour2, k);
      corner[c][k] = which == 'A' ? a : which == 'B' ? b : a + (b - a) / 2;
    }
  }
  // Rows are sampled in hundredths: vstep = 100 * h / w, kept at least 1 so that 256 over 1, which
  // gives 0, never divides by zero. The bitmap reads cell row 100 * i / vstep, about i * w / h;
  // the antialiased blit reads four cell rows per screen row, so at 16 over 16 row i reads cell
  // rows 4i to 4i + 3.
  const int32_t vstep = std::max(1, 100 * h / w);
  const int32_t rowBytes = cell.cellSize / 8;
  auto inkAt = [&](int32_t row, int32_t col) {
    return ((cell.bits[row * rowBytes + col / 8] >> (7 - col % 8)) & 1) == 0;
  };
  for (int32_t i = 0; i < h; ++i) {
    const int32_t row = (smooth ? 400 : 100) * i / vstep;
    // Screen rows whose cell rows would run past byteCount are left untouched, and so are columns
    // past the row's bytes: a byte holds two smooth pixels of four bits each, or eight bitmap
    // pixels.
    if ((row + (smooth ? 3 : 0)) * rowBytes >= cell.byteCount) continue;
    for (int32_t j = 0; j < w; ++j) {
      if ((smooth ? j / 2 : j / 8) >= rowBytes) break;
      int32_t rgb[3];
      for (int k = 0; k < 3; ++k) {
        // The colour runs down the left edge from corner 0 to 2 and down the right edge from 1 to
        // 3, then across; a one-row or one-column box takes the first corner instead of dividing
        // by zero.
        const int32_t left = h == 1 ? corner[0][k] : corner[0][k] + (corner[2][k] - corner[0][k]) * i / (h - 1);
        const int32_t rightC = h == 1 ? corner[1][k] : corner[1][k] + (corner[3][k] - corner[1][k]) * i / (h - 1);
        rgb[k] = w == 1 ? left : left + (rightC - left) * j / (w - 1);
      }
      int32_t px = 0;
      int32_t py = 0;
      place(i, j, &px, &py);
      uint8_t* p = &layer.pixels[static_cast<size_t>((py * layer.record.width + px) * 4)];
      if (smooth) {
        int coverage = 0;
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) coverage += inkAt(row + r, 4 * j + c) ? 1 : 0;
        // Alpha is 18 per inked bit of the 4 x 4 block, capped: 1 bit gives 18, 8 give 144, and 16
        // give 288, capped to 255.
        const int32_t alpha = std::min(18 * coverage, 255);
        if (transparentCell == 0) {
          p[0] = static_cast<uint8_t>(rgb[2]);
          p[1] = static_cast<uint8_t>(rgb[1]);
          p[2] = static_cast<uint8_t>(rgb[0]);
          p[3] = static_cast<uint8_t>(alpha);
        } else {
          // Over a transparent cell, alpha and colour accumulate. From alpha 0 with coverage alpha
          // 144: a = 145, newA = 144, and the colour moves all the way since a / (newA + 1) = 1. A
          // second pass over 144 gives 144 + 145 - 81 - 1 = 207.
          const int32_t a = alpha + 1;
          const int32_t oldA = p[3];
          const int32_t newA = (oldA + a - ((oldA * a) >> 8) - 1) & 0xFF;
          for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] + a * (rgb[2 - k] - p[k]) / (newA + 1));
          p[3] = static_cast<uint8_t>(newA);
        }
      } else {
        // The bitmap writes ink in the colour and bare pixels in opaque black, or skips bare
        // pixels over a transparent cell.
        const bool ink = inkAt(row, j);
        if (!ink && transparentCell != 0) continue;
        p[0] = ink ? static_cast<uint8_t>(rgb[2]) : 0;
        p[1] = ink ? static_cast<uint8_t>(rgb[1]) : 0;
        p[2] = ink ? static_cast<uint8_t>(rgb[0]) : 0;
        p[3] = 255;
      }
    }
  }
}

class GlyphsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a reset engine with the text styles set; cells live in g_glyphCells
    // under the current style.
    ResetEngine();
    InitTextStyles();
  }
  void TearDown() override { ResetEngine(); }
};

TEST_F(GlyphsTest, GradientCornersKeepTheirScreenDirection) {
  constexpr int32_t A = 0xFF0000;
  constexpr int32_t B = 0x0000FE;
  int32_t got[4][3];
  int32_t want[4][3];
  // Gradient 1 turned clockwise is gradient 3 in the cell; 3 turned is 2;
  // 5 turned is 8.
  const int pairs[][2] = {{1, 3}, {3, 2}, {5, 8}};
  // Comparing the whole 4 x 3 corner arrays catches any corner going the wrong way, not only the
  // first.
  for (const auto& p : pairs) {
    ASSERT_TRUE(ComputeGradientCorners(static_cast<uint8_t>(p[0]), 1, A, B, got));
    ASSERT_TRUE(ComputeGradientCorners(static_cast<uint8_t>(p[1]), 0, A, B, want));
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << p[0];
  }
  // The midpoint truncates toward zero per channel.
  ComputeGradientCorners(5, 0, A, B, got);
  EXPECT_EQ(got[1][0], 128);  // 255 + (0 - 255) / 2
  // Blue: 0 + (254 - 0) / 2 = 127.
  EXPECT_EQ(got[1][2], 127);
  // Gradient 9 and orientation 4 are out of range and make ComputeGradientCorners return false.
  EXPECT_FALSE(ComputeGradientCorners(9, 0, A, B, got));
  EXPECT_FALSE(ComputeGradientCorners(1, 4, A, B, got));
}

TEST_F(GlyphsTest, BlittersMatchTheReferenceInEveryGradientAndTurn) {
  struct Shape {
    int32_t size;
    int32_t height;
  };
  // 7 x 1 and 1 x 6 take the one-row and one-column branches of the gradient, and their row steps
  // are 14 and 600; 12 x 20 and 20 x 9 are not square and are drawn turned as well.
  const Shape shapes[] = {{16, 16}, {12, 20}, {20, 9}, {7, 1}, {1, 6}};
  const Pattern patterns[] = {Pattern::FULL, Pattern::ONE_PER_BLOCK, Pattern::CHECKERBOARD, Pattern::RANDOM};
  for (const Shape& s : shapes)
    for (Pattern pattern : patterns) {
      MakeCell(s.size, pattern);
      for (int smooth = 0; smooth < 2; ++smooth)
        for (uint8_t transparent : {0, 1})
          for (uint8_t gradient = 0; gradient <= 9; ++gradient)
            for (uint8_t orientation = 0; orientation <= 4; ++orientation) {
              SCOPED_TRACE(testing::Message()
                           << "size " << s.size << " height " << s.height << " pattern " << static_cast<int>(pattern)
                           << " smooth " << smooth << " transparent " << int{transparent} << " gradient "
                           << int{gradient} << " orientation " << int{orientation});
              // Both layers start from the same random ground, chosen per gradient and turn.
              const uint32_t seed = gradient * 10u + orientation;
              TestLayer ours(40, 40, seed);
              TestLayer reference(40, 40, seed);
              // Gradient 7 runs with colour2 == -1 to cover the single-colour fallback.
              const int32_t colour2 = gradient == 7 ? -1 : 0x10F080;
              using Blit = void (*)(const GlyphPaint&, int32_t, int32_t, ObjectNode*);
              const Blit blit = smooth ? Blit{BlitGlyphAntialiased} : Blit{BlitGlyphBitmap};
              const GlyphPaint paint{.colour = 0xC83214,
                                     .colour2 = colour2,
                                     .gradient = gradient,
                                     .orientation = orientation,
                                     .size = s.size,
                                     .height = s.height,
                                     .transparentCell = transparent};
              // At (3, 5) on 40 x 40, every shape fits both upright and turned, so every case
              // draws.
              blit(paint, 3, 5, &ours.node);
              ReferenceBlit(smooth != 0, 0xC83214, colour2, gradient, orientation, s.size, s.height, 3, 5, transparent,
                            reference);
              // ASSERT stops at the first difference, with the trace naming the case.
              ASSERT_EQ(ours.pixels, reference.pixels);
              EXPECT_EQ(ours.record.hasAlpha, 1);
            }
    }
}

TEST_F(GlyphsTest, CoverageOfFullAndOnePixelBlocks) {
  TestLayer layer(8, 8, 1);
  MakeCell(4, Pattern::FULL);
  // Full ink: 16 bits give alpha 255, and byte 2 holds the red channel, 0x12.
  BlitGlyphAntialiased(0x123456, 0x123456, 0, 0, 4, 4, 0, 0, 0, 0, &layer.node);
  EXPECT_EQ(layer.pixels[3], 255);
  EXPECT_EQ(layer.pixels[2], 0x12);
  MakeCell(4, Pattern::ONE_PER_BLOCK);
  BlitGlyphAntialiased(0x123456, 0x123456, 0, 0, 4, 4, 0, 0, 0, 0, &layer.node);
  // One inked bit per block: alpha 18.
  EXPECT_EQ(layer.pixels[3], 18);
}

TEST_F(GlyphsTest, BoxOnePixelPastAnEdgeIsDropped) {
  struct Case {
    uint8_t orientation;
    int32_t x;
    int32_t y;
    bool drawn;
  };
  // A 40 x 30 layer, size 20, height 10: upright 20 wide and 10 tall,
  // turned 10 wide and 20 tall.
  const Case cases[] = {
      {0, 20, 20, true}, {0, 21, 20, false}, {0, 20, 21, false}, {0, -1, 0, false},
      {0, 0, -1, false}, {1, 30, 10, true},  {1, 31, 10, false}, {1, 30, 11, false},
      {3, 30, 10, true}, {3, 0, 11, false},  {2, 20, 20, true},  {2, 21, 20, false},
  };
  MakeCell(20, Pattern::FULL);
  // Upright at x = 20 the 20-wide box ends at 40, the layer's width; at 21 it would end at 41.
  // Against the random ground, a drawn case must change pixels and a dropped one must leave every
  // byte as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.orientation} << " at " << c.x << "," << c.y);
    for (int smooth = 0; smooth < 2; ++smooth) {
      TestLayer layer(40, 30, 7);
      const std::vector<uint8_t> before = layer.pixels;
      using Blit = void (*)(int32_t, int32_t, uint8_t, uint8_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t,
                            ObjectNode*);
      const Blit blit = smooth ? Blit{BlitGlyphAntialiased} : Blit{BlitGlyphBitmap};
      blit(0xFFFFFF, -1, 1, c.orientation, 20, 10, 0, c.x, c.y, 0, &layer.node);
      EXPECT_EQ(layer.pixels != before, c.drawn);
    }
  }
}

TEST_F(GlyphsTest, AlphaAccumulatesOverALayer) {
  MakeCell(8, Pattern::CHECKERBOARD);  // coverage 8 everywhere: alpha 144
  TestLayer layer(8, 8, 3);
  // The ground is zeroed so the first pass starts at alpha 0, giving exactly 144, then 207 on the
  // second pass, as traced in ReferenceBlit.
  std::fill(layer.pixels.begin(), layer.pixels.end(), 0);
  BlitGlyphAntialiased(0xFFFFFF, -1, 0, 0, 8, 8, 0, 0, 0, 1, &layer.node);
  const uint8_t first = layer.pixels[3];
  BlitGlyphAntialiased(0xFFFFFF, -1, 0, 0, 8, 8, 0, 0, 0, 1, &layer.node);
  EXPECT_EQ(first, 144);
  EXPECT_GT(layer.pixels[3], first);
  EXPECT_LT(layer.pixels[3], 255);
  EXPECT_EQ(layer.pixels[2], 255);  // the colour over a transparent pixel
}

TEST_F(GlyphsTest, DegenerateSizesDrawNothingOrTheirFirstColour) {
  TestLayer layer(300, 300, 5);
  const std::vector<uint8_t> before = layer.pixels;
  MakeCell(256, Pattern::FULL);
  // Size 0 has no box; size 256 over height 1 samples its rows without a
  // zero step.
  BlitGlyphAntialiased(0xFFFFFF, -1, 1, 0, 0, 20, 0, 0, 0, 0, &layer.node);
  BlitGlyphBitmap(0xFFFFFF, -1, 1, 0, 20, 0, 0, 0, 0, 0, &layer.node);
  EXPECT_EQ(layer.pixels, before);
  // Gradient 1 over one row: both top corners are the first colour, so blue byte 3 appears at
  // pixel 0 and at pixel 255, the last of the 256.
  BlitGlyphBitmap(0x010203, 0xFFFFFF, 1, 0, 256, 1, 0, 0, 0, 0, &layer.node);
  EXPECT_EQ(layer.pixels[0], 3);  // one row: the first colour
  EXPECT_EQ(layer.pixels[4 * 255], 3);
  // A layer without pixels, a node without a layer: nothing.
  TestLayer empty(10, 10, 1);
  empty.record.pixels = nullptr;
  BlitGlyphBitmap(0, -1, 0, 0, 4, 4, 0, 0, 0, 0, &empty.node);
  ObjectNode bare{};
  BlitGlyphBitmap(0, -1, 0, 0, 4, 4, 0, 0, 0, 0, &bare);
  // There is nothing to compare in these three cases: each blit must only return without touching
  // memory.
  BlitGlyphBitmap(0, -1, 0, 0, 4, 4, 0, 0, 0, 0, nullptr);
}

// With the tests' fonts.
class DrawGlyphTest : public GlyphsTest {
 protected:
  // Adds the message state and the font catalogue so that glyphs come from the tests' real fonts.
  void SetUp() override {
    GlyphsTest::SetUp();
    CreateMessageState();
    BuildFontCatalogue();
  }
};

TEST_F(DrawGlyphTest, CellIsMadeOnceForItsKeys) {
  const std::string a = Sjis("あ");
  int32_t w = 0;
  int32_t h = 0;
  RasterizeGlyph(a.c_str(), 20, 20, 0, 1, &w, &h);
  const GlyphCell& cell = g_glyphCells[0];
  // Antialiased at size 20, the cell is 128 wide and the font height is 80, four times the size,
  // matching the 4 x 4 bits read per pixel.
  EXPECT_EQ(cell.cellSize, 128);
  EXPECT_EQ(cell.fontHeight, 80);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 20);
  // Keys that match the font just made reuse it and return 0.
  EXPECT_EQ(PrepareGlyphFont(20, 20, 0, 80, 128), 0);
  EXPECT_EQ(PrepareGlyphFont(20, 20, 1, 80, 128), 1);  // bold: made anew
  // A 1-bit "A" at 20 over 24 uses font height 20 and measures 10 wide, half the size; lastChar
  // records the character just made.
  RasterizeGlyph("A", 20, 24, 0, 0, &w, &h);
  EXPECT_EQ(cell.fontHeight, 20);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 24);
  EXPECT_EQ(cell.lastChar[0], 'A');
}

TEST_F(DrawGlyphTest, ProportionalFacesMeasureTheirInk) {
  SelectStyleFaceByName(Sjis("ＭＳ Ｐゴシック").c_str());
  ASSERT_EQ(GetStyleFacePitch(), PITCH_PROPORTIONAL);
  // A narrow letter measures narrower than a wide one, antialiased or not,
  // and the 1-bit advance is not a quarter of the glyph.
  for (uint8_t antialias : {1, 0}) {
    SCOPED_TRACE(int{antialias});
    int32_t wi = 0;
    int32_t wm = 0;
    int32_t h = 0;
    RasterizeGlyph("i", 40, 40, 0, antialias, &wi, &h);
    RasterizeGlyph("M", 40, 40, 0, antialias, &wm, &h);
    // In both modes, i must be narrower than M, and M wider than half the 40 box but no wider than
    // the box.
    EXPECT_LT(wi, wm);
    EXPECT_GT(wm, 20);
    EXPECT_LE(wm, 40);
  }
}

TEST_F(DrawGlyphTest, FailuresMeasureNothingAndReportOnce) {
  // The first flag makes font creation fail: both draws return 0, leave the layer alone and report
  // ERROR_FONT_NOT_CREATED once between them.
  plat::ScriptFontFailures(true, false);
  TestLayer layer(40, 40, 1);
  const std::vector<uint8_t> before = layer.pixels;
  const std::string a = Sjis("あ");
  EXPECT_EQ(DrawGlyph(a.c_str(), 0xFFFFFF, -1, 1, 0, 20, 20, 0, 1, 0, 0, 0, 0, &layer.node), 0);
  EXPECT_EQ(DrawGlyph(a.c_str(), 0xFFFFFF, -1, 1, 0, 20, 20, 0, 1, 0, 0, 0, 0, &layer.node), 0);
  EXPECT_EQ(layer.pixels, before);
  std::vector<int32_t> codes;
  for (const ErrorReport& r : ErrorReports()) codes.push_back(r.code);
  EXPECT_EQ(codes, std::vector<int32_t>{ERROR_FONT_NOT_CREATED});
  // The second flag yields an out-of-memory report instead. With both cleared, a size 28 draw
  // returns its 28 advance, while size 0 still returns 0.
  plat::ScriptFontFailures(false, true);
  EXPECT_EQ(DrawGlyph(a.c_str(), 0xFFFFFF, -1, 1, 0, 24, 24, 0, 1, 0, 0, 0, 0, &layer.node), 0);
  EXPECT_EQ(ErrorReports().back().code, ERROR_OUT_OF_MEMORY);
  plat::ScriptFontFailures(false, false);
  EXPECT_EQ(DrawGlyph(a.c_str(), 0xFFFFFF, -1, 1, 0, 28, 28, 0, 1, 0, 0, 0, 0, &layer.node), 28);
  EXPECT_EQ(DrawGlyph(a.c_str(), 0xFFFFFF, -1, 1, 0, 0, 28, 0, 1, 0, 0, 0, 0, &layer.node), 0);  // size 0
}

TEST_F(DrawGlyphTest, DecorationsStampAsSingleGlyphsWould) {
  const std::string ch = Sjis("永");
  struct Case {
    int32_t decoration;
    std::vector<std::pair<int32_t, int32_t>> stamps;
  };
  // Each decoration must equal plain stamps of the same glyph at the listed offsets, in that
  // order, since later stamps cover earlier ones. 2 is a 3 x 3 grid two pixels apart, -1 the same
  // grid at one pixel in reverse order, and 12 three stamps: right, down and diagonally.
  const Case cases[] = {
      {0, {{0, 0}}},
      {2, {{2, -2}, {2, 0}, {2, 2}, {0, -2}, {0, 0}, {0, 2}, {-2, -2}, {-2, 0}, {-2, 2}}},
      {-1, {{-1, 1}, {-1, 0}, {-1, -1}, {0, 1}, {0, 0}, {0, -1}, {1, 1}, {1, 0}, {1, -1}}},
      {12, {{2, 0}, {0, 2}, {2, 2}}},
  };
  for (const Case& c : cases)
    for (uint8_t antialias : {1, 0}) {
      SCOPED_TRACE(testing::Message() << c.decoration << " antialias " << int{antialias});
      TestLayer decorated(60, 60, 9);
      TestLayer stamped(60, 60, 9);
      // The decorated draw still returns the single glyph's advance of 24.
      EXPECT_EQ(DrawGlyph(ch.c_str(), 0xFF8000, 0x0080FF, 5, 0, 24, 24, 0, antialias, c.decoration, 20, 20, 0,
                          &decorated.node),
                24);
      for (const auto& [dx, dy] : c.stamps)
        DrawGlyph(ch.c_str(), 0xFF8000, 0x0080FF, 5, 0, 24, 24, 0, antialias, 0, 20 + dx, 20 + dy, 0, &stamped.node);
      EXPECT_EQ(decorated.pixels, stamped.pixels);
    }
}

// Over three hundred characters (ASCII, kana of both widths, kanji,
// full-width signs, an unassigned code) drawn in every mode, with the cell each
// leaves and the advance each returns hashed whole: made once with a plain
// per-pixel drawing and per-byte cell copy, they pin every pixel of the
// faster code (Debian's FreeType and IPA fonts, as the golden lines).
TEST_F(DrawGlyphTest, ManyCharactersKeepEveryPixel) {
  std::vector<std::string> characters;
  // Encodes a code point as one UTF-8 byte below 0x80 and as three bytes otherwise, which covers
  // the ranges below, all above 0x7FF: 0x3042 gives E3 81 82. Characters with no exact CP932 form
  // are dropped, not replaced.
  const auto add = [&](char32_t c) {
    std::string utf8;
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    std::string sjis;
    if (plat::Utf8ToCp932Exact(utf8, &sjis)) characters.push_back(sjis);
  };
  for (char32_t c = 0x21; c <= 0x7E; ++c) add(c);
  for (char32_t c = 0x3041; c <= 0x3093; ++c) add(c);
  for (char32_t c = 0x30A1; c <= 0x30F6; ++c) add(c);
  for (char32_t c = 0xFF61; c <= 0xFF9F; ++c) add(c);
  for (char32_t c : std::u32string(U"漢字永東京都日本語文章書読話聞見言行来帰出入上下左右前後春夏秋冬"
                                   U"鬱蠢驫麤龘薔薇憂鬱魑魅魍魎齲齬纛靈響讃議護識警驚"))
    add(c);
  for (char32_t c : std::u32string(U"、。「」『』！？ー～…・（）【】〒※＠＃％＆＊＋＝")) add(c);
  characters.push_back("\x85\x40");  // a code CP932 leaves unassigned
  ASSERT_GT(characters.size(), 300u);
  struct Case {
    const char* face;
    int32_t size;
    int32_t height;
    int32_t bold;
    uint8_t antialias;
    uint8_t orientation;
    uint8_t gradient;
    uint8_t transparentCell;
    int32_t decoration;
    uint32_t hash;
  };
  const Case cases[] = {
      {"ＭＳ ゴシック", 24, 24, 0, 1, 0, 1, 0, 0, 0xda38116d},
      {"ＭＳ Ｐゴシック", 24, 26, 0, 0, 1, 5, 1, 0, 0x596f50d4},
      {"ＭＳ Ｐ明朝", 13, 15, 1, 1, 2, 3, 1, 0, 0x552d693d},
      {"ＭＳ 明朝", 40, 40, 0, 1, 3, 8, 0, 0, 0x87858b53},
      {"ＭＳ ゴシック", 9, 9, 1, 0, 0, 0, 0, 0, 0x6d93f44b},
      {"ＭＳ Ｐゴシック", 16, 20, 0, 1, 0, 6, 1, 1, 0xcfab99eb},
      {"ＭＳ Ｐゴシック", 31, 30, 0, 0, 0, 2, 0, 0, 0x038e7bd8},
      {"ＭＳ Ｐ明朝", 64, 60, 1, 1, 0, 7, 0, 0, 0x6345c475},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.face << " " << c.size << " bold " << c.bold << " antialias "
                                    << int{c.antialias});
    SelectStyleFaceByName(Sjis(c.face).c_str());
    // The box plus a 2-pixel margin on each side, so a glyph at (2, 2) fits in any turn: 64 over
    // 60 gives 68.
    const int32_t side = std::max(c.size, c.height) + 4;
    uint32_t hash = 0;
    for (const std::string& ch : characters) {
      TestLayer layer(side, side, 3);  // the same ground under every glyph
      const int32_t advance = DrawGlyph(ch.c_str(), 0xFF4000, 0x2040FF, c.gradient, c.orientation, c.size, c.height,
                                        c.bold, c.antialias, c.decoration, 2, 2, c.transparentCell, &layer.node);
      const GlyphCell& cell = g_glyphCells[g_currentTextStyle];
      ASSERT_NE(cell.bits, nullptr);
      // The hash is chained through the pixels, the advance and the cell's bits of every character
      // in turn, so a change in any of them, or in the characters' order, changes the final value.
      hash = MurmurHash2(layer.pixels.data(), layer.pixels.size(), hash);
      hash = MurmurHash2(&advance, sizeof advance, hash);
      hash = MurmurHash2(cell.bits, static_cast<size_t>(cell.byteCount), hash);
    }
    EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
  }
}

// Golden hashes of a short line drawn by FreeType 2.12 with Debian's IPA
// fonts (fonts-ipafont-gothic and -mincho 00303-23). They were made once and
// the pictures reviewed by eye as PNG files (VANTIR_GLYPH_PNG=folder writes
// them); a change of FreeType or of the fonts changes them.
TEST_F(DrawGlyphTest, GoldenLines) {
  const std::string line = Sjis("漢字とかな、Text！");
  struct Case {
    const char* name;
    uint8_t antialias;
    uint8_t transparentCell;
    int32_t decoration;
    uint8_t gradient;
    uint32_t hash;
  };
  const Case cases[] = {
      {"antialiased-gradient", 1, 0, 0, 1, 0x83dd49e8},
      {"bitmap-gradient", 0, 0, 0, 3, 0x2f82838a},
      {"antialiased-outline", 1, 1, 2, 0, 0x86e944b4},
      {"bitmap-shadow", 0, 1, 12, 5, 0x9a435ed7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestLayer layer(300, 40, 1);
    // Zeroed so the hash depends only on the drawing, not on a random ground.
    std::fill(layer.pixels.begin(), layer.pixels.end(), 0);
    int32_t x = 6;
    // Walks the CP932 line one character at a time; a byte of 0x81 or more is taken as the first
    // of a two-byte character.
    for (const char* p = line.c_str(); *p != '\0'; p += (static_cast<uint8_t>(*p) >= 0x81 ? 2 : 1)) {
      // Decorated lines draw the dark outline or shadow first, then the plain white glyph over it
      // at the same place; x advances by the first draw's advance.
      const int32_t colour = c.decoration != 0 ? 0x202020 : 0xFF4000;
      const int32_t advance = DrawGlyph(p, colour, 0x2040FF, c.gradient, 0, 24, 26, 0, c.antialias, c.decoration, x, 6,
                                        c.transparentCell, &layer.node);
      // The glyph itself over its outline or shadow.
      if (c.decoration != 0)
        DrawGlyph(p, 0xFFFFFF, -1, 0, 0, 24, 26, 0, c.antialias, 0, x, 6, c.transparentCell, &layer.node);
      x += advance;
    }
    // Runs only when the environment variable is set; a file that cannot be opened is skipped
    // without a report.
    if (const char* folder = std::getenv("VANTIR_GLYPH_PNG")) {
      // Over a grey-green ground, three times enlarged, for the eye.
      constexpr int ZOOM = 3;
      std::vector<uint8_t> view(static_cast<size_t>(300 * ZOOM * 40 * ZOOM * 4));
      for (int y = 0; y < 40 * ZOOM; ++y)
        for (int x = 0; x < 300 * ZOOM; ++x) {
          const uint8_t* src = &layer.pixels[static_cast<size_t>(((y / ZOOM) * 300 + x / ZOOM) * 4)];
          uint8_t* dst = &view[static_cast<size_t>((y * 300 * ZOOM + x) * 4)];
          const uint8_t ground[3] = {90, 140, 90};
          for (int k = 0; k < 3; ++k)
            dst[k] = static_cast<uint8_t>((src[k] * src[3] + ground[k] * (255 - src[3])) / 255);
          dst[3] = 255;
        }
      const std::vector<uint8_t> png = tools::WritePngFromBgra(300 * ZOOM, 40 * ZOOM, view, false);
      const std::string path = std::string(folder) + "/" + c.name + ".png";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
      }
    }
    const uint32_t hash = MurmurHash2(layer.pixels.data(), layer.pixels.size());
    EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
  }
}

}  // namespace
}  // namespace vt
