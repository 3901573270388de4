// Temporary: releases a task context until the scheduler is merged; defined
// weakly so that the scheduler's own FreeTaskContext replaces it. To be
// removed when the scheduler is merged.
#include <cstdlib>

#include "runtime/script_runtime.h"

namespace vt {

[[gnu::weak]] void FreeTaskContext(TaskContext* ctx) {
  if (ctx == nullptr) return;
  for (int k = 0; k < TASK_STACK_DEPTH; ++k) {
    std::free(ctx->blockFrames[k]);
    std::free(ctx->callFrames[k]);
    std::free(ctx->loopFrames[k]);
  }
  std::free(ctx);
}

}  // namespace vt
