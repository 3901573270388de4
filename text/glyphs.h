// Glyphs: each character is rendered by the platform's fonts into the 1-bit
// cell of the current text style (text/text_style.h) and blitted into the
// 32-bit pixels of a layer, antialiased (rendered at four times its size,
// each output pixel takes the ink of a 4x4 block) or as plain 1-bit pixels,
// coloured by a four-corner gradient, turned in quarter turns, and stamped
// several times for an outline or a shadow. The typewriter and the image
// operation's text drawing call DrawGlyph.
#pragma once
#include <cstdint>

namespace vt {

struct ObjectNode;

// Colour layouts over the glyph box as seen on the screen (A first colour,
// B second, M their midpoint), listed by corner: top-left, top-right,
// bottom-left, bottom-right.
enum GradientType : uint8_t {
  GRADIENT_FLAT = 0,        // A A A A
  GRADIENT_DOWN = 1,        // A A B B
  GRADIENT_UP = 2,          // B B A A
  GRADIENT_RIGHT = 3,       // A B A B
  GRADIENT_LEFT = 4,        // B A B A
  GRADIENT_DOWN_RIGHT = 5,  // A M M B
  GRADIENT_DOWN_LEFT = 6,   // M A B M
  GRADIENT_UP_LEFT = 7,     // B M M A
  GRADIENT_UP_RIGHT = 8,    // M B A M
};
inline constexpr uint8_t GRADIENT_LAST = 8;

// Quarter turns of a glyph. With a clockwise or counter-clockwise turn the
// drawn box is height pixels wide and size pixels tall.
enum GlyphOrientation : uint8_t {
  ORIENTATION_UPRIGHT = 0,
  ORIENTATION_CLOCKWISE = 1,  // the glyph's top row becomes the box's right column
  ORIENTATION_HALF_TURN = 2,
  ORIENTATION_COUNTERCLOCKWISE = 3,  // the glyph's top row becomes the box's left column
};
inline constexpr uint8_t ORIENTATION_LAST = 3;

// A second colour of -1 stands for the first colour.
inline constexpr int32_t SAME_COLOUR = -1;

// How one character is painted: the text style's settings that go with it
// (the typewriter takes them from the message codes, the image operation
// from the current text style).
struct GlyphPaint {
  int32_t colour = 0;  // 0xRRGGBB
  int32_t colour2 = SAME_COLOUR;
  uint8_t gradient = GRADIENT_FLAT;
  uint8_t orientation = ORIENTATION_UPRIGHT;
  int32_t size = 0;    // box width (upright), the font's size
  int32_t height = 0;  // box height (upright)
  int32_t bold = 0;
  uint8_t antialias = 0;        // 1 antialiased, else 1-bit
  int32_t decoration = 0;       // stamps: see DrawGlyph
  uint8_t transparentCell = 0;  // 0 writes the whole box, else only the ink
};

// Draws the one character at text (a Shift-JIS lead byte takes the next byte
// with it) into the layer of layerNode with the current text style's face:
// colours 0xRRGGBB, the glyph box's top-left corner at (x, y) in layer
// pixels. antialias 1 draws antialiased glyphs, any other value 1-bit ones.
// transparentCell 0 writes the whole box, else only the ink. decoration 0
// stamps once; 1..10 and negative values nine times around (x, y) at that
// distance (an outline); 11 and above three times down and right at
// decoration - 10 (a shadow without the glyph). A box that leaves the layer
// is not drawn. Returns the advance in pixels (also when nothing is drawn);
// 0 when the font or its cell fails.
int32_t DrawGlyph(const char* text, const GlyphPaint& paint, int32_t x, int32_t y, ObjectNode* layerNode);
// The same with the paint's fields one by one.
int32_t DrawGlyph(const char* text, int32_t colour, int32_t colour2, uint8_t gradient, uint8_t orientation,
                  int32_t size, int32_t height, int32_t bold, uint8_t antialias, int32_t decoration, int32_t x,
                  int32_t y, uint8_t transparentCell, ObjectNode* layerNode);

// The four corner colours of a glyph box in the cell's own orientation
// (top-left, top-right, bottom-left, bottom-right; R, G, B each), so that
// the gradient keeps its direction on the screen whatever the turn. False,
// writing nothing, for a gradient above 8 or an orientation above 3.
bool ComputeGradientCorners(uint8_t gradient, uint8_t orientation, int32_t colourA, int32_t colourB,
                            int32_t corners[4][3]);

// Blit the current style's cell (as the last RasterizeGlyph left it) into
// the layer with its top-left corner at (x, y): a size x height box (height
// x size when turned a quarter), each output pixel from the ink of a 4x4
// block of the cell, or from one cell pixel. Orientations above 3 and
// gradients above 8 draw as 0; a one-row or one-column box takes its first
// colour; a box not wholly inside the layer is dropped. Sets the layer's
// hasAlpha. The paint's antialias and decoration are not read.
void BlitGlyphAntialiased(const GlyphPaint& paint, int32_t x, int32_t y, ObjectNode* layerNode);
void BlitGlyphBitmap(const GlyphPaint& paint, int32_t x, int32_t y, ObjectNode* layerNode);
// The same with the paint's fields one by one (bold is not read).
void BlitGlyphAntialiased(int32_t colour, int32_t colour2, uint8_t gradient, uint8_t orientation, int32_t size,
                          int32_t height, int32_t bold, int32_t x, int32_t y, uint8_t transparentCell,
                          ObjectNode* layerNode);
void BlitGlyphBitmap(int32_t colour, int32_t colour2, uint8_t gradient, uint8_t orientation, int32_t size,
                     int32_t height, int32_t bold, int32_t x, int32_t y, uint8_t transparentCell,
                     ObjectNode* layerNode);

// Releases the text styles' fonts and cells (shutdown).
void ReleaseTextSurfaces();

}  // namespace vt
