#include "media/sound_thread.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "common/engine_lock.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "media/sound_requests.h"
#include "media/sound_stream.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/threads.h"
#include "platform/desktop/messages.h"
#include "script/script_runtime.h"

namespace vt {

SoundCommandQueue* g_soundQueue = nullptr;
std::atomic<uint8_t> g_soundThreadState{SOUND_THREAD_NOT_STARTED};
uint8_t g_soundInitDone = 0;
plat::AudioDevice* g_directSound = nullptr;
uint8_t g_soundsPausedByFocus = 0;
bool g_failSoundThreadStart = false;
void (*g_soundTickLockObserver)(bool held) = nullptr;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int32_t ROOT_CHANNEL_LEVEL = 2;

plat::Thread* g_soundThread = nullptr;
// Set as the thread's last act (the watchdog may have marked it finished
// long before).
std::atomic<uint8_t> g_soundThreadExited{0};

const char* const INIT_CAPTION = "サウンド初期化エラー";

// The message for a failed device set-up, null for a result without one.
const char* InitFailureText(int32_t result, uint8_t mode) {
  switch (result) {
    case plat::CLASS_E_NOAGGREGATION:
      return "このオブジェクトは集合体をサポートしません。";
    case plat::E_OUTOFMEMORY:
      return "メモリ不足です。";
    case plat::E_INVALIDARG:
      return "無効なパラメータです。";
    case plat::DSERR_ALLOCATED:
      return "サウンドリソースが使用中でした。他の音楽プレーヤー等、起動、常駐しているソフトがあれば終了させてくださ"
             "い。";
    case plat::DSERR_NODRIVER:
      return mode == 2 ? "利用可能なサウンドドライバが存在しませんでした。起動にはサウンド機能が正常に動作している必要"
                         "があります。"
                       : "サウンド機能が無効になっています。アプリケーション終了までサウンドは出力されません。";
    default:
      return nullptr;
  }
}

bool ThreadServing() {
  return g_soundThreadState.load() == SOUND_THREAD_RUNNING && g_quitRequested.load(std::memory_order_relaxed) == 0;
}

// One poll of a producer's wait: the calls handed to the main thread run
// meanwhile (the sound thread may be waiting for one).
void WaitOneMillisecond() {
  plat::ServiceMainThreadCalls();
  plat::SleepMs(1);
  std::this_thread::yield();  // a headless sleep does not block
}

}  // namespace

void CreateSoundCommandQueue() {
  // A new queue comes from calloc, whose fresh pages read as zero without
  // being made present; only a queue used before is cleared.
  bool zeroed = false;
  if (g_soundQueue == nullptr) {
    void* bytes = std::calloc(1, sizeof(SoundCommandQueue));
    zeroed = bytes != nullptr;
    g_soundQueue = zeroed ? new (bytes) SoundCommandQueue : new SoundCommandQueue;
  }
  SoundCommandQueue& q = *g_soundQueue;
  if (!zeroed) {
    std::memset(q.nodes, 0, sizeof q.nodes);
    std::memset(q.codes, 0, sizeof q.codes);
    std::memset(q.names, 0, sizeof q.names);
    std::memset(q.params, 0, sizeof q.params);
    for (auto& d : q.done) d.store(0);
  }
  q.readIndex = 0;
  q.writeIndex = 0;
  q.handlers[0] = nullptr;
  q.handlers[SOUND_LOAD] = HandleSoundLoad;
  q.handlers[SOUND_START] = HandleSoundStart;
  q.handlers[SOUND_PAUSE] = HandleSoundPause;
  q.handlers[SOUND_FADE_OUT_STOP] = HandleSoundFadeOutStop;
  q.handlers[SOUND_SET_VOLUME] = HandleSoundSetVolume;
  q.handlers[SOUND_SET_FADE_TARGET] = HandleSoundSetFadeTarget;
  q.handlers[SOUND_SET_LOOP_COUNT] = HandleSoundSetLoopCount;
  q.handlers[SOUND_SET_LOOP_END] = HandleSoundSetLoopEnd;
  q.handlers[SOUND_SET_START] = HandleSoundSetStart;
  q.handlers[SOUND_SET_LOOP_START] = HandleSoundSetLoopStart;
  q.handlers[SOUND_SET_PAN] = HandleSoundSetPan;
  q.handlers[SOUND_SET_FREQUENCY] = HandleSoundSetFrequency;
  q.handlers[SOUND_EXISTS] = HandleSoundExists;
  q.handlers[SOUND_RELEASE] = HandleSoundRelease;
}

