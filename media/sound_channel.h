// Sound channels: the payload of every node of the sound tree. A channel
// holds its whole sound file in memory and plays it through one streaming
// buffer of one second, which the sound thread refills half by half
// (media/sound_stream.h). Here: the record, opening a file (Ogg Vorbis over
// vorbisfile from memory, WAV through our RIFF reader, compressed WAV data
// converted to PCM once at load), the built-in silent wave, the stream
// buffer and the release. Everything except CreateSoundChannel runs on the
// sound thread inside g_criticalSection, but for the write of a decoded
// half into the buffer (BeginBufferWrite) and what a load makes ahead for a
// channel (ReadSoundFile, ProbeOggImage, MakeOggProbeBuffers).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/media/audio.h"
#include "script/object_tree.h"

namespace vt {

struct OggStream;
struct HalfRefill;

enum SoundChannelState : uint8_t {
  CHANNEL_IDLE = 0,
  CHANNEL_LOADED = 1,
  CHANNEL_FADING = 2,
  CHANNEL_PLAYING = 3,
  CHANNEL_FADING_OUT = 4,
};

// SoundSourceType: set by the sound command from the located file's type.
inline constexpr uint8_t SOURCE_TYPE_NONE = 0;
inline constexpr uint8_t SOURCE_TYPE_OGG = 1;
inline constexpr uint8_t SOURCE_TYPE_WAV = 2;

// sourceFormat: how the samples are held.
inline constexpr uint8_t SOURCE_FORMAT_PCM = 0;        // PCM used in place
inline constexpr uint8_t SOURCE_FORMAT_OGG = 1;        // decoded from Ogg Vorbis
inline constexpr uint8_t SOURCE_FORMAT_CONVERTED = 2;  // PCM converted at load

// A channel whose node has this priority plays the built-in silent wave.
inline constexpr int64_t ROOT_CHANNEL_ID = 999999999;
// The built-in silent wave: half a second of 8 kHz mono 8-bit silence.
inline constexpr size_t SILENT_WAVE_BYTES = 4044;

inline constexpr size_t SOUND_FILE_NAME_SIZE = 261;
inline constexpr uint32_t CARRY_BYTES = 4096;

struct SoundChannel {
  char fileName[SOUND_FILE_NAME_SIZE] = {};  // as located; " " for "ROOT"
  uint8_t sourceType = SOURCE_TYPE_NONE;
  uint8_t enabled = 1;  // 0 silences everything below a folder and blocks resuming
  uint8_t sourceFormat = SOURCE_FORMAT_PCM;
  // Read without the lock by a producer that waits for a release.
  std::atomic<uint8_t> state{CHANNEL_IDLE};
  uint8_t paused = 0;       // set by script (PAUSE)
  int32_t playLimit = 0;    // passes to play, 0 endless (position side)
  int32_t passCount = 0;    // passes completed
  int32_t loopsLeft = 0;    // passes the decoder still produces: 0 endless, 1 the last
  int64_t playedBytes = 0;  // bytes played in this pass, at the play cursor
  int64_t lengthMs = 0;
  int32_t startMs = 0;  // negative: lead-in silence
  int32_t loopStartMs = 0;
  uint32_t pausedAt = 0;  // time of the pause; 0 while not paused
  int32_t loopEndMs = 0;
  int32_t latchedLoopStart = 0;  // loop points of the pass the decoder has begun
  int32_t latchedLoopEnd = 0;    // 0: no wrap pending
  int32_t pan = 256;             // 0 left, 256 centre, 512 right
  int32_t frequency = 0;         // 0..512, 256 the file's own rate
  int32_t level = 256;           // 0..256
  int32_t fadeFrom = 0;
  int32_t fadeTarget = 256;
  int32_t previousTarget = 256;
  int32_t fadeMs = 0;
  int32_t fadeRate = 0;  // level change x 1024 per ms
  uint32_t fadeStart = 0;
  uint32_t fadeDoneAt = 0;
  uint8_t* fileImage = nullptr;  // the whole file (or the converted PCM as a RIFF image)
  uint8_t* scratch = nullptr;    // half a buffer plus CARRY_BYTES
  uint8_t* carry = nullptr;      // decoded bytes that did not fit the last half
  uint32_t writeOffset = 0;      // the half being written: 0 or H
  uint32_t lastPlayCursor = 0;
  int64_t decodedBytes = 0;  // stream position of the next byte produced (negative in lead-in)
  uint8_t half = 0;          // 1 or 2: the half written last
  int64_t sourcePos = 0;     // Ogg: sample to resume at; WAV: byte offset into the PCM data
  int32_t carryBytes = 0;
  int64_t silenceBytes = 0;  // lead-in silence still to write
  int64_t bytesPerSecond = 0;
  plat::AudioBuffer* buffer = nullptr;
  int32_t imageSize = 0;
  const uint8_t* pcmData = nullptr;
  uint32_t pcmSize = 0;
  uint32_t bufferBytes = 0;  // one second, a whole number of blocks per half
  plat::AudioFormat format;  // PCM format of the buffer
  // Ours: the Ogg stream kept open between halves while no seek intervenes.
  OggStream* ogg = nullptr;
  // Ours: what the tick decodes Ogg halves into outside the lock
  // (media/sound_stream.h), and a count that every stop, pause and seek
  // moves on, so that a half decoded meanwhile is dropped.
  HalfRefill* refill = nullptr;
  uint32_t refillGeneration = 0;
};

// The channel of a node, null when it has none.
inline SoundChannel* ChannelOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<SoundChannel*>(node->payload) : nullptr;
}

