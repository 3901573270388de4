// Ogg halves decoded and PCM halves copied outside the engine lock: the mix
// sounds as when they are filled inside it, and a half filled while its channel was changed,
// paused, released or deleted is never heard; what the decode reads stays
// alive until it is done. Halves the decode worker has not begun or not
// finished when they are due sound the same. A channel deleted while its
// half is written into its buffer outside the lock is freed after the
// write.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/engine_lock.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/core/clock.h"
#include "platform/media/audio.h"
#include "tests/media/sound_fixture.h"
#include "tools/sound_writer.h"

namespace vt::test {
namespace {

// Two seconds of a noisy chord, as dense as music.
std::string Music(uint32_t rate, uint16_t channels) {
  const size_t frames = size_t{rate} * 2;
  std::vector<int16_t> samples = tools::ToneSamples(330, rate, channels, frames, 0.4);
  const std::vector<int16_t> other = tools::ToneSamples(523, rate, channels, frames, 0.2);
  uint32_t seed = 3;
  for (size_t i = 0; i < samples.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    samples[i] = static_cast<int16_t>(samples[i] + other[i] + static_cast<int16_t>(seed >> 16) / 32);
  }
  return tools::EncodeOggVorbis(samples, channels, rate);
}

class SoundRefillTest : public SoundTest {
 protected:
  SoundRefillTest() : SoundTest(true) {}

  using Lock = std::lock_guard<std::recursive_mutex>;

  // The refill walk's jobs over the whole tree (none decoded yet).
  static std::vector<HalfRefill*> DueJobs() {
    std::vector<HalfRefill*> due;
    Lock lock(g_criticalSection);
    RefillSoundStreams(g_soundRoot->firstChild, &due);
    return due;
  }
  static void Finish(HalfRefill* job) {
    Lock lock(g_criticalSection);
    FinishHalfRefill(job);
  }
  // One refill outside the lock for the only due channel.
  static void RefillOnce() {
    const std::vector<HalfRefill*> due = DueJobs();
    ASSERT_EQ(due.size(), 1u);
    DecodeHalfRefill(due[0]);
    Finish(due[0]);
  }

  struct Started {
    ObjectNode* plain;
    ObjectNode* looped;
    ObjectNode* late;
  };
  // Three Ogg channels started with `other`: "plain" for `passes` passes
  // over its first 700 ms, "looped" between 300 and 900 ms of `mono`, and
  // "late" after 700 ms of lead-in silence.
  Started StartWith(const std::string& mono, ObjectNode* other, int32_t passes) {
    ObjectNode* plain = Channel("plain", music_, SOURCE_TYPE_OGG);
    ObjectNode* looped = Channel("looped", mono, SOURCE_TYPE_OGG);
    ObjectNode* late = Channel("late", music_, SOURCE_TYPE_OGG);
    Request(looped, SOUND_SET_LOOP_START, 300);
    Request(looped, SOUND_SET_LOOP_END, 900);
    ChannelOf(late)->startMs = -700;
    Request(plain, SOUND_SET_LOOP_END, 700);
    Request(plain, SOUND_SET_LOOP_COUNT, passes);
    ChannelOf(plain)->playLimit = passes;
    for (ObjectNode* n : {plain, looped, late, other}) Request(n, SOUND_START, 0);
    return {plain, looped, late};
  }
  static int Loudest(const std::vector<int16_t>& mix) {
    int loudest = 0;
    for (int16_t v : mix) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    return loudest;
  }

