#include "text/text_style.h"

#include <algorithm>
#include <cstring>

#include "common/error_codes.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "common/errors.h"
#include "script/variables.h"
#include "text/font_catalogue.h"
#include "text/glyphs.h"
#include "text/glyph_raster.h"
#include "text/message_state.h"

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
  for (int b = 0; b < 256; ++b) NibbleInkCountTable[b] = (4 - OneBits(b >> 4)) * 256 + (4 - OneBits(b & 15));
  for (int i = 0; i < 32; ++i) CoverageAlphaTable[i] = static_cast<uint8_t>(std::min(18 * i, 255));
  for (int s = 0; s <= MAX_TEXT_SIZE; ++s) CellWidthTable[s] = ((4 * s + 32) & ~31) + 32;
}

// A fresh cell for the face name of style 0; keys unset.
void EmptyCell(GlyphCell* cell) {
  *cell = {};
  cell->fontWeight = 400;
  std::strncpy(cell->faceName, GetStyleFaceName(), FACE_NAME_SIZE - 1);
  cell->keySize = cell->keyHeight = cell->keyFontHeight = cell->keyFace = cell->keyBold = -1;
}

TextStyle& Current() { return g_textStyles[g_currentTextStyle]; }

int32_t ReportFontNumber(uint8_t slot, int id, int64_t n, int32_t count) {
  if (n < 1)
    ReportScriptErrorFormat(ERROR_ARGUMENT_BELOW, 1, CommandName(slot), ArgumentName(slot, id), n, int64_t{1});
  else
    ReportScriptErrorFormat(ERROR_ARGUMENT_ABOVE_COUNT, 1, CommandName(slot), ArgumentName(slot, id), n,
                            int64_t{count});
  return -1;
}

// The value of a numeric style argument combined with its base by the
// argument's operator: set stores the value as it is; add keeps at most
// max, subtract at least 0, multiply and divide 0..max; divide by 0 and
// unknown operators keep the base.
int64_t Combine(const ArgumentEntry& a, int64_t base, int64_t max) {
  return ApplyAssignOperatorClamped(a.operatorNumber, base, a.value, 0, max);
}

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
  if (n < 0 || n >= GetFontCount()) return 0;
  Current().face = n;
  return 1;
}

int32_t SelectStyleFaceByName(const char* text) {
  if (text == nullptr) return 0;
  for (int32_t i = 0; i < g_fontCatalogue.count; ++i) {
    if (g_fontCatalogue.names[static_cast<size_t>(i)] == text) {
      Current().face = i;
      return 1;
    }
  }
  return 0;
}

int32_t GetStyleFace() { return Current().face; }
const char* GetStyleFaceName() { return GetFontFaceName(Current().face); }
uint8_t GetStyleFacePitch() {
  const int32_t face = Current().face;
  if (face < 0 || face >= g_fontCatalogue.count) return PITCH_OTHER;
  return g_fontCatalogue.pitch[static_cast<size_t>(face)];
}

int32_t CmdTextStyleSet() {
  constexpr uint8_t SLOT = SLOT_TEXT_STYLE_SET;
  if (EvaluateCommandArguments(SLOT) != 0) return -1;
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_STYLE)) {
    // Only the eight styles exist.
    if (a->value < 0) {
      ReportScriptErrorFormat(ERROR_ARGUMENT_BELOW, 1, CommandName(SLOT), ArgumentName(SLOT, STYLE_ARG_STYLE),
                              a->value, int64_t{0});
      return -1;
    }
    if (a->value >= TEXT_STYLE_COUNT) {
      ReportScriptErrorFormat(ERROR_ARGUMENT_ABOVE_COUNT, 1, CommandName(SLOT),
                              ArgumentName(SLOT, STYLE_ARG_STYLE), a->value, int64_t{TEXT_STYLE_COUNT - 1});
      return -1;
    }
    SelectTextStyle(static_cast<int32_t>(a->value));
  }
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_FONT)) {
    const int32_t count = GetFontCount();
    if (a->value < 1 || a->value > count) {
      ReportFontNumber(SLOT, STYLE_ARG_FONT, a->value, count);
      SelectTextStyle(0);
      return -1;
    }
    SetStyleFace(static_cast<int32_t>(a->value - 1));
  }
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_FACE)) SelectStyleFaceByName(a->text);
  const bool mirror = g_currentTextStyle == 0;
  TextStyle& style = Current();
  MessageState& m = g_messageState;
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_ANTIALIAS)) {
    style.antialias = static_cast<uint8_t>(a->value);
    if (mirror) m.antialias = style.antialias;
  }
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_COLOUR)) {
    style.colour = static_cast<int32_t>(Combine(*a, m.colour, 0xFFFFFF));
    if (mirror) m.colour = style.colour;
  }
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_COLOUR2)) {
    style.colour2 = static_cast<int32_t>(Combine(*a, m.colour2, 0xFFFFFF));
    if (mirror) m.colour2 = style.colour2;
  }
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_GRADIENT)) {
    style.gradient = static_cast<uint8_t>(Combine(*a, m.gradient, GRADIENT_LAST));
    if (mirror) m.gradient = style.gradient;
  }
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_ORIENTATION)) {
    style.orientation = static_cast<uint8_t>(Combine(*a, m.orientation, 8));
    if (mirror) m.orientation = style.orientation;
  }
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_TRANSPARENT)) {
    style.transparentCell = static_cast<uint8_t>(Combine(*a, m.transparentCell, 1));
    if (mirror) m.transparentCell = style.transparentCell;
  }
  // Size and height stay within the cell table, whatever the operator.
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_SIZE)) {
    style.size = static_cast<int32_t>(std::clamp<int64_t>(Combine(*a, m.size, MAX_TEXT_SIZE), 0, MAX_TEXT_SIZE));
    if (mirror) m.size = style.size;
  }
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_HEIGHT)) {
    style.height =
        static_cast<int32_t>(std::clamp<int64_t>(Combine(*a, m.height, MAX_TEXT_SIZE), 0, MAX_TEXT_SIZE));
    if (mirror) m.height = style.height;
  }
  if (const ArgumentEntry* a = GivenArgument(STYLE_ARG_BOLD)) {
    style.bold = static_cast<int32_t>(Combine(*a, m.bold, 1));
    if (mirror) m.bold = static_cast<uint8_t>(style.bold);
  }
  SelectTextStyle(0);
  return 0;
}

