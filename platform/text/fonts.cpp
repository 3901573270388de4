#include "platform/text/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/system/host_system.h"
#include "platform/text/cp932.h"
#include "platform/text/utf8.h"

namespace plat {
namespace {

// Rendered glyphs kept per face and size before the cache starts over.
constexpr size_t GLYPH_CACHE_BYTES = 8u << 20;
// Sized faces kept while no font uses them.
constexpr size_t IDLE_SIZED_FACES = 16;

// One character rendered in 1-bit mono, its rows kept shifted to whole
// bytes of a cell whose column 0 is the pen: bit 7 of a row's first byte is
// column 8 * byteLeft, so a row is laid into a cell byte by byte.
struct Glyph {
  int32_t byteLeft;  // the cell byte, counted from the pen, of each row's first byte
  int32_t top;       // pixels from the baseline up to the bitmap's top row
  int32_t rows;
  int32_t pitch;    // bytes per row
  int32_t advance;  // pixels
  std::vector<uint8_t> bits;
};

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
  std::string family;  // UTF-8: where its missing characters are looked for
  bool bold = false;   // the weight asked for
  int32_t users = 0;
  size_t cachedBytes = 0;
  std::unordered_map<uint16_t, Glyph> glyphs;
};

// Where a face name at a weight leads.
struct FaceMatch {
  std::string file;
  int index = 0;
  bool embolden = false;
  std::string family;     // UTF-8: the face's first family name
  bool japanese = false;  // the face covers Japanese
  bool western = false;   // the face covers English
};

// The Windows face names games ask for. fontconfig matches each with the
// families of its kind first (the IPA face, which keeps the Windows
// advances, then other common Japanese faces), then with any face that
// covers Japanese, its generic family ranking those. The pitch is the
// Windows face's own, whatever face serves it.
struct WindowsFace {
  const char* name;  // UTF-8
  const char* const* preferred;
  const char* generic;
  uint8_t pitch;
};

constexpr const char* FIXED_GOTHIC[] = {"IPAGothic", "VL Gothic", "Noto Sans Mono CJK JP", "TakaoGothic", nullptr};
constexpr const char* GOTHIC[] = {"IPAPGothic", "VL PGothic", "Noto Sans CJK JP", "TakaoPGothic", nullptr};
constexpr const char* FIXED_MINCHO[] = {"IPAMincho", "Noto Serif CJK JP", "TakaoMincho", nullptr};
constexpr const char* MINCHO[] = {"IPAPMincho", "Noto Serif CJK JP", "TakaoPMincho", nullptr};

constexpr WindowsFace WINDOWS_FACES[] = {
    {"ＭＳ ゴシック", FIXED_GOTHIC, "monospace", FIXED_PITCH},
    {"MS Gothic", FIXED_GOTHIC, "monospace", FIXED_PITCH},
    {"標準ゴシック", FIXED_GOTHIC, "monospace", FIXED_PITCH},
    {"ＭＳ Ｐゴシック", GOTHIC, "sans-serif", VARIABLE_PITCH},
    {"MS PGothic", GOTHIC, "sans-serif", VARIABLE_PITCH},
    {"ＭＳ ＵＩ Ｇｏｔｈｉｃ", GOTHIC, "sans-serif", VARIABLE_PITCH},
    {"MS UI Gothic", GOTHIC, "sans-serif", VARIABLE_PITCH},
    {"ＭＳ 明朝", FIXED_MINCHO, "serif", FIXED_PITCH},
    {"MS Mincho", FIXED_MINCHO, "serif", FIXED_PITCH},
    {"標準明朝", FIXED_MINCHO, "serif", FIXED_PITCH},
    {"ＭＳ Ｐ明朝", MINCHO, "serif", VARIABLE_PITCH},
    {"MS PMincho", MINCHO, "serif", VARIABLE_PITCH},
};

const WindowsFace* FindWindowsFace(const std::string& nameUtf8) {
  for (const WindowsFace& f : WINDOWS_FACES)
    if (nameUtf8 == f.name) return &f;
  return nullptr;
}

// The Windows face names as fontconfig aliases: each name is matched as
// the families of its kind, in order, with the name's own binding.
std::string WindowsFaceAliases() {
  std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
  for (const WindowsFace& f : WINDOWS_FACES) {
    xml += "<alias binding=\"same\"><family>";
    xml += f.name;
    xml += "</family><prefer>";
    for (const char* const* p = f.preferred; *p != nullptr; ++p) {
      xml += "<family>";
      xml += *p;
      xml += "</family>";
    }
    xml += "</prefer></alias>\n";
  }
  xml += "</fontconfig>\n";
  return xml;
}

// Orders key tuples whose names are std::string in the map and
// std::string_view in a look-up: both sides compare as views, so a look-up
// copies no name.
template <typename T>
auto AsView(const T& value) {
  if constexpr (std::is_same_v<T, std::string>)
    return std::string_view(value);
  else
    return value;
}
template <typename Tuple>
auto AsViews(const Tuple& key) {
  return std::apply([](const auto&... parts) { return std::make_tuple(AsView(parts)...); }, key);
}
struct KeyLess {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return AsViews(a) < AsViews(b);
  }
};

