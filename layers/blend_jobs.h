// Blend jobs: one child layer blended onto its group over a clip block, the
// rows split into bands for the workers. The compositor fills a job and
// submits it; the submission returns when every band is done.
#pragma once
#include <cstdint>

#include "layers/compositor.h"

namespace vt {

struct LayerRecord;

inline constexpr int32_t JOB_BLEND = 101;             // plain kernels
inline constexpr int32_t JOB_BLEND_MASK = 102;        // through a rule mask
inline constexpr int32_t JOB_BLEND_ALPHA = 103;       // by the layer's alpha
inline constexpr int32_t JOB_BLEND_MASK_ALPHA = 104;  // both

struct BlendJob {
  int32_t type;
  ClipBlock clip;
  LayerRecord* destination;
  LayerRecord* source;
  LayerRecord* mask;  // JOB_BLEND_MASK, JOB_BLEND_MASK_ALPHA: the source's size
  const uint8_t* maskPixels;
};

// Rows [firstRow, endRow) of the clip block, with the kernel the source's
// blend mode and opacity choose.
void RunBlendBand(const BlendJob& job, int32_t firstRow, int32_t endRow);
// Runs the job in bands and returns when all are done.
void SubmitBlendJob(const BlendJob& job);

}  // namespace vt
