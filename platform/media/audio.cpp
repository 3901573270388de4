// The sound device's shared part: devices, buffers and the software mixer.
// Everything a buffer holds is guarded by the mixer's lock; the caller's
// locks are never taken here. A lock's writes go through a staging copy of
// the buffer that is copied in at the unlock, so the mixer never reads
// bytes that the caller is writing; WriteAudioBuffer copies in at once.
#include "platform/media/audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/core/backend_set.h"
#include "platform/media/audio_backend.h"

namespace plat {

struct AudioDevice {
  int32_t level = 0;
};

namespace {
struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};
}  // namespace

struct AudioBuffer {
  uint32_t flags = 0;
  AudioFormat format;
  uint32_t bytes = 0;
  uint32_t frames = 0;  // whole frames in the buffer
  // From calloc: the pages of a new buffer are not touched until written.
  std::unique_ptr<uint8_t, FreeBytes> data;
  std::unique_ptr<uint8_t[]> staging;  // what a lock hands out, made at the first lock
  bool locked = false;
  int32_t volume = 0;
  int32_t pan = 0;
  uint32_t frequency = 0;  // 0: the format's rate
  int32_t gainLeft = 0;    // 16.16
  int32_t gainRight = 0;
  bool playing = false;
  bool looping = false;
  uint64_t position = 0;  // 32.32 frames: where the mixer reads next
  // 32.32 frames mixed but not yet heard: what the last period of output
  // (or the output since the play began) took from the buffer. Kept in the
  // buffer's frames, so that a new frequency moves no cursor back.
  uint64_t behind = 0;
};

