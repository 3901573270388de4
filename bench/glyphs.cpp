// Glyph drawing: one antialiased 24-pixel character drawn into a layer by
// DrawGlyph, with its rendering cached (the usual case while a page is
// typed) and as a first draw (cell and font made, the glyph rendered by
// FreeType at four times the size in 1-bit mono), beside FreeType's own
// FT_Load_Char + FT_Render_Glyph of the same character at 24 pixels. A
// summary prints our time against FreeType's.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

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
    state.PauseTiming();
    vt::ReleaseTextSurfaces();
    plat::ForgetRenderedGlyphs();
    state.ResumeTiming();
    benchmark::DoNotOptimize(scene.Draw());
  }
}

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
BENCHMARK(BM_DrawGlyphFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeLoadRender)->Unit(benchmark::kMicrosecond);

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
  vt::ResetEngine();
  benchmark::Shutdown();
  return 0;
}
