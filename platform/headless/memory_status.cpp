// The headless memory status: the figures a test set.
#include "platform/system/memory_status.h"

#include <mutex>

#include "platform/system/memory_status_backend.h"

namespace plat {
namespace {
// These are the figures reported until a test sets others, and again after ResetMemoryStatus: 50,
// then 2 GiB (2 << 30) and 1 GiB (1 << 30).
constexpr MemoryStatus START_STATUS = {50, uint64_t{2} << 30, uint64_t{1} << 30};
std::mutex g_statusMutex;
MemoryStatus g_headlessStatus = START_STATUS;

MemoryStatus ScriptedStatus() {
  std::lock_guard<std::mutex> lock(g_statusMutex);
  return g_headlessStatus;
}
}  // namespace

const detail::MemoryStatusBackend detail::HEADLESS_MEMORY_STATUS = {
    .status = ScriptedStatus,
};

void SetMemoryStatus(const MemoryStatus& status) {
  std::lock_guard<std::mutex> lock(g_statusMutex);
  g_headlessStatus = status;
}

// The reset goes through SetMemoryStatus, so it takes the same lock.
void ResetMemoryStatus() { SetMemoryStatus(START_STATUS); }

}  // namespace plat
