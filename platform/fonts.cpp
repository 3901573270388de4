/*
 * Turns CP932 face names and pixel heights into FreeType faces found through fontconfig, and draws
 * single characters as 1-bit glyphs into square mono cells. All state sits in one FontState that
 * is made once and never freed, and every entry point that changes it takes its mutex. CreateFont
 * goes from the name to MatchFace (a fontconfig match cached by name and weight), then
 * OpenFaceFile (one FT_Face per file and index), then OpenSized (one FT_Size per file, height and
 * emboldening, counted by users). DrawCharIntoCell renders through RenderGlyph, which caches
 * glyphs per sized face, and ListFontFaces builds a sorted CP932 face list once, with our aliases
 * added.
 */
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/cp932.h"
#include "platform/fonts/aliases_conf.h"
#include "platform/utf8.h"

namespace plat {
namespace {

// Rendered glyphs kept per face and size before the cache starts over.
constexpr size_t GLYPH_CACHE_BYTES = 8u << 20;
// Sized faces kept while no font uses them.
constexpr size_t IDLE_SIZED_FACES = 16;

// One character rendered in 1-bit mono.
struct Glyph {
  int32_t left;     // pixels from the pen to the bitmap's left edge
  int32_t top;      // pixels from the baseline up to the bitmap's top row
  int32_t width;    // pixels
  int32_t rows;
  int32_t pitch;    // bytes per row
  int32_t advance;  // pixels
  std::vector<uint8_t> bits;
};

// A null face records a file that failed to open, so that file is not tried again.
struct FaceFile {
  FT_Face face = nullptr;
};

// A face file at one size, emboldened or not, with the glyphs rendered so far.
struct SizedFace {
  FT_Face face = nullptr;
  FT_Size size = nullptr;
  int32_t pixelsPerEm = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  bool embolden = false;
  // Fonts that point at this size; at 0 it may be dropped by TrimSizes.
  int32_t users = 0;
  // Estimated bytes of the rendered glyphs, with a fixed overhead per entry; compared with
  // GLYPH_CACHE_BYTES.
  size_t cachedBytes = 0;
  // Keyed by the CP932 character: one byte, or the lead byte << 8 | the trail byte.
  std::unordered_map<uint16_t, Glyph> glyphs;
};

// Where a face name at a weight leads.
struct FaceMatch {
  std::string file;
  int index = 0;
  bool embolden = false;
};

struct FontState {
  std::mutex mutex;
  FcConfig* config = nullptr;
  // Set on the first attempt, so a failed fontconfig load is not retried and config then stays
  // null.
  bool configTried = false;
  FT_Library library = nullptr;
  bool faceListTaken = false;
  std::vector<FontFace> faceList;
  bool facesScripted = false;
  std::vector<FontFace> scriptedFaces;
  bool failFonts = false;
  bool failCells = false;
  std::map<std::pair<std::string, bool>, FaceMatch> matches;  // (UTF-8 name, bold)
  // (file path, face index) to the opened face.
  std::map<std::pair<std::string, int>, FaceFile> files;
  // (file, index, height in pixels, pixels per em, embolden) to the sized face.
  std::map<std::tuple<std::string, int, int32_t, int32_t, bool>, std::unique_ptr<SizedFace>> sizes;
};

FontState& State() {
  static FontState* state = new FontState();  // lives to the end of the process
  return *state;
}

// The alias pairs (name, target) of our aliases file.
std::vector<std::pair<std::string, std::string>> AliasPairs() {
  // A plain text scan, not an XML parse: in each <alias> element the first <family> is the alias
  // and the next is its target, and elements with fewer than two are skipped.
  std::vector<std::pair<std::string, std::string>> pairs;
  const std::string_view conf(detail::FONT_ALIASES_CONF);
  auto family = [&](size_t from, size_t end, size_t* after) -> std::string {
    const size_t open = conf.find("<family>", from);
    if (open == std::string_view::npos || open >= end) return {};
    // 8 and 9 are the lengths of '<family>' and '</family>', so the target search starts just
    // after the name.
    const size_t start = open + 8;
    const size_t close = conf.find("</family>", start);
    // A '</family>' past the element's end means this alias has no such family.
    if (close == std::string_view::npos || close > end) return {};
    *after = close + 9;
    return std::string(conf.substr(start, close - start));
  };
  size_t pos = 0;
  while ((pos = conf.find("<alias", pos)) != std::string_view::npos) {
    size_t end = conf.find("</alias>", pos);
    if (end == std::string_view::npos) break;
    size_t after = pos;
    const std::string name = family(pos, end, &after);
    const std::string target = family(after, end, &after);
    if (!name.empty() && !target.empty()) pairs.emplace_back(name, target);
    // The next search starts at the element's end, so a malformed alias is not read twice.
    pos = end;
  }
  return pairs;
}

// Our fontconfig set-up: the one fontconfig's own rules find (FONTCONFIG_FILE
// included) with our aliases added. The state's mutex is held.
FcConfig* Config(FontState& s) {
  if (!s.configTried) {
    s.configTried = true;
    // FcInitLoadConfigAndFonts reads the usual configuration and font list; our alias file is then
    // parsed into it, with complaints turned on.
    s.config = FcInitLoadConfigAndFonts();
    if (s.config != nullptr)
      FcConfigParseAndLoadFromMemory(s.config, reinterpret_cast<const FcChar8*>(detail::FONT_ALIASES_CONF), FcTrue);
  }
  return s.config;
}

uint8_t PitchOf(FcPattern* pattern) {
  int spacing = FC_PROPORTIONAL;
  // A face that states no spacing counts as proportional.
  if (FcPatternGetInteger(pattern, FC_SPACING, 0, &spacing) != FcResultMatch) return VARIABLE_PITCH;
  return (spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL) ? FIXED_PITCH : VARIABLE_PITCH;
}

bool Covers(FcPattern* pattern, const char* lang) {
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(pattern, FC_LANG, 0, &langs) != FcResultMatch || langs == nullptr) return false;
  // Any answer other than a different language counts, so a face whose territory differs still
  // covers the language.
  return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) != FcLangDifferentLang;
}

