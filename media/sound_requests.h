// Sound requests and the three sound commands. The commands run on the
// script's thread and never touch playback: they create and remove nodes of
// the sound tree and push requests into the sound queue; the sound thread
// runs one handler per request, inside g_criticalSection. Paths are
// relative to g_soundFolder; a path ending in '/' names a folder.
#pragma once
#include <cstdint>

#include "media/sound_channel.h"
#include "script/object_tree.h"

namespace vt {

inline constexpr uint8_t SLOT_SOUND_CONTROL = 87;
inline constexpr uint8_t SLOT_SOUND_DELETE = 88;
inline constexpr uint8_t SLOT_SOUND_STATUS = 89;

// Argument ids of the sound control command.
inline constexpr int SOUND_ARG_PATH = 0;
inline constexpr int SOUND_ARG_ENABLED = 1;
inline constexpr int SOUND_ARG_FILE = 2;
inline constexpr int SOUND_ARG_PLAY = 3;  // 1 start (fade in), else fade out and stop
inline constexpr int SOUND_ARG_PAUSE = 4;
inline constexpr int SOUND_ARG_FADE_MS = 5;
inline constexpr int SOUND_ARG_START_MS = 6;
inline constexpr int SOUND_ARG_LOOP_START_MS = 7;
inline constexpr int SOUND_ARG_LOOP_END_MS = 8;
inline constexpr int SOUND_ARG_PASSES = 9;
inline constexpr int SOUND_ARG_LEVEL = 10;
inline constexpr int SOUND_ARG_PAN = 11;
inline constexpr int SOUND_ARG_FREQUENCY = 12;
inline constexpr int SOUND_CONTROL_ARGUMENTS = 13;

// Argument ids of the sound status command: 1..7 each answered alone (the
// first given), else every given one of 8..22 in the order 9, 8, 10..22.
inline constexpr int SOUND_INFO_HAS_FILE = 1;
inline constexpr int SOUND_INFO_ENABLED = 2;
inline constexpr int SOUND_INFO_SOUNDING = 3;
inline constexpr int SOUND_INFO_PAUSED = 4;
inline constexpr int SOUND_INFO_LEVEL = 5;
inline constexpr int SOUND_INFO_PAN = 6;
inline constexpr int SOUND_INFO_FREQUENCY = 7;
inline constexpr int SOUND_INFO_FILE_NAME = 8;
inline constexpr int SOUND_INFO_SOURCE_TYPE = 9;
inline constexpr int SOUND_INFO_START_MS = 10;
inline constexpr int SOUND_INFO_LOOP_START_MS = 11;
inline constexpr int SOUND_INFO_LOOP_END_MS = 12;
inline constexpr int SOUND_INFO_PASSES = 13;
inline constexpr int SOUND_INFO_PASS_COUNT = 14;
inline constexpr int SOUND_INFO_POSITION_MS = 15;
inline constexpr int SOUND_INFO_LENGTH_MS = 16;
inline constexpr int SOUND_INFO_CHANNELS = 17;
inline constexpr int SOUND_INFO_BITS = 18;
inline constexpr int SOUND_INFO_RATE = 19;
inline constexpr int SOUND_INFO_LEFT_LEVEL = 20;
inline constexpr int SOUND_INFO_RIGHT_LEVEL = 21;
inline constexpr int SOUND_INFO_SOURCE_FORMAT = 22;
inline constexpr int SOUND_INFO_OUTPUT = 23;
inline constexpr int SOUND_STATUS_ARGUMENTS = 24;

// Nodes made by the control command have this priority.
inline constexpr int64_t SOUND_NODE_PRIORITY = 1;

// The request handlers, by code (media/sound_thread.h): each takes the
// slot and reads its node, name and parameter there.
int32_t HandleSoundLoad(int32_t slot);
int32_t HandleSoundStart(int32_t slot);
int32_t HandleSoundPause(int32_t slot);
int32_t HandleSoundFadeOutStop(int32_t slot);
int32_t HandleSoundSetVolume(int32_t slot);
int32_t HandleSoundSetFadeTarget(int32_t slot);
int32_t HandleSoundSetLoopCount(int32_t slot);
int32_t HandleSoundSetLoopEnd(int32_t slot);
int32_t HandleSoundSetStart(int32_t slot);
int32_t HandleSoundSetLoopStart(int32_t slot);
int32_t HandleSoundSetPan(int32_t slot);
int32_t HandleSoundSetFrequency(int32_t slot);
int32_t HandleSoundExists(int32_t slot);
int32_t HandleSoundRelease(int32_t slot);

// The commands: 0, or -1 on an error.
int32_t CmdSoundControl();
int32_t CmdSoundDelete();
int32_t CmdSoundStatus();

// Releases a node's channel (waiting until it is idle), unlinks the node
// and frees it with its channel once the release was handled.
void QueueSoundRelease(ObjectNode* node);
// Releases every node below the folder, depth first, then the folder.
void DeleteSoundFolder(ObjectNode* folder);
// The magnitude of the sample at the play cursor (left, or right: the
// second sample of a stereo frame, the only one of a mono frame); -1 when
// it cannot be read.
int32_t GetSoundLevelLeft(SoundChannel* channel);
int32_t GetSoundLevelRight(SoundChannel* channel);

}  // namespace vt
