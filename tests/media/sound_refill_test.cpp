// Ogg halves decoded outside the engine lock: the mix sounds as when they
// are decoded inside it, and a half decoded while its channel was changed,
// paused, released or deleted is never heard; what the decode reads stays
// alive until it is done.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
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
  static std::vector<OggRefill*> DueJobs() {
    std::vector<OggRefill*> due;
    Lock lock(g_criticalSection);
    RefillSoundStreams(g_soundRoot->firstChild, &due);
    return due;
  }
  static void Finish(OggRefill* job) {
    Lock lock(g_criticalSection);
    FinishOggRefill(job);
  }
  // One refill outside the lock for the only due channel.
  static void RefillOnce() {
    const std::vector<OggRefill*> due = DueJobs();
    ASSERT_EQ(due.size(), 1u);
    DecodeOggRefill(due[0]);
    Finish(due[0]);
  }

  const std::string music_ = Music(22050, 2);
};

// The same channels ticked for three seconds, their halves decoded inside
// the lock and outside it: the same mix, to the sample.
TEST_F(SoundRefillTest, HalvesDecodedOutsideTheLockSoundAsInside) {
  const std::string mono = Music(32000, 1);
  const auto run = [&](bool inside) {
    SetUp();
    g_decodeOggInsideLock = inside;
    ObjectNode* plain = Channel("plain", music_, SOURCE_TYPE_OGG);
    ObjectNode* looped = Channel("looped", mono, SOURCE_TYPE_OGG);
    ObjectNode* late = Channel("late", music_, SOURCE_TYPE_OGG);
    ObjectNode* wave = Channel("wave", RampWave(8000, 1, 16, 16000), SOURCE_TYPE_WAV);
    Request(looped, SOUND_SET_LOOP_START, 300);
    Request(looped, SOUND_SET_LOOP_END, 900);
    ChannelOf(late)->startMs = -700;
    Request(plain, SOUND_SET_LOOP_END, 700);
    Request(plain, SOUND_SET_LOOP_COUNT, 2);
    ChannelOf(plain)->playLimit = 2;
    for (ObjectNode* n : {plain, looped, late, wave}) Request(n, SOUND_START, 0);
    Run(3000);
    EXPECT_EQ(ChannelOf(plain)->state, CHANNEL_IDLE);  // two passes over
    return plat::RecordedAudio();
  };
  const std::vector<int16_t> inside = run(true);
  const std::vector<int16_t> outside = run(false);
  ASSERT_EQ(outside.size(), inside.size());
  EXPECT_TRUE(outside == inside);
  int loudest = 0;
  for (int16_t v : outside) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  EXPECT_GT(loudest, 3000);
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
      {"deleted",
       [](ObjectNode* n) {
         Lock lock(g_criticalSection);
         SoundChannel* c = ChannelOf(n);
         UnlinkNode(n);
         n->payload = nullptr;
         FreeSoundChannel(c);
         FreeNodeShell(n);
       },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    // The reference: the change made before an in-place fill of half 2.
    ObjectNode* ref = Channel("ref", music_, SOURCE_TYPE_OGG);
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

    ObjectNode* node = Channel("x", music_, SOURCE_TYPE_OGG);
    Request(node, SOUND_START, 0);
    const std::vector<OggRefill*> due = DueJobs();  // half 2, begun
    ASSERT_EQ(due.size(), 1u);
    k.change(node);  // while the decode runs
    DecodeOggRefill(due[0]);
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
  const std::vector<OggRefill*> due = DueJobs();
  ASSERT_EQ(due.size(), 1u);
  Request(node, SOUND_PAUSE, 1);
  DecodeOggRefill(due[0]);
  Finish(due[0]);
  Request(node, SOUND_PAUSE, 0);
  SoundChannel* c = ChannelOf(node);
  ASSERT_NE(c->buffer, nullptr);
  EXPECT_EQ(c->half, 1);  // the resume filled half 1 itself
  RefillOnce();
  EXPECT_EQ(c->half, 2);
  EXPECT_NE(c->ogg, nullptr);
}

}  // namespace
}  // namespace vt::test
