// The slow part of a LOAD or START of an Ogg sound (the file's read and its
// decoder's open, the start's seek and first half; both for a start of a
// sound that ended by itself) runs outside the engine lock: the mix and the channels are as when it runs inside it,
// requests queued meanwhile wait for the next tick, and a channel released or freed meanwhile is left alone and freed
// whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/engine_lock.h"
#include "media/sound_requests.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/media/audio.h"
#include "tests/media/sound_fixture.h"
#include "tests/support/project_folder.h"
#include "tools/sound_writer.h"

namespace vt::test {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// A second of a chord with some noise, 44.1 kHz stereo.
std::string Music() {
  constexpr uint32_t RATE = 44100;
  std::vector<int16_t> samples = tools::ToneSamples(330, RATE, 2, RATE, 0.4);
  const std::vector<int16_t> other = tools::ToneSamples(523, RATE, 2, RATE, 0.2);
  uint32_t seed = 5;
  for (size_t i = 0; i < samples.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    samples[i] = static_cast<int16_t>(samples[i] + other[i] + static_cast<int16_t>(seed >> 16) / 32);
  }
  return tools::EncodeOggVorbis(samples, 2, RATE);
}

std::atomic<int> g_works{0};
std::atomic<int> g_holdAt{0};  // the count of works at the one held
std::atomic<bool> g_holdWork{false};
std::atomic<bool> g_workHeld{false};
std::atomic<bool> g_workGoes{false};

void CountWork() { g_works.fetch_add(1); }

// Holds the work until the test lets it go.
void HoldWork() {
  if (g_works.fetch_add(1) + 1 != g_holdAt.load() || !g_holdWork.load()) return;
  g_workHeld.store(true);
  WaitForState([] { return g_workGoes.load(); });
}

class SoundCommandWorkTest : public SoundTest {
 protected:
  SoundCommandWorkTest() : SoundTest(true) {}

  void SetUp() override {
    SoundTest::SetUp();
    g_works.store(0);
    g_holdWork.store(false);
    g_workHeld.store(false);
    g_workGoes.store(false);
    folder_.WriteHostFile("m.ogg", music_);
    folder_.WriteHostFile("w.wav", RampWave(8000, 1, 16, 16000));
  }

  // A channel that has no file yet.
  static ObjectNode* Empty(const char* name, uint8_t sourceType) {
    ObjectNode* node = CreateNode(g_soundRoot, (std::string("S0/") + name).c_str(), 1, 0);
    CreateSoundChannel(node)->sourceType = sourceType;
    return node;
  }
  static bool Handled(int32_t slot) {
    Lock lock(g_criticalSection);
    return SoundRequestHandled(slot);
  }
  static uint8_t StateOf(ObjectNode* node) {
    Lock lock(g_criticalSection);
    return ChannelOf(node)->state;
  }
  // Loads m.ogg into the channel and plays it once to its end: a start
  // then opens the file again.
  static void PlayedToItsEnd(ObjectNode* node) {
    PushSoundCommand(node, SOUND_LOAD, 0, "m.ogg");
    RunSoundTick();
    ChannelOf(node)->playLimit = 1;
    PushSoundCommand(node, SOUND_START, 0);
    Run(1500);
    ASSERT_EQ(StateOf(node), CHANNEL_IDLE);
  }
  // The tick on a thread of its own, held at its work (the second part of
  // a start again: part 2).
  static std::thread HeldTick(int part = 1) {
    g_holdAt.store(g_works.load() + part);
    g_holdWork.store(true);
    std::thread tick([] { RunSoundTick(); });
    EXPECT_TRUE(WaitForState([] { return g_workHeld.load(); })) << "the tick never reached the work";
    return tick;
  }

