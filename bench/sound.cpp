// Sound: a 60 s 44.1 kHz stereo Ogg Vorbis stream decoded through a
// channel's fill path (the stream kept open between halves, and reopened and
// sought every half as the reference behaviour) beside plain ov_read into a
// buffer; one tick of the sound thread with 32 playing channels and no half
// due; and the ticks over 60 s of 16 Ogg channels, and of 32 channels half
// of them Ogg, with the due Ogg halves decoded ahead by the decode worker,
// the PCM halves copied when due, all handed over and written outside the
// engine lock and, as the reference, filled inside it within the tick
// (g_soundWorkInsideLock). The ticks are paced as the sound thread paces
// them, 20 ms of real time apart, so that the worker has the time it has in
// a game. Per tick: the whole tick (p99, wall and the thread's processor
// time) and the time it holds the lock (p50, p99, the largest); per single
// hold of the lock: p99 and the largest, wall and processor time; in
// microseconds (the headless device moves its buffers inside the tick's
// first device call). Processor time is what a loaded machine does not
// stretch, unless the machine is a virtual one whose host takes the
// processor away: between the ticks a fixed piece of arithmetic of about
// 100 us is timed as a hold is (the control), so that its largest time shows
// what the machine adds to any hold. A summary prints the figures of both
// side by side. Last, 12 s of ticks over 16 Ogg channels released, loaded
// from a loose file and started again in turn, the loads' decoder opens and
// the starts' first halves done outside the lock and, as the reference,
// inside it; and 12 s of ticks over 16 Ogg sounds of 1 s started again in
// turn without a load after they ended, each start's read, decoder open and
// first half outside the lock (inside it, the reference).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/engine_lock.h"
#include "data/project_config.h"
#include "media/ogg_stream.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/files/files.h"
#include "platform/media/audio.h"
#include "script/object_tree.h"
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

// The calling thread's processor time in microseconds: on a loaded
// machine the wall time of a hold also counts the time the thread waited
// for a core, which this leaves out.
double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The engine lock as the tick holds it, told by g_soundTickLockObserver.
std::chrono::steady_clock::time_point g_heldSince;
double g_heldSinceCpuUs = 0;
double g_tickHeldUs = 0;         // this tick's holds, added
std::vector<double> g_holds;     // every hold of the run
std::vector<double> g_holdsCpu;  // the same in processor time

void ObserveTickLock(bool held) {
  const auto now = std::chrono::steady_clock::now();
  const double cpu = ThreadCpuUs();
  if (held) {
    g_heldSince = now;
    g_heldSinceCpuUs = cpu;
    return;
  }
  const double us = std::chrono::duration<double, std::micro>(now - g_heldSince).count();
  g_tickHeldUs += us;
  g_holds.push_back(us);
  g_holdsCpu.push_back(cpu - g_heldSinceCpuUs);
}

