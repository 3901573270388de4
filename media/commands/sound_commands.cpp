/*
 * Script commands for sound channels held in a tree under g_soundRoot and played by a separate
 * sound thread. CmdSoundControl finds or creates the node for a path, then turns each given
 * argument into a request queued with PushSoundCommand, waiting on some of them. CmdSoundDelete
 * releases a single sound or a folder. CmdSoundStatus copies channel fields into a script
 * variable. The tree and the channel fields are shared with the sound thread, so reads and changes
 * of them here happen under g_criticalSection.
 */
#include "media/commands/sound_commands.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/engine_lock.h"
#include "common/error_codes.h"
#include "common/errors.h"
#include "data/resources.h"
#include "media/sound_channel.h"
#include "media/sound_requests.h"
#include "media/sound_thread.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/object_tree.h"
#include "script/variables.h"

namespace vt {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// A number argument's low 32 bits.
int32_t ValueOf(int id) {
  const ArgumentEntry* a = GivenArgument(id);
  // A missing argument reads as 0. For example, the value 0x100000005 yields 5.
  return a != nullptr ? static_cast<int32_t>(static_cast<uint32_t>(a->value)) : 0;
}

bool Given(int id) { return GivenArgument(id) != nullptr; }

ObjectNode* FindSoundNode(const char* path, int8_t kind) {
  Lock lock(g_criticalSection);
  // The lookup runs under the lock, but the returned node is used after the lock is released.
  return FindNodeByPath(g_soundRoot, path, kind);
}

// One answer of the status command.
struct StatusAnswer {
  // Says which of number and text holds the answer.
  bool isText = false;
  int64_t number = 0;
  std::string text;
};

StatusAnswer NumberAnswer(int64_t v) { return StatusAnswer{false, v, {}}; }

// Maps one status id to a channel field; an unknown id answers 0.
StatusAnswer Answer(SoundChannel* c, int id) {
  switch (id) {
    case SOUND_INFO_HAS_FILE:
      return NumberAnswer(c->sourceType > 0 ? 1 : 0);
    case SOUND_INFO_ENABLED:
      return NumberAnswer(c->enabled);
    case SOUND_INFO_SOUNDING:
      // A channel counts as sounding in any state from CHANNEL_FADING through CHANNEL_FADING_OUT
      // inclusive, so this relies on the order of those constants.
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
      // Converts the played bytes to a position in ms. For example, 88200 played bytes at 44100
      // bytes per second gives 2000. A zero byte rate answers 0 instead of dividing.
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

int32_t CmdSoundControl() {
  if (EvaluateCommandArguments(SLOT_SOUND_CONTROL) != 0) return -1;
  // With sound mode 0, the arguments are still evaluated but nothing else happens.
  if (SoundMode() == 0) return 0;
  char path[PATH_BUFFER_SIZE];
  // Kind 1 marks a folder path; a negative kind fails the command.
  const int8_t kind = ResolvePath(path, TextOf(SOUND_ARG_PATH), g_soundFolder, 0);
  if (kind < 0) return -1;
  const bool folder = kind == 1;
  ObjectNode* node = FindSoundNode(path, kind);
  if (node == nullptr) {
    // A folder cannot take a file. A missing single sound is created only when a file is given;
    // otherwise the command ends with 0.
    if (folder && Given(SOUND_ARG_FILE)) {
      ReportScriptErrorFormat(ERROR_SOUND_FILE_FOR_FOLDER, 1, CommandName(SLOT_SOUND_CONTROL));
      return -1;
    }
    if (!folder && !Given(SOUND_ARG_FILE)) return 0;
    // The sound thread walks the tree: it changes only inside the lock.
    Lock lock(g_criticalSection);
    node = CreateNode(g_soundRoot, path, SOUND_NODE_PRIORITY, folder ? 1 : 0);
    // A node whose channel cannot be made is unlinked and freed again, so no channel-less node
    // stays in the tree.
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
    // A negative result fails the command. A positive result, or a name too long for a request,
    // ends it with 0 without loading, and by then the old sound is already released.
    if (located < 0) return -1;
    // A name longer than a request can carry is not found either.
    if (located != 0 || std::strlen(found) >= SOUND_NAME_SIZE) return 0;
    if (location.type != FILE_TYPE_WAV && location.type != FILE_TYPE_OGG) {
      ReportScriptErrorFormat(ERROR_FILE_TYPE, 1, CommandName(SLOT_SOUND_CONTROL), found);
      return -1;
    }
    {
      Lock lock(g_criticalSection);
      // The source type is written under the lock and before SOUND_LOAD is queued.
      c->sourceType = location.type == FILE_TYPE_WAV ? SOURCE_TYPE_WAV : SOURCE_TYPE_OGG;
    }
    WaitForSoundRequest(PushSoundCommand(node, SOUND_LOAD, 0, found));
  }
  if (Given(SOUND_ARG_ENABLED)) {
    int32_t level;
    {
      Lock lock(g_criticalSection);
      c->enabled = static_cast<uint8_t>(ValueOf(SOUND_ARG_ENABLED));
      // The level is read under the same lock as the flag write, then sent again as a volume
      // request.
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
  // With play given, the level becomes a fade target for the start or stop below; without play, it
  // sets the volume directly. Either way it is queued before any play request.
  if (Given(SOUND_ARG_LEVEL))
    PushSoundCommand(node, Given(SOUND_ARG_PLAY) ? SOUND_SET_FADE_TARGET : SOUND_SET_VOLUME, ValueOf(SOUND_ARG_LEVEL));
  if (Given(SOUND_ARG_PLAY)) {
    // The fade defaults to 0 ms. Play 1 starts and waits for the request; any other play value
    // fades out and stops without waiting.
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
  // A missing node is not an error.
  if (node == nullptr) return 0;
  // A folder goes through DeleteSoundFolder; a single sound only has its release queued.
  if (kind == 1) {
    DeleteSoundFolder(node);
  } else {
    QueueSoundRelease(node);
  }
  return 0;
}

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
    // Without a channel, the output element is reset instead of written, and returning here
    // releases the lock.
    if (node == nullptr || c == nullptr) {
      if (out != nullptr) ResetOutputElement(out);
      return 0;
    }
    // The first given id from HAS_FILE to FREQUENCY answers alone and the rest are ignored. Only
    // when none of those is given are the ids in ORDER collected, possibly several.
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
  // Answers were gathered under the lock, so the script variable is written only after the lock is
  // released.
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
