// Starting host programs for the process and program services.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace plat {

// Starts the host program `file` (looked up on PATH when searchPath) with
// args as its argument vector and its standard input from /dev/null; false
// when it could not be started.
bool SpawnWithoutInput(const std::string& file, const std::vector<std::string>& args, bool searchPath, pid_t* pid);
// Lets a started program run on its own: a thread collects its exit status.
void ReapDetached(pid_t pid);

}  // namespace plat
