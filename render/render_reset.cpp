/*
 * Returns the renderer's parts to their start-up state in turn: GPU device, GPU pass, texture
 * staging, presenter, then the switches.
 */
#include "render/render_reset.h"

#include "render/gpu_device.h"
#include "render/gpu_pass.h"
#include "render/presentation.h"
#include "common/render_flags.h"
#include "render/texture_tiles.h"

namespace vt {

void ResetRender() {
  ResetGpuDevice();
  ResetGpuPass();
  ResetTextureTiles();
  ResetPresentation();
  ResetRenderFlags();
}

}  // namespace vt
