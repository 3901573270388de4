// The headless clock: virtual milliseconds and a virtual calendar time that
// move only when a test sets or advances them, or the engine sleeps.
//
// Threads that follow the clock (SleepFollowingClock) register their wake
// time. Moving the clock forward stops at each registered wake time on the
// way, lets the follower run and waits until it sleeps again, so that a
// follower's tick happens at the virtual time it asked for.
//
// A follower that is slow only because the machine is loaded (runnable and
// waiting for a processor, or in I/O) is waited for however long it takes.
// One that is blocked (on a lock, a condition, another thread) is passed
// over until it sleeps again, so that no thread can hold the clock for good:
// every quarter second of real time that it has not come back, the clock
// reads its kernel thread's state, and a follower found asleep at the end of
// two quarter seconds in a row, or gone, is passed over.
#include "platform/core/clock.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock_backend.h"
#include "platform/files/files.h"

namespace plat {
namespace {

constexpr auto CHECK_IN_SLICE = std::chrono::milliseconds(250);
constexpr int ASLEEP_SLICES_TO_PASS_OVER = 2;

std::atomic<uint32_t> g_virtualTime{0};
std::mutex g_hookMutex;
std::function<void(uint32_t)> g_sleepHook;
constexpr LocalTime START_LOCAL_TIME = {2000, 1, 6, 1, 0, 0, 0, 0};
std::mutex g_localTimeMutex;
LocalTime g_virtualLocalTime = START_LOCAL_TIME;

struct Follower {
  std::thread::id thread;
  pid_t kernelThread = 0;  // 0 until the thread itself has called the clock
  uint32_t wake = 0;
  bool sleeping = false;
  int asleepSlices = 0;     // check-in slices run out in a row with the thread found asleep
  bool passedOver = false;  // blocked; not waited for until it sleeps again
  bool released = false;    // told to stop: its sleeps end at once
};
std::mutex g_followMutex;
std::condition_variable g_followChanged;
std::vector<Follower> g_followers;  // guarded by g_followMutex
uint64_t g_wakeAll = 0;             // bumped by a reset: every follower wakes

bool Reached(uint32_t now, uint32_t time) { return static_cast<int32_t>(now - time) >= 0; }

uint32_t VirtualTime() { return g_virtualTime.load(std::memory_order_relaxed); }

Follower* FindFollower(std::thread::id thread) {
  for (Follower& f : g_followers)
    if (f.thread == thread) return &f;
  return nullptr;
}

enum class ThreadState { WORKING, ASLEEP, GONE };

// The state of a thread of this process: working when the kernel has it
// running or runnable ('R') or in uninterruptible I/O ('D'); asleep for
// every other state (waiting on a lock or a condition, stopped).
ThreadState ReadThreadState(pid_t kernelThread) {
  std::string stat;
  if (!ReadHostFile("/proc/self/task/" + std::to_string(kernelThread) + "/stat", &stat)) return ThreadState::GONE;
  // "tid (name) state ...": the name may hold any character, ')' too.
  const size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return ThreadState::GONE;
  const char state = stat[nameEnd + 2];
  if (state == 'R' || state == 'D') return ThreadState::WORKING;
  if (state == 'Z' || state == 'X') return ThreadState::GONE;
  return ThreadState::ASLEEP;
}

// The calling thread's record, made if it has none, with its kernel thread.
Follower* RecordSelf() {
  const std::thread::id self = std::this_thread::get_id();
  Follower* f = FindFollower(self);
  if (f == nullptr) {
    g_followers.push_back(Follower{self});
    f = &g_followers.back();
  }
  f->kernelThread = gettid();
  return f;
}

// Moves the virtual time forward by ms, stopping at every follower's wake
// time on the way until that follower has run. The caller's own record (a
// follower that moves the clock) is never waited for.
void MoveTime(uint32_t ms) {
  std::unique_lock<std::mutex> lock(g_followMutex);
  const std::thread::id self = std::this_thread::get_id();
  const uint32_t target = VirtualTime() + ms;
  for (;;) {
    const uint32_t now = VirtualTime();
    // A follower that runs is waited for until it sleeps again.
    auto running = std::find_if(g_followers.begin(), g_followers.end(),
                                [&](const Follower& f) { return f.thread != self && !f.sleeping && !f.passedOver; });
    if (running != g_followers.end()) {
      const std::thread::id thread = running->thread;
      const bool back = g_followChanged.wait_for(lock, CHECK_IN_SLICE, [&] {
        const Follower* f = FindFollower(thread);
        return f == nullptr || f->sleeping || f->passedOver;
      });
      if (back) continue;
      const pid_t kernelThread = FindFollower(thread)->kernelThread;
      // A thread just started that has not run yet is runnable.
      if (kernelThread == 0) continue;
      // Read without the lock, which the follower may be waiting for.
      lock.unlock();
      const ThreadState state = ReadThreadState(kernelThread);
      lock.lock();
      Follower* f = FindFollower(thread);
      if (f == nullptr || f->sleeping || f->passedOver || f->kernelThread != kernelThread) continue;
      if (state == ThreadState::WORKING) {
        f->asleepSlices = 0;
      } else if (state == ThreadState::GONE || ++f->asleepSlices >= ASLEEP_SLICES_TO_PASS_OVER) {
        f->passedOver = true;
      }
      continue;
    }
    // The earliest follower due by the target.
    Follower* due = nullptr;
    for (Follower& f : g_followers) {
      if (f.thread == self || !f.sleeping || !Reached(target, f.wake)) continue;
      if (due == nullptr || static_cast<int32_t>(f.wake - due->wake) < 0) due = &f;
    }
    if (due == nullptr) {
      if (!Reached(now, target)) g_virtualTime.store(target, std::memory_order_relaxed);
      g_followChanged.notify_all();
      return;
    }
    if (!Reached(now, due->wake)) g_virtualTime.store(due->wake, std::memory_order_relaxed);
    due->sleeping = false;  // it runs from here until it sleeps again
    g_followChanged.notify_all();
  }
}

void SleepVirtually(uint32_t ms) {
  MoveTime(ms);
  const uint32_t now = VirtualTime();
  std::function<void(uint32_t)> hook;
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    hook = g_sleepHook;
  }
  if (hook) hook(now);
}

void SleepFollowing(uint32_t ms) {
  std::unique_lock<std::mutex> lock(g_followMutex);
  const std::thread::id self = std::this_thread::get_id();
  const uint32_t wake = VirtualTime() + ms;
  {
    Follower* f = RecordSelf();
    f->wake = wake;
    f->sleeping = true;
    f->asleepSlices = 0;
    f->passedOver = false;
  }
  const uint64_t wakeAll = g_wakeAll;
  g_followChanged.notify_all();  // a clock that waits for this follower goes on
  // Only the clock ends the sleep, never real time: a follower that woke
  // early because a driver was slow would run its tick at a virtual time
  // that depends on the machine's speed.
  g_followChanged.wait(lock, [&] {
    const Follower* f = FindFollower(self);
    return f == nullptr || !f->sleeping || f->released || Reached(VirtualTime(), wake) || g_wakeAll != wakeAll;
  });
  if (Follower* f = FindFollower(self)) f->sleeping = false;
}

void StartFollowing(std::thread::id thread) {
  std::lock_guard<std::mutex> lock(g_followMutex);
  if (thread == std::this_thread::get_id()) {
    RecordSelf();  // running: not sleeping
  } else if (FindFollower(thread) == nullptr) {
    g_followers.push_back(Follower{thread});  // running: not sleeping
  }
}

void StopFollowing() {
  std::lock_guard<std::mutex> lock(g_followMutex);
  const std::thread::id self = std::this_thread::get_id();
  g_followers.erase(
      std::remove_if(g_followers.begin(), g_followers.end(), [&](const Follower& f) { return f.thread == self; }),
      g_followers.end());
  g_followChanged.notify_all();
}

LocalTime VirtualLocalTime() {
  std::lock_guard<std::mutex> lock(g_localTimeMutex);
  return g_virtualLocalTime;
}

}  // namespace