namespace {

constexpr int32_t GAIN_ONE = 65536;

std::mutex g_mixerMutex;
std::vector<AudioBuffer*> g_buffers;  // guarded by g_mixerMutex
std::mutex g_deviceMutex;
int g_deviceCount = 0;  // guarded by g_deviceMutex
std::atomic<bool> g_faults[5] = {};

bool Faulty(AudioFault fault) { return g_faults[static_cast<int>(fault)].load(std::memory_order_relaxed); }

const detail::AudioBackend& Output();

// 10^(hundredths of a decibel / 2000) in 16.16; -10000 and below is silence.
int32_t GainOf(int32_t hundredthsDb) {
  if (hundredthsDb <= AUDIO_VOLUME_SILENT) return 0;
  if (hundredthsDb >= 0) return GAIN_ONE;
  return static_cast<int32_t>(std::lround(std::pow(10.0, hundredthsDb / 2000.0) * GAIN_ONE));
}

void UpdateGains(AudioBuffer* b) {
  const int64_t volume = GainOf(b->volume);
  const int64_t left = b->pan > 0 ? GainOf(-b->pan) : GAIN_ONE;
  const int64_t right = b->pan < 0 ? GainOf(b->pan) : GAIN_ONE;
  b->gainLeft = static_cast<int32_t>(volume * left / GAIN_ONE);
  b->gainRight = static_cast<int32_t>(volume * right / GAIN_ONE);
}

uint32_t RateOf(const AudioBuffer& b) { return b.frequency != 0 ? b.frequency : b.format.samplesPerSec; }

// Source frames per output frame, 32.32.
uint64_t StepOf(const AudioBuffer& b) { return (static_cast<uint64_t>(RateOf(b)) << 32) / MIX_RATE; }

int32_t SampleAt(const AudioBuffer& b, uint32_t frame, int channel) {
  const uint8_t* p = b.data.get() + static_cast<size_t>(frame) * b.format.blockAlign;
  if (b.format.bitsPerSample == 8) return (static_cast<int32_t>(p[channel]) - 128) * 256;
  return static_cast<int16_t>(static_cast<uint16_t>(p[2 * channel] | (p[2 * channel + 1] << 8)));
}

// Adds frames of one buffer into acc (interleaved stereo), resampling
// linearly, and moves its read position on.
void MixBuffer(AudioBuffer* b, int32_t* acc, uint32_t frames) {
  const uint64_t step = StepOf(*b);
  const uint64_t limit = static_cast<uint64_t>(b->frames) << 32;
  const int rightChannel = b->format.channels == 2 ? 1 : 0;
  const bool silent = b->gainLeft == 0 && b->gainRight == 0;
  for (uint32_t i = 0; i < frames; ++i) {
    if (!silent) {
      const auto index = static_cast<uint32_t>(b->position >> 32);
      uint32_t next = index + 1;
      if (next >= b->frames) next = b->looping ? 0 : index;
      const int32_t frac = static_cast<int32_t>((b->position >> 16) & 0xFFFF);
      const int32_t l0 = SampleAt(*b, index, 0);
      const int32_t l1 = SampleAt(*b, next, 0);
      const int32_t r0 = rightChannel != 0 ? SampleAt(*b, index, 1) : l0;
      const int32_t r1 = rightChannel != 0 ? SampleAt(*b, next, 1) : l1;
      const int32_t left = l0 + static_cast<int32_t>((static_cast<int64_t>(l1 - l0) * frac) >> 16);
      const int32_t right = r0 + static_cast<int32_t>((static_cast<int64_t>(r1 - r0) * frac) >> 16);
      acc[2 * i] += static_cast<int32_t>((static_cast<int64_t>(left) * b->gainLeft) >> 16);
      acc[2 * i + 1] += static_cast<int32_t>((static_cast<int64_t>(right) * b->gainRight) >> 16);
    }
    b->behind = std::min(b->behind + step, step * MIX_PERIOD_FRAMES);
    b->position += step;
    if (b->position >= limit) {
      if (!b->looping) {  // played once to the end
        b->playing = false;
        b->position = 0;
        b->behind = 0;
        return;
      }
      b->position %= limit;
    }
  }
}

// The play cursor in frames: the read position one period of mixing ago.
// After a change of frequency the mixed period still holds frames at the
// old step; the cursor then stands still (a higher frequency) or jumps
// ahead (a lower one) until a whole period is mixed at the new step, but
// it never goes back.
uint32_t PlayFrame(const AudioBuffer& b) {
  const auto read = static_cast<uint32_t>(b.position >> 32);
  if (!b.playing || b.frames == 0) return read;
  const uint64_t behind = (b.behind >> 32) % b.frames;
  return static_cast<uint32_t>((read + b.frames - behind) % b.frames);
}

bool ValidFormat(const AudioFormat& f) {
  return f.formatTag == AUDIO_FORMAT_PCM && (f.channels == 1 || f.channels == 2) &&
         (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSec >= AUDIO_MIN_FREQUENCY &&
         f.samplesPerSec <= AUDIO_MAX_FREQUENCY && f.blockAlign == f.channels * f.bitsPerSample / 8;
}

bool Known(const AudioBuffer* buffer) {
  return buffer != nullptr && std::find(g_buffers.begin(), g_buffers.end(), buffer) != g_buffers.end();
}

// The mixer's lock with the mix brought up to now.
struct MixerLock {
  std::lock_guard<std::mutex> lock{g_mixerMutex};
  MixerLock() { Output().catchUp(); }
};

const detail::AudioBackend& Output() { return *detail::Installed().audio; }

}  // namespace

namespace detail {

std::mutex& MixerMutex() { return g_mixerMutex; }

void MixLocked(int16_t* out, uint32_t frames) {
  thread_local std::vector<int32_t> acc;
  acc.assign(size_t{frames} * 2, 0);
  for (AudioBuffer* b : g_buffers)
    if (b->playing && b->frames > 0) MixBuffer(b, acc.data(), frames);
  for (size_t i = 0; i < acc.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
}

void SkipLocked(uint64_t frames) {
  for (AudioBuffer* b : g_buffers) {
    if (!b->playing || b->frames == 0) continue;
    const unsigned __int128 moved = static_cast<unsigned __int128>(StepOf(*b)) * frames + b->position;
    const uint64_t limit = static_cast<uint64_t>(b->frames) << 32;
    if (!b->looping && moved >= limit) {
      b->playing = false;
      b->position = 0;
      b->behind = 0;
      continue;
    }
    b->position = static_cast<uint64_t>(moved % limit);
    const uint64_t step = StepOf(*b);
    b->behind = std::min(step * MIX_PERIOD_FRAMES, b->behind + step * std::min<uint64_t>(frames, MIX_PERIOD_FRAMES));
  }
}

void MixOutput(int16_t* out, uint32_t frames) {
  std::lock_guard<std::mutex> lock(g_mixerMutex);
  MixLocked(out, frames);
}

}  // namespace detail

int32_t CreateAudioDevice(AudioDevice** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  std::lock_guard<std::mutex> lock(g_deviceMutex);
  if (g_deviceCount == 0) {
    const int32_t result = Output().open();
    if (result != AUDIO_OK) return result;
  }
  auto* device = new (std::nothrow) AudioDevice;
  if (device == nullptr) {
    if (g_deviceCount == 0) Output().close();
    return E_OUTOFMEMORY;
  }
  ++g_deviceCount;
  *out = device;
  return AUDIO_OK;
}

int32_t SetAudioCooperativeLevel(AudioDevice* device, WindowHandle, int32_t level) {
  if (device == nullptr || level < 1 || level > 4) return DSERR_INVALIDPARAM;
  if (Faulty(AudioFault::COOPERATIVE_LEVEL)) return DSERR_INVALIDPARAM;
  device->level = level;
  return AUDIO_OK;
}

void ReleaseAudioDevice(AudioDevice* device) {
  if (device == nullptr) return;
  std::lock_guard<std::mutex> lock(g_deviceMutex);
  delete device;
  if (g_deviceCount > 0 && --g_deviceCount == 0) Output().close();
}

int32_t CreateAudioBuffer(AudioDevice* device, uint32_t flags, uint32_t bytes, const AudioFormat& format,
                          AudioBuffer** out) {
  if (out == nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (device == nullptr || !ValidFormat(format) || bytes < AUDIO_MIN_BUFFER_BYTES || bytes > AUDIO_MAX_BUFFER_BYTES)
    return DSERR_INVALIDPARAM;
  if (Faulty(AudioFault::CREATE_BUFFER)) return DSERR_GENERIC;
  auto* b = new (std::nothrow) AudioBuffer;
  if (b == nullptr) return E_OUTOFMEMORY;
  b->data.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
  if (b->data == nullptr) {
    delete b;
    return E_OUTOFMEMORY;
  }
  b->flags = flags;
  b->format = format;
  b->format.extraSize = 0;
  b->bytes = bytes;
  b->frames = bytes / format.blockAlign;
  UpdateGains(b);
  MixerLock lock;
  g_buffers.push_back(b);
  *out = b;
  return AUDIO_OK;
}

void ReleaseAudioBuffer(AudioBuffer* buffer) {
  MixerLock lock;
  if (!Known(buffer)) return;
  g_buffers.erase(std::find(g_buffers.begin(), g_buffers.end(), buffer));
  delete buffer;
}

int32_t LockAudioBuffer(AudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                        void** part2, uint32_t* bytes2) {
  if (part1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
  *part1 = nullptr;
  *bytes1 = 0;
  if (part2 != nullptr) *part2 = nullptr;
  if (bytes2 != nullptr) *bytes2 = 0;
  MixerLock lock;
  if (!Known(buffer) || buffer->locked || offset >= buffer->bytes || bytes == 0 || bytes > buffer->bytes)
    return DSERR_INVALIDPARAM;
  if (Faulty(AudioFault::LOCK)) return DSERR_GENERIC;
  const uint32_t first = std::min(bytes, buffer->bytes - offset);
  const uint32_t second = bytes - first;
  if (second > 0 && (part2 == nullptr || bytes2 == nullptr)) return DSERR_INVALIDPARAM;
  if (buffer->staging == nullptr) {
    buffer->staging.reset(new (std::nothrow) uint8_t[buffer->bytes]);
    if (buffer->staging == nullptr) return E_OUTOFMEMORY;
  }
  std::memcpy(buffer->staging.get() + offset, buffer->data.get() + offset, first);
  std::memcpy(buffer->staging.get(), buffer->data.get(), second);
  buffer->locked = true;
  *part1 = buffer->staging.get() + offset;
  *bytes1 = first;
  if (second > 0) {
    *part2 = buffer->staging.get();
    *bytes2 = second;
  }
  return AUDIO_OK;
}

int32_t UnlockAudioBuffer(AudioBuffer* buffer, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
  MixerLock lock;
  if (!Known(buffer) || !buffer->locked) return DSERR_INVALIDPARAM;
  buffer->locked = false;
  uint8_t* const base = buffer->staging.get();
  // Only regions inside the buffer are copied in.
  const auto copy = [&](void* part, uint32_t n) {
    if (part == nullptr || n == 0) return;
    auto* p = static_cast<uint8_t*>(part);
    if (p < base || p >= base + buffer->bytes) return;
    const auto at = static_cast<uint32_t>(p - base);
    n = std::min(n, buffer->bytes - at);
    std::memcpy(buffer->data.get() + at, p, n);
  };
  copy(part1, bytes1);
  copy(part2, bytes2);
  return AUDIO_OK;
}

int32_t WriteAudioBuffer(AudioBuffer* buffer, uint32_t offset, uint32_t bytes, const void* source) {
  MixerLock lock;
  if (!Known(buffer) || buffer->locked || source == nullptr || offset >= buffer->bytes || bytes == 0 ||
      bytes > buffer->bytes)
    return DSERR_INVALIDPARAM;
  if (Faulty(AudioFault::LOCK)) return DSERR_GENERIC;
  const uint32_t first = std::min(bytes, buffer->bytes - offset);
  const auto* from = static_cast<const uint8_t*>(source);
  std::memcpy(buffer->data.get() + offset, from, first);
  std::memcpy(buffer->data.get(), from + first, bytes - first);
  return AUDIO_OK;
}

int32_t PlayAudioBuffer(AudioBuffer* buffer, bool looping) {
  MixerLock lock;
  if (!Known(buffer)) return DSERR_INVALIDPARAM;
  if (Faulty(AudioFault::PLAY)) return DSERR_GENERIC;
  if (!buffer->playing) buffer->behind = 0;
  buffer->playing = true;
  buffer->looping = looping;
  return AUDIO_OK;
}

int32_t StopAudioBuffer(AudioBuffer* buffer) {
  MixerLock lock;
  if (!Known(buffer)) return DSERR_INVALIDPARAM;
  if (buffer->playing) {
    // What was mixed but not yet heard is dropped: a later play goes on
    // from the play cursor.
    buffer->position = static_cast<uint64_t>(PlayFrame(*buffer)) << 32;
    buffer->playing = false;
    buffer->behind = 0;
  }
  return AUDIO_OK;
}

int32_t GetAudioBufferPosition(AudioBuffer* buffer, uint32_t* play, uint32_t* write) {
  MixerLock lock;
  if (!Known(buffer)) return DSERR_INVALIDPARAM;
  if (Faulty(AudioFault::POSITION)) return DSERR_GENERIC;
  const uint32_t align = buffer->format.blockAlign;
  if (play != nullptr) *play = PlayFrame(*buffer) * align;
  if (write != nullptr) *write = static_cast<uint32_t>(buffer->position >> 32) * align;
  return AUDIO_OK;
}

int32_t SetAudioBufferVolume(AudioBuffer* buffer, int32_t volume) {
  MixerLock lock;
  if (!Known(buffer) || volume < AUDIO_VOLUME_SILENT || volume > 0) return DSERR_INVALIDPARAM;
  buffer->volume = volume;
  UpdateGains(buffer);
  return AUDIO_OK;
}

int32_t SetAudioBufferPan(AudioBuffer* buffer, int32_t pan) {
  MixerLock lock;
  if (!Known(buffer) || pan < AUDIO_PAN_LEFT || pan > AUDIO_PAN_RIGHT) return DSERR_INVALIDPARAM;
  buffer->pan = pan;
  UpdateGains(buffer);
  return AUDIO_OK;
}

int32_t SetAudioBufferFrequency(AudioBuffer* buffer, uint32_t frequency) {
  MixerLock lock;
  if (!Known(buffer)) return DSERR_INVALIDPARAM;
  if (frequency != 0 && (frequency < AUDIO_MIN_FREQUENCY || frequency > AUDIO_MAX_FREQUENCY)) return DSERR_INVALIDPARAM;
  buffer->frequency = frequency;
  return AUDIO_OK;
}

AudioBufferState GetAudioBufferState(AudioBuffer* buffer) {
  MixerLock lock;
  AudioBufferState state;
  if (!Known(buffer)) return state;
  state.volume = buffer->volume;
  state.pan = buffer->pan;
  state.frequency = RateOf(*buffer);
  state.playing = buffer->playing;
  state.looping = buffer->looping;
  return state;
}

size_t AudioBufferCount() {
  std::lock_guard<std::mutex> lock(g_mixerMutex);
  return g_buffers.size();
}

void SetAudioFault(AudioFault fault, bool on) { g_faults[static_cast<int>(fault)].store(on); }

void detail::ResetAudioDevices() {
  for (auto& f : g_faults) f.store(false);
  std::lock_guard<std::mutex> lock(g_deviceMutex);
  if (g_deviceCount > 0) Output().close();
  g_deviceCount = 0;
}

}  // namespace plat