int32_t CmdTextStyleInfo() {
  constexpr uint8_t SLOT = SLOT_TEXT_STYLE_INFO;
  if (EvaluateCommandArguments(SLOT) != 0) return -1;
  const ArgumentEntry* out = GivenArgument(STYLE_INFO_OUTPUT);
  const MessageState& m = g_messageState;
  auto write = [&](int64_t v) {
    if (out != nullptr) WriteElementInt(out->variable, out->element, v);
    return 0;
  };
  auto flagIs1 = [](int id) {
    const ArgumentEntry* a = GivenArgument(id);
    return a != nullptr && a->value == 1;
  };
  // Byte fields read signed, as stored.
  auto signedByte = [](uint8_t b) { return int64_t{static_cast<int8_t>(b)}; };
  if (GivenArgument(STYLE_INFO_ANTIALIAS)) return write(signedByte(m.antialias));
  if (GivenArgument(STYLE_INFO_COLOUR)) return write(m.colour);
  if (GivenArgument(STYLE_INFO_COLOUR2)) return write(m.colour2);
  if (GivenArgument(STYLE_INFO_GRADIENT)) return write(signedByte(m.gradient));
  if (GivenArgument(STYLE_INFO_ORIENTATION)) return write(signedByte(m.orientation));
  if (GivenArgument(STYLE_INFO_TRANSPARENT)) return write(signedByte(m.transparentCell));
  if (GivenArgument(STYLE_INFO_SIZE)) return write(m.size);
  if (GivenArgument(STYLE_INFO_HEIGHT)) return write(m.height);
  if (GivenArgument(STYLE_INFO_BOLD)) return write(signedByte(m.bold));
  if (flagIs1(STYLE_INFO_COUNT)) return write(GetFontCount());
  if (GivenArgument(STYLE_INFO_ZERO)) return write(0);
  const bool width = GivenArgument(STYLE_INFO_WIDTH) != nullptr;
  if (width || GivenArgument(STYLE_INFO_GLYPH_HEIGHT)) {
    // Measured with style 0's face and the message window's attributes;
    // without a text there is nothing to measure.
    const ArgumentEntry* text = GivenArgument(STYLE_INFO_TEXT);
    if (text == nullptr || text->text == nullptr || text->text[0] == '\0') return write(0);
    int32_t w = 0;
    int32_t h = 0;
    SelectTextStyle(0);
    RasterizeGlyph(text->text, m.size, m.height, m.bold, m.antialias, &w, &h);
    return write(width ? w : h);
  }
  const bool name = flagIs1(STYLE_INFO_NAME);
  if (name || flagIs1(STYLE_INFO_SCRIPT)) {
    const ArgumentEntry* font = GivenArgument(STYLE_INFO_FONT);
    const int64_t n = font != nullptr ? font->value : int64_t{GetStyleFace()} + 1;
    const int32_t count = GetFontCount();
    if (n < 1 || n > count) return ReportFontNumber(SLOT, name ? STYLE_INFO_NAME : STYLE_INFO_SCRIPT, n, count);
    if (!name) return write(GetFontScriptFlag(static_cast<int32_t>(n - 1)));
    if (out != nullptr) WriteElementString(out->variable, out->element, GetFontFaceName(static_cast<int32_t>(n - 1)));
    return 0;
  }
  return write(0);
}

void ResetTextStyles() {
  for (GlyphCell& cell : g_glyphCells) ReleaseGlyphCell(&cell);
  for (TextStyle& s : g_textStyles) s = DEFAULT_STYLE;
  g_currentTextStyle = 0;
  for (GlyphCell& cell : g_glyphCells) EmptyCell(&cell);
}

}  // namespace vt
