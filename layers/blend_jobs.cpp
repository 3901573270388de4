/*
 * Blends a source layer's rows onto its destination inside a clip block, with a kernel from
 * g_blendKernels chosen by job type, blend mode and opacity. SubmitBlendJob runs the whole block
 * as one band on the calling thread.
 */
#include "layers/blend_jobs.h"

#include <cstddef>

#include "layers/blend.h"
#include "layers/layer_record.h"

namespace vt {

void RunBlendBand(const BlendJob& job, int32_t firstRow, int32_t endRow) {
  const LayerRecord& dst = *job.destination;
  const LayerRecord& src = *job.source;
  // A blend mode at or past BLEND_MODE_COUNT falls back to mode 0.
  const int32_t mode = src.blendMode < BLEND_MODE_COUNT ? static_cast<int32_t>(src.blendMode) : 0;
  const int32_t a = src.opacity;
  // Each mode has two kernel slots, and opacity bit 8 picks between them: mode 3 at opacity 128
  // uses index 6, at 256 index 7.
  const int index = 2 * mode + (a >> 8);
  const size_t bytes = static_cast<size_t>(job.clip.width) * 4;
  const ClipBlock& c = job.clip;
  for (int32_t k = firstRow; k < endRow; ++k) {
    uint8_t* d =
        dst.pixels +
        ((static_cast<size_t>(c.destY + k) * static_cast<size_t>(dst.width)) + static_cast<size_t>(c.destX)) * 4;
    // The mask has the source's layout, so this same offset finds the mask pixel.
    const size_t sourceOffset =
        (static_cast<size_t>(c.sourceY + k) * static_cast<size_t>(src.width) + static_cast<size_t>(c.sourceX)) * 4;
    const uint8_t* s = src.pixels + sourceOffset;
    switch (job.type) {
      case JOB_BLEND:
        g_blendKernels.plain[index](d, s, a, bytes);
        break;
      case JOB_BLEND_ALPHA:
        g_blendKernels.alpha[index](d, s, a, bytes);
        break;
      case JOB_BLEND_MASK:
        g_blendKernels.mask[index](d, s, job.maskPixels + sourceOffset, src.progress, src.softness, bytes);
        break;
      case JOB_BLEND_MASK_ALPHA:
        // These kernels take no opacity and always use the mode's first slot.
        g_blendKernels.maskAlpha[2 * mode](d, s, job.maskPixels + sourceOffset, src.progress, src.softness, bytes);
        break;
      // An unknown job type returns without blending any row.
      default:
        return;
    }
  }
}

void SubmitBlendJob(const BlendJob& job) { RunBlendBand(job, 0, job.clip.rows); }

}  // namespace vt
