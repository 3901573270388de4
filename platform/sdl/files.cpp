// The real file access: no scripted faults.
#include "platform/files/files_backend.h"

namespace plat {
namespace {
ReplaceFault NoFault() { return ReplaceFault{}; }
}  // namespace

const detail::FilesBackend detail::SDL_FILES = {
    .takeReplaceFault = NoFault,
};

}  // namespace plat