  const std::string music_ = Music(22050, 2);
};

// The same channels ticked for three seconds, their halves decoded inside
// the lock and outside it: the same mix, to the sample.
TEST_F(SoundRefillTest, HalvesDecodedOutsideTheLockSoundAsInside) {
  const std::string mono = Music(32000, 1);
  const auto run = [&](bool inside) {
    SetUp();
    g_soundWorkInsideLock = inside;
    const Started started = StartWith(mono, Channel("wave", RampWave(8000, 1, 16, 16000), SOURCE_TYPE_WAV), 2);
    Run(3000);
    EXPECT_EQ(ChannelOf(started.plain)->state, CHANNEL_IDLE);  // two passes over
    return plat::RecordedAudio();
  };
  const std::vector<int16_t> inside = run(true);
  const std::vector<int16_t> outside = run(false);
  ASSERT_EQ(outside.size(), inside.size());
  EXPECT_TRUE(outside == inside);
  EXPECT_GT(Loudest(outside), 3000);
}

// A change to the channel between the walk that took its half and the
// hand-over (the decode runs in between): the half decoded from the old
// state is never written; a change that filled nothing itself leaves the
// half due, and the next tick fills it as an in-place fill of the changed
// channel would.
TEST_F(SoundRefillTest, AHalfDecodedWhileItsChannelChangedIsDropped) {
  struct Case {
    const char* name;
    std::function<void(ObjectNode*)> change;
    bool stillPlays;  // the channel keeps its buffer and is refilled
  };
  const Case cases[] = {
      {"unchanged", [](ObjectNode*) {}, true},
      {"loop end moved", [](ObjectNode* n) { ChannelOf(n)->loopEndMs = 300; }, true},
      {"paused", [](ObjectNode* n) { Request(n, SOUND_PAUSE, 1); }, false},
      {"released", [](ObjectNode* n) { Request(n, SOUND_RELEASE); }, false},
      {"deleted", [](ObjectNode* n) { DeleteChannel(n); }, false},
  };
  struct Source {
    const char* name;
    std::string file;
    uint8_t type;
  };
  const Source sources[] = {{"Ogg", music_, SOURCE_TYPE_OGG}, {"PCM", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV}};
  for (const Source& source : sources)
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(source.name) + ", " + k.name);
      SetUp();
      // The reference: the change made before an in-place fill of half 2.
      ObjectNode* ref = Channel("ref", source.file, source.type);
      Request(ref, SOUND_START, 0);
      SoundChannel* r = ChannelOf(ref);
      const uint32_t half = r->bufferBytes / 2;
      const std::vector<uint8_t> untouched = BufferBytes(r, half, half);
      if (k.stillPlays) {
        k.change(ref);
        r->half = 2;
        r->writeOffset = half;
        ASSERT_EQ(FillChannelHalf(r), 0);
      }
      const std::vector<uint8_t> expected = k.stillPlays ? BufferBytes(r, half, half) : untouched;
      {
        Lock lock(g_criticalSection);
        UnlinkNode(ref);
        ref->payload = nullptr;
        FreeSoundChannel(r);
        FreeNodeShell(ref);
      }

      ObjectNode* node = Channel("x", source.file, source.type);
      Request(node, SOUND_START, 0);
      const std::vector<HalfRefill*> due = DueJobs();  // half 2, begun
      ASSERT_EQ(due.size(), 1u);
      k.change(node);  // while the decode runs
      DecodeHalfRefill(due[0]);
      Finish(due[0]);
      if (std::strcmp(k.name, "deleted") == 0) continue;  // the job freed itself
      SoundChannel* c = ChannelOf(node);
      const bool unchanged = std::strcmp(k.name, "unchanged") == 0;
      if (k.stillPlays) {
        EXPECT_EQ(BufferBytes(c, half, half), unchanged ? expected : untouched);
        if (!unchanged) {
          EXPECT_EQ(c->half, 1);  // due again
          RefillOnce();
        }
        EXPECT_EQ(c->half, 2);
        EXPECT_EQ(BufferBytes(c, half, half), expected);
      } else {
        EXPECT_EQ(c->buffer, nullptr);
        EXPECT_EQ(c->ogg, nullptr);
      }
    }
}

// A channel paused while its half decoded resumes as any paused channel
// does, its stream opened again, and is refilled from there.
TEST_F(SoundRefillTest, ResumingAfterADroppedHalfGoesOnFromThePause) {
  ObjectNode* node = Channel("x", music_, SOURCE_TYPE_OGG);
  Request(node, SOUND_START, 0);
  const std::vector<HalfRefill*> due = DueJobs();
  ASSERT_EQ(due.size(), 1u);
  Request(node, SOUND_PAUSE, 1);
  DecodeHalfRefill(due[0]);
  Finish(due[0]);
  Request(node, SOUND_PAUSE, 0);
  SoundChannel* c = ChannelOf(node);
  ASSERT_NE(c->buffer, nullptr);
  EXPECT_EQ(c->half, 1);  // the resume filled half 1 itself
  RefillOnce();
  EXPECT_EQ(c->half, 2);
  EXPECT_NE(c->ogg, nullptr);
}

