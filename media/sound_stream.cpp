#include "media/sound_stream.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "common/globals.h"
#include "media/ogg_stream.h"
#include "media/sound_thread.h"
#include "platform/core/clock.h"
#include "platform/core/threads.h"

namespace vt {

bool g_reopenOggEveryHalf = false;
bool g_soundWorkInsideLock = false;

namespace {

// What a fill reads and moves besides its buffers and its stream. A refill
// job decodes from a copy of the channel's and hands its own back only
// while the channel's is still the one it began from; a field that a fill
// comes to read or move belongs here.
struct FillState {
  int64_t decodedBytes = 0;
  int64_t silenceBytes = 0;
  int64_t sourcePos = 0;
  int64_t bytesPerSecond = 0;
  int64_t lengthMs = 0;
  int32_t carryBytes = 0;
  int32_t loopsLeft = 0;
  int32_t loopStartMs = 0;
  int32_t loopEndMs = 0;
  int32_t latchedLoopStart = 0;
  int32_t latchedLoopEnd = 0;
  uint32_t bufferBytes = 0;
  uint32_t writeOffset = 0;
  uint16_t blockAlign = 0;
  bool operator==(const FillState&) const = default;
};

FillState FillStateOf(const SoundChannel& c) {
  FillState s;
  s.decodedBytes = c.decodedBytes;
  s.silenceBytes = c.silenceBytes;
  s.sourcePos = c.sourcePos;
  s.bytesPerSecond = c.bytesPerSecond;
  s.lengthMs = c.lengthMs;
  s.carryBytes = c.carryBytes;
  s.loopsLeft = c.loopsLeft;
  s.loopStartMs = c.loopStartMs;
  s.loopEndMs = c.loopEndMs;
  s.latchedLoopStart = c.latchedLoopStart;
  s.latchedLoopEnd = c.latchedLoopEnd;
  s.bufferBytes = c.bufferBytes;
  s.writeOffset = c.writeOffset;
  s.blockAlign = c.format.blockAlign;
  return s;
}

void SetFillState(SoundChannel& c, const FillState& s) {
  c.decodedBytes = s.decodedBytes;
  c.silenceBytes = s.silenceBytes;
  c.sourcePos = s.sourcePos;
  c.bytesPerSecond = s.bytesPerSecond;
  c.lengthMs = s.lengthMs;
  c.carryBytes = s.carryBytes;
  c.loopsLeft = s.loopsLeft;
  c.loopStartMs = s.loopStartMs;
  c.loopEndMs = s.loopEndMs;
  c.latchedLoopStart = s.latchedLoopStart;
  c.latchedLoopEnd = s.latchedLoopEnd;
  c.bufferBytes = s.bufferBytes;
  c.writeOffset = s.writeOffset;
  c.format.blockAlign = s.blockAlign;
}

}  // namespace

// Where a job is between its begin and its hand-over (guarded by the
// worker's mutex; read without it by a tick that waits).
enum class DecodeStage : uint8_t {
  HERE,      // decoded by the tick that took it
  WAITING,   // a half ahead, not yet given to the worker (far from due)
  QUEUED,    // waits for the worker
  DECODING,  // the worker decodes it
  READY,     // the worker is done with it
};

// A channel's half decoded (Ogg) or copied (PCM) outside the lock. The job belongs to its
// channel (SoundChannel::refill) and is kept for the next half until the
// channel is released. While it runs, only its decoder (the tick's or the
// worker's) touches `work` and `result`; a release (inside the lock) leaves
// it the file image the decode reads and the job to itself.
struct HalfRefill {
  SoundChannel* channel = nullptr;   // null once the channel was released while the job ran
  ObjectNode* node = nullptr;        // the channel's node when the job began
  bool running = false;              // begun and not yet finished
  bool inTick = false;               // taken by a refill walk, until its hand-over
  bool ahead = false;                // begun after the last hand-over, for the worker
  uint32_t generation = 0;           // the channel's refillGeneration when the job began
  uint8_t half = 0;                  // the half it fills
  const uint8_t* image = nullptr;    // the file image the stream reads
  uint8_t* releasedImage = nullptr;  // that image, released by the channel meanwhile
  FillState before;                  // the channel's when the job began (writeOffset: the half it fills)
  // The fill itself: its state, the channel's stream (taken for the job),
  // the file image (borrowed) and the job's own scratch and carry.
  SoundChannel work;
  uint32_t scratchFor = 0;  // the buffer size the scratch was made for
  int32_t result = 0;
  std::atomic<DecodeStage> stage{DecodeStage::HERE};
  bool orphaned = false;  // released while the worker decodes it: the worker frees it
  // The half handed over and written outside the lock: where it goes, and
  // the write's result.
  plat::AudioBuffer* target = nullptr;
  uint32_t targetOffset = 0;
  uint32_t targetBytes = 0;
  int32_t written = 0;

