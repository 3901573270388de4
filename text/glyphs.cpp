#include "text/glyphs.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "layers/layer_record.h"
#include "script/object_tree.h"
#include "text/glyph_raster.h"
#include "text/text_style.h"

namespace vt {

namespace {

enum Corner { TOP_LEFT = 0, TOP_RIGHT = 1, BOTTOM_LEFT = 2, BOTTOM_RIGHT = 3 };

// The screen layouts by gradient: 0 A, 1 B, 2 M for each corner.
constexpr uint8_t LAYOUTS[GRADIENT_LAST + 1][4] = {
    {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 1, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0},
    {0, 2, 2, 1}, {2, 0, 1, 2}, {1, 2, 2, 0}, {2, 1, 0, 2},
};

// Which screen corner each cell corner lands on, by orientation.
constexpr uint8_t SCREEN_CORNER_OF_CELL[ORIENTATION_LAST + 1][4] = {
    {TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT},
    {TOP_RIGHT, BOTTOM_RIGHT, TOP_LEFT, BOTTOM_LEFT},
    {BOTTOM_RIGHT, BOTTOM_LEFT, TOP_RIGHT, TOP_LEFT},
    {BOTTOM_LEFT, TOP_LEFT, BOTTOM_RIGHT, TOP_RIGHT},
};

// What both blitters share: the corner colours, the sampling step, and
// where output pixel (i, j) lies in the layer, origin + i * rowStep + j *
// columnStep, which turns the box.
struct BlitSetup {
  uint8_t* origin;       // the layer pixel of output pixel (0, 0)
  ptrdiff_t rowStep;     // bytes from output pixel (i, j) to (i + 1, j)
  ptrdiff_t columnStep;  // bytes from output pixel (i, j) to (i, j + 1)
  int32_t w;             // output columns (cell space)
  int32_t h;             // output rows
  int32_t corners[4][3];
  int32_t vstep;
  const GlyphCell* cell;
  int32_t rowBytes;
};

bool Setup(const GlyphPaint& paint, int32_t x, int32_t y, ObjectNode* layerNode, BlitSetup* s) {
  if (layerNode == nullptr || layerNode->payload == nullptr) return false;
  const int32_t size = paint.size;
  const int32_t height = paint.height;
  uint8_t orientation = paint.orientation;
  uint8_t gradient = paint.gradient;
  auto* layer = static_cast<LayerRecord*>(layerNode->payload);
  layer->hasAlpha = 1;
  const GlyphCell& cell = g_glyphCells[g_currentTextStyle];
  if (layer->pixels == nullptr || cell.bits == nullptr || size <= 0 || height <= 0) return false;
  if (orientation > ORIENTATION_LAST) orientation = ORIENTATION_UPRIGHT;
  if (gradient > GRADIENT_LAST) gradient = GRADIENT_FLAT;
  // The box as drawn: a quarter turn swaps its sides.
  const bool turned = orientation == ORIENTATION_CLOCKWISE || orientation == ORIENTATION_COUNTERCLOCKWISE;
  const int64_t boxW = turned ? height : size;
  const int64_t boxH = turned ? size : height;
  if (x < 0 || y < 0 || int64_t{x} + boxW > layer->width || int64_t{y} + boxH > layer->height) return false;
  const int32_t colour2 = paint.colour2 == SAME_COLOUR ? paint.colour : paint.colour2;
  ComputeGradientCorners(gradient, orientation, paint.colour, colour2, s->corners);
  const ptrdiff_t stride = ptrdiff_t{layer->width} * 4;
  // The layer pixel of output pixel (0, 0) and the steps along a row and a
  // column of the output, by turn.
  ptrdiff_t px = x;
  ptrdiff_t py = y;
  switch (orientation) {
    case ORIENTATION_CLOCKWISE:  // (x + h - 1 - i, y + j)
      px += height - 1;
      s->rowStep = -4;
      s->columnStep = stride;
      break;
    case ORIENTATION_HALF_TURN:  // (x + w - 1 - j, y + h - 1 - i)
      px += size - 1;
      py += height - 1;
      s->rowStep = -stride;
      s->columnStep = -4;
      break;
    case ORIENTATION_COUNTERCLOCKWISE:  // (x + i, y + w - 1 - j)
      py += size - 1;
      s->rowStep = 4;
      s->columnStep = -stride;
      break;
    default:  // (x + j, y + i)
      s->rowStep = stride;
      s->columnStep = 4;
      break;
  }
  s->origin = layer->pixels + py * stride + px * 4;
  s->w = size;
  s->h = height;
  s->vstep = static_cast<int32_t>(std::max<int64_t>(1, 100 * int64_t{height} / size));
  s->cell = &cell;
  s->rowBytes = cell.cellSize / 8;
  return true;
}

// trunc(numerator * t / divisor) for t = 0, 1, 2, ..., a step at a time
// without a division per step (divisor > 0).
class Quotients {
 public:
  Quotients(int64_t numerator, int64_t divisor) : sign_(numerator < 0 ? -1 : 1), divisor_(divisor) {
    if (numerator == 0) return;  // a flat run: no division at all
    const int64_t magnitude = numerator < 0 ? -numerator : numerator;
    whole_ = sign_ * (magnitude / divisor);
    part_ = magnitude % divisor;
  }
  int64_t Value() const { return value_; }
  void Next() {
    value_ += whole_;
    remainder_ += part_;
    if (remainder_ >= divisor_) {
      value_ += sign_;
      remainder_ -= divisor_;
    }
  }

