// The real host system: Linux is no Windows, so there is no build number,
// no system folder and no version resource; the processor count is the
// system's, the usable processors the process's affinity.
#include "platform/system/host_system.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/system/host_system_backend.h"

namespace plat {
namespace {
std::optional<int32_t> NoWindowsBuild() { return std::nullopt; }

int32_t OnlineProcessors() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : static_cast<int32_t>(std::min<long>(n, INT32_MAX));
}

std::string NoSystemFolder() { return {}; }

std::optional<uint64_t> NoFileVersion(std::string_view) { return std::nullopt; }
}  // namespace

const detail::HostSystemBackend detail::SDL_HOST_SYSTEM = {
    .osBuildNumber = NoWindowsBuild,
    .processorCount = OnlineProcessors,
    .usableProcessors = detail::AffinityProcessors,
    .systemFolder = NoSystemFolder,
    .fileVersion = NoFileVersion,
};

}  // namespace plat
