/*
 * Forwards each record call to the record back end of the installed set.
 */
#include "platform/record.h"

#include "platform/backend_set.h"
#include "platform/record_backend.h"

namespace plat {

void Record(std::string_view what, std::string_view detail) { detail::Installed().record->record(what, detail); }

}  // namespace plat
