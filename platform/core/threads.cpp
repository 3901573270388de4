/*
 * Builds auto-reset events on a Linux futex and wraps std::thread in heap handles; the installed
 * back end only decides whether a creation or start goes ahead. A waiter sleeps on the event's
 * state word, and its sleepers count lets SetEvent skip the wake system call when nobody sleeps.
 * CloseEvent, JoinThread and DetachThread free the handles.
 */
#include "platform/core/threads.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>

#include "platform/core/backend_set.h"
#include "platform/core/threads_backend.h"

namespace plat {

// An auto-reset event on a futex: state 1 is set. A waiter spins briefly
// first, since the worker handshake answers within microseconds, then
// sleeps in the kernel; Set wakes a sleeper only when there is one.
struct Event {
  std::atomic<uint32_t> state{0};
  // Counts the waiters past the spin phase of WaitEvent; while it is nonzero, SetEvent must wake
  // one.
  std::atomic<uint32_t> sleepers{0};
};

struct Thread {
  std::thread thread;
};

namespace {

constexpr int SPIN_ROUNDS = 100;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Takes the set state if it is there.
bool TryTake(Event* event) {
  // The relaxed load first keeps a clear event's word from being written; the exchange then lets
  // only one waiter take a given set.
  return event->state.load(std::memory_order_relaxed) == 1 && event->state.exchange(0) == 1;
}

}  // namespace

Event* CreateAutoResetEvent(bool initiallySet) {
  if (!detail::Installed().threads->mayCreateEvent()) return nullptr;
  Event* event = new (std::nothrow) Event;
  if (event != nullptr) event->state.store(initiallySet ? 1 : 0);
  return event;
}

void SetEvent(Event* event) {
  event->state.store(1);
  if (event->sleepers.load() != 0) FutexWakeOne(&event->state);
}

void ResetEvent(Event* event) { event->state.store(0); }

void WaitEvent(Event* event) {
  for (int i = 0; i < SPIN_ROUNDS; ++i) {
    if (TryTake(event)) return;
    Pause();
  }
  event->sleepers.fetch_add(1);
  while (event->state.exchange(0) != 1) FutexWait(&event->state, 0);
  event->sleepers.fetch_sub(1);
}

void CloseEvent(Event* event) { delete event; }

Thread* StartThread(void (*main)(void*), void* argument) {
  if (!detail::Installed().threads->mayStartThread()) return nullptr;
  Thread* handle = new (std::nothrow) Thread;
  if (handle == nullptr) return nullptr;
  try {
    handle->thread = std::thread(main, argument);
  } catch (const std::system_error&) {
    delete handle;
    return nullptr;
  }
  return handle;
}

void JoinThread(Thread* thread) {
  if (thread == nullptr) return;
  if (thread->thread.joinable()) thread->thread.join();
  delete thread;
}

void DetachThread(Thread* thread) {
  if (thread == nullptr) return;
  if (thread->thread.joinable()) thread->thread.detach();
  delete thread;
}

std::thread::id ThreadId(const Thread* thread) { return thread->thread.get_id(); }

}  // namespace plat