  HalfRefill() = default;
  HalfRefill(const HalfRefill&) = delete;
  HalfRefill& operator=(const HalfRefill&) = delete;
  ~HalfRefill() {
    CloseOggStream(work.ogg);
    std::free(work.scratch);
    std::free(work.carry);
    std::free(releasedImage);
  }
};

void (*g_oggDecodeWorkerHook)() = nullptr;
void (*g_oggRefillWaitHook)() = nullptr;
void (*g_halfWriteHook)() = nullptr;

namespace {

// The decode worker: a thread that decodes the queued halves in turn. It
// never takes the engine lock.
struct DecodeWorker {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<HalfRefill*> queue;  // QUEUED jobs, oldest first
  plat::Thread* thread = nullptr;
  bool stop = false;
  bool held = false;
  bool startFailed = false;  // no worker until the reset: the tick decodes every half
};
// Never destroyed: a worker that outlives the sound thread (one given up at
// shutdown) still finds it.
DecodeWorker& g_worker = *new DecodeWorker;

void RemoveQueued(HalfRefill* job) {
  auto& q = g_worker.queue;
  q.erase(std::remove(q.begin(), q.end(), job), q.end());
}

void DecodeWorkerMain(void*) {
  std::unique_lock<std::mutex> lock(g_worker.mutex);
  for (;;) {
    g_worker.changed.wait(lock, [] { return g_worker.stop || (!g_worker.held && !g_worker.queue.empty()); });
    if (g_worker.stop) return;
    HalfRefill* job = g_worker.queue.front();
    g_worker.queue.pop_front();
    job->stage.store(DecodeStage::DECODING);
    lock.unlock();
    if (g_oggDecodeWorkerHook != nullptr) g_oggDecodeWorkerHook();
    job->result = DecodeOggHalf(&job->work);
    lock.lock();
    if (job->orphaned) {
      delete job;  // with the image its stream read
    } else {
      job->stage.store(DecodeStage::READY, std::memory_order_release);
    }
  }
}

// Queues the waiting job for the worker (woken by WakeOggDecodeWorker,
// outside the lock); a job that could not be queued waits on.
void QueueForWorker(HalfRefill* job) {
  std::lock_guard<std::mutex> lock(g_worker.mutex);
  try {
    g_worker.queue.push_back(job);
  } catch (const std::bad_alloc&) {
    return;
  }
  job->stage.store(DecodeStage::QUEUED);
}

}  // namespace

void HoldOggDecodeWorker(bool hold) {
  std::lock_guard<std::mutex> lock(g_worker.mutex);
  g_worker.held = hold;
  g_worker.changed.notify_all();
}

size_t QueuedOggHalves() {
  std::lock_guard<std::mutex> lock(g_worker.mutex);
  return g_worker.queue.size();
}

void WakeOggDecodeWorker() {
  std::lock_guard<std::mutex> lock(g_worker.mutex);
  if (g_worker.queue.empty()) return;
  if (g_worker.thread == nullptr && !g_worker.startFailed) {
    g_worker.stop = false;
    g_worker.thread = plat::StartThread(DecodeWorkerMain, nullptr);
    g_worker.startFailed = g_worker.thread == nullptr;
  }
  g_worker.changed.notify_one();
}

void StopOggDecodeWorker() {
  plat::Thread* thread = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_worker.mutex);
    thread = g_worker.thread;
    g_worker.thread = nullptr;
    g_worker.stop = true;
    g_worker.changed.notify_all();
  }
  plat::JoinThread(thread);
  std::lock_guard<std::mutex> lock(g_worker.mutex);
  g_worker.stop = false;
  g_worker.held = false;
  g_worker.startFailed = false;
}