 private:
  int64_t sign_;
  int64_t divisor_;
  int64_t whole_ = 0;
  int64_t part_ = 0;
  int64_t value_ = 0;
  int64_t remainder_ = 0;
};

// The colours along count pixels from one end colour to the other (R, G,
// B): pixel t takes from + (to - from) * t / (count - 1) per channel, a
// single pixel the first colour.
class ColourSteps {
 public:
  ColourSteps(const int32_t from[3], const int32_t to[3], int32_t count)
      : from_{from[0], from[1], from[2]},
        steps_{Steps(from[0], to[0], count), Steps(from[1], to[1], count), Steps(from[2], to[2], count)} {}
  int32_t Channel(int k) const { return from_[k] + static_cast<int32_t>(steps_[k].Value()); }
  uint32_t Colour() const {
    return static_cast<uint32_t>(Channel(0)) << 16 | static_cast<uint32_t>(Channel(1)) << 8 |
           static_cast<uint32_t>(Channel(2));
  }
  void Next() {
    for (Quotients& q : steps_) q.Next();
  }

 private:
  static Quotients Steps(int32_t from, int32_t to, int32_t count) {
    return count > 1 ? Quotients(int64_t{to} - from, count - 1) : Quotients(0, 1);
  }
  int32_t from_[3];
  Quotients steps_[3];
};

// The colours of the output rows, row after row: the ends of a row run
// down the box's left and right edges; a row whose ends are equal has one
// colour, any other one is worked out along the row.
class RowColours {
 public:
  explicit RowColours(const BlitSetup& s)
      : w_(s.w),
        left_(s.corners[TOP_LEFT], s.corners[BOTTOM_LEFT], s.h),
        right_(s.corners[TOP_RIGHT], s.corners[BOTTOM_RIGHT], s.h) {}
  bool Flat() const {
    return left_.Channel(0) == right_.Channel(0) && left_.Channel(1) == right_.Channel(1) &&
           left_.Channel(2) == right_.Channel(2);
  }
  uint32_t Left() const { return left_.Colour(); }
  ColourSteps AlongRow() const {
    const int32_t from[3] = {left_.Channel(0), left_.Channel(1), left_.Channel(2)};
    const int32_t to[3] = {right_.Channel(0), right_.Channel(1), right_.Channel(2)};
    return ColourSteps(from, to, w_);
  }
  void Next() {
    left_.Next();
    right_.Next();
  }

 private:
  int32_t w_;
  ColourSteps left_;
  ColourSteps right_;
};

void Store(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Lays colour over the pixel with alpha a (1..256), accumulating alpha.
void Accumulate(uint8_t* p, uint32_t colour, int32_t a) {
  const int32_t alpha = p[3];
  const uint8_t newAlpha = static_cast<uint8_t>(alpha + a - ((alpha * a) >> 8) - 1);
  const int32_t d = newAlpha + 1;
  const int32_t channel[3] = {static_cast<int32_t>(colour & 0xFF), static_cast<int32_t>((colour >> 8) & 0xFF),
                              static_cast<int32_t>((colour >> 16) & 0xFF)};
  for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] + a * (channel[k] - p[k]) / d);
  p[3] = newAlpha;
}

}  // namespace

