// Fonts: the installed faces as fontconfig lists them, and characters
// rendered by FreeType into 1-bit cells, the same in both back ends (no
// display is needed). The text styles take their face list from here and
// the glyph code renders into a cell with a font made here. Faces are found
// through fontconfig's matching in our own set-up (the one FONTCONFIG_FILE
// names, else the system's): a name with the Japanese language, so that any
// installed Japanese face serves a name that is not installed. The Windows
// face names games ask for ("ＭＳ ゴシック", "MS Gothic", "標準ゴシック", ...)
// are added to that set-up as aliases that prefer faces of their kind, the
// IPA fonts first (they keep the Windows advances). A character that a face
// lacks is drawn from the face fontconfig falls back to for it.
//
// Heights are meant as Windows means a font's height: ascent + descent of
// the face's Windows metrics (OS/2 usWinAscent + usWinDescent), so the size
// in pixels per em is somewhat smaller than the height. Texts are CP932.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

inline constexpr uint8_t FIXED_PITCH = 1;
inline constexpr uint8_t VARIABLE_PITCH = 2;

inline constexpr int32_t FONT_WEIGHT_NORMAL = 400;
inline constexpr int32_t FONT_WEIGHT_BOLD = 700;

// One entry of the face list: one face for one script.
struct FontFace {
  std::string name;  // CP932: the Japanese family name where the face has one
  bool japanese;     // the entry is the face's Japanese script (it covers "ja")
  uint8_t pitch;     // FIXED_PITCH (mono, dual or char-cell spacing) or VARIABLE_PITCH
};

// The installed faces, one entry per face and script (a face covering
// Japanese and Latin has a Japanese entry and a Western one), and the
// Windows face names that a face covering Japanese serves, with the scripts
// of that face and the Windows face's own pitch; sorted by name bytes, the
// Japanese entry first. Taken once and kept, so every caller sees one list.
const std::vector<FontFace>& ListFontFaces();

// A face at a pixel height and weight, ready to render characters.
struct Font;

// The face of that name (the nearest Japanese face fontconfig finds when
// there is none of that name, as Windows substitutes too) at heightPx
// (ascent + descent),
// weight FONT_WEIGHT_NORMAL or FONT_WEIGHT_BOLD (the bold face where there
// is one, else the outline emboldened). Null when no face file can be opened
// or a scripted failure says so.
Font* CreateFont(const char* faceCp932, int32_t heightPx, int32_t weight);
void DeleteFont(Font* font);

struct FontMetrics {
  int32_t ascent;   // pixels from the top of a line to the baseline
  int32_t descent;  // pixels from the baseline to the bottom
  int32_t pixelsPerEm;
};
FontMetrics GetFontMetrics(const Font* font);

// Renders the character of the 1 or 2 CP932 bytes at cp932 into a square
// cell of side x side pixels, side a multiple of 8: rows top-down of side / 8
// bytes, the leftmost pixel in each byte's high bit. The character is drawn
// hinted in 1-bit mono with its line's top-left at (0, 0) (the baseline at
// the ascent), clipped to the cell; ink clears bits and nothing else
// changes. Returns the character's advance in pixels (0 for a byte sequence
// that names no character).
int32_t DrawCharIntoCell(Font* font, const char* cp932, size_t length, uint8_t* bits, int32_t side);
// The same character into a cell made all background first: the cell ends
// as filling it with 0xFF bytes and drawing the character into it leaves it
// (also when the bytes name no character or there is no font), without
// reading it back.
int32_t DrawCharIntoBlankCell(Font* font, const char* cp932, size_t length, uint8_t* bits, int32_t side);

// Drops every rendered glyph kept so far (the next render of each is a
// fresh one).
void ForgetRenderedGlyphs();

// A zeroed cell of side x side 1-bit pixels (side * side / 8 bytes), or null
// when it cannot be made or a scripted failure says so.
uint8_t* CreateMonoCell(int32_t side);
void DeleteMonoCell(uint8_t* bits);

// The file of the face fontconfig matches to a pattern ("IPAPGothic",
// ":lang=ja"), in our set-up; empty when none.
std::string FindFontFile(const char* patternUtf8);

// A face in a font file, and its family (UTF-8); the file is empty when
// there is no such face.
struct FontFile {
  std::string file;
  int index = 0;
  std::string family;
};
// The face CreateFont takes for a face name (UTF-8) at a weight.
FontFile FindFaceFile(const std::string& faceUtf8, bool bold);
// The face that serves character c where the faces of a family lack it
// (fontconfig's fallback); no file when no installed face has it.
FontFile FindFallbackFaceFile(const std::string& familyUtf8, bool bold, char32_t c);

// True when fontconfig finds any face at all in our set-up.
bool AnyFontInstalled();

// Starts reading the font set-up (fontconfig's configuration files and
// caches, several milliseconds) on a thread of its own, so that the frames
// go on meanwhile; a look-up waits for it. When the process may run on a
// single processor only, nothing starts (there is nothing to overlap) and
// the first look-up reads the set-up itself.
void StartLoadingFontSetup();

// Test hooks, kept until ResetFonts: while set, every font or cell made
// fails; a face list that stands for the installed one.
void ScriptFontFailures(bool failFonts, bool failCells);
void ScriptFontFaces(const std::vector<FontFace>& faces);

// Clears the test hooks (called by ResetHeadless); the face list taken from
// fontconfig and the rendered glyphs stay.
void ResetFonts();

// Test hook, kept until called again (ResetFonts leaves it): drops the
// set-up, the face list and every face and glyph taken so far and takes the
// set-up from this fontconfig file from now on (empty: the one
// FONTCONFIG_FILE names, else the system's). Fonts made before stay valid
// to be deleted, but draw from the old set-up.
void UseFontConfigFile(const std::string& fontconfigFile);

}  // namespace plat