struct ListedFamily {
  std::string name;  // CP932
  bool japanese;
  bool western;
  uint8_t pitch;
};

void AddEntries(const ListedFamily& f, std::vector<FontFace>* out) {
  // A face covering both languages gives two entries; one covering neither is listed as
  // non-Japanese so that it is not lost.
  if (f.japanese) out->push_back({f.name, true, f.pitch});
  if (f.western || !f.japanese) out->push_back({f.name, false, f.pitch});
}

std::vector<FontFace> TakeFaceList(FontState& s) {
  std::vector<FontFace> faces;
  FcConfig* config = Config(s);
  if (config == nullptr) return faces;
  // The empty pattern lists every installed face, asking only for family names, their languages,
  // language coverage and spacing.
  FcPattern* all = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_LANG, FC_SPACING, nullptr);
  FcFontSet* set = FcFontList(config, all, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);
  // Every family name of a face (any language) leads to its entry, so that
  // aliases can find their targets by the name they use.
  std::map<std::string, ListedFamily> byAnyName;
  std::vector<ListedFamily> listed;
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcChar8* first = nullptr;
    // The first family name is used unless a name is tagged 'ja'; then the last such name is
    // chosen.
    if (FcPatternGetString(p, FC_FAMILY, 0, &first) != FcResultMatch || first == nullptr) continue;
    std::string chosen = reinterpret_cast<const char*>(first);
    std::vector<std::string> names;
    FcChar8* value = nullptr;
    for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &value) == FcResultMatch; ++k) {
      names.emplace_back(reinterpret_cast<const char*>(value));
      FcChar8* lang = nullptr;
      if (FcPatternGetString(p, FC_FAMILYLANG, k, &lang) == FcResultMatch && lang != nullptr &&
          std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0)
        chosen = names.back();
    }
    ListedFamily f;
    // Faces whose chosen name has no exact CP932 form are left out, since callers name faces in
    // CP932.
    if (!Utf8ToCp932Exact(chosen, &f.name) || f.name.empty()) continue;  // no CP932 name
    f.japanese = Covers(p, "ja");
    f.western = Covers(p, "en");
    f.pitch = PitchOf(p);
    // emplace keeps the first face listed for a name, so a later face sharing the name does not
    // replace it.
    for (const std::string& n : names) byAnyName.emplace(n, f);
    listed.push_back(f);
  }
  if (set != nullptr) FcFontSetDestroy(set);
  for (const ListedFamily& f : listed) AddEntries(f, &faces);
  // An alias is listed under its own name with its target's languages and pitch; an alias whose
  // target is not installed, or whose name has no CP932 form, is skipped.
  for (const auto& [alias, target] : AliasPairs()) {
    auto it = byAnyName.find(target);
    if (it == byAnyName.end()) continue;
    ListedFamily f = it->second;
    if (!Utf8ToCp932Exact(alias, &f.name)) continue;
    AddEntries(f, &faces);
  }
  // Sorted by CP932 name bytes with the Japanese entry first, then entries with the same name and
  // language are collapsed, so an alias named like a real face adds no second entry.
  std::sort(faces.begin(), faces.end(), [](const FontFace& a, const FontFace& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.japanese > b.japanese;
  });
  faces.erase(std::unique(faces.begin(), faces.end(),
                          [](const FontFace& a, const FontFace& b) {
                            return a.name == b.name && a.japanese == b.japanese;
                          }),
              faces.end());
  return faces;
}