// Sized faces and face files of a set-up given up by UseFontConfigFile,
// kept because fonts made from them may still be deleted.
// Face files by (file, index), and sized faces by (file, index, height,
// pixels per em, emboldened); looked up without copying the file's name.
using FaceFiles = std::map<std::tuple<std::string, int>, FaceFile, KeyLess>;
using SizedFaces = std::map<std::tuple<std::string, int, int32_t, int32_t, bool>, std::unique_ptr<SizedFace>, KeyLess>;

struct Retired {
  FaceFiles files;
  SizedFaces sizes;
};

struct FontState {
  std::mutex mutex;
  std::string configFile;  // set by UseFontConfigFile; empty: fontconfig's own rules
  FcConfig* config = nullptr;
  bool configTried = false;
  FT_Library library = nullptr;
  bool faceListTaken = false;
  std::vector<FontFace> faceList;
  bool facesScripted = false;
  std::vector<FontFace> scriptedFaces;
  bool failFonts = false;
  bool failCells = false;
  std::map<std::pair<std::string, bool>, FaceMatch> matches;               // (UTF-8 name, bold)
  std::map<std::tuple<std::string, bool, char32_t>, FaceMatch> fallbacks;  // (family, bold, character)
  // The entries of matches by (CP932 name, bold): a font is made without
  // converting its face's name again.
  std::map<std::tuple<std::string, bool>, const FaceMatch*, KeyLess> matchesByCp932;
  FaceFiles files;
  SizedFaces sizes;
  std::vector<std::unique_ptr<Retired>> retired;
};

FontState& State() {
  static FontState* state = new FontState();  // lives to the end of the process
  return *state;
}

// The system's set-up as FcInitLoadConfigAndFonts builds it, without the
// pass that also reads every file of the folder of available rules (some
// fifty on Debian) to describe them to configuration tools, which costs
// several milliseconds at start and changes no match. Where the rules do
// not load or name no cache folder, fontconfig's own start takes over with
// its fallback and warnings.
FcConfig* LoadSystemConfig() {
  FcConfig* config = FcConfigCreate();
  if (config != nullptr && FcConfigParseAndLoad(config, nullptr, FcTrue)) {
    FcStrList* caches = FcConfigGetCacheDirs(config);
    const bool cached = caches != nullptr && FcStrListNext(caches) != nullptr;
    if (caches != nullptr) FcStrListDone(caches);
    if (cached && FcConfigBuildFonts(config)) return config;
  }
  if (config != nullptr) FcConfigDestroy(config);
  return FcInitLoadConfigAndFonts();
}

// Our fontconfig set-up: the one fontconfig's own rules find (FONTCONFIG_FILE
// included), or the file a test chose, with the Windows face names added.
// The state's mutex is held.
FcConfig* Config(FontState& s) {
  if (!s.configTried) {
    s.configTried = true;
    if (s.configFile.empty()) {
      s.config = LoadSystemConfig();
    } else {
      s.config = FcConfigCreate();
      if (s.config != nullptr &&
          (!FcConfigParseAndLoad(s.config, reinterpret_cast<const FcChar8*>(s.configFile.c_str()), FcTrue) ||
           !FcConfigBuildFonts(s.config))) {
        FcConfigDestroy(s.config);
        s.config = nullptr;
      }
    }
    if (s.config != nullptr) {
      const std::string aliases = WindowsFaceAliases();
      FcConfigParseAndLoadFromMemory(s.config, reinterpret_cast<const FcChar8*>(aliases.c_str()), FcTrue);
    }
  }
  return s.config;
}

