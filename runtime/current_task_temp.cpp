// Temporary: the scheduler's current-task globals, defined weakly so that the
// error reporter links before the scheduler lands; the scheduler's own
// definitions replace these. To be removed when the scheduler is merged.
#include "runtime/script_runtime.h"

namespace vt {

[[gnu::weak]] TaskContext* g_currentTask = nullptr;
[[gnu::weak]] int32_t g_currentInstruction = 0;

}  // namespace vt
