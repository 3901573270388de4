#include "platform/backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/backend_set.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/error_dialog.h"
#include "platform/host_system.h"
#include "platform/input.h"
#include "platform/instance_lock.h"
#include "platform/memory_status.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "platform/record.h"
#include "platform/record_backend.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "platform/surface.h"
#include "platform/windows.h"

namespace plat {
namespace detail {
namespace {

const BackendSet HEADLESS_BACKENDS = {
    .kind = Backend::Headless,
    .record = &HEADLESS_RECORD,
};

// The real back end exists only in builds with SDL.
#ifdef VANTIR_HAVE_SDL
const BackendSet SDL_BACKENDS = {
    .kind = Backend::Real,
    .record = &SDL_RECORD,
};
constexpr const BackendSet* REAL_BACKENDS = &SDL_BACKENDS;
#else
constexpr const BackendSet* REAL_BACKENDS = &HEADLESS_BACKENDS;
#endif

std::atomic<const BackendSet*> g_installed{&HEADLESS_BACKENDS};

}  // namespace

const BackendSet& Installed() { return *g_installed.load(std::memory_order_relaxed); }

}  // namespace detail

void SelectBackend(Backend backend) {
  detail::g_installed.store(backend == Backend::Real ? detail::REAL_BACKENDS : &detail::HEADLESS_BACKENDS,
                            std::memory_order_relaxed);
}

Backend CurrentBackend() { return detail::Installed().kind; }

bool IsHeadless() { return CurrentBackend() == Backend::Headless; }

void SelectBackendFromEnvironment() {
  const char* v = std::getenv("VANTIR_HEADLESS");
  const bool headless = v != nullptr && std::strcmp(v, "1") == 0;
  SelectBackend(headless ? Backend::Headless : Backend::Real);
}

void ResetHeadless() {
  ClearRecorded();
  ResetClock();
  ResetDisplay();
  ResetHostSystem();
  ResetSharedMemory();
  ResetMessages();
  ResetInput();
  ResetMemoryStatus();
  ResetDialogs();
  ResetClipboard();
  ResetRegistry();
  ResetErrorDialog();
  ResetPrograms();
  ResetSurfaces();
  ResetWindows();
  ResetInstanceLocks();
  ResetProcess();
}

}  // namespace plat
