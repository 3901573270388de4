/*
 * Helpers for the shell tests: a host folder turned into its drive form, packed projects and
 * settings files written with the tools' writers, and the vantir program run as a child with its
 * output captured. Every write ends with plat::ForgetFolderCache, so a later lookup in the folder
 * sees the new file. RunProgram builds argv and a filtered environment, then starts the child with
 * posix_spawn. It reads both pipes until they close and then waits for the exit, with the drain
 * and the wait sharing one deadline, and kills the child once the deadline passes.
 */
#include "tests/shell/shell_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/files/files.h"
#include "platform/system/process.h"
#include "tools/pack_writer.h"
#include "tools/script_writer.h"

extern char** environ;

namespace vt::test {

// The slash added to the host path makes the drive form end in '\'. A path that has no drive form,
// such as a relative one, throws a runtime_error.
std::string DriveFolder(const std::string& host) {
  std::string drive;
  if (!plat::DriveFormOfHostPath(host + "/", &drive)) throw std::runtime_error("no drive form: " + host);
  return drive;
}

// The caption set here becomes the main window's title, which the start-up test looks for in the
// recorded CreateWindow call.
tools::ProjectDescription LoadableProject() {
  tools::ProjectDescription p = tools::MinimalProject();
  p.settings.caption = "start-up test";
  // With the frames running, the game ends itself: the end command.
  tools::ScriptWriter start;
  start.Add(9);
  start.Add(14);
  p.scriptFiles[0] = start.Build();
  return p;
}

// Each file the project writer builds becomes one compressed entry of "data.vpf". The function
// throws when WritePack fails, and drops the folder cache so that start-up finds the new pack.
void WritePackedProject(const std::string& folder, const tools::ProjectDescription& project) {
  tools::PackDescription pack;
  for (const auto& [name, bytes] : tools::BuildProjectFiles(project)) {
    tools::PackEntry e;
    e.name = name;
    e.data = bytes;
    e.compress = true;
    pack.entries.push_back(std::move(e));
  }
  if (!tools::WritePack(pack, folder + "/data.vpf")) throw std::runtime_error("pack not written");
  plat::ForgetFolderCache();
}

// The file is truncated first, so a shorter write leaves nothing of an older file. The function
// throws when opening or writing fails.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("not written: " + path);
  plat::ForgetFolderCache();
}

// The cast to uint32_t keeps the two's-complement bits, so -1 is written as FF FF FF FF and 7 as
// 07 00 00 00.
void WriteSettingsValues(const std::string& path, const std::vector<int32_t>& values) {
  std::string bytes;
  for (const int32_t v : values) {
    const auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
  }
  WriteBytes(path, bytes);
}

// The static string is built once per process from its pid, so every call sets the same scope. The
// overwrite flag replaces any value inherited from the parent.
void UseOwnLockScope() {
  static const std::string scope = "tests_shell-" + std::to_string(::getpid());
  ::setenv("VANTIR_LOCK_SCOPE", scope.c_str(), 1);
}

// With VANTIR_BUILD_DIR unset, the program is looked for in the current directory.
std::string VantirPath() {
  const char* build = std::getenv("VANTIR_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/vantir";
}

namespace {
// Reads both pipes until they close or the deadline passes; false then.
bool Drain(int outFd, int errFd, std::string* out, std::string* err, std::chrono::steady_clock::time_point deadline) {
  // Both pipes are polled together, so a child that fills one pipe is not blocked while the other
  // is being read.
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // The remaining time is worked out again on every turn, so poll never waits past the deadline.
    if (left <= 0) return false;
    const int ready = ::poll(fds, 2, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    if (ready < 0) return true;  // the wait for the child still keeps the deadline
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // A read of 0 (end of file) or an error closes that side: its fd becomes -1, which poll
      // ignores and the loop skips.
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out : err)->append(buffer, static_cast<size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

// Waits for the child until the deadline; false when it is still running.
bool WaitUntil(pid_t pid, int* status, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // WNOHANG keeps the loop free to check the deadline between polls, which come every 5 ms.
    const pid_t done = ::waitpid(pid, status, WNOHANG);
    if (done == pid) return true;
    // Any waitpid error other than EINTR ends the wait as done, and *status is left as the caller
    // set it.
    if (done < 0 && errno != EINTR) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
}  // namespace

ProgramRun RunVantir(const std::vector<std::string>& args, bool headless, int limitSeconds) {
  return RunProgram(VantirPath(), args, headless, limitSeconds);
}

ProgramRun RunVantir(const std::vector<std::string>& args, Screen screen, int limitSeconds) {
  return RunProgram(VantirPath(), args, screen, limitSeconds);
}

// The bool form maps true to HEADLESS and false to OFFSCREEN; Screen::NONE is reached only through
// the Screen overloads.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, bool headless,
                      int limitSeconds) {
  return RunProgram(program, args, headless ? Screen::HEADLESS : Screen::OFFSCREEN, limitSeconds);
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, Screen screen,
                      int limitSeconds) {
  // One deadline covers both draining the output and waiting for the exit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  ProgramRun run;
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The argv pointers point into `all`, which has to stay alive and unchanged until posix_spawn
  // has returned.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  // The child gets this process's environment without the four variables that choose a display.
  // NONE therefore leaves it with no display, while HEADLESS and OFFSCREEN each add their one
  // variable back.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("VANTIR_HEADLESS=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0 &&
        entry.rfind("WAYLAND_DISPLAY=", 0) != 0 && entry.rfind("SDL_VIDEODRIVER=", 0) != 0)
      env.push_back(entry);
  }
  if (screen == Screen::HEADLESS) env.push_back("VANTIR_HEADLESS=1");
  if (screen == Screen::OFFSCREEN) env.push_back("SDL_VIDEODRIVER=offscreen");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int outPipe[2], errPipe[2];
  // O_CLOEXEC keeps stray copies of the pipe ends out of the child; the dup2 actions put the write
  // ends on fds 1 and 2 without that flag. If a pipe cannot be made, the run comes back with
  // exitCode -1.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdin is /dev/null, so it cannot wait for input from the test.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  pid_t pid = 0;
  // argv[0] is used as the path as it stands; posix_spawn does not search PATH.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  bool inTime = true;
  if (rc == 0) inTime = Drain(outPipe[0], errPipe[0], &run.out, &run.err, deadline);
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  // A failed spawn returns exitCode -1 with empty outputs; there is no child to wait for.
  if (rc != 0) return run;
  int status = 0;
  // At the deadline the child is killed, and the blocking waitpid then reaps it so no zombie is
  // left.
  if (!inTime || !WaitUntil(pid, &status, deadline)) {
    run.timedOut = true;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A death by signal becomes 128 plus the signal number, so a child killed with SIGKILL (9)
  // reports 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace vt::test
