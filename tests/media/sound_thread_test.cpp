// The sound thread: start-up with and without sound, the device's failure
// messages, the watchdog, the request queue, the pause decision and its
// effect, quitting, and the thread running beside producers and the mixer.
#include "media/sound_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "common/engine_lock.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/window_record.h"
#include "data/project_config.h"
#include "media/sound_requests.h"
#include "media/sound_stream.h"
#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/desktop/messages.h"
#include "platform/media/audio.h"
#include "script/script_runtime.h"
#include "shell/engine_reset.h"
#include "shell/tree_roots.h"
#include "tests/media/sound_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/sound_writer.h"

namespace vt::test {
namespace {

// Gathers the detail text of every recorded "MessageBox" platform call, in recording order, so a
// test can count the boxes shown and search their caption and text.
std::vector<std::string> Boxes() {
  std::vector<std::string> boxes;
  for (const auto& call : plat::RecordedCalls())
    if (call.what == "MessageBox") boxes.push_back(call.detail);
  return boxes;
}

// This is a linear scan that is true as soon as any error report carries the code; it ignores the
// quit flag and how many times the code appears.
bool Reported(int32_t code) {
  for (const ErrorReport& r : ErrorReports())
    if (r.code == code) return true;
  return false;
}

// Each test starts from a reset engine in sound mode 1 with fresh tree roots, and the engine is
// reset again afterwards, so a started sound thread or a scripted audio fault does not carry over
// to the next test.
class SoundStartTest : public testing::Test {
 protected:
  void SetUp() override { Prepare(1); }
  void TearDown() override { ResetEngine(); }
  // Order matters here. The reset comes first so that it does not wipe the mode just set, and the
  // roots are made after it because Root() searches g_soundRoot. Tests call Prepare again to rerun
  // start-up under another mode.
  static void Prepare(uint8_t mode) {
    ResetEngine();
    g_projectConfig.soundEnabled = mode;
    CreateTreeRoots();
  }
  // A null result means start-up made no root channel.
  static ObjectNode* Root() { return FindNodeByPath(g_soundRoot, "ROOT", 0); }
};

TEST_F(SoundStartTest, WithoutSoundTheThreadRunsAndNothingIsMade) {
  // With mode 0, start-up still returns 0 and the thread still reaches the running state, but it
  // makes neither a root node nor an audio device.
  Prepare(0);
  EXPECT_EQ(StartSoundSystem(), 0);
  EXPECT_EQ(g_soundThreadState.load(), SOUND_THREAD_RUNNING);
  EXPECT_EQ(Root(), nullptr);
  EXPECT_EQ(plat::CountRecorded("AudioDeviceCreated"), 0u);
}

TEST_F(SoundStartTest, WithSoundTheRootChannelPlaysSilenceAtLevelTwo) {
  EXPECT_EQ(StartSoundSystem(), 0);
  ObjectNode* root = Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->priority, ROOT_CHANNEL_ID);
  SoundChannel* c = ChannelOf(root);
  EXPECT_STREQ(c->fileName, " ");
  // The channel becomes playing on the sound thread, not inside StartSoundSystem. The loop
  // therefore polls up to 100 times at 5 ms each, about half a second, before checking.
  for (int i = 0; i < 100 && c->state.load() != CHANNEL_PLAYING; ++i) plat::SleepMs(5);
  // The fields checked below are written by the sound thread, so they are read under the engine's
  // critical section.
  std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
  EXPECT_EQ(c->state, CHANNEL_PLAYING);
  EXPECT_EQ(c->level, 2);
  ASSERT_NE(c->buffer, nullptr);
  // This volume is the same value that TheLastTickStopsEveryChannel expects on a stopped channel.
  EXPECT_EQ(plat::GetAudioBufferState(c->buffer).volume, -8428);
}

TEST_F(SoundStartTest, DeviceFailuresShowTheirMessageOnceAndSoundGoesOff) {
  // Each row pairs a device-creation result and a sound mode with the text the single box must
  // contain. DSERR_NODRIVER gives one text in mode 1 and another in mode 2, while DSERR_GENERIC
  // shows no box at all.
  struct Case {
    int32_t result;
    uint8_t mode;
    const char* text;  // null: no message
  };
  const Case cases[] = {
      {plat::DSERR_NODRIVER, 1, "サウンド機能が無効になっています。アプリケーション終了までサウンドは出力されません。"},
      {plat::DSERR_NODRIVER, 2, "利用可能なサウンドドライバが存在しませんでした。"},
      {plat::DSERR_ALLOCATED, 1, "サウンドリソースが使用中でした。"},
      {plat::E_OUTOFMEMORY, 2, "メモリ不足です。"},
      {plat::E_INVALIDARG, 1, "無効なパラメータです。"},
      {plat::CLASS_E_NOAGGREGATION, 1, "このオブジェクトは集合体をサポートしません。"},
      {plat::DSERR_GENERIC, 1, nullptr},
  };
  for (const Case& k : cases) {
    Prepare(k.mode);
    plat::SetAudioCreateResult(k.result);
    EXPECT_EQ(StartSoundSystem(), 0);
    const std::vector<std::string> boxes = Boxes();
    if (k.text != nullptr) {
      ASSERT_EQ(boxes.size(), 1u) << k.text;
      EXPECT_NE(boxes[0].find("caption=サウンド初期化エラー"), std::string::npos);
      EXPECT_NE(boxes[0].find(k.text), std::string::npos) << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    // Every failing result leaves start-up returning 0 but sound switched off: mode 0, no root
    // channel, and a null device pointer.
    EXPECT_EQ(SoundMode(), 0);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_EQ(g_directSound, nullptr);
  }
  // A refused cooperative level is error 110010 with flag 0.
  Prepare(1);
  // This fault is injected separately from the creation result. It ends as an error report rather
  // than a message box, does not request quit, and still turns sound off.
  plat::SetAudioFault(plat::AudioFault::COOPERATIVE_LEVEL, true);
  EXPECT_EQ(StartSoundSystem(), 0);
  EXPECT_TRUE(Reported(ERROR_SOUND_COOPERATIVE_LEVEL));
  EXPECT_EQ(g_quitRequested.load(), 0);
  EXPECT_EQ(SoundMode(), 0);
}

TEST_F(SoundStartTest, AHangingSetUpMeetsTheWatchdogOnce) {
  // When creation never returns, start-up gives up with -1 once the clock reaches
  // SOUND_WATCHDOG_MS. It shows the freeze message exactly once and leaves the thread in the
  // finished state.
  plat::SetAudioCreateHangs(true);
  EXPECT_EQ(StartSoundSystem(), -1);
  EXPECT_GE(plat::TimeGetTime(), SOUND_WATCHDOG_MS);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("DirectSoundの初期化でフリーズを検出しました。"), std::string::npos);
  EXPECT_EQ(g_soundThreadState.load(), SOUND_THREAD_FINISHED);
}

TEST_F(SoundStartTest, ASlowSetUpThatReportedDoneIsWaitedFor) {
  // The set-up's message box waits for the main thread (this one) while
  // start-up waits on another thread and the clock passes the watchdog's time.
  plat::MarkMainThread();
  plat::SetAudioCreateResult(plat::DSERR_NODRIVER);
  std::atomic<int32_t> result{99};
  std::thread starter([&] { result.store(StartSoundSystem()); });
  // Each pass advances the clock by a hundredth of the watchdog period. After about 200 passes it
  // exceeds twice that period, and from then on the loop services main-thread calls, so the box
  // can appear and end the loop. The 2000-pass cap stops a broken start-up from spinning for ever.
  for (int i = 0; i < 2000 && Boxes().empty(); ++i) {
    plat::AdvanceVirtualTime(SOUND_WATCHDOG_MS / 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (plat::TimeGetTime() > 2 * SOUND_WATCHDOG_MS) plat::ServiceMainThreadCalls();
  }
  starter.join();
  // Start-up waited past the watchdog time and returned 0 instead of -1. The only box shown is the
  // driver message, with no freeze text.
  EXPECT_EQ(result.load(), 0);
  EXPECT_GT(plat::TimeGetTime(), 2 * SOUND_WATCHDOG_MS);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].find("フリーズ"), std::string::npos);
}

