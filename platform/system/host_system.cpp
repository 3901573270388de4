#include "platform/system/host_system.h"

#include "platform/core/backend_set.h"
#include "platform/system/host_system_backend.h"

namespace plat {

std::optional<int32_t> OsBuildNumber() { return detail::Installed().hostSystem->osBuildNumber(); }

int32_t ProcessorCount() { return detail::Installed().hostSystem->processorCount(); }

std::string SystemFolder() { return detail::Installed().hostSystem->systemFolder(); }

std::optional<uint64_t> FileVersion(std::string_view pathCp932) {
  return detail::Installed().hostSystem->fileVersion(pathCp932);
}

}  // namespace plat
