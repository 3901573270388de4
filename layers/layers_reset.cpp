#include "layers/layers_reset.h"

#include "layers/blend.h"
#include "layers/compositor.h"
#include "layers/image_effects.h"
#include "layers/image_sheet.h"
#include "layers/jpeg_decoder.h"
#include "layers/pixel_ops.h"
#include "layers/pixel_tables.h"
#include "layers/png_decoder.h"
#include "layers/resample.h"
#include "layers/worker_pool.h"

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
