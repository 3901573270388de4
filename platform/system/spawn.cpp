/*
 * Starts host programs with posix_spawn, standard input from /dev/null, and lets a detached thread
 * collect each program left to run.
 */
#include "platform/system/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

// Passed to the spawn calls so the child inherits this process's environment.
extern char** environ;

namespace plat {

bool SpawnWithoutInput(const std::string& file, const std::vector<std::string>& args, bool searchPath, pid_t* pid) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 0 in the child reads /dev/null, not the engine's standard input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const int rc = searchPath ? ::posix_spawnp(pid, file.c_str(), &actions, nullptr, argv.data(), environ)
                            : ::posix_spawn(pid, file.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

void ReapDetached(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    // Retried only when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace plat
