// The real sound output: an SDL audio device at 48 kHz, 16-bit stereo,
// whose callback pulls the shared mixer one period at a time.
#include "platform/media/audio.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/media/audio_backend.h"
#include "platform/sdl/sdl_api.h"

namespace plat {
namespace {

SDL_AudioDeviceID g_device = 0;

// ALSA writes its own complaints to standard error while SDL looks for a
// device (a machine without a sound card gives a dozen lines); the sound
// error box says what matters. Its error handler is silenced for that time
// (SDL loads the same library, so the handler set here is the one it meets).
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

class QuietAlsa {
 public:
  QuietAlsa() {
    static void* const library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) set_ = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set_ != nullptr) set_(SilentAlsa);
  }
  ~QuietAlsa() {
    if (set_ != nullptr) set_(nullptr);  // ALSA's own handler again
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  SetAlsaErrorHandler set_ = nullptr;
};

void Pull(void*, Uint8* stream, int length) {
  detail::MixOutput(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
}

int32_t Open() {
  const QuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return DSERR_NODRIVER;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(MIX_RATE);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(MIX_PERIOD_FRAMES);
  want.callback = Pull;
  SDL_AudioSpec have{};
  // SDL converts to whatever the hardware takes.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_device == 0) {
    // A device that another program holds is busy; anything else is no device.
    const bool busy = SDL_strcasestr(SDL_GetError(), "busy") != nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return busy ? DSERR_ALLOCATED : DSERR_NODRIVER;
  }
  SDL_PauseAudioDevice(g_device, 0);
  return AUDIO_OK;
}

void Close() {
  if (g_device == 0) return;
  SDL_CloseAudioDevice(g_device);
  g_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

const detail::AudioBackend detail::SDL_AUDIO = {
    .open = Open,
    .close = Close,
    .catchUp = [] {},
};

}  // namespace plat