// The face file for a name at a weight, through fontconfig's matching.
const FaceMatch& MatchFace(FontState& s, const std::string& nameUtf8, bool bold) {
  // Cached under the UTF-8 name and boldness, failed matches (empty file) included, so fontconfig
  // runs once per pair.
  const auto key = std::make_pair(nameUtf8, bold);
  auto it = s.matches.find(key);
  if (it != s.matches.end()) return it->second;
  FaceMatch m;
  // Without a fontconfig set-up the empty match is cached and CreateFont fails.
  if (FcConfig* config = Config(s)) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(nameUtf8.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // Outline faces are asked for, since glyphs are loaded from outlines with FT_LOAD_NO_BITMAP.
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Substitution applies the configuration's rules, our aliases among them, before FcFontMatch
    // picks the closest installed face, which it does even for a family that is not installed.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
        m.file = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(match, FC_INDEX, 0, &m.index);
      int weight = FC_WEIGHT_REGULAR;
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      // Bold is synthesised only when bold was asked for and the matched face is lighter than
      // demibold, as when a family has no bold face.
      m.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  // std::map references stay valid as entries are added, so callers may keep the returned
  // reference.
  return s.matches.emplace(key, m).first->second;
}

FT_Face OpenFaceFile(FontState& s, const std::string& file, int index) {
  const auto key = std::make_pair(file, index);
  auto it = s.files.find(key);
  if (it != s.files.end()) return it->second.face;
  // FreeType is set up on first use; a failed set-up leaves the library null, so the next call
  // tries again.
  if (s.library == nullptr && FT_Init_FreeType(&s.library) != 0) {
    s.library = nullptr;
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(s.library, file.c_str(), index, &face) != 0) face = nullptr;
  // A failed open is stored as a null face, so that file is not opened again.
  s.files[key].face = face;
  return face;
}

// The Windows line height of a face in font units: usWinAscent and
// usWinDescent, else the horizontal header's ascender and descender.
void WinMetrics(FT_Face face, int32_t* winAscent, int32_t* winDescent) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The OS/2 win metrics are used when their sum is positive; otherwise the face's ascender and
  // descender are.
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    *winAscent = os2->usWinAscent;
    *winDescent = os2->usWinDescent;
  } else {
    *winAscent = face->ascender;
    *winDescent = -face->descender;
  }
  // A face with no usable metrics falls back to one em above the baseline and none below.
  if (*winAscent + *winDescent <= 0) {
    *winAscent = face->units_per_EM;
    *winDescent = 0;
  }
}

