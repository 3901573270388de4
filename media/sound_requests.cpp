#include "media/sound_requests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "common/engine_lock.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/core/clock.h"

namespace vt {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

ObjectNode* SlotNode(int32_t slot) { return g_soundQueue->nodes[slot]; }
SoundChannel* SlotChannel(int32_t slot) { return ChannelOf(g_soundQueue->nodes[slot]); }
int32_t SlotParam(int32_t slot) { return g_soundQueue->params[slot]; }

// A fade's rate: the level change x 1024 per ms (the whole change at once
// for a time of 0), truncated toward zero.
int32_t FadeRate(int64_t difference, int32_t fadeMs) {
  const int64_t rate = fadeMs != 0 ? difference * 1024 / fadeMs : difference * 1024;
  return static_cast<int32_t>(std::clamp<int64_t>(rate, INT32_MIN, INT32_MAX));
}

// The start of a channel from CHANNEL_IDLE or CHANNEL_LOADED: seek, the
// first half, silent, panned, playing, fading in from 0.
int32_t BeginPlaying(ObjectNode* node, SoundChannel* c, int32_t playFailure, OggFirstHalf* firstHalf) {
  if (c->startMs >= c->loopEndMs) c->startMs = 0;
  if (const int32_t filled = FillFirstHalf(c, firstHalf); filled < 0 && c->buffer != nullptr) {
    EndChannel(node);
    return filled;
  }
  ApplyChannelVolume(node, 0);
  SetChannelPan(c, c->pan);
  if (c->buffer == nullptr) return -1;
  if (plat::PlayAudioBuffer(c->buffer, true) != plat::AUDIO_OK) return playFailure;
  c->passCount = 0;
  c->fadeFrom = 0;
  c->fadeRate = FadeRate(c->fadeTarget, c->fadeMs);
  c->state = CHANNEL_FADING;
  // A channel started while paused (by script or by the window) waits paused.
  if (c->paused != 0 || IsChannelChainPaused(node) || g_soundsPausedByFocus != 0) PauseChannel(node);
  return 0;
}

// Releases a node; frees it with its channel when freeing is allowed and
// the release was handled (else it is only unlinked: a request that is
// still queued may name it). True when it was freed. The release is waited
// for even when the channel is idle already (a sound that ended, a folder,
// a file never played): else it would still be queued here and the node
// never freed.
bool ReleaseNode(ObjectNode* node, bool mayFree) {
  SoundChannel* c = ChannelOf(node);
  const int32_t slot = PushSoundCommand(node, SOUND_RELEASE, 0);
  WaitForSoundRequest(slot);
  if (c != nullptr) WaitForChannelIdle(c, slot);
  Lock lock(g_criticalSection);
  UnlinkNode(node);
  if (!mayFree || slot < 0 || !SoundRequestHandled(slot)) return false;
  node->payload = nullptr;
  FreeSoundChannel(c);
  FreeNodeShell(node);
  return true;
}

bool DeleteFolder(ObjectNode* folder) {
  bool all = true;
  for (ObjectNode* child = folder->firstChild; child != nullptr;) {
    ObjectNode* next = child->nextSibling;
    all = (child->isGroup != 0 ? DeleteFolder(child) : ReleaseNode(child, true)) && all;
    child = next;
  }
  return ReleaseNode(folder, all);
}

// The magnitude of one sample of the frame at the play cursor.
int32_t SampleMagnitude(SoundChannel* c, bool right) {
  if (c == nullptr || c->buffer == nullptr) return -1;
  const uint16_t channels = c->format.channels;
  const uint16_t bits = c->format.bitsPerSample;
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return -1;
  uint32_t cursor = 0;
  if (plat::GetAudioBufferPosition(c->buffer, &cursor, nullptr) != plat::AUDIO_OK) return -1;
  const uint32_t frame = bits / 8u * channels;
  void* part1 = nullptr;
  void* part2 = nullptr;
  uint32_t bytes1 = 0;
  uint32_t bytes2 = 0;
  if (plat::LockAudioBuffer(c->buffer, cursor, frame, &part1, &bytes1, &part2, &bytes2) != plat::AUDIO_OK) return -1;
  int32_t value = -1;
  if (bytes1 >= frame) {
    const auto* p = static_cast<const uint8_t*>(part1);
    const int index = right && channels == 2 ? 1 : 0;
    if (bits == 8) {
      value = std::abs(static_cast<int32_t>(p[index]) - 128);
    } else {
      value = std::abs(static_cast<int32_t>(static_cast<int16_t>(p[2 * index] | (p[2 * index + 1] << 8))));
    }
  }
  plat::UnlockAudioBuffer(c->buffer, part1, bytes1, part2, bytes2);
  return value;
}

}  // namespace

