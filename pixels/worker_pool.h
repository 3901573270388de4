// The worker pool: up to four threads that run pixel work (blends, scaling,
// inflating) in bands of rows. Started once at start-up with g_workerCount
// workers, joined at shutdown.
//
// A submitter fills one WorkerJob and hands it to SubmitWorkerJob, the only
// way work reaches the workers: every worker gets a copy with its own index
// and its band of the rows and is woken; the submitting thread then runs
// every band whose worker has not started it yet (a worker slow to wake
// never holds the call up) and returns when all bands are done. Who runs a
// band never changes its bytes. Submissions are serialised by one lock, so
// the frame thread and the paint path may both submit. Bands never overlap
// in the destination, so a job needs no lock of its own; the tables a job
// points to (row and column maps, fractions) belong to the submitter and
// are only read by the workers.
//
// Without running workers (before start-up, after shutdown, in tests that
// start none), with one worker, and for a chunked job of one chunk, a
// submission runs the same bands one after another on the calling thread,
// so every result is the same with or without the threads.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

struct LayerRecord;
struct RowChunks;

inline constexpr int32_t MAX_WORKERS = 4;

enum WorkerJobType : int32_t {
  JOB_SCALE_NEAREST = 11,
  JOB_SCALE_BILINEAR = 21,
  JOB_SCALE_SUPERSAMPLE = 41,
  JOB_BLEND = 101,
  JOB_BLEND_MASK = 102,
  JOB_BLEND_ALPHA = 103,
  JOB_BLEND_MASK_ALPHA = 104,
  JOB_INFLATE_HALF = 1001,
  // A band of rows written by the submitter's own function (the resamplers'
  // bicubic and Lanczos passes): rowBand(rowPlan, firstRow, endRow).
  JOB_ROW_BANDS = 2001,
};

// Offset of the first compressed part in an image file that job
// JOB_INFLATE_HALF inflates; the second part follows the first.
inline constexpr size_t INFLATE_DATA_OFFSET = 56;

// One worker's job. Fields a type does not name are ignored by it. Any
// other type does nothing (the worker still reports done).
struct WorkerJob {
  int32_t workerIndex;  // set by the submission
  int32_t type;         // WorkerJobType
  // The band, set by the submission: destination rows for the scaling jobs,
  // rows of the clip block for the blends.
  int32_t firstRow;
  int32_t endRow;  // exclusive

  // Scaling jobs (11, 21, 41). Destination rows are cleared outside
  // [firstColumn, endColumn).
  int32_t firstColumn;
  int32_t endColumn;  // exclusive
  // Source origin: 11 in pixels, 21 and 41 in 1/100 pixel. The blends use
  // sourceX, sourceY too: the clip block's corner in the layer, in pixels.
  int32_t sourceX;
  int32_t sourceY;
  int32_t sourceRight;   // 21, 41: 1/100 pixel
  int32_t sourceBottom;  // 21, 41: 1/100 pixel
  int32_t sourceWidth;   // pixels per source row
  int32_t sourceHeight;  // source rows
  // Destination size: 11 in pixels, 21 and 41 in 1/100 pixel.
  int32_t destinationWidth;
  int32_t destinationHeight;
  uint8_t* destination;
  const uint8_t* source;
  // The submitter's scaler tables. 11: source row and column per
  // destination row and column (relative to sourceY, sourceX). 21: the
  // column map holds 4 x the left source pixel's index relative to
  // floor(sourceX / 100), columnFractions 4 entries per destination column
  // (its fraction once per byte of a pixel). 41: the column map holds two
  // samples per destination column, each pixel * 256 + fraction relative to
  // floor(sourceX / 100).
  const int32_t* rowMap;
  const int32_t* columnMap;
  const uint16_t* columnFractions;