const detail::ClockBackend detail::HEADLESS_CLOCK = {
    .timeGetTime = VirtualTime,
    .sleep = SleepVirtually,
    .followingSleep = SleepFollowing,
    .startFollowing = StartFollowing,
    .stopFollowing = StopFollowing,
    .localTime = VirtualLocalTime,
};

void SetVirtualLocalTime(const LocalTime& time) {
  std::lock_guard<std::mutex> lock(g_localTimeMutex);
  g_virtualLocalTime = time;
}

void SetVirtualTime(uint32_t ms) {
  std::lock_guard<std::mutex> lock(g_followMutex);
  g_virtualTime.store(ms, std::memory_order_relaxed);
  g_followChanged.notify_all();
}

void AdvanceVirtualTime(uint32_t ms) { MoveTime(ms); }

void ReleaseFollower(std::thread::id thread) {
  std::lock_guard<std::mutex> lock(g_followMutex);
  if (Follower* f = FindFollower(thread)) {
    f->released = true;
    f->sleeping = false;
  }
  g_followChanged.notify_all();
}

void SetSleepHook(std::function<void(uint32_t)> hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_sleepHook = std::move(hook);
}

void ResetClock() {
  {
    std::lock_guard<std::mutex> lock(g_followMutex);
    ++g_wakeAll;
    g_virtualTime.store(0, std::memory_order_relaxed);
    g_followChanged.notify_all();
  }
  SetSleepHook(nullptr);
  SetVirtualLocalTime(START_LOCAL_TIME);
}

}  // namespace plat
