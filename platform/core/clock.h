// Millisecond time as the engine counts it: a 32-bit count that wraps after
// about 49.7 days, sleeping, the timer period and the local calendar time.
// The headless clocks are virtual: they move only when set, advanced or
// slept on.
#pragma once
#include <cstdint>
#include <functional>
#include <thread>

namespace plat {

uint32_t TimeGetTime();
// Milliseconds of real time since a fixed point, in both back ends (never
// the virtual clock): for a limit on how long to wait for another thread,
// whose work takes real time however the virtual clock moves.
uint64_t MonotonicMs();
void SleepMs(uint32_t ms);
// Sleeps on a thread that follows the frames' clock without driving it (the
// sound thread, the headless mixer). The real back end sleeps as SleepMs.
// The headless one never moves the virtual clock: the thread waits until
// other threads have moved it to the wake time, and they stop there until
// the follower has run and sleeps again, so that the follower neither races
// ahead nor falls behind. A follower that is slow (runnable or in I/O) is
// waited for; one found blocked (on a lock, a condition, another thread) at
// two quarter-second checks of real time in a row is passed over until it
// sleeps again. Only the clock ends the sleep (or a reset, or
// ReleaseFollower), never real time, so that a follower's ticks fall on
// the same virtual times however fast the machine is.
void SleepFollowingClock(uint32_t ms);
// The thread (just started, not yet sleeping) follows the clock from now on
// and counts as running: headless, the clock waits for it, as for a woken
// follower, until it first sleeps. Without this a thread's set-up could race
// a driver that moves the virtual clock ahead by thousands of milliseconds
// before the new thread has run at all. The new thread calls it again for
// itself first thing: until then the clock cannot tell whether it works or
// is blocked, and waits for it. The real back end does nothing.
void StartFollowingClock(std::thread::id thread);
// The calling thread follows the clock no more (before it ends).
void StopFollowingClock();
bool TimeBeginPeriod(uint32_t periodMs);
bool TimeEndPeriod(uint32_t periodMs);

// A calendar time: month 1..12, day of week 0 = Sunday.
struct LocalTime {
  uint16_t year;
  uint16_t month;
  uint16_t dayOfWeek;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
// The local time now. Headless: the time set with SetVirtualLocalTime
// (2000-01-01 00:00:00.000, a Saturday, after a reset).
LocalTime GetLocalTime();

// Headless only. Advancing steps through the wake times of the threads
// that follow the clock, as a sleep does.
void SetVirtualTime(uint32_t ms);
void AdvanceVirtualTime(uint32_t ms);
// For a follower told to stop while nothing may move the clock: its sleep
// ends now and its later sleeps return at once, until it stops following.
// The clock waits for it as for a woken follower. A thread not following
// (yet or any more) is left alone.
void ReleaseFollower(std::thread::id thread);
// Called after every headless sleep with the new virtual time, so a test can
// change the scripted world (window activity, input) while the engine waits.
void SetSleepHook(std::function<void(uint32_t nowMs)> hook);
void SetVirtualLocalTime(const LocalTime& time);

void ResetClock();

}  // namespace plat
