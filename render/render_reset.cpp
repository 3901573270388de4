#include "render/render_reset.h"

#include "render/gpu_device.h"
#include "render/gpu_pass.h"
#include "render/presentation.h"
#include "render/texture_tiles.h"

namespace vt {

void ResetRender() {
  ResetGpuDevice();
  ResetGpuPass();
  ResetTextureTiles();
  ResetPresentation();
}

}  // namespace vt