  // The channel made ready for `code`: nothing for a LOAD; for a START,
  // m.ogg loaded, or (a start again) played to its end.
  static void ReadyFor(ObjectNode* node, uint8_t code, int againPart) {
    if (againPart != 0) {
      PlayedToItsEnd(node);
    } else if (code == SOUND_START) {
      PushSoundCommand(node, SOUND_LOAD, 0, "m.ogg");
      RunSoundTick();
      ASSERT_EQ(StateOf(node), CHANNEL_LOADED);
    }
  }

  const std::string music_ = Music();
  ProjectFolder folder_;
};

// Loads and starts of Ogg channels (plain, from a later start with a loop
// end, a missing file, a start again after the sound ended by itself)
// beside a WAV channel, their work inside the lock and outside it: the same
// mix to the sample, the same channels.
TEST_F(SoundCommandWorkTest, LoadsAndStartsOutsideTheLockSoundAsInside) {
  struct Outcome {
    std::vector<int16_t> mix;
    std::vector<int> states;
    std::vector<int64_t> lengths;
  };
  const auto run = [&](bool inside) {
    SetUp();
    g_soundWorkInsideLock = inside;
    g_soundCommandWorkHook = CountWork;
    ObjectNode* plain = Empty("plain", SOURCE_TYPE_OGG);
    ObjectNode* later = Empty("later", SOURCE_TYPE_OGG);
    ObjectNode* missing = Empty("missing", SOURCE_TYPE_OGG);
    ObjectNode* wave = Empty("wave", SOURCE_TYPE_WAV);
    ObjectNode* again = Empty("again", SOURCE_TYPE_OGG);
    PushSoundCommand(again, SOUND_LOAD, 0, "m.ogg");
    PushSoundCommand(again, SOUND_SET_START, 400);
    Run(20);
    ChannelOf(again)->playLimit = 1;
    PushSoundCommand(plain, SOUND_LOAD, 0, "m.ogg");
    PushSoundCommand(plain, SOUND_SET_VOLUME, 200);
    PushSoundCommand(plain, SOUND_START, 100);
    PushSoundCommand(later, SOUND_LOAD, 0, "m.ogg");
    PushSoundCommand(later, SOUND_SET_START, 300);
    PushSoundCommand(later, SOUND_SET_LOOP_END, 700);
    PushSoundCommand(later, SOUND_START, 0);
    PushSoundCommand(missing, SOUND_LOAD, 0, "none.ogg");
    PushSoundCommand(missing, SOUND_START, 0);
    PushSoundCommand(wave, SOUND_LOAD, 0, "w.wav");
    PushSoundCommand(wave, SOUND_START, 0);
    PushSoundCommand(again, SOUND_START, 0);
    Run(1500);
    EXPECT_EQ(ChannelOf(again)->state, CHANNEL_IDLE);  // played to its end
    PushSoundCommand(again, SOUND_SET_VOLUME, 150);
    PushSoundCommand(again, SOUND_START, 50);
    Run(500);
    Outcome out;
    for (ObjectNode* n : {plain, later, missing, wave, again}) {
      out.states.push_back(ChannelOf(n)->state);
      out.lengths.push_back(ChannelOf(n)->lengthMs);
    }
    out.mix = plat::RecordedAudio();
    // The four loads (the missing file's too), the three starts, the
    // missing file's start (a start again, whose read fails again) and the
    // start again's two parts.
    EXPECT_EQ(g_works.load(), inside ? 0 : 10);
    return out;
  };
  const Outcome inside = run(true);
  const Outcome outside = run(false);
  EXPECT_EQ(outside.states, inside.states);
  EXPECT_EQ(outside.lengths, inside.lengths);
  ASSERT_EQ(outside.mix.size(), inside.mix.size());
  EXPECT_TRUE(outside.mix == inside.mix);
  int loudest = 0;
  for (int16_t v : outside.mix) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  EXPECT_GT(loudest, 3000);
}

// A release or a stop queued while a channel's load or start is outside
// the lock (the lock is free: the request is queued) waits for the next
// tick; the load or start is finished first, and the release then ends the
// channel and frees its buffer.
TEST_F(SoundCommandWorkTest, ARequestQueuedWhileTheWorkIsOutsideTheLockWaitsForTheNextTick) {
  struct Case {
    uint8_t held;     // the request held outside
    int againPart;    // a start again, held at its first or second part
    uint8_t request;  // the one queued meanwhile
    uint8_t afterHeld;
    uint8_t afterRequest;
  };
  const Case cases[] = {
      {SOUND_LOAD, 0, SOUND_RELEASE, CHANNEL_LOADED, CHANNEL_IDLE},
      {SOUND_START, 0, SOUND_RELEASE, CHANNEL_FADING, CHANNEL_IDLE},
      {SOUND_START, 0, SOUND_FADE_OUT_STOP, CHANNEL_FADING, CHANNEL_FADING_OUT},
      {SOUND_START, 1, SOUND_RELEASE, CHANNEL_FADING, CHANNEL_IDLE},
      {SOUND_START, 2, SOUND_FADE_OUT_STOP, CHANNEL_FADING, CHANNEL_FADING_OUT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int{k.held} << " (part " << k.againPart << ") then " << int{k.request});
    SetUp();
    ObjectNode* node = Empty("a", SOURCE_TYPE_OGG);
    ReadyFor(node, k.held, k.againPart);
    if (HasFatalFailure()) return;
    g_soundCommandWorkHook = HoldWork;
    const int32_t held = PushSoundCommand(node, k.held, 0, k.held == SOUND_LOAD ? "m.ogg" : nullptr);
    std::thread tick = HeldTick(std::max(k.againPart, 1));
    const int32_t queued = PushSoundCommand(node, k.request, 1000);  // a stop fading for a second
    EXPECT_FALSE(Handled(held));
    g_workGoes.store(true);
    tick.join();
    EXPECT_TRUE(Handled(held));
    EXPECT_FALSE(Handled(queued));
    EXPECT_EQ(StateOf(node), k.afterHeld);
    g_holdWork.store(false);
    Run(20);
    EXPECT_TRUE(Handled(queued));
    // A stop from a level still 0 ends at once.
    const uint8_t after = StateOf(node);
    EXPECT_TRUE(after == k.afterRequest || (k.request == SOUND_FADE_OUT_STOP && after == CHANNEL_IDLE)) << int{after};
    if (k.request == SOUND_RELEASE) {
      EXPECT_EQ(plat::AudioBufferCount(), 0u);
    }
  }
}

// A channel freed with its node by another thread (inside the lock) while
// its load or start (or either part of a start again) is outside the lock:
// the work reads nothing of it afterwards, frees what it made, and the
// request counts as handled.
TEST_F(SoundCommandWorkTest, AChannelFreedWhileItsWorkIsOutsideTheLockIsLeftAlone) {
  struct Case {
    uint8_t code;
    int againPart;
  };
  for (const Case k : {Case{SOUND_LOAD, 0}, Case{SOUND_START, 0}, Case{SOUND_START, 1}, Case{SOUND_START, 2}}) {
    SCOPED_TRACE(testing::Message() << int{k.code} << " (part " << k.againPart << ")");
    const uint8_t code = k.code;
    SetUp();
    ObjectNode* node = Empty("a", SOURCE_TYPE_OGG);
    ReadyFor(node, code, k.againPart);
    if (HasFatalFailure()) return;
    g_soundCommandWorkHook = HoldWork;
    const int32_t slot = PushSoundCommand(node, code, 0, code == SOUND_LOAD ? "m.ogg" : nullptr);
    std::thread tick = HeldTick(std::max(k.againPart, 1));
    std::thread script([node] { DeleteChannel(node); });
    script.join();
    g_workGoes.store(true);
    tick.join();
    EXPECT_TRUE(Handled(slot));
    EXPECT_EQ(plat::AudioBufferCount(), 0u);
  }
}

}  // namespace
}  // namespace vt::test
