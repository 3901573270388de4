// Millisecond time as the engine counts it: a 32-bit count that wraps after
// about 49.7 days, sleeping, and the timer period. The headless clock is
// virtual: it moves only when set, advanced or slept on.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

uint32_t TimeGetTime();
void SleepMs(uint32_t ms);
bool TimeBeginPeriod(uint32_t periodMs);
bool TimeEndPeriod(uint32_t periodMs);

// The local date and time, shaped as the engine stores it (day of week 0 =
// Sunday).
struct LocalTime {
  uint16_t year;
  uint16_t month;  // 1..12
  uint16_t dayOfWeek;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
LocalTime GetLocalTime();

// Headless only.
void SetVirtualTime(uint32_t ms);
void AdvanceVirtualTime(uint32_t ms);
// Called after every headless sleep with the new virtual time, so a test can
// change the scripted world (window activity, input) while the engine waits.
void SetSleepHook(std::function<void(uint32_t nowMs)> hook);

void ResetClock();

}  // namespace plat
