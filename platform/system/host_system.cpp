/*
 * Forwards each host-system question to the installed back end. Also counts the processors in the
 * process's affinity, which both back ends use.
 */
#include "platform/system/host_system.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include "platform/core/backend_set.h"
#include "platform/system/host_system_backend.h"

namespace plat {

std::optional<int32_t> OsBuildNumber() { return detail::Installed().hostSystem->osBuildNumber(); }

int32_t ProcessorCount() { return detail::Installed().hostSystem->processorCount(); }

int32_t UsableProcessors() { return detail::Installed().hostSystem->usableProcessors(); }

int32_t detail::AffinityProcessors() {
  // Pid 0 asks about the calling thread. If sysconf fails it returns -1, which the max raises to
  // 1.
  cpu_set_t set;
  CPU_ZERO(&set);
  // A set too small for the machine's processors fails: all online then.
  if (::sched_getaffinity(0, sizeof set, &set) != 0)
    return static_cast<int32_t>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
  // The max keeps the promise of at least one processor even if the set counts none.
  return std::max(1, CPU_COUNT(&set));
}

std::string SystemFolder() { return detail::Installed().hostSystem->systemFolder(); }

std::optional<uint64_t> FileVersion(std::string_view pathCp932) {
  return detail::Installed().hostSystem->fileVersion(pathCp932);
}

}  // namespace plat