// Drops sized faces that no font uses, beyond a few kept for reuse.
void TrimSizes(FontState& s) {
  size_t idle = 0;
  // Counts the unused sized faces; beyond IDLE_SIZED_FACES (16) idle ones, the first in key order
  // are dropped until 16 remain.
  for (const auto& [key, sized] : s.sizes) idle += sized->users == 0 ? 1 : 0;
  for (auto it = s.sizes.begin(); it != s.sizes.end() && idle > IDLE_SIZED_FACES;) {
    if (it->second->users == 0) {
      // Only the size object is freed; the FT_Face stays in files for reuse.
      FT_Done_Size(it->second->size);
      it = s.sizes.erase(it);
      --idle;
    } else {
      ++it;
    }
  }
}

SizedFace* OpenSized(FontState& s, const FaceMatch& m, int32_t heightPx) {
  FT_Face face = OpenFaceFile(s, m.file, m.index);
  if (face == nullptr || face->units_per_EM == 0) return nullptr;
  int32_t winAscent = 0;
  int32_t winDescent = 0;
  WinMetrics(face, &winAscent, &winDescent);
  const int64_t line = int64_t{winAscent} + winDescent;
  const int32_t ppem =
      std::max<int32_t>(1, static_cast<int32_t>((int64_t{heightPx} * face->units_per_EM + line / 2) / line));
  const auto key = std::make_tuple(m.file, m.index, heightPx, ppem, m.embolden);
  auto it = s.sizes.find(key);
  if (it != s.sizes.end()) return it->second.get();
  auto sized = std::make_unique<SizedFace>();
  sized->face = face;
  // Each sized face has its own FT_Size on the shared FT_Face, so fonts of different sizes share
  // one open file.
  if (FT_New_Size(face, &sized->size) != 0) return nullptr;
  // The new size must be active for FT_Set_Pixel_Sizes to apply to it.
  FT_Activate_Size(sized->size);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
    FT_Done_Size(sized->size);
    return nullptr;
  }
  sized->pixelsPerEm = ppem;
  // ascent is the rounded share of heightPx above the baseline: with the numbers above, (1854 * 16
  // + 1144) / 2288 = 13, so descent is 3.
  sized->ascent = static_cast<int32_t>((int64_t{winAscent} * heightPx + line / 2) / line);
  sized->descent = heightPx - sized->ascent;
  sized->embolden = m.embolden;
  SizedFace* result = sized.get();
  s.sizes.emplace(key, std::move(sized));
  return result;
}

// The CP932 character as a code point; 0 when the bytes name none.
char32_t CodePoint(const char* cp932, size_t length) {
  const std::string utf8 = Cp932ToUtf8(std::string_view(cp932, length));
  char32_t c = 0;
  // A sequence that converts to nothing or to no readable code point gives 0, which caches an
  // empty glyph with advance 0.
  if (utf8.empty() || Utf8SequenceAt(utf8, 0, &c) == 0) return 0;
  return c;
}

