#include "media/sound_requests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/engine_lock.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/core/clock.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "common/errors.h"
#include "data/resources.h"
#include "script/variables.h"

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
int32_t BeginPlaying(ObjectNode* node, SoundChannel* c, int32_t playFailure) {
  if (c->startMs >= c->loopEndMs) c->startMs = 0;
  SeekChannel(c, c->startMs);
  c->playedBytes = c->decodedBytes;
  c->half = 1;
  c->writeOffset = 0;
  if (const int32_t filled = FillChannelHalf(c); filled < 0 && c->buffer != nullptr) {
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

// A number argument's low 32 bits.
int32_t ValueOf(int id) {
  const ArgumentEntry* a = GivenArgument(id);
  return a != nullptr ? static_cast<int32_t>(static_cast<uint32_t>(a->value)) : 0;
}

bool Given(int id) { return GivenArgument(id) != nullptr; }

ObjectNode* FindSoundNode(const char* path, int8_t kind) {
  Lock lock(g_criticalSection);
  return FindNodeByPath(g_soundRoot, path, kind);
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

// One answer of the status command.
struct StatusAnswer {
  bool isText = false;
  int64_t number = 0;
  std::string text;
};

StatusAnswer NumberAnswer(int64_t v) { return StatusAnswer{false, v, {}}; }

StatusAnswer Answer(SoundChannel* c, int id) {
  switch (id) {
    case SOUND_INFO_HAS_FILE:
      return NumberAnswer(c->sourceType > 0 ? 1 : 0);
    case SOUND_INFO_ENABLED:
      return NumberAnswer(c->enabled);
    case SOUND_INFO_SOUNDING:
      return NumberAnswer(c->state >= CHANNEL_FADING && c->state <= CHANNEL_FADING_OUT ? 1 : 0);
    case SOUND_INFO_PAUSED:
      return NumberAnswer(c->paused);
    case SOUND_INFO_LEVEL:
      return NumberAnswer(c->level);
    case SOUND_INFO_PAN:
      return NumberAnswer(c->pan);
    case SOUND_INFO_FREQUENCY:
      return NumberAnswer(c->frequency);
    case SOUND_INFO_FILE_NAME:
      return StatusAnswer{true, 0, c->fileName};
    case SOUND_INFO_SOURCE_TYPE:
      return NumberAnswer(c->sourceType);
    case SOUND_INFO_START_MS:
      return NumberAnswer(c->startMs);
    case SOUND_INFO_LOOP_START_MS:
      return NumberAnswer(c->loopStartMs);
    case SOUND_INFO_LOOP_END_MS:
      return NumberAnswer(c->loopEndMs);
    case SOUND_INFO_PASSES:
      return NumberAnswer(c->playLimit);
    case SOUND_INFO_PASS_COUNT:
      return NumberAnswer(c->passCount);
    case SOUND_INFO_POSITION_MS:
      return NumberAnswer(c->bytesPerSecond != 0 ? c->playedBytes * 1000 / c->bytesPerSecond : 0);
    case SOUND_INFO_LENGTH_MS:
      return NumberAnswer(c->lengthMs);
    case SOUND_INFO_CHANNELS:
      return NumberAnswer(c->format.channels);
    case SOUND_INFO_BITS:
      return NumberAnswer(c->format.bitsPerSample);
    case SOUND_INFO_RATE:
      return NumberAnswer(c->format.samplesPerSec);
    case SOUND_INFO_LEFT_LEVEL:
      return NumberAnswer(GetSoundLevelLeft(c));
    case SOUND_INFO_RIGHT_LEVEL:
      return NumberAnswer(GetSoundLevelRight(c));
    case SOUND_INFO_SOURCE_FORMAT:
      return NumberAnswer(c->sourceFormat);
    default:
      return NumberAnswer(0);
  }
}

}  // namespace

int32_t HandleSoundLoad(int32_t slot) {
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
  const int32_t r = OpenSoundFile(c, node->priority);
  if (r == 0) c->state = CHANNEL_LOADED;
  return r;
}

int32_t HandleSoundStart(int32_t slot) {
  ObjectNode* node = SlotNode(slot);
  SoundChannel* c = ChannelOf(node);
  if (c == nullptr) return -1;
  c->fadeMs = SlotParam(slot);
  const uint32_t now = plat::TimeGetTime();
  switch (c->state.load()) {
    case CHANNEL_IDLE: {
      // A released channel has no name; one that ended by itself starts again.
      if (c->fileName[0] == '\0') return 0;
      c->half = 1;
      c->startMs = 0;
      c->playedBytes = 0;
      c->lastPlayCursor = 0;
      c->carryBytes = 0;
      c->silenceBytes = 0;
      c->fadeStart = now;
      c->fadeDoneAt = 0;
      if (const int32_t r = OpenSoundFile(c, node->priority); r != 0) return r;
      return BeginPlaying(node, c, -110);
    }
    case CHANNEL_LOADED:
      c->lastPlayCursor = 0;
      c->carryBytes = 0;
      c->silenceBytes = 0;
      c->fadeStart = now;
      c->fadeDoneAt = 0;
      return BeginPlaying(node, c, -120);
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

int32_t CmdSoundControl() {
  if (EvaluateCommandArguments(SLOT_SOUND_CONTROL) != 0) return -1;
  if (SoundMode() == 0) return 0;
  char path[PATH_BUFFER_SIZE];
  const int8_t kind = ResolvePath(path, TextOf(SOUND_ARG_PATH), g_soundFolder, 0);
  if (kind < 0) return -1;
  const bool folder = kind == 1;
  ObjectNode* node = FindSoundNode(path, kind);
  if (node == nullptr) {
    if (folder && Given(SOUND_ARG_FILE)) {
      ReportScriptErrorFormat(ERROR_SOUND_FILE_FOR_FOLDER, 1, CommandName(SLOT_SOUND_CONTROL));
      return -1;
    }
    if (!folder && !Given(SOUND_ARG_FILE)) return 0;
    // The sound thread walks the tree: it changes only inside the lock.
    Lock lock(g_criticalSection);
    node = CreateNode(g_soundRoot, path, SOUND_NODE_PRIORITY, folder ? 1 : 0);
    if (node != nullptr && CreateSoundChannel(node) == nullptr) {
      UnlinkNode(node);
      FreeNodeShell(node);
      node = nullptr;
    }
    if (node == nullptr) return -1;
  }
  SoundChannel* c = ChannelOf(node);
  if (c == nullptr) return -1;

  if (Given(SOUND_ARG_FILE)) {
    // The old sound stops even when the new file is then not found.
    if (c->state != CHANNEL_IDLE) WaitForChannelIdle(c, PushSoundCommand(node, SOUND_RELEASE, 0));
    std::string name = TextOf(SOUND_ARG_FILE);
    ResourceLocation location;
    char found[LOCATOR_NAME_SIZE];
    const int located = LocateResource(&location, found, name.data(), LOCATE_SOUND);
    if (located < 0) return -1;
    // A name longer than a request can carry is not found either.
    if (located != 0 || std::strlen(found) >= SOUND_NAME_SIZE) return 0;
    if (location.type != FILE_TYPE_WAV && location.type != FILE_TYPE_OGG) {
      ReportScriptErrorFormat(ERROR_FILE_TYPE, 1, CommandName(SLOT_SOUND_CONTROL), found);
      return -1;
    }
    {
      Lock lock(g_criticalSection);
      c->sourceType = location.type == FILE_TYPE_WAV ? SOURCE_TYPE_WAV : SOURCE_TYPE_OGG;
    }
    WaitForSoundRequest(PushSoundCommand(node, SOUND_LOAD, 0, found));
  }
  if (Given(SOUND_ARG_ENABLED)) {
    int32_t level;
    {
      Lock lock(g_criticalSection);
      c->enabled = static_cast<uint8_t>(ValueOf(SOUND_ARG_ENABLED));
      level = c->level;
    }
    PushSoundCommand(node, SOUND_SET_VOLUME, level);
  }
  if (Given(SOUND_ARG_START_MS)) PushSoundCommand(node, SOUND_SET_START, ValueOf(SOUND_ARG_START_MS));
  if (Given(SOUND_ARG_LOOP_START_MS)) PushSoundCommand(node, SOUND_SET_LOOP_START, ValueOf(SOUND_ARG_LOOP_START_MS));
  if (Given(SOUND_ARG_LOOP_END_MS)) PushSoundCommand(node, SOUND_SET_LOOP_END, ValueOf(SOUND_ARG_LOOP_END_MS));
  if (Given(SOUND_ARG_PASSES)) {
    {
      Lock lock(g_criticalSection);
      c->playLimit = ValueOf(SOUND_ARG_PASSES);
    }
    PushSoundCommand(node, SOUND_SET_LOOP_COUNT, ValueOf(SOUND_ARG_PASSES));
  }
  if (Given(SOUND_ARG_PAN)) PushSoundCommand(node, SOUND_SET_PAN, ValueOf(SOUND_ARG_PAN));
  if (Given(SOUND_ARG_FREQUENCY)) PushSoundCommand(node, SOUND_SET_FREQUENCY, ValueOf(SOUND_ARG_FREQUENCY));
  if (Given(SOUND_ARG_LEVEL))
    PushSoundCommand(node, Given(SOUND_ARG_PLAY) ? SOUND_SET_FADE_TARGET : SOUND_SET_VOLUME, ValueOf(SOUND_ARG_LEVEL));
  if (Given(SOUND_ARG_PLAY)) {
    const int32_t fade = Given(SOUND_ARG_FADE_MS) ? ValueOf(SOUND_ARG_FADE_MS) : 0;
    if (ValueOf(SOUND_ARG_PLAY) == 1) {
      WaitForSoundRequest(PushSoundCommand(node, SOUND_START, fade));
    } else {
      PushSoundCommand(node, SOUND_FADE_OUT_STOP, fade);
    }
  }
  if (Given(SOUND_ARG_PAUSE))
    WaitForSoundRequest(PushSoundCommand(node, SOUND_PAUSE, ValueOf(SOUND_ARG_PAUSE) == 1 ? 1 : 0));
  return 0;
}

int32_t CmdSoundDelete() {
  if (EvaluateCommandArguments(SLOT_SOUND_DELETE) != 0) return -1;
  char path[PATH_BUFFER_SIZE];
  const int8_t kind = ResolvePath(path, TextOf(SOUND_ARG_PATH), g_soundFolder, 0);
  if (kind < 0) return -1;
  ObjectNode* node = FindSoundNode(path, kind);
  if (node == nullptr) return 0;
  if (kind == 1) {
    DeleteSoundFolder(node);
  } else {
    QueueSoundRelease(node);
  }
  return 0;
}

void QueueSoundRelease(ObjectNode* node) { ReleaseNode(node, true); }

void DeleteSoundFolder(ObjectNode* folder) { DeleteFolder(folder); }

int32_t GetSoundLevelLeft(SoundChannel* channel) { return SampleMagnitude(channel, false); }

int32_t GetSoundLevelRight(SoundChannel* channel) { return SampleMagnitude(channel, true); }

int32_t CmdSoundStatus() {
  if (EvaluateCommandArguments(SLOT_SOUND_STATUS) != 0) return -1;
  char path[PATH_BUFFER_SIZE];
  const int8_t kind = ResolvePath(path, TextOf(SOUND_ARG_PATH), g_soundFolder, 0);
  if (kind < 0) return -1;
  const ArgumentEntry* out = GivenArgument(SOUND_INFO_OUTPUT);
  std::vector<StatusAnswer> answers;
  {
    Lock lock(g_criticalSection);
    ObjectNode* node = FindNodeByPath(g_soundRoot, path, kind);
    SoundChannel* c = ChannelOf(node);
    if (node == nullptr || c == nullptr) {
      if (out != nullptr) ResetOutputElement(out);
      return 0;
    }
    int alone = 0;
    for (int id = SOUND_INFO_HAS_FILE; id <= SOUND_INFO_FREQUENCY && alone == 0; ++id)
      if (Given(id)) alone = id;
    if (alone != 0) {
      answers.push_back(Answer(c, alone));
    } else {
      static constexpr int ORDER[] = {SOUND_INFO_SOURCE_TYPE,   SOUND_INFO_FILE_NAME,   SOUND_INFO_START_MS,
                                      SOUND_INFO_LOOP_START_MS, SOUND_INFO_LOOP_END_MS, SOUND_INFO_PASSES,
                                      SOUND_INFO_PASS_COUNT,    SOUND_INFO_POSITION_MS, SOUND_INFO_LENGTH_MS,
                                      SOUND_INFO_CHANNELS,      SOUND_INFO_BITS,        SOUND_INFO_RATE,
                                      SOUND_INFO_LEFT_LEVEL,    SOUND_INFO_RIGHT_LEVEL, SOUND_INFO_SOURCE_FORMAT};
      for (int id : ORDER)
        if (Given(id)) answers.push_back(Answer(c, id));
    }
  }
  if (out == nullptr) return 0;
  // Each into the same element: the last one written stands.
  for (const StatusAnswer& a : answers) {
    if (a.isText) {
      WriteElementString(out->variable, out->element, a.text.c_str());
    } else {
      WriteElementInt(out->variable, out->element, a.number);
    }
  }
  return 0;
}

}  // namespace vt