int32_t StartSoundSystem() {
  CreateSoundCommandQueue();
  StartSoundThread();
  const uint32_t t0 = plat::TimeGetTime();
  for (;;) {
    uint8_t state;
    uint8_t initDone;
    {
      Lock lock(g_criticalSection);
      state = g_soundThreadState.load();
      initDone = g_soundInitDone;
    }
    if (state == SOUND_THREAD_RUNNING) {
      if (SoundMode() != 0) return CreateRootSoundChannel() != 0 ? -1 : 0;
      return 0;
    }
    // A thread that ended already (quit was set meanwhile) has nothing to wait for.
    if (state == SOUND_THREAD_FINISHED) return -1;
    if (initDone == 0 && plat::TimeGetTime() - t0 >= SOUND_WATCHDOG_MS) {
      ShowMessageBox("", "%s", SysText("DirectSoundの初期化でフリーズを検出しました。\r\n強制的に終了します。"));
      Lock lock(g_criticalSection);
      g_soundThreadState.store(SOUND_THREAD_FINISHED);
      return -1;
    }
    // The thread's message boxes are shown here, on the main thread.
    WaitOneMillisecond();
  }
}

bool StartSoundThread() {
  bool started = false;
  // A thread of an earlier start that has ended is joined first.
  if (g_soundThread != nullptr) {
    if (g_soundThreadExited.load() != 0) {
      plat::JoinThread(std::exchange(g_soundThread, nullptr));
    } else {
      plat::DetachThread(std::exchange(g_soundThread, nullptr));
    }
  }
  if (!g_failSoundThreadStart) {
    // (The scheduler's hint to run it on the last processor is left out.)
    g_soundThreadExited.store(0);
    g_soundThread = plat::StartThread([](void*) { SoundThreadMain(); }, nullptr);
    if (g_soundThread != nullptr) {
      // The device set-up runs on the clock's time, not ahead of it.
      plat::StartFollowingClock(plat::ThreadId(g_soundThread));
      started = true;
    }
  }
  if (!started) ShowMessageBox(nullptr, "%s", SysText("[エラー]\n\nSoundスレッドが作成できませんでした。"));
  return started;
}

int32_t InitDirectSound() {
  plat::AudioDevice* device = nullptr;
  const int32_t created = plat::CreateAudioDevice(&device);
  if (created != plat::AUDIO_OK) return created;
  {
    Lock lock(g_criticalSection);
    g_directSound = device;
  }
  // A refused level leaves the device made.
  if (plat::SetAudioCooperativeLevel(device, MainWindow().handle, plat::AUDIO_LEVEL_PRIORITY) != plat::AUDIO_OK)
    return -1;
  return 0;
}

void SoundThreadMain() {
  // Headless, the clock waits for a slow set-up but not for a blocked one.
  plat::StartFollowingClock(std::this_thread::get_id());
  if (SoundMode() != 0) {
    const int32_t result = InitDirectSound();
    {
      Lock lock(g_criticalSection);
      g_soundInitDone = 1;
    }
    const uint8_t mode = SoundMode();
    if (result == 0) {
      SetSoundMode(1);
    } else if (mode == 1 || mode == 2) {
      if (result == -1) {
        ReportError(ERROR_SOUND_COOPERATIVE_LEVEL, 0);
      } else if (const char* text = InitFailureText(result, mode)) {
        ShowMessageBox(SysText(INIT_CAPTION), "%s", SysText(text));
      }
      SetSoundMode(0);
    }
  }
  {
    Lock lock(g_criticalSection);
    g_soundThreadState.store(SOUND_THREAD_RUNNING);
  }
  RunSoundServiceLoop();
  ReleaseAllSoundChannels();
  StopOggDecodeWorker();
  ReleaseDirectSound();
  plat::StopFollowingClock();
  {
    Lock lock(g_criticalSection);
    g_soundThreadState.store(SOUND_THREAD_FINISHED);
  }
  g_soundThreadExited.store(1);
}

