// Streaming, levels and fades: what the sound thread does to the channels
// every tick, inside g_criticalSection. A channel's buffer holds one second
// and plays looping; H = bufferBytes / 2 is one half (half 1 at offset 0,
// half 2 at H). The fade walk moves the levels of fading channels, the
// position walk follows the play cursor to count passes and end the last
// one, and the refill walk fills the half the write cursor has just left,
// decoding Ogg Vorbis or copying PCM. The tick's refill walk only takes the
// due halves as jobs (a HalfRefill each): they are decoded or copied outside
// the lock into the job's own buffers, and handed over under it, unless the
// channel was stopped, paused, sought, changed or freed meanwhile; the
// half handed over is written into the buffer outside the lock again. After
// an Ogg hand-over the tick queues the channel's next half for the decode worker,
// a thread that decodes it from the channel's state as it then is; when
// that half is due the tick takes the worker's result if the channel has
// not changed since, and otherwise decodes the half from the changed state
// as before. A half the worker has not finished when it is due is waited
// for (one it has not begun, the tick decodes itself): a late half is
// written late, never skipped nor replaced by another. Levels run 0..256,
// pan and frequency 0..512 with 256 neutral; a level reaches the buffer as
// 4000 x log10(level / 256) hundredths of a decibel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/sound_channel.h"
#include "script/object_tree.h"

