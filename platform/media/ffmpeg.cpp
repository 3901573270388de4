#include "platform/media/ffmpeg.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/core/console.h"

namespace plat {
namespace {

enum Library { UTIL, CODEC, FORMAT, RESAMPLE, SCALE, LIBRARY_COUNT };

// Opened in this order, each after the ones it needs.
constexpr const char* SONAMES[LIBRARY_COUNT] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
};

// One way of loading: the sonames, or the scripted file in their place.
struct Loading {
  Ffmpeg functions;
  bool loaded = false;
  bool failed = false;  // a load failed and said so; later ones fail quietly
};

struct FfmpegState {
  std::mutex mutex;
  Loading real;
  Loading scripted;
  std::string library;  // scripted: opened in place of every soname
};

FfmpegState& State() {
  static FfmpegState s;
  return s;
}

template <typename T>
bool Find(void* library, const char* name, T* slot) {
  *slot = reinterpret_cast<T>(dlsym(library, name));
  return *slot != nullptr;
}

// Opens the libraries (each name, or `library` for all) and fills the
// table; the console line on failure.
bool Open(const std::string& library, Ffmpeg* functions) {
  void* libraries[LIBRARY_COUNT] = {};
  for (int i = 0; i < LIBRARY_COUNT; ++i) {
    const std::string name = library.empty() ? SONAMES[i] : library;
    // The handles stay open for the life of the process.
    libraries[i] = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (libraries[i] == nullptr) {
      WriteErrorLine(("vantir: " + name + " cannot be opened; movies and compressed WAV sounds do not play.").c_str());
      return false;
    }
  }
  Ffmpeg f;
#define FFMPEG_FIND(library, name)                                                                   \
  if (!Find(libraries[library], #name, &f.name)) {                                                   \
    WriteErrorLine("vantir: FFmpeg lacks " #name "; movies and compressed WAV sounds do not play."); \
    return false;                                                                                    \
  }
  FFMPEG_FUNCTIONS(FFMPEG_FIND)
#undef FFMPEG_FIND
  f.av_log_set_level(AV_LOG_QUIET);
  *functions = f;
  return true;
}

}  // namespace

const Ffmpeg* LoadFfmpeg() {
  FfmpegState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  Loading& l = s.library.empty() ? s.real : s.scripted;
  if (!l.loaded && !l.failed) {
    l.loaded = Open(s.library, &l.functions);
    l.failed = !l.loaded;
  }
  return l.loaded ? &l.functions : nullptr;
}

void ScriptFfmpegLibrary(std::string_view path) {
  FfmpegState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.library = std::string(path);
  s.scripted = Loading{};
}

void ResetFfmpeg() {
  FfmpegState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.library.clear();
  s.scripted = Loading{};
  s.real.failed = false;
}

}  // namespace plat
