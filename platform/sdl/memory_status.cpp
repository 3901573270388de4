// The real memory status: the kernel's figures from /proc/meminfo.
#include "platform/system/memory_status.h"

#include <cstdio>

#include "platform/files/files.h"
#include "platform/system/memory_status_backend.h"

namespace plat {
namespace {
// MemTotal and MemAvailable of /proc/meminfo, in bytes; a figure that
// cannot be read is 0.
MemoryStatus ReadKernelFigures() {
  MemoryStatus s{};
  std::FILE* f = OpenHostStream("/proc/meminfo", "r");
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

const detail::MemoryStatusBackend detail::SDL_MEMORY_STATUS = {
    .status = ReadKernelFigures,
};

}  // namespace plat
