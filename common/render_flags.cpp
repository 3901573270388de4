/*
 * Holds the renderer's start-up switches and the GPU scene target; ResetRenderFlags puts all four
 * back to zero and null.
 */
#include "common/render_flags.h"

namespace vt {

uint8_t g_gpuCompose = 0;
uint8_t g_sceneChanged = 0;
uint8_t g_deviceResetRequest = 0;
LayerRecord* g_sceneCaptureLayer = nullptr;

void ResetRenderFlags() {
  g_gpuCompose = 0;
  g_sceneChanged = 0;
  g_deviceResetRequest = 0;
  g_sceneCaptureLayer = nullptr;
}

}  // namespace vt
