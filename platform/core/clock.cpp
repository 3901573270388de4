/*
 * Forwards the clock's calls to the installed back end's clock table, except MonotonicMs and the
 * timer period, which act the same in both back ends.
 */
#include "platform/core/clock.h"

#include <chrono>
#include <string>

#include "platform/core/backend_set.h"
#include "platform/core/clock_backend.h"
#include "platform/core/record.h"

namespace plat {

uint32_t TimeGetTime() { return detail::Installed().clock->timeGetTime(); }

uint64_t MonotonicMs() {
  // Read from steady_clock directly, never from the back end, so the headless virtual clock has no
  // effect on this count.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SleepMs(uint32_t ms) { detail::Installed().clock->sleep(ms); }

void SleepFollowingClock(uint32_t ms) { detail::Installed().clock->followingSleep(ms); }

void StartFollowingClock(std::thread::id thread) { detail::Installed().clock->startFollowing(thread); }
void StopFollowingClock() { detail::Installed().clock->stopFollowing(); }

// Linux sleeps are already fine-grained: the timer period needs no change.
bool TimeBeginPeriod(uint32_t periodMs) {
  // The call is only recorded, so headless tests can see which periods the engine asked for; the
  // answer is always success.
  Record("TimeBeginPeriod", std::to_string(periodMs));
  return true;
}

bool TimeEndPeriod(uint32_t periodMs) {
  Record("TimeEndPeriod", std::to_string(periodMs));
  return true;
}

LocalTime GetLocalTime() { return detail::Installed().clock->localTime(); }

}  // namespace plat