uint8_t PitchOf(FcPattern* pattern) {
  int spacing = FC_PROPORTIONAL;
  if (FcPatternGetInteger(pattern, FC_SPACING, 0, &spacing) != FcResultMatch) return VARIABLE_PITCH;
  return (spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL) ? FIXED_PITCH : VARIABLE_PITCH;
}

bool Covers(FcPattern* pattern, const char* lang) {
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(pattern, FC_LANG, 0, &langs) != FcResultMatch || langs == nullptr) return false;
  return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) != FcLangDifferentLang;
}

// The face fontconfig matches to a pattern, in our set-up: its file, its
// index, its family and what it covers. Bold asks for a bold face and
// emboldens the regular one where there is none. The pattern is used up.
FaceMatch MatchPattern(FcConfig* config, FcPattern* pattern, bool bold, char32_t needed) {
  FaceMatch m;
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcCharSet* chars = nullptr;
    const bool has = needed == 0 || (FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
                                     FcCharSetHasChar(chars, needed));
    FcChar8* file = nullptr;
    if (has && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
      m.file = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(match, FC_INDEX, 0, &m.index);
      int weight = FC_WEIGHT_REGULAR;
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      m.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
      FcChar8* family = nullptr;
      if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
        m.family = reinterpret_cast<const char*>(family);
      m.japanese = Covers(match, "ja");
      m.western = Covers(match, "en");
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return m;
}

// A pattern of a family, with the Japanese language when asked: then any
// face covering Japanese serves where no face of the family is installed
// (the texts are Japanese).
FcPattern* FamilyPattern(const std::string& familyUtf8, bool japanese) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
  if (japanese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  return pattern;
}

// The face for a name at a weight: a Windows face name leads to the
// families of its kind, any name that is not installed to a face that
// covers Japanese (as Windows substitutes too), else, with no such face
// installed, to fontconfig's plain choice for the name.
const FaceMatch& MatchFace(FontState& s, const std::string& nameUtf8, bool bold) {
  const auto key = std::make_pair(nameUtf8, bold);
  auto it = s.matches.find(key);
  if (it != s.matches.end()) return it->second;
  FaceMatch m;
  if (FcConfig* config = Config(s)) {
    for (bool japanese : {true, false}) {
      FcPattern* pattern = FamilyPattern(nameUtf8, japanese);
      if (const WindowsFace* w = FindWindowsFace(nameUtf8)) {
        FcValue generic{};
        generic.type = FcTypeString;
        generic.u.s = reinterpret_cast<const FcChar8*>(w->generic);
        FcPatternAddWeak(pattern, FC_FAMILY, generic, FcTrue);
      }
      m = MatchPattern(config, pattern, bold, 0);
      if (m.japanese) break;
    }
  }
  return s.matches.emplace(key, m).first->second;
}

// The face that serves character c where the faces of family lack it:
// fontconfig's next choice that has it. No file when none has it.
const FaceMatch& MatchFallback(FontState& s, const std::string& familyUtf8, bool bold, char32_t c) {
  const auto key = std::make_tuple(familyUtf8, bold, c);
  auto it = s.fallbacks.find(key);
  if (it != s.fallbacks.end()) return it->second;
  FaceMatch m;
  if (FcConfig* config = Config(s)) {
    FcPattern* pattern = FamilyPattern(familyUtf8, true);
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcCharSetDestroy(chars);
    m = MatchPattern(config, pattern, bold, c);
  }
  return s.fallbacks.emplace(key, m).first->second;
}

struct ListedFamily {
  std::string name;  // CP932
  bool japanese;
  bool western;
  uint8_t pitch;
};

void AddEntries(const ListedFamily& f, std::vector<FontFace>* out) {
  if (f.japanese) out->push_back({f.name, true, f.pitch});
  if (f.western || !f.japanese) out->push_back({f.name, false, f.pitch});
}

std::vector<FontFace> TakeFaceList(FontState& s) {
  std::vector<FontFace> faces;
  FcConfig* config = Config(s);
  if (config == nullptr) return faces;
  FcPattern* all = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_LANG, FC_SPACING, nullptr);
  FcFontSet* set = FcFontList(config, all, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcChar8* first = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, 0, &first) != FcResultMatch || first == nullptr) continue;
    // The Japanese name where the face has one.
    std::string chosen = reinterpret_cast<const char*>(first);
    FcChar8* value = nullptr;
    for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &value) == FcResultMatch; ++k) {
      FcChar8* lang = nullptr;
      if (FcPatternGetString(p, FC_FAMILYLANG, k, &lang) == FcResultMatch && lang != nullptr &&
          std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0)
        chosen = reinterpret_cast<const char*>(value);
    }
    ListedFamily f;
    if (!Utf8ToCp932Exact(chosen, &f.name) || f.name.empty()) continue;  // no CP932 name
    f.japanese = Covers(p, "ja");
    f.western = Covers(p, "en");
    f.pitch = PitchOf(p);
    AddEntries(f, &faces);
  }
  if (set != nullptr) FcFontSetDestroy(set);
  // A Windows face name is installed when a face covering Japanese serves
  // it; it covers what that face covers, with its own pitch.
  for (const WindowsFace& w : WINDOWS_FACES) {
    const FaceMatch& m = MatchFace(s, w.name, false);
    if (m.file.empty() || !m.japanese) continue;
    ListedFamily f{{}, true, m.western, w.pitch};
    if (Utf8ToCp932Exact(w.name, &f.name)) AddEntries(f, &faces);
  }
  std::sort(faces.begin(), faces.end(), [](const FontFace& a, const FontFace& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.japanese > b.japanese;
  });
  faces.erase(
      std::unique(faces.begin(), faces.end(),
                  [](const FontFace& a, const FontFace& b) { return a.name == b.name && a.japanese == b.japanese; }),
      faces.end());
  return faces;
}