namespace {

constexpr int64_t READ_REQUEST_BYTES = 4096;
constexpr int64_t MIN_OGG_REQUEST_BYTES = 32;
constexpr int32_t LEVEL_ALMOST_SILENT = 2;  // about -84 dB

bool QuitSet() { return g_quitRequested.load(std::memory_order_relaxed) != 0; }

bool Sounding(uint8_t state) { return state >= CHANNEL_FADING && state <= CHANNEL_FADING_OUT; }

bool HasName(const ObjectNode* node) { return node != nullptr && node->name != nullptr; }

// A channel the position and refill walks serve: sounding, and paused
// neither by script, nor by the window, nor left closed by a pause.
bool Streams(const SoundChannel* c) {
  return Sounding(c->state) && c->paused == 0 && g_soundsPausedByFocus == 0 && c->pausedAt == 0;
}

int64_t MsToBytes(int64_t ms, int64_t bytesPerSecond) { return ms * bytesPerSecond / 1000; }

int64_t BytesToMs(int64_t bytes, int64_t bytesPerSecond) {
  return bytesPerSecond != 0 ? bytes * 1000 / bytesPerSecond : 0;
}

int64_t CutToBlock(int64_t bytes, uint16_t blockAlign) { return blockAlign != 0 ? bytes - bytes % blockAlign : bytes; }

int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// 4000 x log10(value / 256) truncated toward zero, within -10000..0; -10000
// for 0 and below.
int32_t Attenuation(int64_t value) {
  if (value <= 0) return plat::AUDIO_VOLUME_SILENT;
  const double a = std::log10(static_cast<double>(value) / 256.0) * 40.0 * 100.0;
  return static_cast<int32_t>(std::clamp(a, -10000.0, 0.0));
}

// What the play cursor has moved since the last reading (the buffer may
// have wrapped).
int64_t CursorAdvance(SoundChannel* c, uint32_t cursor) {
  int64_t advance = static_cast<int64_t>(cursor) - c->lastPlayCursor;
  if (cursor < c->lastPlayCursor) advance += c->bufferBytes;
  c->lastPlayCursor = cursor;
  return advance;
}

// At quit every sounding channel is set to level 2 and made idle.
void QuietAtQuit(ObjectNode* node, SoundChannel* c) {
  if (c->state == CHANNEL_IDLE) return;
  if (node->isGroup != 0) {
    ApplyVolumeToSubtree(node->firstChild);
  } else {
    ApplyChannelVolume(node, LEVEL_ALMOST_SILENT);
  }
  c->state = CHANNEL_IDLE;
}

void TickFade(ObjectNode* node, SoundChannel* c) {
  const uint32_t now = plat::TimeGetTime();
  if (c->paused != 0 || g_soundsPausedByFocus == 1) {
    // The fade does not advance while paused.
    if (c->pausedAt != 0) {
      c->fadeStart += now - c->pausedAt;
      c->pausedAt = now != 0 ? now : 1;
    }
    return;
  }
  const auto elapsed = static_cast<int32_t>(now - c->fadeStart);
  if (c->state == CHANNEL_FADING && elapsed < 0) {
    ApplyChannelVolume(node, LEVEL_ALMOST_SILENT);
    return;
  }
  int64_t level = static_cast<int64_t>(elapsed) * c->fadeRate / 1024 + c->fadeFrom;
  bool ended;
  if (c->fadeRate == 0 && c->fadeFrom != c->fadeTarget) {
    ended = elapsed >= c->fadeMs;  // a fade too slow for its rate ends when its time is up
  } else if (c->fadeRate >= 0) {
    ended = level >= c->fadeTarget;
  } else {
    ended = level <= c->fadeTarget;
  }
  if (ended) {
    level = c->fadeTarget;
    c->fadeDoneAt = now;
  }
  ApplyChannelVolume(node, ClampToInt32(level));
  c->level = ClampToInt32(level);
  if (!ended) return;
  c->fadeDoneAt = 0;
  if (c->state == CHANNEL_FADING) {
    c->state = CHANNEL_PLAYING;
  } else {
    c->level = c->fadeTarget = c->previousTarget = 256;
    c->fadeFrom = 0;
    c->state = CHANNEL_IDLE;
    ReleaseChannel(c);
  }
}

int32_t TrackChannel(SoundChannel* c) {
  if (c->buffer == nullptr) return -310;
  uint32_t cursor = 0;
  if (plat::GetAudioBufferPosition(c->buffer, &cursor, nullptr) != plat::AUDIO_OK) return -320;
  const int64_t total = c->playedBytes + CursorAdvance(c, cursor);
  const bool latched = c->latchedLoopEnd != 0;
  const int32_t end = latched ? c->latchedLoopEnd : c->loopEndMs;
  const int32_t start = latched ? c->latchedLoopStart : c->loopStartMs;
  if (BytesToMs(total, c->bytesPerSecond) < end) {
    c->playedBytes = total;
    return 0;
  }
  // A pass is complete.
  c->latchedLoopEnd = 0;
  c->latchedLoopStart = 0;
  if (c->passCount + 1 == c->playLimit) {
    c->playLimit = 0;
    c->passCount = 0;
    c->playedBytes = 0;
    ReleaseChannel(c);
    c->state = CHANNEL_IDLE;
  } else {
    c->passCount += 1;
    c->playedBytes = MsToBytes(start, c->bytesPerSecond);
  }
  return 0;
}

// Makes the job's buffers for the channel's size; false when they could
// not be made.
bool PrepareHalfRefill(HalfRefill* job, const SoundChannel* c) {
  SoundChannel& w = job->work;
  if (w.scratch == nullptr || job->scratchFor != c->bufferBytes) {
    std::free(w.scratch);
    w.scratch = static_cast<uint8_t*>(std::malloc(size_t{c->bufferBytes} / 2 + CARRY_BYTES));
    job->scratchFor = w.scratch != nullptr ? c->bufferBytes : 0;
  }
  if (w.carry == nullptr) w.carry = static_cast<uint8_t*>(std::malloc(CARRY_BYTES));
  return w.scratch != nullptr && w.carry != nullptr;
}

// Begins the job from the channel's state for the given half, taking the
// channel's stream.
void LoadHalfRefill(HalfRefill* job, ObjectNode* node, SoundChannel* c, uint8_t half, uint32_t writeOffset) {
  SoundChannel& w = job->work;
  job->channel = c;
  job->node = node;
  job->generation = c->refillGeneration;
  job->half = half;
  job->image = c->fileImage;
  job->before = FillStateOf(*c);
  job->before.writeOffset = writeOffset;
  SetFillState(w, job->before);
  std::memcpy(w.carry, c->carry, static_cast<size_t>(c->carryBytes));
  w.sourceType = c->sourceType;
  w.fileImage = c->fileImage;
  w.imageSize = c->imageSize;
  w.pcmData = c->pcmData;
  w.pcmSize = c->pcmSize;
  CloseOggStream(w.ogg);
  w.ogg = c->ogg;
  c->ogg = nullptr;
  job->result = 0;
  job->running = true;
  job->stage.store(DecodeStage::HERE);
}

// Takes the channel's due Ogg half as its job for a decode outside the
// lock; false when the half is to be filled in place (the channel lacks its
// buffers, whose fill then reports it, or the job's could not be made).
bool BeginHalfRefill(ObjectNode* node, SoundChannel* c, std::vector<HalfRefill*>* outside) {
  if (c->scratch == nullptr || c->carry == nullptr) return false;
  if (c->refill == nullptr) c->refill = new (std::nothrow) HalfRefill;
  HalfRefill* job = c->refill;
  if (job == nullptr || job->running || !PrepareHalfRefill(job, c)) return false;
  try {
    outside->push_back(job);
  } catch (const std::bad_alloc&) {
    return false;
  }
  LoadHalfRefill(job, node, c, c->half, c->writeOffset);
  job->inTick = true;
  job->ahead = false;
  return true;
}

// Takes the half the worker was given after the last hand-over; false when
// there is none.
bool TakeAheadRefill(SoundChannel* c, std::vector<HalfRefill*>* outside) {
  HalfRefill* job = c->refill;
  if (job == nullptr || !job->running || !job->ahead || job->inTick) return false;
  try {
    outside->push_back(job);
  } catch (const std::bad_alloc&) {
    return false;
  }
  job->inTick = true;
  return true;
}

// After a hand-over: the channel's following half, queued for the worker.
// A half still queued when it is due (no worker, or one behind) is decoded
// by the tick.
void QueueNextHalf(HalfRefill* job, SoundChannel* c) {
  if (!Streams(c) || c->scratch == nullptr || c->carry == nullptr || !PrepareHalfRefill(job, c)) return;
  const uint8_t next = c->half == 1 ? 2 : 1;
  LoadHalfRefill(job, job->node, c, next, next == 2 ? c->bufferBytes / 2 : 0);
  job->ahead = true;
  job->inTick = false;
  job->stage.store(DecodeStage::WAITING);
}

// Gives the channel's half ahead to the worker once the cursor is half way
// through the half it refills (it is due when the cursor leaves that half):
// the worker still has a quarter of the buffer's time for it, and a sound
// just started does not decode its third half while the game shows its
// first frames. A half the tick finds still waiting when due is decoded by
// the tick.
void GiveAheadHalfToWorker(SoundChannel* c, uint32_t write) {
  HalfRefill* job = c->refill;
  if (job == nullptr || job->stage.load() != DecodeStage::WAITING) return;
  const uint32_t half = c->bufferBytes / 2;
  const uint32_t middle = job->half == 1 ? half / 2 : half + half / 2;
  if (write >= middle) QueueForWorker(job);
}

// The due half filled as the walk fills it: its job begun for a decode
// outside the lock, or filled in place.
void FillDueHalf(ObjectNode* node, SoundChannel* c, std::vector<HalfRefill*>* outside) {
  const bool streamed = c->sourceType == SOURCE_TYPE_OGG || c->sourceType == SOURCE_TYPE_WAV;
  if (outside != nullptr && streamed && BeginHalfRefill(node, c, outside)) return;
  // A half that cannot be filled (a decode error, a failed write) ends the
  // channel rather than replaying stale halves.
  if (FillChannelHalf(c) < 0) EndChannel(node);
}

int32_t RefillChannel(ObjectNode* node, SoundChannel* c, std::vector<HalfRefill*>* outside) {
  if (c->buffer == nullptr) return -330;
  uint32_t write = 0;
  if (plat::GetAudioBufferPosition(c->buffer, nullptr, &write) != plat::AUDIO_OK) return -340;
  const uint32_t half = c->bufferBytes / 2;
  if (c->half == 1 && write < half) {
    c->half = 2;
    c->writeOffset = half;
  } else if (c->half == 2 && write > half) {
    c->half = 1;
    c->writeOffset = 0;
  } else {
    GiveAheadHalfToWorker(c, write);
    return 0;
  }
  if (outside != nullptr && c->sourceType == SOURCE_TYPE_OGG && TakeAheadRefill(c, outside)) return 0;
  FillDueHalf(node, c, outside);
  return 0;
}

// Where a sound's bytes come from in DecodeOggBlock and CopyPcmBlock.
enum class Source { OGG, PCM };

// Fills scratch from carryBytes up to at least H with the lead-in silence
// and the sound's bytes, wrapping at the loop end. Returns the bytes in
// scratch or a negative code.
int32_t FillScratch(SoundChannel* c, Source source, OggStream* stream) {
  const int64_t half = c->bufferBytes / 2;
  const uint16_t align = c->format.blockAlign;
  int64_t a = c->carryBytes;
  std::memcpy(c->scratch, c->carry, static_cast<size_t>(c->carryBytes));
  int64_t produced = 0;
  int64_t wrapAt = -1;  // a at the last wrap of this fill
  while (a < half) {
    if (c->silenceBytes > 0) {
      const int64_t n = std::min(c->silenceBytes, half - a);
      std::memset(c->scratch + a, 0, static_cast<size_t>(n));
      c->silenceBytes -= n;
      a += n;
      produced += n;
      continue;
    }
    const int64_t end = MsToBytes(c->loopEndMs, c->bytesPerSecond);
    const int64_t at = c->decodedBytes + produced;
    const int64_t request = at + READ_REQUEST_BYTES < end ? READ_REQUEST_BYTES : CutToBlock(end - at, align);
    int64_t got = 0;
    if (source == Source::OGG) {
      if (request >= MIN_OGG_REQUEST_BYTES) {
        int bitstream = 0;
        got = ov_read(&stream->file, reinterpret_cast<char*>(c->scratch + a), static_cast<int>(request), 0, 2, 1,
                      &bitstream);
        if (got < 0) {
          std::free(c->scratch);
          c->scratch = nullptr;
          return got == OV_HOLE ? -90001 : got == OV_EBADLINK ? -90002 : static_cast<int32_t>(got);
        }
      }
    } else if (request > 0 && c->sourcePos >= 0 && c->sourcePos < c->pcmSize) {
      // Never past the data, whatever the positions say.
      got = std::min<int64_t>(request, c->pcmSize - c->sourcePos);
      std::memcpy(c->scratch + a, c->pcmData + c->sourcePos, static_cast<size_t>(got));
      c->sourcePos += got;
    }
    a += got;
    produced += got;
    if (got != 0) continue;
    // The pass has ended.
    const bool lastPass = c->loopsLeft < 2 && c->loopsLeft != 0;
    // A whole pass that gave nothing would be sought and read for ever:
    // the rest of the half is silence then.
    if (lastPass || wrapAt == a) {
      std::memset(c->scratch + a, 0, static_cast<size_t>(half - a));
      a = half;
      break;
    }
    c->loopsLeft = std::max(c->loopsLeft - 1, 0);
    if (c->loopStartMs >= c->loopEndMs) c->loopStartMs = 0;
    c->latchedLoopEnd = c->loopEndMs;
    c->latchedLoopStart = c->loopStartMs;
    if (source == Source::OGG) {
      if (SeekOggChannel(c, c->loopStartMs, stream) != 0) return -2020;
    } else {
      SeekPcmChannel(c, c->loopStartMs);
    }
    produced = 0;
    wrapAt = a;
  }
  c->decodedBytes += produced;
  if (source == Source::OGG) c->sourcePos = ov_pcm_tell(&stream->file);
  c->carryBytes = static_cast<int32_t>(a - half);
  if (c->carryBytes > 0) std::memcpy(c->carry, c->scratch + half, static_cast<size_t>(c->carryBytes));
  return static_cast<int32_t>(a);
}

}  // namespace

