// Glyph rasterizing: the current text style's glyph cell (text/text_style.h)
// made for a size, weight and face (re-made only when one of them changes),
// a character rendered into it by the platform's fonts, and the box the
// character takes measured by the face's pitch. text/glyphs.cpp blits the
// cell; the style query command measures with it.
#pragma once
#include <cstdint>

namespace vt {

struct GlyphCell;

// Makes the current style's cell for its keys: a cellSize square 1-bit
// surface and the font at fontHeight (ascent + descent) of the style's face,
// weight 700 when bold else 400. 0 when the cell already has these keys, 1
// when it was made anew, -1 when it could not be (100010 for the surface,
// 102040 for the font with the face's name and what is missing, reported
// once for those keys).
int32_t PrepareGlyphFont(int32_t size, int32_t height, int32_t bold, int32_t fontHeight, int32_t cellSize);

// Renders the one character at text into the current style's cell (at four
// times the size when antialias is 1) and measures its box: a fixed-pitch
// face gives size / 2 or size wide (one or two bytes) and height tall; a
// proportional one the ink's extent plus 4 (in output pixels), at most size
// by height; any other pitch 4 by 4 at most. Size 0, or a cell that cannot
// be made, measures 0 x 0. Returns 0.
int32_t RasterizeGlyph(const char* text, int32_t size, int32_t height, int32_t bold, uint8_t antialias, int32_t* width,
                       int32_t* heightOut);

// Frees a cell's font and surface; its keys go back to -1.
void ReleaseGlyphCell(GlyphCell* cell);

}  // namespace vt
