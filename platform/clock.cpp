/*
 * Gives the engine's millisecond counter, sleeps and local time from the monotonic and real-time
 * system clocks, or, headless, from virtual values that only the setters, AdvanceVirtualTime and
 * SleepMs move. A headless sleep only advances the counter and calls the hook a test set, so
 * scripted changes happen at known virtual times.
 */
#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <mutex>

#include "platform/backend.h"
#include "platform/record.h"

namespace plat {
namespace {
std::atomic<uint32_t> g_virtualTime{0};
std::mutex g_hookMutex;
std::function<void(uint32_t)> g_sleepHook;
constexpr LocalTime START_LOCAL_TIME = {2000, 1, 6, 1, 0, 0, 0, 0};
std::mutex g_localTimeMutex;
LocalTime g_virtualLocalTime = START_LOCAL_TIME;

uint32_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Seconds and nanoseconds become milliseconds in 64 bits, then only the low 32 bits are kept:
  // 4294967296 ms reads as 0.
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);  // wraps like the system's millisecond counter
}
}  // namespace

uint32_t TimeGetTime() { return IsHeadless() ? g_virtualTime.load(std::memory_order_relaxed) : MonotonicMs(); }

void SleepMs(uint32_t ms) {
  if (IsHeadless()) {
    // fetch_add returns the time before the add, so adding ms again gives the new time passed to
    // the hook; the sum wraps like the real counter.
    const uint32_t now = g_virtualTime.fetch_add(ms, std::memory_order_relaxed) + ms;
    std::function<void(uint32_t)> hook;
    {
      std::lock_guard<std::mutex> lock(g_hookMutex);
      // The hook is copied and then called outside the lock, so it may itself call SetSleepHook
      // without blocking.
      hook = g_sleepHook;
    }
    if (hook) hook(now);
    return;
  }
  timespec ts{};
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // The relative sleep writes what remains back into ts, so an interrupted sleep resumes for only
  // the rest of the time.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) != 0) {
  }
}

bool TimeBeginPeriod(uint32_t periodMs) {
  if (IsHeadless()) Record("TimeBeginPeriod", std::to_string(periodMs));
  return true;  // Linux sleeps are already fine-grained
}

bool TimeEndPeriod(uint32_t periodMs) {
  if (IsHeadless()) Record("TimeEndPeriod", std::to_string(periodMs));
  return true;
}

LocalTime GetLocalTime() {
  if (IsHeadless()) {
    std::lock_guard<std::mutex> lock(g_localTimeMutex);
    return g_virtualLocalTime;
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  const time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &parts);
  LocalTime t{};
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted to the full year and a month
  // from 1.
  t.year = static_cast<uint16_t>(parts.tm_year + 1900);
  t.month = static_cast<uint16_t>(parts.tm_mon + 1);
  t.dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
  t.day = static_cast<uint16_t>(parts.tm_mday);
  t.hour = static_cast<uint16_t>(parts.tm_hour);
  t.minute = static_cast<uint16_t>(parts.tm_min);
  // A leap second reads as the last second of its minute.
  t.second = static_cast<uint16_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
  t.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000L);
  return t;
}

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
