/*
 * Chooses which of two fixed tables of module back ends the platform calls go through, and puts
 * the headless modules back to their start state. Each BackendSet holds one pointer per module
 * plus its kind; g_installed points at one of them, SelectBackend swaps that pointer and
 * Installed() reads it, so a module reaches its back end through whichever set is installed at the
 * time of the call. Until a set is selected, the headless one is installed. ResetHeadless only
 * calls each module's own reset.
 */
#include "platform/backend.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/audio.h"
#include "platform/audio_backend.h"
#include "platform/backend_set.h"
#include "platform/clipboard.h"
#include "platform/clipboard_backend.h"
#include "platform/clock.h"
#include "platform/fonts.h"
#include "platform/gpu.h"
#include "platform/clock_backend.h"
#include "platform/cursor.h"
#include "platform/cursor_backend.h"
#include "platform/dialogs.h"
#include "platform/dialogs_backend.h"
#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/drops.h"
#include "platform/error_dialog.h"
#include "platform/error_dialog_backend.h"
#include "platform/files.h"
#include "platform/files_backend.h"
#include "platform/host_system.h"
#include "platform/host_system_backend.h"
#include "platform/input.h"
#include "platform/input_backend.h"
#include "platform/instance_lock.h"
#include "platform/memory_status.h"
#include "platform/recorded_size.h"
#include "platform/memory_status_backend.h"
#include "platform/menus.h"
#include "platform/menus_backend.h"
#include "platform/messages.h"
#include "platform/host_rects.h"
#include "platform/movie.h"
#include "platform/movie_backend.h"
#include "platform/process.h"
#include "platform/process_backend.h"
#include "platform/programs.h"
#include "platform/programs_backend.h"
#include "platform/record.h"
#include "platform/record_backend.h"
#include "platform/registry.h"
#include "platform/registry_backend.h"
#include "platform/shared_memory.h"
#include "platform/shared_memory_backend.h"
#include "platform/surface.h"
#include "platform/surface_backend.h"
#include "platform/threads.h"
#include "platform/threads_backend.h"
#include "platform/tray.h"
#include "platform/tray_backend.h"
#include "platform/windows.h"
#include "platform/windows_backend.h"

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
// Without SDL a request for the real back end installs this headless set, whose kind is HEADLESS.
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
  detail::g_installed.store(backend == Backend::REAL ? detail::REAL_BACKENDS : &detail::HEADLESS_BACKENDS,
                            std::memory_order_relaxed);
}

// The kind comes from the installed set, not from the last request, so in a build without SDL it
// reads HEADLESS even after SelectBackend(Backend::REAL).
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
}

}  // namespace plat
