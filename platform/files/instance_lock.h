// Named locks that tell whether another instance runs, and the request that
// brings a running instance's window to the front.
//
// A lock is an abstract-namespace Unix socket named by a hash of the lock's
// name (with the user id): binding it succeeds for the first process only,
// and the kernel frees it when the process ends, however it ends. The
// windows of a window class listen on a second socket named by a hash of the
// class name; a byte sent there makes the owner restore its window and bring
// it to the front. Both back ends use the real sockets (the headless one
// also records), so tests can run two processes against each other.
//
// The environment variable VANTIR_LOCK_SCOPE, when set, is part of every
// socket name, so that test runs never meet each other's locks.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/desktop/messages.h"

namespace plat {

using LockHandle = uint32_t;  // 0 = none

enum class LockResult : uint8_t { CREATED, EXISTS, FAILED };

// Takes the lock of that name (CP932 bytes, any length). Created: *out holds
// it; Exists: another holder has it; Failed: no socket could be made.
LockResult CreateInstanceLock(std::string_view nameCp932, LockHandle* out);
// Frees a held lock; 0 or a stale handle is ignored.
void ReleaseInstanceLock(LockHandle handle);

// Makes `window` answer activation requests sent to its class name. False
// when another window (of this or another process) already answers them.
bool ListenForActivation(std::string_view classNameCp932, WindowHandle window);
// Stops the window's listener (when the window goes).
void StopActivationListener(WindowHandle window);
// Asks the window that answers for the class name to come to the front.
// False when none answers (nothing is running with that class).
bool SendActivate(std::string_view classNameCp932);

// Frees every lock and listener of this process.
void ResetInstanceLocks();

}  // namespace plat
