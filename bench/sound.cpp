// Sound: a 60 s 44.1 kHz stereo Ogg Vorbis stream decoded through a
// channel's fill path (the stream kept open between halves, and reopened
// and sought every half as the reference behaviour) beside plain ov_read
// into a buffer; one tick of the sound thread with 32 playing channels and
// no half due; and the time the tick holds the engine lock over 60 s of
// 32 channels, half of them Ogg (p50, p99 and the largest, in microseconds;
// the headless device's mixing runs inside the tick's first device call).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/engine_lock.h"
#include "media/ogg_stream.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/media/audio.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "script/object_tree.h"
#include "data/project_config.h"
#include "shell/tree_roots.h"
#include "tools/sound_writer.h"

namespace {

// A noisy chord, so that the stream is as dense as music.
std::vector<int16_t> Music(uint32_t rate, size_t frames) {
  std::vector<int16_t> out(frames * 2);
  const std::vector<int16_t> a = vt::tools::ToneSamples(220, rate, 2, frames, 0.3);
  const std::vector<int16_t> b = vt::tools::ToneSamples(277, rate, 2, frames, 0.2);
  uint32_t seed = 7;
  for (size_t i = 0; i < out.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    out[i] = static_cast<int16_t>(a[i] + b[i] + static_cast<int16_t>(seed >> 16) / 16);
  }
  return out;
}

const std::string& Stream60s() {
  static const std::string ogg = vt::tools::EncodeOggVorbis(Music(44100, 44100 * 60), 2, 44100, 0.4f);
  return ogg;
}

void SetUpSound() {
  static bool once = [] {
    plat::SelectBackend(plat::Backend::HEADLESS);
    return true;
  }();
  (void)once;
  vt::ResetSoundThread();
  vt::ResetObjectTree();
  plat::ResetHeadless();
  vt::g_projectConfig.soundEnabled = 1;
  vt::CreateTreeRoots();
  vt::CreateSoundCommandQueue();
  vt::InitDirectSound();
}

vt::ObjectNode* Channel(const std::string& name, const std::string& bytes, uint8_t type) {
  vt::ObjectNode* node = vt::CreateNode(vt::g_soundRoot, ("S0/" + name).c_str(), 1, 0);
  vt::SoundChannel* c = vt::CreateSoundChannel(node);
  c->sourceType = type;
  c->fileImage = static_cast<uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(c->fileImage, bytes.data(), bytes.size());
  c->imageSize = static_cast<int32_t>(bytes.size());
  c->half = 1;
  vt::OpenChannelDecoder(c);
  c->state = vt::CHANNEL_LOADED;
  return node;
}

void BM_OggPlainRead(benchmark::State& state) {
  const std::string& ogg = Stream60s();
  std::vector<char> buffer(88200 + 4096);
  int64_t bytes = 0;
  for (auto _ : state) {
    struct Memory {
      const std::string* b;
      size_t at = 0;
    } memory{&ogg};
    ov_callbacks callbacks{};
    callbacks.read_func = [](void* p, size_t size, size_t count, void* source) -> size_t {
      auto* m = static_cast<Memory*>(source);
      const size_t n = std::min(size * count, m->b->size() - m->at);
      std::memcpy(p, m->b->data() + m->at, n);
      m->at += n;
      return n;
    };
    OggVorbis_File file;
    ov_open_callbacks(&memory, &file, nullptr, 0, callbacks);
    int bitstream = 0;
    size_t at = 0;
    for (long n; (n = ov_read(&file, buffer.data() + at, 4096, 0, 2, 1, &bitstream)) > 0;) {
      bytes += n;
      at = (at + static_cast<size_t>(n)) % 88200;
    }
    ov_clear(&file);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OggPlainRead)->Unit(benchmark::kMillisecond)->MinTime(2);

// The whole stream through the fill path, half after half.
void BM_OggChannelFill(benchmark::State& state) {
  SetUpSound();
  vt::g_reopenOggEveryHalf = state.range(0) != 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    vt::ObjectNode* node = Channel("fill", Stream60s(), vt::SOURCE_TYPE_OGG);
    vt::SoundChannel* c = vt::ChannelOf(node);
    c->loopsLeft = 1;
    vt::SeekChannel(c, 0);
    c->half = 1;
    c->writeOffset = 0;
    state.ResumeTiming();
    const int64_t end = c->lengthMs * c->bytesPerSecond / 1000;
    while (c->decodedBytes < end && vt::FillChannelHalf(c) == 0) {
      bytes += c->bufferBytes / 2;
      c->half = c->half == 1 ? 2 : 1;
      c->writeOffset = c->half == 2 ? c->bufferBytes / 2 : 0;
    }
    state.PauseTiming();
    vt::UnlinkNode(node);
    vt::FreeSoundChannel(c);
    vt::FreeNodeShell(node);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes);
  vt::g_reopenOggEveryHalf = false;
  state.SetLabel(state.range(0) != 0 ? "reopened every half" : "kept open");
}
BENCHMARK(BM_OggChannelFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

// 32 playing channels, half Ogg and half PCM, started and past their first
// refill.
void Start32() {
  SetUpSound();
  const std::vector<int16_t> music = Music(44100, 44100 * 10);
  const std::string ogg = vt::tools::EncodeOggVorbis(music, 2, 44100, 0.4f);
  vt::tools::PcmWave wave;
  wave.channels = 2;
  wave.data = vt::tools::SampleBytes(music);
  const std::string pcm = vt::tools::WriteWave(wave);
  for (int i = 0; i < 32; ++i) {
    vt::ObjectNode* node = i % 2 == 0 ? Channel("o" + std::to_string(i), ogg, vt::SOURCE_TYPE_OGG)
                                      : Channel("p" + std::to_string(i), pcm, vt::SOURCE_TYPE_WAV);
    vt::PushSoundCommand(node, vt::SOUND_START, 0);
  }
  vt::RunSoundTick();
  plat::AdvanceVirtualTime(20);
  vt::RunSoundTick();
}

void BM_SoundTick32NoHalfDue(benchmark::State& state) {
  Start32();
  for (auto _ : state) vt::RunSoundTick();  // the clock stands: nothing is due
  vt::ResetSoundThread();
  vt::ResetObjectTree();
}
BENCHMARK(BM_SoundTick32NoHalfDue)->Unit(benchmark::kMicrosecond);

void BM_SoundTickLockHold60s(benchmark::State& state) {
  for (auto _ : state) {
    Start32();
    std::vector<double> holds;
    for (int t = 0; t < 3000; ++t) {  // 60 s of 20 ms ticks
      plat::AdvanceVirtualTime(20);
      const auto begin = std::chrono::steady_clock::now();
      vt::RunSoundTick();
      holds.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    }
    std::sort(holds.begin(), holds.end());
    state.counters["p50_us"] = holds[holds.size() / 2];
    state.counters["p99_us"] = holds[holds.size() * 99 / 100];
    state.counters["max_us"] = holds.back();
    vt::ResetSoundThread();
    vt::ResetObjectTree();
  }
}
BENCHMARK(BM_SoundTickLockHold60s)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
