/*
 * Chooses which of two fixed tables of module back ends the platform calls go through, and returns
 * the headless modules to their start state. Each BackendSet holds one pointer per module plus its
 * kind; g_installed points at one of them, SelectBackend swaps that pointer and Installed() reads
 * it, so every module call goes to the set installed at that moment. A selection of the real back
 * end in an SDL build first runs OpenRealBackendLibraries and only then installs the SDL set.
 * Until any selection, the headless set is installed. ResetHeadless only calls each module's own
 * reset.
 */
#include "platform/core/backend.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/core/backend_set.h"
#include "platform/core/clock.h"
#include "platform/core/clock_backend.h"
#include "platform/core/record.h"
#include "platform/core/record_backend.h"
#include "platform/core/recorded_size.h"
#include "platform/core/threads.h"
#include "platform/core/threads_backend.h"
#include "platform/desktop/clipboard.h"
#include "platform/desktop/clipboard_backend.h"
#include "platform/desktop/cursor.h"
#include "platform/desktop/cursor_backend.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/dialogs_backend.h"
#include "platform/desktop/display.h"
#include "platform/desktop/display_backend.h"
#include "platform/desktop/drops.h"
#include "platform/desktop/error_dialog.h"
#include "platform/desktop/error_dialog_backend.h"
#include "platform/desktop/host_rects.h"
#include "platform/desktop/menus.h"
#include "platform/desktop/menus_backend.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/surface_backend.h"
#include "platform/desktop/tray.h"
#include "platform/desktop/tray_backend.h"
#include "platform/desktop/windows.h"
#include "platform/desktop/windows_backend.h"
#include "platform/files/files.h"
#include "platform/files/files_backend.h"
#include "platform/files/instance_lock.h"
#include "platform/files/registry.h"
#include "platform/files/registry_backend.h"
#include "platform/files/shared_memory.h"
#include "platform/files/shared_memory_backend.h"
#include "platform/input/input.h"
#include "platform/input/input_backend.h"
#include "platform/media/audio.h"
#include "platform/media/audio_backend.h"
#include "platform/media/ffmpeg.h"
#include "platform/media/gpu.h"
#include "platform/media/movie.h"
#include "platform/media/movie_backend.h"
#include "platform/system/host_system.h"
#include "platform/system/host_system_backend.h"
#include "platform/system/memory_status.h"
#include "platform/system/memory_status_backend.h"
#include "platform/system/process.h"
#include "platform/system/process_backend.h"
#include "platform/system/programs.h"
#include "platform/system/programs_backend.h"
#include "platform/text/fonts.h"