FT_Face OpenFaceFile(FontState& s, const std::string& file, int index) {
  auto it = s.files.find(std::forward_as_tuple(file, index));
  if (it != s.files.end()) return it->second.face;
  if (s.library == nullptr && FT_Init_FreeType(&s.library) != 0) {
    s.library = nullptr;
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(s.library, file.c_str(), index, &face) != 0) face = nullptr;
  s.files[std::make_tuple(file, index)].face = face;
  return face;
}

// The Windows line height of a face in font units: usWinAscent and
// usWinDescent, else the horizontal header's ascender and descender.
void WinMetrics(FT_Face face, int32_t* winAscent, int32_t* winDescent) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    *winAscent = os2->usWinAscent;
    *winDescent = os2->usWinDescent;
  } else {
    *winAscent = face->ascender;
    *winDescent = -face->descender;
  }
  if (*winAscent + *winDescent <= 0) {
    *winAscent = face->units_per_EM;
    *winDescent = 0;
  }
}

// Drops sized faces that no font uses, beyond a few kept for reuse.
void TrimSizes(FontState& s) {
  size_t idle = 0;
  for (const auto& [key, sized] : s.sizes) idle += sized->users == 0 ? 1 : 0;
  for (auto it = s.sizes.begin(); it != s.sizes.end() && idle > IDLE_SIZED_FACES;) {
    if (it->second->users == 0) {
      FT_Done_Size(it->second->size);
      it = s.sizes.erase(it);
      --idle;
    } else {
      ++it;
    }
  }
}

SizedFace* OpenSized(FontState& s, const FaceMatch& m, bool bold, int32_t heightPx) {
  FT_Face face = OpenFaceFile(s, m.file, m.index);
  if (face == nullptr || face->units_per_EM == 0) return nullptr;
  int32_t winAscent = 0;
  int32_t winDescent = 0;
  WinMetrics(face, &winAscent, &winDescent);
  const int64_t line = int64_t{winAscent} + winDescent;
  const int32_t ppem =
      std::max<int32_t>(1, static_cast<int32_t>((int64_t{heightPx} * face->units_per_EM + line / 2) / line));
  auto it = s.sizes.find(std::forward_as_tuple(m.file, m.index, heightPx, ppem, m.embolden));
  if (it != s.sizes.end()) return it->second.get();
  auto sized = std::make_unique<SizedFace>();
  sized->face = face;
  if (FT_New_Size(face, &sized->size) != 0) return nullptr;
  FT_Activate_Size(sized->size);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
    FT_Done_Size(sized->size);
    return nullptr;
  }
  sized->pixelsPerEm = ppem;
  sized->ascent = static_cast<int32_t>((int64_t{winAscent} * heightPx + line / 2) / line);
  sized->descent = heightPx - sized->ascent;
  sized->embolden = m.embolden;
  sized->family = m.family;
  sized->bold = bold;
  SizedFace* result = sized.get();
  s.sizes.emplace(std::make_tuple(m.file, m.index, heightPx, ppem, m.embolden), std::move(sized));
  return result;
}