// The worker of the test below, held in its hook with the half it has
// begun until the tick waits for that half.
std::atomic<bool> g_workerBlocked{false};
std::atomic<bool> g_workerReleased{false};
std::atomic<bool> g_workerFreed{false};  // the run is over: the hook holds nothing
std::atomic<int> g_halvesBegun{0};
std::atomic<int> g_halvesWaitedFor{0};

void BlockWorker() {
  ++g_halvesBegun;
  g_workerBlocked.store(true);
  WaitForState([] { return g_workerReleased.exchange(false) || g_workerFreed.load(); });
  g_workerBlocked.store(false);
}

void ReleaseWorker() {
  ++g_halvesWaitedFor;
  g_workerReleased.store(true);
}

// The same three seconds of channels (loops, a lead-in, a last pass that
// ends the channel, a loop end moved, a loop count set, a pause and a
// resume, level and frequency changes) with their halves decoded inside
// the lock (the reference), ahead by a free worker, by the tick while the
// worker is held (no half begun when it is due), and by a worker that has
// begun each half and finishes it only once the tick waits for it: the
// same mix, to the sample.
TEST_F(SoundRefillTest, HalvesTheWorkerHasNotFinishedSoundAsDecodedInTheTick) {
  enum class Worker { INSIDE_LOCK, FREE, HELD, BEGUN };
  const std::string mono = Music(32000, 1);
  const auto run = [&](Worker mode) {
    SetUp();
    g_workerBlocked.store(false);
    g_workerReleased.store(false);
    g_workerFreed.store(false);
    g_halvesBegun.store(0);
    g_halvesWaitedFor.store(0);
    g_soundWorkInsideLock = mode == Worker::INSIDE_LOCK;
    HoldOggDecodeWorker(mode == Worker::HELD);
    if (mode == Worker::BEGUN) {
      g_oggDecodeWorkerHook = BlockWorker;
      g_oggRefillWaitHook = ReleaseWorker;
    }
    ObjectNode* paused = Channel("paused", mono, SOURCE_TYPE_OGG);
    const auto [plain, looped, late] = StartWith(mono, paused, 3);
    for (int t = 0; t < 150; ++t) {
      // Every half queued by now has been taken by the blocked worker, or
      // waits behind the one it holds.
      EXPECT_TRUE(
          WaitForState([&] { return mode != Worker::BEGUN || g_workerBlocked.load() || QueuedOggHalves() == 0; }));
      if (t == 37) Request(looped, SOUND_SET_LOOP_END, 650);
      if (t == 44) Request(plain, SOUND_SET_LOOP_COUNT, 2);
      if (t == 52) Request(late, SOUND_SET_FREQUENCY, 300);
      if (t == 53) Request(late, SOUND_SET_VOLUME, 128);
      if (t == 61) Request(paused, SOUND_PAUSE, 1);
      if (t == 83) Request(paused, SOUND_PAUSE, 0);
      plat::AdvanceVirtualTime(20);
      RunSoundTick();
    }
    EXPECT_EQ(ChannelOf(plain)->state, CHANNEL_IDLE);  // its passes are over
    EXPECT_NE(ChannelOf(paused)->state, CHANNEL_IDLE);
    if (mode == Worker::HELD) {
      EXPECT_EQ(g_halvesBegun.load(), 0);
    } else if (mode == Worker::BEGUN) {
      EXPECT_GT(g_halvesWaitedFor.load(), 10);
      EXPECT_EQ(g_halvesWaitedFor.load(), g_halvesBegun.load() - (g_workerBlocked.load() ? 1 : 0));
    }
    g_workerFreed.store(true);
    return plat::RecordedAudio();
  };
  const std::vector<int16_t> reference = run(Worker::INSIDE_LOCK);
  for (Worker mode : {Worker::FREE, Worker::HELD, Worker::BEGUN}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const std::vector<int16_t> mix = run(mode);
    ASSERT_EQ(mix.size(), reference.size());
    EXPECT_TRUE(mix == reference);
  }
  EXPECT_GT(Loudest(reference), 3000);
}