int32_t LevelToAttenuation(int32_t level) { return Attenuation(level); }

int32_t PanToBufferPan(int32_t pan) {
  if (pan < 0 || pan > 512) return 0;
  const int32_t side = pan <= 256 ? pan : 512 - pan;
  const int32_t a = Attenuation(side);
  return pan <= 256 ? a : -a;
}

int32_t FrequencyToHz(int32_t frequency, int32_t rate) {
  if (frequency < 0 || frequency > 512) frequency = 256;
  return ClampToInt32(rate + (static_cast<int64_t>(frequency - 256) * (rate / 2)) / 256);
}

void SetBufferVolume(ObjectNode* node, int32_t level) {
  SoundChannel* c = ChannelOf(node);
  if (c != nullptr && c->buffer != nullptr) plat::SetAudioBufferVolume(c->buffer, Attenuation(level));
}

int32_t GetEffectiveVolume(const ObjectNode* node) {
  const SoundChannel* c = ChannelOf(node);
  if (c == nullptr) return 0;
  int64_t level = c->enabled == 1 ? c->level : 0;
  if (HasName(node->parent)) level = level * GetEffectiveVolume(node->parent) >> 8;
  return ClampToInt32(level);
}

void ApplyChannelVolume(ObjectNode* node, int32_t level) {
  if (g_directSound == nullptr || node == nullptr) return;
  if (node->isGroup != 0) {
    ApplyVolumeToSubtree(node->firstChild);
  } else if (HasName(node->parent)) {
    SetBufferVolume(node, ClampToInt32(static_cast<int64_t>(level) * GetEffectiveVolume(node->parent) >> 8));
  } else {
    SetBufferVolume(node, level);
  }
}