const Glyph& RenderGlyph(SizedFace& sized, uint16_t key, const char* cp932, size_t length) {
  auto it = sized.glyphs.find(key);
  if (it != sized.glyphs.end()) return it->second;
  // Past 8 MiB the face's whole cache is dropped and rendering starts over, rather than evicting
  // single glyphs.
  if (sized.cachedBytes > GLYPH_CACHE_BYTES) {
    sized.glyphs.clear();
    sized.cachedBytes = 0;
  }
  Glyph g{};
  const char32_t c = CodePoint(cp932, length);
  FT_Face face = sized.face;
  // Sized faces share one FT_Face, so this one's size is made active before loading.
  FT_Activate_Size(sized.size);
  // Glyphs are loaded from outlines with mono hinting; a character missing from the face gets
  // glyph index 0, the face's missing-glyph shape.
  if (c != 0 && FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) == 0) {
    FT_GlyphSlot slot = face->glyph;
    FT_Pos extra = 0;
    if (sized.embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // A synthesised bold: the strokes grow by a 24th of the em, sideways.
      extra = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
      FT_Outline_EmboldenXY(&slot->outline, extra, 0);
    }
    // The advance is rounded from 26.6 to whole pixels after adding the bolding: (640 + 64 + 32)
    // >> 6 gives 11.
    g.advance = static_cast<int32_t>((slot->advance.x + extra + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      const FT_Bitmap& bm = slot->bitmap;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = static_cast<int32_t>(bm.width);
      g.rows = static_cast<int32_t>(bm.rows);
      // Rows are repacked at their smallest width, ceil(width / 8) bytes, dropping FreeType's
      // padding: width 13 gives pitch 2.
      g.pitch = (g.width + 7) / 8;
      g.bits.resize(static_cast<size_t>(g.pitch) * static_cast<size_t>(g.rows));
      for (int32_t r = 0; r < g.rows; ++r) {
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
        // With a negative pitch the rows are read from the end, at rows - 1 - r, so that bits
        // always runs from the top row down.
        if (bm.pitch < 0) src = bm.buffer + static_cast<ptrdiff_t>(g.rows - 1 - r) * -bm.pitch;
        std::memcpy(&g.bits[static_cast<size_t>(r) * g.pitch], src, static_cast<size_t>(g.pitch));
      }
    }
  }
  // Every glyph, even an empty one, is cached and counted with a fixed overhead beside its bits.
  sized.cachedBytes += g.bits.size() + sizeof(Glyph) + 16;
  return sized.glyphs.emplace(key, std::move(g)).first->second;
}

}  // namespace

// A font is a counted reference to a shared sized face, which stays in sizes while users is above
// 0.
struct Font {
  SizedFace* sized;
};

const std::vector<FontFace>& ListFontFaces() {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Scripted faces stand in for the real list until ResetFonts, without touching the cached list.
  if (s.facesScripted) return s.scriptedFaces;
  // The real list is built once per process, so faces installed later are not listed.
  if (!s.faceListTaken) {
    s.faceList = TakeFaceList(s);
    s.faceListTaken = true;
  }
  return s.faceList;
}

Font* CreateFont(const char* faceCp932, int32_t heightPx, int32_t weight) {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.failFonts) return nullptr;
  const std::string name = Cp932ToUtf8(faceCp932 != nullptr ? faceCp932 : "");
  // Weights at or above FONT_WEIGHT_BOLD ask for bold, and anything below asks for regular.
  const FaceMatch& m = MatchFace(s, name, weight >= FONT_WEIGHT_BOLD);
  if (m.file.empty()) return nullptr;
  // Heights of zero or below are raised to 1 pixel.
  SizedFace* sized = OpenSized(s, m, std::max<int32_t>(1, heightPx));
  if (sized == nullptr) return nullptr;
  // With nothrow, an allocation failure returns null like the other failures, and the sized face
  // is left for TrimSizes.
  auto* font = new (std::nothrow) Font{sized};
  if (font == nullptr) return nullptr;
  // users goes up before TrimSizes, so the new font's face is never among those dropped.
  ++sized->users;
  TrimSizes(s);
  return font;
}

void DeleteFont(Font* font) {
  if (font == nullptr) return;
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The sized face is not freed here; TrimSizes frees it only once more than 16 faces are idle.
  --font->sized->users;
  delete font;
  TrimSizes(s);
}

FontMetrics GetFontMetrics(const Font* font) {
  // Reads without the mutex; these fields are set once, when the sized face is made.
  if (font == nullptr) return {0, 0, 0};
  return {font->sized->ascent, font->sized->descent, font->sized->pixelsPerEm};
}

