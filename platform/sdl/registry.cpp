// The real registry reads the user's file: vantir/registry.reg in the XDG
// configuration folder.
#include "platform/files/registry.h"

#include <cstdlib>

#include "platform/files/registry_backend.h"

namespace plat {
namespace {
std::string UserFile() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') return std::string(configHome) + "/vantir/registry.reg";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/vantir/registry.reg";
  return {};
}
}  // namespace

const detail::RegistryBackend detail::SDL_REGISTRY = {
    .defaultFile = UserFile,
};

}  // namespace plat
