/*
 * Keeps one platform lock handle per slot: each lock is taken by name and released by slot, and
 * the running instance's window can be asked to come forward.
 */
#include "shell/instance.h"

namespace vt {

plat::LockHandle g_instanceMutexes[INSTANCE_LOCK_COUNT] = {};

int32_t CreateInstanceMutex(InstanceLockSlot slot, const char* name) {
  plat::LockHandle handle = 0;
  // Any result other than CREATED, including a lock that already exists, fails before the slot is
  // written.
  if (plat::CreateInstanceLock(name, &handle) != plat::LockResult::CREATED) return -1;
  g_instanceMutexes[slot] = handle;
  return 0;
}

void ReleaseInstanceMutex(InstanceLockSlot slot) {
  plat::ReleaseInstanceLock(g_instanceMutexes[slot]);
  g_instanceMutexes[slot] = 0;
}

void ReleaseInstanceMutexes() {
  for (int slot = 0; slot < INSTANCE_LOCK_COUNT; ++slot) ReleaseInstanceMutex(static_cast<InstanceLockSlot>(slot));
}

void ActivateRunningInstance(const char* className) { plat::SendActivate(className); }

}  // namespace vt
