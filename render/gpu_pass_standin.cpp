// Stand-in for render/gpu_pass.h until the GPU pass is built: the call is
// recorded, nothing drawn.
#include "common/standin_log.h"
#include "render/gpu_pass.h"

namespace vt {

int32_t RenderSceneGpu() {
  NoteFrameStep("RenderSceneGpu");
  return 0;
}

}  // namespace vt