bool ComputeGradientCorners(uint8_t gradient, uint8_t orientation, int32_t colourA, int32_t colourB,
                            int32_t corners[4][3]) {
  if (gradient > GRADIENT_LAST || orientation > ORIENTATION_LAST) return false;
  int32_t colours[3][3];
  for (int k = 0; k < 3; ++k) {
    const int shift = 16 - 8 * k;  // R, G, B
    const int32_t a = (colourA >> shift) & 0xFF;
    const int32_t b = (colourB >> shift) & 0xFF;
    colours[0][k] = a;
    colours[1][k] = b;
    colours[2][k] = a + (b - a) / 2;
  }
  for (int corner = 0; corner < 4; ++corner) {
    const uint8_t which = LAYOUTS[gradient][SCREEN_CORNER_OF_CELL[orientation][corner]];
    for (int k = 0; k < 3; ++k) corners[corner][k] = colours[which][k];
  }
  return true;
}

void BlitGlyphBitmap(int32_t colour, int32_t colour2, uint8_t gradient, uint8_t orientation, int32_t size,
                     int32_t height, int32_t bold, int32_t x, int32_t y, uint8_t transparentCell,
                     ObjectNode* layerNode) {
  BlitGlyphBitmap(GlyphPaint{colour, colour2, gradient, orientation, size, height, bold, 0, 0, transparentCell}, x, y,
                  layerNode);
}

void BlitGlyphBitmap(const GlyphPaint& paint, int32_t x, int32_t y, ObjectNode* layerNode) {
  const uint8_t transparentCell = paint.transparentCell;
  BlitSetup s;
  if (!Setup(paint, x, y, layerNode, &s)) return;
  const int64_t byteCount = s.cell->byteCount;
  // Columns whose byte lies beyond the cell's row are not drawn.
  const int32_t columns = static_cast<int32_t>(std::min<int64_t>(s.w, 8 * int64_t{s.rowBytes}));
  Quotients row(100, s.vstep);  // the cell row output row i samples
  RowColours colours(s);
  for (int32_t i = 0; i < s.h; ++i, row.Next(), colours.Next()) {
    const int64_t offset = row.Value() * s.rowBytes;
    if (offset >= byteCount) continue;
    const uint8_t* bits = s.cell->bits + offset;
    uint8_t* p = s.origin + i * s.rowStep;
    const auto ink = [&](int32_t j) { return ((bits[j >> 3] >> (7 - (j & 7))) & 1) == 0; };
    if (colours.Flat()) {
      const uint32_t c = 0xFF000000u | colours.Left();
      for (int32_t j = 0; j < columns; ++j, p += s.columnStep) {
        if (ink(j))
          Store(p, c);
        else if (transparentCell == 0)
          Store(p, 0xFF000000u);
      }
      continue;
    }
    ColourSteps along = colours.AlongRow();
    for (int32_t j = 0; j < columns; ++j, p += s.columnStep, along.Next()) {
      if (ink(j))
        Store(p, 0xFF000000u | along.Colour());
      else if (transparentCell == 0)
        Store(p, 0xFF000000u);
    }
  }
}

void BlitGlyphAntialiased(int32_t colour, int32_t colour2, uint8_t gradient, uint8_t orientation, int32_t size,
                          int32_t height, int32_t bold, int32_t x, int32_t y, uint8_t transparentCell,
                          ObjectNode* layerNode) {
  BlitGlyphAntialiased(GlyphPaint{colour, colour2, gradient, orientation, size, height, bold, 1, 0, transparentCell}, x,
                       y, layerNode);
}

