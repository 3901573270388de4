#include "text/glyphs.h"

#include <algorithm>
#include <climits>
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

// What both blitters share: the layer, the box, the corner colours and the
// sampling step.
struct BlitSetup {
  uint8_t* pixels;
  int32_t stride;  // bytes per layer row
  int32_t w;       // output columns (cell space)
  int32_t h;       // output rows
  int32_t x;
  int32_t y;
  uint8_t orientation;
  int32_t corners[4][3];
  int32_t vstep;
  const GlyphCell* cell;
  int32_t rowBytes;
};

bool Setup(int32_t colour, int32_t colour2, uint8_t gradient, uint8_t orientation, int32_t size, int32_t height,
           int32_t x, int32_t y, ObjectNode* layerNode, BlitSetup* s) {
  if (layerNode == nullptr || layerNode->payload == nullptr) return false;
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
  if (colour2 == SAME_COLOUR) colour2 = colour;
  ComputeGradientCorners(gradient, orientation, colour, colour2, s->corners);
  s->pixels = layer->pixels;
  s->stride = layer->width * 4;
  s->w = size;
  s->h = height;
  s->x = x;
  s->y = y;
  s->orientation = orientation;
  s->vstep = static_cast<int32_t>(std::max<int64_t>(1, 100 * int64_t{height} / size));
  s->cell = &cell;
  s->rowBytes = cell.cellSize / 8;
  return true;
}

// The colour at the ends of output row i, per channel.
void RowEnds(const BlitSetup& s, int32_t i, int32_t left[3], int32_t right[3]) {
  const int32_t(*c)[3] = s.corners;
  for (int k = 0; k < 3; ++k) {
    if (s.h <= 1) {
      left[k] = c[TOP_LEFT][k];
      right[k] = c[TOP_RIGHT][k];
    } else {
      left[k] = c[TOP_LEFT][k] + (c[BOTTOM_LEFT][k] - c[TOP_LEFT][k]) * i / (s.h - 1);
      right[k] = c[TOP_RIGHT][k] + (c[BOTTOM_RIGHT][k] - c[TOP_RIGHT][k]) * i / (s.h - 1);
    }
  }
}

uint32_t ColourAt(const BlitSetup& s, const int32_t left[3], const int32_t right[3], int32_t j) {
  int32_t v[3];
  for (int k = 0; k < 3; ++k) v[k] = s.w <= 1 ? left[k] : left[k] + (right[k] - left[k]) * j / (s.w - 1);
  return static_cast<uint32_t>(v[0]) << 16 | static_cast<uint32_t>(v[1]) << 8 | static_cast<uint32_t>(v[2]);
}

uint8_t* PixelAt(const BlitSetup& s, int32_t i, int32_t j) {
  int32_t px = 0;
  int32_t py = 0;
  switch (s.orientation) {
    case ORIENTATION_CLOCKWISE:
      px = s.x + s.h - 1 - i;
      py = s.y + j;
      break;
    case ORIENTATION_HALF_TURN:
      px = s.x + s.w - 1 - j;
      py = s.y + s.h - 1 - i;
      break;
    case ORIENTATION_COUNTERCLOCKWISE:
      px = s.x + i;
      py = s.y + s.w - 1 - j;
      break;
    default:
      px = s.x + j;
      py = s.y + i;
      break;
  }
  return s.pixels + static_cast<size_t>(py) * static_cast<size_t>(s.stride) + static_cast<size_t>(px) * 4;
}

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

