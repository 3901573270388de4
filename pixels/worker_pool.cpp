#include "pixels/worker_pool.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "common/message_box.h"
#include "common/sjis.h"
#include "common/system_facts.h"
#include "common/zlib_streams.h"
#include "pixels/blend.h"
#include "pixels/scale_jobs.h"
#include "platform/core/threads.h"

// The rows of a chunked JOB_ROW_BANDS job not handed out yet, shared by its
// bands; kept by the submission, which outlives them.
struct vt::RowChunks {
  std::atomic<int64_t> next;
  int64_t end;
};

namespace vt {
namespace {

// Who runs a worker's band of the current submission: nobody yet, the
// worker (it claimed the band when it woke), or the submitter (it took the
// band because the worker had not started it).
enum BandOwner : uint8_t { BAND_OPEN, BAND_WORKER, BAND_SUBMITTER };

// One worker: its thread, its two auto-reset events and its job record.
// The submitter writes the record only while no worker may claim it (the
// band is not open) and reads it only after the band is done.
struct Worker {
  plat::Event* start = nullptr;  // made clear; set for each submission
  plat::Event* done = nullptr;   // made clear; set after each band the worker ran
  plat::Thread* thread = nullptr;
  WorkerJob job{};
  // Never open outside a submission: a worker woken late claims nothing.
  std::atomic<uint8_t> owner{BAND_SUBMITTER};
};

struct WorkerPool {
  int32_t count = 0;  // running workers
  Worker workers[MAX_WORKERS];
  // Read by each woken worker; set before the start events at shutdown.
  std::atomic<uint8_t> quit{0};
};

WorkerPool g_pool;
// One submission (or start, or stop) at a time.
std::mutex g_submissionLock;

// A worker wakes for every submission; it runs its band when the submitter
// has not taken it already. A start left over from an earlier submission
// finds the band taken (or, once the next submission has opened it, a
// complete record), so it does no harm.
void WorkerThreadMain(void* argument) {
  Worker* worker = static_cast<Worker*>(argument);
  for (;;) {
    plat::WaitEvent(worker->start);
    if (g_pool.quit.load() != 0) break;
    uint8_t open = BAND_OPEN;
    if (!worker->owner.compare_exchange_strong(open, BAND_WORKER)) continue;
    RunWorkerJob(&worker->job);
    plat::SetEvent(worker->done);
  }
}

void CloseWorkerEvents(Worker& worker) {
  plat::CloseEvent(worker.start);
  plat::CloseEvent(worker.done);
  worker.start = worker.done = nullptr;
}

// Quits and joins the first `started` workers and closes every worker's
// events. The submission lock is held.
void StopLocked(int32_t started) {
  g_pool.quit.store(1);
  for (int32_t i = 0; i < started; ++i) plat::SetEvent(g_pool.workers[i].start);
  for (int32_t i = 0; i < started; ++i) {
    plat::JoinThread(g_pool.workers[i].thread);
    g_pool.workers[i].thread = nullptr;
  }
  for (Worker& worker : g_pool.workers) CloseWorkerEvents(worker);
  g_pool.count = 0;
  g_pool.quit.store(0);
}

int32_t ConfiguredCount() { return std::clamp<int32_t>(g_workerCount, 1, MAX_WORKERS); }

int32_t StartLocked() {
  if (g_pool.count != 0) return 0;
  const int32_t count = ConfiguredCount();
  bool eventFailed = false;
  for (int32_t i = 0; i < count; ++i) {
    Worker& worker = g_pool.workers[i];
    worker.start = plat::CreateAutoResetEvent(false);
    worker.done = plat::CreateAutoResetEvent(false);
    if (worker.start == nullptr || worker.done == nullptr) eventFailed = true;
  }
  if (eventFailed) {
    for (Worker& worker : g_pool.workers) CloseWorkerEvents(worker);
    ShowMessageBox(nullptr, "%s", SysText("[エラー]\n\nイベントが作成できませんでした。"));
    return -1;
  }
  g_pool.quit.store(0);
  int32_t started = 0;
  bool threadFailed = false;
  for (int32_t i = 0; i < count; ++i) {
    Worker& worker = g_pool.workers[i];
    worker.job = WorkerJob{};
    worker.job.workerIndex = i;
    // No processor is named for the worker: an affinity mask would forbid
    // every other one, and a submission waits for its slowest band.
    worker.thread = plat::StartThread(WorkerThreadMain, &worker);
    if (worker.thread == nullptr) {
      threadFailed = true;
      break;
    }
    ++started;
  }
  if (threadFailed) {
    // The workers that did start are joined again: nothing is left running.
    StopLocked(started);
    ShowMessageBox(nullptr, "%s", SysText("[エラー]\n\nスレッドが起動できませんでした。"));
    return -1;
  }
  g_pool.count = count;
  return 0;
}

// Whether columns [x, x + width) lie inside a picture's rows.
bool ColumnsInside(int64_t x, int64_t width, const uint8_t* pixels, int32_t pictureWidth) {
  return pixels != nullptr && x >= 0 && width >= 0 && x + width <= pictureWidth;
}

bool RowInside(int64_t y, int32_t pictureHeight) { return y >= 0 && y < pictureHeight; }

// Blend jobs: one kernel call per row of the band. Columns outside either
// image (or the mask) draw nothing; rows outside are skipped one by one, so
// the result does not depend on the bands.
void RunBlendBand(const WorkerJob& job) {
  if (job.firstRow >= job.endRow || job.clipWidth <= 0) return;
  if (!ColumnsInside(job.destinationX, job.clipWidth, job.destination, job.destinationPictureWidth) ||
      !ColumnsInside(job.sourceX, job.clipWidth, job.source, job.sourcePictureWidth))
    return;
  const bool masked = job.type == JOB_BLEND_MASK || job.type == JOB_BLEND_MASK_ALPHA;
  if (masked && (job.maskPixels == nullptr || job.maskWidth != job.sourcePictureWidth)) return;
  const int mode = job.blendMode >= 0 && job.blendMode < BLEND_MODE_COUNT ? int{job.blendMode} : int{BLEND_NORMAL};
  const int32_t opacity = std::clamp<int32_t>(job.opacity, 0, 256);
  const int index = 2 * mode + (opacity >> 8);
  const size_t bytes = static_cast<size_t>(job.clipWidth) * 4;
  for (int64_t k = job.firstRow; k < job.endRow; ++k) {
    if (!RowInside(job.destinationY + k, job.destinationPictureHeight) ||
        !RowInside(job.sourceY + k, job.sourcePictureHeight))
      continue;
    if (masked && !RowInside(job.sourceY + k, job.maskHeight)) continue;
    uint8_t* d = job.destination + ((job.destinationY + k) * job.destinationPictureWidth + job.destinationX) * 4;
    const int64_t sourceOffset = ((job.sourceY + k) * job.sourcePictureWidth + job.sourceX) * 4;
    const uint8_t* s = job.source + sourceOffset;
    switch (job.type) {
      case JOB_BLEND:
        g_blendKernels.plain[index](d, s, opacity, bytes);
        break;
      case JOB_BLEND_ALPHA:
        g_blendKernels.alpha[index](d, s, opacity, bytes);
        break;
      case JOB_BLEND_MASK:
        g_blendKernels.mask[index](d, s, job.maskPixels + sourceOffset, job.progress, job.softness, bytes);
        break;
      case JOB_BLEND_MASK_ALPHA:
        g_blendKernels.maskAlpha[2 * mode](d, s, job.maskPixels + sourceOffset, job.progress, job.softness, bytes);
        break;
    }
  }
}

// A band of a chunked job: chunks until none is left.
void RunRowChunks(const WorkerJob& job) {
  for (;;) {
    const int64_t first = job.chunks->next.fetch_add(job.chunkRows);
    if (first >= job.chunks->end) return;
    job.rowBand(job.rowPlan, static_cast<int32_t>(first),
                static_cast<int32_t>(std::min(first + job.chunkRows, job.chunks->end)));
  }
}

// One part of JOB_INFLATE_HALF, kept inside the destination and the file.
void InflatePart(WorkerJob* job, uint64_t outOffset, uint32_t unpacked, uint64_t inOffset, uint32_t packed) {
  if (job->destination == nullptr || job->fileData == nullptr || outOffset > job->destinationBytes ||
      inOffset > job->fileBytes) {
    job->status = Z_DATA_ERROR;
    return;
  }
  auto outBytes = static_cast<size_t>(std::min<uint64_t>(unpacked, job->destinationBytes - outOffset));
  const auto inBytes = static_cast<size_t>(std::min<uint64_t>(packed, job->fileBytes - inOffset));
  job->status = InflateZlibStream(job->destination + outOffset, &outBytes, job->fileData + inOffset, inBytes);
  job->producedBytes = outBytes;
}

void RunInflateHalf(WorkerJob* job) {
  job->status = Z_OK;
  job->producedBytes = 0;
  if (job->workerIndex == 0) {
    InflatePart(job, 0, job->part1Unpacked, INFLATE_DATA_OFFSET, job->part1Packed);
  } else if (job->workerIndex == 1) {
    InflatePart(job, job->part1Unpacked, job->part2Unpacked, INFLATE_DATA_OFFSET + uint64_t{job->part1Packed},
                job->part2Packed);
  }
}

}  // namespace

void RunWorkerJob(WorkerJob* job) {
  switch (job->type) {
    case JOB_SCALE_NEAREST:
      RunScaleNearestBand(*job);
      break;
    case JOB_SCALE_BILINEAR:
      RunScaleBilinearBand(*job);
      break;
    case JOB_SCALE_SUPERSAMPLE:
      RunScaleSupersampleBand(*job);
      break;
    case JOB_BLEND:
    case JOB_BLEND_MASK:
    case JOB_BLEND_ALPHA:
    case JOB_BLEND_MASK_ALPHA:
      RunBlendBand(*job);
      break;
    case JOB_INFLATE_HALF:
      RunInflateHalf(job);
      break;
    case JOB_ROW_BANDS:
      if (job->rowBand == nullptr) break;
      if (job->chunks != nullptr && job->chunkRows > 0) {
        RunRowChunks(*job);
      } else {
        job->rowBand(job->rowPlan, job->firstRow, job->endRow);
      }
      break;
    default:
      break;
  }
}

void WorkerBand(int32_t firstRow, int32_t endRow, int32_t index, int32_t count, int32_t* bandFirst, int32_t* bandEnd) {
  const int64_t rows = int64_t{endRow} - firstRow;
  *bandFirst = static_cast<int32_t>(firstRow + index * rows / count);
  *bandEnd = static_cast<int32_t>(firstRow + (index + 1) * rows / count);
}

void SubmitWorkerJob(const WorkerJob& job, int32_t firstRow, int32_t endRow, WorkerJob* finished) {
  std::lock_guard<std::mutex> lock(g_submissionLock);
  const int32_t count = g_pool.count;
  const bool chunked = job.type == JOB_ROW_BANDS && job.chunkRows > 0;
  RowChunks chunks{{firstRow}, endRow};
  WorkerJob shared = job;
  shared.chunks = chunked ? &chunks : nullptr;
  if (count <= 1 || (chunked && int64_t{endRow} - firstRow <= job.chunkRows)) {
    // No threads, one worker (which would only make this thread wait) or one
    // chunk, which no other thread could share: the same bands in turn on
    // this thread.
    const int32_t bands = count != 0 ? count : ConfiguredCount();
    for (int32_t i = 0; i < bands; ++i) {
      WorkerJob band = shared;
      band.workerIndex = i;
      WorkerBand(firstRow, endRow, i, bands, &band.firstRow, &band.endRow);
      RunWorkerJob(&band);
      if (finished != nullptr) finished[i] = band;
    }
    return;
  }
  // Every band is opened and its worker woken; then this thread runs each
  // band that no worker has claimed yet, the last first, so that a worker
  // slow to wake never holds the submission up. It waits only for the bands
  // the workers claimed.
  for (int32_t i = 0; i < count; ++i) {
    Worker& worker = g_pool.workers[i];
    worker.job = shared;
    worker.job.workerIndex = i;
    WorkerBand(firstRow, endRow, i, count, &worker.job.firstRow, &worker.job.endRow);
    worker.owner.store(BAND_OPEN);
    plat::SetEvent(worker.start);
  }
  for (int32_t i = count - 1; i >= 0; --i) {
    Worker& worker = g_pool.workers[i];
    uint8_t open = BAND_OPEN;
    if (worker.owner.compare_exchange_strong(open, BAND_SUBMITTER)) RunWorkerJob(&worker.job);
  }
  for (int32_t i = 0; i < count; ++i) {
    Worker& worker = g_pool.workers[i];
    if (worker.owner.load() == BAND_WORKER) plat::WaitEvent(worker.done);
    if (finished != nullptr) finished[i] = worker.job;
  }
}

int32_t StartWorkerThreads() {
  std::lock_guard<std::mutex> lock(g_submissionLock);
  return StartLocked();
}

void StopWorkerThreads() {
  std::lock_guard<std::mutex> lock(g_submissionLock);
  if (g_pool.count != 0) StopLocked(g_pool.count);
}

int32_t RestartWorkerThreads(int32_t count) {
  std::lock_guard<std::mutex> lock(g_submissionLock);
  if (g_pool.count != 0) StopLocked(g_pool.count);
  g_workerCount = static_cast<uint8_t>(std::clamp<int32_t>(count, 1, MAX_WORKERS));
  return StartLocked();
}

int32_t RunningWorkerCount() {
  std::lock_guard<std::mutex> lock(g_submissionLock);
  return g_pool.count;
}

int32_t SubmissionBandCount() {
  std::lock_guard<std::mutex> lock(g_submissionLock);
  return g_pool.count != 0 ? g_pool.count : ConfiguredCount();
}

void ResetWorkerPool() { StopWorkerThreads(); }

}  // namespace vt
