// The worker pool: up to four threads that run pixel work (blends, scaling,
// inflating) in bands of rows. Started once at start-up, joined at
// shutdown. Not built yet: layers/worker_pool_standin.cpp starts no thread.
#pragma once
#include <cstdint>

namespace vt {

// Starts the workers: 0, or non-zero when they could not be started (the
// start-up then ends).
int32_t StartWorkerThreads();
// Wakes every worker with the quit flag set and joins them.
void StopWorkerThreads();

// Stand-in hook: what StartWorkerThreads returns (tests set it).
extern int32_t g_standInStartWorkerThreadsResult;

void ResetWorkerPool();

}  // namespace vt