// The CP932 character as a code point; 0 when the bytes name none.
char32_t CodePoint(const char* cp932, size_t length) {
  const std::string utf8 = Cp932ToUtf8(std::string_view(cp932, length));
  char32_t c = 0;
  if (utf8.empty() || Utf8SequenceAt(utf8, 0, &c) == 0) return 0;
  return c;
}

uint64_t LoadBigEndian(const uint8_t* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

void StoreBigEndian(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// Moves a row of n 1-bit bytes (leftmost pixel in the high bit) right by
// shift (1..7) pixels into n + 1 bytes: out[k] takes the low bits of
// src[k - 1] and the high bits of src[k]. Eight bytes at a time where it can.
void ShiftRowRight(const uint8_t* src, int32_t n, int32_t shift, uint8_t* out) {
  int32_t k = 0;
  uint64_t carry = 0;  // the bits of the bytes before k that move into k
  for (; k + 8 <= n; k += 8) {
    const uint64_t v = LoadBigEndian(src + k);
    StoreBigEndian(out + k, carry | v >> shift);
    carry = v << (64 - shift);
  }
  uint32_t previous = k > 0 ? src[k - 1] : 0;
  for (; k < n; ++k) {
    out[k] = static_cast<uint8_t>(previous << (8 - shift) | static_cast<uint32_t>(src[k]) >> shift);
    previous = src[k];
  }
  out[n] = static_cast<uint8_t>(previous << (8 - shift));
}

// Renders the glyph at index of face, at the face's active size, hinted in
// 1-bit mono; embolden grows its strokes as a synthesised bold does.
void RenderFaceGlyph(FT_Face face, FT_UInt index, bool embolden, Glyph* g) {
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return;
  FT_GlyphSlot slot = face->glyph;
  FT_Pos extra = 0;
  if (embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // A synthesised bold: the strokes grow by a 24th of the em, sideways.
    extra = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
    FT_Outline_EmboldenXY(&slot->outline, extra, 0);
  }
  g->advance = static_cast<int32_t>((slot->advance.x + extra + 32) >> 6);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
  const FT_Bitmap& bm = slot->bitmap;
  const int32_t left = slot->bitmap_left;
  const int32_t shift = left & 7;  // left less 8 * floor(left / 8)
  const int32_t width = static_cast<int32_t>(bm.width);
  const int32_t sourceBytes = (width + 7) / 8;
  g->byteLeft = (left - shift) / 8;
  g->top = slot->bitmap_top;
  g->rows = static_cast<int32_t>(bm.rows);
  g->pitch = sourceBytes == 0 ? 0 : sourceBytes + (shift != 0 ? 1 : 0);  // every source bit kept, as drawn
  g->bits.resize(static_cast<size_t>(g->pitch) * static_cast<size_t>(g->rows));
  for (int32_t r = 0; r < g->rows && sourceBytes > 0; ++r) {
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    if (bm.pitch < 0) src = bm.buffer + static_cast<ptrdiff_t>(g->rows - 1 - r) * -bm.pitch;
    uint8_t* out = g->bits.data() + static_cast<size_t>(r) * static_cast<size_t>(g->pitch);
    if (shift == 0) {
      std::memcpy(out, src, static_cast<size_t>(sourceBytes));
      continue;
    }
    ShiftRowRight(src, sourceBytes, shift, out);
  }
}

// Renders c, which the sized face lacks, from the face fontconfig falls
// back to for it, at the same pixels per em; false when no face has it.
bool RenderFallbackGlyph(FontState& s, const SizedFace& sized, char32_t c, Glyph* g) {
  const FaceMatch& m = MatchFallback(s, sized.family, sized.bold, c);
  if (m.file.empty()) return false;
  FT_Face face = OpenFaceFile(s, m.file, m.index);
  if (face == nullptr) return false;
  const FT_UInt index = FT_Get_Char_Index(face, c);
  if (index == 0) return false;
  // A size of its own for this one glyph: the face's other sizes are
  // activated again by their users before they render.
  FT_Size size = nullptr;
  if (FT_New_Size(face, &size) != 0) return false;
  FT_Activate_Size(size);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(sized.pixelsPerEm)) == 0)
    RenderFaceGlyph(face, index, m.embolden, g);
  FT_Done_Size(size);
  return true;
}

