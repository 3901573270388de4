// Stand-in for layers/worker_pool.h until the worker pool is built: no
// thread is started; the shutdown step is recorded.
#include "common/standin_log.h"
#include "layers/worker_pool.h"

namespace vt {

int32_t g_standInStartWorkerThreadsResult = 0;

int32_t StartWorkerThreads() { return g_standInStartWorkerThreadsResult; }

void StopWorkerThreads() { NoteShutdownStep("StopWorkerThreads"); }

void ResetWorkerPool() { g_standInStartWorkerThreadsResult = 0; }

}  // namespace vt
