// Glyph drawing: one antialiased 24-pixel character drawn into a layer by
// DrawGlyph, with its rendering cached (the usual case while a page is
// typed) and as a first draw, beside FreeType's own FT_Load_Char +
// FT_Render_Glyph of the same character at 24 pixels. A first draw is timed
// alone (manual time, so that no pause of the timer counts in it) after the
// styles' cells and fonts are released and every rendered glyph forgotten:
// it makes the cell and the font again (from the face and the size FreeType
// keeps open), has FreeType load, hint and render the character in 1-bit
// mono at four times the size, keeps it, lays it into the cell, measures it
// and blits it. FreeType's share of that, the same load and render at the
// same pixels per em, runs beside as a second yardstick, and its load
// alone (the hinting) beside that. A summary prints our times against
// FreeType's.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/summary_reporter.h"
#include "layers/layer_record.h"
#include "platform/text/cp932.h"
#include "platform/text/fonts.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "text/font_catalogue.h"
#include "text/glyphs.h"
#include "text/message_state.h"
#include "text/text_style.h"

namespace {

constexpr int32_t SIZE = 24;
const char* const CHARACTER_UTF8 = "漢";

// A 64 x 64 layer outside the tree, the styles built from the installed faces.
struct Scene {
  vt::ObjectNode node{};
  vt::LayerRecord record{};
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 64 * 4);
  std::string character = plat::Utf8ToCp932(CHARACTER_UTF8);
  Scene() {
    vt::ResetEngine();
    vt::CreateMessageState();
    vt::BuildFontCatalogue();
    vt::EnsureFontFaces();  // the faces now, outside the timing
    record.width = 64;
    record.height = 64;
    record.pixels = pixels.data();
    node.payload = &record;
  }
  int32_t Draw() {
    return vt::DrawGlyph(character.c_str(), 0xFFFFFF, 0x8080FF, vt::GRADIENT_DOWN, 0, SIZE, SIZE, 0, 1, 0, 8, 8, 0,
                         &node);
  }
};

void BM_DrawGlyphCached(benchmark::State& state) {
  Scene scene;
  if (scene.Draw() != SIZE) state.SkipWithError("no glyph");
  for (auto _ : state) benchmark::DoNotOptimize(scene.Draw());
}

void BM_DrawGlyphFirst(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    vt::ReleaseTextSurfaces();
    plat::ForgetRenderedGlyphs();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(scene.Draw());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// FreeType's part of a first draw: the face file and the pixels per em the
// first draw's font uses (its height is four times the size, ascent +
// descent), loaded hinted for 1-bit mono and rendered in mono; with
// render false, only loaded (the hinting), so that the rendering's share
// is the difference.
void FreeTypeMono(benchmark::State& state, bool render) {
  Scene scene;
  if (scene.Draw() != SIZE) state.SkipWithError("no glyph");
  const plat::FontFile font = plat::FindFaceFile(plat::Cp932ToUtf8(vt::GetStyleFaceName()), false);
  plat::Font* ours = plat::CreateFont(vt::GetStyleFaceName(), 4 * SIZE, plat::FONT_WEIGHT_NORMAL);
  const int32_t ppem = plat::GetFontMetrics(ours).pixelsPerEm;
  plat::DeleteFont(ours);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, font.file.c_str(), font.index, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
    state.SkipWithError("FreeType");
    return;
  }
  const FT_UInt index = FT_Get_Char_Index(face, U'漢');
  for (auto _ : state) {
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0 ||
        (render && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0))
      state.SkipWithError("FreeType");
    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

void BM_FreeTypeMonoLoadRender(benchmark::State& state) { FreeTypeMono(state, true); }
void BM_FreeTypeMonoLoad(benchmark::State& state) { FreeTypeMono(state, false); }

void BM_FreeTypeLoadRender(benchmark::State& state) {
  const std::string file = plat::FindFontFile("IPAGothic");
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, SIZE) != 0) {
    state.SkipWithError("FreeType");
    return;
  }
  const char32_t c = U'漢';
  for (auto _ : state) {
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
      state.SkipWithError("FreeType");
    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

BENCHMARK(BM_DrawGlyphCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawGlyphFirst)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeLoadRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeMonoLoadRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeMonoLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* theirs) {
    const auto a = reporter.times.find(ours);
    const auto b = reporter.times.find(theirs);
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
    std::printf("%s against %s: %.3f\n", ours, theirs, a->second / b->second);
  };
  ratio("BM_DrawGlyphCached", "BM_FreeTypeLoadRender");
  ratio("BM_DrawGlyphFirst", "BM_FreeTypeLoadRender");
  ratio("BM_DrawGlyphFirst", "BM_FreeTypeMonoLoadRender");
  vt::ResetEngine();
  benchmark::Shutdown();
  return 0;
}
