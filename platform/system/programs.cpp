/*
 * Starts and tracks child processes and turns Windows-style command lines and paths into host
 * ones. StartProcess splits a command line with Windows quoting rules, resolves and spawns the
 * program, and files its pid under a new handle in g_children. WaitForProcess, EndProcess and
 * CloseProcess look that handle up under g_childMutex. Exits are collected with non-blocking
 * waitpid, and closing the handle of a child still running passes it to ReapDetached.
 * FindExecutable, StartProgram and OpenWithShell go to the installed back end.
 */
#include "platform/system/programs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <mutex>

#include "platform/core/backend_set.h"
#include "platform/core/record.h"
#include "platform/files/files.h"
#include "platform/system/programs_backend.h"
#include "platform/system/spawn.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {
struct Child {
  pid_t pid = 0;
  // The ended flag remembers a collected exit, since a pid cannot be waited on twice.
  bool ended = false;
};
std::mutex g_childMutex;
std::map<ProcessHandle, Child> g_children;
// Handles start at 1 so that StartProcess can return 0 for failure.
ProcessHandle g_nextProcess = 1;

// Collects the child's exit without blocking; true when it has ended.
bool Reap(Child* child) {
  if (child->ended) return true;
  int status = 0;
  pid_t r = 0;
  while ((r = ::waitpid(child->pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  // A result of 0 means still running. ECHILD means there is no such child left to wait for, so it
  // is counted as ended.
  if (r == child->pid || (r < 0 && errno == ECHILD)) child->ended = true;
  return child->ended;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Unlike the looser test in process.cpp, this one also requires a separator after the colon.
bool IsDriveForm(std::string_view path) {
  return path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}
}  // namespace

std::string detail::HostArgument(std::string_view cp932) {
  return IsDriveForm(cp932) ? HostPathFromWindows(cp932) : Cp932ToUtf8(cp932);
}

std::vector<std::string> SplitCommandLine(std::string_view s) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = s.size();
  for (;;) {
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      const char c = s[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      // A lead byte takes its trail byte with it, so a trail byte equal to '\' or '"' is never
      // read as an escape or a quote.
      if (IsCp932LeadByte(c) && i + 1 < n) {
        arg.append(s.substr(i, 2));
        i += 2;
      } else if (c == '\\') {
        size_t k = 0;
        while (i + k < n && s[i + k] == '\\') ++k;
        // Backslashes before a quote are halved. An even run leaves the quote to toggle quoting;
        // an odd run makes it a literal quote, so \\\" gives \".
        if (i + k < n && s[i + k] == '"') {
          arg.append(k / 2, '\\');
          i += k;
          if (k % 2 == 1) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(k, '\\');
          i += k;
        }
      } else if (c == '"') {
        // Inside quotes, "" gives one literal quote and quoting stays on.
        if (quoted && i + 1 < n && s[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg.push_back(c);
        ++i;
      }
    }
    // A word made only of quotes, such as "", still yields an empty argument.
    args.push_back(std::move(arg));
  }
  return args;
}

std::string HostPathFromWindows(std::string_view pathCp932) {
  std::string_view rest = pathCp932;
  const bool absolute = IsDriveForm(rest) || (!rest.empty() && (rest[0] == '\\' || rest[0] == '/'));
  // Removing "C:" leaves its separator, which the split below skips as an empty component.
  if (IsDriveForm(rest)) rest.remove_prefix(2);
  // Split into components on '\' and '/', keeping two-byte characters whole.
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (IsCp932LeadByte(c) && i + 1 < rest.size()) {
      part.append(rest.substr(i, 2));
      ++i;
    } else if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(Cp932ToUtf8(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(Cp932ToUtf8(part));
  std::string path = absolute ? "/" : "";
  // A component that does not exist as written is looked up in its folder, folding ASCII case
  // only. For example, C:\Game\DATA with /game/data on disk gives /game/data. Once a component
  // cannot be found, later ones are appended as given.
  bool matching = true;  // stop looking once a component is missing
  for (size_t k = 0; k < parts.size(); ++k) {
    std::string name = parts[k];
    const std::string folder = path.empty() ? "." : path;
    if (matching && !Exists(path + name)) {
      matching = false;
      if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
          if (EqualsIgnoringAsciiCase(name, entry->d_name)) {
            name = entry->d_name;
            matching = true;
            break;
          }
        }
        ::closedir(dir);
      }
    }
    path += name;
    if (k + 1 < parts.size()) path += '/';
  }
  return path;
}

std::string FindExecutable(std::string_view pathCp932) {
  return detail::Installed().programs->findExecutable(pathCp932);
}

bool StartProgram(WindowHandle owner, std::string_view programCp932, std::string_view parametersCp932) {
  return detail::Installed().programs->startProgram(owner, programCp932, parametersCp932);
}

bool OpenWithShell(std::string_view pathCp932, std::string_view parametersCp932, bool wait) {
  Record("OpenWithShell", "path=" + Cp932ToUtf8(pathCp932) + " parameters=" + Cp932ToUtf8(parametersCp932) +
                              " wait=" + (wait ? "1" : "0"));
  return detail::Installed().programs->openWithShell(pathCp932, parametersCp932, wait);
}

ProcessHandle StartProcess(std::string_view commandLineCp932) {
  const std::vector<std::string> words = SplitCommandLine(commandLineCp932);
  if (words.empty()) return 0;
  const std::string program = ResolveGamePath(words[0]);
  // Argument 0 keeps the name as the program was started, like a Windows
  // command line; the file started is the resolved one.
  std::vector<std::string> argvText{Cp932ToUtf8(words[0])};
  for (size_t i = 1; i < words.size(); ++i) argvText.push_back(detail::HostArgument(words[i]));
  pid_t pid = 0;
  // A program the resolver cannot find yields handle 0 without any spawn.
  const bool started = !program.empty() && SpawnWithoutInput(program, argvText, false, &pid);
  Record("StartProcess", "commandLine=" + Cp932ToUtf8(commandLineCp932) + (started ? " started" : " failed"));
  if (!started) return 0;
  std::lock_guard<std::mutex> lock(g_childMutex);
  const ProcessHandle handle = g_nextProcess++;
  g_children.emplace(handle, Child{pid, false});
  return handle;
}

bool WaitForProcess(ProcessHandle process, uint32_t waitMs) {
  Child child;
  {
    std::lock_guard<std::mutex> lock(g_childMutex);
    const auto it = g_children.find(process);
    // An unknown handle counts as ended, so waiting on 0 or on a closed handle returns at once.
    if (it == g_children.end()) return true;
    child = it->second;
  }
  // Waits in slices of at most one millisecond, so an end is seen promptly.
  for (uint32_t waited = 0;; ++waited) {
    if (Reap(&child) || waited >= waitMs) break;
    const timespec slice{0, 1000000L};
    ::nanosleep(&slice, nullptr);
  }
  std::lock_guard<std::mutex> lock(g_childMutex);
  const auto it = g_children.find(process);
  // The lock is not held during the wait, so the entry may have been closed meanwhile; hence the
  // second lookup before the result is written back.
  if (it != g_children.end()) it->second.ended = child.ended;
  return child.ended;
}

void EndProcess(ProcessHandle process) {
  std::lock_guard<std::mutex> lock(g_childMutex);
  const auto it = g_children.find(process);
  // A child whose exit was already collected is not signalled, so SIGTERM never goes to a pid that
  // may have been reused.
  if (it == g_children.end() || Reap(&it->second)) return;
  ::kill(it->second.pid, SIGTERM);
}

void CloseProcess(ProcessHandle process) {
  Child child;
  {
    std::lock_guard<std::mutex> lock(g_childMutex);
    const auto it = g_children.find(process);
    if (it == g_children.end()) return;
    child = it->second;
    g_children.erase(it);
  }
  // A child still running is handed to ReapDetached once its handle is gone.
  if (Reap(&child)) return;
  ReapDetached(child.pid);
}

}  // namespace plat
