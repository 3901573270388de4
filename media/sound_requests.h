// Sound requests: the handler the sound thread runs, inside
// g_criticalSection, for each request the sound commands
// (media/commands/sound_commands.h) push into the sound queue; the release
// of a node of the sound tree or of a whole folder, which waits until the
// sound thread has handled it; and the level at a channel's play cursor.
#pragma once
#include <cstdint>

#include "media/sound_channel.h"
#include "script/object_tree.h"

namespace vt {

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