TEST_F(SoundStartTest, AThreadThatCannotStartIsReported) {
  // Forcing thread creation to fail gives -1 and two boxes. Only the first, which names the thread
  // that could not be made, is checked.
  g_failSoundThreadStart = true;
  EXPECT_EQ(StartSoundSystem(), -1);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("Soundスレッドが作成できませんでした。"), std::string::npos);
}

TEST(SoundPauseDecisionTest, TruthTable) {
  using A = SoundPauseAction;
  // runWhileInactive, engine paused, window active, paused by focus -> action
  struct Row {
    uint8_t r, p, a, l;
    A action;
  };
  // DecideSoundPause is pure, so all 16 combinations are listed. With runWhileInactive 0, an
  // engine pause always gives PAUSE_ALL, even when already paused by focus. With runWhileInactive
  // 1, an engine pause gives PAUSE_ALL only when not yet paused by focus. Otherwise RESUME_ALL
  // needs the focus flag set, plus an active window or runWhileInactive.
  const Row rows[] = {
      {0, 0, 0, 0, A::PAUSE_ALL}, {0, 0, 0, 1, A::NONE},       {0, 0, 1, 0, A::NONE},      {0, 0, 1, 1, A::RESUME_ALL},
      {0, 1, 0, 0, A::PAUSE_ALL}, {0, 1, 0, 1, A::PAUSE_ALL},  {0, 1, 1, 0, A::PAUSE_ALL}, {0, 1, 1, 1, A::PAUSE_ALL},
      {1, 0, 0, 0, A::NONE},      {1, 0, 0, 1, A::RESUME_ALL}, {1, 0, 1, 0, A::NONE},      {1, 0, 1, 1, A::RESUME_ALL},
      {1, 1, 0, 0, A::PAUSE_ALL}, {1, 1, 0, 1, A::NONE},       {1, 1, 1, 0, A::PAUSE_ALL}, {1, 1, 1, 1, A::NONE},
  };
  // The streamed digits, such as "0101", name the failing row.
  for (const Row& row : rows)
    EXPECT_EQ(DecideSoundPause(row.r, row.p, row.a, row.l), row.action)
        << int(row.r) << int(row.p) << int(row.a) << int(row.l);
}

