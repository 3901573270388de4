// The headless shared memory: every creation is recorded, and the next
// ones fail while a test says so.
#include "platform/files/shared_memory.h"

#include <mutex>
#include <string>

#include "platform/core/record.h"
#include "platform/files/shared_memory_backend.h"

namespace plat {
namespace {
std::mutex g_mutex;
int g_scriptedFailures = 0;

bool RecordCreation(std::string_view name, size_t size) {
  bool fail = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_scriptedFailures > 0) {
      --g_scriptedFailures;
      fail = true;
    }
  }
  Record("CreateSharedMemory",
         "name=" + std::string(name) + " size=" + std::to_string(size) + (fail ? " failed (scripted)" : ""));
  return !fail;
}
}  // namespace

const detail::SharedMemoryBackend detail::HEADLESS_SHARED_MEMORY = {
    .mayCreate = RecordCreation,
};

void ScriptSharedMemoryFailures(int count) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_scriptedFailures = count;
}

}  // namespace plat