// Clears in dst the bits set in src, eight bytes at a time where it can.
void ClearInk(uint8_t* dst, const uint8_t* src, size_t count) {
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    uint64_t cell = 0;
    uint64_t ink = 0;
    std::memcpy(&cell, dst + k, 8);
    std::memcpy(&ink, src + k, 8);
    cell &= ~ink;
    std::memcpy(dst + k, &cell, 8);
  }
  for (; k < count; ++k) dst[k] = static_cast<uint8_t>(dst[k] & ~src[k]);
}

// Writes the complement of src into dst, a run of background bytes; eight
// bytes at a time where it can.
void StoreInk(uint8_t* dst, const uint8_t* src, size_t count) {
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    uint64_t ink = 0;
    std::memcpy(&ink, src + k, 8);
    ink = ~ink;
    std::memcpy(dst + k, &ink, 8);
  }
  if (k + 4 <= count) {
    uint32_t ink = 0;
    std::memcpy(&ink, src + k, 4);
    ink = ~ink;
    std::memcpy(dst + k, &ink, 4);
    k += 4;
  }
  for (; k < count; ++k) dst[k] = static_cast<uint8_t>(~src[k]);
}

const Glyph& RenderGlyph(FontState& s, SizedFace& sized, uint16_t key, const char* cp932, size_t length) {
  auto it = sized.glyphs.find(key);
  if (it != sized.glyphs.end()) return it->second;
  if (sized.cachedBytes > GLYPH_CACHE_BYTES) {
    sized.glyphs.clear();
    sized.cachedBytes = 0;
  }
  Glyph g{};
  if (const char32_t c = CodePoint(cp932, length); c != 0) {
    const FT_UInt index = FT_Get_Char_Index(sized.face, c);
    // A character the face lacks comes from another face rather than as the
    // face's empty box (which stays where no face has it).
    if (index != 0 || !RenderFallbackGlyph(s, sized, c, &g)) {
      FT_Activate_Size(sized.size);
      RenderFaceGlyph(sized.face, index, sized.embolden, &g);
    }
  }
  sized.cachedBytes += g.bits.size() + sizeof(Glyph) + 16;
  return sized.glyphs.emplace(key, std::move(g)).first->second;
}

}  // namespace

struct Font {
  SizedFace* sized;
};

const std::vector<FontFace>& ListFontFaces() {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.facesScripted) return s.scriptedFaces;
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
  const std::string_view name = faceCp932 != nullptr ? faceCp932 : "";
  const bool bold = weight >= FONT_WEIGHT_BOLD;
  auto known = s.matchesByCp932.find(std::make_tuple(name, bold));
  if (known == s.matchesByCp932.end())
    known = s.matchesByCp932.emplace(std::make_tuple(std::string(name), bold), &MatchFace(s, Cp932ToUtf8(name), bold))
                .first;
  const FaceMatch& m = *known->second;
  if (m.file.empty()) return nullptr;
  SizedFace* sized = OpenSized(s, m, bold, std::max<int32_t>(1, heightPx));
  if (sized == nullptr) return nullptr;
  auto* font = new (std::nothrow) Font{sized};
  if (font == nullptr) return nullptr;
  ++sized->users;
  TrimSizes(s);
  return font;
}

void DeleteFont(Font* font) {
  if (font == nullptr) return;
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  --font->sized->users;
  delete font;
  TrimSizes(s);
}

FontMetrics GetFontMetrics(const Font* font) {
  if (font == nullptr) return {0, 0, 0};
  return {font->sized->ascent, font->sized->descent, font->sized->pixelsPerEm};
}

