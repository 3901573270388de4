// The sound device the engine's sound thread drives: a device object with a
// cooperative level, and streaming buffers of PCM (8-bit unsigned or 16-bit
// signed, mono or stereo) that play looping, are written through locks of
// up to two regions and report a play and a write cursor, with a volume in
// hundredths of a decibel, a pan and a playback frequency each.
//
// One software mixer, with a lock of its own, sums the playing buffers into
// 48 kHz stereo: it reads each buffer one mixing period ahead of what is
// heard, so the write cursor (where the mixer reads next, safe to write
// behind) is the play cursor plus one period. The real back end's audio
// callback pulls the mixer; the headless one mixes as the virtual clock
// moves (before every call that changes or reads a buffer) and records
// what would be heard.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/desktop/messages.h"

namespace plat {

// Results, with the values of the system's result codes.
inline constexpr int32_t AUDIO_OK = 0;
inline constexpr int32_t DSERR_ALLOCATED = static_cast<int32_t>(0x8878000Au);
inline constexpr int32_t DSERR_NODRIVER = static_cast<int32_t>(0x88780078u);
inline constexpr int32_t DSERR_INVALIDPARAM = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t DSERR_GENERIC = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
inline constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t CLASS_E_NOAGGREGATION = static_cast<int32_t>(0x80040110u);

// A wave format as files store it (the 18-byte header; extraSize counts
// bytes that follow it).
struct AudioFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};
inline constexpr uint16_t AUDIO_FORMAT_PCM = 1;
inline constexpr size_t AUDIO_FORMAT_BYTES = 18;

// Cooperative levels.
inline constexpr int32_t AUDIO_LEVEL_NORMAL = 1;
inline constexpr int32_t AUDIO_LEVEL_PRIORITY = 2;

// Buffer capabilities (accepted and kept; every buffer can do all of them).
inline constexpr uint32_t AUDIO_CAPS_CTRLFREQUENCY = 0x20;
inline constexpr uint32_t AUDIO_CAPS_CTRLPAN = 0x40;
inline constexpr uint32_t AUDIO_CAPS_CTRLVOLUME = 0x80;
inline constexpr uint32_t AUDIO_CAPS_LOCSOFTWARE = 0x8;
inline constexpr uint32_t AUDIO_CAPS_GETCURRENTPOSITION2 = 0x10000;
inline constexpr uint32_t AUDIO_CAPS_GLOBALFOCUS = 0x8000;

// Limits of a buffer: its rate (also as a playback frequency) and size.
inline constexpr uint32_t AUDIO_MIN_FREQUENCY = 100;
inline constexpr uint32_t AUDIO_MAX_FREQUENCY = 200000;
inline constexpr uint32_t AUDIO_MIN_BUFFER_BYTES = 4;
inline constexpr uint32_t AUDIO_MAX_BUFFER_BYTES = 0x0FFFFFFF;
// Volume and pan in hundredths of a decibel.
inline constexpr int32_t AUDIO_VOLUME_SILENT = -10000;
inline constexpr int32_t AUDIO_PAN_LEFT = -10000;
inline constexpr int32_t AUDIO_PAN_RIGHT = 10000;

// The mixer's output.
inline constexpr uint32_t MIX_RATE = 48000;
inline constexpr uint32_t MIX_PERIOD_FRAMES = 1024;

struct AudioDevice;
struct AudioBuffer;

// Opens the sound output: AUDIO_OK, or DSERR_NODRIVER when there is none.
int32_t CreateAudioDevice(AudioDevice** out);
int32_t SetAudioCooperativeLevel(AudioDevice* device, WindowHandle window, int32_t level);
// The output closes with the last device; buffers stay valid until released.
void ReleaseAudioDevice(AudioDevice* device);

// A zeroed buffer of `bytes` bytes in a PCM format: tag 1, 1 or 2 channels,
// 8 or 16 bits, 100..200,000 samples per second, block align = channels x
// bits / 8, 4..0x0FFFFFFF bytes. DSERR_INVALIDPARAM for anything else.
int32_t CreateAudioBuffer(AudioDevice* device, uint32_t flags, uint32_t bytes, const AudioFormat& format,
                          AudioBuffer** out);
