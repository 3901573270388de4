// The headless threads: real events and threads, except the n-th creation a
// test asked to fail.
#include "platform/core/threads.h"

#include <mutex>

#include "platform/core/record.h"
#include "platform/core/threads_backend.h"

namespace plat {
namespace {
std::mutex g_mutex;
int g_eventCountdown = 0;  // the creation that fails when this reaches 0 from 1
int g_threadCountdown = 0;

// Counts one creation down; true when it is the one to fail.
bool CountDown(int& countdown) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (countdown <= 0) return false;
  return --countdown == 0;
}

bool MayCreateEvent() {
  if (!CountDown(g_eventCountdown)) return true;
  Record("CreateEvent", "failed (scripted)");
  return false;
}

bool MayStartThread() {
  if (!CountDown(g_threadCountdown)) return true;
  Record("StartThread", "failed (scripted)");
  return false;
}
}  // namespace

const detail::ThreadsBackend detail::HEADLESS_THREADS = {
    .mayCreateEvent = MayCreateEvent,
    .mayStartThread = MayStartThread,
};

void ScriptEventCreationFailure(int nth) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_eventCountdown = nth;
}

void ScriptThreadStartFailure(int nth) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_threadCountdown = nth;
}

void ResetThreads() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_eventCountdown = 0;
  g_threadCountdown = 0;
}

}  // namespace plat