void BlitGlyphAntialiased(const GlyphPaint& paint, int32_t x, int32_t y, ObjectNode* layerNode) {
  const uint8_t transparentCell = paint.transparentCell;
  BlitSetup s;
  if (!Setup(paint, x, y, layerNode, &s)) return;
  const int64_t byteCount = s.cell->byteCount;
  // Columns whose byte lies beyond the cell's row are not drawn.
  const int32_t columns = static_cast<int32_t>(std::min<int64_t>(s.w, 2 * int64_t{s.rowBytes}));
  const ptrdiff_t step = s.columnStep;
  Quotients row(400, s.vstep);  // the first of the four cell rows output row i samples
  RowColours colours(s);
  for (int32_t i = 0; i < s.h; ++i, row.Next(), colours.Next()) {
    // The four cell rows of this output row must lie inside the cell.
    if ((row.Value() + 3) * s.rowBytes >= byteCount) continue;
    const uint8_t* r0 = s.cell->bits + row.Value() * s.rowBytes;
    const uint8_t* r1 = r0 + s.rowBytes;
    const uint8_t* r2 = r1 + s.rowBytes;
    const uint8_t* r3 = r2 + s.rowBytes;
    // The ink of two neighbouring 4x4 blocks from one look-up per cell byte.
    const auto sumAt = [&](int32_t k) {
      return NibbleInkCountTable[r0[k]] + NibbleInkCountTable[r1[k]] + NibbleInkCountTable[r2[k]] +
             NibbleInkCountTable[r3[k]];
    };
    uint8_t* p = s.origin + i * s.rowStep;
    if (transparentCell == 0 && colours.Flat()) {
      // The common row: one colour, the box replaced.
      const uint32_t c = colours.Left();
      const int32_t pairs = columns / 2;
      for (int32_t k = 0; k < pairs; ++k, p += 2 * step) {
        const int32_t sum = sumAt(k);
        Store(p, static_cast<uint32_t>(CoverageAlphaTable[(sum >> 8) & 0xFF]) << 24 | c);
        Store(p + step, static_cast<uint32_t>(CoverageAlphaTable[sum & 0xFF]) << 24 | c);
      }
      if ((columns & 1) != 0) Store(p, static_cast<uint32_t>(CoverageAlphaTable[(sumAt(pairs) >> 8) & 0xFF]) << 24 | c);
      continue;
    }
    ColourSteps along = colours.AlongRow();
    int32_t sum = 0;
    for (int32_t j = 0; j < columns; ++j, p += step, along.Next()) {
      if ((j & 1) == 0) sum = sumAt(j >> 1);
      const int32_t coverage = (j & 1) == 0 ? (sum >> 8) & 0xFF : sum & 0xFF;
      if (transparentCell == 0)
        Store(p, static_cast<uint32_t>(CoverageAlphaTable[coverage]) << 24 | along.Colour());
      else
        Accumulate(p, along.Colour(), CoverageAlphaTable[coverage] + 1);
    }
  }
}

int32_t DrawGlyph(const char* text, int32_t colour, int32_t colour2, uint8_t gradient, uint8_t orientation,
                  int32_t size, int32_t height, int32_t bold, uint8_t antialias, int32_t decoration, int32_t x,
                  int32_t y, uint8_t transparentCell, ObjectNode* layerNode) {
  return DrawGlyph(
      text,
      GlyphPaint{colour, colour2, gradient, orientation, size, height, bold, antialias, decoration, transparentCell}, x,
      y, layerNode);
}

int32_t DrawGlyph(const char* text, const GlyphPaint& paint, int32_t x, int32_t y, ObjectNode* layerNode) {
  int32_t width = 0;
  int32_t measured = 0;
  RasterizeGlyph(text, paint.size, paint.height, paint.bold, paint.antialias, &width, &measured);
  const GlyphCell& cell = g_glyphCells[g_currentTextStyle];
  if (paint.size <= 0 || cell.bits == nullptr || cell.font == nullptr) return width;
  const bool smooth = paint.antialias == 1;
  // Positions are worked out wide: a stamp that falls outside the layer's
  // coordinates is dropped like any box outside the layer.
  auto stamp = [&](int64_t px, int64_t py) {
    if (px < 0 || py < 0 || px > INT32_MAX || py > INT32_MAX) return;
    if (smooth)
      BlitGlyphAntialiased(paint, static_cast<int32_t>(px), static_cast<int32_t>(py), layerNode);
    else
      BlitGlyphBitmap(paint, static_cast<int32_t>(px), static_cast<int32_t>(py), layerNode);
  };
  const int64_t d = paint.decoration;
  if (d == 0) {
    stamp(x, y);
  } else if (d <= 10) {
    // An outline: the glyph at the eight points around (x, y) and at (x, y).
    for (int64_t dx : {d, int64_t{0}, -d})
      for (int64_t dy : {-d, int64_t{0}, d}) stamp(x + dx, y + dy);
  } else {
    // A shadow: down and right, without the glyph itself.
    const int64_t o = d - 10;
    stamp(x + o, y);
    stamp(x, y + o);
    stamp(x + o, y + o);
  }
  return width;
}

void ReleaseTextSurfaces() {
  for (GlyphCell& cell : g_glyphCells) ReleaseGlyphCell(&cell);
}

}  // namespace vt