  // Blend jobs (101-104): the layer's clip block of clipWidth pixels
  // starting at (sourceX, sourceY) in the source layer goes onto the
  // destination layer at (destinationX, destinationY), with the source
  // layer's blend mode, opacity, progress and softness. The mask has the
  // source's size (102, 104).
  int32_t clipWidth;
  int32_t destinationX;
  int32_t destinationY;
  LayerRecord* destinationLayer;
  const LayerRecord* sourceLayer;
  const LayerRecord* maskLayer;
  const uint8_t* maskPixels;

  // JOB_INFLATE_HALF: worker 0 inflates part 1 (from fileData +
  // INFLATE_DATA_OFFSET) to the start of destination, worker 1 part 2 (right
  // after part 1 in the file) to destination + part1Unpacked; neither writes
  // past destinationBytes nor reads past fileBytes.
  uint32_t part1Unpacked;
  uint32_t part1Packed;
  uint32_t part2Unpacked;
  uint32_t part2Packed;
  int32_t imageWidth;
  int32_t imageHeight;
  size_t destinationBytes;
  const uint8_t* fileData;
  size_t fileBytes;

  // JOB_ROW_BANDS: the function of one band and the plan it reads; the plan
  // is read-only while the workers run. With chunkRows above 0 the job's
  // rows go out chunkRows at a time to whichever thread is free (the
  // submitter or a worker) instead of one band per worker, so that a slow
  // thread holds up at most one chunk: the function must then write the
  // same bytes however the rows are split.
  void (*rowBand)(const void* plan, int32_t firstRow, int32_t endRow);
  const void* rowPlan;
  int32_t chunkRows;
  RowChunks* chunks;  // set by the submission of a chunked job

  // Results, read after the submission. JOB_INFLATE_HALF: the zlib result
  // of this worker's part (0 for a worker without a part) and the bytes it
  // wrote.
  int32_t status;
  uint64_t producedBytes;
};

// Starts g_workerCount workers (1 to 4): 0, or -1 after the message box when
// an event could not be made or a thread not started (then nothing is left
// running). Running workers are left as they are.
int32_t StartWorkerThreads();
// Wakes every worker with the quit flag set, joins them and closes their
// events. Nothing when none runs.
void StopWorkerThreads();
// For tests and benchmarks: stops the workers, makes g_workerCount count
// (clamped to 1..4) and starts them again; the start's result.
int32_t RestartWorkerThreads(int32_t count);
// The number of running workers; 0 when none runs.
int32_t RunningWorkerCount();
// The number of bands a submission makes: the running workers, or without
// them g_workerCount (at least 1).
int32_t SubmissionBandCount();

// The band rule: of the rows [firstRow, endRow) split over count workers,
// worker index gets [*bandFirst, *bandEnd).
void WorkerBand(int32_t firstRow, int32_t endRow, int32_t index, int32_t count, int32_t* bandFirst, int32_t* bandEnd);

// Runs job in SubmissionBandCount() bands (band rule over [firstRow,
// endRow)), band i with worker index i whichever thread runs it, and returns
// when all are done. A job never submits (the lock is held meanwhile). When
// finished is given it receives each band's job record as it ended, for the
// results.
void SubmitWorkerJob(const WorkerJob& job, int32_t firstRow, int32_t endRow, WorkerJob* finished = nullptr);

// Runs one band of a job on the calling thread: what a worker does with its
// job record.
void RunWorkerJob(WorkerJob* job);

// A blend job of the compositor: the clip block of clipWidth x clipRows
// pixels at (sourceX, sourceY) of source onto destination at (destinationX,
// destinationY); mask only for JOB_BLEND_MASK and JOB_BLEND_MASK_ALPHA. Its
// rows [firstRow, endRow) are the clip block's [0, clipRows), to submit over
// them or to run a part of.
WorkerJob BlendJob(int32_t type, LayerRecord* destination, const LayerRecord* source, const LayerRecord* mask,
                   int32_t sourceX, int32_t sourceY, int32_t destinationX, int32_t destinationY, int32_t clipWidth,
                   int32_t clipRows);

// Stops the workers (start-up state).
void ResetWorkerPool();

}  // namespace vt