void ApplyVolumeToSubtree(ObjectNode* first) {
  for (ObjectNode* n = first; n != nullptr; n = n->nextSibling) {
    SetBufferVolume(n, GetEffectiveVolume(n));
    if (n->isGroup != 0) ApplyVolumeToSubtree(n->firstChild);
  }
}

void SetChannelPan(SoundChannel* c, int32_t pan) {
  if (g_directSound != nullptr && c->buffer != nullptr) plat::SetAudioBufferPan(c->buffer, PanToBufferPan(pan));
}

void SetChannelFrequency(SoundChannel* c, int32_t frequency) {
  if (g_directSound == nullptr || c->buffer == nullptr) return;
  const int32_t hz = FrequencyToHz(frequency, static_cast<int32_t>(c->format.samplesPerSec));
  plat::SetAudioBufferFrequency(c->buffer, static_cast<uint32_t>(std::max(hz, 0)));
}

void EndChannel(ObjectNode* node) {
  SoundChannel* c = ChannelOf(node);
  if (c == nullptr) return;
  ApplyChannelVolume(node, 0);
  ReleaseChannel(c);
  c->state = CHANNEL_IDLE;
}

int32_t TickSoundFades(ObjectNode* first) {
  for (ObjectNode* n = first; n != nullptr; n = n->nextSibling) {
    SoundChannel* c = ChannelOf(n);
    if (c != nullptr && (c->state == CHANNEL_FADING || c->state == CHANNEL_FADING_OUT)) TickFade(n, c);
    if (n->isGroup != 0) TickSoundFades(n->firstChild);
  }
  return 0;
}

int32_t TrackPlayPositions(ObjectNode* first) {
  for (ObjectNode* n = first; n != nullptr; n = n->nextSibling) {
    if (SoundChannel* c = ChannelOf(n)) {
      if (QuitSet()) {
        QuietAtQuit(n, c);
      } else if (Streams(c)) {
        if (const int32_t r = TrackChannel(c); r < 0) return r;
      }
    }
    if (n->isGroup != 0) {
      if (const int32_t r = TrackPlayPositions(n->firstChild); r < 0) return r;
    }
  }
  return 0;
}

int32_t RefillSoundStreams(ObjectNode* first, std::vector<HalfRefill*>* outside) {
  for (ObjectNode* n = first; n != nullptr; n = n->nextSibling) {
    if (SoundChannel* c = ChannelOf(n)) {
      if (QuitSet()) {
        QuietAtQuit(n, c);
      } else if (Streams(c)) {
        if (const int32_t r = RefillChannel(n, c, outside); r < 0) return r;
      }
    }
    if (n->isGroup != 0) {
      if (const int32_t r = RefillSoundStreams(n->firstChild, outside); r < 0) return r;
    }
  }
  return 0;
}

void DecodeHalfRefill(HalfRefill* job) {
  bool here = true;
  if (job->stage.load() != DecodeStage::HERE) {
    std::lock_guard<std::mutex> lock(g_worker.mutex);
    const DecodeStage stage = job->stage.load();
    // A half the worker has not begun is decoded here.
    if (stage == DecodeStage::QUEUED || stage == DecodeStage::WAITING) {
      RemoveQueued(job);
      job->stage.store(DecodeStage::HERE);
    }
    here = stage == DecodeStage::QUEUED || stage == DecodeStage::WAITING;
  }
  if (here) {
    job->result = job->work.sourceType == SOURCE_TYPE_WAV ? CopyPcmHalf(&job->work) : DecodeOggHalf(&job->work);
    return;
  }
  if (job->stage.load(std::memory_order_acquire) == DecodeStage::READY) return;
  // The worker decodes it: the tick waits runnable, a headless clock waiting
  // for it meanwhile.
  if (g_oggRefillWaitHook != nullptr) g_oggRefillWaitHook();
  while (job->stage.load(std::memory_order_acquire) != DecodeStage::READY) std::this_thread::yield();
}

bool HandOverHalfRefill(HalfRefill* job, std::vector<HalfRefill*>* next) {
  const bool ahead = job->ahead;
  job->running = false;
  job->inTick = false;
  job->ahead = false;
  job->stage.store(DecodeStage::HERE);
  OggStream* stream = job->work.ogg;
  job->work.ogg = nullptr;
  job->work.fileImage = nullptr;
  SoundChannel* c = job->channel;
  if (c == nullptr) {  // released meanwhile: the job was left to itself
    CloseOggStream(stream);
    delete job;  // with the image the stream read
    return false;
  }
  // A channel stopped, paused, sought or changed meanwhile drops the half:
  // its next fill starts from its own state (and opens a stream again).
  const bool sameRun = c->refillGeneration == job->generation && c->fileImage == job->image;
  const bool current = sameRun && c->ogg == nullptr && FillStateOf(*c) == job->before;
  if (!current) {
    CloseOggStream(stream);
    // A half decoded ahead from a state changed since is filled now from
    // the channel's own, as the walk would have filled it.
    if (ahead && next != nullptr) {
      FillDueHalf(job->node, c, next);
      return false;
    }
    // A change that filled nothing itself (no stop, pause or seek) leaves
    // the half due again: the next tick fills it from the changed state.
    if (sameRun && c->half == job->half && c->writeOffset == job->before.writeOffset) c->half = job->half == 1 ? 2 : 1;
    return false;
  }
  c->ogg = stream;
  if (job->result < 0) {
    EndChannel(job->node);
    return false;
  }
  SetFillState(*c, FillStateOf(job->work));
  std::memcpy(c->carry, job->work.carry, static_cast<size_t>(c->carryBytes));
  // The job stays the tick's until its commit: a release meanwhile leaves
  // it to free itself there.
  job->running = true;
  job->inTick = true;
  job->target = c->buffer;
  job->targetOffset = c->writeOffset;
  job->targetBytes = c->bufferBytes / 2;
  BeginBufferWrite();
  return true;
}