SoundPauseAction DecideSoundPause(uint8_t runWhileInactive, uint8_t enginePaused, uint8_t windowActive,
                                  uint8_t pausedByFocus) {
  if (runWhileInactive == 0) {
    if (enginePaused == 1) return SoundPauseAction::PAUSE_ALL;  // again on every tick while paused
    if (windowActive == 0 && pausedByFocus == 0) return SoundPauseAction::PAUSE_ALL;
    if (enginePaused == 0 && windowActive == 1 && pausedByFocus == 1) return SoundPauseAction::RESUME_ALL;
    return SoundPauseAction::NONE;
  }
  // The window's activity is not looked at.
  if (enginePaused == 1 && pausedByFocus == 0) return SoundPauseAction::PAUSE_ALL;
  if (enginePaused == 0 && pausedByFocus == 1) return SoundPauseAction::RESUME_ALL;
  return SoundPauseAction::NONE;
}

namespace {

// The engine lock as the tick takes it, told to the observer.
class TickLock {
 public:
  TickLock() {
    if (g_soundTickLockObserver != nullptr) g_soundTickLockObserver(true);
  }
  ~TickLock() {
    if (g_soundTickLockObserver != nullptr) g_soundTickLockObserver(false);
  }
  TickLock(const TickLock&) = delete;
  TickLock& operator=(const TickLock&) = delete;

 private:
  Lock lock_{g_criticalSection};
};

// Handles the queued requests up to `end`, or stops at one whose slow part
// is done outside the lock (taken into *work; true then).
bool DrainSoundCommandsTo(int32_t end, SoundCommandWork* work) {
  SoundCommandQueue& q = *g_soundQueue;
  while (q.readIndex != end) {
    const int32_t r = q.readIndex;
    const uint8_t code = q.codes[r];
    if (q.nodes[r] != nullptr && code < SOUND_COMMAND_CODES && q.handlers[code] != nullptr) {
      const bool slow = q.handlers[code] == HandleSoundLoad || q.handlers[code] == HandleSoundStart;
      if (work != nullptr && slow && BeginSoundCommandWork(r, work)) return true;
      q.handlers[code](r);
    }
    q.done[r].store(1);
    q.readIndex = (r + 1) % SOUND_QUEUE_SLOTS;
  }
  return false;
}

// The tick's part inside the lock from the drain on, to the refill walk,
// which appends the due Ogg halves to `due` (none while they decode inside
// the lock). True when the drain stopped at a request's work.
bool DrainAndWalk(std::vector<HalfRefill*>& due, SoundCommandWork* work, int32_t end) {
  if (g_soundQueue != nullptr && DrainSoundCommandsTo(end, work)) return true;
  ObjectNode* first = g_soundRoot->firstChild;
  TickSoundFades(first);
  TrackPlayPositions(first);
  RefillSoundStreams(first, g_soundWorkInsideLock ? nullptr : &due);
  return false;
}

// The tick's part inside the lock up to the drain; the requests it drains
// are those queued by then.
bool RunLockedTick(std::vector<HalfRefill*>& due, SoundCommandWork* work, int32_t* end) {
  ObjectNode* first = g_soundRoot->firstChild;
  switch (DecideSoundPause(g_runWhileInactive.load(std::memory_order_relaxed),
                           g_enginePaused.load(std::memory_order_relaxed), MainWindow().active,
                           g_soundsPausedByFocus)) {
    case SoundPauseAction::PAUSE_ALL:
      g_soundsPausedByFocus = 1;
      SetSubtreePaused(first, 1);
      break;
    case SoundPauseAction::RESUME_ALL:
      g_soundsPausedByFocus = 0;
      SetSubtreePaused(first, 0);
      break;
    case SoundPauseAction::NONE:
      break;
  }
  if (g_soundQueue != nullptr) *end = g_soundQueue->writeIndex;
  return DrainAndWalk(due, work, *end);
}

}  // namespace

