/*
 * Stops the worker pool first, then returns the blend state, operation table, rule ramp and effect
 * state to their start-up values.
 */
#include "pixels/pixels_reset.h"

#include "pixels/blend.h"
#include "pixels/effect_kernels.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "pixels/worker_pool.h"

namespace vt {

void ResetPixels() {
  ResetWorkerPool();
  ResetBlendState();
  ResetPixelOps();
  ResetPixelTables();
  ResetImageEffects();
}

}  // namespace vt