void Stamp(bool smooth, int32_t colour, int32_t colour2, uint8_t gradient, uint8_t orientation, int32_t size,
           int32_t height, int32_t bold, int32_t x, int32_t y, uint8_t transparentCell, ObjectNode* layerNode) {
  if (smooth)
    BlitGlyphAntialiased(colour, colour2, gradient, orientation, size, height, bold, x, y, transparentCell,
                         layerNode);
  else
    BlitGlyphBitmap(colour, colour2, gradient, orientation, size, height, bold, x, y, transparentCell, layerNode);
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
                     int32_t height, int32_t, int32_t x, int32_t y, uint8_t transparentCell, ObjectNode* layerNode) {
  BlitSetup s;
  if (!Setup(colour, colour2, gradient, orientation, size, height, x, y, layerNode, &s)) return;
  const int64_t byteCount = s.cell->byteCount;
  for (int32_t i = 0; i < s.h; ++i) {
    const int64_t row = 100 * int64_t{i} / s.vstep;
    const int64_t offset = row * s.rowBytes;
    if (offset >= byteCount) continue;
    const uint8_t* bits = s.cell->bits + offset;
    int32_t left[3];
    int32_t right[3];
    RowEnds(s, i, left, right);
    const bool flat = std::equal(left, left + 3, right);
    const uint32_t flatColour = ColourAt(s, left, right, 0);
    for (int32_t j = 0; j < s.w; ++j) {
      if (j / 8 >= s.rowBytes) break;
      const bool ink = ((bits[j / 8] >> (7 - j % 8)) & 1) == 0;
      if (!ink && transparentCell != 0) continue;
      const uint32_t c = flat ? flatColour : ColourAt(s, left, right, j);
      Store(PixelAt(s, i, j), ink ? (0xFF000000u | c) : 0xFF000000u);
    }
  }
}

void BlitGlyphAntialiased(int32_t colour, int32_t colour2, uint8_t gradient, uint8_t orientation, int32_t size,
                          int32_t height, int32_t, int32_t x, int32_t y, uint8_t transparentCell,
                          ObjectNode* layerNode) {
  BlitSetup s;
  if (!Setup(colour, colour2, gradient, orientation, size, height, x, y, layerNode, &s)) return;
  const int64_t byteCount = s.cell->byteCount;
  for (int32_t i = 0; i < s.h; ++i) {
    const int64_t row = 400 * int64_t{i} / s.vstep;
    // The four cell rows of this output row must lie inside the cell.
    if ((row + 3) * s.rowBytes >= byteCount) continue;
    const uint8_t* r0 = s.cell->bits + row * s.rowBytes;
    const uint8_t* r1 = r0 + s.rowBytes;
    const uint8_t* r2 = r1 + s.rowBytes;
    const uint8_t* r3 = r2 + s.rowBytes;
    int32_t left[3];
    int32_t right[3];
    RowEnds(s, i, left, right);
    const bool flat = std::equal(left, left + 3, right);
    const uint32_t flatColour = ColourAt(s, left, right, 0);
    int32_t sum = 0;
    for (int32_t j = 0; j < s.w; ++j) {
      const int32_t k = j / 2;
      if (k >= s.rowBytes) break;
      // One look-up per cell byte serves two output pixels.
      if ((j & 1) == 0)
        sum = NibbleInkCountTable[r0[k]] + NibbleInkCountTable[r1[k]] + NibbleInkCountTable[r2[k]] +
              NibbleInkCountTable[r3[k]];
      const int32_t coverage = (j & 1) == 0 ? (sum >> 8) & 0xFF : sum & 0xFF;
      const uint32_t c = flat ? flatColour : ColourAt(s, left, right, j);
      uint8_t* p = PixelAt(s, i, j);
      if (transparentCell == 0)
        Store(p, static_cast<uint32_t>(CoverageAlphaTable[coverage]) << 24 | c);
      else
        Accumulate(p, c, CoverageAlphaTable[coverage] + 1);
    }
  }
}

int32_t DrawGlyph(const char* text, int32_t colour, int32_t colour2, uint8_t gradient, uint8_t orientation,
                  int32_t size, int32_t height, int32_t bold, uint8_t antialias, int32_t decoration, int32_t x,
                  int32_t y, uint8_t transparentCell, ObjectNode* layerNode) {
  int32_t width = 0;
  int32_t measured = 0;
  RasterizeGlyph(text, size, height, bold, antialias, &width, &measured);
  const GlyphCell& cell = g_glyphCells[g_currentTextStyle];
  if (size <= 0 || cell.bits == nullptr || cell.font == nullptr) return width;
  const bool smooth = antialias == 1;
  // Positions are worked out wide: a stamp that falls outside the layer's
  // coordinates is dropped like any box outside the layer.
  auto stamp = [&](int64_t px, int64_t py) {
    if (px < 0 || py < 0 || px > INT32_MAX || py > INT32_MAX) return;
    Stamp(smooth, colour, colour2, gradient, orientation, size, height, bold, static_cast<int32_t>(px),
          static_cast<int32_t>(py), transparentCell, layerNode);
  };
  const int64_t d = decoration;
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