// A new channel with its defaults as the node's payload; null for a null
// node, or after error 100010 (quit flag 1).
SoundChannel* CreateSoundChannel(ObjectNode* node);
// Releases what the channel holds and frees it (the sound tree's payload
// release).
void FreeSoundChannel(SoundChannel* channel);

// What opening an Ogg image finds, without a channel, so that a load can
// make it outside the engine lock: result 0, or OpenOggChannel's -1030,
// -1040, -1045, -1050.
struct OggProbe {
  int32_t result = 0;
  int64_t lengthMs = 0;
  int channels = 0;
  long rate = 0;
  // The buffers the open makes for it, made ahead on a channel of their own
  // (null: none), CreateChannelBuffer's result for them, and the device.
  SoundChannel* made = nullptr;
  int32_t madeResult = 0;
  plat::AudioDevice* device = nullptr;
};
OggProbe ProbeOggImage(const uint8_t* image, int32_t imageSize);
// Makes the probe's buffers ahead (outside the lock), and frees what the
// open did not take.
void MakeOggProbeBuffers(OggProbe* probe);
void FreeOggProbe(OggProbe* probe);
// Reads the channel's file (or builds the silent wave for ROOT_CHANNEL_ID)
// and opens its decoder: 0, or a negative code. A failure after the read
// releases the channel, so that a later load can open it again.
int32_t OpenSoundFile(SoundChannel* channel, int64_t channelId);
// The read of OpenSoundFile for a file other than the silent wave: 0 with
// the image (the caller's, malloc'd), or -1020.
int32_t ReadSoundFile(const char* fileName, uint8_t** image, int32_t* imageSize);
// The rest of OpenSoundFile: the channel takes the image read and opens its
// decoder (with the Ogg probe made already when given).
int32_t OpenReadSoundFile(SoundChannel* channel, uint8_t* image, int32_t imageSize, OggProbe* probe);
// Opens the decoder over the file image (nothing while sound is off); an
// Ogg image's probe is made here unless given, and its buffers taken from
// the probe when it made them for this device.
int32_t OpenChannelDecoder(SoundChannel* channel, OggProbe* probe = nullptr);
int32_t OpenOggChannel(SoundChannel* channel, OggProbe* probe = nullptr);
int32_t OpenWaveChannel(SoundChannel* channel);
int32_t CreateChannelBuffer(SoundChannel* channel, uint16_t channels, int32_t rate, int32_t bytesPerSecond,
                            uint16_t blockAlign, uint16_t bits);

// The RIFF walk over a PCM WAV image of imageSize bytes, bounded by the
// image: 1 with the format chunk (at least 14 bytes; formatBytes its size)
// and the data chunk, 0 when either is missing or lies outside the image.
int32_t FindWaveChunks(const uint8_t* image, size_t imageSize, const uint8_t** format, uint32_t* formatBytes,
                       const uint8_t** data, uint32_t* dataBytes);
// A conversion result as an open failure: 0 or a negative code.
int32_t MapAcmError(int32_t result);
// The built-in silent wave.
void BuildSilentWave(uint8_t* out);

// A half is written into a channel's buffer outside the engine lock
// (media/sound_stream.h): the writer begins the write inside the lock and
// ends it once the bytes are in; a release of any buffer (inside the lock)
// waits for the write in progress, so that none is written once freed.
void BeginBufferWrite();
void EndBufferWrite();
// Test hook: runs on a release that begins to wait for a write.
extern void (*g_bufferReleaseWaitHook)();

// Stops and releases the buffer and frees scratch and carry, keeping the
// file (a pause).
void CloseChannelBuffer(SoundChannel* channel);
// CloseChannelBuffer, and frees the file image; startMs and loopStartMs 0.
void ReleaseChannel(SoundChannel* channel);
// 1 when a device and a buffer exist and the buffer was stopped.
int32_t StopSoundBuffer(SoundChannel* channel);

// The Ogg stream of a channel: opened over its file image.
OggStream* OpenOggStream(SoundChannel* channel);
OggStream* OpenOggStream(const uint8_t* image, int32_t imageSize);
void CloseOggStream(OggStream*& stream);

}  // namespace vt