class SoundQueueTest : public SoundTest {};

TEST_F(SoundQueueTest, RequestsRunInPushOrderAndAFullRingRefusesTheNewOne) {
  ObjectNode* node = Channel("q", RampWave(8000, 1, 16, 1600), SOURCE_TYPE_WAV);
  SoundChannel* c = ChannelOf(node);
  // Only SOUND_QUEUE_SLOTS - 1 requests fit. The next push is refused with -1 and a single
  // ERROR_SOUND_QUEUE_FULL report whose quit flag is 0.
  for (int32_t i = 1; i < SOUND_QUEUE_SLOTS; ++i) ASSERT_GE(PushSoundCommand(node, SOUND_SET_FADE_TARGET, i), 0);
  EXPECT_EQ(PushSoundCommand(node, SOUND_SET_FADE_TARGET, 5000), -1);
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_EQ(ErrorReports()[0].code, ERROR_SOUND_QUEUE_FULL);
  EXPECT_EQ(ErrorReports()[0].quitFlag, 0);
  WaitForSoundRequest(-1);  // nothing to wait for
  RunSoundTick();
  // One tick drains the whole ring in push order. The last value pushed, SOUND_QUEUE_SLOTS - 1,
  // becomes fadeTarget, and the one before it becomes previousTarget.
  EXPECT_EQ(c->fadeTarget, SOUND_QUEUE_SLOTS - 1);
  EXPECT_EQ(c->previousTarget, SOUND_QUEUE_SLOTS - 2);
  // Two requests of one frame: in push order within one tick.
  PushSoundCommand(node, SOUND_SET_VOLUME, 100);
  PushSoundCommand(node, SOUND_SET_VOLUME, 50);
  PushSoundCommand(node, SOUND_START, 0);
  RunSoundTick();
  // The later volume request wins, giving 50, and the start puts the channel into fading. Twenty
  // more ticks reach level 50 and the playing state.
  EXPECT_EQ(c->fadeTarget, 50);
  EXPECT_EQ(c->state, CHANNEL_FADING);
  Run(20);
  EXPECT_EQ(c->level, 50);
  EXPECT_EQ(c->state, CHANNEL_PLAYING);
}

