// The headless clock: virtual milliseconds and a virtual calendar time that
// move only when a test sets or advances them, or the engine sleeps.
#include "platform/clock.h"

#include <atomic>
#include <mutex>

#include "platform/clock_backend.h"

namespace plat {
namespace {
std::atomic<uint32_t> g_virtualTime{0};
std::mutex g_hookMutex;
std::function<void(uint32_t)> g_sleepHook;
constexpr LocalTime START_LOCAL_TIME = {2000, 1, 6, 1, 0, 0, 0, 0};
std::mutex g_localTimeMutex;
LocalTime g_virtualLocalTime = START_LOCAL_TIME;

uint32_t VirtualTime() { return g_virtualTime.load(std::memory_order_relaxed); }

void SleepVirtually(uint32_t ms) {
  const uint32_t now = g_virtualTime.fetch_add(ms, std::memory_order_relaxed) + ms;
  std::function<void(uint32_t)> hook;
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    hook = g_sleepHook;
  }
  if (hook) hook(now);
}

LocalTime VirtualLocalTime() {
  std::lock_guard<std::mutex> lock(g_localTimeMutex);
  return g_virtualLocalTime;
}
}  // namespace

const detail::ClockBackend detail::HEADLESS_CLOCK = {
    .timeGetTime = VirtualTime,
    .sleep = SleepVirtually,
    .localTime = VirtualLocalTime,
};

void SetVirtualLocalTime(const LocalTime& time) {
  std::lock_guard<std::mutex> lock(g_localTimeMutex);
  g_virtualLocalTime = time;
}

void SetVirtualTime(uint32_t ms) { g_virtualTime.store(ms, std::memory_order_relaxed); }

void AdvanceVirtualTime(uint32_t ms) { g_virtualTime.fetch_add(ms, std::memory_order_relaxed); }

void SetSleepHook(std::function<void(uint32_t)> hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_sleepHook = std::move(hook);
}

void ResetClock() {
  SetVirtualTime(0);
  SetSleepHook(nullptr);
  SetVirtualLocalTime(START_LOCAL_TIME);
}

}  // namespace plat
