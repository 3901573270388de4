// The headless file access: the real file system, with a scripted fault
// for the next replacement of a file.
#include "platform/files/files.h"

#include <mutex>

#include "platform/files/files_backend.h"

namespace plat {
namespace {
std::mutex g_faultMutex;
ReplaceFault g_fault;

ReplaceFault TakeFault() {
  std::lock_guard<std::mutex> lock(g_faultMutex);
  const ReplaceFault fault = g_fault;
  g_fault = ReplaceFault{};
  return fault;
}
}  // namespace

const detail::FilesBackend detail::HEADLESS_FILES = {
    .takeReplaceFault = TakeFault,
};

void ScriptReplaceFault(const ReplaceFault& fault) {
  std::lock_guard<std::mutex> lock(g_faultMutex);
  g_fault = fault;
}

void ResetFileWriting() { ScriptReplaceFault(ReplaceFault{}); }

}  // namespace plat
