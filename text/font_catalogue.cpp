#include "text/font_catalogue.h"

#include <cstring>

#include "platform/core/console.h"
#include "platform/text/fonts.h"
#include "text/text_style.h"

namespace vt {

FontCatalogue g_fontCatalogue = {};

namespace {

// The faces each style tries, in order (CP932).
const char* const FALLBACK_FACES[] = {
    "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e",          // ＭＳ ゴシック
    "\x95\x57\x8f\x80\x83\x53\x83\x56\x83\x62\x83\x4e",           // 標準ゴシック
    "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e",  // ＭＳ Ｐゴシック
    "\x82\x6c\x82\x72 \x96\xbe\x92\xa9",                          // ＭＳ 明朝
    "\x95\x57\x8f\x80\x96\xbe\x92\xa9",                           // 標準明朝
};

// Said once, when the faces are taken, when no face covers Japanese: the
// texts would show as empty boxes.
constexpr const char* NO_JAPANESE_FONT_LINE =
    "vantir: no Japanese font is installed, so Japanese text cannot be shown; install one, for example "
    "Debian's package fonts-ipafont-gothic.";

uint8_t PitchFlag(uint8_t pitchBits) {
  switch (pitchBits & 3) {
    case 0:
      return PITCH_PROPORTIONAL;  // default pitch
    case plat::FIXED_PITCH:
      return PITCH_FIXED;
    case plat::VARIABLE_PITCH:
      return PITCH_PROPORTIONAL;
    default:
      return PITCH_OTHER;
  }
}

}  // namespace

int32_t EnumFontFaceProc(const plat::FontFace& face) {
  FontCatalogue& c = g_fontCatalogue;
  if (!c.filling) {
    ++c.count;
    return 1;
  }
  // The list may have grown since it was counted: the counted entries only.
  if (c.count >= static_cast<int32_t>(c.names.size())) return 1;
  const size_t i = static_cast<size_t>(c.count);
  c.names[i] = face.name;
  c.notJapanese[i] = face.japanese ? 0 : 1;
  c.pitch[i] = PitchFlag(face.pitch);
  ++c.count;
  return 1;
}

void BuildFontCatalogue() {
  g_fontCatalogue = {};
  g_fontCatalogue.pending = true;
  for (TextStyle& s : g_textStyles) s.face = 0;
  SelectTextStyle(0);
  InitTextStyles();
}

void EnsureFontFaces() {
  FontCatalogue& c = g_fontCatalogue;
  if (!c.pending) return;
  // One list for both passes.
  const std::vector<plat::FontFace> faces = plat::ListFontFaces();
  c = {};
  for (const plat::FontFace& f : faces) EnumFontFaceProc(f);
  const size_t counted = static_cast<size_t>(c.count);
  c.names.assign(counted, std::string());
  c.notJapanese.assign(counted, 1);
  c.pitch.assign(counted, PITCH_PROPORTIONAL);
  c.count = 0;
  c.filling = true;
  for (const plat::FontFace& f : faces) EnumFontFaceProc(f);
  bool japanese = false;
  for (int32_t n = 0; n < c.count; ++n) japanese = japanese || c.notJapanese[static_cast<size_t>(n)] == 0;
  if (!japanese) plat::WriteErrorLine(NO_JAPANESE_FONT_LINE);
  // No face could be chosen while pending: every style still has face 0.
  const int32_t current = g_currentTextStyle;
  for (int32_t style = 0; style < TEXT_STYLE_COUNT; ++style) {
    SelectTextStyle(style);
    for (const char* name : FALLBACK_FACES)
      if (SelectStyleFaceByName(name) != 0) break;
  }
  SelectTextStyle(current);
  // The cells take style 0's face name, as InitTextStyles gives it.
  const char* name = GetFontFaceName(g_textStyles[0].face);
  for (GlyphCell& cell : g_glyphCells) {
    if (cell.keySize != -1) continue;
    std::memset(cell.faceName, 0, sizeof cell.faceName);
    std::strncpy(cell.faceName, name, FACE_NAME_SIZE - 1);
  }
}

const char* GetFontFaceName(int32_t n) {
  EnsureFontFaces();
  if (n < 0 || n >= g_fontCatalogue.count) return "";
  return g_fontCatalogue.names[static_cast<size_t>(n)].c_str();
}

uint8_t GetFontScriptFlag(int32_t n) {
  EnsureFontFaces();
  if (n < 0 || n >= g_fontCatalogue.count) return 1;
  return g_fontCatalogue.notJapanese[static_cast<size_t>(n)];
}

int32_t GetFontCount() {
  EnsureFontFaces();
  return g_fontCatalogue.count;
}

void ResetFontCatalogue() { g_fontCatalogue = {}; }

}  // namespace vt