double Percentile(std::vector<double> v, int p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

// The control's arithmetic: `rounds` steps of a generator no compiler can
// fold away.
uint64_t FixedWork(uint64_t rounds) {
  uint64_t x = 88172645463325252ull;
  for (uint64_t i = 0; i < rounds; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
  }
  return x;
}

// The rounds that take about 100 us here: the median of five timings of a
// first guess, scaled.
uint64_t CalibrateFixedWork() {
  constexpr uint64_t GUESS = 100000;
  std::vector<double> us;
  for (int i = 0; i < 5; ++i) {
    const auto begin = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(FixedWork(GUESS));
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
  }
  return std::max<uint64_t>(1, static_cast<uint64_t>(GUESS * 100.0 / std::max(Percentile(us, 50), 1.0)));
}

// `ticks` ticks of 20 ms over channels already started, `each(t)` before
// tick t; range(0) 1 decodes the Ogg halves, and opens and starts Ogg
// sounds, inside the lock (the reference).
void TickFor(benchmark::State& state, const std::function<void()>& start, int ticks,
             const std::function<void(int)>& each) {
  for (auto _ : state) {
    start();
    vt::g_soundWorkInsideLock = state.range(0) != 0;
    vt::g_soundTickLockObserver = ObserveTickLock;
    g_holds.clear();
    g_holdsCpu.clear();
    std::vector<double> held;
    std::vector<double> ticksUs;
    std::vector<double> tickCpu;
    std::vector<double> controlUs;
    std::vector<double> controlCpu;
    const uint64_t controlRounds = CalibrateFixedWork();
    auto due = std::chrono::steady_clock::now();
    for (int t = 0; t < ticks; ++t) {
      plat::AdvanceVirtualTime(20);
      if (each) each(t);
      g_tickHeldUs = 0;
      const auto begin = std::chrono::steady_clock::now();
      const double beginCpu = ThreadCpuUs();
      vt::RunSoundTick();
      tickCpu.push_back(ThreadCpuUs() - beginCpu);
      ticksUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
      held.push_back(g_tickHeldUs);
      const auto controlBegin = std::chrono::steady_clock::now();
      const double controlBeginCpu = ThreadCpuUs();
      benchmark::DoNotOptimize(FixedWork(controlRounds));
      controlCpu.push_back(ThreadCpuUs() - controlBeginCpu);
      controlUs.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - controlBegin).count());
      due += std::chrono::milliseconds(20);
      std::this_thread::sleep_until(due);
    }
    state.counters["tick_p99_us"] = Percentile(ticksUs, 99);
    state.counters["tick_p99_cpu_us"] = Percentile(tickCpu, 99);
    state.counters["lock_p50_us"] = Percentile(held, 50);
    state.counters["lock_p99_us"] = Percentile(held, 99);
    state.counters["lock_max_us"] = Percentile(held, 100);
    state.counters["hold_p99_us"] = Percentile(g_holds, 99);
    state.counters["hold_max_us"] = Percentile(g_holds, 100);
    state.counters["hold_p99_cpu_us"] = Percentile(g_holdsCpu, 99);
    state.counters["hold_max_cpu_us"] = Percentile(g_holdsCpu, 100);
    state.counters["control_p50_us"] = Percentile(controlUs, 50);
    state.counters["control_max_us"] = Percentile(controlUs, 100);
    state.counters["control_max_cpu_us"] = Percentile(controlCpu, 100);
    vt::ResetSoundThread();
    vt::ResetObjectTree();
  }
  state.SetLabel(state.range(0) != 0 ? "inside the lock" : "outside the lock");
}

void TickFor60s(benchmark::State& state, const std::function<void()>& start) { TickFor(state, start, 3000, nullptr); }

// 16 playing Ogg channels, started together and past their first refill.
void Start16Ogg() {
  SetUpSound();
  const std::string ogg = vt::tools::EncodeOggVorbis(Music(44100, 44100 * 10), 2, 44100, 0.4f);
  for (int i = 0; i < 16; ++i)
    vt::PushSoundCommand(Channel("o" + std::to_string(i), ogg, vt::SOURCE_TYPE_OGG), vt::SOUND_START, 0);
  vt::RunSoundTick();
  plat::AdvanceVirtualTime(20);
  vt::RunSoundTick();
}

void BM_SoundTick16Ogg60s(benchmark::State& state) { TickFor60s(state, Start16Ogg); }
BENCHMARK(BM_SoundTick16Ogg60s)->ArgName("inside")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SoundTick32Mixed60s(benchmark::State& state) { TickFor60s(state, Start32); }
BENCHMARK(BM_SoundTick32Mixed60s)->ArgName("inside")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A loose 10 s Ogg file in a folder of its own, the current folder while
// the benchmark runs (files are found from it).
void WriteLooseOgg() {
  static const std::string folder = [] {
    std::string pattern = "/tmp/vantir-bench-sound-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    // m.ogg: 10 s of music; s.ogg: a sound of 1 s.
    for (const auto& [name, seconds] : {std::pair{"/m.ogg", 10}, std::pair{"/s.ogg", 1}}) {
      const std::string ogg = vt::tools::EncodeOggVorbis(Music(44100, 44100 * seconds), 2, 44100, 0.4f);
      std::FILE* f = std::fopen((pattern + name).c_str(), "wb");
      if (f == nullptr || std::fwrite(ogg.data(), 1, ogg.size(), f) != ogg.size()) std::abort();
      std::fclose(f);
    }
    return pattern;
  }();
  if (chdir(folder.c_str()) != 0) std::abort();
  plat::ForgetFolderCache();
}