namespace {

// Lays the character into the cell: ink clears bits; a blank cell (all
// background) takes the ink by plain stores.
int32_t DrawChar(Font* font, const char* cp932, size_t length, uint8_t* bits, int32_t side, bool blank) {
  if (font == nullptr || cp932 == nullptr || length == 0 || length > 2) return 0;
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  const uint8_t b0 = static_cast<uint8_t>(cp932[0]);
  const uint16_t key = length == 2 ? static_cast<uint16_t>(b0 << 8 | static_cast<uint8_t>(cp932[1])) : b0;
  const Glyph& g = RenderGlyph(s, *font->sized, key, cp932, length);
  if (bits == nullptr || side <= 0) return g.advance;
  const int32_t rowBytes = side / 8;
  const int32_t top = font->sized->ascent - g.top;
  // The glyph's bytes that fall inside the cell's rows.
  const int32_t first = std::max(0, -g.byteLeft);
  const int32_t last = std::min(g.pitch, rowBytes - g.byteLeft);
  if (first >= last) return g.advance;
  const size_t count = static_cast<size_t>(last - first);
  for (int32_t r = std::max(0, -top); r < g.rows && top + r < side; ++r) {
    uint8_t* dst =
        bits + static_cast<size_t>(top + r) * static_cast<size_t>(rowBytes) + static_cast<size_t>(g.byteLeft + first);
    const uint8_t* src = g.bits.data() + static_cast<size_t>(r) * static_cast<size_t>(g.pitch) + first;
    if (blank)
      StoreInk(dst, src, count);
    else
      ClearInk(dst, src, count);
  }
  return g.advance;
}

}  // namespace

int32_t DrawCharIntoCell(Font* font, const char* cp932, size_t length, uint8_t* bits, int32_t side) {
  return DrawChar(font, cp932, length, bits, side, false);
}

int32_t DrawCharIntoBlankCell(Font* font, const char* cp932, size_t length, uint8_t* bits, int32_t side) {
  if (bits != nullptr && side > 0) std::memset(bits, 0xFF, static_cast<size_t>(side / 8) * static_cast<size_t>(side));
  return DrawChar(font, cp932, length, bits, side, true);
}

void ForgetRenderedGlyphs() {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto& [key, sized] : s.sizes) {
    sized->glyphs.clear();
    sized->cachedBytes = 0;
  }
}

uint8_t* CreateMonoCell(int32_t side) {
  FontState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.failCells) return nullptr;
  }
  if (side <= 0) return nullptr;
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
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(patternUtf8));
  if (pattern == nullptr) return file;
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

FontFile FindFaceFile(const std::string& faceUtf8, bool bold) {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  const FaceMatch& m = MatchFace(s, faceUtf8, bold);
  return {m.file, m.index, m.family};
}

FontFile FindFallbackFaceFile(const std::string& familyUtf8, bool bold, char32_t c) {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  const FaceMatch& m = MatchFallback(s, familyUtf8, bold, c);
  return {m.file, m.index, m.family};
}

bool AnyFontInstalled() {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  FcConfig* config = Config(s);
  if (config == nullptr) return false;
  const FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
  return set != nullptr && set->nfont > 0;
}

void StartLoadingFontSetup() {
  // On a single processor the thread would only take its time from the
  // frames it is meant to overlap: the first look-up loads the set-up then.
  if (UsableProcessors() == 1) return;
  std::thread([] {
    FontState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    Config(s);
  }).detach();
}

void UseFontConfigFile(const std::string& fontconfigFile) {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.config != nullptr) FcConfigDestroy(s.config);
  s.config = nullptr;
  s.configTried = false;
  s.configFile = fontconfigFile;
  s.faceListTaken = false;
  s.faceList.clear();
  s.matches.clear();
  s.matchesByCp932.clear();
  s.fallbacks.clear();
  auto retired = std::make_unique<Retired>();
  retired->files.swap(s.files);
  retired->sizes.swap(s.sizes);
  s.retired.push_back(std::move(retired));
}

void ScriptFontFailures(bool failFonts, bool failCells) {
  FontState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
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
  s.failFonts = false;
  s.failCells = false;
  s.facesScripted = false;
  s.scriptedFaces.clear();
}

}  // namespace plat
