/*
 * Keeps one process-wide queue of posted messages and a map from window handles to procedures,
 * both guarded by one mutex. Posting appends to the back. Peeking first services window requests
 * and then reads from the front. Dispatch looks up the window's procedure and calls it outside the
 * lock.
 */
#include "platform/messages.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "platform/backend.h"
#include "platform/record.h"
#include "platform/windows.h"

namespace plat {
namespace {
std::mutex g_queueMutex;
std::deque<Message> g_queue;
std::map<WindowHandle, WindowProc> g_procs;

std::string Describe(const Message& m) {
  return "window=" + std::to_string(m.window) + " id=" + std::to_string(m.id) + " w=" + std::to_string(m.wParam) +
         " l=" + std::to_string(m.lParam);
}
}  // namespace

bool PeekMessage(Message* out, bool remove) {
  // Pending window requests are serviced before the queue lock is taken.
  ServiceWindowRequests();
  std::lock_guard<std::mutex> lock(g_queueMutex);
  if (g_queue.empty()) return false;
  if (out) *out = g_queue.front();
  if (remove) g_queue.pop_front();
  return true;
}

bool GetMessage(Message* out) {
  Message m;
  // An empty queue yields a zeroed message with id 0, so the call returns true; only WM_QUIT
  // returns false.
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
    if (it != g_procs.end()) proc = it->second;
  }
  // The procedure runs after the lock is released, so it may post or change procedures itself. A
  // window without a procedure yields 0.
  return proc ? proc(message.window, message.id, message.wParam, message.lParam) : 0;
}

bool PostMessage(WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam) {
  Message m{window, id, wParam, lParam};
  if (IsHeadless()) Record("PostMessage", Describe(m));
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.push_back(m);
  return true;
}

void PostQuitMessage(int exitCode) {
  if (IsHeadless()) Record("PostQuitMessage", std::to_string(exitCode));
  std::lock_guard<std::mutex> lock(g_queueMutex);
  // The exit code travels in wParam, on window 0.
  g_queue.push_back(Message{0, WM_QUIT, static_cast<uint64_t>(exitCode), 0});
}

void SetWindowProc(WindowHandle window, WindowProc proc) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  // A null procedure removes the window's entry.
  if (proc)
    g_procs[window] = proc;
  else
    g_procs.erase(window);
}

void ResetMessages() {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.clear();
  g_procs.clear();
}

}  // namespace plat