TEST_F(SoundQueueTest, AnInactiveWindowPausesEverythingAndItsReturnResumesWhatMayPlay) {
  ASSERT_EQ(CreateRootSoundChannel(), 0);
  ObjectNode* root = FindNodeByPath(g_soundRoot, "ROOT", 0);
  ObjectNode* plain = Channel("plain", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV);
  ObjectNode* disabled = Channel("disabled", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV);
  ObjectNode* paused = Channel("paused", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV);
  ObjectNode* after = Channel("after", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV);
  // All four starts take effect in the single tick below. One channel is then paused by script and
  // another is disabled.
  for (ObjectNode* n : {plain, disabled, paused, after}) PushSoundCommand(n, SOUND_START, 0);
  RunSoundTick();
  Request(paused, SOUND_PAUSE, 1);
  ChannelOf(disabled)->enabled = 0;
  g_runWhileInactive.store(0);  // the game pauses while its window is inactive
  {
    std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
    MainWindow().active = 0;
  }
  Run(20);
  EXPECT_EQ(g_soundsPausedByFocus, 1);
  // A focus pause reaches every channel, the root and the disabled and script-paused ones
  // included. Each gets a nonzero pausedAt and loses its buffer.
  for (ObjectNode* n : {root, plain, disabled, paused, after}) {
    EXPECT_NE(ChannelOf(n)->pausedAt, 0u) << n->name;
    EXPECT_EQ(ChannelOf(n)->buffer, nullptr) << n->name;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
    MainWindow().active = 1;
  }
  Run(20);
  EXPECT_EQ(g_soundsPausedByFocus, 0);
  // After reactivation, only channels that were neither disabled nor paused by script get a
  // playing buffer back.
  for (ObjectNode* n : {root, plain, after}) EXPECT_TRUE(plat::GetAudioBufferState(ChannelOf(n)->buffer).playing);
  EXPECT_EQ(ChannelOf(disabled)->buffer, nullptr);  // re-enabling alone does not resume it
  EXPECT_EQ(ChannelOf(paused)->buffer, nullptr);    // paused by script stays paused
  // The channels after a paused one are still refilled.
  const uint8_t half = ChannelOf(after)->half;
  Run(600);
  EXPECT_NE(ChannelOf(after)->half, half);
  EXPECT_EQ(ChannelOf(after)->state, CHANNEL_PLAYING);
}

TEST_F(SoundQueueTest, TheLastTickStopsEveryChannel) {
  ObjectNode* a = Channel("a", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV);
  ObjectNode* b = Channel("b", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV);
  PushSoundCommand(a, SOUND_START, 0);
  PushSoundCommand(b, SOUND_START, 0);
  Run(40);
  g_quitRequested.store(1);
  // On the tick after a quit request, RunSoundTick returns true and leaves every channel idle.
  EXPECT_TRUE(RunSoundTick());
  for (ObjectNode* n : {a, b}) {
    EXPECT_EQ(ChannelOf(n)->state, CHANNEL_IDLE);
    EXPECT_EQ(plat::GetAudioBufferState(ChannelOf(n)->buffer).volume, -8428);
  }
  // The quit flag is global, so it is cleared again here.
  g_quitRequested.store(0);
}

TEST_F(SoundQueueTest, AConvertedSoundResumesFromItsPcmImage) {
  // This is two seconds of a 440 Hz mono tone at 22050 Hz, encoded as IMA ADPCM. After pause and
  // unpause, a startMs above 250 shows that playback kept its position instead of restarting from
  // zero.
  const std::vector<int16_t> tone = tools::ToneSamples(440, 22050, 1, 22050 * 2, 0.5);
  ObjectNode* node = Channel("adpcm", tools::EncodeWave(tools::WaveCodec::IMA_ADPCM, tone, 1, 22050), SOURCE_TYPE_WAV);
  Request(node, SOUND_START, 0);
  Run(300);
  Request(node, SOUND_PAUSE, 1);
  Request(node, SOUND_PAUSE, 0);
  SoundChannel* c = ChannelOf(node);
  EXPECT_EQ(c->state, CHANNEL_PLAYING);
  EXPECT_EQ(c->pausedAt, 0u);
  EXPECT_TRUE(plat::GetAudioBufferState(c->buffer).playing);
  EXPECT_EQ(c->sourceFormat, SOURCE_FORMAT_CONVERTED);
  EXPECT_GT(c->startMs, 250);
}

