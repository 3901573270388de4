// Threads and events for the engine's worker threads. An event is
// auto-reset: Set lets one Wait through and clears itself again; it starts
// set or clear as asked. Threads are real in both back ends; the headless
// one can be told to fail the n-th event or thread creation, so that tests
// reach the failure paths of the code that makes them.
#pragma once
#include <thread>

namespace plat {

struct Event;
struct Thread;

// A new auto-reset event, set when initiallySet; null when it cannot be
// made. Closed with CloseEvent.
Event* CreateAutoResetEvent(bool initiallySet);
// Sets the event: the next (or a waiting) Wait returns and clears it.
void SetEvent(Event* event);
// Clears the event without waiting.
void ResetEvent(Event* event);
// Waits without a time limit until the event is set, and clears it.
void WaitEvent(Event* event);
// Frees the event; nothing may wait on it any more. Null is ignored.
void CloseEvent(Event* event);

// Starts a thread running main(argument); null when it cannot be started.
Thread* StartThread(void (*main)(void*), void* argument);
// Waits until the thread's main returns and frees the handle. Null is
// ignored.
void JoinThread(Thread* thread);
// Lets the thread run on by itself and frees the handle: for a thread that
// may never return. Null is ignored.
void DetachThread(Thread* thread);
// The thread's id, as std::this_thread::get_id() gives it on the thread
// (StartFollowingClock takes it).
std::thread::id ThreadId(const Thread* thread);

// Headless only: the n-th event creation from now on fails (1: the next
// one; 0: none).
void ScriptEventCreationFailure(int nth);
// Headless only: the n-th thread start from now on fails (1: the next one;
// 0: none).
void ScriptThreadStartFailure(int nth);
// Forgets the scripted failures.
void ResetThreads();

}  // namespace plat