void WriteHalfRefill(HalfRefill* job) {
  if (g_halfWriteHook != nullptr) g_halfWriteHook();
  job->written = WriteSoundBuffer(job->target, job->targetOffset, job->targetBytes, job->work.scratch);
  EndBufferWrite();
}

void CommitHalfRefill(HalfRefill* job, std::vector<HalfRefill*>* next) {
  job->running = false;
  job->inTick = false;
  SoundChannel* c = job->channel;
  if (c == nullptr) {  // released since the hand-over
    delete job;
    return;
  }
  if (job->written != 0) {
    EndChannel(job->node);
    return;
  }
  // A PCM half is copied when it is due: nothing to do ahead.
  if (next != nullptr && c->sourceType == SOURCE_TYPE_OGG) QueueNextHalf(job, c);
}

void FinishHalfRefill(HalfRefill* job, std::vector<HalfRefill*>* next) {
  if (!HandOverHalfRefill(job, next)) return;
  WriteHalfRefill(job);
  CommitHalfRefill(job, next);
}

bool ReleaseHalfRefill(SoundChannel* c) {
  HalfRefill* job = c->refill;
  c->refill = nullptr;
  if (job == nullptr) return false;
  if (!job->running) {
    delete job;
    return false;
  }
  // The job ends by itself, freeing the image its stream reads.
  const bool takesImage = c->fileImage != nullptr && c->fileImage == job->image;
  if (job->inTick) {
    job->channel = nullptr;
    if (takesImage) job->releasedImage = c->fileImage;
    return takesImage;
  }
  // A half queued ahead: dropped with its job, unless the worker decodes it.
  std::lock_guard<std::mutex> lock(g_worker.mutex);
  if (job->stage.load() != DecodeStage::DECODING) {
    RemoveQueued(job);
    delete job;
    return false;
  }
  job->channel = nullptr;
  if (takesImage) job->releasedImage = c->fileImage;
  job->orphaned = true;
  return takesImage;
}

// A start's first half: the channel's state it began from, and the seek
// and the decode done on `work`, with the image borrowed.
struct OggFirstHalf {
  const SoundChannel* channel = nullptr;
  uint8_t state = CHANNEL_LOADED;  // the channel's when the start found it
  const uint8_t* image = nullptr;
  int32_t imageSize = 0;
  uint32_t generation = 0;
  int32_t startMs = 0;
  bool reopenEveryHalf = false;
  FillState before;
  SoundChannel work;
  int64_t playedBytes = 0;
  int32_t result = 0;
  bool decoded = false;              // false: the job's buffers could not be made
  HalfRefill* refill = nullptr;      // the refills' buffers, made ahead
  uint8_t* releasedImage = nullptr;  // the image, released by the channel meanwhile

  OggFirstHalf() = default;
  OggFirstHalf(const OggFirstHalf&) = delete;
  OggFirstHalf& operator=(const OggFirstHalf&) = delete;
  ~OggFirstHalf() {
    CloseOggStream(work.ogg);
    std::free(work.scratch);
    std::free(work.carry);
    delete refill;
    std::free(releasedImage);
  }
};

OggFirstHalf* BeginOggFirstHalf(const SoundChannel* c, uint8_t state) {
  if (g_soundWorkInsideLock) return nullptr;
  if (c->sourceType != SOURCE_TYPE_OGG || c->state != state || c->ogg != nullptr || c->scratch == nullptr ||
      c->carry == nullptr || c->fileImage == nullptr || (c->refill != nullptr && c->refill->running))
    return nullptr;
  auto* job = new (std::nothrow) OggFirstHalf;
  if (job == nullptr) return nullptr;
  job->channel = c;
  job->state = state;
  job->image = c->fileImage;
  job->imageSize = c->imageSize;
  job->generation = c->refillGeneration;
  job->startMs = c->startMs >= c->loopEndMs ? 0 : c->startMs;
  job->reopenEveryHalf = g_reopenOggEveryHalf;
  // A start from CHANNEL_LOADED clears the carry and the lead-in silence
  // before its seek.
  job->before = FillStateOf(*c);
  job->before.carryBytes = 0;
  job->before.silenceBytes = 0;
  SoundChannel& w = job->work;
  SetFillState(w, job->before);
  w.sourceType = SOURCE_TYPE_OGG;
  w.format = c->format;
  w.fileImage = c->fileImage;
  w.imageSize = c->imageSize;
  w.refillGeneration = c->refillGeneration;
  return job;
}

void DecodeOggFirstHalf(OggFirstHalf* job) {
  SoundChannel& w = job->work;
  w.carry = static_cast<uint8_t*>(std::malloc(CARRY_BYTES));
  w.scratch = static_cast<uint8_t*>(std::calloc(size_t{w.bufferBytes} / 2 + CARRY_BYTES, 1));
  job->refill = new (std::nothrow) HalfRefill;
  if (job->refill != nullptr) {
    job->refill->work.scratch = static_cast<uint8_t*>(std::malloc(size_t{w.bufferBytes} / 2 + CARRY_BYTES));
    job->refill->work.carry = static_cast<uint8_t*>(std::malloc(CARRY_BYTES));
    job->refill->scratchFor = job->refill->work.scratch != nullptr ? w.bufferBytes : 0;
  }
  if (w.carry == nullptr || w.scratch == nullptr) return;
  SeekChannel(&w, job->startMs);
  job->playedBytes = w.decodedBytes;
  w.half = 1;
  w.writeOffset = 0;
  job->result = DecodeOggHalf(&w);
  job->decoded = true;
}

