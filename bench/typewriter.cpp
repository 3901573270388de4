// The typewriter with show-all: a page of 400 kana, kanji and ASCII
// characters at 24 pixels laid out (line breaks included) and drawn
// antialiased into a layer by one AdvanceMessage, beside FreeType's own
// FT_Load_Char + FT_Render_Glyph of the same 400 characters at 24 pixels.
// A summary prints our time against FreeType's.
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
#include "text/message_state.h"
#include "text/typewriter.h"

namespace {

constexpr int32_t SIZE = 24;
constexpr int32_t WIDTH = 800;
constexpr int32_t HEIGHT = 600;

// 400 characters: kana, kanji, punctuation and ASCII, as a message holds
// them (UTF-8 here, CP932 for the engine).
std::u32string PageText() {
  const std::u32string pieces[] = {U"吾輩は猫である。名前はまだ無い。", U"どこで生れたかとんと見当がつかぬ。",
                                   U"Hello, world! 123 ", U"「ありがとう」と彼は言った！？", U"カタカナもッョュャ。"};
  std::u32string page;
  for (size_t k = 0; page.size() < 400; ++k) page += pieces[k % 5];
  page.resize(400);
  return page;
}

std::string ToUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// An 800 x 600 layer outside the tree, the styles built from the installed
// faces, the page appended at size 24.
struct Scene {
  vt::ObjectNode node{};
  vt::LayerRecord record{};
  std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(WIDTH) * HEIGHT * 4 + WIDTH * 4 + 4);
  std::string page = plat::Utf8ToCp932(ToUtf8(PageText()));
  Scene() {
    vt::ResetEngine();
    vt::CreateMessageState();
    vt::BuildFontCatalogue();
    vt::EnsureFontFaces();  // the faces now, outside the timing
    record.width = WIDTH;
    record.height = HEIGHT;
    record.pixels = pixels.data();
    node.payload = &record;
    vt::g_messageState.target = &node;
    vt::g_messageState.size = SIZE;
    vt::g_messageState.height = SIZE;
  }
  ~Scene() {
    vt::g_messageState.target = nullptr;
    vt::ResetEngine();
  }
  // The page as a fresh message, typed at once.
  void Type() {
    vt::MessageState& m = vt::g_messageState;
    m.clearPending = 1;
    vt::ClearMessage();
    m.penX = 0;
    m.penY = 0;
    vt::AppendMessageText(page.data(), page.size(), vt::MESSAGE_TEXT_LIMIT, false);
    vt::g_messageShowAll = 1;
    vt::AdvanceMessage();
  }
};

void BM_TypewriterShowAllPage(benchmark::State& state) {
  Scene scene;
  scene.Type();
  if (vt::g_messageState.textPos != static_cast<int32_t>(scene.page.size())) state.SkipWithError("page not typed");
  for (auto _ : state) {
    scene.Type();
    benchmark::DoNotOptimize(scene.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 400);
}

void BM_FreeTypeLoadRenderPage(benchmark::State& state) {
  const std::string file = plat::FindFontFile("IPAGothic");
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, SIZE) != 0) {
    state.SkipWithError("FreeType");
    return;
  }
  const std::u32string page = PageText();
  for (auto _ : state) {
    for (char32_t c : page) {
      if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        state.SkipWithError("FreeType");
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * 400);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

BENCHMARK(BM_TypewriterShowAllPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeLoadRenderPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto a = reporter.times.find("BM_TypewriterShowAllPage");
  const auto b = reporter.times.find("BM_FreeTypeLoadRenderPage");
  if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
    std::printf("BM_TypewriterShowAllPage against BM_FreeTypeLoadRenderPage: %.3f\n", a->second / b->second);
  benchmark::Shutdown();
  return 0;
}
