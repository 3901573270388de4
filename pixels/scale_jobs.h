// The scaling jobs of the worker pool, one band each (pixels/worker_pool.h
// describes the job record). For the pool's own files, and for the
// resize's supersampling, which finds the rows whose samples stay inside
// the source before it submits them.
#pragma once
#include "pixels/picture.h"
#include "pixels/scalers.h"
#include "pixels/worker_pool.h"

namespace vt {

// The record of a scaling job (JOB_SCALE_NEAREST, _BILINEAR or
// _SUPERSAMPLE) on these pictures and geometry, whose destination columns
// [firstColumn, endColumn) a source pixel reaches. The maps are the
// caller's to set.
WorkerJob ScaleJob(int32_t type, uint8_t* destination, ConstPictureView source, const ScaleGeometry& geometry,
                   int32_t firstColumn, int32_t endColumn);

// JOB_SCALE_NEAREST: destination pixels copied through the row and column
// maps.
void RunScaleNearestBand(const WorkerJob& job);
// JOB_SCALE_BILINEAR: each row's vertical position computed here, the
// columns from the column map and fractions.
void RunScaleBilinearBand(const WorkerJob& job);
// JOB_SCALE_SUPERSAMPLE: the average of four bilinear samples on a grid of
// doubled density.
void RunScaleSupersampleBand(const WorkerJob& job);

// The vertical position of destination row `row` of a bilinear job, in
// 1/256 pixel relative to floor(sourceY / 100).
int64_t BilinearJobRowPosition(const WorkerJob& job, int32_t row);
// The two sample rows of destination row `row` of a supersample job, in
// 1/256 pixel relative to floor(sourceY / 100).
void SupersampleJobRowPositions(const WorkerJob& job, int32_t row, int64_t* y0, int64_t* y1);

}  // namespace vt
