// Single-instance control: the start guard, the program lock (one instance
// per program file) and the folder lock (one instance per game folder), and
// bringing the running instance's main window to the front.
#pragma once
#include <cstdint>

#include "platform/files/instance_lock.h"

namespace vt {

inline constexpr const char* START_GUARD_NAME = "vantir1";
enum InstanceLockSlot { LOCK_START_GUARD = 0, LOCK_PROGRAM = 1, LOCK_FOLDER = 2, INSTANCE_LOCK_COUNT = 3 };
// Held locks, 0 when not held.
extern plat::LockHandle g_instanceMutexes[INSTANCE_LOCK_COUNT];

// Takes the lock of a slot: 0, or -1 when it exists or cannot be made (then
// the slot stays empty).
int32_t CreateInstanceMutex(InstanceLockSlot slot, const char* name);
// Releases one held lock.
void ReleaseInstanceMutex(InstanceLockSlot slot);
// Releases every held lock, in slot order.
void ReleaseInstanceMutexes();
// Asks the window of that class (the running instance's main window) to
// restore itself and come to the front; nothing when none answers.
void ActivateRunningInstance(const char* className);

}  // namespace vt
