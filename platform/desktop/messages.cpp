/*
 * Keeps the Win32-shaped message queue, each window's procedure, and the list of calls that other
 * threads hand to the main thread. Posting appends to one queue guarded by g_queueMutex. Peeking
 * first services the waiting main-thread calls and the window layer, and only then reads that
 * queue. Dispatch looks up the window's procedure under the lock and calls it outside the lock.
 * Cross-thread calls live on each caller's stack. The main thread runs them in order from
 * PeekMessage or ServiceMainThreadCalls, and StopMainThreadCalls or ResetMessages releases callers
 * that are still waiting.
 */
#include "platform/desktop/messages.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/record.h"
#include "platform/desktop/windows.h"

namespace plat {
namespace {
std::mutex g_queueMutex;
std::deque<Message> g_queue;
std::map<WindowHandle, WindowProc> g_procs;

// Calls waiting for the main thread. Each caller owns its record and waits
// on g_callDone until the main thread marked it done.
struct MainThreadCall {
  const std::function<void()>* fn;
  bool running;
  bool done;
};
std::mutex g_callMutex;
std::condition_variable g_callDone;
std::deque<MainThreadCall*> g_calls;
std::thread::id g_mainThread;
bool g_mainThreadMarked = false;
bool g_callsStopped = false;

std::string Describe(const Message& m) {
  return "window=" + std::to_string(m.window) + " id=" + std::to_string(m.id) + " w=" + std::to_string(m.wParam) +
         " l=" + std::to_string(m.lParam);
}
}  // namespace

bool PeekMessage(Message* out, bool remove) {
  // Every pump runs waiting calls and the window layer's work before the queue is read, so the
  // queue need not be serviced separately.
  ServiceMainThreadCalls();
  ServiceWindowRequests();
  ServiceWindowEvents();
  std::lock_guard<std::mutex> lock(g_queueMutex);
  if (g_queue.empty()) return false;
  if (out) *out = g_queue.front();
  if (remove) g_queue.pop_front();
  return true;
}

bool GetMessage(Message* out) {
  Message m;
  // An empty queue yields a zeroed message with true, so callers must tolerate window 0 and id 0.
  if (!PeekMessage(&m, true)) m = Message{};
  if (out) *out = m;
  return m.id != WM_QUIT;
}

void TranslateMessage(const Message&) {}

int64_t DispatchMessage(const Message& message) {
  WindowProc proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    auto it = g_procs.find(message.window);
    // The procedure is copied out and called after the lock is released, so a procedure may post,
    // send or set procedures without blocking on the non-recursive g_queueMutex.
    if (it != g_procs.end()) proc = it->second;
  }
  return proc ? proc(message.window, message.id, message.wParam, message.lParam) : 0;
}

int64_t SendMessage(WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam) {
  return DispatchMessage(Message{window, id, wParam, lParam});
}

bool PostMessage(WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam) {
  Message m{window, id, wParam, lParam};
  Record("PostMessage", Describe(m));
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.push_back(m);
  return true;
}

void PostQuitMessage(int exitCode) {
  Record("PostQuitMessage", std::to_string(exitCode));
  std::lock_guard<std::mutex> lock(g_queueMutex);
  // The exit code travels in wParam.
  g_queue.push_back(Message{0, WM_QUIT, static_cast<uint64_t>(exitCode), 0});
}

void SetWindowProc(WindowHandle window, WindowProc proc) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  if (proc)
    g_procs[window] = proc;
  else
    g_procs.erase(window);
}

void MarkMainThread() {
  std::lock_guard<std::mutex> lock(g_callMutex);
  g_mainThread = std::this_thread::get_id();
  g_mainThreadMarked = true;
  g_callsStopped = false;
}

bool IsMainThread() {
  std::lock_guard<std::mutex> lock(g_callMutex);
  // Before any thread is marked, every thread counts as the main thread.
  return !g_mainThreadMarked || g_mainThread == std::this_thread::get_id();
}

bool RunOnMainThread(const std::function<void()>& fn) {
  MainThreadCall call{&fn, false, false};
  {
    std::unique_lock<std::mutex> lock(g_callMutex);
    if (g_mainThreadMarked && g_mainThread != std::this_thread::get_id()) {
      if (g_callsStopped) return false;
      g_calls.push_back(&call);
      // A call the main thread has already started is waited for even after a stop, because the
      // main thread still writes to this stack record.
      g_callDone.wait(lock, [&] { return call.done || (g_callsStopped && !call.running); });
      if (!call.done) {
        // Withdrawn unrun: the main thread stopped taking calls.
        for (auto it = g_calls.begin(); it != g_calls.end(); ++it) {
          if (*it == &call) {
            g_calls.erase(it);
            break;
          }
        }
      }
      return call.done;
    }
  }
  fn();
  return true;
}

void ServiceMainThreadCalls() {
  std::unique_lock<std::mutex> lock(g_callMutex);
  if (!g_mainThreadMarked || g_mainThread != std::this_thread::get_id()) return;
  while (!g_calls.empty()) {
    MainThreadCall* call = g_calls.front();
    g_calls.pop_front();
    call->running = true;
    // The lock is dropped while fn runs so other threads can queue more calls and fn itself can
    // use RunOnMainThread.
    lock.unlock();
    (*call->fn)();
    lock.lock();
    call->done = true;
    g_callDone.notify_all();
  }
}

void StopMainThreadCalls() {
  std::lock_guard<std::mutex> lock(g_callMutex);
  g_callsStopped = true;
  g_callDone.notify_all();
}

void ResetMessages() {
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_queue.clear();
    g_procs.clear();
  }
  std::lock_guard<std::mutex> lock(g_callMutex);
  g_callsStopped = true;  // releases any caller still waiting
  g_callDone.notify_all();
  // Waiters released above find their record already gone; they then return false.
  g_calls.clear();
  // Unmarked again, so RunOnMainThread runs directly on any thread until MarkMainThread is called.
  g_mainThreadMarked = false;
}

}  // namespace plat