namespace plat {
namespace detail {
namespace {

// Every module's headless back end: the set installed before any selection, and the one a
// selection of Backend::HEADLESS installs.
const BackendSet HEADLESS_BACKENDS = {
    .kind = Backend::HEADLESS,
    .audio = &HEADLESS_AUDIO,
    .clipboard = &HEADLESS_CLIPBOARD,
    .clock = &HEADLESS_CLOCK,
    .cursor = &HEADLESS_CURSOR,
    .dialogs = &HEADLESS_DIALOGS,
    .display = &HEADLESS_DISPLAY,
    .errorDialog = &HEADLESS_ERROR_DIALOG,
    .files = &HEADLESS_FILES,
    .hostSystem = &HEADLESS_HOST_SYSTEM,
    .input = &HEADLESS_INPUT,
    .memoryStatus = &HEADLESS_MEMORY_STATUS,
    .movie = &HEADLESS_MOVIE,
    .menus = &HEADLESS_MENUS,
    .process = &HEADLESS_PROCESS,
    .programs = &HEADLESS_PROGRAMS,
    .record = &HEADLESS_RECORD,
    .registry = &HEADLESS_REGISTRY,
    .sharedMemory = &HEADLESS_SHARED_MEMORY,
    .surface = &HEADLESS_SURFACE,
    .threads = &HEADLESS_THREADS,
    .tray = &HEADLESS_TRAY,
    .windows = &HEADLESS_WINDOWS,
};

// The real back end exists only in builds with SDL.
#ifdef VANTIR_HAVE_SDL
const BackendSet SDL_BACKENDS = {
    .kind = Backend::REAL,
    .audio = &SDL_AUDIO,
    .clipboard = &SDL_CLIPBOARD,
    .clock = &SDL_CLOCK,
    .cursor = &SDL_CURSOR,
    .dialogs = &SDL_DIALOGS,
    .display = &SDL_DISPLAY,
    .errorDialog = &SDL_ERROR_DIALOG,
    .files = &SDL_FILES,
    .hostSystem = &SDL_HOST_SYSTEM,
    .input = &SDL_INPUT,
    .memoryStatus = &SDL_MEMORY_STATUS,
    .movie = &SDL_MOVIE,
    .menus = &SDL_MENUS,
    .process = &SDL_PROCESS,
    .programs = &SDL_PROGRAMS,
    .record = &SDL_RECORD,
    .registry = &SDL_REGISTRY,
    .sharedMemory = &SDL_SHARED_MEMORY,
    .surface = &SDL_SURFACE,
    .threads = &SDL_THREADS,
    .tray = &SDL_TRAY,
    .windows = &SDL_WINDOWS,
};
constexpr const BackendSet* REAL_BACKENDS = &SDL_BACKENDS;
#else
// Without SDL a request for the real back end installs this headless set, whose kind is HEADLESS,
// so IsHeadless() stays true after SelectBackend(Backend::REAL).
constexpr const BackendSet* REAL_BACKENDS = &HEADLESS_BACKENDS;
#endif

// Relaxed loads and stores order only the pointer itself; the sets it points to are constant
// namespace-scope objects, never written after initialisation.
std::atomic<const BackendSet*> g_installed{&HEADLESS_BACKENDS};

}  // namespace

// The pointer is never null: it starts at the headless set, and SelectBackend stores only the
// address of one of the two sets.
const BackendSet& Installed() { return *g_installed.load(std::memory_order_relaxed); }

}  // namespace detail

void SelectBackend(Backend backend) {
#ifdef VANTIR_HAVE_SDL
  // Runs before the pointer is stored, so any call that reaches the SDL set comes after it;
  // selecting HEADLESS skips it.
  if (backend == Backend::REAL) detail::OpenRealBackendLibraries();
#endif
  detail::g_installed.store(backend == Backend::REAL ? detail::REAL_BACKENDS : &detail::HEADLESS_BACKENDS,
                            std::memory_order_relaxed);
}

// The kind comes from the installed set, not from the last request.
Backend CurrentBackend() { return detail::Installed().kind; }

bool IsHeadless() { return CurrentBackend() == Backend::HEADLESS; }

void SelectBackendFromEnvironment() {
  const char* v = std::getenv("VANTIR_HEADLESS");
  // Only the exact value 1 selects headless; unset, 0, 01 or true all request the real back end.
  const bool headless = v != nullptr && std::strcmp(v, "1") == 0;
  SelectBackend(headless ? Backend::HEADLESS : Backend::REAL);
}

void StartPlatform() {
  // Set before the back end is chosen, so it holds whichever back end then runs.
  std::signal(SIGXFSZ, SIG_IGN);
  SelectBackendFromEnvironment();
}

// Resets every module's headless state in a fixed order; it does not change which back end is
// installed, so a test still selects headless itself.
void ResetHeadless() {
  ResetMovies();  // before the sound buffers and the recording go
  ClearRecorded();
  ResetClock();
  ResetDisplay();
  ResetCursor();
  ResetMenus();
  ResetTray();
  ResetHostSystem();
  ResetSharedMemory();
  ResetMessages();
  ResetInput();
  ResetDrops();
  ResetMemoryStatus();
  ResetDialogs();
  ResetClipboard();
  ResetRegistry();
  ResetErrorDialog();
  ResetPrograms();
  ResetSurfaces();
  ResetWindows();
  ResetDrops();
  ResetInstanceLocks();
  ResetProcess();
  ResetFileWriting();
  ResetAudio();
  ResetThreads();
  ResetFonts();
  ResetHostRects();
  ResetRecordedSize();
  ResetGpu();
  ResetFfmpeg();
}

}  // namespace plat