int32_t FillFirstHalf(SoundChannel* c, OggFirstHalf* job) {
  const bool current = job != nullptr && job->decoded && job->channel == c && c->state == job->state &&
                       c->sourceType == SOURCE_TYPE_OGG && c->fileImage == job->image &&
                       c->imageSize == job->imageSize && c->refillGeneration == job->generation &&
                       c->startMs == job->startMs && c->ogg == nullptr && c->scratch != nullptr &&
                       c->carry != nullptr && job->reopenEveryHalf == g_reopenOggEveryHalf &&
                       FillStateOf(*c) == job->before;
  if (!current) {
    SeekChannel(c, c->startMs);
    c->playedBytes = c->decodedBytes;
    c->half = 1;
    c->writeOffset = 0;
    return FillChannelHalf(c);
  }
  SoundChannel& w = job->work;
  c->refillGeneration = w.refillGeneration;
  SetFillState(*c, FillStateOf(w));
  c->playedBytes = job->playedBytes;
  c->half = 1;
  c->writeOffset = 0;
  c->ogg = std::exchange(w.ogg, nullptr);
  if (job->result < 0) {
    // A failed read has freed the scratch it decoded into.
    if (w.scratch == nullptr) {
      std::free(c->scratch);
      c->scratch = nullptr;
    }
    return job->result;
  }
  std::memcpy(c->carry, w.carry, static_cast<size_t>(c->carryBytes));
  std::swap(c->scratch, w.scratch);
  if (c->refill == nullptr && job->refill != nullptr && job->refill->scratchFor == c->bufferBytes &&
      job->refill->work.carry != nullptr)
    c->refill = std::exchange(job->refill, nullptr);
  if (WriteSoundBuffer(c->buffer, 0, c->bufferBytes / 2, c->scratch) != 0) return -3030;
  return 0;
}

void FreeOggFirstHalf(OggFirstHalf* job) { delete job; }

bool ReleaseOggFirstHalf(OggFirstHalf* job, uint8_t* image) {
  job->channel = nullptr;
  if (image == nullptr || image != job->image) return false;
  job->releasedImage = image;
  return true;
}

int32_t FillChannelHalf(SoundChannel* c) {
  switch (c->sourceType) {
    case SOURCE_TYPE_OGG:
      return FillHalfFromOgg(c);
    case SOURCE_TYPE_WAV:
      return FillHalfFromPcm(c);
    default:
      return 0;
  }
}

int32_t FillHalfFromOgg(SoundChannel* c) {
  const int32_t r = DecodeOggHalf(c);
  if (r < 0) return r;
  if (WriteSoundBuffer(c->buffer, c->writeOffset, c->bufferBytes / 2, c->scratch) != 0) return -3030;
  return 0;
}

int32_t DecodeOggHalf(SoundChannel* c) {
  if (c->scratch == nullptr || c->carry == nullptr) return -3010;
  // The stream stays open between halves; it is opened (and sought) again
  // only when none is open or a seek moved the position elsewhere.
  if (g_reopenOggEveryHalf || c->ogg == nullptr) {
    CloseOggStream(c->ogg);
    c->ogg = OpenOggStream(c);
    if (c->ogg == nullptr) return -3010;
    if (ov_pcm_seek(&c->ogg->file, c->sourcePos) != 0) {
      CloseOggStream(c->ogg);
      return -3020;
    }
  } else if (ov_pcm_tell(&c->ogg->file) != c->sourcePos) {
    if (ov_pcm_seek(&c->ogg->file, c->sourcePos) != 0) {
      CloseOggStream(c->ogg);
      return -3020;
    }
  }
  const int32_t r = DecodeOggBlock(c->ogg, c);
  if (r < 0 || g_reopenOggEveryHalf) CloseOggStream(c->ogg);
  return r < 0 ? r : 0;
}

int32_t DecodeOggBlock(OggStream* stream, SoundChannel* c) { return FillScratch(c, Source::OGG, stream); }

int32_t FillHalfFromPcm(SoundChannel* c) {
  const int32_t r = CopyPcmHalf(c);
  if (r < 0) return r;
  if (WriteSoundBuffer(c->buffer, c->writeOffset, c->bufferBytes / 2, c->scratch) != 0) return -3030;
  return 0;
}

int32_t CopyPcmHalf(SoundChannel* c) {
  if (c->scratch == nullptr || c->carry == nullptr) return -3030;
  const int32_t r = CopyPcmBlock(c);
  return r < 0 ? r : 0;
}

int32_t CopyPcmBlock(SoundChannel* c) { return FillScratch(c, Source::PCM, nullptr); }

int32_t WriteSoundBuffer(plat::AudioBuffer* buffer, uint32_t offset, uint32_t bytes, const uint8_t* source) {
  return plat::WriteAudioBuffer(buffer, offset, bytes, source) == plat::AUDIO_OK ? 0 : -3040;
}

namespace {
// Steps 1 to 3 of a seek: the position in the sound, and the lead-in silence
// of a negative one. Returns the clamped ms.
int64_t SeekPosition(SoundChannel* c, int32_t requested) {
  ++c->refillGeneration;
  int64_t ms = requested;
  if (ms >= c->lengthMs) ms = c->lengthMs - 10;
  if (ms < 0) c->silenceBytes = CutToBlock(c->silenceBytes + MsToBytes(-ms, c->bytesPerSecond), c->format.blockAlign);
  c->decodedBytes = MsToBytes(ms, c->bytesPerSecond);
  return ms;
}
}  // namespace

