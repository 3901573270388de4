/*
 * Returns the memory status reported by the installed back end.
 */
#include "platform/memory_status.h"

#include "platform/backend_set.h"
#include "platform/memory_status_backend.h"

namespace plat {

MemoryStatus GetMemoryStatus() { return detail::Installed().memoryStatus->status(); }

}  // namespace plat
