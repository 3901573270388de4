// Sound requests: the handler the sound thread runs, inside
// g_criticalSection (but for the slow part of an Ogg load or start, below),
// for each request the sound commands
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

struct OggFirstHalf;

// The slow part of a LOAD or START on an Ogg channel, which the tick does
// outside the lock: a load's read of the file and open of the decoder, a
// start's seek and first half (a start of a channel that ended by itself:
// both, one after the other). BeginSoundCommandWork (inside the lock) takes it from the slot's
// request without changing the channel, false when the request has none;
// RunSoundCommandWork does it outside; FinishSoundCommandWork (inside
// again) runs the request's handler with the work's results, which the
// handler takes only while the channel is still as the work found it (else
// it does the part in place). Requests are handled in order, so no other
// request on the channel, nor its release, runs in between.
// FreeSoundCommandWork frees what is left, outside the lock.
struct SoundCommandWork {
  int32_t slot = -1;
  uint8_t code = 0;
  SoundChannel* channel = nullptr;
  // LOAD: the file read and its decoder probed.
  int32_t readResult = 0;
  uint8_t* image = nullptr;
  int32_t imageSize = 0;
  OggProbe probe;
  // START: the time the request was taken and its first half.
  uint32_t now = 0;
  OggFirstHalf* firstHalf = nullptr;
  // A START of a channel that ended by itself opens its file again: the
  // file is read and probed outside the lock as for a LOAD (the name as the
  // channel keeps it), then the first half is decoded outside it again.
  bool again = false;
  char againName[SOUND_FILE_NAME_SIZE] = {};
  bool released = false;  // the channel was freed meanwhile
};
bool BeginSoundCommandWork(int32_t slot, SoundCommandWork* work);
void RunSoundCommandWork(SoundCommandWork* work);
// True when the request has a second part outside the lock (a start
// again's first half): the tick runs and finishes the work once more.
bool FinishSoundCommandWork(SoundCommandWork* work);
void FreeSoundCommandWork(SoundCommandWork* work);
// For a channel's release (inside the lock) while a request's work on it is
// outside the lock, which only another thread's free of the channel does:
// the work forgets the channel and its node, and takes `image` when its
// decode reads it (true then).
bool ReleaseSoundCommandWork(SoundChannel* channel, uint8_t* image);
// Test hook: runs on the sound thread while a request's work is outside
// the lock, before it is done. The reset clears it.
extern void (*g_soundCommandWorkHook)();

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