int32_t DrawCharIntoCell(Font* font, const char* cp932, size_t length, uint8_t* bits, int32_t side) {
  // Only one- or two-byte CP932 characters are drawn; anything else, or a null font, gives advance
  // 0.
  if (font == nullptr || cp932 == nullptr || length == 0 || length > 2) return 0;
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  const uint8_t b0 = static_cast<uint8_t>(cp932[0]);
  // Two bytes join into one key, so 0x82,0xA0 gives 0x82A0; a single byte is its own key.
  const uint16_t key = length == 2 ? static_cast<uint16_t>(b0 << 8 | static_cast<uint8_t>(cp932[1])) : b0;
  const Glyph& g = RenderGlyph(*font->sized, key, cp932, length);
  // Null bits or a side of zero or less only measure: the glyph is still rendered and cached, and
  // its advance returned.
  if (bits == nullptr || side <= 0) return g.advance;
  // The cell is side rows of side / 8 bytes each.
  const int32_t rowBytes = side / 8;
  // Rows are placed so the baseline sits ascent rows below the cell's top; rows outside the cell
  // are skipped.
  const int32_t top = font->sized->ascent - g.top;
  for (int32_t r = 0; r < g.rows; ++r) {
    const int32_t y = top + r;
    if (y < 0 || y >= side) continue;
    uint8_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
    const uint8_t* src = g.bits.data() + static_cast<size_t>(r) * static_cast<size_t>(g.pitch);
    for (int32_t k = 0; k < g.pitch; ++k) {
      if (src[k] == 0) continue;
      // The byte's eight pixels start at column x0; they fall into cell bytes
      // x0 >> 3 and the one after it.
      const int32_t x0 = g.left + 8 * k;
      const int32_t byte = x0 >> 3;
      const int32_t shift = x0 & 7;
      // Glyph bits clear the matching cell bits: with x0 = 13 (byte 1, shift 5) a byte 0xFF
      // becomes 0xFF00 >> 5 = 0x07F8, clearing the low 3 bits of byte 1 and the top 5 of byte 2.
      const uint32_t wide = (static_cast<uint32_t>(src[k]) << 8) >> shift;
      // Bytes left or right of the row are skipped, so the glyph is clipped at the cell's sides.
      if (byte >= 0 && byte < rowBytes) row[byte] &= static_cast<uint8_t>(~(wide >> 8));
      if (byte + 1 >= 0 && byte + 1 < rowBytes) row[byte + 1] &= static_cast<uint8_t>(~wide);
    }
  }
  return g.advance;
}

void ForgetRenderedGlyphs() {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Sized faces stay open; only their rendered glyphs go, and each is drawn afresh on its next
  // use.
  for (auto& [key, sized] : s.sizes) {
    sized->glyphs.clear();
    sized->cachedBytes = 0;
  }
}

uint8_t* CreateMonoCell(int32_t side) {
  FontState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // The scripted failure is read under the lock; the allocation itself needs no shared state.
    if (s.failCells) return nullptr;
  }
  if (side <= 0) return nullptr;
  // side * side bits packed 8 to a byte: side 16 gives 32 zero bytes, while side 2 gives 0, which
  // is raised to 1 so that a block is still allocated.
  const size_t bytes = static_cast<size_t>(side) * static_cast<size_t>(side) / 8;
  return static_cast<uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
}

void DeleteMonoCell(uint8_t* bits) { std::free(bits); }

std::string FindFontFile(const char* patternUtf8) {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string file;
  FcConfig* config = Config(s);
  if (config == nullptr || patternUtf8 == nullptr) return file;
  // The pattern is fontconfig's text form of a family with properties; one that cannot be parsed
  // gives an empty path.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(patternUtf8));
  if (pattern == nullptr) return file;
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // Like MatchFace, but not cached and returning only the best match's file path, which is empty
  // when there is no match.
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

void ScriptFontFailures(bool failFonts, bool failCells) {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // failFonts makes CreateFont return null, and failCells makes CreateMonoCell return null.
  s.failFonts = failFonts;
  s.failCells = failCells;
}

void ScriptFontFaces(const std::vector<FontFace>& faces) {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.facesScripted = true;
  s.scriptedFaces = faces;
}

void ResetFonts() {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Only scripted behaviour is cleared; cached matches, faces, sizes and the real face list stay.
  s.failFonts = false;
  s.failCells = false;
  s.facesScripted = false;
  s.scriptedFaces.clear();
}

}  // namespace plat
