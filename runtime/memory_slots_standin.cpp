// Stand-in for runtime/memory_slots.h until save data is built: the
// shutdown step is recorded.
#include <string>

#include "common/standin_log.h"
#include "runtime/memory_slots.h"

namespace vt {

void FreeSaveBuffer(int32_t index) { NoteShutdownStep("FreeSaveBuffer", std::to_string(index)); }

}  // namespace vt
