// The eight text styles: the face, size, line height, weight, colours,
// gradient, turn, antialiasing and cell mode with which glyphs are drawn.
// Style 0 is the message window's: the style command mirrors every change to
// it into the message state's style fields, from which the message text
// takes its attributes; styles 1 to 7 serve the image operation's text. Here
// too: each style's glyph cell (the 1-bit rendering surface of
// text/glyphs.h, made on first use) and the glyph code's lookup tables. The
// commands that set and query styles are text/commands/text_style_commands.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {
struct Font;
}

namespace vt {

inline constexpr int32_t TEXT_STYLE_COUNT = 8;
inline constexpr int32_t MAX_TEXT_SIZE = 256;  // size and height, pixels
inline constexpr size_t FACE_NAME_SIZE = 32;   // a face name with its terminator

struct TextStyle {
  int32_t face;    // index into the font catalogue
  int32_t size;    // pixels, 0..256: the font size, the advance of a fixed-pitch two-byte character
  int32_t height;  // line height in pixels, 0..256
  int32_t bold;    // 1: weight 700
  int32_t colour;  // 0xRRGGBB
  int32_t colour2;
  uint8_t gradient;         // GradientType (text/glyphs.h)
  uint8_t orientation;      // GlyphOrientation (text/glyphs.h)
  uint8_t antialias;        // 1: 4x supersampled glyphs; other values: 1-bit glyphs
  uint8_t transparentCell;  // 0: the whole glyph box is written; 1: only the ink
};
extern TextStyle g_textStyles[TEXT_STYLE_COUNT];
// The style the font and glyph functions use: 0 except while a command works
// on another.
extern int32_t g_currentTextStyle;

// A style's glyph cell: the font and the square 1-bit surface the glyph is
// rendered into, with the keys it was made for.
struct GlyphCell {
  uint8_t* bits;      // cellSize rows of cellSize / 8 bytes, top-down; bit 1 background, 0 ink
  int32_t byteCount;  // cellSize * cellSize / 8
  int32_t cellSize;
  plat::Font* font;
  int32_t fontWeight;             // 400 or 700
  int32_t fontHeight;             // ascent + descent, pixels
  char faceName[FACE_NAME_SIZE];  // CP932
  char lastChar[2];               // the last character rendered
  int32_t glyphWidth;             // the measured box of the last character
  int32_t glyphHeight;
  int32_t keySize;  // the keys the cell was made for, -1 before the first use
  int32_t keyHeight;
  int32_t keyFontHeight;
  int32_t keyFace;
  int32_t keyBold;
};
extern GlyphCell g_glyphCells[TEXT_STYLE_COUNT];

// For a byte of a 1-bit cell: the ink of its left four pixels in bits 8..15
// and of its right four in bits 0..7; four rows summed give the coverage
// (0..16) of two neighbouring 4x4 blocks.
extern int32_t NibbleInkCountTable[256];
// Alpha of a coverage 0..16 (up to 31): min(18 * c, 255).
extern uint8_t CoverageAlphaTable[32];
// Side in pixels of the square cell for a size 0..256: room for the glyph at
// four times its size, rows a whole number of 32-bit words.
extern int32_t CellWidthTable[MAX_TEXT_SIZE + 1];

// Builds the tables, gives every style its defaults (the face stays) and
// empties each glyph cell, its face name that of style 0 ("" while the
// faces are pending, see EnsureFontFaces). Returns 0.
int32_t InitTextStyles();

// Makes a style current; the callers pass 0..7.
int32_t SelectTextStyle(int32_t index);
// The current style's face becomes entry n when n is below the count: 1;
// else 0 and nothing changes.
int32_t SetStyleFace(int32_t n);
// The current style's face becomes the first entry named exactly text: 1;
// 0 when there is none (the face stays).
int32_t SelectStyleFaceByName(const char* text);
int32_t GetStyleFace();
const char* GetStyleFaceName();
uint8_t GetStyleFacePitch();

// The styles back to their defaults with face 0, the current style 0, the
// glyph cells released and empty.
void ResetTextStyles();

}  // namespace vt