namespace vt {

// The walks, each over a sibling list, recursing into folders.
int32_t TickSoundFades(ObjectNode* first);
// 0, -310 (a playing channel without buffer), -320 (cursor query failed).
int32_t TrackPlayPositions(ObjectNode* first);
// 0 or the first negative result (-330, -340). With `outside`, the due
// halves are appended to it as jobs instead of being filled here.
int32_t RefillSoundStreams(ObjectNode* first, std::vector<HalfRefill*>* outside = nullptr);

// The jobs of one tick: for every job the walk gave, DecodeHalfRefill
// outside the lock, HandOverHalfRefill inside it, and when that gives the
// half to write, WriteHalfRefill outside the lock and CommitHalfRefill inside
// it. DecodeHalfRefill decodes (or copies) the half here unless the decode
// worker has begun it, and then waits for the worker (runnable, yielding, so that the
// headless clock waits for the tick as for any working thread).
// HandOverHalfRefill moves the channel on past the half and begins the
// buffer write (BeginBufferWrite), true; false when the half is dropped or
// the job is done. WriteHalfRefill writes the half into the buffer and ends
// the write; CommitHalfRefill ends the channel when the write failed. With
// `next` (the tick's), the commit queues the channel's following Ogg half
// for the worker, and the hand-over of a half the worker decoded from a state
// that has changed since begins it again from the channel's state and
// appends it to `next`, to be decoded and finished in the same tick. A
// release between the hand-over and the commit leaves the job to free
// itself at the commit. FinishHalfRefill runs the last three inside the lock.
void DecodeHalfRefill(HalfRefill* job);
bool HandOverHalfRefill(HalfRefill* job, std::vector<HalfRefill*>* next);
void WriteHalfRefill(HalfRefill* job);
void CommitHalfRefill(HalfRefill* job, std::vector<HalfRefill*>* next);
void FinishHalfRefill(HalfRefill* job, std::vector<HalfRefill*>* next = nullptr);
// For the channel's release (inside the lock): frees the channel's refill
// state, or leaves a job that runs to drop its half and free itself, taking
// the file image its stream reads (true when it took the channel's image,
// which it then frees).
bool ReleaseHalfRefill(SoundChannel* channel);
// Wakes the decode worker for the halves queued (started if it is not
// running; without it the tick decodes every half when it is due). The
// tick calls it outside the lock after its hand-overs.
void WakeOggDecodeWorker();
// Stops the decode worker after the half it decodes (the sound thread's end
// and the reset); the halves it had not begun stay queued, and the tick
// decodes them when they are due. The next wake starts it again.
void StopOggDecodeWorker();
// Test hooks. While held, the worker begins no half. g_oggDecodeWorkerHook
// runs on the worker after it has taken a half and before it decodes it;
// g_oggRefillWaitHook runs on the tick when it begins to wait for a half
// the worker has begun; g_halfWriteHook runs on the tick when it
// begins to write a half outside the lock. The reset clears them all.
void HoldOggDecodeWorker(bool hold);
// The halves queued for the worker that it has not begun.
size_t QueuedOggHalves();
extern void (*g_oggDecodeWorkerHook)();
extern void (*g_oggRefillWaitHook)();
extern void (*g_halfWriteHook)();

// The first half of a start, decoded outside the lock. BeginOggFirstHalf
// (inside it) takes what the seek and the decode read from an Ogg channel
// in `state` (loaded, or idle with its file opened again for a start after
// it ended by itself), or gives null when the half is to be filled in place;
// DecodeOggFirstHalf (outside) seeks to the start and decodes the half into
// the job's own buffers, and makes the buffers of the channel's refills.
// FillFirstHalf (inside) seeks and fills the first half as a start does,
// taking the job's result while the channel is still as the job found it,
// else (or without a job) in place. FreeOggFirstHalf frees what is left.
struct OggFirstHalf;
OggFirstHalf* BeginOggFirstHalf(const SoundChannel* channel, uint8_t state = CHANNEL_LOADED);
void DecodeOggFirstHalf(OggFirstHalf* job);
int32_t FillFirstHalf(SoundChannel* channel, OggFirstHalf* job);
void FreeOggFirstHalf(OggFirstHalf* job);
// For the release of the job's channel while the job runs (inside the
// lock): the job forgets the channel and takes the image its decode reads
// (true when it took it, which it then frees).
bool ReleaseOggFirstHalf(OggFirstHalf* job, uint8_t* image);

// Fills the half at writeOffset: 0, or a negative code.
int32_t FillChannelHalf(SoundChannel* channel);
int32_t FillHalfFromOgg(SoundChannel* channel);
// FillHalfFromOgg up to the buffer: the half decoded into scratch.
int32_t DecodeOggHalf(SoundChannel* channel);
// Fills scratch from carryBytes up to at least H: the bytes in scratch, or
// a negative code (the read failed: -90001 a hole, -90002 a bad link).
int32_t DecodeOggBlock(OggStream* stream, SoundChannel* channel);
int32_t FillHalfFromPcm(SoundChannel* channel);
// FillHalfFromPcm up to the buffer: the half copied into scratch.
int32_t CopyPcmHalf(SoundChannel* channel);
int32_t CopyPcmBlock(SoundChannel* channel);
// 0, or -3040 when the lock failed.
int32_t WriteSoundBuffer(plat::AudioBuffer* buffer, uint32_t offset, uint32_t bytes, const uint8_t* source);

// Seeks the decoder to ms (negative: lead-in silence of that length).
int32_t SeekChannel(SoundChannel* channel, int32_t ms);
int32_t ReopenAndSeekOgg(SoundChannel* channel, int32_t ms);
int32_t SeekOggChannel(SoundChannel* channel, int32_t ms, OggStream* stream);
int32_t SeekPcmChannel(SoundChannel* channel, int32_t ms);

// The mappings onto the buffer.
int32_t LevelToAttenuation(int32_t level);
int32_t PanToBufferPan(int32_t pan);
int32_t FrequencyToHz(int32_t frequency, int32_t rate);
void SetBufferVolume(ObjectNode* node, int32_t level);
int32_t GetEffectiveVolume(const ObjectNode* node);
void ApplyChannelVolume(ObjectNode* node, int32_t level);
void ApplyVolumeToSubtree(ObjectNode* first);
void SetChannelPan(SoundChannel* channel, int32_t pan);
void SetChannelFrequency(SoundChannel* channel, int32_t frequency);

// Pausing (1) and resuming (0).
int32_t SetSubtreePaused(ObjectNode* first, int32_t pause);
int32_t PauseOrResumeChannel(ObjectNode* node, int32_t pause);
int32_t PauseChannel(ObjectNode* node);
int32_t ResumeChannel(ObjectNode* node);
bool IsChannelChainEnabled(const ObjectNode* node);
bool IsChannelChainPaused(const ObjectNode* node);

// Silences a channel, releases it and makes it idle (a folder re-applies
// its subtree's levels).
void EndChannel(ObjectNode* node);

// The reference behaviour of the Ogg path: reopen and seek the stream for
// every half instead of keeping it open between halves (for the tests and
// benchmarks that compare both; the output is the same).
extern bool g_reopenOggEveryHalf;
// The reference behaviour of the tick: every due half filled, and
// every Ogg load and start done, inside the lock (for the benchmark and the
// tests that compare both; the output is the same).
extern bool g_soundWorkInsideLock;

}  // namespace vt