std::vector<vt::ObjectNode*> g_turns;

// A fresh sound system with the 16 Ogg channels that take turns, each with
// `loaded` loaded when it is given.
void StartTurns(const char* loaded) {
  SetUpSound();
  g_turns.clear();
  for (int i = 0; i < 16; ++i) {
    vt::ObjectNode* node = vt::CreateNode(vt::g_soundRoot, ("S0/t" + std::to_string(i)).c_str(), 1, 0);
    vt::CreateSoundChannel(node)->sourceType = vt::SOURCE_TYPE_OGG;
    if (loaded != nullptr) vt::PushSoundCommand(node, vt::SOUND_LOAD, 0, loaded);
    g_turns.push_back(node);
  }
}

// 12 s of ticks over 16 Ogg channels that are released, loaded from the
// file and started again in turn, one every 100 ms (so that up to 16 play
// and refill meanwhile): the holds of the lock with the loads and starts.
void BM_SoundLoadStartOgg12s(benchmark::State& state) {
  WriteLooseOgg();
  const auto start = [] { StartTurns(nullptr); };
  TickFor(state, start, 600, [](int t) {
    if (t % 5 != 0) return;
    vt::ObjectNode* node = g_turns[static_cast<size_t>(t / 5) % g_turns.size()];
    vt::PushSoundCommand(node, vt::SOUND_RELEASE, 0);
    vt::PushSoundCommand(node, vt::SOUND_LOAD, 0, "m.ogg");
    vt::PushSoundCommand(node, vt::SOUND_START, 0);
  });
}
BENCHMARK(BM_SoundLoadStartOgg12s)->ArgName("inside")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// 12 s of ticks over 16 Ogg channels of a sound of 1 s, each played once
// and, when its turn comes (one every 100 ms), started again without a new
// load: every start opens the file again after the sound ended by itself.
void BM_SoundStartAgainOgg12s(benchmark::State& state) {
  WriteLooseOgg();
  const auto start = [] { StartTurns("s.ogg"); };
  TickFor(state, start, 600, [](int t) {
    if (t % 5 != 0) return;
    vt::ObjectNode* node = g_turns[static_cast<size_t>(t / 5) % g_turns.size()];
    {
      std::lock_guard<std::recursive_mutex> lock(vt::g_criticalSection);
      vt::ChannelOf(node)->playLimit = 1;  // one pass, then the channel ends by itself
    }
    vt::PushSoundCommand(node, vt::SOUND_START, 0);
  });
}
BENCHMARK(BM_SoundStartAgainOgg12s)->ArgName("inside")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps each run's counters for the summary.
class Summary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      for (const auto& [name, counter] : r.counters) counters[r.benchmark_name()][name] = counter.value;
  }
  std::map<std::string, std::map<std::string, double>> counters;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Summary summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  for (const char* name :
       {"BM_SoundTick16Ogg60s", "BM_SoundTick32Mixed60s", "BM_SoundLoadStartOgg12s", "BM_SoundStartAgainOgg12s"}) {
    const auto ours = summary.counters.find(std::string(name) + "/inside:0/iterations:1");
    const auto reference = summary.counters.find(std::string(name) + "/inside:1/iterations:1");
    if (ours == summary.counters.end() || reference == summary.counters.end()) continue;
    std::printf("\n%s, outside the lock (inside it, the reference), microseconds:\n", name);
    for (const char* counter :
         {"tick_p99_us", "tick_p99_cpu_us", "lock_p50_us", "lock_p99_us", "lock_max_us", "hold_p99_us", "hold_max_us",
          "hold_p99_cpu_us", "hold_max_cpu_us", "control_p50_us", "control_max_us", "control_max_cpu_us"})
      std::printf("  %-12s %10.1f (%10.1f)\n", counter, ours->second[counter], reference->second[counter]);
  }
  benchmark::Shutdown();
  return 0;
}
