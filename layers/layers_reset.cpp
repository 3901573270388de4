/*
 * Returns the layer subsystems to their start-up state by calling each reset in turn, starting
 * with the worker pool. The resample reset, for example, puts the default malloc allocator back.
 */
#include "layers/layers_reset.h"

#include "pixels/blend.h"
#include "layers/compositor.h"
#include "layers/image_effects.h"
#include "layers/image_sheet.h"
#include "images/jpeg_decoder.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "images/png_decoder.h"
#include "layers/resample.h"
#include "pixels/worker_pool.h"

namespace vt {

void ResetLayers() {
  ResetWorkerPool();
  ResetCompositor();
  ResetBlendState();
  ResetPixelOps();
  ResetPixelTables();
  ResetPngDecoder();
  ResetImageSheets();
  ResetJpegDecoder();
  ResetResample();
  ResetImageEffects();
}

}  // namespace vt