int32_t SeekChannel(SoundChannel* c, int32_t ms) {
  switch (c->sourceType) {
    case SOURCE_TYPE_OGG:
      return ReopenAndSeekOgg(c, ms);
    case SOURCE_TYPE_WAV:
      return SeekPcmChannel(c, ms);
    default:
      return 0;
  }
}

int32_t ReopenAndSeekOgg(SoundChannel* c, int32_t ms) {
  if (!g_reopenOggEveryHalf) {
    if (c->ogg == nullptr) c->ogg = OpenOggStream(c);
    if (c->ogg == nullptr) return -2010;
    const int32_t r = SeekOggChannel(c, ms, c->ogg);
    if (r != 0) CloseOggStream(c->ogg);
    return r;
  }
  CloseOggStream(c->ogg);
  OggStream* stream = OpenOggStream(c);
  if (stream == nullptr) return -2010;
  const int32_t r = SeekOggChannel(c, ms, stream);
  CloseOggStream(stream);
  return r;
}

int32_t SeekOggChannel(SoundChannel* c, int32_t ms, OggStream* stream) {
  const int64_t at = SeekPosition(c, ms);
  // A stream at its first sample (just opened) is where a seek to the start
  // would put it: the seek would only search the file and decode its way
  // back to the same samples.
  const bool atStart = at <= 0 && ov_pcm_tell(&stream->file) == 0;
  if (!atStart && ov_time_seek(&stream->file, static_cast<double>(std::max<int64_t>(at, 0)) / 1000.0) != 0)
    return -2020;
  c->sourcePos = ov_pcm_tell(&stream->file);
  return 0;
}

int32_t SeekPcmChannel(SoundChannel* c, int32_t ms) {
  const int64_t at = SeekPosition(c, ms);
  const int64_t b = CutToBlock(MsToBytes(std::max<int64_t>(at, 0), c->bytesPerSecond), c->format.blockAlign);
  c->sourcePos = b < c->pcmSize ? b : static_cast<int64_t>(c->pcmSize) - c->format.blockAlign;
  return 0;
}

bool IsChannelChainEnabled(const ObjectNode* node) {
  for (const ObjectNode* n = node; HasName(n); n = n->parent) {
    const SoundChannel* c = ChannelOf(n);
    if (c != nullptr && c->enabled != 1) return false;
  }
  return true;
}

bool IsChannelChainPaused(const ObjectNode* node) {
  for (const ObjectNode* n = node; HasName(n); n = n->parent) {
    const SoundChannel* c = ChannelOf(n);
    if (c != nullptr && c->paused != 0) return true;
  }
  return false;
}

int32_t PauseOrResumeChannel(ObjectNode* node, int32_t pause) {
  if (pause != 0) return PauseChannel(node);
  if (IsChannelChainEnabled(node) && !IsChannelChainPaused(node)) return ResumeChannel(node);
  return 0;
}

int32_t SetSubtreePaused(ObjectNode* first, int32_t pause) {
  // A channel that fails does not keep the ones after it paused or playing.
  int32_t result = 0;
  for (ObjectNode* n = first; n != nullptr; n = n->nextSibling) {
    const int32_t r = PauseOrResumeChannel(n, pause);
    if (r < 0 && result == 0) result = r;
    if (n->isGroup != 0) {
      const int32_t inner = SetSubtreePaused(n->firstChild, pause);
      if (inner < 0 && result == 0) result = inner;
    }
  }
  return result;
}

int32_t PauseChannel(ObjectNode* node) {
  SoundChannel* c = ChannelOf(node);
  if (c == nullptr || !Sounding(c->state) || c->pausedAt != 0) return 0;
  if (QuitSet()) {
    ApplyChannelVolume(node, LEVEL_ALMOST_SILENT);
    c->state = CHANNEL_IDLE;
    return 0;
  }
  if (c->buffer == nullptr) return -410;
  uint32_t cursor = 0;
  if (plat::GetAudioBufferPosition(c->buffer, &cursor, nullptr) != plat::AUDIO_OK) return -420;
  c->playedBytes += CursorAdvance(c, cursor);
  CloseChannelBuffer(c);
  const uint32_t now = plat::TimeGetTime();
  c->pausedAt = now != 0 ? now : 1;  // 0 means not paused
  return 0;
}

int32_t ResumeChannel(ObjectNode* node) {
  SoundChannel* c = ChannelOf(node);
  if (c == nullptr || !Sounding(c->state) || c->pausedAt == 0) return 0;
  c->half = 1;
  c->startMs = ClampToInt32(BytesToMs(c->playedBytes, c->bytesPerSecond));
  c->playedBytes = 0;
  c->lastPlayCursor = 0;
  c->carryBytes = 0;
  c->silenceBytes = 0;
  const int32_t loopEnd = c->loopEndMs;
  const uint8_t sourceFormat = c->sourceFormat;
  const int32_t opened = OpenChannelDecoder(c);
  c->loopEndMs = loopEnd;
  // A converted sound reopens from its PCM image and still says so.
  if (sourceFormat == SOURCE_FORMAT_CONVERTED) c->sourceFormat = SOURCE_FORMAT_CONVERTED;
  if (opened < 0) {
    // A channel that cannot be resumed ends instead of staying half paused.
    EndChannel(node);
    c->pausedAt = 0;
    return opened;
  }
  if (c->startMs >= c->loopEndMs) c->startMs = 0;
  SeekChannel(c, c->startMs);
  c->playedBytes = c->decodedBytes;
  c->half = 1;
  c->writeOffset = 0;
  if (const int32_t filled = FillChannelHalf(c); filled < 0 && c->buffer != nullptr) {
    EndChannel(node);
    c->pausedAt = 0;
    return filled;
  }
  ApplyChannelVolume(node, c->fadeTarget);
  SetChannelPan(c, c->pan);
  SetChannelFrequency(c, c->frequency);
  if (c->buffer == nullptr) return -430;
  if (plat::PlayAudioBuffer(c->buffer, true) != plat::AUDIO_OK) return -440;
  c->pausedAt = 0;
  return 0;
}

}  // namespace vt
