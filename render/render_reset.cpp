#include "render/render_reset.h"

#include "render/gpu_device.h"
#include "render/presentation.h"
#include "render/render_flags.h"

namespace vt {

void ResetRender() {
  ResetGpuDevice();
  ResetPresentation();
  ResetRenderFlags();
}

}  // namespace vt