namespace {

// A load; the file read, its Ogg decoder probed and its buffers made
// already when `work` is given.
int32_t LoadChannel(int32_t slot, SoundCommandWork* work) {
  ObjectNode* node = SlotNode(slot);
  SoundChannel* c = ChannelOf(node);
  if (c == nullptr) return -1;
  if (c->state != CHANNEL_IDLE) {
    EndChannel(node);
    return 0;
  }
  std::memset(c->fileName, 0, sizeof c->fileName);
  std::memcpy(c->fileName, g_soundQueue->names[slot], std::strlen(g_soundQueue->names[slot]));
  c->loopsLeft = 0;
  c->half = 1;
  c->pan = 256;
  c->frequency = 256;
  c->startMs = 0;
  c->loopStartMs = 0;
  c->loopEndMs = 0;
  c->playedBytes = 0;
  c->latchedLoopStart = 0;
  c->latchedLoopEnd = 0;
  int32_t r;
  if (work == nullptr) {
    r = OpenSoundFile(c, node->priority);
  } else if (work->readResult != 0) {
    r = work->readResult;
  } else {
    r = OpenReadSoundFile(c, work->image, work->imageSize, &work->probe);
  }
  if (r == 0) c->state = CHANNEL_LOADED;
  return r;
}

// What a start resets on a channel that ended by itself, before its file is
// opened again.
void ResetForStartAgain(SoundChannel* c, uint32_t now) {
  c->half = 1;
  c->startMs = 0;
  c->playedBytes = 0;
  c->lastPlayCursor = 0;
  c->carryBytes = 0;
  c->silenceBytes = 0;
  c->fadeStart = now;
  c->fadeDoneAt = 0;
}

// A start; the first half of a loaded Ogg channel decoded already when
// `firstHalf` is given, `now` the time the request was taken.
int32_t StartChannel(int32_t slot, uint32_t now, OggFirstHalf* firstHalf) {
  ObjectNode* node = SlotNode(slot);
  SoundChannel* c = ChannelOf(node);
  if (c == nullptr) return -1;
  c->fadeMs = SlotParam(slot);
  switch (c->state.load()) {
    case CHANNEL_IDLE: {
      // A released channel has no name; one that ended by itself starts again.
      if (c->fileName[0] == '\0') return 0;
      ResetForStartAgain(c, now);
      if (const int32_t r = OpenSoundFile(c, node->priority); r != 0) return r;
      return BeginPlaying(node, c, -110, nullptr);
    }
    case CHANNEL_LOADED:
      c->lastPlayCursor = 0;
      c->carryBytes = 0;
      c->silenceBytes = 0;
      c->fadeStart = now;
      c->fadeDoneAt = 0;
      return BeginPlaying(node, c, -120, firstHalf);
    case CHANNEL_FADING:
      c->fadeStart = now;
      c->fadeDoneAt = 0;
      c->fadeFrom = c->level;
      c->fadeRate = FadeRate(static_cast<int64_t>(c->fadeTarget) - c->previousTarget, c->fadeMs);
      return 0;
    case CHANNEL_PLAYING:
      c->fadeStart = now;
      c->fadeDoneAt = 0;
      c->fadeFrom = c->level;
      c->fadeRate = FadeRate(static_cast<int64_t>(c->fadeTarget) - c->level, c->fadeMs);
      c->state = CHANNEL_FADING;
      return 0;
    case CHANNEL_FADING_OUT:
      // A start during a fade-out stop ends the channel at once.
      std::swap(c->fadeFrom, c->fadeTarget);
      EndChannel(node);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

void (*g_soundCommandWorkHook)() = nullptr;

namespace {
// The request whose work is outside the lock (guarded by the lock).
SoundCommandWork* g_workOutside = nullptr;

// Whether a load of c opens an Ogg decoder over a file it reads (the only
// load whose work can run outside the lock).
bool OpensOggOverItsFile(const SoundChannel* c) {
  return c->state == CHANNEL_IDLE && c->fileImage == nullptr && c->sourceType == SOURCE_TYPE_OGG && SoundMode() != 0;
}

// Whether a start of c opens its file again (an Ogg channel that ended by
// itself), as a load does.
bool StartsAgainOverItsFile(const ObjectNode* node, const SoundChannel* c) {
  return node->priority != ROOT_CHANNEL_ID && c->fileName[0] != '\0' && OpensOggOverItsFile(c);
}

// The first part of a start again, inside the lock: the start as
// StartChannel makes it, with the file the work read and probed. True when
// its first half is left to the work, to be decoded outside the lock.
bool OpenForStartAgain(SoundCommandWork* work) {
  ObjectNode* node = SlotNode(work->slot);
  SoundChannel* c = ChannelOf(node);
  // Changed meanwhile: the start is made in place.
  if (c != work->channel || !StartsAgainOverItsFile(node, c) ||
      std::strncmp(c->fileName, work->againName, sizeof c->fileName) != 0) {
    StartChannel(work->slot, work->now, nullptr);
    return false;
  }
  c->fadeMs = SlotParam(work->slot);
  ResetForStartAgain(c, work->now);
  if (work->readResult != 0) return false;
  const int32_t opened = OpenReadSoundFile(c, work->image, work->imageSize, &work->probe);
  work->image = nullptr;  // the channel's (or freed with it)
  if (opened != 0) return false;
  work->firstHalf = BeginOggFirstHalf(c, CHANNEL_IDLE);
  if (work->firstHalf == nullptr) {
    BeginPlaying(node, c, -110, nullptr);
    return false;
  }
  g_workOutside = work;
  return true;
}
}  // namespace

int32_t HandleSoundLoad(int32_t slot) { return LoadChannel(slot, nullptr); }

int32_t HandleSoundStart(int32_t slot) { return StartChannel(slot, plat::TimeGetTime(), nullptr); }

bool BeginSoundCommandWork(int32_t slot, SoundCommandWork* work) {
  *work = SoundCommandWork{};
  if (g_soundWorkInsideLock) return false;
  ObjectNode* node = SlotNode(slot);
  SoundChannel* c = ChannelOf(node);
  if (c == nullptr) return false;
  const uint8_t code = g_soundQueue->codes[slot];
  if (code == SOUND_LOAD) {
    if (node->priority == ROOT_CHANNEL_ID || !OpensOggOverItsFile(c)) return false;
  } else if (code == SOUND_START) {
    work->now = plat::TimeGetTime();
    if (StartsAgainOverItsFile(node, c)) {
      work->again = true;
      std::memcpy(work->againName, c->fileName, sizeof work->againName);
    } else {
      work->firstHalf = BeginOggFirstHalf(c);
      if (work->firstHalf == nullptr) return false;
    }
  } else {
    return false;
  }
  work->slot = slot;
  work->code = code;
  work->channel = c;
  g_workOutside = work;
  return true;
}

void RunSoundCommandWork(SoundCommandWork* work) {
  if (g_soundCommandWorkHook != nullptr) g_soundCommandWorkHook();
  if (work->code == SOUND_LOAD || (work->again && work->firstHalf == nullptr)) {
    // The file is located and read as the script side locates it, outside
    // the lock.
    const char* name = work->again ? work->againName : g_soundQueue->names[work->slot];
    work->readResult = ReadSoundFile(name, &work->image, &work->imageSize);
    if (work->readResult == 0) {
      work->probe = ProbeOggImage(work->image, work->imageSize);
      MakeOggProbeBuffers(&work->probe);
    }
    return;
  }
  DecodeOggFirstHalf(work->firstHalf);
}

bool FinishSoundCommandWork(SoundCommandWork* work) {
  g_workOutside = nullptr;
  // A channel freed meanwhile went with its node: nothing is left to do.
  if (work->released) return false;
  SoundChannel* c = SlotChannel(work->slot);
  if (work->again && work->firstHalf == nullptr) return OpenForStartAgain(work);
  if (work->again) {
    // Only this request has run on the channel since its file was opened.
    if (c != nullptr) BeginPlaying(SlotNode(work->slot), c, -110, work->firstHalf);
    return false;
  }
  if (work->code == SOUND_START) {
    StartChannel(work->slot, work->now, work->firstHalf);
    return false;
  }
  // A load finds the channel as it left it, unless someone else changed it
  // meanwhile: then it loads in place.
  if (c != work->channel || !OpensOggOverItsFile(c)) {
    LoadChannel(work->slot, nullptr);
    return false;
  }
  LoadChannel(work->slot, work);
  work->image = nullptr;  // the channel's (or released with it)
  return false;
}

bool ReleaseSoundCommandWork(SoundChannel* channel, uint8_t* image) {
  SoundCommandWork* work = g_workOutside;
  if (work == nullptr || work->channel != channel) return false;
  work->channel = nullptr;
  work->released = true;
  return work->firstHalf != nullptr && ReleaseOggFirstHalf(work->firstHalf, image);
}

void FreeSoundCommandWork(SoundCommandWork* work) {
  std::free(work->image);
  work->image = nullptr;
  FreeOggProbe(&work->probe);
  FreeOggFirstHalf(work->firstHalf);
  work->firstHalf = nullptr;
  work->slot = -1;
}

int32_t HandleSoundPause(int32_t slot) {
  ObjectNode* node = SlotNode(slot);
  SoundChannel* c = ChannelOf(node);
  if (c == nullptr) return -1;
  const int32_t pause = SlotParam(slot);
  c->paused = static_cast<uint8_t>(pause);
  int32_t r = PauseOrResumeChannel(node, pause);
  if (node->isGroup != 0) r = SetSubtreePaused(node->firstChild, pause);
  return r;
}

int32_t HandleSoundFadeOutStop(int32_t slot) {
  SoundChannel* c = SlotChannel(slot);
  if (c == nullptr || c->state == CHANNEL_IDLE || c->state == CHANNEL_LOADED) return 0;
  const int32_t ms = SlotParam(slot);
  c->fadeMs = ms;
  c->fadeStart = plat::TimeGetTime();
  c->fadeDoneAt = 0;
  c->fadeRate = c->state == CHANNEL_FADING ? FadeRate(-static_cast<int64_t>(c->previousTarget), ms)
                                           : FadeRate(-static_cast<int64_t>(c->level), ms);
  c->fadeFrom = c->level;
  c->fadeTarget = 0;
  c->state = CHANNEL_FADING_OUT;
  return 0;
}

int32_t HandleSoundSetVolume(int32_t slot) {
  SoundChannel* c = SlotChannel(slot);
  if (c == nullptr) return -1;
  const int32_t level = SlotParam(slot);
  c->level = c->previousTarget = c->fadeTarget = level;
  ApplyChannelVolume(SlotNode(slot), level);
  return 0;
}

int32_t HandleSoundSetFadeTarget(int32_t slot) {
  SoundChannel* c = SlotChannel(slot);
  if (c == nullptr) return -1;
  c->previousTarget = c->fadeTarget;
  c->fadeTarget = SlotParam(slot);
  return 0;
}

int32_t HandleSoundSetLoopCount(int32_t slot) {
  SoundChannel* c = SlotChannel(slot);
  if (c == nullptr || c->state == CHANNEL_IDLE) return 0;
  c->loopsLeft = SlotParam(slot);
  return 0;
}

int32_t HandleSoundSetLoopEnd(int32_t slot) {
  SoundChannel* c = SlotChannel(slot);
  if (c == nullptr || c->state == CHANNEL_IDLE) return 0;
  const int32_t ms = SlotParam(slot);
  // A loop end of 0 or less is kept: its passes are empty and play silence.
  c->loopEndMs = ms > c->lengthMs ? static_cast<int32_t>(c->lengthMs) : ms;
  return 0;
}

int32_t HandleSoundSetStart(int32_t slot) {
  SoundChannel* c = SlotChannel(slot);
  if (c == nullptr || c->state == CHANNEL_IDLE) return 0;
  const int32_t ms = SlotParam(slot);
  c->startMs = ms < c->lengthMs ? ms : 0;
  return 0;
}

int32_t HandleSoundSetLoopStart(int32_t slot) {
  SoundChannel* c = SlotChannel(slot);
  if (c == nullptr || c->state == CHANNEL_IDLE) return 0;
  const int32_t ms = SlotParam(slot);
  c->loopStartMs = ms < c->lengthMs ? ms : 0;
  return 0;
}

int32_t HandleSoundSetPan(int32_t slot) {
  SoundChannel* c = SlotChannel(slot);
  if (c == nullptr || c->state == CHANNEL_IDLE) return 0;
  c->pan = SlotParam(slot);
  SetChannelPan(c, c->pan);
  return 0;
}

int32_t HandleSoundSetFrequency(int32_t slot) {
  SoundChannel* c = SlotChannel(slot);
  if (c == nullptr || c->state == CHANNEL_IDLE) return 0;
  c->frequency = SlotParam(slot);
  // A paused channel gets it when it resumes.
  if (c->buffer != nullptr) SetChannelFrequency(c, c->frequency);
  return 0;
}

int32_t HandleSoundExists(int32_t slot) { return SlotNode(slot) != nullptr ? 1 : 0; }

int32_t HandleSoundRelease(int32_t slot) {
  ObjectNode* node = SlotNode(slot);
  SoundChannel* c = ChannelOf(node);
  if (c == nullptr || c->state == CHANNEL_IDLE) return 0;
  c->fileName[0] = '\0';
  EndChannel(node);
  return 0;
}

void QueueSoundRelease(ObjectNode* node) { ReleaseNode(node, true); }

void DeleteSoundFolder(ObjectNode* folder) { DeleteFolder(folder); }

int32_t GetSoundLevelLeft(SoundChannel* channel) { return SampleMagnitude(channel, false); }

int32_t GetSoundLevelRight(SoundChannel* channel) { return SampleMagnitude(channel, true); }

}  // namespace vt
