// The real clock: the system's monotonic clock in milliseconds, sleeps on
// it, and the local calendar time.
#include "platform/core/clock.h"

#include <time.h>

#include "platform/core/clock_backend.h"

namespace plat {
namespace {
uint32_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);  // wraps like the system's millisecond counter
}

void SleepMonotonic(uint32_t ms) {
  timespec ts{};
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) != 0) {
  }
}

LocalTime SystemLocalTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  const time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &parts);
  LocalTime t{};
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
}  // namespace

const detail::ClockBackend detail::SDL_CLOCK = {
    .timeGetTime = MonotonicMs,
    .sleep = SleepMonotonic,
    .followingSleep = SleepMonotonic,
    .startFollowing = [](std::thread::id) {},
    .stopFollowing = [] {},
    .localTime = SystemLocalTime,
};

}  // namespace plat
