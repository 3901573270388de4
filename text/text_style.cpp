/*
 * Holds the eight text styles, a glyph cell for each, and the glyph code's lookup tables.
 * InitTextStyles builds the tables, gives every style its defaults while keeping its face, and
 * rebuilds each cell. ResetTextStyles also sets face 0 and makes style 0 current. The face setters
 * and getters call EnsureFontFaces first, then act on the style SelectTextStyle made current.
 */
#include "text/text_style.h"

#include <algorithm>
#include <cstring>

#include "text/font_catalogue.h"
#include "text/glyph_raster.h"
#include "text/glyphs.h"

namespace vt {

TextStyle g_textStyles[TEXT_STYLE_COUNT] = {};
int32_t g_currentTextStyle = 0;
GlyphCell g_glyphCells[TEXT_STYLE_COUNT] = {};
int32_t NibbleInkCountTable[256] = {};
uint8_t CoverageAlphaTable[32] = {};
int32_t CellWidthTable[MAX_TEXT_SIZE + 1] = {};

namespace {

constexpr TextStyle DEFAULT_STYLE = {
    .face = 0,
    .size = 20,
    .height = 20,
    .bold = 0,
    .colour = 0xFFFFFF,
    .colour2 = 0xFFFFFF,
    .gradient = GRADIENT_DOWN,
    .orientation = ORIENTATION_UPRIGHT,
    .antialias = 1,
    .transparentCell = 0,
};

int OneBits(int nibble) {
  int n = 0;
  for (int b = 0; b < 4; ++b) n += (nibble >> b) & 1;
  return n;
}

void BuildTables() {
  // Ink is the zero bits: byte 0xF0 gives (4-4)*256 + (4-0) = 4.
  for (int b = 0; b < 256; ++b) NibbleInkCountTable[b] = (4 - OneBits(b >> 4)) * 256 + (4 - OneBits(b & 15));
  // Coverage 14 gives 252; from 15 up, 18 * c passes 255 and is clamped.
  for (int i = 0; i < 32; ++i) CoverageAlphaTable[i] = static_cast<uint8_t>(std::min(18 * i, 255));
  // Size 20: 4*20+32 = 112, rounded down to 96, plus 32 gives 128; size 0 gives 64.
  for (int s = 0; s <= MAX_TEXT_SIZE; ++s) CellWidthTable[s] = ((4 * s + 32) & ~31) + 32;
}

// A fresh cell for the face name of the current style (style 0), "" while
// the faces are pending (taking them fills it in); keys unset.
void EmptyCell(GlyphCell* cell) {
  *cell = {};
  cell->fontWeight = 400;
  const FontCatalogue& c = g_fontCatalogue;
  const int32_t face = g_textStyles[g_currentTextStyle].face;
  // While pending or out of range the name stays all zero; the copy stops one byte short, so the
  // last byte stays a terminator.
  if (!c.pending && face >= 0 && face < c.count)
    std::strncpy(cell->faceName, c.names[static_cast<size_t>(face)].c_str(), FACE_NAME_SIZE - 1);
  // Keys at -1 mark a cell not yet made for any style.
  cell->keySize = cell->keyHeight = cell->keyFontHeight = cell->keyFace = cell->keyBold = -1;
}

TextStyle& Current() { return g_textStyles[g_currentTextStyle]; }

}  // namespace

int32_t InitTextStyles() {
  BuildTables();
  for (TextStyle& s : g_textStyles) {
    const int32_t face = s.face;
    s = DEFAULT_STYLE;
    s.face = face;
  }
  // The cells take the face name of the current style (style 0).
  for (GlyphCell& cell : g_glyphCells) {
    // Released first, because EmptyCell zeroes the bits and font pointers.
    ReleaseGlyphCell(&cell);
    EmptyCell(&cell);
  }
  return 0;
}

int32_t SelectTextStyle(int32_t index) {
  g_currentTextStyle = index;
  return 0;
}

int32_t SetStyleFace(int32_t n) {
  EnsureFontFaces();
  if (n < 0 || n >= GetFontCount()) return 0;
  Current().face = n;
  return 1;
}

int32_t SelectStyleFaceByName(const char* text) {
  if (text == nullptr) return 0;
  EnsureFontFaces();
  for (int32_t i = 0; i < g_fontCatalogue.count; ++i) {
    // The first exact, case-sensitive match wins.
    if (g_fontCatalogue.names[static_cast<size_t>(i)] == text) {
      Current().face = i;
      return 1;
    }
  }
  return 0;
}

int32_t GetStyleFace() {
  EnsureFontFaces();
  return Current().face;
}
const char* GetStyleFaceName() {
  EnsureFontFaces();  // before the face is read: taking the faces chooses it
  return GetFontFaceName(Current().face);
}
uint8_t GetStyleFacePitch() {
  EnsureFontFaces();
  const int32_t face = Current().face;
  if (face < 0 || face >= g_fontCatalogue.count) return PITCH_OTHER;
  return g_fontCatalogue.pitch[static_cast<size_t>(face)];
}

void ResetTextStyles() {
  for (GlyphCell& cell : g_glyphCells) ReleaseGlyphCell(&cell);
  for (TextStyle& s : g_textStyles) s = DEFAULT_STYLE;
  g_currentTextStyle = 0;
  // Emptied last, so each cell takes the name of face 0 from style 0, now current.
  for (GlyphCell& cell : g_glyphCells) EmptyCell(&cell);
}

}  // namespace vt
