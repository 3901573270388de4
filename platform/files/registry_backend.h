// What a back end of the registry (platform/files/registry.h) provides: the file
// read when $VANTIR_REGISTRY_FILE names none. The headless back end reads
// only a file a test names, never the user's own; the real one reads the
// user's.
#pragma once
#include <string>

namespace plat::detail {

struct RegistryBackend {
  std::string (*defaultFile)();
};

extern const RegistryBackend HEADLESS_REGISTRY;  // platform/headless/registry.cpp
extern const RegistryBackend SDL_REGISTRY;       // platform/sdl/registry.cpp

}  // namespace plat::detail
