/*
 * Renders one character of the current text style into that style's cached monochrome cell and
 * measures it. PrepareGlyphFont keeps one cell and platform font per style, keyed by size, height,
 * font height, weight and face, and rebuilds them only when a key changes. RasterizeGlyph draws
 * into the cell and takes width and height from the face's pitch; for proportional faces these
 * come from the ink InkExtent finds.
 */
#include "text/glyph_raster.h"

#include <algorithm>
#include <cstring>

#include "common/error_codes.h"
#include "common/errors.h"
#include "common/sjis.h"
#include "platform/text/fonts.h"
#include "text/font_catalogue.h"
#include "text/text_style.h"

namespace vt {

namespace {

constexpr const char* NO_FONT_INSTALLED_TEXT =
    "フォントが一つもインストールされていません。日本語のフォント（Debian のパッケージ "
    "fonts-ipafont-gothic など）をインストールしてください。";

// The ink's extent in a cell: the rightmost column holding ink, and the
// cell side less the topmost row holding ink (0 and 0 without ink).
void InkExtent(const GlyphCell& cell, int32_t* right, int32_t* fromTop) {
  const int32_t rowBytes = cell.cellSize / 8;
  *right = 0;
  *fromTop = 0;
  bool any = false;
  // Background bytes are 0xFF and ink bits are 0, so each row is trimmed of trailing 0xFF bytes,
  // and a row trimmed to nothing holds no ink.
  for (int32_t y = 0; y < cell.cellSize; ++y) {
    const uint8_t* row = cell.bits + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
    // Background runs four bytes at a time from the right.
    int32_t k = rowBytes;
    uint32_t word = 0;
    while (k >= 4 && (std::memcpy(&word, row + k - 4, 4), word == 0xFFFFFFFFu)) k -= 4;
    while (k > 0 && row[k - 1] == 0xFF) --k;
    if (k == 0) continue;
    // Rows are scanned from the top, so the first inked row sets fromTop: with cellSize 32 and ink
    // first at row 5 it is 27.
    if (!any) *fromTop = cell.cellSize - y;
    any = true;
    // The lowest set bit of the ink is its rightmost pixel in this byte.
    const unsigned ink = static_cast<uint8_t>(~row[k - 1]);
    *right = std::max(*right, 8 * (k - 1) + 7 - __builtin_ctz(ink));
  }
}

}  // namespace

void ReleaseGlyphCell(GlyphCell* cell) {
  plat::DeleteFont(cell->font);
  plat::DeleteMonoCell(cell->bits);
  cell->font = nullptr;
  cell->bits = nullptr;
  cell->byteCount = 0;
  cell->cellSize = 0;
  // Keys of -1 match no real request and mark the cell as not made, which EnsureFontFaces looks
  // for.
  cell->keySize = cell->keyHeight = cell->keyFontHeight = cell->keyFace = cell->keyBold = -1;
}

int32_t PrepareGlyphFont(int32_t size, int32_t height, int32_t bold, int32_t fontHeight, int32_t cellSize) {
  GlyphCell& cell = g_glyphCells[g_currentTextStyle];
  const int32_t face = GetStyleFace();
  if (cell.keySize == size && cell.keyHeight == height && cell.keyFontHeight == fontHeight && cell.keyBold == bold &&
      cell.keyFace == face)
    return (cell.bits != nullptr && cell.font != nullptr) ? 0 : -1;  // a failed cell is reported once
  ReleaseGlyphCell(&cell);
  // The keys are stored before the cell and font are made, so a failure is remembered, and a
  // repeat request with the same keys returns -1 without a second report.
  cell.keySize = size;
  cell.keyHeight = height;
  cell.keyFontHeight = fontHeight;
  cell.keyBold = bold;
  cell.keyFace = face;
  cell.bits = plat::CreateMonoCell(cellSize);
  if (cell.bits == nullptr) {
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return -1;
  }
  cell.cellSize = cellSize;
  cell.byteCount = cellSize * cellSize / 8;
  cell.fontWeight = bold != 0 ? plat::FONT_WEIGHT_BOLD : plat::FONT_WEIGHT_NORMAL;
  cell.fontHeight = fontHeight;
  std::memset(cell.faceName, 0, sizeof cell.faceName);
  std::strncpy(cell.faceName, GetStyleFaceName(), FACE_NAME_SIZE - 1);
  cell.font = plat::CreateFont(cell.faceName, fontHeight, cell.fontWeight);
  if (cell.font == nullptr) {
    // The face's name and what is missing: no font at all, or the face's.
    const char* missing = plat::AnyFontInstalled() ? SysText("そのフォントのファイルを読み込めません。")
                                                   : SysText(NO_FONT_INSTALLED_TEXT);
    ReportErrorFormat(ERROR_FONT_NOT_CREATED, 1, cell.faceName, missing);
    return -1;
  }
  return 1;
}

int32_t RasterizeGlyph(const char* text, int32_t size, int32_t height, int32_t bold, uint8_t antialias, int32_t* width,
                       int32_t* heightOut) {
  *width = 0;
  *heightOut = 0;
  GlyphCell& cell = g_glyphCells[g_currentTextStyle];
  cell.glyphWidth = 0;
  cell.glyphHeight = 0;
  size = std::clamp(size, 0, MAX_TEXT_SIZE);
  if (size == 0 || text == nullptr) return 0;
  const bool smooth = antialias == 1;
  const int32_t cellSize = CellWidthTable[size];
  // Antialiased text uses a font four times the size. cellSize comes from size through
  // CellWidthTable and is not part of the cell's key.
  if (PrepareGlyphFont(size, height, bold, smooth ? 4 * size : size, cellSize) < 0) return 0;
  // A lead byte takes its trail byte too unless the trail is the terminator, so a lone lead byte
  // is drawn as one byte.
  const size_t length = (IsLeadByte(text[0]) && text[1] != '\0') ? 2 : 1;
  cell.lastChar[0] = cell.lastChar[1] = 0;
  plat::DrawCharIntoBlankCell(cell.font, text, length, cell.bits, cell.cellSize);
  cell.lastChar[0] = text[0];
  if (length == 2) cell.lastChar[1] = text[1];
  int32_t w = 0;
  int32_t h = 0;
  switch (GetStyleFacePitch()) {
    case PITCH_PROPORTIONAL: {
      int32_t right = 0;
      int32_t fromTop = 0;
      InkExtent(cell, &right, &fromTop);
      // The antialiased cell holds the glyph at four times its size.
      const int32_t scale = smooth ? 4 : 1;
      // Example: size 24 antialiased with ink ending at column 60 gives 60 / 4 + 4 = 19, within
      // the cap of 24.
      w = std::min(size, right / scale + 4);
      h = std::min(height, fromTop / scale + 4);
      break;
    }
    case PITCH_FIXED:
      // A two-byte character is the full size wide and a one-byte one half, so size 24 gives 24 or
      // 12.
      w = length == 2 ? size : size / 2;
      h = height;
      break;
    default:
      w = std::min(size, 4);
      h = std::min(height, 4);
      break;
  }
  cell.glyphWidth = w;
  cell.glyphHeight = h;
  *width = w;
  *heightOut = h;
  return 0;
}

}  // namespace vt