bool RunSoundTick() {
  std::vector<HalfRefill*> due;
  SoundCommandWork work;
  int32_t end = 0;
  bool working = false;
  {
    TickLock lock;
    if (g_soundRoot != nullptr) working = RunLockedTick(due, &work, &end);
  }
  // A load's read and decoder open and a start's first half (both for a
  // start again) are done outside the lock, their requests handled in order
  // around them; requests queued meanwhile wait for the next tick, as they
  // would have waited for the lock.
  while (working) {
    RunSoundCommandWork(&work);
    SoundCommandWork done;  // what is left of it, freed outside the lock
    {
      TickLock lock;
      // A start again has a second part outside: its first half.
      if (FinishSoundCommandWork(&work)) continue;
      g_soundQueue->done[work.slot].store(1);
      g_soundQueue->readIndex = (work.slot + 1) % SOUND_QUEUE_SLOTS;
      done = work;
      working = g_soundRoot != nullptr && DrainAndWalk(due, &work, end);
    }
    FreeSoundCommandWork(&done);
  }
  // The due Ogg halves, mostly decoded ahead by the worker, are taken (or
  // decoded) outside the lock and handed over one at a time, each written
  // into its buffer outside the lock too, so that no frame waits for a
  // decode or a copy; a half decoded ahead from a state changed since
  // comes back to be decoded again here.
  while (!due.empty()) {
    for (HalfRefill* job : due) DecodeHalfRefill(job);
    std::vector<HalfRefill*> again;
    for (HalfRefill* job : due) {
      bool write;
      {
        TickLock lock;
        write = HandOverHalfRefill(job, &again);
      }
      if (!write) continue;
      WriteHalfRefill(job);
      TickLock lock;
      CommitHalfRefill(job, &again);
    }
    due.swap(again);
  }
  WakeOggDecodeWorker();
  return g_quitRequested.load() != 0;
}

void RunSoundServiceLoop() {
  for (;;) {
    bool pending;
    {
      Lock lock(g_criticalSection);
      pending = g_soundQueue != nullptr && g_soundQueue->readIndex != g_soundQueue->writeIndex;
    }
    plat::SleepFollowingClock(pending ? SOUND_BUSY_TICK_MS : SOUND_IDLE_TICK_MS);
    if (RunSoundTick()) return;
  }
}

int32_t DrainSoundCommands() {
  if (g_soundQueue == nullptr) return 0;
  // Nothing is pushed while the lock is held: the end stays where it is.
  DrainSoundCommandsTo(g_soundQueue->writeIndex, nullptr);
  return 0;
}

int32_t PushSoundCommand(ObjectNode* node, uint8_t code, int32_t param, const char* name) {
  if (g_soundQueue == nullptr) return -1;
  SoundCommandQueue& q = *g_soundQueue;
  int32_t slot = -1;
  {
    Lock lock(g_criticalSection);
    const int32_t w = q.writeIndex;
    const int32_t next = (w + 1) % SOUND_QUEUE_SLOTS;
    // A full ring refuses the request and keeps the pending ones.
    if (next != q.readIndex) {
      q.nodes[w] = node;
      q.codes[w] = code;
      q.params[w] = param;
      q.names[w][0] = '\0';
      if (name != nullptr) {
        const size_t n = std::min(std::strlen(name), SOUND_NAME_SIZE - 1);
        std::memcpy(q.names[w], name, n);
        q.names[w][n] = '\0';
      }
      q.done[w].store(0);
      q.writeIndex = next;
      slot = w;
    }
  }
  if (slot < 0) ReportError(ERROR_SOUND_QUEUE_FULL, 0);
  return slot;
}

void WaitForSoundRequest(int32_t slot) {
  if (slot < 0 || g_soundQueue == nullptr) return;
  while (g_soundQueue->done[slot].load() == 0 && ThreadServing()) WaitOneMillisecond();
}

void WaitForChannelIdle(const SoundChannel* channel, int32_t slot) {
  if (slot < 0 || channel == nullptr) return;
  while (channel->state.load() != CHANNEL_IDLE && ThreadServing()) WaitOneMillisecond();
}

