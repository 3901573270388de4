/*
 * Hands each recorded call to the installed back end, which logs or drops it.
 */
#include "platform/core/record.h"

#include "platform/core/backend_set.h"
#include "platform/core/record_backend.h"

namespace plat {

void Record(std::string_view what, std::string_view detail) { detail::Installed().record->record(what, detail); }

}  // namespace plat
