#include "platform/memory_status.h"

#include <cstdio>
#include <mutex>

#include "platform/backend.h"

namespace plat {
namespace {

constexpr MemoryStatus START_STATUS = {50, uint64_t{2} << 30, uint64_t{1} << 30};
std::mutex g_statusMutex;
MemoryStatus g_headlessStatus = START_STATUS;

// MemTotal and MemAvailable of /proc/meminfo, in bytes.
MemoryStatus ReadKernelFigures() {
  MemoryStatus s{};
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (f == nullptr) return s;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned long long kib = 0;
    if (std::sscanf(line, "MemTotal: %llu kB", &kib) == 1) s.totalPhysical = kib * 1024u;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) s.availablePhysical = kib * 1024u;
  }
  std::fclose(f);
  if (s.availablePhysical > s.totalPhysical) s.availablePhysical = s.totalPhysical;
  if (s.totalPhysical != 0)
    s.loadPercent = static_cast<uint32_t>((s.totalPhysical - s.availablePhysical) * 100u / s.totalPhysical);
  return s;
}

}  // namespace

MemoryStatus GetMemoryStatus() {
  if (!IsHeadless()) return ReadKernelFigures();
  std::lock_guard<std::mutex> lock(g_statusMutex);
  return g_headlessStatus;
}

void SetMemoryStatus(const MemoryStatus& status) {
  std::lock_guard<std::mutex> lock(g_statusMutex);
  g_headlessStatus = status;
}

void ResetMemoryStatus() { SetMemoryStatus(START_STATUS); }

}  // namespace plat
