/*
 * Defines the renderer's two switch bytes, which ResetRenderFlags sets back to zero.
 */
#include "render/render_flags.h"

namespace vt {

uint8_t g_gpuCompose = 0;
uint8_t g_sceneChanged = 0;

void ResetRenderFlags() {
  g_gpuCompose = 0;
  g_sceneChanged = 0;
}

}  // namespace vt