// A half ahead goes to the worker only once the cursor is half way through
// the half it refills, so that a sound just started does not decode its
// third half beside the game's first frames; with the worker held, the
// tick decodes each when it is due, and the queue empties again.
TEST_F(SoundRefillTest, AHalfAheadGoesToTheWorkerHalfWayThroughTheHalfItRefills) {
  HoldOggDecodeWorker(true);
  ObjectNode* n = Channel("music", music_, SOURCE_TYPE_OGG);
  Request(n, SOUND_START, 0);
  const SoundChannel* c = ChannelOf(n);
  const uint32_t half = c->bufferBytes / 2;
  struct Tick {
    uint32_t write;
    size_t queued;
  };
  std::vector<Tick> ticks;
  for (int t = 0; t < 80; ++t) {
    plat::AdvanceVirtualTime(20);
    RunSoundTick();
    uint32_t write = 0;
    ASSERT_EQ(plat::GetAudioBufferPosition(c->buffer, nullptr, &write), plat::AUDIO_OK);
    ticks.push_back({write, QueuedOggHalves()});
  }
  // Each time a half is queued, the cursor has just passed the middle of
  // the half it runs through, which the queued half refills.
  int given = 0;
  for (size_t t = 1; t < ticks.size(); ++t) {
    if (ticks[t].queued == 0 || ticks[t - 1].queued != 0) continue;
    ++given;
    SCOPED_TRACE(t);
    const uint32_t middle = ticks[t].write < half ? half / 2 : half + half / 2;
    EXPECT_GE(ticks[t].write, middle);
    EXPECT_LT(ticks[t - 1].write % half, half / 2);
  }
  EXPECT_GE(given, 2);
  EXPECT_EQ(ticks.front().queued, 0u);  // the third half waits after the first tick
  EXPECT_NE(c->state, CHANNEL_IDLE);
}

// The tick of the test below, held at its first write outside the lock
// until the test lets it go, and the deletion that waits for that write.
std::atomic<int> g_writesBegun{0};
std::atomic<bool> g_writerHeld{false};
std::atomic<bool> g_writerGoes{false};
std::atomic<bool> g_deletionWaits{false};

void HoldFirstWrite() {
  if (++g_writesBegun > 1) return;
  g_writerHeld.store(true);
  WaitForState([] { return g_writerGoes.load(); });
}

void NoteDeletionWaits() { g_deletionWaits.store(true); }

// Two channels (Ogg and PCM) whose halves the tick hands over, the tick held at the
// write of the first while another thread deletes both (as a script does,
// inside the lock): the deletion waits for that write and frees the
// channels only after it, so that no half is written into a freed buffer,
// and the half of the other channel is dropped unwritten. Both jobs free
// themselves, and no buffer is left.
TEST_F(SoundRefillTest, ChannelsDeletedWhileAHalfIsWrittenOutsideTheLockAreFreedAfterTheWrite) {
  g_writesBegun.store(0);
  g_writerHeld.store(false);
  g_writerGoes.store(false);
  g_deletionWaits.store(false);
  ObjectNode* nodes[] = {Channel("a", music_, SOURCE_TYPE_OGG),
                         Channel("b", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV)};
  for (ObjectNode* n : nodes) Request(n, SOUND_START, 0);  // half 2 of each is due
  ASSERT_EQ(plat::AudioBufferCount(), 2u);
  g_halfWriteHook = HoldFirstWrite;
  g_bufferReleaseWaitHook = NoteDeletionWaits;
  std::thread tick([] { RunSoundTick(); });
  EXPECT_TRUE(WaitForState([] { return g_writerHeld.load(); }));

  std::atomic<bool> deleted{false};
  bool freedAfterTheWrite = false;
  std::thread script([&] {
    Lock lock(g_criticalSection);
    for (ObjectNode* n : nodes) DeleteChannel(n);
    freedAfterTheWrite = g_writerGoes.load();
    deleted.store(true);
  });
  EXPECT_TRUE(WaitForState([&] { return g_deletionWaits.load() || deleted.load(); }));
  g_writerGoes.store(true);
  script.join();
  tick.join();
  EXPECT_TRUE(g_deletionWaits.load());
  EXPECT_TRUE(freedAfterTheWrite);
  EXPECT_EQ(g_writesBegun.load(), 1);
  EXPECT_EQ(plat::AudioBufferCount(), 0u);
}

}  // namespace
}  // namespace vt::test
