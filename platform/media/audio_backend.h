// What a back end of the sound device (platform/media/audio.h) provides: the
// output that pulls the shared mixer. The real one is SDL's audio callback;
// the headless one mixes up to the virtual clock whenever a buffer is
// changed or read, and records the mix.
#pragma once
#include <cstdint>
#include <mutex>

#include "platform/media/audio.h"

namespace plat::detail {

struct AudioBackend {
  // Opens the output (the first device): AUDIO_OK or a device result.
  int32_t (*open)();
  // Closes it (the last device is released).
  void (*close)();
  // Called with the mixer's lock held before every buffer call: brings the
  // mix up to now.
  void (*catchUp)();
};

extern const AudioBackend HEADLESS_AUDIO;  // platform/headless/audio.cpp
extern const AudioBackend SDL_AUDIO;       // platform/sdl/audio.cpp

// The shared mixer (platform/media/audio.cpp), for the back ends.
std::mutex& MixerMutex();
// Mixes the next frames of every playing buffer into out (interleaved
// stereo); the mixer's lock must be held.
void MixLocked(int16_t* out, uint32_t frames);
// Moves the playing buffers on by frames without mixing (a long gap).
void SkipLocked(uint64_t frames);
// Takes the lock and mixes.
void MixOutput(int16_t* out, uint32_t frames);
// Back to no open device (the output closed) and no faults.
void ResetAudioDevices();

}  // namespace plat::detail