bool SoundRequestHandled(int32_t slot) {
  return g_soundQueue != nullptr && slot >= 0 && g_soundQueue->done[slot].load() != 0;
}

int32_t CreateRootSoundChannel() {
  ObjectNode* node = nullptr;
  SoundChannel* channel = nullptr;
  {
    Lock lock(g_criticalSection);
    node = CreateNode(g_soundRoot, "ROOT", ROOT_CHANNEL_ID, 0);
    if (node != nullptr) channel = CreateSoundChannel(node);
    if (node != nullptr && channel == nullptr) {
      UnlinkNode(node);
      FreeNodeShell(node);
      node = nullptr;
    }
    if (channel == nullptr) return -1;
    channel->fileName[0] = ' ';
    channel->fileName[1] = '\0';
    channel->sourceType = SOURCE_TYPE_WAV;
  }
  // Always one playing buffer: the silent wave, looping at level 2.
  PushSoundCommand(node, SOUND_SET_VOLUME, ROOT_CHANNEL_LEVEL);
  PushSoundCommand(node, SOUND_LOAD, 0, " ");
  PushSoundCommand(node, SOUND_START, 0);
  return 0;
}

void ReleaseSoundSubtree(ObjectNode* first) {
  for (ObjectNode* n = first; n != nullptr; n = n->nextSibling) {
    if (SoundChannel* c = ChannelOf(n)) ReleaseChannel(c);
    if (n->isGroup != 0) ReleaseSoundSubtree(n->firstChild);
  }
}

void ReleaseAllSoundChannels() {
  // Whatever a producer was doing with the queue has ended; then the last
  // level-2 period plays out (outside the lock, so that nothing waits on it).
  { Lock lock(g_criticalSection); }
  plat::SleepFollowingClock(SOUND_IDLE_TICK_MS);
  Lock lock(g_criticalSection);
  if (g_soundRoot != nullptr) ReleaseSoundSubtree(g_soundRoot->firstChild);
}

void ReleaseDirectSound() {
  // A device kept after a refused cooperative level is released too.
  Lock lock(g_criticalSection);
  if (g_directSound == nullptr) return;
  plat::SetAudioCooperativeLevel(g_directSound, MainWindow().handle, plat::AUDIO_LEVEL_NORMAL);
  plat::ReleaseAudioDevice(g_directSound);
  g_directSound = nullptr;
}

bool FinishSoundThread(bool finished) {
  if (g_soundThread == nullptr) return true;
  // A thread that the watchdog gave up may never return: it is let go.
  for (int i = 0; finished && g_soundThreadExited.load() == 0 && i < 100000; ++i) std::this_thread::yield();
  if (finished && g_soundThreadExited.load() != 0) {
    plat::JoinThread(std::exchange(g_soundThread, nullptr));
    return true;
  }
  plat::DetachThread(std::exchange(g_soundThread, nullptr));
  return false;
}

void ResetSoundThread() {
  if (g_soundThread != nullptr) {
    const uint8_t quit = g_quitRequested.exchange(1);
    if (plat::IsHeadless()) plat::SetAudioCreateHangs(false);
    // The thread's sleeps need the clock to move.
    while (g_soundThreadExited.load() == 0) {
      plat::ServiceMainThreadCalls();
      plat::SleepMs(1);
      std::this_thread::yield();
    }
    plat::JoinThread(std::exchange(g_soundThread, nullptr));
    g_quitRequested.store(quit);
  }
  StopOggDecodeWorker();
  ReleaseDirectSound();
  g_soundThreadState.store(SOUND_THREAD_NOT_STARTED);
  g_soundInitDone = 0;
  g_soundsPausedByFocus = 0;
  g_failSoundThreadStart = false;
  g_reopenOggEveryHalf = false;
  g_soundWorkInsideLock = false;
  g_soundTickLockObserver = nullptr;
  g_oggDecodeWorkerHook = nullptr;
  g_oggRefillWaitHook = nullptr;
  g_halfWriteHook = nullptr;
  g_bufferReleaseWaitHook = nullptr;
  g_soundCommandWorkHook = nullptr;
  if (g_soundQueue != nullptr) CreateSoundCommandQueue();
}

}  // namespace vt
