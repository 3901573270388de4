/*
 * Maps named POSIX shared-memory objects and hands out small integer handles for them. Create and
 * Open build a Mapping that Keep stores in a process-wide table under g_mutex. Data, Size and
 * Close look the handle up there, and Close and Reset take entries out under the lock and unmap
 * them after releasing it. The back end is asked before every creation, and a mapping unlinks its
 * name when released only if this process created it.
 */
#include "platform/files/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/core/backend_set.h"
#include "platform/files/shared_memory_backend.h"

namespace plat {
namespace {
struct Mapping {
  std::string objectName;  // the POSIX name, "/name[.namespace]"
  void* data = nullptr;
  size_t size = 0;
  bool created = false;  // this process made it and removes the name
};

std::mutex g_mutex;
std::map<SharedMemoryHandle, Mapping> g_mappings;
// Handles start at 1 because 0 means none, and they are never reused within a process.
SharedMemoryHandle g_nextHandle = 1;

std::string ObjectName(std::string_view name) {
  std::string object = "/" + std::string(name);
  const char* space = std::getenv("VANTIR_SHM_NAMESPACE");
  // The name 'buf' with VANTIR_SHM_NAMESPACE=t1 becomes '/buf.t1'.
  if (space != nullptr && *space != '\0') object += "." + std::string(space);
  return object;
}

SharedMemoryHandle Keep(Mapping mapping) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Taken under the lock so that handles stay distinct across threads.
  const SharedMemoryHandle handle = g_nextHandle++;
  g_mappings.emplace(handle, std::move(mapping));
  return handle;
}

void Release(Mapping& mapping) {
  if (mapping.data != nullptr) ::munmap(mapping.data, mapping.size);
  // A mapping that was only opened by name leaves the name for its creator to remove.
  if (mapping.created) ::shm_unlink(mapping.objectName.c_str());
  mapping.data = nullptr;
}

// Maps fd; closes it in every case.
void* MapFd(int fd, size_t size) {
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  return data == MAP_FAILED ? nullptr : data;
}
}  // namespace

SharedMemoryHandle CreateSharedMemory(std::string_view name, size_t size) {
  const std::string object = ObjectName(name);
  // The back end is asked first, even for size 0, and either refusal gives 0 before any name is
  // touched.
  if (!detail::Installed().sharedMemory->mayCreate(name, size) || size == 0) return 0;
  // POSIX names outlive their processes: a mapping left by a crashed run is
  // removed first, so that ours starts empty and is ours to remove. One of
  // our own under that name no longer owns it.
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& [handle, mapping] : g_mappings)
      if (mapping.objectName == object) mapping.created = false;
  }
  ::shm_unlink(object.c_str());
  // O_EXCL makes this fail if another process made the name between the unlink and this call; mode
  // 0600 limits the object to the user.
  const int fd = ::shm_open(object.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  // A new object has size 0; ftruncate gives it size bytes, and on failure the half-made name is
  // removed.
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    ::close(fd);
    ::shm_unlink(object.c_str());
    return 0;
  }
  void* data = MapFd(fd, size);
  if (data == nullptr) {
    ::shm_unlink(object.c_str());
    return 0;
  }
  std::memset(data, 0, size);
  return Keep({object, data, size, true});
}

SharedMemoryHandle OpenSharedMemory(std::string_view name) {
  const std::string object = ObjectName(name);
  const int fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return 0;
  struct stat st;
  // An object of size 0, such as one whose creator has not yet set its size, cannot be mapped and
  // counts as missing.
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    return 0;
  }
  const auto size = static_cast<size_t>(st.st_size);
  void* data = MapFd(fd, size);
  if (data == nullptr) return 0;
  return Keep({object, data, size, false});
}

void* SharedMemoryData(SharedMemoryHandle handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_mappings.find(handle);
  return it == g_mappings.end() ? nullptr : it->second.data;
}

size_t SharedMemorySize(SharedMemoryHandle handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_mappings.find(handle);
  return it == g_mappings.end() ? 0 : it->second.size;
}

void CloseSharedMemory(SharedMemoryHandle handle) {
  Mapping mapping;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_mappings.find(handle);
    if (it == g_mappings.end()) return;
    // The entry is moved out and erased under the lock, and the unmap runs afterwards, so the lock
    // is not held across system calls.
    mapping = std::move(it->second);
    g_mappings.erase(it);
  }
  Release(mapping);
}

bool SharedMemoryExists(std::string_view name) {
  // Opening read-only and closing again is enough to tell whether the object exists; nothing is
  // mapped.
  const int fd = ::shm_open(ObjectName(name).c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void ResetSharedMemory() {
  std::map<SharedMemoryHandle, Mapping> open;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    open.swap(g_mappings);
  }
  // Resetting also clears any creation failures scripted for the headless back end.
  ScriptSharedMemoryFailures(0);
  for (auto& [handle, mapping] : open) Release(mapping);
}

}  // namespace plat
