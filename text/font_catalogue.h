// The catalogue of installed faces: one entry per face and script, taken
// once, at its first use, from the platform's face list (platform/text/fonts.h), with
// each entry's name (CP932), whether it is for another script than Japanese,
// and its pitch. The text styles (text/text_style.h) pick their faces from
// it by index or name; scripts read it through the style query command.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {
struct FontFace;
}

namespace vt {

// Pitch flags of an entry.
inline constexpr uint8_t PITCH_FIXED = 0;
inline constexpr uint8_t PITCH_PROPORTIONAL = 1;  // variable or default pitch
inline constexpr uint8_t PITCH_OTHER = 255;

struct FontCatalogue {
  int32_t count;
  std::vector<std::string> names;    // CP932
  std::vector<uint8_t> notJapanese;  // 0 for the face's Japanese entry
  std::vector<uint8_t> pitch;        // PITCH_*
  bool filling;                      // the second pass: entries are stored
  bool pending;                      // the faces are taken at the first use
};
extern FontCatalogue g_fontCatalogue;

// Start-up, after CreateMessageState: builds the styles' tables and
// defaults (InitTextStyles) and leaves the faces pending, so that a start
// that draws no text never waits for the platform's face list (fontconfig's
// set-up). The faces are taken by EnsureFontFaces, which every reader of the
// catalogue or of a style's face calls first.
void BuildFontCatalogue();

// When the faces are pending: takes the face list in two passes (the first
// counts, the second fills at most as many entries as counted), gives every
// text style the first face of "ＭＳ ゴシック", "標準ゴシック",
// "ＭＳ Ｐゴシック", "ＭＳ 明朝", "標準明朝" that is installed (else the
// first entry) and the glyph cells not yet made style 0's face name. Without
// any entry for Japanese it says so on standard error, with the package to
// install. The current style stays.
void EnsureFontFaces();

// One face of the list: counted in the first pass, stored in the second.
// Returns 1 (go on).
int32_t EnumFontFaceProc(const plat::FontFace& face);

// The name and the script flag of entry n, and the count. The callers keep n
// within 0..count - 1; outside it the name is "" and the flag 1.
const char* GetFontFaceName(int32_t n);
uint8_t GetFontScriptFlag(int32_t n);
int32_t GetFontCount();

// Empties the catalogue.
void ResetFontCatalogue();

}  // namespace vt
