/*
 * Hands the memory-figures request to whichever back end is installed.
 */
#include "platform/system/memory_status.h"

#include "platform/core/backend_set.h"
#include "platform/system/memory_status_backend.h"

namespace plat {

MemoryStatus GetMemoryStatus() { return detail::Installed().memoryStatus->status(); }

}  // namespace plat
