// The headless registry reads only the file a test names.
#include "platform/files/registry.h"

#include <mutex>

#include "platform/files/registry_backend.h"

namespace plat {
namespace {
std::mutex g_registryMutex;
std::string g_scriptedFile;

std::string ScriptedFile() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  return g_scriptedFile;
}
}  // namespace

const detail::RegistryBackend detail::HEADLESS_REGISTRY = {
    .defaultFile = ScriptedFile,
};

void ScriptRegistryFile(std::string path) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  g_scriptedFile = std::move(path);
}

void ResetRegistry() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  g_scriptedFile.clear();
}

}  // namespace plat
