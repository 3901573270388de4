#include "platform/core/libraries.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/core/record.h"
#include "platform/files/files.h"
#include "platform/system/process.h"

namespace plat {

void* OpenLibrary(const std::string& hostPath) {
  // A path without a '/' would make dlopen search the library path.
  if (hostPath.empty() || hostPath.front() != '/') {
    Record("OpenLibrary", hostPath + " refused");
    return nullptr;
  }
  // The loader opens the file itself: a FIFO there would make it wait.
  void* handle = IsRegularHostFile(hostPath) ? ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  Record("OpenLibrary", hostPath + (handle != nullptr ? " opened" : " missing"));
  return handle;
}

void* FindLibrarySymbol(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return ::dlsym(library, name);
}

void CloseLibrary(void* library) {
  if (library == nullptr) return;
  Record("CloseLibrary", "");
  ::dlclose(library);
}

std::string ExecutableFolder() {
  const std::string path = ExecutableHostPath();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace plat
