#include "platform/backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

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
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "platform/surface.h"
#include "platform/windows.h"

namespace plat {
namespace {
#ifdef VANTIR_HAVE_SDL
constexpr bool kHaveReal = true;
#else
constexpr bool kHaveReal = false;
#endif
std::atomic<Backend> g_backend{Backend::Headless};
}  // namespace

void SelectBackend(Backend backend) {
  g_backend.store(kHaveReal ? backend : Backend::Headless, std::memory_order_relaxed);
}

Backend CurrentBackend() { return g_backend.load(std::memory_order_relaxed); }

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
