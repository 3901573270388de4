// TEMPORARY: the current-folder change until the process module of the
// entry branch lands (it defines the same function); delete this file then.
#include <unistd.h>

#include "platform/backend.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/record.h"

namespace plat {

bool SetCurrentFolder(std::string_view pathCp932) {
  const std::string host = ResolveGamePath(pathCp932);
  const bool done = !host.empty() && ::chdir(host.c_str()) == 0;
  if (done) ForgetFolderCache();
  if (IsHeadless()) Record("SetCurrentFolder", Cp932ToUtf8(pathCp932) + (done ? "" : " failed"));
  return done;
}

}  // namespace plat