void ReleaseAudioBuffer(AudioBuffer* buffer);
// Gives bytes from offset as one or two regions (the second from the start
// of the buffer when the first reaches its end); what is written there goes
// into the buffer at the unlock. One lock at a time per buffer.
int32_t LockAudioBuffer(AudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                        void** part2, uint32_t* bytes2);
int32_t UnlockAudioBuffer(AudioBuffer* buffer, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);
// Writes bytes from source into the buffer from offset, going on at its
// start past its end: what a lock, a copy and an unlock do, in one copy.
// Refused (and failing under the lock fault) as a lock would be.
int32_t WriteAudioBuffer(AudioBuffer* buffer, uint32_t offset, uint32_t bytes, const void* source);
// Plays from the cursor; looping, or once to the end of the buffer.
int32_t PlayAudioBuffer(AudioBuffer* buffer, bool looping);
// Stops at the cursor; a later play goes on from there.
int32_t StopAudioBuffer(AudioBuffer* buffer);
// Byte offsets of the play cursor (what is heard now) and the write cursor.
int32_t GetAudioBufferPosition(AudioBuffer* buffer, uint32_t* play, uint32_t* write);
// -10000 (silent) .. 0; the amplitude is multiplied by 10^(volume / 2000).
int32_t SetAudioBufferVolume(AudioBuffer* buffer, int32_t volume);
// -10000 .. 10000: below 0 the right side is attenuated by -pan, above 0
// the left side by pan.
int32_t SetAudioBufferPan(AudioBuffer* buffer, int32_t pan);
// 100..200,000 Hz, or 0 for the format's own rate.
int32_t SetAudioBufferFrequency(AudioBuffer* buffer, uint32_t frequency);

struct AudioBufferState {
  int32_t volume = 0;
  int32_t pan = 0;
  uint32_t frequency = 0;  // the playback frequency in Hz
  bool playing = false;
  bool looping = false;
};
AudioBufferState GetAudioBufferState(AudioBuffer* buffer);
// Buffers that exist (released ones not counted).
size_t AudioBufferCount();

// Test hooks: the next calls of that kind fail (DSERR_GENERIC; a refused
// cooperative level DSERR_INVALIDPARAM) while set.
enum class AudioFault : uint8_t { CREATE_BUFFER, LOCK, POSITION, PLAY, COOPERATIVE_LEVEL };
void SetAudioFault(AudioFault fault, bool on);

// Headless only. What creating a device answers (AUDIO_OK after a reset),
// and whether it hangs until SetAudioCreateHangs(false) or a reset.
void SetAudioCreateResult(int32_t result);
void SetAudioCreateHangs(bool hangs);
// The mix recorded since the output first opened: interleaved stereo
// 16-bit frames at MIX_RATE; frame 0 is heard at RecordedAudioStart()
// (virtual ms). At most RECORDED_AUDIO_LIMIT_FRAMES are kept, and only
// when the recording was asked for as the output opened: by
// VANTIR_AUDIO_RECORD naming a file (a relative name taken from the folder
// the program was started from; the recording is written there as a WAV
// file whenever the output closes), or by a test through
// KeepRecordedAudio(true) beforehand (off after a reset). Otherwise
// nothing is mixed: the buffers only move on.
inline constexpr size_t RECORDED_AUDIO_LIMIT_FRAMES = size_t{MIX_RATE} * 180;
void KeepRecordedAudio(bool keep);
std::vector<int16_t> RecordedAudio();
uint32_t RecordedAudioStart();
// A thread of its own pulls the mixer as the virtual clock moves, as the
// real back end's callback does (it follows the clock).
void SetHeadlessMixerThread(bool on);

// Headless: hooks, recording and the mixer thread back to their start
// state, the output closed. Buffers are their owners' to release.
void ResetAudio();

}  // namespace plat