// The sound thread, producers on a script thread and the headless mixer on
// a thread of its own, all at once (run under ThreadSanitizer in CI): WAV
// and Ogg channels (whose halves decode outside the lock) loaded, started,
// paused and released, and an Ogg channel deleted each round.
TEST(SoundThreadsTest, ProducersTheSoundThreadAndTheMixerTogether) {
  ResetEngine();
  g_projectConfig.soundEnabled = 1;
  CreateTreeRoots();
  // This is the same set-up as Prepare(1), plus the mixer on its own thread and kept audio, so the
  // last check can see mixed output.
  plat::SetHeadlessMixerThread(true);
  plat::KeepRecordedAudio(true);
  ASSERT_EQ(StartSoundSystem(), 0);
  std::string wave = RampWave(8000, 1, 16, 16000);
  struct Played {
    ObjectNode* node;
    const char* file;
    uint8_t type;
  };
  std::vector<Played> played;
  // A new channel (under the lock: the sound thread walks the tree).
  const auto make = [](const char* name) {
    std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
    ObjectNode* n = CreateNode(g_soundRoot, name, 1, 0);
    CreateSoundChannel(n);
    return n;
  };
  played.push_back({make("S0/x"), "ramp.wav", SOURCE_TYPE_WAV});
  played.push_back({make("S0/y"), "tone.ogg", SOURCE_TYPE_OGG});
  // The files are written after the channels exist but before any SOUND_LOAD names them.
  ProjectFolder folder;
  folder.WriteHostFile("ramp.wav", wave);
  folder.WriteHostFile("tone.ogg", tools::EncodeOggVorbis(tools::ToneSamples(440, 22050, 2, 22050, 0.5), 2, 22050));
  // Loads and starts a channel, then waits until the sound thread has
  // filled its second half (unless it waits paused, or ended).
  const auto start = [](const Played& p, int32_t level) {
    {
      std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
      ChannelOf(p.node)->sourceType = p.type;
    }
    // Load and start are awaited, but the volume request is not. It sits between them in the ring,
    // so push order runs it before the start.
    WaitForSoundRequest(PushSoundCommand(p.node, SOUND_LOAD, 0, p.file));
    PushSoundCommand(p.node, SOUND_SET_VOLUME, level);
    WaitForSoundRequest(PushSoundCommand(p.node, SOUND_START, 20));
    for (bool waiting = true; waiting;) {
      std::this_thread::yield();
      std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
      const SoundChannel* c = ChannelOf(p.node);
      // The wait ends once the second half is filled, the channel is paused or idle, or quit is
      // requested. Each check is made under the lock, with a yield outside it.
      waiting = c->half != 2 && c->pausedAt == 0 && c->state != CHANNEL_IDLE && g_quitRequested.load() == 0;
    }
  };
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (int round = 0; round < 20; ++round) {
      for (const Played& p : played) {
        // Across rounds the level cycles through 0, 64, 128 and 192, and the pause request
        // alternates between 0 and 1.
        start(p, 64 * (round % 4));
        WaitForSoundRequest(PushSoundCommand(p.node, SOUND_PAUSE, round % 2));
        WaitForChannelIdle(ChannelOf(p.node), PushSoundCommand(p.node, SOUND_RELEASE, 0));
      }
      // Each round makes a new Ogg channel under the same name and releases it without waiting.
      const Played gone{make("S0/z"), "tone.ogg", SOURCE_TYPE_OGG};
      start(gone, 256);
      QueueSoundRelease(gone.node);  // deleted while the others play
    }
    done.store(true);
  });
  // Only this loop advances the virtual clock while the producer runs, one step per pass.
  while (!done.load()) {
    plat::AdvanceVirtualTime(1);
    std::this_thread::yield();
  }
  producer.join();
  EXPECT_FALSE(plat::RecordedAudio().empty());
  ResetEngine();
}

}  // namespace
}  // namespace vt::test
