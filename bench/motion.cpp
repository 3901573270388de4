// The motion bridge's per-frame work: 128 players on the motion plug-in's
// test double (its switch off, so it draws nothing), each frame the calls
// the GPU pass makes for every player and the frame's animation check; and
// ConvertCp932ToUtf8 of a 64-byte timeline name beside plain iconv
// converting the same bytes into a ready buffer. A summary prints the time
// per player and our conversion against iconv's.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/summary_reporter.h"
#include "layers/layer_record.h"
#include "media/emote_bridge.h"
#include "motion_file.h"
#include "platform/text/cp932.h"
#include "shell/engine_reset.h"

namespace {

// 64 bytes: kana, kanji and ASCII.
const std::string NAME =
    "\x82\xa0\x82\xa2\x82\xa4\x95\x5c\x8e\xa6"
    "wave_loop_"
    "\x83\x82\x81\x5b\x83\x56\x83\x87\x83\x93"
    "blink_01"
    "\x95\x5c\x8f\xee"
    "ABCDEFGHIJKLMNOPQRSTUV";

void BM_EmoteFramePlayers(benchmark::State& state) {
  vt::ResetEngine();
  ::setenv(vt::EMOTE_PLUGIN_DIR_VARIABLE, VANTIR_MOTION_DOUBLE_ROOT "/full", 1);
  ::unsetenv("VANTIR_TEST_MOTION_LOG");
  vt::LoadEmoteLibraries();
  if (vt::g_emoteAvailable == 0 || vt::CreateEmoteDriver(nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("the motion plug-in's double did not load");
    return;
  }
  motion_double::MotionFile file;
  file.timelines = {{"loop", 1e9f}};
  const std::vector<uint8_t> image = motion_double::WriteMotionFile(file);
  const int players = static_cast<int>(state.range(0));
  std::vector<vt::LayerRecord> layers(static_cast<size_t>(players));
  for (vt::LayerRecord& layer : layers) {
    layer.scaleX = 10000;
    layer.colourTone = 0x7F8080;  // not neutral: the tone call too
    layer.x100 = 10000;
    layer.y100 = 5000;
    if (vt::LoadEmotePlayer(&layer, image.data(), static_cast<uint32_t>(image.size())) != 0) {
      state.SkipWithError("a player was not made");
      return;
    }
  }
  vt::SetEmoteLayerSwitch(nullptr, 0);
  for (auto _ : state) {
    for (int i = 0; i < players; ++i) {
      vt::g_emoteElapsed[i] = 16.0f;
      vt::DrawEmoteLayer(&layers[static_cast<size_t>(i)], 1, 1280, 720, 1280, 720);
    }
    benchmark::DoNotOptimize(vt::AreMotionsAnimating());
  }
  state.counters["per_player"] = benchmark::Counter(static_cast<double>(state.iterations()) * players,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  vt::ResetEngine();
  ::unsetenv(vt::EMOTE_PLUGIN_DIR_VARIABLE);
}
BENCHMARK(BM_EmoteFramePlayers)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_ConvertCp932ToUtf8(benchmark::State& state) {
  if (NAME.size() != 64) state.SkipWithError("the name is not 64 bytes");
  for (auto _ : state) {
    std::string utf8 = plat::ConvertCp932ToUtf8(NAME.data(), NAME.size());
    benchmark::DoNotOptimize(utf8.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * NAME.size()));
}
BENCHMARK(BM_ConvertCp932ToUtf8);

void BM_PlainIconv(benchmark::State& state) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  char out[3 * 64 + 1];
  for (auto _ : state) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(NAME.data());
    size_t srcLeft = NAME.size();
    char* dst = out;
    size_t dstLeft = sizeof out;
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    benchmark::DoNotOptimize(out);
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * NAME.size()));
}
BENCHMARK(BM_PlainIconv);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto frame = reporter.times.find("BM_EmoteFramePlayers/128");
  if (frame != reporter.times.end()) std::printf("bridge calls per player and frame: %.3f us\n", frame->second / 128.0);
  const auto ours = reporter.times.find("BM_ConvertCp932ToUtf8");
  const auto theirs = reporter.times.find("BM_PlainIconv");
  if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second > 0)
    std::printf("ConvertCp932ToUtf8 against plain iconv: %.3f\n", ours->second / theirs->second);
  vt::ResetEngine();
  benchmark::Shutdown();
  return 0;
}
